// Rotor form from the EMF of a turn coil, revolution by revolution.
#include "RotorForm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "SampleScale.h"
#include "Spectrum.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;
using namespace kelvora;
using namespace kelvora::scale;

namespace {

constexpr std::int32_t kHarmonicPoints = 1024;  // points of the staircase series per form
constexpr std::int64_t kMinFramesAfterMark = 100;

struct Extremes {
  std::int32_t min = 0;
  std::int32_t max = 0;
  double mean = 0.0;
};

// Minimum, maximum and mean of one channel over frames 0..n-1 (n >= 1).
Extremes ChannelExtremes(const std::int16_t* signal, std::int64_t n, std::int32_t c) {
  Extremes e;
  e.min = e.max = CodeAt(signal, 0, c);
  std::int64_t sum = 0;
  for (std::int64_t f = 0; f < n; ++f) {
    const std::int32_t v = CodeAt(signal, f, c);
    e.min = std::min(e.min, v);
    e.max = std::max(e.max, v);
    sum += v;
  }
  e.mean = static_cast<double>(sum) / static_cast<double>(n);
  return e;
}

// One change of the coil's half-wave: the EMF has passed a quarter of its
// swing on the other side of its mean (the hysteresis of the pole count).
struct SignChange {
  std::int64_t at = -1;     // the zero crossing: the first frame of the last run on the new side
  std::int32_t to = 0;      // the new side: 1 above the mean, -1 below
  std::int64_t number = 0;  // changes counted from the record's start, this one included
};

// The coil's sign changes in the order of the frames, each counted once the
// EMF has passed the far threshold (noise about the mean changes nothing)
// and dated back to where it crossed the mean.
template <class CoilAt>
class SignChanges {
 public:
  SignChanges(const CoilAt& coilAt, std::int64_t frames, double mean, std::int32_t hi, std::int32_t lo)
      : coilAt_(coilAt), frames_(frames), mean_(mean), hi_(hi), lo_(lo) {}

  // The next change, or one with `at` -1 when the record ends first.
  SignChange Next() {
    while (f_ < frames_) {
      const std::int64_t f = f_++;
      const double d = coilAt_(f) - mean_;
      if (d > 0) above_ = f;
      if (d < 0) below_ = f;
      std::int32_t side = side_;
      if (d > hi_) side = 1;
      if (d < lo_) side = -1;
      if (side == side_) continue;
      const bool change = side_ != 0;  // the first half-wave seen is no change
      side_ = side;
      if (!change) continue;
      SignChange c;
      c.to = side;
      c.at = (side == 1 ? below_ : above_) + 1;
      c.number = ++count_;
      return c;
    }
    return {};
  }
  // The frame the next call looks at first.
  std::int64_t Position() const { return f_; }

 private:
  const CoilAt& coilAt_;
  std::int64_t frames_;
  double mean_;
  std::int32_t hi_, lo_;
  std::int64_t f_ = 0;
  std::int32_t side_ = 0;
  std::int64_t above_ = -1, below_ = -1;  // the last frames above and below the mean
  std::int64_t count_ = 0;
};

}  // namespace

KELVORA_API std::int32_t FormaRotorAccount(std::int32_t /*notUsed*/, const std::int16_t* signal,
                                           std::int32_t frames, std::int32_t coilChannel,
                                           const std::int32_t* enabled, const std::int32_t* types,
                                           std::int32_t rate, std::int32_t* poles, std::int32_t* forms,
                                           double* speed, double* poleRms, double* polePercent,
                                           double* meanRms, double* distortion, double* poleMin,
                                           double* poleMax, double* harmAmp, double* harmPhase,
                                           double* harmMax, std::int32_t markerLevel) {
  // 1. Channels.
  if (coilChannel < 1 || coilChannel > kChannels) return kRotorNotTurnCoil;
  const std::int32_t coil = coilChannel - 1;
  if (types[coil] != kTypeTurnCoil) return kRotorNotTurnCoil;
  std::int32_t marker = -1;
  for (std::int32_t c = 0; c < kChannels && marker < 0; ++c) {
    if (IsOn(enabled, c) && types[c] == kTypePhaseMarker) marker = c;
  }
  if (marker < 0) return kRotorNoMarker;

  const std::int64_t n = std::min(frames, kMaxFrames);
  if (n < 1) return kRotorNoMark;  // no frame, no mark
  auto markerAt = [&](std::int64_t f) { return CodeAt(signal, f, marker); };
  auto coilAt = [&](std::int64_t f) { return CodeAt(signal, f, coil); };

  // 2. Level and polarity of the marker pulses.
  const Extremes m = ChannelExtremes(signal, n, marker);
  std::int32_t level = markerLevel;
  if (markerLevel == -1) {
    // Half of the extreme that departs further from the mean (the pulses).
    const double upward = std::trunc(m.max - m.mean);
    const double downward = std::trunc(m.mean - m.min);
    const std::int32_t extreme = upward >= downward ? m.max : m.min;
    level = static_cast<std::int32_t>(std::trunc(0.5 * extreme));
  }
  const bool rising = level > m.mean;

  // 3. The first frame inside a pulse.
  std::int64_t j = 0;
  while (j < n && !(rising ? markerAt(j) > level : markerAt(j) < level)) ++j;
  if (j >= n) return kRotorNoMark;

  // Coil thresholds: a quarter of each swing from the mean.
  const Extremes e = ChannelExtremes(signal, n, coil);
  const auto m16 = static_cast<std::int32_t>(std::trunc(e.mean));
  const std::int32_t hi = (e.max - m16) / 4;
  const std::int32_t lo = (e.min - m16) / 4;

  // 4. Reference points. The first mark's is the first sign change of the
  // EMF seen after it (dated at its zero crossing). Every later mark's is
  // the crossing in the same direction that lies nearest the same distance
  // after that mark: the same place in the pole cycle for every
  // revolution, also where the mark falls on a crossing and noise decides
  // on which side of it each mark lies.
  SignChanges changes(coilAt, n, e.mean, hi, lo);
  std::array<std::int32_t, kRotorMaxPoints> point{};
  std::array<std::int64_t, kRotorMaxPoints> number{};  // the sign changes before each point
  std::int32_t points = 0;
  std::int32_t direction = 0;
  std::int64_t offset = 0;
  SignChange held;  // a change read beyond one mark's place, for the next mark
  for (;;) {
    while (j < n && !(markerAt(j) > level)) ++j;
    if (j >= n) break;
    if (n - 1 - j < kMinFramesAfterMark) break;
    SignChange reference;
    if (points == 0) {
      // Changes seen before the mark are passed over.
      do reference = changes.Next();
      while (reference.at >= 0 && changes.Position() <= j);
      if (reference.at < 0) return kRotorNoSignChange;
      direction = reference.to;
      offset = reference.at - j;
    } else {
      const std::int64_t place = j + offset;
      SignChange before, after;
      bool any = held.at >= 0;
      while (after.at < 0) {
        const SignChange c = held.at >= 0 ? std::exchange(held, SignChange{}) : changes.Next();
        if (c.at < 0) break;
        any = true;
        if (c.to != direction || c.at <= point[points - 1]) continue;
        (c.at <= place ? before : after) = c;
      }
      if (!any && changes.Position() >= n) return kRotorNoSignChange;
      if (before.at >= 0 &&
          (after.at >= 0 ? place - before.at <= after.at - place : place - before.at <= n - place)) {
        reference = before;
        held = after;
      } else if (after.at >= 0) {
        reference = after;
      } else {
        break;  // the record ends before this revolution's place in the cycle
      }
    }
    if (points == kRotorMaxPoints) return kRotorTooManyForms;
    point[points] = static_cast<std::int32_t>(reference.at);
    number[points] = reference.number;
    ++points;
    while (j < n && !(markerAt(j) < level)) ++j;
    if (j >= n) break;
  }

  // 5. Forms.
  const std::int32_t formCount = points - 1;
  if (formCount < 1) return kRotorTooFewMarks;
  if (formCount > kRotorMaxForms) return kRotorTooManyForms;
  *forms = formCount;

  // 6-7. Poles: the half-waves of each revolution, the sign changes from
  // its reference point up to the next one's. Every revolution must give
  // the first one's count; where they differ the count is not given out.
  const std::int64_t poleCount = number[1] - number[0];
  // More than 199 would overrun the tables.
  if (poleCount < 1 || poleCount > kRotorMaxPoles) return kRotorPoleCount;
  for (std::int32_t r = 2; r <= formCount; ++r)
    if (number[r] - number[r - 1] != poleCount) return kRotorPoleCountsDiffer;
  *poles = static_cast<std::int32_t>(poleCount);
  const auto P = static_cast<std::int32_t>(poleCount);
  const std::int32_t F = formCount;
  auto at = [](std::int32_t form, std::int32_t row) { return form + kRotorRow * row; };

  // 8. Speed of every form.
  double speedSum = 0.0;
  for (std::int32_t r = 1; r <= F; ++r) {
    const std::int32_t len = point[r] - point[r - 1];
    speed[r] = len > 0 ? static_cast<double>(rate) * 60.0 / len : 0.0;
    speedSum += speed[r];
  }
  speed[0] = speedSum / F;

  // 9-10. RMS of every pole (segments numbered backwards from the point).
  for (std::int32_t r = 1; r <= F; ++r) {
    const std::int32_t len = point[r] - point[r - 1];
    const std::int32_t seg = len / P;
    double rmsSum = 0.0;
    for (std::int32_t k = 1; k <= P; ++k) {
      const std::int64_t begin = static_cast<std::int64_t>(k - 1) * seg + point[r - 1];
      double sum = 0.0;
      for (std::int64_t f = begin; f < begin + seg; ++f) {
        const double d = coilAt(f) - e.mean;
        sum += d * d;
      }
      const double rms = seg > 0 ? std::sqrt(sum / seg) : 0.0;
      poleRms[at(r, P - k + 1)] = rms;
      rmsSum += rms;
    }
    meanRms[r] = rmsSum / P;
  }

  // 11. Percent deviation of every pole from its form's mean; form 0 = mean.
  for (std::int32_t p = 1; p <= P; ++p) {
    double sum = 0.0;
    for (std::int32_t r = 1; r <= F; ++r) {
      const double mean = meanRms[r];
      const double pct = mean != 0.0 ? (poleRms[at(r, p)] - mean) / mean * 100.0 : 0.0;
      polePercent[at(r, p)] = pct;
      sum += pct;
    }
    polePercent[at(0, p)] = sum / F;
  }

  // 12. Distortion of every form, the average form included.
  for (std::int32_t r = 0; r <= F; ++r) {
    double lowest = polePercent[at(r, 1)];
    double highest = lowest;
    for (std::int32_t p = 2; p <= P; ++p) {
      lowest = std::min(lowest, polePercent[at(r, p)]);
      highest = std::max(highest, polePercent[at(r, p)]);
    }
    distortion[r] = std::max(std::fabs(lowest), std::fabs(highest));
  }

  // 13. Spread of every pole over the forms.
  for (std::int32_t p = 1; p <= P; ++p) {
    double lowest = polePercent[at(1, p)];
    double highest = lowest;
    for (std::int32_t r = 2; r <= F; ++r) {
      lowest = std::min(lowest, polePercent[at(r, p)]);
      highest = std::max(highest, polePercent[at(r, p)]);
    }
    poleMin[p] = lowest;
    poleMax[p] = highest;
  }

  // 14. Harmonics of the form as a staircase around the circumference.
  std::array<double, kHarmonicPoints> re{};
  std::array<double, kHarmonicPoints> im{};
  double largest = 0.0;
  for (std::int32_t r = 1; r <= F; ++r) {
    for (std::int32_t k = 0; k < kHarmonicPoints; ++k) {
      const std::int32_t pole =
          1 + static_cast<std::int32_t>(static_cast<std::int64_t>(k) * P / kHarmonicPoints);
      re[k] = polePercent[at(r, pole)];
      im[k] = 0.0;
    }
    FFT(re.data(), im.data(), kHarmonicPoints, 1, kHarmonicPoints);
    harmAmp[at(r, 0)] = 0.0;
    harmPhase[at(r, 0)] = 0.0;
    for (std::int32_t h = 1; h < kRotorHarmonics; ++h) {
      const double amp = std::sqrt(re[h] * re[h] + im[h] * im[h]) * 2.0 / kHarmonicPoints;
      harmAmp[at(r, h)] = amp;
      harmPhase[at(r, h)] = PhaseDegrees(re[h], im[h], false);
      largest = std::max(largest, amp);
    }
  }

  // 15. Largest amplitude; form 0 of every row = the mean over the forms.
  // The phases are directions: their mean is the direction of the sum of
  // their unit vectors (15 and 345 degrees average to 0, not 180), 0..360
  // degrees; 0 where the vectors cancel.
  *harmMax = largest;
  for (std::int32_t h = 0; h < kRotorHarmonics; ++h) {
    double ampSum = 0.0;
    double cosSum = 0.0, sinSum = 0.0;
    for (std::int32_t r = 1; r <= F; ++r) {
      ampSum += harmAmp[at(r, h)];
      const double a = harmPhase[at(r, h)] * kPi / 180.0;
      cosSum += std::cos(a);
      sinSum += std::sin(a);
    }
    harmAmp[at(0, h)] = ampSum / F;
    double mean = std::hypot(cosSum, sinSum) > 1e-9 * F ? std::atan2(sinSum, cosSum) * 180.0 / kPi : 0.0;
    if (mean < 0.0) mean += 360.0;
    harmPhase[at(0, h)] = mean >= 360.0 ? mean - 360.0 : mean;
  }
  return kRotorOk;
}
