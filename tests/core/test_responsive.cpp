// Waits whose work runs on a worker thread while the event loop turns.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/modResponsive.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "support/EventLoopWaits.h"
#include "support/TestWaits.h"

namespace {

// How many works the calling thread has run, this one included.
int WorksOnThisThread() {
  thread_local int works = 0;
  return ++works;
}

// Waits one after the other hand their work to threads kept from one wait
// to the next: of five waits, some thread ran more than one work. A wait
// has its result a moment before the thread that ran it goes idle; each wait
// here begins once the threads are idle, as they are between the engineer's
// commands (otherwise a busy machine may start a thread for each wait).
TEST(ResponsiveWait, WorkerThreadsAreKeptFromOneWaitToTheNext) {
  int most = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(SpinUntil([] { return BusyKeptWorkers() == 0; }));
    most = std::max(most, WhileResponsive([] { return WorksOnThisThread(); }));
  }
  EXPECT_GE(most, 2);
}

// A wait begun while another one's work runs (from an event the first
// wait's loop delivers) gets a thread of its own: the first work ends only
// once the second one has run.
TEST(ResponsiveWait, AWaitInsideAnotherGetsAThreadOfItsOwn) {
  std::atomic<bool> innerRan{false};
  int inner = 0;
  QTimer::singleShot(0, [&] { inner = WhileResponsive([&] { return innerRan = true, 7; }); });
  const bool outer = WhileResponsive([&] { return SpinUntil([&] { return innerRan.load(); }); });
  EXPECT_TRUE(outer);
  EXPECT_EQ(inner, 7);
}

// A work's exception reaches the caller of the wait.
TEST(ResponsiveWait, AWorksExceptionReachesTheCaller) {
  EXPECT_THROW(WhileResponsive([]() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
  EXPECT_EQ(WhileResponsive([] { return 3; }), 3);
}

// The one way the interface thread waits for a worker: the worker's end
// wakes the loop, which then calls what waits for it, once; nothing is
// called for a waiter whose context went first. The wake itself checks the
// waiters: once the loop has taken the wake of both workers' ends, the
// waiter has run (the waits' beat turns the loop, but checks no waiter).
TEST(WorkerWake, WhatWaitsForAWorkerRunsOnceItHasEndedAndNotAfterItsContextWent) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto work = OnKeptWorkerWaking([released] {
    released.wait();
    return 5;
  });
  auto gone = OnKeptWorkerWaking([released] { released.wait(); });
  const auto ended = [](auto& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  QObject context;
  auto goneContext = std::make_unique<QObject>();
  int got = 0, calls = 0;
  bool goneCalled = false;
  WhenWorkerEnded(
      &context, [&] { return ended(work); }, [&] { got = work.get(), ++calls; });
  WhenWorkerEnded(
      goneContext.get(), [&] { return ended(gone); }, [&] { goneCalled = true; });
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  goneContext.reset();
  release.set_value();
  // Both ends, their wakes written, and none taken yet: the loop has not
  // turned since.
  ASSERT_TRUE(SpinUntil([] { return BusyKeptWorkers() == 0; }));
  const std::uint64_t before = InterfaceWakesTaken();
  ASSERT_TRUE(TurnEventLoopUntilWithin([&] { return InterfaceWakesTaken() > before; }));
  EXPECT_EQ(calls, 1) << "the wake was taken without a look at what waits for the worker";
  gone.wait();
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(got, 5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(goneCalled);
}

// A worker's end wakes the interface thread itself: once the job has
// ended and its thread is idle again, a wake waits on the loop's
// descriptor, and a wait with no beat ends by taking it, calling what
// waits for the worker as it takes it.
TEST(WorkerWake, AWorkersEndWakesTheLoopWithoutTheBeat) {
  PrepareInterfaceWake();
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();  // earlier wakes taken
  ASSERT_FALSE(InterfaceWakePending());
  SetWaitBeat(0);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto work = OnKeptWorkerWaking([released] {
    released.wait();
    return 5;
  });
  QObject context;
  int calls = 0;
  WhenWorkerEnded(
      &context, [&] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      [&] { ++calls; });
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();  // the waiter's first look
  const std::uint64_t before = InterfaceWakesTaken();
  release.set_value();
  work.wait();
  // The job's end, wake and all, is over.
  ASSERT_TRUE(SpinUntil([] { return BusyKeptWorkers() == 0; }));
  const bool pending = InterfaceWakePending();
  const bool taken = pending && TurnEventLoopUntilWithin([&] { return InterfaceWakesTaken() > before; });
  SetWaitBeat(40);
  ASSERT_TRUE(pending);
  EXPECT_TRUE(taken);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(work.get(), 5);
}

// The kept workers' rule: a job's exception reaches whoever waits for its
// future, and the thread that ran it goes on taking jobs.
TEST(KeptWorkers, AJobsExceptionReachesItsFuture) {
  auto failing = OnKeptWorker([]() -> int { throw std::runtime_error("job"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(OnKeptWorker([i] { return i * 2; }).get(), i * 2);
}

// Parts side by side (the record's read): a part that throws, on the calling
// thread or on a worker, lets the others run to their end, and its
// exception reaches the caller once every part has ended.
TEST(KeptWorkers, APartsExceptionReachesTheCallerOnceEveryPartEnded) {
  for (const int throwing : {0, 1, 3}) {
    std::vector<std::atomic<int>> ran(4);
    EXPECT_THROW(InParallel(4,
                            [&](int part) {
                              ran[static_cast<std::size_t>(part)] = 1;
                              if (part == throwing) throw std::runtime_error("part");
                            }),
                 std::runtime_error)
        << "part " << throwing;
    for (int part = 0; part < 4; ++part) EXPECT_EQ(ran[static_cast<std::size_t>(part)].load(), 1) << part;
  }
}

}  // namespace
