// Number and date texts as the program writes and reads them: in the
// settings store, in the fields of its windows and in its exports.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>

// Numbers are written in the user's locale (its decimal separator), in the
// shortest form that gives the value back (a Single cut to at most 7
// significant digits, a Double as shown to at most 15); plain decimals up to
// 15 (Double) or 7 (Single) digits before the point, else with an exponent.
// They are read in the user's locale, with a decimal point, and with a
// decimal comma (the factory defaults are written "83,3", "0,124", ...),
// whatever the locale is; group separators are never accepted.

// The locale whose decimal separator written numbers use and which reads
// them first: the default locale (the system's unless a test set another)
// unless SetSettingsLocale chose one.
QLocale SettingsLocale();
void SetSettingsLocale(const QLocale& locale);
void ResetSettingsLocale();  // back to the default locale
// A count that grows whenever the locale of the number texts is chosen.
std::uint64_t NumberLocaleChanges();

// A number text as described above. False (and *value untouched) when the
// text is empty, not a number, or not finite.
bool TextToDouble(const QString& text, double* value);
// A whole number: a number text rounded half to even, which must fit into 32 bits
// ("True"/"False" give -1/0).
bool TextToLong(const QString& text, std::int32_t* value);
// The same into 16 bits.
bool TextToInteger(const QString& text, std::int16_t* value);
// "True"/"False" in any letter case, or a number (0 False, other True).
bool TextToBool(const QString& text, bool* value);
// The leading number of a text, locale-free: blanks are skipped, a point is
// the decimal separator, an exponent (E or D) and &H/&O prefixes are taken;
// 0 when the text does not begin with a number. *found tells whether it did.
double ValText(const QString& text, bool* found = nullptr);

// Number texts in SettingsLocale() (a Double as it is shown: at most 15
// significant digits).
QString LongToText(std::int64_t value);
QString SingleToText(float value);
QString DoubleToText(double value);
// Every digit the value needs: the text reads back as the same double.
QString DoubleToExactText(double value);
QString BoolToText(bool value);  // "True" / "False"

// The range of calendar dates as day counts: 1 January 100 to the end of
// 31 December 9999.
inline constexpr double kMinDayCount = -657434.0;
inline constexpr double kMaxDayCount = 2958466.0;
bool IsDayCountInRange(double date);

// The current local date and time as a day count, to the whole second.
double CurrentDateTime();
// The day count of a calendar date and time (to the millisecond).
double DayCountOf(const QDateTime& dt);

// A day count (days since 30.12.1899, time of day as the fraction) as text
// ("dd.MM.yyyy HH:mm:ss") and back. Reading accepts the written form, the
// same without seconds or without the time, the form of SettingsLocale(),
// ISO 8601, and a plain number taken as the day count itself (the default
// "0" of the marker dates is 30.12.1899 00:00:00). Day counts outside the
// calendar's years 100 to 9999 are no date: they are written as 0 and do
// not read.
QString DateToText(double dayCount);
bool TextToDate(const QString& text, double* dayCount);
