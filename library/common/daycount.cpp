/*
 * Turns calendar dates and times into day counts and back. Both ways pass through days since
 * 1970-01-01, worked out in integers over 400-year eras of 146097 days, and a fixed offset moves
 * that count to the day count's own zero. The time of day is handled apart from the whole days,
 * because its fraction keeps a positive sense on both sides of zero.
 */
#include "common/daycount.h"

#include <cmath>

#include "common/rounding.h"

namespace kelvora {

namespace {

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t DaysFromEpoch(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so a leap day is the last of its year: 2024-02-29 becomes year
  // 2023, day 365 counted from 0, and the result is 19782.
  y -= m <= 2;
  // Taking 399 off first makes the truncating division round down, so year -1 falls in era -1 and
  // yoe stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromEpoch(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365: day 8765 of an era gives (8765
  // - 6) / 365 = 23, where 8765 / 365 would give 24.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr std::int64_t kEpochOffset = 25569;  // 1970-01-01 as a day count

}  // namespace

// The day is not checked against the month's length: 31 April counts as 1 May.
std::int64_t DaysFromCivil(int year, int month, int day) {
  return DaysFromEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
}

double MakeDayCount(const DateParts& p) {
  const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day));
  const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
  // Before the epoch the whole part runs backwards but the time still adds.
  return days >= 0 ? days + time : days - time;
}

DateParts SplitDayCount(double date) {
  DateParts p;
  // Infinity and NaN give the default parts, 1899-12-30 at midnight.
  if (!std::isfinite(date)) return p;
  const double whole = std::trunc(date);
  const double frac = std::fabs(date - whole);
  std::int64_t ms = static_cast<std::int64_t>(RoundHalfEven(frac * 86400000.0));
  std::int64_t days = static_cast<std::int64_t>(whole);
  if (ms >= 86400000) {  // rounding carried into the next day
    ms -= 86400000;
    days += date >= 0 ? 1 : -1;
  }
  CivilFromEpoch(days - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

}  // namespace kelvora
