// A thread of its own that serves one owner's requests: the owner changes
// what it asks for under the thread's mutex and wakes it; the thread runs
// the owner's turn whenever one is due; waiters wait for a turn's outcome.
// Std only.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ServingThread {
 public:
  using Lock = std::unique_lock<std::mutex>;
  // What the thread runs, all the owner's: `begin` once on the thread
  // before the first turn (without the lock); `due` under the lock: a
  // turn is due; `finish` under the lock once stopped: one more turn is
  // due (empty: none); `turn` with `lock` held, which it may let go of and
  // take again meanwhile.
  struct Owner {
    std::function<void()> begin;
    std::function<bool()> due;
    std::function<bool()> finish;
    std::function<void(Lock& lock)> turn;
  };

  // Starts the thread, named `name` (at most 15 characters).
  ServingThread(const char* name, Owner owner);
  // Stop().
  ~ServingThread();
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

  // The lock every request and every turn is made under.
  std::mutex& Mutex() { return mutex_; }
  // Wakes the thread to look whether a turn is due; after a change made
  // under Mutex(), from any thread.
  void Wake() { wake_.notify_one(); }
  // With `lock` held on Mutex(): waits until `ready` holds, looked at after
  // every turn.
  void WaitTurn(Lock& lock, const std::function<bool()>& ready) { done_.wait(lock, ready); }
  // Ends the thread once the turns `finish` asks for have run, and joins
  // it; once, from the owner's thread (later calls do nothing).
  void Stop();

 private:
  void Run();

  Owner owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread thread_;  // last: starts when everything above is made
};
