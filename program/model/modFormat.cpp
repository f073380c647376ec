#include "model/modFormat.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "common/channelrate.h"
#include "common/daycount.h"
#include "common/rounding.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"

using kelvora::CLng;
using kelvora::RoundHalfEven;
using kelvora::SaturateTo;

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Times and durations beyond this many seconds (about 31,700 years) are no
// measurement of ours; their texts are kNoValue.
constexpr double kMaxSeconds = 1e12;
// Byte counts beyond this (an exabyte) likewise.
constexpr double kMaxBytes = 1e18;

bool SecondsInRange(double s) { return std::isfinite(s) && std::fabs(s) <= kMaxSeconds; }

// A whole number with at least `width` digits (the "00" / "000" patterns).
QString Pad(double value, int width) {
  return QStringLiteral("%1").arg(SaturateTo<qlonglong>(value), width, 10, QChar(u'0'));
}

QString Num(double value) { return QString::number(SaturateTo<qlonglong>(value)); }

// Hours, minutes, whole seconds and rounded milliseconds of a position t in
// seconds. A fraction of 0.9995 s or more rounds to 1000 ms; that carries
// into the seconds (and on into minutes and hours) so that no text ever ends
// in ".1000".
struct ClockParts {
  double h = 0, m = 0, sec = 0, ms = 0;
};

ClockParts SplitClock(double t) {
  ClockParts p;
  p.h = std::floor(t / 3600.0);
  p.m = std::floor((t - 3600.0 * p.h) / 60.0);
  p.sec = std::floor(t - 3600.0 * p.h - 60.0 * p.m);
  p.ms = RoundHalfEven((t - 3600.0 * p.h - 60.0 * p.m - p.sec) * 1000.0);
  if (p.ms >= 1000.0) {
    p.ms -= 1000.0;
    p.sec += 1.0;
    if (p.sec >= 60.0) {
      p.sec -= 60.0;
      p.m += 1.0;
      if (p.m >= 60.0) {
        p.m -= 60.0;
        p.h += 1.0;
      }
    }
  }
  return p;
}

}  // namespace

double BlockStartSeconds() {
  if (ModeRec != 0) return 0.0;
  // Its frames before it at the rate the module ran at, FreqADC shared by
  // the channels of the file's own frames (a view block spans
  // SolidBlockView file blocks).
  const std::int32_t channels = SolidFrameChannels > 0 ? SolidFrameChannels : ChannelsOnCount;
  if (FreqADC <= 0 || channels <= 0) return 0.0;
  const double fileBlocks = (static_cast<double>(SolidBlockCurrent) - 1.0) * std::max(SolidBlockView, 1);
  return fileBlocks * 1048576.0 * channels / FreqADC;
}

namespace {

// The label of a position: step 3 (clock time) and step 4 (block offset) of
// the time labels, then the long time form plus milliseconds.
QString TimeLabel(double t, bool clockTime, bool blockOffset = true) {
  if (blockOffset) t += BlockStartSeconds();
  if (!SecondsInRange(t)) return kNoValue;
  const ClockParts p = SplitClock(t);
  double v = TimeOfDay(SaturateTo<std::int32_t>(p.h), SaturateTo<std::int32_t>(p.m),
                       SaturateTo<std::int32_t>(p.sec));
  if (clockTime) v = RecordDateTime + v;
  QString label;
  if (clockTime) {
    label = LongTimeText(v);
    if (label == kNoValue) return label;
  } else {
    // A position, not a clock: hours keep counting past 24.
    const double total = RoundHalfEven(v * kSecondsPerDay);
    const double hh = std::floor(total / 3600.0);
    const double mm = std::floor((total - hh * 3600.0) / 60.0);
    const double ss = total - hh * 3600.0 - mm * 60.0;
    label = Num(hh) + u':' + Pad(mm, 2) + u':' + Pad(ss, 2);
  }
  if (p.ms != 0.0) label += u'.' + Pad(p.ms, 3);
  return label;
}

}  // namespace

double TimeOfDay(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
  return (hours * 3600.0 + minutes * 60.0 + seconds) / kSecondsPerDay;
}

QString LongTimeText(double date) {
  if (!IsDayCountInRange(date)) return kNoValue;
  const kelvora::DateParts p = kelvora::SplitDayCount(date);
  // Whole seconds as the clock shows them (milliseconds rounded away).
  int h = p.hour, m = p.minute, s = p.second;
  if (p.millisecond >= 500) {
    if (++s == 60) {
      s = 0;
      if (++m == 60) {
        m = 0;
        if (++h == 24) h = 0;
      }
    }
  }
  return QString::number(h) + u':' + Pad(m, 2) + u':' + Pad(s, 2);
}

QString GeneralDateText(double date) {
  if (!IsDayCountInRange(date)) return kNoValue;
  // To the whole second first, so that a rounded time never passes midnight
  // without its date.
  if (date >= 0) date = RoundHalfEven(date * kSecondsPerDay) / kSecondsPerDay;
  const kelvora::DateParts p = kelvora::SplitDayCount(date);
  const QString time = LongTimeText(date);
  const bool midnight = time == QStringLiteral("0:00:00");
  const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  if (dayZero && !midnight) return time;
  const QString day = QStringLiteral("%1.%2.%3")
                          .arg(p.day, 2, 10, QLatin1Char('0'))
                          .arg(p.month, 2, 10, QLatin1Char('0'))
                          .arg(p.year, 4, 10, QLatin1Char('0'));
  return midnight ? day : day + QLatin1Char(' ') + time;
}

double SecondsToTime(std::int32_t seconds) {
  const double s = seconds;
  const double h = std::floor(s / 3600.0);
  const double m = std::floor((s - 3600.0 * h) / 60.0);
  const double sec = s - 3600.0 * h - 60.0 * m;
  return (h * 3600.0 + m * 60.0 + sec) / kSecondsPerDay;
}

QString FormatTimeMs(double seconds) {
  if (!SecondsInRange(seconds)) return kNoValue;
  const ClockParts p = SplitClock(seconds);
  if (p.h == 0 && p.m == 0 && p.sec == 0 && p.ms == 0) return QString();
  QString text = Pad(p.h, 2) + u':' + Pad(p.m, 2) + u':' + Pad(p.sec, 2);
  if (p.ms != 0) text += u'.' + Pad(p.ms, 3);
  return text;
}

QString FormatDuration(double s) {
  if (!SecondsInRange(s)) return kNoValue;
  const double d = std::floor(s / 86400.0);
  const double h = std::floor((s - 86400.0 * d) / 3600.0);
  const double m = std::floor((s - 86400.0 * d - 3600.0 * h) / 60.0);
  const double sec = std::floor(s - 86400.0 * d - 3600.0 * h - 60.0 * m);
  if (d == 0 && h == 0 && m == 0 && sec == 0) return QString();
  const QString tail = Pad(sec, 2) + QStringLiteral(" сек");
  if (d > 0)
    return Pad(d, 2) + QStringLiteral(" сут ") + Pad(h, 2) + QStringLiteral(" час ") + Pad(m, 2) +
           QStringLiteral(" мин ") + tail;
  if (h > 0) return Pad(h, 2) + QStringLiteral(" час ") + Pad(m, 2) + QStringLiteral(" мин ") + tail;
  if (m > 0) return Pad(m, 2) + QStringLiteral(" мин ") + tail;
  return tail;
}

QString FormatDurationMs(double s) {
  if (!SecondsInRange(s)) return kNoValue;
  const double d = std::floor(s / 86400.0);
  const double h = std::floor((s - 86400.0 * d) / 3600.0);
  const double m = std::floor((s - 86400.0 * d - 3600.0 * h) / 60.0);
  const double sec = std::floor(s - 86400.0 * d - 3600.0 * h - 60.0 * m);
  const double ms = std::floor((s - 86400.0 * d - 3600.0 * h - 60.0 * m - sec) * 1000.0);
  if (d == 0 && h == 0 && m == 0 && sec == 0 && ms == 0) return QString();
  const QString msText = Num(ms) + QStringLiteral(" мс");
  const QString secText = Num(sec) + QStringLiteral(" сек ") + msText;
  const QString minText = Num(m) + QStringLiteral(" мин ") + secText;
  const QString hourText = Num(h) + QStringLiteral(" час ") + minText;
  if (d > 0) return Num(d) + QStringLiteral(" сут ") + hourText;
  if (h > 0) return hourText;
  if (m > 0) return minText;
  if (sec > 0) return secText;
  return msText;
}

QString TimeLabelBySeconds(double seconds) { return TimeLabel(seconds, ViewRealTime); }

QString TimeLabelBySample(std::int32_t frame, bool clock) {
  // Without a sampling rate every frame sits at 0 s.
  const double t = FreqDesc != 0 ? (static_cast<double>(frame) - 1.0) / FreqDesc : 0.0;
  return TimeLabel(t, clock && ViewRealTime);
}

ScaleDimension DimensionOfScale(std::int32_t scale) {
  ScaleDimension d;
  if (ActiveChannel < 1 || ActiveChannel > 32) return d;
  const std::int32_t type = ChannelType(ActiveChannel);
  // Column of the unit table: below 5000, below 50000, below 5000000, above.
  const int col = scale < 5000 ? 0 : scale < 50000 ? 1 : scale < 5000000 ? 2 : 3;
  struct Row {
    const char16_t* unit[4];
    std::int32_t divider[4];
  };
  static const Row kRunout{{u"мкм", u"мм", u"см", u"м"}, {1, 1000, 10000, 1000000}};
  static const Row kDisplacement{{u"мм", u"мм", u"мм", u"мм"}, {1000, 1000, 1000, 1000}};
  static const Row kStrain{{u"г", u"кг", u"кг", u"т"}, {1, 1000, 1000, 1000000}};
  static const Row kVolt{{u"мВ", u"В", u"В", u"кВ"}, {1, 1000, 1000, 1000000}};
  static const Row kPressure{{u"гс/см2", u"кгс/см2", u"кгс/см2", u"мгс/см2"}, {1, 1000, 1000, 1000000}};
  static const Row kTemperature{{u"°C E-03", u"°C", u"°C", u"°C E+03"}, {1, 1000, 1000, 1000000}};
  static const Row kPower{{u"кВт", u"МВт", u"МВт", u"ГВт"}, {1, 1000, 1000, 1000000}};
  static const Row kCurrent{{u"мА", u"А", u"А", u"кА"}, {1, 1000, 1000, 1000000}};
  static const Row kResistance{{u"Ом", u"кОм", u"кОм", u"МОм"}, {1, 1000, 1000, 1000000}};
  static const Row kVelocity{{u"мм/с", u"?", u"?", u"?"}, {1, 1000, 10000, 1000000}};
  static const Row kAcceleration{{u"м/с2", u"?", u"?", u"?"}, {1, 1000, 10000, 1000000}};
  const Row* row = nullptr;
  switch (type) {
    case 0:
    case 1:
      row = &kRunout;
      break;
    case 8:
      row = &kDisplacement;
      break;
    case 2:
      row = &kStrain;
      break;
    case 3:
    case 4:
    case 5:
    case 12:
      row = &kVolt;
      break;
    case 6:
      row = &kPressure;
      break;
    case 7:
      row = &kTemperature;
      break;
    case 9:
      row = &kPower;
      break;
    case 10:
      row = &kCurrent;
      break;
    case 11:
      row = &kResistance;
      break;
    case 14:
      row = &kVelocity;
      break;
    case 15:
    case 16:
      row = &kAcceleration;
      break;
    case 13:
      d.unit = ParameterDimension(ActiveChannel);
      d.divider = ParameterDivider(ActiveChannel);
      return d;
    default:
      return d;
  }
  d.unit = QString::fromUtf16(row->unit[col]);
  d.divider = row->divider[col];
  return d;
}

void SetDimensionByScale(std::int32_t scale) {
  const ScaleDimension d = DimensionOfScale(scale);
  NameValScaleY = d.unit;
  DimensionDivider = d.divider;
}

QString TimeSpanLabel(double seconds) { return TimeLabel(seconds, false, false); }

QString FormatPattern(double value, const QString& pattern) {
  if (!std::isfinite(value)) return kNoValue;
  const qsizetype point = pattern.indexOf(u'.');
  const QString whole = point < 0 ? pattern : pattern.left(point);
  const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
  int minDecimals = 0, maxDecimals = 0;
  // Decimals: as many as the fraction has placeholders; trailing zeros go
  // down to the last "0" ("0.##0" always shows three).
  for (const QChar c : fraction) {
    if (c == u'0' || c == u'#') ++maxDecimals;
    if (c == u'0') minDecimals = maxDecimals;
  }
  // The digits of |value| rounded to maxDecimals places, half away from zero.
  const double scaled = std::round(std::fabs(value) * std::pow(10.0, maxDecimals));
  QString digits = QString::number(scaled, 'f', 0);
  if (digits.size() <= maxDecimals) digits = QString(maxDecimals + 1 - digits.size(), u'0') + digits;
  QString intDigits = digits.left(digits.size() - maxDecimals);
  QString fracDigits = digits.right(maxDecimals);
  while (fracDigits.size() > minDecimals && fracDigits.endsWith(u'0')) fracDigits.chop(1);
  if (intDigits == QStringLiteral("0")) intDigits.clear();  // placed by a "0" of the pattern

  // The whole part from the right: placeholders take digits, other
  // characters stand where digits continue on their left.
  QString out;
  qsizetype next = intDigits.size();  // digits left to place: intDigits[0 .. next)
  for (qsizetype i = whole.size() - 1; i >= 0; --i) {
    const QChar c = whole[i];
    if (c == u'0' || c == u'#') {
      if (next > 0)
        out.prepend(intDigits[--next]);
      else if (c == u'0')
        out.prepend(u'0');
    } else {
      bool digitLeft = next > 0;
      for (qsizetype j = i - 1; j >= 0 && !digitLeft; --j) digitLeft = whole[j] == u'0';
      if (digitLeft && !out.isEmpty()) out.prepend(c);
    }
  }
  out.prepend(intDigits.left(next));
  if (!fracDigits.isEmpty()) out += SettingsLocale().decimalPoint() + fracDigits;
  if (out.isEmpty()) out = QStringLiteral("0");
  const bool zero = scaled == 0.0;
  return (value < 0 && !zero) ? u'-' + out : out;
}

double GridStep(double span) {
  static constexpr double kThresholds[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5,  1,    2,    5,     10,    20,
                                           50,   100,  200,  300, 600, 1200, 3000, 6000, 12000, 18000, 36000};
  for (double t : kThresholds)
    if (span <= t) return t / 10.0;
  // Longer spans: whole hours, about ten grid steps over the span.
  if (!(span < 1e12)) return 3600.0 * 1e8;  // NaN or huge: any positive step
  return 3600.0 * std::ceil(span / 36000.0);
}

QString DimensionByType(std::int16_t type) {
  switch (type) {
    case 0:
    case 1:
    case 8:
      return QStringLiteral("мкм");
    case 2:
      return QStringLiteral("к");
    case 3:
    case 4:
    case 5:
    case 12:
      return QStringLiteral("мВ");
    case 6:
      return QStringLiteral("кгс/см2");
    case 7:
      return QStringLiteral("°C");
    case 9:
      return QStringLiteral("Вт");
    case 10:
      return QStringLiteral("А");
    case 11:
      return QStringLiteral("Ом");
    case 14:
      return QStringLiteral("мм/с");
    case 15:
      return QStringLiteral("м/с2");
    default:
      return QStringLiteral("?");
  }
}

QString ScaleSpectrCaption() {
  switch (ScaleSpectr) {
    case 0:
      ScaleSpectrN = 10;
      return QStringLiteral("0-10Гц");
    case 1:
      ScaleSpectrN = 19;
      return QStringLiteral("0-100Гц");
    case 2:
      ScaleSpectrN = 28;
      return QStringLiteral("0-1кГц");
    case 3:
      ScaleSpectrN = 37;
      return QStringLiteral("0-10кГц");
    default:
      return QString();
  }
}

QString FormatByteSize(double b) {
  if (!std::isfinite(b) || std::fabs(b) > kMaxBytes) return kNoValue;
  double value = b;
  const char16_t* unit = u"байт";
  if (b > 1073741824.0) {
    value = b / 1073741824.0;
    unit = u"Гб";
  } else if (b > 1048576.0) {
    value = b / 1048576.0;
    unit = u"Мб";
  } else if (b > 1024.0) {
    value = b / 1024.0;
    unit = u"Кб";
  }
  return QString::number(RoundHalfEven(value), 'f', 0) + u' ' + QString::fromUtf16(unit);
}

void CartesianToPolar(double x, double y, double& radius, double& angle) {
  constexpr double kPi = 3.14159265358;
  radius = std::sqrt(x * x + y * y);
  if (x > 0 && y > 0)
    angle = std::atan(x / y) * 180.0 / kPi;
  else if (x > 0 && y < 0)
    angle = std::atan(-y / x) * 180.0 / kPi + 90.0;
  else if (x < 0 && y < 0)
    angle = std::atan(x / y) * 180.0 / kPi + 180.0;
  else if (x < 0 && y > 0)
    angle = std::atan(y / -x) * 180.0 / kPi + 270.0;
  else if (x == 0 && y > 0)
    angle = 0;
  else if (y == 0 && x > 0)
    angle = 90;
  else if (x == 0 && y < 0)
    angle = 180;
  else if (y == 0 && x < 0)
    angle = 270;
  // Origin: angle left as it was.
}

std::int32_t BlockSizeRealTimeFor(float timeRefresh, std::int32_t freqDescR) {
  const double frames = static_cast<double>(timeRefresh) * freqDescR;
  // No positive product (rate or period 0): no block.
  if (!(frames > 0.0) || !std::isfinite(frames)) return 0;
  return CLng(std::pow(2.0, std::floor(std::log2(frames))));
}

void AccountBlockSizeRealTime() { BlockSizeRealTime = BlockSizeRealTimeFor(TimeRefresh, FreqDescR); }

double DateAddTime(double base, std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
  // No calendar date to advance.
  if (!IsDayCountInRange(base)) return base;
  // Whole seconds of the base, as the date's parts read them.
  const kelvora::DateParts p = kelvora::SplitDayCount(RoundHalfEven(base * kSecondsPerDay) / kSecondsPerDay);
  // Each unit carries into the next; floor division makes any size of
  // elapsed time (and a negative one) carry correctly, and adding whole days
  // to the day number passes month and year ends by the calendar.
  auto carry = [](long long& value, long long base) {
    long long q = value / base;
    if (value % base < 0) --q;
    value -= q * base;
    return q;
  };
  long long second = static_cast<long long>(p.second) + seconds;
  long long minute = static_cast<long long>(p.minute) + minutes + carry(second, 60);
  long long hour = static_cast<long long>(p.hour) + hours + carry(minute, 60);
  const long long addDays = carry(hour, 24);
  const double day = static_cast<double>(kelvora::DaysFromCivil(p.year, p.month, p.day) + addDays);
  const kelvora::DateParts d = kelvora::SplitDayCount(day);
  kelvora::DateParts r;
  r.year = d.year;
  r.month = d.month;
  r.day = d.day;
  r.hour = static_cast<int>(hour);
  r.minute = static_cast<int>(minute);
  r.second = static_cast<int>(second);
  return kelvora::MakeDayCount(r);
}

QString FormatStandard(double value) {
  if (!std::isfinite(value)) return kNoValue;
  QLocale locale = SettingsLocale();
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  // No "-0,00" for a small negative value.
  const QString text = locale.toString(value, 'f', 2);
  return std::fabs(value) < 0.005 ? locale.toString(0.0, 'f', 2) : text;
}
