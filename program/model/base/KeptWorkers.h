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
