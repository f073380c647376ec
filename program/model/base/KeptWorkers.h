// Worker threads kept from one job to the next: starting a thread and
// giving its stack back at the end cost as much as reading a few megabytes,
// more than many of the jobs themselves (the work of a responsive wait, a
// part of a record's read, a report channel's computation).
//
// One rule for every job: its result or its exception reaches whoever
// waits for it (a job never ends the program), and the threads are joined
// when the program ends. A job whose thread could not be started runs on
// the calling thread.
//
// Std only.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// The processors this process may run on (its affinity: a process held to
// some of them gets no more parallel parts than they can run), at least 1.
int UsableCores();

// Hands `job` to a kept worker thread: an idle one, or a new one when every
// kept thread is busy. False when no thread can take it now (none could be
// started): `job` is left to the caller. `job` must not throw (the
// functions below wrap theirs so).
bool StartOnKeptWorker(std::function<void()>& job);

// Runs `work` on a kept worker (on the calling thread when none can take it)
// and gives its future: work's result, or the exception it threw.
template <class Work>
auto OnKeptWorker(Work&& work) -> std::future<std::invoke_result_t<std::decay_t<Work>&>> {
  using Result = std::invoke_result_t<std::decay_t<Work>&>;
  // Shared with the worker, which may still be leaving the task when the
  // result is taken.
  auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
  auto result = task->get_future();
  std::function<void()> job = [task] { (*task)(); };
  if (!StartOnKeptWorker(job)) job();
  return result;
}

// Work begun ahead of its use on a kept worker, which whoever takes its
// result runs itself when no worker has begun it yet: on a busy machine a
// worker may wait long for a core, and the taker then does not wait for it.
// Taken once.
template <class Result>
class AheadWork {
 public:
  AheadWork() = default;
  template <class Work>
  explicit AheadWork(Work&& work) : AheadWork(std::forward<Work>(work), StartOnKeptWorker) {}
  // `start` hands the job to a thread as StartOnKeptWorker does (tests hand
  // it to threads of their own).
  template <class Work>
  AheadWork(Work&& work, const std::function<bool(std::function<void()>&)>& start)
      : state_(std::make_shared<State>(std::forward<Work>(work))) {
    result_ = state_->done.get_future();
    std::function<void()> job = [state = state_] {
      if (state->claimed.exchange(true)) return;  // the taker runs it
      try {
        state->done.set_value(state->work());
      } catch (...) {
        state->done.set_exception(std::current_exception());
      }
    };
    if (!start(job)) job();
  }

  bool Pending() const { return state_ != nullptr; }

  // The work's result (or its exception), run here when no worker has
  // begun it; the work is then no longer pending.
  Result Take() {
    std::shared_ptr<State> state = std::move(state_);
    if (!state->claimed.exchange(true)) return state->work();
    return result_.get();
  }

 private:
  struct State {
    template <class Work>
    explicit State(Work&& w) : work(std::forward<Work>(w)) {}
    std::atomic<bool> claimed{false};
    std::function<Result()> work;
    std::promise<Result> done;
  };
  std::shared_ptr<State> state_;
  std::future<Result> result_;
};

// Ends the kept threads (joined, once the jobs given have run); jobs given
// later run on their callers' threads. The program's end calls it before
// the exit handlers run: a library's state for each thread that used it
// (the cryptography library's, used by the workbook's zip writer) is given
// back as the thread ends, which its exit handler no longer does.
void StopKeptWorkers();

// Runs work(part) for part = 0..parts - 1 side by side, part 0 on the
// calling thread and the others on kept workers, and returns when every
// part has ended. The first exception a part threw (on any thread) is thrown
// here then; the other parts run to their end.
void InParallel(int parts, const std::function<void(int)>& work);
