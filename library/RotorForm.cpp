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

// The coil's codes as the pole count reads them: the mean over the frames
// within `half` of each frame (none beyond the record), so that noise
// about the mean does not reach the count's hysteresis. Read frame after
// frame, each value costs a step of a running sum.
class SmoothedCoil {
 public:
  SmoothedCoil(const std::int16_t* signal, std::int32_t coil, std::int64_t frames, std::int64_t half)
      : signal_(signal), coil_(coil), frames_(frames), half_(std::max<std::int64_t>(half, 0)) {}
  double operator()(std::int64_t f) {
    const std::int64_t from = std::max<std::int64_t>(f - half_, 0);
    const std::int64_t to = std::min<std::int64_t>(f + half_, frames_ - 1);
    if (half_ == 0) return CodeAt(signal_, f, coil_);
    if (from != from_ + 1 || to < to_ || to > to_ + 1 || to_ < 0) {
      sum_ = 0;
      for (std::int64_t k = from; k <= to; ++k) sum_ += CodeAt(signal_, k, coil_);
    } else {
      sum_ -= CodeAt(signal_, from_, coil_);
      if (to == to_ + 1) sum_ += CodeAt(signal_, to, coil_);
    }
    from_ = from;
    to_ = to;
    return static_cast<double>(sum_) / static_cast<double>(to - from + 1);
  }

 private:
  const std::int16_t* signal_;
  std::int32_t coil_;
  std::int64_t frames_, half_;
  std::int64_t from_ = -2, to_ = -1;
  std::int64_t sum_ = 0;
};

// The coil's sign changes in the order of the frames, each counted once the
// EMF has passed the far threshold (noise about the mean changes nothing)
// and dated back to where it crossed the mean. Starting from `side` (0: the
// first half-wave seen is no change) at frame `from`.
template <class CoilAt>
class SignChanges {
 public:
  SignChanges(CoilAt coilAt, std::int64_t frames, double mean, std::int32_t hi, std::int32_t lo,
              std::int64_t from = 0, std::int32_t side = 0)
      : coilAt_(std::move(coilAt)),
        frames_(frames),
        mean_(mean),
        hi_(hi),
        lo_(lo),
        f_(from),
        side_(side),
        above_(from - 1),
        below_(from - 1) {}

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
  CoilAt coilAt_;
  std::int64_t frames_;
  double mean_;
  std::int32_t hi_, lo_;
  std::int64_t f_;
  std::int32_t side_;
  std::int64_t above_, below_;  // the last frames above and below the mean
  std::int64_t count_ = 0;
};

// The revolutions' reference points: where each begins in the pole cycle,
// and the sign changes counted before it.
struct ReferencePoints {
  std::int32_t code = kRotorOk;
  std::int32_t points = 0;
  std::int32_t direction = 0;  // the side every reference point's change goes to
  std::array<std::int32_t, kRotorMaxPoints> point{};
  std::array<std::int64_t, kRotorMaxPoints> number{};
};

struct CoilLevels {
  double mean = 0.0;
  std::int32_t hi = 0, lo = 0;
};

// The reference points of the marks from the first pulse at frame `j` on,
// the pole count read from the coil smoothed over `half` frames either side.
// The first mark's is the first sign change of the EMF seen after it (dated
// at its zero crossing); every later mark's is the crossing in the same
// direction that lies nearest the same distance after that mark.
template <class MarkerAt>
void FindReferencePoints(ReferencePoints& out, const std::int16_t* signal, std::int32_t coil, std::int64_t n,
                         const MarkerAt& markerAt, std::int32_t level, std::int64_t j, const CoilLevels& c,
                         std::int64_t half) {
  out = ReferencePoints{};
  SignChanges changes(SmoothedCoil(signal, coil, n, half), n, c.mean, c.hi, c.lo);
  std::int64_t offset = 0;
  SignChange held;  // a change read beyond one mark's place, for the next mark
  for (;;) {
    while (j < n && !(markerAt(j) > level)) ++j;
    if (j >= n) break;
    if (n - 1 - j < kMinFramesAfterMark) break;
    SignChange reference;
    if (out.points == 0) {
      // Changes seen before the mark are passed over.
      do reference = changes.Next();
      while (reference.at >= 0 && changes.Position() <= j);
      if (reference.at < 0) {
        out.code = kRotorNoSignChange;
        return;
      }
      out.direction = reference.to;
      offset = reference.at - j;
    } else {
      const std::int64_t place = j + offset;
      SignChange before, after;
      bool any = held.at >= 0;
      while (after.at < 0) {
        const SignChange ch = held.at >= 0 ? std::exchange(held, SignChange{}) : changes.Next();
        if (ch.at < 0) break;
        any = true;
        if (ch.to != out.direction || ch.at <= out.point[out.points - 1]) continue;
        (ch.at <= place ? before : after) = ch;
      }
      if (!any && changes.Position() >= n) {
        out.code = kRotorNoSignChange;
        return;
      }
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
    if (out.points == kRotorMaxPoints) {
      out.code = kRotorTooManyForms;
      return;
    }
    out.point[out.points] = static_cast<std::int32_t>(reference.at);
    out.number[out.points] = reference.number;
    ++out.points;
    while (j < n && !(markerAt(j) < level)) ++j;
    if (j >= n) break;
  }
}

// The half-waves of one revolution: the sign changes counted between its
// reference point and the next one's, and how many half-waves they stand
// for when the gaps between them are measured against the revolution's
// usual one (a half-wave too weak for the hysteresis leaves a gap of three).
struct RevolutionCount {
  std::int64_t counted = 0;
  std::int64_t halfWaves = 0;
};

RevolutionCount CountRevolution(const std::int16_t* signal, std::int32_t coil, std::int64_t n,
                                const CoilLevels& c, std::int64_t half, std::int32_t direction,
                                std::int64_t from, std::int64_t to, std::int64_t counted) {
  RevolutionCount out;
  out.counted = out.halfWaves = counted;
  if (counted < 1 || counted > kRotorMaxPoles) return out;
  // The changes after the reference point up to the next one's (its own
  // change the last of them).
  std::array<std::int64_t, kRotorMaxPoles + 1> gap{};
  SignChanges changes(SmoothedCoil(signal, coil, n, half), n, c.mean, c.hi, c.lo, from + 1, direction);
  std::int64_t last = from;
  std::int64_t k = 0;
  while (k < counted) {
    const SignChange ch = changes.Next();
    if (ch.at < 0 || ch.at > to) break;
    gap[static_cast<std::size_t>(k++)] = ch.at - last;
    last = ch.at;
  }
  if (k != counted || last != to) return out;  // read otherwise than the count: left as counted
  std::array<std::int64_t, kRotorMaxPoles + 1> sorted = gap;
  std::nth_element(sorted.begin(), sorted.begin() + k / 2, sorted.begin() + k);
  const std::int64_t usual = sorted[static_cast<std::size_t>(k / 2)];
  if (usual < 1) return out;
  std::int64_t halfWaves = 0;
  for (std::int64_t i = 0; i < k; ++i) {
    const std::int64_t g = gap[static_cast<std::size_t>(i)];
    // A gap of more than twice the usual one holds half-waves the count missed.
    halfWaves += g > 2 * usual ? std::max<std::int64_t>(1, (g + usual / 2) / usual) : 1;
  }
  out.halfWaves = halfWaves;
  return out;
}

// The count most revolutions give, and how many give it (0 when the list is empty).
struct Majority {
  std::int64_t value = 0;
  std::int32_t count = 0;
};
template <std::size_t N>
Majority MostCommon(const std::array<std::int64_t, N>& values, std::int32_t size) {
  Majority best;
  for (std::int32_t a = 0; a < size; ++a) {
    std::int32_t same = 0;
    for (std::int32_t b = 0; b < size; ++b)
      same += values[static_cast<std::size_t>(b)] == values[static_cast<std::size_t>(a)] ? 1 : 0;
    if (same > best.count) best = {values[static_cast<std::size_t>(a)], same};
  }
  return best;
}

}  // namespace

KELVORA_API std::int32_t FormaRotorAccount(std::int32_t notUsed, const std::int16_t* signal,
                                           std::int32_t frames, std::int32_t coilChannel,
                                           const std::int32_t* enabled, const std::int32_t* types,
                                           std::int32_t rate, std::int32_t* poles, std::int32_t* forms,
                                           double* speed, double* poleRms, double* polePercent,
                                           double* meanRms, double* distortion, double* poleMin,
                                           double* poleMax, double* harmAmp, double* harmPhase,
                                           double* harmMax, std::int32_t markerLevel) {
  std::array<std::int32_t, kRotorCountEntries> countState{};
  const std::int32_t code = FormaRotorAccountCounted(
      notUsed, signal, frames, coilChannel, enabled, types, rate, poles, forms, speed, poleRms, polePercent,
      meanRms, distortion, poleMin, poleMax, harmAmp, harmPhase, harmMax, markerLevel, countState.data());
  // This export has no count state to say the count is uncertain: its 0
  // would tell its caller that poles holds the count, which was not written.
  if (code == kRotorOk && countState[kRotorCountUncertain] != 0) return kRotorPoleCountUncertain;
  return code;
}

KELVORA_API std::int32_t FormaRotorAccountCounted(
    std::int32_t /*notUsed*/, const std::int16_t* signal, std::int32_t frames, std::int32_t coilChannel,
    const std::int32_t* enabled, const std::int32_t* types, std::int32_t rate, std::int32_t* poles,
    std::int32_t* forms, double* speed, double* poleRms, double* polePercent, double* meanRms,
    double* distortion, double* poleMin, double* poleMax, double* harmAmp, double* harmPhase, double* harmMax,
    std::int32_t markerLevel, std::int32_t* countState) {
  // Channels.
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

  // Level and polarity of the marker pulses.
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

  // The first frame inside a pulse.
  std::int64_t j = 0;
  while (j < n && !(rising ? markerAt(j) > level : markerAt(j) < level)) ++j;
  if (j >= n) return kRotorNoMark;

  // Coil thresholds: a quarter of each swing from the mean.
  const Extremes e = ChannelExtremes(signal, n, coil);
  const auto m16 = static_cast<std::int32_t>(std::trunc(e.mean));
  const std::int32_t hi = (e.max - m16) / 4;
  const std::int32_t lo = (e.min - m16) / 4;

  CoilLevels levels;
  levels.mean = e.mean;
  levels.hi = hi;
  levels.lo = lo;

  // The marks' usual spacing (the median), which bounds the pole pitch:
  // no half-wave is shorter than a revolution's 199th part.
  std::array<std::int32_t, kRotorMaxPoints> pulse{};
  std::int32_t pulses = 0;
  for (std::int64_t f = j; f < n && pulses < kRotorMaxPoints;) {
    while (f < n && !(markerAt(f) > level)) ++f;
    if (f >= n) break;
    pulse[static_cast<std::size_t>(pulses++)] = static_cast<std::int32_t>(f);
    while (f < n && !(markerAt(f) < level)) ++f;
  }
  std::int64_t spacing = 0;
  if (pulses >= 2) {
    std::array<std::int32_t, kRotorMaxPoints> apart{};
    for (std::int32_t k = 1; k < pulses; ++k)
      apart[static_cast<std::size_t>(k - 1)] =
          pulse[static_cast<std::size_t>(k)] - pulse[static_cast<std::size_t>(k - 1)];
    const std::int32_t gaps = pulses - 1;
    std::nth_element(apart.begin(), apart.begin() + gaps / 2, apart.begin() + gaps);
    spacing = apart[static_cast<std::size_t>(gaps / 2)];
  }

  // 4-7. Reference points and the poles of every revolution, first from the
  // coil smoothed over an eighth of the shortest half-wave a revolution can
  // hold. Where the revolutions do not all agree or a gap holds a half-wave
  // the count missed, the count is read again over an eighth of the
  // half-wave the revolutions gave (twice at most), and the reading where
  // most revolutions agree is kept (the first on a tie).
  struct Reading {
    ReferencePoints ref;
    std::int64_t half = 0;
    std::int32_t total = 0;  // revolutions (forms before any is left out)
    std::array<std::int64_t, kRotorMaxForms + 1> counted{}, halfWaves{};
    Majority majority;
    bool certain = false;
  };
  auto read = [&](Reading& r, std::int64_t half) {
    r.half = half;
    FindReferencePoints(r.ref, signal, coil, n, markerAt, level, j, levels, half);
    if (r.ref.code != kRotorOk) return;
    r.total = r.ref.points - 1;
    if (r.total < 1) {
      r.ref.code = kRotorTooFewMarks;
      return;
    }
    if (r.total > kRotorMaxForms) {
      r.ref.code = kRotorTooManyForms;
      return;
    }
    for (std::int32_t k = 1; k <= r.total; ++k) {
      const auto i = static_cast<std::size_t>(k - 1);
      r.counted[i] = r.ref.number[static_cast<std::size_t>(k)] - r.ref.number[i];
      r.halfWaves[i] = CountRevolution(signal, coil, n, levels, half, r.ref.direction, r.ref.point[i],
                                       r.ref.point[static_cast<std::size_t>(k)], r.counted[i])
                           .halfWaves;
    }
    r.majority = MostCommon(r.counted, r.total);
    r.certain = r.majority.count == r.total;
    for (std::int32_t k = 0; k < r.total && r.certain; ++k)
      r.certain = r.halfWaves[static_cast<std::size_t>(k)] == r.counted[static_cast<std::size_t>(k)];
  };
  std::array<Reading, 2> readings;  // the kept one and the one being read
  std::size_t kept = 0;
  read(readings[0], spacing / (std::int64_t{kRotorMaxPoles} * 8));
  if (readings[0].ref.code != kRotorOk) return readings[0].ref.code;
  for (int again = 0; again < 2 && !readings[kept].certain; ++again) {
    const Reading& best = readings[kept];
    const std::int64_t pitch = best.majority.value > 0 ? spacing / best.majority.value : 0;
    const std::int64_t half = pitch / 8;
    if (half <= best.half) break;
    Reading& next = readings[1 - kept];
    read(next, half);
    if (next.ref.code != kRotorOk || next.majority.count <= best.majority.count) break;
    kept = 1 - kept;
  }
  const Reading& chosen = readings[kept];
  const ReferencePoints& ref = chosen.ref;
  const std::int32_t total = chosen.total;

  // The count most revolutions agree on; the others are left out. Where a
  // gap of a kept revolution holds half-waves the hysteresis missed, the
  // form is laid over the half-waves the gaps stand for, and the count is
  // uncertain.
  if (chosen.majority.count * 2 <= total) return kRotorPoleCountsDiffer;
  std::array<std::int64_t, kRotorMaxForms + 1> keptWaves{};
  std::int32_t agreeing = 0;
  bool uncertain = false;
  for (std::int32_t k = 0; k < total; ++k) {
    if (chosen.counted[static_cast<std::size_t>(k)] != chosen.majority.value) continue;
    keptWaves[static_cast<std::size_t>(agreeing++)] = chosen.halfWaves[static_cast<std::size_t>(k)];
    uncertain = uncertain ||
                chosen.halfWaves[static_cast<std::size_t>(k)] != chosen.counted[static_cast<std::size_t>(k)];
  }
  const std::int64_t poleCount = MostCommon(keptWaves, agreeing).value;
  // More than 199 would overrun the tables.
  if (poleCount < 1 || poleCount > kRotorMaxPoles) return kRotorPoleCount;
  std::array<std::int32_t, kRotorMaxForms + 1> begin{}, end{};
  std::int32_t F = 0;
  for (std::int32_t k = 1; k <= total; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (chosen.counted[i] != chosen.majority.value || chosen.halfWaves[i] != poleCount) continue;
    ++F;
    begin[static_cast<std::size_t>(F)] = ref.point[i];
    end[static_cast<std::size_t>(F)] = ref.point[static_cast<std::size_t>(k)];
  }
  *forms = F;
  if (!uncertain) *poles = static_cast<std::int32_t>(poleCount);
  countState[kRotorFormPoles] = static_cast<std::int32_t>(poleCount);
  countState[kRotorLeftOut] = total - F;
  countState[kRotorCountUncertain] = uncertain ? 1 : 0;
  const auto P = static_cast<std::int32_t>(poleCount);
  auto at = [](std::int32_t form, std::int32_t row) { return form + kRotorRow * row; };

  // Speed of every form.
  double speedSum = 0.0;
  for (std::int32_t r = 1; r <= F; ++r) {
    const std::int32_t len = end[static_cast<std::size_t>(r)] - begin[static_cast<std::size_t>(r)];
    speed[r] = len > 0 ? static_cast<double>(rate) * 60.0 / len : 0.0;
    speedSum += speed[r];
  }
  speed[0] = speedSum / F;

  // 9-10. RMS of every pole (segments numbered backwards from the point).
  for (std::int32_t r = 1; r <= F; ++r) {
    const std::int32_t len = end[static_cast<std::size_t>(r)] - begin[static_cast<std::size_t>(r)];
    const std::int32_t seg = len / P;
    double rmsSum = 0.0;
    for (std::int32_t k = 1; k <= P; ++k) {
      const std::int64_t first = static_cast<std::int64_t>(k - 1) * seg + begin[static_cast<std::size_t>(r)];
      double sum = 0.0;
      for (std::int64_t f = first; f < first + seg; ++f) {
        const double d = coilAt(f) - e.mean;
        sum += d * d;
      }
      const double rms = seg > 0 ? std::sqrt(sum / seg) : 0.0;
      poleRms[at(r, P - k + 1)] = rms;
      rmsSum += rms;
    }
    meanRms[r] = rmsSum / P;
  }

  // Percent deviation of every pole from its form's mean; form 0 = mean.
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

  // Distortion of every form, the average form included.
  for (std::int32_t r = 0; r <= F; ++r) {
    double lowest = polePercent[at(r, 1)];
    double highest = lowest;
    for (std::int32_t p = 2; p <= P; ++p) {
      lowest = std::min(lowest, polePercent[at(r, p)]);
      highest = std::max(highest, polePercent[at(r, p)]);
    }
    distortion[r] = std::max(std::fabs(lowest), std::fabs(highest));
  }

  // Spread of every pole over the forms.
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

  // Harmonics of the form as a staircase around the circumference.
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

  // Largest amplitude; form 0 of every row = the mean over the forms.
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
