// Work begun ahead on a kept worker: the taker never waits for a worker
// that has not begun it, and the work runs once wherever it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "model/base/KeptWorkers.h"

namespace {

// A worker that has been handed the job but has not got a core yet: the job
// waits here until the test runs it.
struct LateWorker {
  std::function<void()> job;
  bool Start(std::function<void()>& given) {
    job = std::move(given);
    return true;
  }
};

}  // namespace

TEST(AheadWork, TheTakerRunsWorkNoWorkerHasBegunAndTheWorkerThenSkipsIt) {
  struct Case {
    bool throws;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    LateWorker late;
    std::atomic<int> runs{0};
    const std::thread::id taker = std::this_thread::get_id();
    std::thread::id ranOn;
    AheadWork<int> work(
        [&]() -> int {
          ++runs;
          ranOn = std::this_thread::get_id();
          if (c.throws) throw std::runtime_error("no pictures");
          return 42;
        },
        [&late](std::function<void()>& job) { return late.Start(job); });
    ASSERT_TRUE(work.Pending());
    if (c.throws)
      EXPECT_THROW(work.Take(), std::runtime_error);
    else
      EXPECT_EQ(work.Take(), 42);
    EXPECT_FALSE(work.Pending());
    EXPECT_EQ(ranOn, taker);
    // The worker gets its core at last: the work is not run again.
    std::thread([&late] { late.job(); }).join();
    EXPECT_EQ(runs.load(), 1);
  }
}

TEST(AheadWork, AWorkerThatHasBegunGivesTheTakerItsResultOrException) {
  for (const bool throws : {false, true}) {
    std::promise<void> begun, finish;
    std::thread worker;
    std::atomic<int> runs{0};
    AheadWork<int> work(
        [&]() -> int {
          ++runs;
          begun.set_value();
          finish.get_future().wait();
          if (throws) throw std::runtime_error("no pictures");
          return 7;
        },
        [&worker](std::function<void()>& job) {
          worker = std::thread(std::move(job));
          return true;
        });
    begun.get_future().wait();
    std::thread release([&finish] { finish.set_value(); });
    if (throws)
      EXPECT_THROW(work.Take(), std::runtime_error);
    else
      EXPECT_EQ(work.Take(), 7);
    release.join();
    worker.join();
    EXPECT_EQ(runs.load(), 1);
  }
}

TEST(AheadWork, WorkGivenToTheKeptWorkersRunsOnce) {
  for (int i = 0; i < 50; ++i) {
    std::atomic<int> runs{0};
    AheadWork<int> work([&runs, i] {
      ++runs;
      return i;
    });
    EXPECT_EQ(work.Take(), i);
    EXPECT_EQ(runs.load(), 1);
  }
}
