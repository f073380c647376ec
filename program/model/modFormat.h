// Formatting and unit helpers: times, durations and time labels, scale and type units, grid
// steps, byte sizes, the spectrum range caption, polar form, refresh block, date arithmetic.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// The day counts' range, the current date and DayCountOf.
#include "model/modNumberText.h"

// Dates are day counts (days since 1899-12-30, fraction = time of day; the
// range and the reading of the clock are modNumberText's). None
// of these functions shows a message; all run on the user-interface thread.
//
// A text helper given a value it cannot stand for (NaN, an infinity, a
// time beyond 10^12 s, a byte count beyond 10^18, a date outside the years
// 100 to 9999) returns kNoValue ("-") instead of a number.

// The text of a value that cannot be shown.
inline const QString kNoValue = QStringLiteral("-");

// The day count of a time of day h:m:s (may exceed one day for h >= 24).
double TimeOfDay(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);
// Time of day of a day count in the long time form "H:mm:ss".
QString LongTimeText(double date);
// A day count in the general date form "dd.MM.yyyy H:mm:ss": the date alone
// at midnight, the time alone on day 0 (30.12.1899).
QString GeneralDateText(double date);

// Whole seconds -> time-of-day value (0 -> 00:00:00).
double SecondsToTime(std::int32_t seconds);
// "hh:mm:ss" plus ".mmm" when there are milliseconds; "" for zero.
QString FormatTimeMs(double seconds);
// "dd сут hh час mm мин ss сек" with the leading zero units left out; "" for zero.
QString FormatDuration(double seconds);
// "d сут h час m мин s сек ms мс" without leading zeros; "" for zero.
QString FormatDurationMs(double seconds);
// Where the block shown of a continuous recording starts in it, in seconds
// (0 for any other record): what every time readout of a block adds.
double BlockStartSeconds();
// Label of a position t seconds from the start of the record in memory.
QString TimeLabelBySeconds(double seconds);
// Label of frame `frame` (1-based); the clock time is used only when `clock`
// and ViewRealTime are both set.
QString TimeLabelBySample(std::int32_t frame, bool clock);
// Sets NameValScaleY and DimensionDivider for the active channel's type and
// the vertical scale value `scale`.
void SetDimensionByScale(std::int32_t scale);
// What SetDimensionByScale would set, without setting it.
struct ScaleDimension {
  QString unit;              // NameValScaleY
  std::int32_t divider = 1;  // DimensionDivider
};
ScaleDimension DimensionOfScale(std::int32_t scale);
// A length of time as a plain position label ("H:mm:ss" plus ".mmm" when
// there are milliseconds): never a clock time, never moved by the block
// shown.
QString TimeSpanLabel(double seconds);
// A number by a digit pattern: "0" a digit always shown, "#" a digit shown
// only when significant, "." the decimal separator of SettingsLocale(), and
// any other character of the whole part (the blanks of "### ### ##0")
// copied at its place when digits stand on both sides of it. Digits the
// pattern has no place for go in front; the last decimal is rounded half
// away from zero. kNoValue for NaN and the infinities.
//   FormatPattern(1234567.5, "### ### ##0") == "1 234 568"
//   FormatPattern(-0.25, "### ### ##0.0##") == "-0.25"
QString FormatPattern(double value, const QString& pattern);
// Step of the time grid, seconds, for a span of `span` seconds.
double GridStep(double span);
// Base unit of a measurement type.
QString DimensionByType(std::int16_t type);
// Caption of the spectrum range ScaleSpectr; sets ScaleSpectrN.
QString ScaleSpectrCaption();
// "<n> байт" / "Кб" / "Мб" / "Гб".
QString FormatByteSize(double bytes);
// Radius and bearing (degrees from +y towards +x, 0 <= angle < 360). At the
// origin the angle is left as it was.
void CartesianToPolar(double x, double y, double& radius, double& angle);
// The largest power of two not above timeRefresh * freqDescR (0 when the
// product is not positive).
std::int32_t BlockSizeRealTimeFor(float timeRefresh, std::int32_t freqDescR);
// BlockSizeRealTime = BlockSizeRealTimeFor(TimeRefresh, FreqDescR).
void AccountBlockSizeRealTime();
// `base` advanced by hours, minutes and seconds with calendar carries.
double DateAddTime(double base, std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

// The named number format "Standard": digit grouping, at least one integer
// digit and exactly two decimals, in the locale of the number texts
// (SettingsLocale): 1234.5 gives "1 234,50" in a Russian locale.
QString FormatStandard(double value);
