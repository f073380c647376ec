// The bounds of the tests' waits. A test waits for a state that stays true
// once reached; the bound only keeps a test whose state never comes from
// hanging (it then fails), and says nothing of speed. Standard library
// only: the library's tests, which run without Qt, use it too.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

// Sanitizer runs slow the program's threads several times over: they give
// a whole-number scale for the waits' bounds in KELVORA_TEST_TIME_SCALE (1
// when unset).
inline int TestTimeScale() {
  const char* text = std::getenv("KELVORA_TEST_TIME_SCALE");
  const int scale = text ? std::atoi(text) : 1;
  return scale >= 1 && scale <= 100 ? scale : 1;
}

// A wait's bound: `base` times the run's scale.
inline std::chrono::milliseconds WaitBound(std::chrono::milliseconds base = std::chrono::minutes(1)) {
  return base * TestTimeScale();
}

// Polls `done` (on this thread, sleeping a millisecond between polls) until
// it holds, within WaitBound(base): false when the bound passed first.
template <class Done>
[[nodiscard]] bool SpinUntil(Done done, std::chrono::milliseconds base = std::chrono::minutes(1)) {
  const auto end = std::chrono::steady_clock::now() + WaitBound(base);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
