// Worker threads kept from one job to the next, with the jobs' futures,
// items begun ahead and parts run side by side. A job's result or
// exception reaches whoever waits for it; the threads are joined at the
// program's end. Std only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <vector>
#include <optional>
#include <mutex>
#include <exception>
#include <cstddef>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "common/usablecores.h"

// The processors this process may run on, at least 1: the one count every
// thread tool of the program (and the library's crew) sizes itself by.
using kelvora::UsableCores;

// Names a thread (at most 15 characters) for the system's tools and the
// tests that count threads: kelvora-kept, kelvora-draw, kelvora-store.
void NameThread(std::thread& thread, const char* name);

// Hands `job` to a kept worker thread: an idle one, or a new one when every
// kept thread is busy. False when no thread can take it now (none could be
// started): `job` is left to the caller. `job` must not throw (the
// functions below wrap theirs so).
bool StartOnKeptWorker(std::function<void()>& job);

// How many kept threads run a job or have been given one (a job's future
// is ready a moment before its thread is idle again). Any thread.
std::size_t BusyKeptWorkers();

// How many kept threads there are, idle or busy (those that left above the
// ceiling not counted).
std::size_t KeptWorkerThreads();

// At most this many threads are kept: UsableCores() + 4. A job given while
// that many are busy gets a thread of its own all the same, which ends
// with the job.
std::size_t KeptWorkersCeiling();

// Runs `work` on a kept worker (on the calling thread when none can take it)
// and gives its future: work's result, or the exception it threw. `ended`,
// when given, runs on the same thread once the future holds it (a waiter's
// wake: OnKeptWorkerWaking, WorkerWake.h).
template <class Work>
auto OnKeptWorker(Work&& work, void (*ended)() = nullptr)
    -> std::future<std::invoke_result_t<std::decay_t<Work>&>> {
  using Result = std::invoke_result_t<std::decay_t<Work>&>;
  // Shared with the worker, which may still be leaving the task when the
  // result is taken.
  auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
  auto result = task->get_future();
  std::function<void()> job = [task, ended] {
    (*task)();
    if (ended) ended();
  };
  if (!StartOnKeptWorker(job)) job();
  return result;
}

// Items of work begun ahead of their use on a kept worker: the taker runs
// the items no worker has begun yet itself and waits only for those under
// way. Taken once, by one thread.
template <class Item>
class AheadItems {
 public:
  using Start = std::function<bool(std::function<void()>&)>;

  AheadItems() = default;
  template <class Work>
  AheadItems(std::size_t count, Work&& work)
      : AheadItems(count, std::forward<Work>(work), StartOnKeptWorker) {}
  // `start` hands the worker's job to a thread as StartOnKeptWorker does
  // (tests hand it to threads of their own).
  template <class Work>
  AheadItems(std::size_t count, Work&& work, const Start& start)
      : state_(std::make_shared<State>(count, std::forward<Work>(work))) {
    std::function<void()> job = [state = state_] { RunItems(*state); };
    if (!start(job)) job();
  }

  bool Pending() const { return state_ != nullptr; }

  // The items' results in their order; the first exception an item threw
  // (on any thread) is thrown here once every item has ended. The items
  // are then no longer pending.
  std::vector<Item> Take() {
    std::shared_ptr<State> state = std::move(state_);
    RunItems(*state);
    std::unique_lock lock(state->m);
    state->ended.wait(lock, [&] { return state->finished == state->cells.size(); });
    std::vector<Item> out;
    out.reserve(state->cells.size());
    for (Cell& cell : state->cells) {
      if (cell.error) std::rethrow_exception(cell.error);
      out.push_back(std::move(*cell.item));
    }
    return out;
  }

 private:
  struct Cell {
    std::optional<Item> item;
    std::exception_ptr error;
  };
  struct State {
    template <class Work>
    State(std::size_t count, Work&& w) : work(std::forward<Work>(w)), cells(count) {}
    std::function<Item(std::size_t)> work;
    std::vector<Cell> cells;
    std::atomic<std::size_t> next{0};
    std::mutex m;
    std::condition_variable ended;
    std::size_t finished = 0;
  };

  // Runs the items not begun yet, one at a time, until none is left.
  static void RunItems(State& s) {
    for (;;) {
      const std::size_t i = s.next.fetch_add(1);
      if (i >= s.cells.size()) return;
      std::optional<Item> made;
      std::exception_ptr error;
      try {
        made.emplace(s.work(i));
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard lock(s.m);
      s.cells[i].item = std::move(made);
      s.cells[i].error = error;
      if (++s.finished == s.cells.size()) s.ended.notify_all();
    }
  }

  std::shared_ptr<State> state_;
};

// Ends the kept threads (joined, once the jobs given have run); jobs given
// later run on their callers' threads. Called at the program's end, before
// the exit handlers run.
void StopKeptWorkers();

// Runs work(part) for part = 0..parts - 1 side by side, part 0 on the
// calling thread and the others on kept workers, and returns when every
// part has ended. The first exception a part threw (on any thread) is thrown
// here then; the other parts run to their end.
void InParallel(int parts, const std::function<void(int)>& work);
