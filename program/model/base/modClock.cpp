/*
 * Answers both clocks from a replaceable function when one is set and from Qt otherwise.
 */
#include "model/base/modClock.h"

#include <QElapsedTimer>

namespace {

std::function<QDateTime()>& WallClock() {
  static std::function<QDateTime()> c;
  return c;
}

std::function<std::int64_t()>& SteadyClock() {
  static std::function<std::int64_t()> c;
  return c;
}

}  // namespace

QDateTime Now() {
  const auto& c = WallClock();
  return c ? c() : QDateTime::currentDateTime();
}

std::int64_t MonotonicMs() {
  const auto& c = SteadyClock();
  if (c) return c();
  // Starts at the first call that reaches it, so readings begin near 0 and only their differences
  // mean anything.
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

void SetClock(std::function<QDateTime()> clock) { WallClock() = std::move(clock); }

void SetMonotonicClock(std::function<std::int64_t()> clock) { SteadyClock() = std::move(clock); }
