// Waits whose work runs on a worker thread while the event loop turns.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/modResponsive.h"

namespace {

// How many works the calling thread has run, this one included.
int WorksOnThisThread() {
  thread_local int works = 0;
  return ++works;
}

// Waits one after the other hand their work to threads kept from one wait
// to the next: of five waits, some thread ran more than one work.
TEST(ResponsiveWait, WorkerThreadsAreKeptFromOneWaitToTheNext) {
  int most = 0;
  for (int i = 0; i < 5; ++i) most = std::max(most, WhileResponsive([] { return WorksOnThisThread(); }));
  EXPECT_GE(most, 2);
}

// A wait begun while another one's work runs (from an event the first
// wait's loop delivers) gets a thread of its own: the first work ends only
// once the second one has run.
TEST(ResponsiveWait, AWaitInsideAnotherGetsAThreadOfItsOwn) {
  std::atomic<bool> innerRan{false};
  int inner = 0;
  QTimer::singleShot(0, [&] { inner = WhileResponsive([&] { return innerRan = true, 7; }); });
  const bool outer = WhileResponsive([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!innerRan && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return innerRan.load();
  });
  EXPECT_TRUE(outer);
  EXPECT_EQ(inner, 7);
}

// A work's exception reaches the caller of the wait.
TEST(ResponsiveWait, AWorksExceptionReachesTheCaller) {
  EXPECT_THROW(WhileResponsive([]() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
  EXPECT_EQ(WhileResponsive([] { return 3; }), 3);
}

}  // namespace
