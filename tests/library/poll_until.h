// Waiting in the library's tests and their helper programs for the state of
// a running stream or thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/TestWaits.h"

// Polls `done` until it holds, for at most WaitBound() (a minute times the
// run's scale). Callers wait only for states that stay once reached (a
// count that only grows, a thread that has ended, a stream the module holds
// still), so a busy machine makes the wait longer, never wrong.
template <class Done>
bool PollUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + WaitBound();
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The threads of this process running now under the name `name`.
inline int ThreadsNamed(const std::string& name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++n;
  }
  return n;
}
