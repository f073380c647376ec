/*
 * Holds the calculations and texts of four separate tools: vibration limits, an angle ruler, a
 * sound alarm and a player. The functions keep no state and get everything through their
 * arguments, so they can be called in any order. Input that gives no result comes back as empty
 * texts, a default caption, false or -1.
 */
#include "tools/service/ServiceMath.h"

#include <cmath>

#include "common/rounding.h"
#include "model/modNumberText.h"

namespace evaluation {

namespace {

// Limit polynomials of the unit's supporting structures in f (Hz), from
// the sixth power down to the constant.
using Poly = std::array<double, 7>;
constexpr Poly kVeryGood{-2.595e-06, 0.0002684, -0.01069, 0.1982, -1.481, -1.378, 51.94};
constexpr Poly kGood{-3.919e-06, 0.000424, -0.01764, 0.346, -2.995, 3.91, 99.42};
constexpr Poly kSatisfactory{-8.836e-06, 0.0008376, -0.03037, 0.5177, -3.842, 1.542, 150};
constexpr Poly kUnsatisfactory{-7.83e-06, 0.0007761, -0.02964, 0.5386, -4.408, 4.919, 170.7};

// The whole part (towards minus infinity) of the polynomial's value,
// summed in double precision and taken to single precision first.
QString Bound(const Poly& c, float f) {
  // The index k runs from the highest power, so coefficient 0 goes with x to the sixth and
  // coefficient 6 is the constant.
  const double x = f;
  double sum = 0;
  for (int k = 0; k < 7; ++k) sum += c[static_cast<std::size_t>(k)] * std::pow(x, 6 - k);
  return QString::number(kelvora::IntLng(static_cast<float>(sum)));
}

}  // namespace

// Entries run from 5, the best grade, down to 1, the worst; entry 0 stays empty. Supports at 1 Hz
// sum to about 171.72 in the last polynomial, giving "< 171" in entry 2 and "> 171" in entry 1.
std::array<QString, 6> Limits(int structure, float f) {
  std::array<QString, 6> l;
  // Written as a negation so that NaN also gives empty texts.
  if (!(f > 0)) return l;
  const QString less = QStringLiteral("< ");
  const QString more = QStringLiteral("> ");
  switch (structure) {
    case kSupports:
      if (f < 1) {
        l[1] = QStringLiteral("180");
      } else if (f <= 30) {
        // The best grade has a limit only below 13 Hz; from there up to 30 Hz its entry stays
        // empty.
        if (f < 13) l[5] = less + Bound(kVeryGood, f);
        l[4] = less + Bound(kGood, f);
        l[3] = less + Bound(kSatisfactory, f);
        l[2] = less + Bound(kUnsatisfactory, f);
        l[1] = more + Bound(kUnsatisfactory, f);
      } else if (f <= 300) {
        l[1] = QStringLiteral("40");
      }
      break;
    case kStatorSteel:
      if (f == 100.0f) {
        l[3] = QStringLiteral("< 30(50)");
        l[2] = QStringLiteral("> 30(50)");
        l[1] = QStringLiteral("> 30(50)");
      } else {
        l[3] = QStringLiteral("< 80");
        l[2] = QStringLiteral("< 180");
        l[1] = QStringLiteral("> 180");
      }
      break;
    case kWindingEnds:
      l[3] = QStringLiteral("< 50");
      l[2] = QStringLiteral("< 100");
      l[1] = QStringLiteral("> 100");
      break;
    default:
      break;
  }
  return l;
}

}  // namespace evaluation

namespace ruler {

QString AngleCaption(float x, double insideTwips) {
  const double width = insideTwips / 15.0;
  // The negated tests send NaN to the caption too, and a width of 0 or less never reaches the
  // division.
  if (!(x >= 0) || !(x < static_cast<float>(width))) return kCaption;
  // x x 361 / width rather than x / width x 361: the product of two whole
  // numbers is exact, so the last pixel of a 361-pixel span reads 360.
  return QString::number(static_cast<std::int64_t>(std::floor(x * 361.0 / width))) + QStringLiteral("°");
}

bool StoredRectFits(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    double screenWidthTwips, double screenHeightTwips) {
  // The sums are made in double, so large stored numbers cannot overflow 32 bits.
  return left >= 0 && top >= 0 && static_cast<double>(left) + width < screenWidthTwips &&
         static_cast<double>(top) + height < screenHeightTwips && height > 405 && width >= 1681;
}

}  // namespace ruler

namespace soundalarm {

bool Reaches(std::int16_t code, std::int32_t zeroCode, std::int32_t volume, float zero, float ku,
             std::int16_t level) {
  if (ku == 0) return false;
  // With zero 0 and ku 1, a code 800 above zeroCode gives 1000 at volume 0, which reaches level 10
  // (1.0); at volume 1 it gives 250 and does not.
  const auto v = static_cast<float>(((code - zeroCode) * 1.25 / std::pow(4.0, volume) - zero) / ku);
  const auto volts = static_cast<float>(level / 10.0);
  return volts <= static_cast<float>(v / 1000.0);
}

QString LevelText(std::int16_t level) { return DoubleToText(level / 10.0) + QStringLiteral(" В"); }

}  // namespace soundalarm

namespace player {

const std::array<Rate, kRateCount> kRates{{
    {8000, u"8,000 кГц    128 кбит/с"},
    {11025, u"11,025 кГц   176 кбит/с"},
    {12000, u"12,000 кГц   192 кбит/с"},
    {16000, u"16,000 кГц   256 кбит/с"},
    {22050, u"22,050 кГц   353 кбит/с"},
    {24000, u"24,000 кГц   384 кбит/с"},
    {32000, u"32,000 кГц   512 кбит/с"},
    {44100, u"44,100 кГц   705 кбит/с"},
    {48000, u"48,000 кГц   768 кбит/с"},
}};

// 7 is the 44100 row of kRates, so reordering that table changes this default.
std::int32_t OpeningRateIndex(std::int32_t stored) { return stored < 0 || stored >= kRateCount ? 7 : stored; }

// For 88200 frames at 44100 the duration is 2 s: 500 ms on a width of 400 gives 100, and from 2000
// ms on the result is -1.
std::int32_t CursorX(std::int64_t elapsedMs, std::int32_t frames, std::int32_t rate, std::int32_t width) {
  if (frames < 1 || rate < 1) return -1;
  const double duration = static_cast<double>(frames) / rate;
  const double elapsed = static_cast<double>(elapsedMs) / 1000.0;
  if (static_cast<float>(duration) <= static_cast<float>(elapsed)) return -1;
  return kelvora::CLng(elapsed / duration * width);
}

}  // namespace player
