#include "support/QtPoolThreads.h"

#if defined(__SANITIZE_THREAD__)

#include <QThreadPool>
#include <condition_variable>
#include <mutex>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

thread_local bool poolThreadIgnored = false;

void IgnorePoolThread() {
  if (poolThreadIgnored) return;
  __tsan_ignore_thread_begin();
  poolThreadIgnored = true;
}

void CheckPoolThread() {
  if (!poolThreadIgnored) return;
  __tsan_ignore_thread_end();
  poolThreadIgnored = false;
}

// Where the pool's tasks meet the interface thread. A task reads nothing
// before it holds the lock: what the interface thread wrote before handing
// it over (the task's record, made inside Qt) is ordered by that lock, the
// one hand-over the sanitizer sees.
struct PoolMeeting {
  std::mutex mutex;
  std::condition_variable changed;
  void (*step)() = nullptr;
  int arrived = 0;
  int left = 0;
  bool go = false;
};

PoolMeeting poolMeeting;

void MeetOnPoolThread() {
  PoolMeeting& m = poolMeeting;
  std::unique_lock held(m.mutex);
  m.step();
  ++m.arrived;
  m.changed.notify_all();
  m.changed.wait(held, [&] { return m.go; });
  ++m.left;
  m.changed.notify_all();
}

// Runs `step` once on each of the pool's threads: one task per thread, each
// held until all have run, handed out one after another so that a new
// thread's start follows the previous one's task where the sanitizer sees
// it. The pool is not waited for: its wait for being done ends its threads.
void OnEveryPoolThread(void (*step)()) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  PoolMeeting& m = poolMeeting;
  std::unique_lock lock(m.mutex);
  m.step = step;
  m.arrived = m.left = 0;
  m.go = false;
  for (int i = 0; i < threads; ++i) {
    pool->start([] { MeetOnPoolThread(); });
    m.changed.wait(lock, [&] { return m.arrived > i; });
  }
  m.go = true;
  m.changed.notify_all();
  m.changed.wait(lock, [&] { return m.left == threads; });
}

}  // namespace

namespace testsupport {

QtPoolThreadsLeftOut::QtPoolThreadsLeftOut() {
  // The threads stay for the whole run, so none starts unignored later.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  OnEveryPoolThread(IgnorePoolThread);
}

QtPoolThreadsLeftOut::~QtPoolThreadsLeftOut() { OnEveryPoolThread(CheckPoolThread); }

}  // namespace testsupport

#else

namespace testsupport {

QtPoolThreadsLeftOut::QtPoolThreadsLeftOut() = default;
QtPoolThreadsLeftOut::~QtPoolThreadsLeftOut() = default;

}  // namespace testsupport

#endif
