// Phase marks, rotation speeds and resampling onto whole revolutions.
#include "PhaseMarks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;
using kelvora::kMaxMarks;

namespace {

constexpr std::int32_t kPhaseMarker = 3;  // channel type of the phase marker

// One channel of a full record: the work buffer of the resampling and the
// rotation (WorkSignalDll), allocated on first use.
std::vector<std::int16_t>& WorkSignalDll() {
  static std::vector<std::int16_t> buffer;
  if (buffer.empty()) buffer.resize(static_cast<std::size_t>(kMaxFrames));
  return buffer;
}

}  // namespace

KELVORA_API std::int32_t Otmetchick(const std::int16_t* signal, std::int32_t frames,
                                    const std::int32_t* enabled, const std::int32_t* types,
                                    std::int32_t* count, std::int32_t* marks, double* speeds,
                                    std::int32_t rate, double nominalRpm, double* firstRpm, double* lastRpm,
                                    std::int32_t* firstPercent, std::int32_t* lastPercent,
                                    std::int32_t autoLevel, std::int32_t* level, std::int32_t* polarity,
                                    std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                                    std::int32_t selectEnd, std::int32_t deadZone, std::int32_t minSwing,
                                    std::int32_t scanLength) {
  double first = 0.0, last = 0.0;
  std::int32_t found = 0;
  // Every failure leaves count, speeds and percentages at 0 (marks already
  // stored stay in the array).
  auto fail = [&](std::int32_t code) {
    if (count != nullptr) *count = 0;
    if (firstRpm != nullptr) *firstRpm = 0.0;
    if (lastRpm != nullptr) *lastRpm = 0.0;
    if (firstPercent != nullptr) *firstPercent = 0;
    if (lastPercent != nullptr) *lastPercent = 0;
    return code;
  };
  fail(0);
  if (signal == nullptr || enabled == nullptr || types == nullptr || marks == nullptr || level == nullptr ||
      polarity == nullptr)
    return fail(1);

  // Frames to scan: the scan length, or all frames; never past the record.
  std::int64_t n = scanLength != 0 ? scanLength : frames;
  n = std::clamp<std::int64_t>(n, 0, std::clamp<std::int64_t>(frames, 0, kMaxFrames));

  std::int32_t channel = -1, markers = 0;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (enabled[c] == 1 && types[c] == kPhaseMarker) {
      if (markers++ == 0) channel = c;
    }
  }
  if (markers == 0) return fail(1);
  if (markers > 1) return fail(2);
  auto code = [&](std::int64_t frame) { return signal[frame * kChannels + channel]; };

  if (autoLevel == 1) {
    std::int32_t hiCode = 0, loCode = 0;
    std::int64_t sum = 0;
    if (n > 0) hiCode = loCode = code(0);
    for (std::int64_t f = 0; f < n; ++f) {
      const std::int32_t c = code(f);
      hiCode = std::max(hiCode, c);
      loCode = std::min(loCode, c);
      sum += c;
    }
    // An empty scan has no swing (and its mean is taken as 0).
    const double mean = n > 0 ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
    if (hiCode - loCode < minSwing) return fail(9);
    *level = loCode + (hiCode - loCode) / 2;
    // The pulses are the short departures from where the signal mostly sits.
    *polarity = std::trunc(hiCode - mean) > std::trunc(mean - loCode) ? 1 : -1;
  }
  const std::int32_t lvl = *level;
  const bool rising = *polarity == 1;
  const std::int64_t skip = std::max<std::int32_t>(deadZone, 0);

  bool searching = true;
  for (std::int64_t f = 0; f < n; ++f) {
    const std::int32_t c = code(f);
    if (searching) {
      if (rising ? c > lvl : c < lvl) {
        marks[found++] = static_cast<std::int32_t>(f);
        if (found == kMaxMarks) return fail(3);
        f += skip;  // the dead zone: frames skipped after the mark
        searching = false;
      }
    } else if (rising ? c < lvl : c > lvl) {
      searching = true;  // back below the level: this frame cannot be a mark
    }
  }
  if (count != nullptr) *count = found;
  if (found == 0) return fail(4);
  if (found == 1) return fail(5);

  // The analysed range: the selection when it is set, else the view.
  const std::int64_t rangeBegin = selectBegin != 0 ? selectBegin : viewBegin;
  const std::int64_t rangeEnd = selectBegin != 0 ? selectEnd : viewEnd;
  auto inRange = [&](std::int32_t i) {  // revolution from mark i to mark i + 1
    return marks[i] >= rangeBegin && marks[i + 1] <= rangeEnd;
  };
  // Marks are strictly ascending, so a revolution is at least one frame.
  auto speedOf = [&](std::int32_t i) {
    return static_cast<double>(rate) * 60.0 / static_cast<double>(marks[i + 1] - marks[i]);
  };
  for (std::int32_t i = 0; i + 1 < found; ++i) {
    if (inRange(i)) {
      first = speedOf(i);
      break;
    }
  }
  for (std::int32_t j = found - 1; j >= 1; --j) {
    if (inRange(j - 1)) {
      last = speedOf(j - 1);
      break;
    }
  }

  // Percentages of the nominal speed. A nominal speed of 0 has no
  // percentage: both stay 0 (the checks against ten times the nominal speed
  // below still apply).
  std::int32_t firstPct = 0, lastPct = 0;
  if (nominalRpm != 0.0) {
    firstPct = kelvora::IntLng(first * 100.0 / nominalRpm + 0.5);  // half up
    lastPct = kelvora::FixLng(last * 100.0 / nominalRpm);          // truncated
  }
  // Close first and last speeds (within 2 %) are taken as one speed. Without
  // a last speed there is no ratio and nothing changes.
  if (last != 0.0) {
    const double difference = std::trunc(first / last * 100.0 - 100.0);
    if (std::fabs(difference) < 2.0) last = first;
  }

  if (first > 10000.0) return fail(6);
  if (first > 10.0 * nominalRpm) return fail(7);
  if (last > 10.0 * nominalRpm) return fail(8);

  if (speeds != nullptr) {
    for (std::int32_t i = 0; i + 1 < found; ++i)
      if (inRange(i)) speeds[i] = speedOf(i);
  }
  if (firstRpm != nullptr) *firstRpm = first;
  if (lastRpm != nullptr) *lastRpm = last;
  if (firstPercent != nullptr) *firstPercent = firstPct;
  if (lastPercent != nullptr) *lastPercent = lastPct;
  return 0;
}

KELVORA_API std::int32_t CutSignal(std::int16_t* signal, std::int32_t n, const std::int32_t* enabled,
                                   std::int32_t markCount, const std::int32_t* marks,
                                   std::int32_t* revolutions, std::int32_t* rate, std::int32_t recordRate,
                                   double* freqStep, double* rotationFreq, double nominalRpm,
                                   double* duration) {
  const std::int32_t count = marks == nullptr ? 0 : std::clamp<std::int32_t>(markCount, 0, kMaxMarks);
  if (revolutions != nullptr) *revolutions = count - 1;
  // A zero divisor gives 0 for the value it would divide.
  auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);

  double step = 0.0;
  if (count >= 2) step = (static_cast<double>(marks[count - 1]) - marks[0] + 1.0) / static_cast<double>(n);
  // Fewer than two marks, no frames, or marks out of order (no positive
  // step): the record is left as it is and the rate is the record's.
  if (count < 2 || frames <= 0 || !(step > 0.0) || signal == nullptr || enabled == nullptr ||
      rate == nullptr) {
    if (rate != nullptr) *rate = recordRate;
    if (freqStep != nullptr) *freqStep = ratio(recordRate, n);
    if (rotationFreq != nullptr) *rotationFreq = nominalRpm / 60.0;
    if (duration != nullptr) *duration = ratio(n, recordRate);
    return 1;
  }

  std::vector<std::int16_t>& work = WorkSignalDll();
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    if (enabled[ch] != 1) continue;
    double p = static_cast<double>(marks[0]);
    for (std::int64_t i = 0; i < frames; ++i) {
      // Reads stay inside the signal array.
      const std::int64_t f = std::clamp<std::int64_t>(static_cast<std::int64_t>(p), 0, kMaxFrames - 1);
      work[static_cast<std::size_t>(i)] = signal[f * kChannels + ch];
      p += step;
    }
    for (std::int64_t i = 0; i < frames; ++i) signal[i * kChannels + ch] = work[static_cast<std::size_t>(i)];
  }
  const std::int32_t newRate = kelvora::FixLng(static_cast<double>(*rate) / step);
  *rate = newRate;
  const double lineStep = ratio(newRate, n);
  if (freqStep != nullptr) *freqStep = lineStep;
  if (rotationFreq != nullptr) *rotationFreq = (count - 1) * lineStep;
  if (duration != nullptr) *duration = ratio(n, newRate);
  return 0;
}

KELVORA_API std::int32_t ShiftSignal(std::int16_t* signal, std::int32_t n, std::int32_t channel,
                                     std::int32_t angle, std::int32_t markCount, std::int32_t* marks) {
  if (marks != nullptr) marks[0] = 0;
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  if (signal == nullptr || frames <= 0 || channel < 1 || channel > kChannels) return 0;
  const std::int32_t ch = channel - 1;
  // Frames per revolution, per degree, then the shift; a negative mark
  // count counts as none. Angles beyond a full turn wrap around.
  const std::int64_t revolutionsPlusOne = std::max<std::int64_t>(markCount, 0) + 1;
  const std::int64_t perDegree = (std::int64_t{n} / revolutionsPlusOne) / 360;
  const std::int64_t shift = (perDegree * std::llabs(std::int64_t{angle})) % frames;

  std::vector<std::int16_t>& work = WorkSignalDll();
  for (std::int64_t i = 0; i < frames; ++i) work[static_cast<std::size_t>(i)] = signal[i * kChannels + ch];
  for (std::int64_t i = 0; i < frames; ++i) {
    // Later in time for angle >= 0: new i = old (i - s); earlier: old (i + s).
    const std::int64_t from = angle >= 0 ? (i - shift + frames) % frames : (i + shift) % frames;
    signal[i * kChannels + ch] = work[static_cast<std::size_t>(from)];
  }
  return 0;
}
