/*
 * Turns numbers, truth values and dates into text and back, sharing one locale: the one set here,
 * or else Qt's default. For writing, NumberCText forms a C-style text and Localize swaps in the
 * locale's decimal point and minus. TextToDouble is the base for reading, and the integer, Boolean
 * and day-count readers build on it; they return false and leave the output alone when a text does
 * not fit. ValText stands apart: it ignores the locale and takes the number that the text starts
 * with.
 */
#include "model/modNumberText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

#include "common/daycount.h"
#include "common/rounding.h"
#include "model/base/modClock.h"

namespace {

// While this is false, gLocale is ignored and SettingsLocale asks for Qt's default at each call.
bool gLocaleSet = false;
QLocale gLocale;
// Goes up on each set or reset, even to the same locale; comparing two readings shows whether such
// a call came between.
std::uint64_t gLocaleChanges = 0;

QLocale NumberLocale(QLocale l) {
  // Group separators are neither written nor accepted, so "1,234" fails in an English locale as a
  // grouped number, and TextToDouble goes on to read it as 1.234.
  l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return l;
}

// ---- Number texts --------------------------------------------------------

// Significant digits and decimal exponent of v in C form ("1.25e+02" ->
// digits "125", exponent 2): the fewest digits that read back as the same
// value in its own type, or the value rounded to maxDigits when it needs
// more (0: no limit).
template <typename T>
void ShortestDigits(T v, int maxDigits, std::string* digits, int* exponent) {
  char buf[64];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // Counts the digits before the "e". The second conversion rounds v itself, not the shortened
  // digits, and its precision is maxDigits - 1 because one digit stands before the point. The
  // float 16777216 needs 8 digits, so a limit of 7 makes it 1.677722e+07.
  const int needed = static_cast<int>(
      std::count_if(buf, std::find(buf, r.ptr, 'e'), [](char c) { return c >= '0' && c <= '9'; }));
  if (maxDigits > 0 && needed > maxDigits)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, maxDigits - 1);
  const std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  *exponent = std::stoi(s.substr(e + 1));
  // Zeros at the end are dropped, as rounding can leave them; one digit stays in any case.
  std::string d;
  for (char c : mant)
    if (c >= '0' && c <= '9') d += c;
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  *digits = d;
}

// The number's written form: plain decimal notation while the exponent lies in
// -4..plainDigits-1, else d.dddE+XX; C form.
template <typename T>
std::string NumberCText(T v, int maxDigits, int plainDigits) {
  if (!std::isfinite(v)) return v != v ? "NaN" : (v > 0 ? "Inf" : "-Inf");
  // Also catches negative zero, which is thus written without a sign.
  if (v == 0) return "0";
  const bool neg = v < 0;
  std::string digits;
  int e = 0;
  ShortestDigits<T>(neg ? -v : v, maxDigits, &digits, &e);
  std::string out = neg ? "-" : "";
  // With e = 2, "12345" gives 123.45; with e = 3, "15" is filled up to 1500. For a negative e, -e
  // - 1 zeros follow the point: "125" with e = -4 gives 0.000125.
  if (e >= -4 && e < plainDigits) {
    if (e >= 0) {
      std::string ip =
          digits.substr(0, std::min<std::size_t>(digits.size(), static_cast<std::size_t>(e + 1)));
      while (ip.size() < static_cast<std::size_t>(e + 1)) ip += '0';
      out += ip;
      if (digits.size() > static_cast<std::size_t>(e + 1))
        out += "." + digits.substr(static_cast<std::size_t>(e + 1));
    } else {
      out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += eb;
  }
  return out;
}

// A minus in the exponent is replaced as well; a plus and letters go through unchanged.
QString Localize(const std::string& c) {
  const QLocale loc = SettingsLocale();
  QString out;
  for (char ch : c) {
    if (ch == '.')
      out += loc.decimalPoint();
    else if (ch == '-')
      out += loc.negativeSign();
    else
      out += QLatin1Char(ch);
  }
  return out;
}

}  // namespace

QLocale SettingsLocale() { return NumberLocale(gLocaleSet ? gLocale : QLocale()); }

void SetSettingsLocale(const QLocale& locale) {
  gLocale = locale;
  gLocaleSet = true;
  ++gLocaleChanges;
}

void ResetSettingsLocale() {
  gLocaleSet = false;
  ++gLocaleChanges;
}

std::uint64_t NumberLocaleChanges() { return gLocaleChanges; }

bool TextToDouble(const QString& text, double* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // True counts as -1, so TextToLong gives -1 for it, and TextToBool, which tests for nonzero,
  // gives true.
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    *value = -1;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    *value = 0;
    return true;
  }
  bool ok = false;
  // The locale's reading comes first, and a text it refuses gets a second try in C form below. The
  // isfinite test turns away infinities and NaN even if the parser accepts them.
  double d = SettingsLocale().toDouble(t, &ok);
  if (ok && std::isfinite(d)) {
    *value = d;
    return true;
  }
  // Whatever the locale: a decimal point, or a single decimal comma as in
  // the factory defaults ("0,124" is 0.124, never 124).
  QString c = t;
  if (c.count(QLatin1Char(',')) == 1 && !c.contains(QLatin1Char('.')))
    c.replace(QLatin1Char(','), QLatin1Char('.'));
  d = NumberLocale(QLocale::c()).toDouble(c, &ok);
  if (ok && std::isfinite(d)) {
    *value = d;
    return true;
  }
  return false;
}

bool TextToLong(const QString& text, std::int32_t* value) {
  double d = 0;
  if (!TextToDouble(text, &d)) return false;
  // The range is tested before the cast, because converting a double that does not fit the integer
  // type is undefined.
  const double r = kelvora::RoundHalfEven(d);
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return false;
  *value = static_cast<std::int32_t>(r);
  return true;
}

bool TextToInteger(const QString& text, std::int16_t* value) {
  std::int32_t l = 0;
  if (!TextToLong(text, &l)) return false;
  if (l < std::numeric_limits<std::int16_t>::min() || l > std::numeric_limits<std::int16_t>::max())
    return false;
  *value = static_cast<std::int16_t>(l);
  return true;
}

bool TextToBool(const QString& text, bool* value) {
  double d = 0;
  if (!TextToDouble(text, &d)) return false;
  *value = d != 0;
  return true;
}

double ValText(const QString& text, bool* found) {
  // Blanks, tabs and line feeds are skipped wherever they stand.
  std::string s;
  for (QChar ch : text) {
    if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') ||
        ch == QLatin1Char('\r'))
      continue;
    // A character beyond ASCII becomes a byte that no test below accepts, so it ends the number.
    s += ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '\x01';
  }
  if (found) *found = false;
  std::size_t i = 0;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    std::uint64_t v = 0;
    std::size_t j = 2;
    // Stops after 16 digits: 16 hex digits fill the 64 bits of v exactly, so it cannot overflow.
    for (; j < s.size() && j < 2 + 16; ++j) {
      int dgt = -1;
      const char c = s[j];
      if (c >= '0' && c <= '9') dgt = c - '0';
      if (base == 16 && c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
      if (base == 16 && c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
      if (dgt < 0 || dgt >= base) break;
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(dgt);
    }
    if (j == 2) return 0;
    if (found) *found = true;
    // Hexadecimal and octal literals are 16-bit while they fit, else 32-bit.
    if (v <= 0xFFFFu) return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    // The top bit of the chosen width is the sign: &HFFFF is -1, &H10000 is 65536 and &HFFFFFFFF
    // is -1 again.
    if (v <= 0xFFFFFFFFu)
      return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    return static_cast<double>(v);
  }
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], digits = true;
  }
  // A text such as "-" or "." has no digit: the result is 0 and found stays false.
  if (!digits) return 0;
  // A "d" also starts an exponent and is handed on as "e", the letter from_chars knows. An
  // exponent without digits is dropped, so "5e+" gives 5.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    const std::size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ex += s[j++];
    if (j > start) num += ex;
  }
  if (found) *found = true;
  // from_chars accepts no plus sign in front of a number.
  if (num[0] == '+') num.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
  if (r.ec == std::errc::result_out_of_range)
    return num[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  return v;
}

QString LongToText(std::int64_t value) { return QString::number(value); }
QString SingleToText(float value) { return Localize(NumberCText<float>(value, 7, 7)); }
QString DoubleToText(double value) { return Localize(NumberCText<double>(value, 15, 15)); }
// Without a digit limit the digits identify the same double: 0.1 + 0.2 gives 0.30000000000000004
// here but 0.3 from DoubleToText.
QString DoubleToExactText(double value) { return Localize(NumberCText<double>(value, 0, 15)); }
QString BoolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString DateToText(double dayCount) {
  // A value that is no calendar date is written as the day count 0.
  if (!IsDayCountInRange(dayCount)) dayCount = 0;
  kelvora::DateParts p = kelvora::SplitDayCount(dayCount);
  QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC);
  // The extra second carries over: 23:59:59.700 becomes 00:00:00 of the next day. Holding the
  // value as UTC keeps daylight-saving changes out of it.
  if (p.millisecond >= 500) dt = dt.addSecs(1);  // to the nearest second
  return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool TextToDate(const QString& text, double* dayCount) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  static const QRegularExpression sep(QStringLiteral("[\\sT]+"));
  const QStringList parts = t.split(sep, Qt::SkipEmptyParts);
  auto parseDate = [](const QString& s, QDate* d) {
    // The fixed forms come before the locale's, with the day ahead of the month: 3/4/2020 is 3
    // April under a US locale too.
    for (const char* f : {"d.M.yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
      *d = QDate::fromString(s, QLatin1String(f));
      if (d->isValid()) return true;
    }
    *d = SettingsLocale().toDate(s, QLocale::ShortFormat);
    return d->isValid();
  };
  auto parseTime = [](const QString& s, QTime* tm) {
    for (const char* f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
      *tm = QTime::fromString(s, QLatin1String(f));
      if (tm->isValid()) return true;
    }
    return false;
  };
  // These stand in for a part that is not given: a time alone gets this date, a date alone gets
  // midnight. A failed parse may overwrite them, but they are used only once ok is true.
  QDate d(1899, 12, 30);
  QTime tm(0, 0, 0);
  bool ok = false;
  if (parts.size() == 2) {
    ok = parseDate(parts[0], &d) && parseTime(parts[1], &tm);
  } else if (parts.size() == 1) {
    ok = parts[0].contains(QLatin1Char(':')) ? parseTime(parts[0], &tm) : parseDate(parts[0], &d);
  }
  if (!ok) {
    // The locale's own date-and-time form, then a plain day count.
    const QDateTime dt = SettingsLocale().toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid()) {
      d = dt.date();
      tm = dt.time();
      ok = true;
    }
  }
  if (ok) {
    *dayCount = DayCountOf(QDateTime(d, tm));
    return true;
  }
  double v = 0;
  // A plain number is tried last, so a text that reads as a date is not taken for a day count.
  if (!t.contains(QLatin1Char(':')) && TextToDouble(t, &v) && IsDayCountInRange(v)) {
    *dayCount = v;
    return true;
  }
  return false;
}

bool IsDayCountInRange(double date) {
  return std::isfinite(date) && date >= kMinDayCount && date < kMaxDayCount;
}

double DayCountOf(const QDateTime& dt) {
  // Takes the date and clock fields as dt shows them, without converting between time zones.
  kelvora::DateParts parts;
  parts.year = dt.date().year();
  parts.month = dt.date().month();
  parts.day = dt.date().day();
  parts.hour = dt.time().hour();
  parts.minute = dt.time().minute();
  parts.second = dt.time().second();
  parts.millisecond = dt.time().msec();
  return kelvora::MakeDayCount(parts);
}

double CurrentDateTime() {
  // Read to the whole second, so record start times, marker dates and their clock labels stay
  // on whole seconds.
  const QDateTime now = Now();
  // Date and time both come from the single reading in now, so they cannot fall on different sides
  // of midnight.
  const QTime t = now.time();
  return DayCountOf(QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second())));
}
