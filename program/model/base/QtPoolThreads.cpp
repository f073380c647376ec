#include "model/base/QtPoolThreads.h"

#include <QThread>
#include <QThreadPool>

// The first thread that asks Qt for its own thread object becomes Qt's main
// thread.
void ClaimQtMainThread() { (void)QThread::currentThread(); }

void KeepQtPoolToOneThread() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

#if defined(__SANITIZE_THREAD__)

#include <QMetaMethod>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <cstring>
#include <mutex>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

// Qt's hook for watching signals as they are sent (what its test library's
// signal log uses): called on the sending thread.
struct QSignalSpyCallbackSet {
  using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
  using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
  BeginCallback signal_begin_callback, slot_begin_callback;
  EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace {

thread_local bool threadIgnored = false;

void IgnoreThisThread() {
  if (threadIgnored) return;
  __tsan_ignore_thread_begin();
  threadIgnored = true;
}

// Before a thread left out ends: the sanitizer refuses a thread that ends
// with its accesses ignored.
void CheckThisThread() {
  if (!threadIgnored) return;
  __tsan_ignore_thread_end();
  threadIgnored = false;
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

// A thread's signal by its number among the signals of its class (how the
// hook numbers them), or -1.
int ThreadSignal(const char* name) {
  const QMetaObject& m = QThread::staticMetaObject;
  for (int i = 0, signal = 0; i < m.methodCount(); ++i) {
    const QMetaMethod method = m.method(i);
    if (method.methodType() != QMetaMethod::Signal) continue;
    if (method.name() == name) return signal;
    ++signal;
  }
  return -1;
}

// A thread's `started` and `finished` signals, sent on the thread itself.
// Qt's file-information thread (QFileSystemModel's, started with the model)
// runs no code of ours either, and hands what it gathers over by Qt's own
// mutex and queued signals: it is left out from its start. A thread left
// out (the pool's, that one) is checked again at its `finished`, its last
// step. Not checked itself: it looks at every thread object that sends a
// signal, the pool's too, whose hand-overs the sanitizer cannot see.
__attribute__((no_sanitize("thread"))) void OnSignal(QObject* caller, int index, void**) {
  static const int started = ThreadSignal("started"), finished = ThreadSignal("finished");
  if (index != started && index != finished) return;
  if (qobject_cast<QThread*>(caller) != QThread::currentThread()) return;
  if (index == finished)
    CheckThisThread();
  else if (std::strcmp(caller->metaObject()->className(), "QFileInfoGatherer") == 0)
    IgnoreThisThread();
}

QSignalSpyCallbackSet threadWatch{OnSignal, nullptr, nullptr, nullptr};

}  // namespace

QtPoolThreadsLeftOut::QtPoolThreadsLeftOut() {
  // Kept to the process's end: the pool's threads end after this object.
  qt_register_signal_spy_callbacks(&threadWatch);
  // The threads stay for the whole run, so none starts unignored later.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  OnEveryPoolThread(IgnoreThisThread);
}

QtPoolThreadsLeftOut::~QtPoolThreadsLeftOut() = default;

#else

QtPoolThreadsLeftOut::QtPoolThreadsLeftOut() = default;
QtPoolThreadsLeftOut::~QtPoolThreadsLeftOut() = default;

#endif
