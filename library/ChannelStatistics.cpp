// Channel statistics: sensor checks, per-channel deviations, physical
// statistics of one channel and the probe-frequency amplitudes.
#include "ChannelStatistics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "SampleScale.h"
#include "SpectrumMarkWindow.h"
#include "VectorClones.h"
#include "ShareCrew.h"
#include "common/analysiswindow.h"
#include "common/littleendian.h"
#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;
using namespace kelvora::scale;

namespace {

constexpr std::int32_t kDisconnectedBelow = -7999;  // every code below: no sensor on the input
constexpr std::int32_t kOverloadAbove = 7999;       // a code above: the input was overloaded
constexpr std::int32_t kGapTouchMv = 4500;          // runout above this: the probe may touch the shaft
constexpr std::int32_t kGapRangeMv = 500;           // runout below this: the shaft may be out of range
constexpr std::int32_t kGapLimitMv = 10000;         // full scale of the runout input, mV

// A zero code is the mean of 16-bit codes. Keeping it within +-2^20 bounds
// |code - zero code| below 2^21, so the sum of its squares over a whole
// record (2^20 frames) stays below 2^62 and cannot overflow 64 bits.
std::int64_t BoundedZeroCode(std::int32_t z) {
  constexpr std::int32_t kLimit = 1 << 20;
  return std::clamp(z, -kLimit, kLimit);
}

// Zero codes within +-2^20 keep |code - zero code| within 32 bits.
constexpr std::int64_t kNarrowZero = 1 << 20;

// Frames of one share of a long range's deviations and sums: two runs of
// the sums, 4 MiB of a whole frame's codes.
constexpr std::int64_t kMaxShareFrames = std::int64_t{1} << 16;

// Over frames [from, to) of the record: each channel's largest |code - zero
// code| (into `dev`, from 0) and the sum of its codes (added to `sum`), in
// 32-bit lanes. The sums gather in runs of 2^15 frames, within 32 bits.
KELVORA_CLONES void DeviationsAndSums(const std::int16_t* __restrict signal, std::int64_t from,
                                      std::int64_t to, const std::int32_t* __restrict zero,
                                      std::int32_t* __restrict dev, std::int64_t* __restrict sum) {
  constexpr std::int64_t kRun = 1 << 15;
  for (std::int32_t c = 0; c < kChannels; ++c) dev[c] = 0;
  for (std::int64_t start = from; start < to; start += kRun) {
    const std::int64_t end = std::min(to, start + kRun);
    std::int32_t part[kChannels] = {};
    for (std::int64_t f = start; f < end; ++f) {
      const std::int16_t* frame = signal + f * kChannels;
      for (std::int32_t c = 0; c < kChannels; ++c) {
        const std::int32_t d = frame[c] - zero[c];
        dev[c] = std::max(dev[c], d < 0 ? -d : d);
        part[c] += frame[c];
      }
    }
    for (std::int32_t c = 0; c < kChannels; ++c) sum[c] += part[c];
  }
}

// Each channel's largest and smallest code over the first `frames` (at
// least one) frames of the record.
KELVORA_CLONES void CodeExtremes(const std::int16_t* __restrict signal, std::int64_t frames,
                                 std::int16_t* __restrict hi, std::int16_t* __restrict lo) {
  for (std::int32_t c = 0; c < kChannels; ++c) hi[c] = lo[c] = signal[c];
  for (std::int64_t f = 1; f < frames; ++f) {
    const std::int16_t* frame = signal + f * kChannels;
    for (std::int32_t c = 0; c < kChannels; ++c) {
      hi[c] = std::max(hi[c], frame[c]);
      lo[c] = std::min(lo[c], frame[c]);
    }
  }
}

// The same over the first `frames` frames shared out with the library's
// crew, a run of kMaxShareFrames frames a share: each run's extremes, then
// the extremes of those (the pump's check of a whole record, on the
// program's interface thread, then costs it only its share).
void SharedCodeExtremes(const std::int16_t* signal, std::int64_t frames, std::int16_t* hi, std::int16_t* lo) {
  const std::int64_t run = kMaxShareFrames;
  const auto shares = static_cast<std::size_t>((frames + run - 1) / run);
  std::vector<std::array<std::int16_t, kChannels>> his(shares), los(shares);
  auto share = [&](std::size_t i) {
    const std::int64_t first = static_cast<std::int64_t>(i) * run;
    CodeExtremes(signal + first * kChannels, std::min(run, frames - first), his[i].data(), los[i].data());
  };
  kelvora::ShareOut(shares, share);
  for (std::int32_t c = 0; c < kChannels; ++c) {
    hi[c] = his[0][c];
    lo[c] = los[0][c];
    for (std::size_t i = 1; i < shares; ++i) {
      hi[c] = std::max(hi[c], his[i][c]);
      lo[c] = std::min(lo[c], los[i][c]);
    }
  }
}

// Largest and smallest code and the sum of `count` (at least 1)
// little-endian codes, the sum gathered in runs of 2^15 codes within 32 bits.
KELVORA_CLONES void RunExtremes(const std::uint8_t* __restrict bytes, std::int64_t count,
                                std::int16_t& largest, std::int16_t& smallest, std::int64_t& sum) {
  constexpr std::int64_t kRun = 1 << 15;
  std::int16_t hi = INT16_MIN, lo = INT16_MAX;
  std::int64_t total = 0;
  for (std::int64_t start = 0; start < count; start += kRun) {
    const std::int64_t end = std::min(count, start + kRun);
    std::int32_t part = 0;
    for (std::int64_t i = start; i < end; ++i) {
      std::int16_t v;
      if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&v, bytes + 2 * i, sizeof v);  // the machine's own order
      else
        v = kelvora::le::I16(bytes, static_cast<std::size_t>(2 * i));
      hi = std::max(hi, v);
      lo = std::min(lo, v);
      part += v;
    }
    total += part;
  }
  largest = hi;
  smallest = lo;
  sum = total;
}

// The outputs of AccountSignalMax for the enabled channels: the largest
// |code - zero code| (within 32 bits), the mean code over `count` frames and
// the last frame's code less the zero code.
void PutSignalMax(const std::array<std::int64_t, kChannels>& dev,
                  const std::array<std::int64_t, kChannels>& sum,
                  const std::array<std::int64_t, kChannels>& lastD, double count, const std::int32_t* enabled,
                  std::int32_t* maxDeviation, float* mean, std::int32_t* lastValue) {
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) continue;
    maxDeviation[c] = static_cast<std::int32_t>(std::min<std::int64_t>(dev[c], INT32_MAX));
    mean[c] = static_cast<float>(static_cast<double>(sum[c]) / count);
    lastValue[c] = static_cast<std::int32_t>(std::clamp<std::int64_t>(lastD[c], INT32_MIN, INT32_MAX));
  }
}

// An empty range: no deviation, mean or last value.
void PutNoSignalMax(const std::int32_t* enabled, std::int32_t* maxDeviation, float* mean,
                    std::int32_t* lastValue) {
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) continue;
    maxDeviation[c] = 0;
    mean[c] = 0.0f;
    lastValue[c] = 0;
  }
}

}  // namespace

KELVORA_API std::int32_t AccountChannelConnect(std::int32_t frames, const std::int16_t* signal,
                                               const std::int32_t* enabled, std::int32_t* disconnected) {
  const std::int64_t n = std::min(frames, kMaxFrames);
  std::int32_t result = 0;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) {
      // A switched-off channel has no sensor to miss.
      disconnected[c] = 0;
      continue;
    }
    // Every code of frames 2..N below -7999; with fewer than two frames no
    // code is examined and the channel counts as disconnected.
    bool allLow = true;
    for (std::int64_t f = 1; allLow && f < n; ++f) {
      if (CodeAt(signal, f, c) >= kDisconnectedBelow) allLow = false;
    }
    disconnected[c] = allLow ? 1 : 0;
    if (allLow) result = 1;
  }
  return result;
}

KELVORA_API std::int32_t ControlClearance(std::int32_t frames, const std::int16_t* signal,
                                          const std::int32_t* enabled, const std::int32_t* types,
                                          std::int32_t* gapHigh, std::int32_t* gapLow) {
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) {
      gapHigh[c] = 0;
      gapLow[c] = 0;
    }
  }
  const std::int64_t n = std::min(frames, kMaxFrames);
  if (n < 1) return 0;

  // One pass over the frames for all channels at once (frame-major, so the
  // record is streamed through the cache a single time), shared out.
  std::array<std::int16_t, kChannels> hi{};
  std::array<std::int16_t, kChannels> lo{};
  SharedCodeExtremes(signal, n, hi.data(), lo.data());

  std::int32_t result = 0;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) continue;
    if (types[c] == kTypeRunout) {
      const auto hiMv = static_cast<std::int32_t>(std::trunc(hi[c] * kelvora::kCodeStepMv));
      const auto loMv = static_cast<std::int32_t>(std::trunc(lo[c] * kelvora::kCodeStepMv));
      if (hiMv > kGapTouchMv) gapHigh[c] = hiMv < kGapLimitMv ? 1 : 0;
      if (loMv < kGapRangeMv) gapLow[c] = loMv > 0 ? 1 : 0;
    }
    if (hi[c] > kOverloadAbove && types[c] != kTypePhaseMarker) result = 1;
  }
  return result;
}

KELVORA_API std::int32_t AccountSignalMax(const std::int16_t* signal, std::int32_t first, std::int32_t last,
                                          std::int32_t* maxDeviation, const std::int32_t* enabled,
                                          const std::int32_t* zeroCodes, float* mean,
                                          std::int32_t* lastValue) {
  const std::int64_t f0 = std::max<std::int64_t>(first, 1);
  const std::int64_t f1 = std::min<std::int64_t>(last, kMaxFrames);
  if (f1 < f0) {
    PutNoSignalMax(enabled, maxDeviation, mean, lastValue);
    return 0;
  }

  std::array<std::int64_t, kChannels> z{};
  std::array<std::int64_t, kChannels> dev{};
  std::array<std::int64_t, kChannels> sum{};
  bool narrow = true;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    z[c] = zeroCodes[c];
    narrow = narrow && z[c] >= -kNarrowZero && z[c] <= kNarrowZero;
  }
  if (narrow) {
    // The usual zero codes: the same values in 32-bit lanes.
    std::array<std::int32_t, kChannels> z32{};
    for (std::int32_t c = 0; c < kChannels; ++c) z32[c] = static_cast<std::int32_t>(z[c]);
    // A long range goes in shares to the library's crew and the caller: each
    // share's largest deviations and sums (whole runs of its own), then the
    // largest of them and the sum of the sums, the same numbers in any order.
    const std::int64_t from = f0 - 1;
    const auto shares = static_cast<std::size_t>((f1 - from + kMaxShareFrames - 1) / kMaxShareFrames);
    std::vector<std::array<std::int32_t, kChannels>> devs(shares);
    std::vector<std::array<std::int64_t, kChannels>> sums(shares, std::array<std::int64_t, kChannels>{});
    auto share = [&](std::size_t k) {
      const std::int64_t begin = from + static_cast<std::int64_t>(k) * kMaxShareFrames;
      DeviationsAndSums(signal, begin, std::min(f1, begin + kMaxShareFrames), z32.data(), devs[k].data(),
                        sums[k].data());
    };
    if (shares > 1)
      kelvora::ShareOut(shares, share);
    else
      share(0);
    for (std::size_t k = 0; k < shares; ++k)
      for (std::int32_t c = 0; c < kChannels; ++c) {
        dev[c] = std::max<std::int64_t>(dev[c], devs[k][c]);
        sum[c] += sums[k][c];
      }
  } else {
    for (std::int64_t f = f0 - 1; f < f1; ++f) {
      const std::int16_t* frame = signal + f * kChannels;
      for (std::int32_t c = 0; c < kChannels; ++c) {
        const std::int64_t d = frame[c] - z[c];
        dev[c] = std::max(dev[c], d < 0 ? -d : d);
        sum[c] += frame[c];
      }
    }
  }
  std::array<std::int64_t, kChannels> lastD{};
  for (std::int32_t c = 0; c < kChannels; ++c) lastD[c] = CodeAt(signal, f1 - 1, c) - z[c];
  PutSignalMax(dev, sum, lastD, static_cast<double>(f1 - f0 + 1), enabled, maxDeviation, mean, lastValue);
  return 0;
}

KELVORA_API std::int32_t AccountCodeRunExtremes(const std::uint8_t* runs, std::int32_t codes,
                                                std::int32_t runCount, std::int64_t stride,
                                                const std::int32_t* runChannels, std::int16_t* largest,
                                                std::int16_t* smallest, std::int64_t* sums) {
  if (codes < 1) return 0;
  for (std::int32_t k = 0; k < runCount; ++k) {
    const std::int32_t channel = runChannels[k];
    if (channel < 1 || channel > kChannels) continue;
    const std::int32_t c = channel - 1;
    RunExtremes(runs + static_cast<std::ptrdiff_t>(k) * stride, codes, largest[c], smallest[c], sums[c]);
  }
  return 0;
}

KELVORA_API std::int32_t AccountSignalMaxOfExtremes(std::int32_t frames, std::int32_t stretches,
                                                    const std::int16_t* largest, const std::int16_t* smallest,
                                                    const std::int64_t* sums, const std::int16_t* lastFrame,
                                                    std::int32_t* maxDeviation, const std::int32_t* enabled,
                                                    const std::int32_t* zeroCodes, float* mean,
                                                    std::int32_t* lastValue) {
  const std::int64_t n = std::min<std::int64_t>(frames, kMaxFrames);
  if (n < 1) {
    PutNoSignalMax(enabled, maxDeviation, mean, lastValue);
    return 0;
  }
  std::array<std::int64_t, kChannels> dev{}, sum{}, lastD{};
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c)) continue;
    const std::int64_t z = zeroCodes[c];
    for (std::int32_t s = 0; s < stretches; ++s) {
      const std::size_t at = static_cast<std::size_t>(s) * kChannels + static_cast<std::size_t>(c);
      // The codes lie within [smallest, largest]: the farthest from z is one of the two.
      dev[c] = std::max({dev[c], std::abs(largest[at] - z), std::abs(smallest[at] - z)});
      sum[c] += sums[at];
    }
    lastD[c] = lastFrame[c] - z;
  }
  PutSignalMax(dev, sum, lastD, static_cast<double>(n), enabled, maxDeviation, mean, lastValue);
  return 0;
}

KELVORA_API std::int32_t AccountSignalValue(const std::int16_t* signal, std::int32_t channel,
                                            std::int32_t viewBegin, std::int32_t viewEnd,
                                            std::int32_t selectBegin, std::int32_t selectEnd,
                                            const float* sensitivities, const float* zeros,
                                            const std::int32_t* gainCodes, const std::int32_t* zeroCodes,
                                            float* maximum, float* minimum, double* mean, double* rms) {
  if (channel < 1 || channel > kChannels) return 0;
  const std::int32_t c = channel - 1;

  // Window: the frames the spectrum takes too (the selection's part inside
  // the view, else the view).
  const kelvora::AnalysisFrames frames =
      kelvora::AnalysisFramesOf(viewBegin, viewEnd, selectBegin, selectEnd);
  std::int64_t start = frames.begin;
  std::int64_t end = frames.end;
  start = std::clamp<std::int64_t>(start, 1, kMaxFrames);
  end = std::min<std::int64_t>(end, kMaxFrames);
  if (end < start) end = start;  // an inverted window holds its first frame only

  // A sensitivity of 0 counts as 1 mV per unit, as for every physical value.
  const double k = sensitivities[c] != 0.0f ? static_cast<double>(sensitivities[c]) : 1.0;

  const std::int64_t z = BoundedZeroCode(zeroCodes[c]);
  std::int64_t dMax = CodeAt(signal, start - 1, c) - z;
  std::int64_t dMin = dMax;
  std::int64_t sum = 0;
  std::uint64_t sumSq = 0;
  for (std::int64_t f = start - 1; f < end; ++f) {
    const std::int64_t d = CodeAt(signal, f, c) - z;
    dMax = std::max(dMax, d);
    dMin = std::min(dMin, d);
    sum += d;
    sumSq += static_cast<std::uint64_t>(d * d);
  }
  const double count = static_cast<double>(end - start + 1);
  const std::int32_t g = gainCodes[c];
  const double zero = zeros[c];
  float mx = static_cast<float>(PhysicalValue(static_cast<double>(dMax), g, zero, k));
  float mn = static_cast<float>(PhysicalValue(static_cast<double>(dMin), g, zero, k));
  if (mx < mn) std::swap(mx, mn);
  *maximum = mx;
  *minimum = mn;
  *mean = PhysicalValue(static_cast<double>(sum) / count, g, zero, k);
  // The RMS is a size: a negative sensitivity counts by its magnitude.
  *rms = PhysicalValue(std::sqrt(static_cast<double>(sumSq) / count), g, zero, std::fabs(k));
  return 0;
}

namespace {

// Largest amplitude above 0 among entries from..to (inclusive); the first of
// equal values wins. Returns the entry, or -1 when none is above 0.
std::int64_t FindPeak(const double* spectrum, std::int64_t from, std::int64_t to, double* value) {
  std::int64_t found = -1;
  double best = 0.0;
  for (std::int64_t i = from; i <= to; ++i) {
    if (spectrum[i] > best) {
      best = spectrum[i];
      found = i;
    }
  }
  *value = best;
  return found;
}

// Line index of a frequency: trunc(f / step), saturated to 32 bits.
std::int64_t LineOf(double freq, double step) { return kelvora::FixLng(freq / step); }

// Line index of a probe set in single precision: the line it names where
// the quotient lies within a float's precision of a whole line (a probe set
// to the step reads line 1 although its float may fall a hair under the
// step), else trunc(f / step).
std::int64_t ProbeLineOf(float freq, double step) {
  return kelvora::FixLngNearWhole(static_cast<double>(freq) / step, std::numeric_limits<float>::epsilon());
}

}  // namespace

KELVORA_API std::int32_t AccountProbe(std::int32_t channel, std::int32_t lines, float* amplitudes,
                                      std::int32_t* phases, const float* probeFreqs, float* freqsFound,
                                      const std::int32_t* types, const std::int32_t* gainCodes,
                                      double rotationFreq, double freqStep, const double* spectrum,
                                      const double* re, const double* im, std::int32_t revolutions) {
  for (std::int32_t j = 0; j < kelvora::kProbeEntries; ++j) {
    amplitudes[j] = 0.0f;
    phases[j] = 0;
  }
  if (channel < 1 || channel > kChannels) return 0;
  const std::int32_t c = channel - 1;
  const float* probes = probeFreqs + kelvora::kProbesPerChannel * c;
  float* found = freqsFound + kelvora::kProbesPerChannel * c;
  std::copy(probes, probes + kelvora::kProbesPerChannel, found);

  const std::int32_t type = types[c];
  const bool vibration = type == kTypeRunout || type == kTypeVibroDisplacement ||
                         type == kTypeVibroVelocity || type == kTypeVibroAcceleration;
  // Without a positive, finite frequency step no line can be located.
  if (vibration && freqStep > 0.0 && std::isfinite(freqStep)) {
    const std::int64_t half = kelvora::FixLng(0.5 * rotationFreq / freqStep);
    // Searches the lines around line k; returns the entry found (-1 = none)
    // and stores the amplitude into entry j.
    auto search = [&](std::int64_t k, std::int32_t j) -> std::int64_t {
      const std::int64_t from = std::max<std::int64_t>(k - half - 1, 0);
      const std::int64_t to = std::min<std::int64_t>(k + half, lines) - 1;
      double value = 0.0;
      const std::int64_t e = FindPeak(spectrum, from, to, &value);
      amplitudes[j] = static_cast<float>(value);
      return e;
    };

    // A spectrum over whole revolutions from mark to mark holds the
    // rotation on the line of its revolutions, however far the rated
    // frequency lies off the marks' own; another, on the rated frequency's.
    const bool rated = rotationFreq > 0.0 && std::isfinite(rotationFreq);
    const std::int64_t kRot = rated && revolutions >= 0 ? revolutions : LineOf(rotationFreq, freqStep);
    if (kRot > 0) {
      const std::int64_t e = search(kRot, 0);
      if (e >= 0 && amplitudes[0] > 1.0f) phases[0] = PhaseDegrees(re[e + 1], im[e + 1], true);
    } else {
      amplitudes[0] = kelvora::kProbeNoValue;
    }
    // No line as slow as the rotation: the spectrum spans less than one
    // revolution, and none of its values is taken over whole revolutions.
    const bool underOneRevolution = kRot <= 0 && rated;
    for (std::int32_t j = 1; j <= kelvora::kProbesPerChannel && underOneRevolution; ++j)
      amplitudes[j] = kelvora::kProbeNoValue;
    for (std::int32_t j = 1; j <= kelvora::kProbesPerChannel && !underOneRevolution; ++j) {
      const float f = probes[j - 1];
      if (f == -1.0f) continue;
      // A probe below the first line finds nothing; otherwise the search
      // is about the line nearest it (over a few revolutions it is that one
      // line, and a probe set a little under a harmonic of the rated
      // frequency would read the line below that harmonic).
      if (ProbeLineOf(f, freqStep) <= 0) continue;
      const std::int64_t k = kelvora::FixLng(std::floor(f / freqStep + 0.5));
      const std::int64_t e = search(k, j);
      if (e >= 0 && amplitudes[j] > 1.0f) {
        found[j - 1] = static_cast<float>(static_cast<double>(e + 1) * freqStep);
        phases[j] = PhaseDegrees(re[e + 1], im[e + 1], true);
      }
    }
  }

  const double gain = GainFactor(gainCodes[c]);
  for (std::int32_t j = 0; j < kelvora::kProbeEntries; ++j) {
    if (amplitudes[j] != kelvora::kProbeNoValue) amplitudes[j] = static_cast<float>(amplitudes[j] / gain);
  }
  return 0;
}
