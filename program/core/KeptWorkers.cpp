#include "core/KeptWorkers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The kept threads; each takes the next job given.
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

  bool Start(std::function<void()>& job) {
    std::unique_lock lock(m_);
    if (idle_ <= jobs_.size()) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    jobs_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return true;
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
  std::deque<std::function<void()>> jobs_;  // given, not yet taken
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;  // threads waiting for a job
  bool stop_ = false;
};

KeptWorkers& Workers() {
  static KeptWorkers workers;
  return workers;
}

}  // namespace

bool StartOnKeptWorker(std::function<void()>& job) { return Workers().Start(job); }

void RunOnKeptWorker(std::function<void()> job) {
  if (!StartOnKeptWorker(job)) job();
}
