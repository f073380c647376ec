// The library's share crew (library/ShareCrew.cpp, built into this test on
// its own): every share of a work runs exactly once, the crew's threads take
// shares beside the caller, a caller that finds the crew at another
// caller's work runs its own shares itself, and a quiet crew ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ShareCrew.h"
#include "poll_until.h"
#include "support/TestWaits.h"

namespace {

using kelvora::ShareOut;

// How many times each share ran, and by which threads.
struct Tally {
  explicit Tally(std::size_t shares) : runs(shares) {}
  std::vector<std::atomic<int>> runs;
  std::mutex lock;
  std::condition_variable changed;
  int byOthers = 0;  // shares run by threads other than the caller, under `lock`

  int RunsOtherThanOnce() const {
    int wrong = 0;
    for (const auto& r : runs) wrong += r.load() != 1;
    return wrong;
  }
};

TEST(WorkCrew, EveryShareRunsOnceWithTheCrewTakingItsPart) {
  if (kelvora::CrewThreads() == 0) GTEST_SKIP() << "one core: the caller runs every share itself";
  Tally t(1000);
  const std::thread::id caller = std::this_thread::get_id();
  bool waited = false;
  auto work = [&](std::size_t i) {
    t.runs[i].fetch_add(1);
    if (std::this_thread::get_id() != caller) {
      {
        std::lock_guard<std::mutex> lock(t.lock);
        ++t.byOthers;
      }
      t.changed.notify_all();
      return;
    }
    // The caller's first share waits for the crew's first, so the crew's
    // part is seen whatever cores the machine gives it.
    if (waited) return;
    waited = true;
    std::unique_lock<std::mutex> lock(t.lock);
    EXPECT_TRUE(t.changed.wait_for(lock, std::chrono::minutes(1), [&] { return t.byOthers > 0; }))
        << "no thread of the crew took a share";
  };
  const std::size_t mine = ShareOut(t.runs.size(), work);
  EXPECT_EQ(t.RunsOtherThanOnce(), 0);
  EXPECT_LT(mine, t.runs.size());
  EXPECT_EQ(mine + static_cast<std::size_t>(t.byOthers), t.runs.size());

  // Works of one share and of none run on the caller alone.
  Tally one(1);
  auto single = [&](std::size_t i) {
    one.runs[i].fetch_add(1);
    EXPECT_EQ(std::this_thread::get_id(), caller);
  };
  EXPECT_EQ(ShareOut(1, single), 1u);
  EXPECT_EQ(one.RunsOtherThanOnce(), 0);
  EXPECT_EQ(ShareOut(0, single), 0u);
}

TEST(WorkCrew, ACallerFindingTheCrewBusyRunsItsSharesItself) {
  // The first caller's shares hold until the second caller has ended, so
  // the crew is at the first work all through the second (a second caller
  // that waited for the crew would be let go after a minute, and fail).
  std::promise<void> secondEnded;
  std::shared_future<void> ended = secondEnded.get_future().share();
  std::atomic<bool> started{false}, letGo{false};
  Tally first(64);
  auto held = [&](std::size_t i) {
    first.runs[i].fetch_add(1);
    started.store(true);
    if (!letGo.load() && ended.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
      letGo.store(true);
  };
  std::thread firstCaller([&] { ShareOut(first.runs.size(), held); });
  EXPECT_TRUE(SpinUntil([&] { return started.load(); }));

  Tally second(200);
  const std::thread::id caller = std::this_thread::get_id();
  int elsewhere = 0;
  auto own = [&](std::size_t i) {
    second.runs[i].fetch_add(1);
    elsewhere += std::this_thread::get_id() != caller;
  };
  EXPECT_EQ(ShareOut(second.runs.size(), own), second.runs.size());
  EXPECT_EQ(second.RunsOtherThanOnce(), 0);
  EXPECT_EQ(elsewhere, 0);
  secondEnded.set_value();
  firstCaller.join();
  EXPECT_FALSE(letGo.load()) << "the second caller waited for the crew";
  EXPECT_EQ(first.RunsOtherThanOnce(), 0);
}

// The threads of the crew running now, by their name.
int CrewThreadsRunning() { return ThreadsNamed("kelvora-share"); }

// Outside an acquisition the crew's threads end once no work has come for
// a while, and the next work starts them again.
TEST(WorkCrew, AQuietCrewEndsItsThreadsAndWorkStartsThemAgain) {
  if (kelvora::CrewThreads() == 0) GTEST_SKIP() << "one core: the crew has no threads";
  for (int round = 0; round < 2; ++round) {
    Tally t(64);
    auto work = [&](std::size_t i) { t.runs[i].fetch_add(1); };
    ShareOut(t.runs.size(), work);
    EXPECT_EQ(t.RunsOtherThanOnce(), 0);
    EXPECT_GT(CrewThreadsRunning(), 0) << "round " << round;
    EXPECT_TRUE(PollUntil([] { return CrewThreadsRunning() == 0; })) << "round " << round;
  }
}

}  // namespace

namespace {

TEST(WorkCrew, AShareCopiedAroundTheCachesHoldsTheSourcesBytes) {
  // Destinations on and off a 16-byte boundary, lengths shorter than the
  // way to it, whole lines and odd tails; the bytes around the copy stay.
  const struct {
    std::size_t to, from, bytes;
  } cases[] = {{0, 0, 0}, {0, 0, 64}, {1, 3, 5}, {6, 0, 200}, {16, 2, 1000}, {9, 9, 4096 + 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to << " " << c.from << " " << c.bytes);
    std::vector<unsigned char> source(c.from + c.bytes + 64);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
    alignas(64) static unsigned char aligned[8192];
    unsigned char* out = aligned + c.to;
    std::fill(std::begin(aligned), std::end(aligned), 0xEE);
    kelvora::CopyShare(out, source.data() + c.from, c.bytes);
    for (std::size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(out[i], source[c.from + i]) << i;
    for (std::size_t i = 0; i < c.to; ++i) ASSERT_EQ(aligned[i], 0xEE) << i;
    ASSERT_EQ(out[c.bytes], 0xEE);
  }
}

}  // namespace
