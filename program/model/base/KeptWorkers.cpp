#include "model/base/KeptWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// The kept threads. A job goes to the thread that went idle last: it ran
// the job before, so its core's caches still hold what that job left (the
// next channel of a run reads the same record and writes the same arrays).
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
      for (const auto& w : workers_) w->wake.notify_one();
    }
    for (auto& t : threads) t.join();
  }

  std::size_t Busy() {
    const std::lock_guard lock(m_);
    return workers_.size() - idle_.size();
  }

  bool Start(std::function<void()>& job) {
    std::unique_lock lock(m_);
    if (stop_) return false;
    if (idle_.empty()) {
      auto worker = std::make_unique<Worker>();
      Worker* w = worker.get();
      try {
        workers_.reserve(workers_.size() + 1);
        threads_.reserve(threads_.size() + 1);
        threads_.emplace_back([this, w] { Serve(*w); });
        NameThread(threads_.back(), "kelvora-kept");
      } catch (const std::system_error&) {
        return false;
      }
      workers_.push_back(std::move(worker));
      idle_.push_back(w);
    }
    Worker* w = idle_.back();
    idle_.pop_back();
    w->job = std::move(job);
    w->given = true;
    w->wake.notify_one();
    return true;
  }

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;
    bool given = false;  // job holds a job not yet run
  };

  void Serve(Worker& w) {
    std::unique_lock lock(m_);
    for (;;) {
      w.wake.wait(lock, [&] { return stop_ || w.given; });
      if (!w.given) return;  // stopped
      std::function<void()> job = std::move(w.job);
      w.job = nullptr;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      w.given = false;
      idle_.push_back(&w);
    }
  }

  std::mutex m_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;  // waiting for a job, the last to go idle at the back
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

KeptWorkers& Workers() {
  static KeptWorkers workers;
  return workers;
}

}  // namespace

void NameThread(std::thread& thread, const char* name) {
#if defined(__linux__)
  ::pthread_setname_np(thread.native_handle(), name);
#else
  (void)thread;
  (void)name;
#endif
}

bool StartOnKeptWorker(std::function<void()>& job) { return Workers().Start(job); }

std::size_t BusyKeptWorkers() { return Workers().Busy(); }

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
