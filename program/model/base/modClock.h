// The program's one clock: Now() for the times it stamps, MonotonicMs()
// for the intervals it measures; tests put functions of their own in.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>

// The local date and time.
QDateTime Now();
// Milliseconds on a clock that never goes back (not the time of day).
std::int64_t MonotonicMs();

// Replace Now() or MonotonicMs() with `clock`; an empty one restores the
// system's. On the interface thread, while no other reads the clock.
void SetClock(std::function<QDateTime()> clock);
void SetMonotonicClock(std::function<std::int64_t()> clock);

// Sets a clock for the lifetime of the object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(std::function<QDateTime()> clock) { SetClock(std::move(clock)); }
  ~ScopedClock() { SetClock({}); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};
