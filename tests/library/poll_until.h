// Waiting in the library's tests and their helper programs for the state of
// a running stream or thread.
#pragma once

#include <chrono>
#include <thread>

// Polls `done` until it holds, for at most a minute. Callers wait only for
// states that stay once reached (a count that only grows, a thread that has
// ended, a stream the module holds still), so a busy machine makes the wait
// longer, never wrong.
template <class Done>
bool PollUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
