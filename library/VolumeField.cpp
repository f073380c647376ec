// Volume field: peak-to-peak values of one channel over the mark window.
#include "VolumeField.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BandFilter.h"
#include "BandRooms.h"
#include "BandStore.h"
#include "common/analysiswindow.h"
#include "FftEngine.h"
#include "SampleScale.h"
#include "ShareCrew.h"
#include "Spectrum.h"
#include "SpectrumMarkWindow.h"
#include "common/rounding.h"

using kelvora::FixLng;
using kelvora::kChannels;
using kelvora::kCodeStepMv;
using kelvora::kMaxFrames;
using namespace kelvora::scale;

namespace {

constexpr double kRmsOfSine = 0.707;  // RMS of a sine per unit amplitude
constexpr std::int32_t kBands = 3;

// Largest minus smallest code of channel c over frames from..to (counted from
// 0, inclusive), clipped to frames 0..frames-1; 0 for an empty range.
std::int64_t SwingCodes(const std::int16_t* signal, std::int32_t c, std::int64_t from, std::int64_t to,
                        std::int64_t frames) {
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, frames - 1);
  if (to < from) return 0;
  std::int32_t hi = CodeAt(signal, from, c);
  std::int32_t lo = hi;
  for (std::int64_t f = from + 1; f <= to; ++f) {
    const std::int32_t v = CodeAt(signal, f, c);
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return hi - lo;
}

// The revolutions of the mark window: between its marks `turns` (stray pulses left out).
struct Revolutions {
  std::int32_t count = 1;
  const std::vector<std::int32_t>* turns = nullptr;
  const std::int32_t* marks = nullptr;
  // Frames of revolution i (0..count-1): its mark .. the frame before the next one (counted from 0).
  std::int64_t Begin(std::int32_t i) const { return marks[(*turns)[static_cast<std::size_t>(i)]]; }
  std::int64_t End(std::int32_t i) const {
    return static_cast<std::int64_t>(marks[(*turns)[static_cast<std::size_t>(i) + 1]]) - 1;
  }
};

// Per-revolution peak-to-peak values p_i = swing x K into the value list
// (entries 1..n), their mean and spread. Returns the sum of the unscaled swings.
struct PerRevolution {
  double mean = 0.0;
  double deviation = 0.0;
  std::int64_t swingSum = 0;
};

PerRevolution ListRevolutions(const std::int16_t* signal, std::int32_t c, std::int64_t frames,
                              const Revolutions& rev, double k, double* valueList) {
  PerRevolution out;
  const std::int32_t n = rev.count;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int64_t swing = SwingCodes(signal, c, rev.Begin(i), rev.End(i), frames);
    out.swingSum += swing;
    valueList[1 + i] = static_cast<double>(swing) * k;
    sum += valueList[1 + i];
  }
  out.mean = sum / n;
  double sq = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sq += (valueList[1 + i] - out.mean) * (valueList[1 + i] - out.mean);
  out.deviation = std::sqrt(sq / n);
  valueList[0] = n;
  return out;
}

// Sum over the revolutions of the unscaled swings of channel c.
std::int64_t SumRevolutionSwings(const std::int16_t* signal, std::int32_t c, std::int64_t frames,
                                 const Revolutions& rev) {
  std::int64_t sum = 0;
  for (std::int32_t m = 0; m < rev.count; ++m) {
    sum += SwingCodes(signal, c, rev.Begin(m), rev.End(m), frames);
  }
  return sum;
}

}  // namespace

KELVORA_API std::int32_t AccountVolumeField(
    std::int32_t channel, const float* sensitivities, const std::int32_t* gainCodes,
    const std::int32_t* types, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
    std::int32_t selectEnd, const std::int16_t* signal, std::int32_t* maxValues, std::int32_t* meanValues,
    double* deviation, std::int32_t n, double* workRe, double* workIm, const double* spectrRe,
    const double* spectrIm, double freqStep, std::int32_t lines, double /*nominalRpm*/, std::int32_t fftSize,
    std::int32_t markCount, const std::int32_t* marks, double* valueList) {
  if (channel < 1 || channel > kChannels) return 0;
  const std::int32_t c = channel - 1;

  // 1. The mark window, the same one the spectrum used.
  kelvora::FindMarkWindow(viewBegin, viewEnd, selectBegin, selectEnd, markCount, marks);
  const kelvora::MarkWindow& window = kelvora::CurrentMarkWindow();
  // Peak-to-peak values are magnitudes: a negative sensitivity counts by
  // its size.
  const double sensitivity = std::fabs(static_cast<double>(sensitivities[c]));
  const double k = sensitivity != 0.0 ? kCodeStepMv / sensitivity / GainFactor(gainCodes[c]) : 0.0;

  const std::int64_t frames = std::clamp<std::int64_t>(n, 0, kMaxFrames);  // frames that may be read
  Revolutions rev;
  rev.count = window.revolutions;
  const std::vector<std::int32_t> turns = window.turns;  // the window is chosen again on this thread
  rev.turns = &turns;
  rev.marks = marks;
  const bool listed = window.paired && rev.count >= 2 && rev.count <= kelvora::kVolumeMaxRevolutions;
  // Swing over the window W0..W1 (frames counted from 1).
  const std::int64_t windowSwing = SwingCodes(signal, c, static_cast<std::int64_t>(window.begin) - 1,
                                              static_cast<std::int64_t>(window.end) - 1, frames);

  const std::int32_t type = types[c];
  if (type == kTypeRunout) {
    // 2. Runout: its peak-to-peak values go to index 1.
    if (listed) {
      const PerRevolution per = ListRevolutions(signal, c, frames, rev, k, valueList);
      // Overall swing: the first frame of the first revolution and every frame
      // after the first one of each revolution.
      const std::int64_t first =
          std::min<std::int64_t>(std::max<std::int64_t>(rev.Begin(0), 0), frames - 1);
      std::int32_t hi = first >= 0 ? CodeAt(signal, first, c) : 0;
      std::int32_t lo = hi;
      for (std::int32_t m = 0; m < rev.count; ++m) {
        const std::int64_t from = std::max<std::int64_t>(rev.Begin(m) + 1, 0);
        const std::int64_t to = std::min(rev.End(m), frames - 1);
        for (std::int64_t f = from; f <= to; ++f) {
          hi = std::max<std::int32_t>(hi, CodeAt(signal, f, c));
          lo = std::min<std::int32_t>(lo, CodeAt(signal, f, c));
        }
      }
      maxValues[1] = FixLng(static_cast<double>(hi - lo) * k);
      meanValues[1] = FixLng(per.mean);
      *deviation = per.deviation;
    } else {
      maxValues[1] = FixLng(static_cast<double>(windowSwing) * k);
      meanValues[1] = 0;
      *deviation = 0.0;
      valueList[0] = 0.0;
    }
    return 0;
  }

  if (type == kTypeVibroVelocity || type == kTypeVibroAcceleration) {
    // 4-5. Velocity as the RMS of a sine of that swing, acceleration as its amplitude.
    const double factor = type == kTypeVibroVelocity ? 0.5 * kRmsOfSine : 0.5;
    maxValues[0] = FixLng(static_cast<double>(windowSwing) * k * factor);
    if (rev.count == 1) {
      meanValues[0] = maxValues[0];
    } else {
      const double sum = static_cast<double>(SumRevolutionSwings(signal, c, frames, rev));
      meanValues[0] = FixLng(sum / rev.count * k * factor);
    }
    return 0;
  }

  if (type != kTypeVibroDisplacement) return 0;

  // Vibration displacement over the whole band.
  maxValues[0] = FixLng(static_cast<double>(windowSwing) * k);
  if (listed) {
    const PerRevolution per = ListRevolutions(signal, c, frames, rev, k, valueList);
    meanValues[0] = FixLng(static_cast<double>(per.swingSum) / rev.count * k);
    *deviation = per.deviation;
    valueList[rev.count + 1] = per.deviation;
  } else {
    meanValues[0] = maxValues[0];
    *deviation = 0.0;
    valueList[0] = 0.0;
  }

  // Bands: made once over the whole record (BandRecord.h), read over every frame of the view.
  const std::int64_t size = std::max<std::int32_t>(n, 0);
  const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(double);
  const kelvora::SpectrumSpan spanOf = kelvora::SpectrumSpanOf(window, marks, n, fftSize);
  const kelvora::MarkWindow& span = spanOf.window;
  const kelvora::SpectrumLayout layout =
      kelvora::SpectrumLayoutOf(span.begin, kelvora::LastSpectrumFrame(span), n, fftSize);
  const std::int64_t points = layout.points;
  const std::int64_t touched = std::min<std::int64_t>(std::max(lines, 0), size);
  for (std::int32_t b = 1; b <= kBands; ++b) maxValues[b] = meanValues[b] = kelvora::kVolumeNoValue;
  // The work arrays are left holding the spectrum again.
  if (size > 0) {
    std::memcpy(workRe, spectrRe, bytes);
    std::memcpy(workIm, spectrIm, bytes);
  }
  // No spectrum was taken (or no line spacing is known): no band has a value.
  if (size <= 0 || points <= 0 || touched < 2 || !(freqStep > 0.0) || !std::isfinite(freqStep)) return 0;
  // The spectrum's lines lie at k x rate / points: the rate per channel.
  const double rate = std::round(freqStep * static_cast<double>(points));
  const std::shared_ptr<const kelvora::bands::RecordBands> record =
      kelvora::bands::BandsOfRecord(signal, c, frames, rate, markCount, marks);
  if (record == nullptr) return 0;
  // The frames read: every frame of the view (or of the selection's part inside it).
  const kelvora::AnalysisFrames seen = kelvora::AnalysisFramesOf(viewBegin, viewEnd, selectBegin, selectEnd);
  // Not one frame of the record in view: nothing to read.
  if (seen.end < 1 || seen.begin > frames || seen.end < seen.begin) return 0;
  const double from =
      std::clamp<double>(static_cast<double>(seen.begin) - 1.0, 0.0, static_cast<double>(frames - 1));
  const double to =
      std::clamp<double>(static_cast<double>(seen.end) - 1.0, from, static_cast<double>(frames - 1));
  for (int b = 0; b < kBands; ++b) {
    if (!record->valued[b]) continue;
    maxValues[b + 1] = FixLng(record->Swing(b, from, to) * k);
    if (rev.count == 1) {
      meanValues[b + 1] = maxValues[b + 1];
    } else if (b == 0) {
      // The slow band: mean swing over the three thirds of the frames read.
      const double third = (to - from) / 3.0;
      double sum = 0.0;
      for (int s = 0; s < 3; ++s)
        sum += record->Swing(b, from + s * third, from + (s + 1) * third);
      meanValues[b + 1] = FixLng(sum / 3.0 * k);
    } else {
      // Mean swing per revolution of the mark window, each over its own frames.
      double sum = 0.0;
      for (std::int32_t m = 0; m < rev.count; ++m)
        sum += record->Swing(b, static_cast<double>(rev.Begin(m)), static_cast<double>(rev.End(m) + 1));
      meanValues[b + 1] = FixLng(sum / rev.count * k);
    }
    if (record->unresolved[b]) maxValues[b + 1] = meanValues[b + 1] = kelvora::kVolumeUnresolved;
  }
  return 0;
}

KELVORA_API double VolumeBandLeastSeconds(std::int32_t band, std::int32_t rate) {
  if (band < 1 || band > kBands || rate <= 0) return 0.0;
  const double r = static_cast<double>(rate);
  return static_cast<double>(kelvora::bands::LeastRecordFrames(band - 1, r)) / r;
}

KELVORA_API std::int64_t VolumeBandBytesKept() {
  return static_cast<std::int64_t>(kelvora::bands::KeptRecordBandBytes());
}

KELVORA_API std::int32_t VolumeBandRoomsGiveBack() {
  kelvora::bands::ReleaseBandRoom();
  kelvora::fft::ReleaseThreadWork();
  kelvora::fft::ReleaseOlderPlans();
  kelvora::RestShareCrew();
  malloc_trim(0);
  return 0;
}

KELVORA_API std::int32_t VolumeBandsHeld(const std::int16_t* signal, std::int32_t channel, std::int32_t frames,
                                         double rate, std::int32_t markCount, const std::int32_t* marks) {
  return kelvora::bands::HoldsRecordBands(signal, channel - 1, frames, rate, markCount, marks) ? 1 : 0;
}

KELVORA_API std::int64_t VolumeBandRoomsKept() { return static_cast<std::int64_t>(kelvora::bands::RoomsKept()); }

KELVORA_API std::uint64_t VolumeBandsDigest(std::int32_t on, const std::int16_t* signal, std::int32_t channel,
                                            std::int32_t frames, double rate, std::int32_t markCount,
                                            const std::int32_t* marks) {
  kelvora::bands::DigestBands(on != 0);
  if (on == 0) return 0;
  const std::shared_ptr<const kelvora::bands::RecordBands> bands =
      kelvora::bands::BandsOfRecord(signal, channel - 1, frames, rate, markCount, marks);
  return bands != nullptr ? bands->digest : 0;
}

KELVORA_API std::int32_t ShareCrewThreadsSet(std::int32_t threads) {
  kelvora::SetCrewThreads(threads);
  return 0;
}
