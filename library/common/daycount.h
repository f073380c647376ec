// Day-count dates: days since 30 December 1899 as a double, the time of day as the fraction; below
// 0 the whole part counts back while the fraction still adds (-1.25 is 29 December 1899, 06:00).
#pragma once

#include <cstdint>

namespace kelvora {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

// Days between 1899-12-30 and the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day);
// The day count of a date and time; the time may carry milliseconds.
double MakeDayCount(const DateParts& p);
// The parts of a day count, to the millisecond (rounded half to even).
DateParts SplitDayCount(double date);

}  // namespace kelvora
