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

// Threads kept beyond the cores: a run in parallel parts takes every core
// but its caller's, and a few jobs run beside it (a wait's work, pages made
// ready ahead, pictures begun ahead).
constexpr std::size_t kBesideTheParts = 4;

}  // namespace

namespace {

// The kept threads. A job goes to the thread that went idle last: it ran
// the job before, so its core's caches still hold what that job left (the
// next channel of a run reads the same record and writes the same arrays).
class KeptWorkers {
 public:
  explicit KeptWorkers(std::size_t ceiling) : ceiling_(ceiling) {}
  KeptWorkers(const KeptWorkers&) = delete;
  KeptWorkers& operator=(const KeptWorkers&) = delete;
  ~KeptWorkers() { Stop(); }

  // Ends the threads once the jobs given have run; the jobs given from now
  // on are left to their callers.
  void Stop() {
    std::vector<std::unique_ptr<Worker>> ending;
    {
      const std::lock_guard lock(m_);
      stop_ = true;
      for (const auto& w : workers_) w->wake.notify_one();
      ending.swap(workers_);
      for (auto& w : left_) ending.push_back(std::move(w));
      left_.clear();
      idle_.clear();
    }
    for (auto& w : ending) w->thread.join();
  }

  std::size_t Busy() {
    const std::lock_guard lock(m_);
    return workers_.size() - idle_.size();
  }

  std::size_t Threads() {
    const std::lock_guard lock(m_);
    return workers_.size();
  }

  std::size_t Ceiling() const { return ceiling_; }

  bool Start(std::function<void()>& job) {
    std::vector<std::unique_ptr<Worker>> ended;
    {
      std::unique_lock lock(m_);
      if (stop_) return false;
      ended.swap(left_);
      if (idle_.empty()) {
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        try {
          workers_.reserve(workers_.size() + 1);
          idle_.reserve(workers_.size() + 1);
          w->thread = std::thread([this, w] { Serve(*w); });
        } catch (const std::system_error&) {
          lock.unlock();
          JoinAll(ended);
          return false;
        }
        NameThread(w->thread, "kelvora-kept");
        workers_.push_back(std::move(worker));
        idle_.push_back(w);
      }
      Worker* w = idle_.back();
      idle_.pop_back();
      w->job = std::move(job);
      w->given = true;
      w->wake.notify_one();
    }
    JoinAll(ended);
    return true;
  }

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;
    bool given = false;  // job holds a job not yet run
    std::thread thread;
  };

  static void JoinAll(std::vector<std::unique_ptr<Worker>>& ended) {
    for (auto& w : ended) w->thread.join();
  }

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
      if (stop_) return;  // Stop() holds the worker until it joins the thread
      if (workers_.size() > ceiling_ && Leave(w)) return;
      idle_.push_back(&w);
    }
  }

  // Above the ceiling, a worker whose job ended leaves instead of going
  // idle: its thread ends and is joined by the next Start or by Stop. Under
  // the mutex.
  bool Leave(Worker& w) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const std::unique_ptr<Worker>& kept) { return kept.get() == &w; });
    if (it == workers_.end()) return false;
    left_.push_back(std::move(*it));
    workers_.erase(it);
    return true;
  }

  const std::size_t ceiling_;
  std::mutex m_;
  std::vector<std::unique_ptr<Worker>> workers_;  // kept: idle or running a job
  std::vector<Worker*> idle_;                     // waiting for a job, the last to go idle at the back
  std::vector<std::unique_ptr<Worker>> left_;     // left above the ceiling, not joined yet
  bool stop_ = false;
};

KeptWorkers& Workers() {
  static KeptWorkers workers(KeptWorkersCeiling());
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

std::size_t KeptWorkerThreads() { return Workers().Threads(); }

std::size_t KeptWorkersCeiling() { return static_cast<std::size_t>(UsableCores()) + kBesideTheParts; }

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
