// Blocking work that keeps the windows alive: the work runs on a thread of
// its own while the calling (user-interface) thread turns its event loop
// without user input. Windows repaint, notices show, timers tick; keys and
// mouse clicks wait until the work is done, as they would behind a busy
// window. For a call that touches nothing the event loop's handlers use
// (a library stop, a file read into a buffer of its own).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <utility>

// Turns the event loop (no user input) until `done` holds.
void TurnEventLoopUntil(const std::function<bool()>& done);

template <class Work>
auto WhileResponsive(Work&& work) -> decltype(work()) {
  auto result = std::async(std::launch::async, std::forward<Work>(work));
  TurnEventLoopUntil(
      [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
  return result.get();
}
