// Volume field: peak-to-peak values of one channel over the mark window.
#include "VolumeField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BandFilter.h"
#include "FftEngine.h"
#include "SampleScale.h"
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

// The revolutions of the mark window: marks firstMark..lastMark.
struct Revolutions {
  std::int32_t count = 1;
  std::int32_t firstMark = 0;
  std::int32_t lastMark = 0;
  const std::int32_t* marks = nullptr;
  // Frames of revolution i: marks[i] .. marks[i + 1] - 1 (counted from 0).
  std::int64_t Begin(std::int32_t i) const { return marks[i]; }
  std::int64_t End(std::int32_t i) const { return static_cast<std::int64_t>(marks[i + 1]) - 1; }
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
    const std::int32_t m = rev.firstMark + i;
    const std::int64_t swing = SwingCodes(signal, c, rev.Begin(m), rev.End(m), frames);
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
  for (std::int32_t m = rev.firstMark; m < rev.lastMark; ++m) {
    sum += SwingCodes(signal, c, rev.Begin(m), rev.End(m), frames);
  }
  return sum;
}

// Frame positions as indexes into a rebuilt band: `perFrame` elements per
// frame from frame `first` on (half to even).
struct RebuiltScale {
  std::int64_t first = 0;
  double perFrame = 0.0;
  std::int64_t Index(std::int64_t frame) const {
    return kelvora::CLng(static_cast<double>(frame - first) * perFrame);
  }
};

// The peak-to-peak of a rebuilt band over elements from..to (inclusive,
// from < to): its largest and smallest points, each moved to the top of
// the parabola through it and its two neighbours where both lie in the
// range (a point between the rebuilt ones is read as the band swings there).
double ReadSwing(const double* y, std::int64_t from, std::int64_t to) {
  std::int64_t top = from, bottom = from;
  for (std::int64_t i = from + 1; i <= to; ++i) {
    if (y[i] > y[top]) top = i;
    if (y[i] < y[bottom]) bottom = i;
  }
  auto vertex = [&](std::int64_t i) {
    if (i <= from || i >= to) return y[i];
    const double a = y[i - 1], b = y[i], c = y[i + 1];
    const double curve = a - 2.0 * b + c;
    if (curve == 0.0) return b;
    const double p = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    return b - 0.25 * (a - c) * p;
  };
  return vertex(top) - vertex(bottom);
}

// Rebuilds up to this many points may be as dense as the highest line asks.
constexpr std::int64_t kDenseRebuild = std::int64_t{1} << 16;

// Room for a rebuilt band longer than the work arrays, kept for the next call.
struct BandScratch {
  std::vector<double> re, im;
};
BandScratch& ScratchOfThisThread() {
  thread_local BandScratch scratch;
  return scratch;
}

// Two bands rebuilt in one inverse transform of `length` points: line k of
// the spectrum times band a's response in the real parts, times band b's in
// the imaginary ones (b null: none), k = 1..last; both go in as whole
// spectra of real signals (line k and its conjugate at length - k), so each
// comes back real, in its own part. The constant line is left out.
void PackBands(const double* spectrRe, const double* spectrIm, std::int64_t last, std::int64_t length,
               const std::vector<double>* aHigh, const std::vector<double>* aLow,
               const std::vector<double>* bHigh, const std::vector<double>* bLow, double* re, double* im) {
  std::memset(re, 0, static_cast<std::size_t>(length) * sizeof(double));
  std::memset(im, 0, static_cast<std::size_t>(length) * sizeof(double));
  auto response = [](const std::vector<double>* high, const std::vector<double>* low, std::int64_t k) {
    if (high == nullptr) return 0.0;
    const auto i = static_cast<std::size_t>(k);
    return (*high)[i] - (low != nullptr ? (*low)[i] : 0.0);
  };
  for (std::int64_t k = 1; k <= last; ++k) {
    const double ra = response(aHigh, aLow, k), rb = response(bHigh, bLow, k);
    const double ar = spectrRe[k] * ra, ai = spectrIm[k] * ra;
    const double zr = spectrRe[k] * rb, zi = spectrIm[k] * rb;
    re[k] = ar - zi;
    im[k] = ai + zr;
    re[length - k] = ar + zi;
    im[length - k] = zr - ai;
  }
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
  rev.firstMark = window.firstMark;
  rev.lastMark = window.lastMark;
  rev.marks = marks;
  const bool listed = rev.count >= 2 && rev.count <= kelvora::kVolumeMaxRevolutions;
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
          std::min<std::int64_t>(std::max<std::int64_t>(rev.Begin(rev.firstMark), 0), frames - 1);
      std::int32_t hi = first >= 0 ? CodeAt(signal, first, c) : 0;
      std::int32_t lo = hi;
      for (std::int32_t m = rev.firstMark; m < rev.lastMark; ++m) {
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

  // Bands: the spectrum's lines times each band's response, rebuilt by
  // an inverse transform, read over the span less each band's margin.
  const std::int64_t size = std::max<std::int32_t>(n, 0);
  const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(double);
  // The bands cover what the spectrum covers: the whole revolutions of the
  // window that the block holds (or the block's first frames).
  const kelvora::SpectrumSpan spanOf = kelvora::SpectrumSpanOf(window, marks, n, fftSize);
  const kelvora::MarkWindow& span = spanOf.window;
  const kelvora::SpectrumLayout layout =
      kelvora::SpectrumLayoutOf(span.begin, kelvora::LastSpectrumFrame(span), n, fftSize);
  const std::int64_t points = layout.points;
  const std::int64_t touched = std::min<std::int64_t>(std::max(lines, 0), size);
  for (std::int32_t b = 1; b <= kBands; ++b) maxValues[b] = meanValues[b] = kelvora::kVolumeNoValue;
  auto leaveSpectrum = [&] {
    // The work arrays are left holding the spectrum again.
    if (size > 0) {
      std::memcpy(workRe, spectrRe, bytes);
      std::memcpy(workIm, spectrIm, bytes);
    }
  };
  if (size <= 0 || points <= 0 || touched < 2 || !(freqStep > 0.0) || !std::isfinite(freqStep)) {
    // No spectrum was taken (or no line spacing is known): no band has a value.
    leaveSpectrum();
    return 0;
  }
  // The spectrum's lines lie at k x rate / points: the rate per channel.
  const double rate = std::round(freqStep * static_cast<double>(points));
  bool valued[kBands] = {};
  bool any = false;
  for (int b = 0; b < kBands; ++b) {
    valued[b] = points >= kelvora::bands::BandLeastFrames(b, rate);
    any = any || valued[b];
  }
  // The lines used: all the copies hold below half the points.
  const std::int64_t last = std::min(touched - 1, (points - 1) / 2);
  // The low-passes the bands need: the 1-Hz one for the slow and the middle
  // band, the 30-Hz and 200-Hz ones for the middle and the top band.
  const std::vector<double>* lowPass[kBands] = {};
  if (any && last >= 1) {
    if (valued[0] || valued[1]) lowPass[0] = kelvora::bands::LowPassLines(0, points, rate);
    lowPass[1] = kelvora::bands::LowPassLines(1, points, rate);
    lowPass[2] = lowPass[1] != nullptr ? kelvora::bands::LowPassLines(2, points, rate) : nullptr;
  }
  for (int b = 0; b < kBands; ++b) {
    const bool has = lowPass[b] != nullptr && (b == 0 || lowPass[b - 1] != nullptr);
    valued[b] = valued[b] && last >= 1 && has;
  }
  if (!valued[0] && !valued[1] && !valued[2]) {
    leaveSpectrum();
    return 0;
  }
  // A sine of amplitude A on a line holds A x points / 2 there; rebuilt
  // with its conjugate it swings 2 A x points.
  const double bandScale = k / static_cast<double>(points);

  // The rebuild runs over a power of two of no fewer points than the span's frames and of at least
  // 8 a cycle of the top band's highest frequency (its edge plus half the transition), at most
  // twice the points over a long span.
  const double topHz = kelvora::bands::kEdgeHz[2] + 0.5 * kelvora::bands::kTransitionHz[2];
  const std::int64_t topLine = std::min<std::int64_t>(last, static_cast<std::int64_t>(topHz / freqStep) + 1);
  const auto spanPoints =
      static_cast<std::int64_t>(kelvora::fft::CeilPowerOfTwo(static_cast<std::size_t>(points)));
  const auto dense =
      static_cast<std::int64_t>(kelvora::fft::CeilPowerOfTwo(static_cast<std::size_t>(8 * (topLine + 2))));
  const std::int64_t rebuilt = std::max(spanPoints, std::min(dense, std::max(2 * spanPoints, kDenseRebuild)));
  double* re = workRe;
  double* im = workIm;
  if (rebuilt > size) {
    BandScratch& scratch = ScratchOfThisThread();
    scratch.re.resize(static_cast<std::size_t>(rebuilt));
    scratch.im.resize(static_cast<std::size_t>(rebuilt));
    re = scratch.re.data();
    im = scratch.im.data();
  }
  // Element i of the rebuilt band is frame span.begin + i x points / rebuilt.
  const double perPoint = static_cast<double>(rebuilt) / static_cast<double>(points);
  const RebuiltScale scaleOf{span.begin, perPoint};

  // Bands 1 and 2 in one transform, band 3 in another.
  for (int pass = 0; pass < 2; ++pass) {
    const int a = pass == 0 ? 0 : 2;
    const int bBand = pass == 0 ? 1 : -1;
    if (!valued[a] && (bBand < 0 || !valued[bBand])) continue;
    const std::vector<double>* aHigh = valued[a] ? lowPass[a] : nullptr;
    const std::vector<double>* aLow = valued[a] && a > 0 ? lowPass[a - 1] : nullptr;
    const std::vector<double>* bHigh = bBand >= 0 && valued[bBand] ? lowPass[bBand] : nullptr;
    const std::vector<double>* bLow = bHigh != nullptr ? lowPass[bBand - 1] : nullptr;
    PackBands(spectrRe, spectrIm, last, rebuilt, aHigh, aLow, bHigh, bLow, re, im);
    kelvora::fft::Transform(re, im, static_cast<std::size_t>(rebuilt), true);
    for (const int b : {a, bBand}) {
      if (b < 0 || !valued[b]) continue;
      const double* y = b == a ? re : im;
      // The part read: the span less the band's margin at either end, where
      // the filter reaches only frames of the span.
      const auto margin = static_cast<double>(kelvora::bands::BandMargin(b, rate));
      const auto readFrom = static_cast<std::int64_t>(std::ceil(margin * perPoint));
      const auto readTo = std::min(
          rebuilt - 1,
          static_cast<std::int64_t>(std::floor((static_cast<double>(points - 1) - margin) * perPoint)));
      const double swing = ReadSwing(y, readFrom, readTo);
      maxValues[b + 1] = FixLng(swing * bandScale);
      if (rev.count == 1) {
        meanValues[b + 1] = maxValues[b + 1];
      } else if (b == 0) {
        // The slow band: mean swing over the three thirds of the part read.
        const std::int64_t third = (readTo - readFrom + 1) / 3;
        double sum = 0.0;
        for (std::int64_t s = 0; s < 3; ++s) {
          const std::int64_t from = readFrom + s * third;
          sum += ReadSwing(y, from, from + third - 1);
        }
        meanValues[b + 1] = FixLng(sum / 3.0 * bandScale);
      } else {
        // Mean swing per revolution, each over its own frames in the
        // rebuilt band's scale; only the revolutions of the part read count
        // (the band's maximum when none does).
        double sum = 0.0;
        std::int32_t counted = 0;
        for (std::int32_t m = span.firstMark; m < span.lastMark; ++m) {
          const std::int64_t from = scaleOf.Index(rev.Begin(m));
          const std::int64_t to = scaleOf.Index(rev.End(m) + 1) - 1;
          if (to > readTo || to <= from) break;
          if (from < readFrom) continue;
          sum += ReadSwing(y, from, to);
          ++counted;
        }
        meanValues[b + 1] = counted > 0 ? FixLng(sum / counted * bandScale) : maxValues[b + 1];
      }
    }
  }
  // The work arrays are left holding the spectrum again.
  leaveSpectrum();
  return 0;
}

KELVORA_API double VolumeBandLeastSeconds(std::int32_t band, std::int32_t rate) {
  if (band < 1 || band > kBands || rate <= 0) return 0.0;
  const double r = static_cast<double>(rate);
  return static_cast<double>(kelvora::bands::BandLeastFrames(band - 1, r)) / r;
}
