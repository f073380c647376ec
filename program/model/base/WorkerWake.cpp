#include "model/base/WorkerWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The descriptor the workers write: made once and kept for the process's
// life, so that a worker's late wake never reaches another file.
std::atomic<int> gWakeFd{-1};
// The wakes the interface thread's watch has read so far (several written
// before one read count once).
std::atomic<std::uint64_t> gWakesTaken{0};
// The waits' beat in milliseconds (0: none).
std::atomic<int> gBeatMs{40};

struct Waiter {
  QPointer<QObject> context;
  std::function<bool()> ended;
  std::function<void()> then;
};

struct Looker {
  QPointer<QObject> context;
  std::function<void()> look;
};

// On the interface thread: the watch of the descriptor and the waiters.
class InterfaceWake : public QObject {
 public:
  explicit InterfaceWake(int fd)
      : QObject(QCoreApplication::instance()), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this, fd] {
      std::uint64_t wakes = 0;
      bool read = false;
      while (::read(fd, &wakes, sizeof wakes) > 0) read = true;
      if (read) gWakesTaken.fetch_add(1);
      Check();
    });
  }
  void Add(Waiter waiter) {
    waiters_.push_back(std::move(waiter));
    // A work that ended already is taken at the next turn.
    QTimer::singleShot(0, this, [this] { Check(); });
  }
  void AddLook(Looker looker) {
    lookers_.push_back(std::move(looker));
    QTimer::singleShot(0, this, [this] { Check(); });
  }

 private:
  void Check() {
    std::vector<Waiter> due;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
      if (!it->context) {
        it = waiters_.erase(it);
      } else if (it->ended()) {
        due.push_back(std::move(*it));
        it = waiters_.erase(it);
      } else {
        ++it;
      }
    }
    for (Waiter& w : due)
      if (w.context) w.then();
    // A look may turn the loop again (a message box): it runs from a copy.
    std::erase_if(lookers_, [](const Looker& l) { return !l.context; });
    const std::vector<Looker> lookers = lookers_;
    for (const Looker& l : lookers)
      if (l.context) l.look();
  }

  QSocketNotifier notifier_;
  std::vector<Waiter> waiters_;
  std::vector<Looker> lookers_;
};

QPointer<InterfaceWake>& Wake() {
  static QPointer<InterfaceWake> wake;
  return wake;
}

}  // namespace

void PrepareInterfaceWake() {
  if (Wake()) return;
  int fd = gWakeFd.load();
  if (fd < 0) {
    fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return;
    gWakeFd.store(fd);
  }
  // Before the application is made (a read begun ahead of the window) the
  // wakes are counted and seen by the first watch.
  if (QCoreApplication::instance() != nullptr) Wake() = new InterfaceWake(fd);  // a child of the application
}

void WakeInterfaceLoop() {
  const int fd = gWakeFd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void WhenWorkerEnded(QObject* context, std::function<bool()> ended, std::function<void()> then) {
  PrepareInterfaceWake();
  if (!Wake()) {
    // No event loop to call it from: the work is waited for here.
    while (!ended()) std::this_thread::yield();
    then();
    return;
  }
  Wake()->Add({context, std::move(ended), std::move(then)});
}

bool AtEveryInterfaceWake(QObject* context, std::function<void()> look) {
  PrepareInterfaceWake();
  if (!Wake()) return false;
  Wake()->AddLook({context, std::move(look)});
  return true;
}

void WaitInEventLoop(const std::function<bool()>& done, bool input, const std::function<bool()>& help) {
  PrepareInterfaceWake();
  const QEventLoop::ProcessEventsFlags flags =
      input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  // The events already waiting run first, however soon the work ends.
  QCoreApplication::processEvents(flags, 5);
  if (done()) return;
  // A turn at least this often, should a wake go amiss.
  QTimer beat;
  if (const int ms = gBeatMs.load(); ms > 0) beat.start(ms);
  while (!done()) {
    if (help && help()) {
      QCoreApplication::processEvents(flags, 5);
      continue;
    }
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
  }
}

std::uint64_t InterfaceWakesTaken() { return gWakesTaken.load(); }

bool InterfaceWakePending() {
  const int fd = gWakeFd.load();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void SetWaitBeat(int milliseconds) { gBeatMs.store(milliseconds > 0 ? milliseconds : 0); }
