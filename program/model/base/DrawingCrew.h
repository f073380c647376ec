// The drawing crew: the threads the signal view's drawing shares its long
// runs of work with (the signal pyramid's rebuilds and queries, the
// painter's strips). Unlike the kept workers (KeptWorkers.h), which take
// one job each, its helpers take the items of one run together with the
// caller, and watch for the next run a moment after one instead of going
// to sleep at once: a drawing pass runs a few short runs in a row.
//
// Std only.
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

// Threads that share the items of a long piece of work with the thread
// that runs it. Items are taken one at a time, in turn, by whichever thread
// is free, so a helper the system holds back leaves its share to the
// others; the caller waits only for items already taken. Started when first
// asked for, stopped and joined with the crew.
//
// A thread put to sleep takes a tenth of a millisecond and more to wake,
// as long as a short run of work itself: a helper that finished its items
// watches for the next run until a little while after the run's end (a
// drawing pass runs a few in a row, with some work of the caller's own
// between them), and Expect() wakes the helpers ahead of a run soon to
// come, to watch for it, while the crew is at work (a run ended a moment
// ago). When the caller had to wait long for a helper
// that held an item (the system stopped it on a busy machine), the runs that
// follow are shared with fewer helpers, and with more again after a while.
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
