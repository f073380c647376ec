/*
 * Finds the marks in the recorded samples, turns the gaps between them into speeds, picks the
 * longest stretch of nearly constant speed and counts the meters' pulses over it. AccountBasein
 * runs these steps in order and stops at the first refusal, keeping in the result what was filled
 * so far. Marks and pulses are both found with two levels, one to trigger and one to rearm, so
 * that ripple around a single level is not counted twice. Frames are numbered from 1.
 */
#include "tools/plugins/BaseinAccount.h"

#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"

namespace basein {

namespace {

// The frames first..last cut to the record in memory.
void CutToRecord(std::int32_t& first, std::int32_t& last) {
  if (first < 1) first = 1;
  // With an empty record last becomes 0, below first, so the scanning loops do not run.
  const std::int32_t n = RecordedFrameCount();
  if (last > n) last = n;
}

// The mark level code as a double, before the 16-bit conversion.
double LevelCode(float volts) { return static_cast<double>(volts * 1000.0f) / 1.25; }

}  // namespace

bool MarkLevelCode(float volts, std::int16_t* code) {
  const double c = kelvora::RoundHalfEven(LevelCode(volts));
  // Checked on the double, since the 16-bit code can no longer show an overflow; 4.3 V gives 4300
  // / 1.25 = 3440.
  const bool fits = std::isfinite(c) && c >= std::numeric_limits<std::int16_t>::min() &&
                    c <= std::numeric_limits<std::int16_t>::max();
  *code = kelvora::CInt(c);
  return fits;
}

float PulseLevelCode(double volts) { return static_cast<float>(volts * 1000.0 / 1.25); }

bool LevelFitsCodes(double volts) {
  std::int16_t code = 0;
  // The size test stands before the cast to float, which is undefined for values beyond that
  // type's range.
  return std::isfinite(volts) && std::fabs(volts) < 1e30 && MarkLevelCode(static_cast<float>(volts), &code);
}

std::vector<std::int32_t> FindMarks(int channel, std::int16_t markOn, std::int16_t markOff,
                                    std::int32_t frames, int limit, bool* more) {
  std::vector<std::int32_t> marks;
  *more = false;
  if (!IsChannel(channel)) return marks;
  std::int32_t first = 1;
  CutToRecord(first, frames);
  // Armed by the first sample above the switch-on level.
  std::int32_t f = first;
  while (f <= frames && SignalData(channel, f) <= markOn) ++f;
  ++f;
  // With markOn 3440 and markOff 3680, the samples 3500, 3400, 3600, 3700, 3300 give marks at
  // frames 2 and 5: 3600 does not rearm the search, 3700 does.
  while (f <= frames) {
    if (SignalData(channel, f) >= markOn) {
      ++f;
      continue;
    }
    // Tested before storing, so *more is set only when a mark beyond the limit exists.
    if (static_cast<int>(marks.size()) >= limit) {
      *more = true;
      break;
    }
    marks.push_back(f);
    // Ready again once the channel is above the switch-off level.
    std::int32_t g = f + 1;
    while (g <= frames && SignalData(channel, g) <= markOff) ++g;
    f = g + 1;
  }
  return marks;
}

std::int32_t CountPulses(int channel, std::int32_t first, std::int32_t last, float onCode, float offCode) {
  if (!IsChannel(channel)) return 0;
  CutToRecord(first, last);
  std::int32_t n = 0;
  std::int32_t f = first;
  while (f <= last) {
    // The negated comparison makes a NaN level count no pulse at all.
    if (!(static_cast<float>(SignalData(channel, f)) < onCode)) {
      ++f;
      continue;
    }
    ++n;
    std::int32_t g = f + 1;
    while (g <= last && !(static_cast<float>(SignalData(channel, g)) > offCode)) ++g;
    f = g + 1;
  }
  return n;
}

QString RefusalText(Refusal r) {
  switch (r) {
    case Refusal::None:
      return QString();
    case Refusal::NoRate:
      return QStringLiteral("Нет данных: частота дискретизации записи не задана!");
    case Refusal::NoDistance:
      return QStringLiteral("Расстояние между метками не может быть равно нулю!");
    case Refusal::NoSpread:
      return QStringLiteral("Допустимый разброс скорости должен быть больше нуля!");
    case Refusal::TooManyMarks:
      return QStringLiteral("Найдено больше %1 меток: расчет невозможен!").arg(kMaxMarks);
    case Refusal::TooFewMarks:
      return QStringLiteral("Найдено меньше четырех меток: расчет невозможен!");
    case Refusal::SectionTooShort:
      return QStringLiteral(
          "Линейный участок не найден: нет двух интервалов подряд с разбросом скорости в допуске!");
  }
  return QString();
}

Section AccountSection(const Settings& s, std::int32_t markFirst, std::int32_t markLast,
                       std::int32_t sampleFirst, std::int32_t sampleLast) {
  Section sec;
  sec.MarkFirst = markFirst;
  sec.MarkLast = markLast;
  sec.SampleFirst = sampleFirst;
  sec.SampleLast = sampleLast;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  sec.T = FreqDesc > 0 ? static_cast<double>(sampleLast - sampleFirst) / FreqDesc : nan;
  // The distance covered, in whole millimetres (64 bits: no overflow).
  const double distance = static_cast<double>(static_cast<std::int64_t>(markLast - markFirst) * s.LenM);
  // Millimetres per second over 1000: 2000 mm in 2 s give 1 m/s. A zero time leaves NaN instead of
  // a division.
  sec.Vs = sec.T != 0 ? distance / sec.T / 1000.0 : nan;
  for (int i = 1; i <= kMeters; ++i) {
    if (!s.MeterOn[i]) continue;
    sec.counted[i] = true;
    sec.N[i] = CountPulses(s.VertChannel[i], sampleFirst, sampleLast, s.VertLevelOnCode, s.VertLevelOffCode);
    // Vs * T is the distance in metres, so 2 m with 8 pulses give 0.25 m per pulse.
    sec.A[i] = sec.N[i] >= 2 ? sec.Vs / sec.N[i] * sec.T : nan;
  }
  return sec;
}

Result AccountBasein(const Settings& s) {
  Result r;
  // These three checks protect the arithmetic below: the rate divides the interval times, a zero
  // distance would make the speed ratios 0 / 0, and a zero spread would let no interval match.
  if (FreqDesc <= 0) {
    r.refusal = Refusal::NoRate;
    return r;
  }
  if (s.LenM == 0) {
    r.refusal = Refusal::NoDistance;
    return r;
  }
  if (s.BaseR <= 0) {
    r.refusal = Refusal::NoSpread;
    return r;
  }
  // Codes beyond 16 bits saturate: no sample passes such a level.
  std::int16_t markOn = 0, markOff = 0;
  MarkLevelCode(s.LevelOn, &markOn);
  MarkLevelCode(s.LevelOff, &markOff);
  bool more = false;
  r.MetkaPos = FindMarks(s.MetkaChannel, markOn, markOff, RecordedFrameCount(), kMaxMarks, &more);
  if (more) {
    r.refusal = Refusal::TooManyMarks;
    return r;
  }
  // Four marks give MetkaLast 3 and K 2, the fewest intervals that can form a block of two.
  if (r.MetkaPos.size() < 4) {
    r.refusal = Refusal::TooFewMarks;
    return r;
  }
  r.MetkaLast = static_cast<std::int32_t>(r.MetkaPos.size()) - 1;
  // The interval between the last two marks is not evaluated.
  const std::int32_t K = r.MetkaLast - 1;
  r.K = K;
  r.MetkaTime.assign(static_cast<std::size_t>(K) + 1, 0.0);
  r.V.assign(static_cast<std::size_t>(K) + 1, 0.0);
  r.R.assign(static_cast<std::size_t>(K) + 1, 0.0);
  for (std::int32_t i = 1; i <= K; ++i) {
    r.MetkaTime[i] = static_cast<double>(r.MetkaPos[i] - r.MetkaPos[i - 1]) * 1000.0 / FreqDesc;
    // Millimetres per millisecond are already m/s: 500 mm in 250 ms give 2 m/s.
    r.V[i] = s.LenM / r.MetkaTime[i];
  }

  // For every reference interval, the first block of consecutive intervals
  // within ±BaseR % of its speed; the longest block wins, the lower
  // reference on a tie.
  std::int32_t best = 0, chosen = 0, chosenFirst = 0, chosenLast = 0;
  for (std::int32_t i = 1; i <= K; ++i) {
    std::int32_t cnt = 0, first = 0, last = 0;
    for (std::int32_t j = 1; j <= K; ++j) {
      const double dev = r.V[j] / r.V[i] * 100.0 - 100.0;
      if (std::fabs(dev) < s.BaseR) {
        ++cnt;
        if (first == 0) first = j;
        last = j;
      } else if (cnt > 0) {
        // Only the first block counts for a reference: speeds 1.00, 1.02, 1.03, 1.50, 1.01 with
        // BaseR 5 give intervals 1 to 3 for reference 1, and the fifth is not reached.
        break;
      }
    }
    if (cnt > best) {
      best = cnt;
      chosen = i;
      chosenFirst = first;
      chosenLast = last;
    }
  }
  r.Reference = chosen;
  // chosen is at least 1 here: an interval always matches itself, so each reference finds a block.
  for (std::int32_t j = 1; j <= K; ++j) r.R[j] = r.V[j] / r.V[chosen] * 100.0 - 100.0;
  if (chosenFirst == chosenLast) {
    r.refusal = Refusal::SectionTooShort;
    return r;
  }
  // Interval j ends at mark j, so a block of intervals 1 to 3 is measured from mark 1 to mark 3,
  // over two distances.
  r.section = AccountSection(s, chosenFirst, chosenLast, r.MetkaPos[chosenFirst], r.MetkaPos[chosenLast]);
  return r;
}

}  // namespace basein
