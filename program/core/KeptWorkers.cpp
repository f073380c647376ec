#include "core/KeptWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// The kept threads; each takes the next job given.
class KeptWorkers {
 public:
  KeptWorkers() = default;
  KeptWorkers(const KeptWorkers&) = delete;
  KeptWorkers& operator=(const KeptWorkers&) = delete;
  ~KeptWorkers() { Stop(); }

  // Ends the threads once the jobs given have run; the jobs given from now
  // on are left to their callers.
  void Stop() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard lock(m_);
      stop_ = true;
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
  }

  bool Start(std::function<void()>& job) {
    std::unique_lock lock(m_);
    if (stop_) return false;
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

int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

bool StartOnKeptWorker(std::function<void()>& job) { return Workers().Start(job); }

void StopKeptWorkers() { Workers().Stop(); }

void InParallel(int parts, const std::function<void(int)>& work) {
  std::mutex m;
  std::exception_ptr first;
  // Each part keeps its exception to the end, so that the others still run
  // and the first one thrown reaches the caller.
  auto part = [&](int p) {
    try {
      work(p);
    } catch (...) {
      const std::lock_guard lock(m);
      if (!first) first = std::current_exception();
    }
  };
  std::vector<std::future<void>> others;
  others.reserve(static_cast<std::size_t>(std::max(parts - 1, 0)));
  for (int p = 1; p < parts; ++p) others.push_back(OnKeptWorker([&part, p] { part(p); }));
  if (parts > 0) part(0);
  for (auto& other : others) other.wait();
  if (first) std::rethrow_exception(first);
}
