#include "core/modResponsive.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/modCommands.h"
#include "core/modGlobal.h"

namespace {
int& SequenceDepth() {
  static int depth = 0;
  return depth;
}

// The worker threads of the responsive waits, kept once started. Each takes
// the next job given; a job given while no thread is idle starts another.
class KeptWorkers {
 public:
  KeptWorkers() = default;
  KeptWorkers(const KeptWorkers&) = delete;
  KeptWorkers& operator=(const KeptWorkers&) = delete;
  ~KeptWorkers() {
    {
      const std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Run(std::function<void()> job) {
    std::unique_lock lock(m_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size()) {
      lock.unlock();
      wake_.notify_one();
      return;
    }
    try {
      threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // No thread to spare: the job waits for the next one that is done.
      if (threads_.empty()) {
        std::function<void()> now = std::move(jobs_.back());
        jobs_.pop_back();
        lock.unlock();
        now();
      }
    }
  }

 private:
  void Serve() {
    std::unique_lock lock(m_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopped
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stop_ = false;
};

KeptWorkers& Workers() {
  static KeptWorkers workers;
  return workers;
}
}  // namespace

void RunOnKeptWorker(std::function<void()> job) { Workers().Run(std::move(job)); }

BusySequence::BusySequence() { ++SequenceDepth(); }
BusySequence::~BusySequence() { --SequenceDepth(); }

bool SequenceUnderWay() { return SequenceDepth() > 0; }

bool ProgramBusy() {
  const bool measuring = Checked(mnuFileRecord);
  // A stop asked for is run by the acquisition's next tick.
  const bool stopPending = RecordingActive != 0 && !measuring;
  // Outside a measurement the notice window stands for work still under way
  // (a read, the refresh step between two of its pieces). During one it
  // carries the sensor warnings, which stay up as long as they hold and
  // keep no command waiting: the channel scan goes on under them.
  const bool notice = WarningLoaded && !measuring;
  return SequenceUnderWay() || stopPending || notice || ReportActive || WaitLoaded ||
         QApplication::activeModalWidget() != nullptr;
}

bool MeasurementOrWorkUnderWay() { return Checked(mnuFileRecord) || RecordingActive != 0 || ProgramBusy(); }

void TurnEventLoop() {
  const BusySequence busy;
  QCoreApplication::processEvents();
}

void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn) {
  TurnEventLoopUntil(done, turn, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn,
                        const std::function<void(std::chrono::milliseconds)>& rest) {
  const BusySequence busy;
  const bool input = turn == EventTurn::WithUserInput;
  // A report's wait looks at its work a little more often: the wait window's
  // progress and Cancel follow it. It lets the events already waiting run
  // first, however soon its work ends: a Cancel pressed as a computation
  // starts is answered before the computation's values land.
  const auto pause = std::chrono::milliseconds(input ? 1 : 2);
  if (input) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  while (!done()) {
    QCoreApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 5);
    if (!done()) rest(pause);
  }
}
