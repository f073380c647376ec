// Blocks of pages beside their merges and fills: an exchange waits for at
// most the one large page a merge has under way, and the system's fill
// writes no byte, whatever the system answers.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <thread>

#include "model/base/PageBlock.h"

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

// A record put in place while a 64 MiB record is merged into large pages:
// the merge takes no further page once the exchange has asked, so at most
// the page under way finishes while the exchange waits. The turns are held
// at the pages' ends, so that the merge comes back for its next page while
// the exchange still waits (a merge that took that page would finish it,
// and every page after it, during the wait), however the threads run.
TEST(PageBlockTurns, AnExchangeWaitsForAtMostTheLargePageUnderWay) {
  {
    PageBlock probe(3 * kLargePage);
    std::memset(probe.data(), 1, probe.size());
    if (!PageBlock::MergeIntoLargePages(probe.data(), probe.size()))
      GTEST_SKIP() << "the system merges no large pages here";
  }
  PageBlock record(std::size_t{64} << 20);  // small pages, written whole
  std::memset(record.data(), 7, record.size());
  const long long before = PageBlock::LargePagesMergeDone();
  PageBlock::HoldTurnsAtPageEnds(true);
  std::thread merge([&] { PageBlock::MergeIntoLargePages(record.data(), record.size()); });
  const std::size_t page = PageBlock::PageSize();
  PageBlock incoming(2 * page), inPlace(2 * page);
  incoming.data()[0] = std::byte{9};
  const bool exchanged = incoming.Exchange(inPlace.data());
  PageBlock::HoldTurnsAtPageEnds(false);
  merge.join();
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(inPlace.data()[0], std::byte{9});
  EXPECT_LE(PageBlock::LargePagesDoneWhileLastExchangeWaited(), 1)
      << "of " << PageBlock::LargePagesMergeDone() - before << " pages merged";
}

// The fill writes none of the bytes it makes ready, also where the system
// refuses it: over pages that may only be read, a write would end the
// process.
TEST(PageBlockFill, TheFillWritesNoByteWhereverTheSystemRefusesIt) {
  const std::size_t page = PageBlock::PageSize();
  const std::size_t bytes = 96 * page;
  void* const at = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  EXPECT_FALSE(PageBlock::FillWritable(at, bytes));
  for (std::size_t i = 0; i < bytes; ++i)
    ASSERT_EQ(static_cast<const unsigned char*>(at)[i], 0) << "byte " << i;
  ::munmap(at, bytes);
}
