// The drawing crew: the threads that share the items of the signal view's
// long runs of work with the caller. Std only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// Helper threads that take the items of a run one at a time with its
// caller; the caller waits only for items already taken. The helpers start
// with the crew and are joined with it; they watch for the next run a
// moment after one, and share fewer runs for a while after one of them
// held a run up (docs/design/model-base.md).
class DrawingCrew {
 public:
  explicit DrawingCrew(int helpers);
  DrawingCrew(const DrawingCrew&) = delete;
  DrawingCrew& operator=(const DrawingCrew&) = delete;
  ~DrawingCrew();
  // Runs item(i) once for every i in 0..count - 1 and returns when all are
  // done. A run asked for while another is under way (from another thread)
  // runs on its caller's thread alone. An item that throws, on any thread,
  // ends the run: the items not taken yet are left, those taken are waited
  // for, and the first exception thrown is thrown here; the crew shares the
  // next runs as before.
  void Run(std::int64_t count, const std::function<void(std::int64_t)>& item);
  // A run is coming within about a millisecond: the helpers wake now.
  void Expect();
  // Helper threads running (fewer than asked when some could not start).
  int Helpers() const { return static_cast<int>(threads_.size()); }
  // Helpers that take items in the runs for now (fewer than Helpers() for a
  // while after a run that was held up).
  int Taking();

 private:
  using Clock = std::chrono::steady_clock;
  // Helper number `seat` (1, 2, ...).
  void Help(int seat);
  // Wakes a sleeping helper, if any; under the mutex.
  void WakeOne();
  // Helpers 1..active take items from now on; under the mutex.
  void SetActive(int active);
  // Whether the helpers watch for a run now.
  bool Watching() const {
    return Clock::now().time_since_epoch().count() < watch_.load(std::memory_order_relaxed);
  }
  // Takes items until none is left; an item's exception ends the taking
  // for every thread and is kept for the run's caller.
  void Take(const std::function<void(std::int64_t)>& item, std::int64_t count);

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  // The helpers left out of the runs wait on benched_.
  std::condition_variable benched_;
  const std::function<void(std::int64_t)>* item_ = nullptr;  // null between runs
  std::exception_ptr failed_;                                // the first exception of the run under way
  std::int64_t count_ = 0;
  std::atomic<std::uint64_t> run_{0};  // counts the runs; changed under the mutex
  int busy_ = 0;                       // helpers inside the current run
  int sleeping_ = 0;                   // helpers waiting to be woken for a run
  bool waking_ = false;                // one of them is being woken
  bool running_ = false;               // from a run's start until its helpers left it
  bool stop_ = false;
  int active_ = 0;                // helpers 1..active_ take items
  int calm_ = 0;                  // runs since active_ last changed
  Clock::time_point expected_{};  // a run is expected until then
  // The helpers watch for a run until then (in the clock's ticks): while a
  // run is under way, and a while after it or after one was expected.
  std::atomic<Clock::rep> watch_{0};
  // When the last run ended (in the clock's ticks; the clock's start before
  // the first).
  std::atomic<Clock::rep> lastRunEnd_{std::numeric_limits<Clock::rep>::min() / 2};
  std::atomic<std::int64_t> next_{0};
  std::vector<std::thread> threads_;
};

// The helpers the signal view's drawing shares its long work with: the
// pyramid's rebuilds and queries and the painter's strips. At most five,
// fewer than the processors the process may run on (UsableCores()).
DrawingCrew& TheDrawingCrew();
