/*
 * Runs one loop on a thread that sleeps until a turn is due or a stop is asked for, takes turns
 * under the mutex and wakes the waiters after each.
 */
#include "model/base/ServingThread.h"

#include <utility>

#include "model/base/KeptWorkers.h"

ServingThread::ServingThread(const char* name, Owner owner) : owner_(std::move(owner)) {
  thread_ = std::thread([this] { Run(); });
  NameThread(thread_, name);
}

ServingThread::~ServingThread() { Stop(); }

void ServingThread::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ServingThread::Run() {
  if (owner_.begin) owner_.begin();
  Lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || owner_.due(); });
    // Once stopped, due no longer counts: finish alone decides on further turns.
    if (stop_ && !(owner_.finish && owner_.finish())) break;
    owner_.turn(lock);
    done_.notify_all();
  }
}
