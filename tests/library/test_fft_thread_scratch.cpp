// The transforms' work arrays of a thread (library/FftEngine.cpp and its passes, with PageArray,
// built into this test on their own): in pages of their own, so that a worker that lets them go at
// its run's end, or ends, hands the memory back to the system rather than to its allocator's heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "FftEngine.h"
#include "PageArray.h"

namespace {

constexpr std::size_t kPoints = std::size_t{1} << 20;

// A long transform and one of another length (the any-length engine's scratch) on this thread.
void TransformOnThisThread() {
  std::vector<double> re(kPoints, 1.0), im(kPoints, 0.0);
  kelvora::fft::Transform(re.data(), im.data(), kPoints, false);
  std::vector<double> r3(3 * 4096 + 1, 1.0), i3(r3.size(), 0.0);
  ASSERT_TRUE(kelvora::fft::TransformAnyLength(r3.data(), i3.data(), r3.size(), false));
}

}  // namespace

TEST(FftThreadScratch, GoesBackToTheSystemWhenLetGoOrWhenTheThreadEnds) {
  const std::size_t before = kelvora::PageArrayBytes();
  // Let go at the end of a run, the thread living on.
  std::thread worker([&] {
    TransformOnThisThread();
    // At least two arrays of the longest transform.
    EXPECT_GE(kelvora::PageArrayBytes(), before + 2 * kPoints * sizeof(double));
    kelvora::fft::ReleaseThreadWork();
    EXPECT_EQ(kelvora::PageArrayBytes(), before);
  });
  worker.join();
  // A thread that ends without letting go (a crew's thread after a quiet second).
  std::thread ending([&] {
    TransformOnThisThread();
    EXPECT_GT(kelvora::PageArrayBytes(), before);
  });
  ending.join();
  EXPECT_EQ(kelvora::PageArrayBytes(), before);
}

// The plans of lengths that are not a power of two are kept for the last few lengths; a run's end
// keeps the last one only, and a transform of that length then reads as before it.
TEST(FftThreadScratch, ARunsEndKeepsOnlyTheLastPlan) {
  kelvora::fft::ReleaseOlderPlans();
  const std::size_t lengths[] = {3 * 4096 + 1, 5 * 4096 + 3, 7 * 1024 + 5};
  std::vector<double> first;
  for (const std::size_t n : lengths) {
    std::vector<double> re(n), im(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) re[j] = static_cast<double>(j % 17) - 8.0;
    ASSERT_TRUE(kelvora::fft::TransformAnyLength(re.data(), im.data(), n, false));
    first = re;
  }
  EXPECT_GE(kelvora::fft::KeptPlanCount(), 3u);
  kelvora::fft::ReleaseOlderPlans();
  EXPECT_EQ(kelvora::fft::KeptPlanCount(), 1u);
  const std::size_t n = lengths[2];
  std::vector<double> re(n), im(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) re[j] = static_cast<double>(j % 17) - 8.0;
  ASSERT_TRUE(kelvora::fft::TransformAnyLength(re.data(), im.data(), n, false));
  EXPECT_TRUE(re == first);
  EXPECT_EQ(kelvora::fft::KeptPlanCount(), 1u);
}

TEST(PageArray, GrowsKeepsFitsAndLetsGo) {
  const std::size_t before = kelvora::PageArrayBytes();
  std::vector<std::uintptr_t> starts;
  {
    kelvora::PageArray a;
    ASSERT_TRUE(a.Fit(1000));
    EXPECT_GE(a.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(a.data()[i], 0.0);
    a.data()[999] = 7.0;
    const double* at = a.data();
    // A size it holds keeps the array and its values.
    ASSERT_TRUE(a.Fit(500));
    EXPECT_EQ(a.data(), at);
    EXPECT_EQ(a.data()[999], 7.0);
    // Moved, the pages go with it.
    kelvora::PageArray b = std::move(a);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.data()[999], 7.0);
    EXPECT_GT(kelvora::PageArrayBytes(), before);
    // Every array starts on a cache line; successive ones not all at the same place in a page.
    for (int i = 0; i < 4; ++i) {
      kelvora::PageArray c;
      ASSERT_TRUE(c.Fit(kPoints));
      const auto start = reinterpret_cast<std::uintptr_t>(c.data());
      EXPECT_EQ(start % 64, 0u);
      starts.push_back(start % 4096);
    }
  }
  EXPECT_EQ(kelvora::PageArrayBytes(), before);
  EXPECT_FALSE(starts[0] == starts[1] && starts[1] == starts[2] && starts[2] == starts[3]);
}
