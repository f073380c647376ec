// The program's one clock. Everything that stamps a time (record dates,
// marker dates, the log, the clock labels) reads Now(); everything that
// measures an interval (double clicks, kinetic scroll, the sound player's
// cursor) reads MonotonicMs(). Tests replace either with a function of
// their own and restore it with an empty one.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>

// The local date and time.
QDateTime Now();
// Milliseconds on a clock that never goes back (not the time of day).
std::int64_t MonotonicMs();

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
