// Items of work begun ahead on a kept worker: the taker never waits for a
// worker that has not begun them, and each item runs once wherever it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "model/base/KeptWorkers.h"
#include "support/TestWaits.h"

namespace {

// A worker that has been handed the job but has not got a core yet: the job
// waits here until the test runs it.
struct LateWorker {
  std::function<void()> job;
  AheadItems<int>::Start Starter() {
    return [this](std::function<void()>& given) {
      job = std::move(given);
      return true;
    };
  }
};

}  // namespace

TEST(AheadItems, TheTakerRunsTheItemsNoWorkerHasBegunAndTheWorkerThenRunsNone) {
  for (const bool throws : {false, true}) {
    LateWorker late;
    std::vector<std::atomic<int>> runs(5);
    const std::thread::id taker = std::this_thread::get_id();
    std::atomic<bool> elsewhere{false};
    AheadItems<int> items(
        5,
        [&](std::size_t i) -> int {
          ++runs[i];
          if (std::this_thread::get_id() != taker) elsewhere = true;
          if (throws && i == 3) throw std::runtime_error("no picture");
          return static_cast<int>(10 * i);
        },
        late.Starter());
    ASSERT_TRUE(items.Pending());
    if (throws)
      EXPECT_THROW(items.Take(), std::runtime_error);
    else
      EXPECT_EQ(items.Take(), (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_FALSE(items.Pending());
    // The worker gets its core at last: nothing is left for it.
    std::thread([&late] { late.job(); }).join();
    EXPECT_FALSE(elsewhere.load());
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

TEST(AheadItems, AnItemAWorkerIsInIsWaitedForAndTheRestRunOnTheTaker) {
  for (const bool throws : {false, true}) {
    std::promise<void> begun, finish;
    std::shared_future<void> finished = finish.get_future().share();
    std::thread worker;
    const std::thread::id taker = std::this_thread::get_id();
    std::vector<std::atomic<int>> runs(4);
    std::vector<std::thread::id> ranOn(4);
    AheadItems<int> items(
        4,
        [&](std::size_t i) -> int {
          ++runs[i];
          ranOn[i] = std::this_thread::get_id();
          if (i == 0) {
            begun.set_value();
            finished.wait();
            if (throws) throw std::runtime_error("no picture");
          }
          return static_cast<int>(i + 1);
        },
        [&worker](std::function<void()>& job) {
          worker = std::thread(std::move(job));
          return true;
        });
    begun.get_future().wait();  // the worker is in item 0 and stays there
    std::thread release([&] {
      // Once the taker has run the other three, item 0 may end.
      EXPECT_TRUE(SpinUntil([&] { return runs[3].load() != 0; }));
      finish.set_value();
    });
    if (throws)
      EXPECT_THROW(items.Take(), std::runtime_error);
    else
      EXPECT_EQ(items.Take(), (std::vector<int>{1, 2, 3, 4}));
    release.join();
    worker.join();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    EXPECT_NE(ranOn[0], taker);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(ranOn[i], taker) << i;
  }
}

TEST(AheadItems, ItemsGivenToTheKeptWorkersRunOnceEach) {
  for (int round = 0; round < 50; ++round) {
    auto runs = std::make_shared<std::vector<std::atomic<int>>>(8);
    AheadItems<int> items(8, [runs, round](std::size_t i) {
      ++(*runs)[i];
      return round + static_cast<int>(i);
    });
    const std::vector<int> got = items.Take();
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(got[i], round + static_cast<int>(i));
      EXPECT_EQ((*runs)[i].load(), 1);
    }
  }
}

// A burst of jobs that all run at once gets a thread each; once they have
// ended, no more threads are kept than the ceiling, and those kept go on
// taking jobs.
TEST(KeptWorkers, NoMoreThreadsAreKeptThanTheCeilingAfterABurst) {
  const std::size_t burst = KeptWorkersCeiling() + 6;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<std::size_t> running{0};
  std::vector<std::future<void>> jobs;
  for (std::size_t i = 0; i < burst; ++i)
    jobs.push_back(OnKeptWorker([&running, released] {
      ++running;
      released.wait();
    }));
  ASSERT_TRUE(SpinUntil([&] { return running.load() >= burst; }));
  EXPECT_GT(KeptWorkerThreads(), KeptWorkersCeiling());
  release.set_value();
  for (auto& job : jobs) job.wait();
  ASSERT_TRUE(SpinUntil([] { return BusyKeptWorkers() == 0; }));
  EXPECT_LE(KeptWorkerThreads(), KeptWorkersCeiling());
  EXPECT_GE(KeptWorkersCeiling(), static_cast<std::size_t>(UsableCores()));
  EXPECT_EQ(OnKeptWorker([] { return 3; }).get(), 3);
}
