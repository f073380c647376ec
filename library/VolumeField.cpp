// Volume field: peak-to-peak values of one channel over the mark window.
#include "VolumeField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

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
constexpr double kPi = 3.14159265358979323846;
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

// Largest minus smallest of y over elements from..to (inclusive), clipped to
// 0..size-1; 0 for an empty range.
double SwingValues(const double* y, std::int64_t from, std::int64_t to, std::int64_t size) {
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, size - 1);
  if (to < from) return 0.0;
  const auto [lo, hi] = std::minmax_element(y + from, y + to + 1);
  return *hi - *lo;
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

// A band of the spectrum rebuilt twice in one inverse transform of
// `length` points: as its lines stand (real parts) and weighted (imaginary
// parts). The transform takes the window as one period, so a tone that
// does not hold whole cycles jumps where the period wraps, and the jump
// spreads over every line: rebuilt from its own lines alone, a band swings
// near the wrap with what belongs to its neighbours, and a tone a few lines
// inside it loses what spilled past its edge. Weighted by a Hann window over
// the period, (1 - cos) / 2, which takes both ends smoothly to 0, a tone
// keeps to its own line and the two beside it; on the lines that is three
// taps, Z[k] = X[k] / 2 - (X[k - 1] + X[k + 1]) / 4, the constant line left
// out (X[-1] = conj X[1]; lines from `touched` on are 0). Divided by the
// weight, the weighted band is the band's signal wherever the weight is not
// small. Both go in as whole spectra of real signals (line k and its
// conjugate at length - k), so each comes back real, in its own part; the
// band is lines keepFrom..keepTo below length / 2.
double RebuildBand(const double* spectrRe, const double* spectrIm, std::int64_t touched, std::int64_t size,
                   std::int64_t length, std::int64_t keepFrom, std::int64_t keepTo, double* workRe,
                   double* workIm) {
  std::memset(workRe, 0, static_cast<std::size_t>(size) * sizeof(double));
  std::memset(workIm, 0, static_cast<std::size_t>(size) * sizeof(double));
  auto re = [&](std::int64_t j) { return j == 0 || j >= touched ? 0.0 : spectrRe[j < 0 ? -j : j]; };
  auto im = [&](std::int64_t j) {
    return j == 0 || j >= touched ? 0.0 : j < 0 ? -spectrIm[-j] : spectrIm[j];
  };
  const std::int64_t last = std::min({keepTo, touched, (length - 1) / 2});
  double largest = 0.0;
  for (std::int64_t k = std::max<std::int64_t>(keepFrom, 0); k <= last; ++k) {
    // Line k of the plain band (a) and of the weighted one (z); the packed
    // line is a + i z, its mirror conj(a) + i conj(z).
    const double ar = re(k), ai = im(k);
    largest = std::max(largest, ar * ar + ai * ai);
    const double zr = 0.5 * re(k) - 0.25 * (re(k - 1) + re(k + 1));
    const double zi = 0.5 * im(k) - 0.25 * (im(k - 1) + im(k + 1));
    workRe[k] = ar - zi;
    workIm[k] = ai + zr;
    if (k > 0) {
      workRe[length - k] = ar + zi;
      workIm[length - k] = zr - ai;
    }
  }
  return std::sqrt(largest);
}

// One pass over a rebuilt band: the plain band's extremes over all of it
// and over elements from..to (from >= 1, to < length), and there the
// weighted band divided by the Hann weight sin^2(pi i / length) of each
// element i (in place), its extremes and its largest distance from the
// plain band. The sine walks on by the angle-sum rule, taken afresh every
// 1,024 elements.
struct BandReading {
  double plainWhole = 0.0, plain = 0.0, weighted = 0.0, apart = 0.0;
};
BandReading ReadBand(const double* plain, double* weighted, std::int64_t from, std::int64_t to,
                     std::int64_t length) {
  BandReading out;
  double lo = plain[from], hi = lo;
  for (std::int64_t i = 0; i < from; ++i) lo = std::min(lo, plain[i]), hi = std::max(hi, plain[i]);
  for (std::int64_t i = to + 1; i < length; ++i) lo = std::min(lo, plain[i]), hi = std::max(hi, plain[i]);
  double pLo = plain[from], pHi = pLo;
  double wLo = 1e300, wHi = -1e300, apart = 0.0;
  const double step = kPi / static_cast<double>(length);
  const double cosStep = std::cos(step), sinStep = std::sin(step);
  double s = 0.0, c = 1.0;
  for (std::int64_t i = from; i <= to; ++i) {
    if ((i - from) % 1024 == 0) {
      s = std::sin(step * static_cast<double>(i));
      c = std::cos(step * static_cast<double>(i));
    }
    const double w = weighted[i] / (s * s);
    weighted[i] = w;
    const double p = plain[i];
    pLo = std::min(pLo, p);
    pHi = std::max(pHi, p);
    wLo = std::min(wLo, w);
    wHi = std::max(wHi, w);
    apart = std::max(apart, std::fabs(w - p));
    const double next = s * cosStep + c * sinStep;
    c = c * cosStep - s * sinStep;
    s = next;
  }
  out.plain = pHi - pLo;
  out.plainWhole = std::max(hi, pHi) - std::min(lo, pLo);
  out.weighted = wHi - wLo;
  out.apart = apart;
  return out;
}

// A weighted band that swings more than this over the plain one holds a
// line that the weighting shares with the neighbouring band: a whole-cycle
// tone on the band's edge line, which the plain band holds exactly.
constexpr double kSharedEdgeLine = 1.1;

// The magnitude of line k of the spectrum weighted by the Hann window over
// the span: Z[k] = X[k] / 2 - (X[k - 1] + X[k + 1]) / 4, the constant line
// and the lines from `touched` on taken as 0 (X[-1] = conj X[1]).
double WeightedLine(const double* spectrRe, const double* spectrIm, std::int64_t touched, std::int64_t k) {
  auto re = [&](std::int64_t j) { return j == 0 || j >= touched ? 0.0 : spectrRe[j < 0 ? -j : j]; };
  auto im = [&](std::int64_t j) {
    return j == 0 || j >= touched ? 0.0 : j < 0 ? -spectrIm[-j] : spectrIm[j];
  };
  return std::hypot(0.5 * re(k) - 0.25 * (re(k - 1) + re(k + 1)),
                    0.5 * im(k) - 0.25 * (im(k - 1) + im(k + 1)));
}

// What the Hann weighting carries across the edges of the band of lines
// keepFrom..keepTo: the sum of the magnitudes of the weighted lines on
// either side of each edge (none below a band that starts at line 0).
double EdgeSpill(const double* spectrRe, const double* spectrIm, std::int64_t touched, std::int64_t keepFrom,
                 std::int64_t keepTo) {
  double sum = WeightedLine(spectrRe, spectrIm, touched, keepTo) +
               WeightedLine(spectrRe, spectrIm, touched, keepTo + 1);
  if (keepFrom > 0) sum += WeightedLine(spectrRe, spectrIm, touched, keepFrom);
  // Weighted line 1 holds a quarter of the constant line the mean took off
  // (the weight times the mean, lines 0 and 1 alone), which crosses no edge.
  if (keepFrom > 2) sum += WeightedLine(spectrRe, spectrIm, touched, keepFrom - 1);
  return sum;
}

// True when line k holds a tone of whole cycles over the span that is (about)
// the band's largest line: the lines beside it all but empty. The weighting
// shares such a line with the next band; the plain band holds it exactly.
bool WholeCycleEdgeLine(const double* spectrRe, const double* spectrIm, std::int64_t touched, std::int64_t k,
                        double largest) {
  auto magnitude = [&](std::int64_t j) {
    return j <= 0 || j >= touched ? 0.0 : std::hypot(spectrRe[j], spectrIm[j]);
  };
  const double line = magnitude(k);
  return line > 0.0 && line >= 0.5 * largest && magnitude(k - 1) + magnitude(k + 1) < 0.05 * line;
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

// A band is read where what crossed its edges, divided by the weight, stays
// under this part of what its largest line alone swings; the weight read
// down to is never below kLeastWeight (all but 3.2 % of the span at either
// end) nor above 0.25 (the middle two thirds).
constexpr double kSpillPart = 0.02;
constexpr double kLeastWeight = 0.01;
// A band that swings under this part of the window's swing is taken as
// swinging that much where its own swing is the measure of an error.
constexpr double kQuietBand = 0.5;
// The plain and the weighted band agree to within this part of the band's
// swing where both hold: the band holds whole cycles.
constexpr double kWholeCycles = 0.002;
// A jump at the wrap, band-limited, swings by at most this much of itself.
constexpr double kSteadyWrap = 1.5;

// Rebuilds up to this many points may be as dense as the highest line asks.
constexpr std::int64_t kDenseRebuild = std::int64_t{1} << 16;

// The frequency a band's span must hold one whole cycle of (Hz): the slow
// band's upper edge, the other bands' lower edges.
constexpr double kResolvingEdgeHz[kBands] = {1.0, 1.0, 30.0};

// Room for a rebuilt band longer than the work arrays, kept for the next call.
struct BandScratch {
  std::vector<double> re, im;
};
BandScratch& ScratchOfThisThread() {
  thread_local BandScratch scratch;
  return scratch;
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

  // 3.1-3.2 Vibration displacement over the whole band.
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

  // 3.3 Bands rebuilt from the spectrum by an inverse transform.
  const std::int64_t size = std::max<std::int32_t>(n, 0);
  const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(double);
  // A sine of amplitude A on a line of the spectrum holds A x points / 2
  // there, points being the length the spectrum was transformed over; the
  // rebuilt band, the inverse transform of its lines and their conjugates,
  // then swings 2 A x points.
  // The bands cover what the spectrum covers: the whole revolutions of the
  // window that the block holds.
  const kelvora::SpectrumSpan spanOf = kelvora::SpectrumSpanOf(window, marks, n, fftSize);
  const kelvora::MarkWindow& span = spanOf.window;
  const kelvora::SpectrumLayout layout =
      kelvora::SpectrumLayoutOf(span.begin, kelvora::LastSpectrumFrame(span), n, fftSize);
  const std::int64_t points = layout.points;
  const std::int64_t touched = std::min<std::int64_t>(std::max(lines, 0), size);
  if (size <= 0 || points <= 0 || touched < 2 || !(freqStep > 0.0) || !std::isfinite(freqStep)) {
    // No spectrum was taken (or no line spacing is known): no band can be
    // rebuilt, and none is given a value. The work arrays still end up
    // holding the spectrum.
    for (std::int32_t b = 1; b <= kBands; ++b) maxValues[b] = meanValues[b] = kelvora::kVolumeNoValue;
    if (size > 0) {
      std::memcpy(workRe, spectrRe, bytes);
      std::memcpy(workIm, spectrIm, bytes);
    }
    return 0;
  }
  const double bandScale = k / static_cast<double>(points);

  // Band limits in lines: keep..keepEnd of each band.
  const std::int64_t line1 = FixLng(1.0 / freqStep);
  const std::int64_t line30 = FixLng(30.0 / freqStep);
  const std::int64_t line200 = FixLng(200.0 / freqStep);
  const std::int64_t keepFrom[kBands] = {0, line1 + 1, line30 + 1};
  const std::int64_t keepTo[kBands] = {line1, line30, line200};
  // The rebuild runs over a power of two of no fewer points than the
  // span's frames, and of at least 16 a cycle of the bands' (and their
  // weighting's) highest line, so that a swing read from its points misses
  // a peak by under 2 % at low rates; over a long span (many cycles, whose
  // points come near every peak) that takes at most twice the points.
  const std::int64_t top = std::min<std::int64_t>(line200 + 1, touched - 1);
  const auto spanPoints =
      static_cast<std::int64_t>(kelvora::fft::CeilPowerOfTwo(static_cast<std::size_t>(points)));
  const auto dense =
      static_cast<std::int64_t>(kelvora::fft::CeilPowerOfTwo(static_cast<std::size_t>(8 * (top + 2))));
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
  // The rebuilt signal's `rebuilt` elements hold the time the transformed
  // points covered, from the span's first frame on: frame f is element
  // (f - W0) x rebuilt / covered.
  const RebuiltScale scaleOf{
      span.begin, static_cast<double>(rebuilt) / kelvora::CoveredFrames(span.end - span.begin + 1, layout)};

  // Over whole revolutions the rotation and its harmonics lie on lines, and
  // below a band's first line lies only the mean: a band that holds a line
  // is measured. Otherwise a band is measured only over a span holding at
  // least one whole cycle of its resolving edge: shorter, what lies below
  // the band cannot be told from what lies in it.
  const bool overRevolutions = span.paired && spanOf.wholeRevolutions;
  double steady = -1.0;  // the signal's swing over the span's middle two thirds, once needed
  for (std::int32_t b = 1; b <= kBands; ++b) {
    const std::int64_t last = std::min(keepTo[b - 1], touched - 1);
    const bool resolved = last >= std::max<std::int64_t>(keepFrom[b - 1], 1) &&
                          (overRevolutions || freqStep <= kResolvingEdgeHz[b - 1] * (1.0 + 1e-9));
    if (!resolved) {
      maxValues[b] = meanValues[b] = kelvora::kVolumeNoValue;
      continue;
    }
    // A band whose first line is line 1 (only the mean lies below it) holds
    // the weighted mean that its lines make too.
    const std::int64_t firstLine = keepFrom[b - 1] == 1 ? 0 : keepFrom[b - 1];
    const double largest =
        RebuildBand(spectrRe, spectrIm, touched, rebuilt, rebuilt, firstLine, last, re, im);
    kelvora::fft::Transform(re, im, static_cast<std::size_t>(rebuilt), true);
    // How far toward the ends the weighted band holds: divided by the
    // weight, what the weighting carried across the band's edges grows as
    // the weight falls, so the band is read where that stays under a small
    // part of what its largest line alone swings. What crosses an edge lies
    // on the weighted lines beside it.
    const double spill = 4.0 * EdgeSpill(spectrRe, spectrIm, touched, firstLine, last);
    const double lineSwing = 4.0 * largest;
    const double least =
        lineSwing > 0.0 ? std::clamp(spill / (kSpillPart * lineSwing), kLeastWeight, 0.25) : 0.25;
    const std::int64_t end = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(
               std::ceil(static_cast<double>(rebuilt) * std::asin(std::sqrt(least)) / std::numbers::pi)));
    std::int64_t readFrom = end, readTo = rebuilt - end - 1;
    const BandReading reading = ReadBand(re, im, readFrom, readTo, rebuilt);
    const double plainWhole = reading.plainWhole, plain = reading.plain, weighted = reading.weighted;
    // (A band that swings under a small part of the window's swing holds no
    // such line worth the name.)
    const double quiet = kQuietBand * static_cast<double>(windowSwing) * static_cast<double>(points);
    const bool useWeighted =
        (weighted <= kSharedEdgeLine * plain || weighted - plain <= kSpillPart * quiet) &&
        !WholeCycleEdgeLine(spectrRe, spectrIm, touched, last, largest) &&
        !(firstLine > 1 && WholeCycleEdgeLine(spectrRe, spectrIm, touched, firstLine, largest));
    const double* y = useWeighted ? im : re;
    if (!useWeighted) {
      // The plain band holds a whole-cycle line exactly, wrap and all.
      readFrom = 0;
      readTo = rebuilt - 1;
    }
    double swing = useWeighted ? weighted : plainWhole;
    if (useWeighted && plainWhole > weighted) {
      // The ends left unread may hold what the signal does not keep up
      // (a shock, the end of a run-up): the plain band reads them, and
      // whatever steady content there is leaks into it at the wrap, where
      // it jumps by no more than its swing, by less than that swing with
      // the band's overshoot. The plain band is read whole where it swings
      // past the weighted reading by more than that, for the signal's own
      // swing over the middle two thirds.
      if (steady < 0.0) {
        const double middle = static_cast<double>(span.end - span.begin) / 6.0;
        const auto first = static_cast<std::int64_t>(span.begin - 1 + middle);
        const auto lastFrame = static_cast<std::int64_t>(span.begin - 1 + 5.0 * middle);
        steady = static_cast<double>(SwingCodes(signal, c, first, lastFrame, frames)) *
                 static_cast<double>(points);
      }
      if (plainWhole - weighted > kSteadyWrap * steady) {
        y = re;
        readFrom = 0;
        readTo = rebuilt - 1;
        swing = plainWhole;
      }
    }
    // Line 1 makes one cycle over the span: read over less than the whole
    // of it, it may swing less than it does. Where what it may lose is more
    // than a small part of the band's swing, the band has no value (a band
    // that swings under half the window's swing counts as swinging that).
    if (y == im && firstLine <= 1 && readTo - readFrom + 1 < rebuilt &&
        reading.apart <= kWholeCycles * std::max(swing, quiet)) {
      // The plain band agrees with the weighted one where that is read: it
      // holds whole cycles over the span, and holds them exactly to its
      // ends.
      y = re;
      readFrom = 0;
      readTo = rebuilt - 1;
      swing = plainWhole;
    }
    if (y == im && firstLine <= 1 && readTo - readFrom + 1 < rebuilt) {
      const double covered = static_cast<double>(readTo - readFrom + 1) / static_cast<double>(rebuilt);
      // Its amplitude as both the plain and the weighted line give it: the
      // same for a tone on the line; a tone lines away spills far less into
      // the weighted one, a tone on line 2 only into the weighted one.
      const double amplitude = std::min(2.0 * std::hypot(spectrRe[1], spectrIm[1]),
                                        4.0 * WeightedLine(spectrRe, spectrIm, touched, 1));
      const double scale = std::max(swing, quiet);
      if (amplitude * (1.0 + std::cos(std::numbers::pi * covered)) > kSpillPart * scale) {
        maxValues[b] = meanValues[b] = kelvora::kVolumeNoValue;
        continue;
      }
    }
    maxValues[b] = FixLng(swing * bandScale);

    if (rev.count == 1) {
      meanValues[b] = maxValues[b];
    } else if (b == 1) {
      // The slow band: mean swing over three stretches a third of the
      // rebuilt signal long, from a sixth, a third and a half of it.
      const std::int64_t third = rebuilt / 3;
      double sum = 0.0;
      for (std::int64_t s = 0; s < 3; ++s) {
        const std::int64_t from = rebuilt / 6 + s * (third / 2);
        sum += SwingValues(y, from, std::min(from + third - 1, readTo), rebuilt);
      }
      meanValues[b] = FixLng(sum / 3.0 * bandScale);
    } else {
      // Mean swing per revolution, each over its own frames in the rebuilt
      // signal's scale; only the revolutions read whole count (the band's
      // maximum when none is).
      // The weighted band's revolutions are those of its middle two thirds,
      // as the slow band's stretches are.
      const std::int64_t meanFrom = y == im ? std::max(readFrom, rebuilt / 6) : readFrom;
      const std::int64_t meanTo = y == im ? std::min(readTo, rebuilt - rebuilt / 6 - 1) : readTo;
      double sum = 0.0;
      std::int32_t counted = 0;
      for (std::int32_t m = span.firstMark; m < span.lastMark; ++m) {
        const std::int64_t from = scaleOf.Index(rev.Begin(m));
        const std::int64_t to = scaleOf.Index(rev.End(m) + 1) - 1;
        if (to > meanTo || to < from) break;
        if (from < meanFrom) continue;
        sum += SwingValues(y, from, to, rebuilt);
        ++counted;
      }
      meanValues[b] = counted > 0 ? FixLng(sum / counted * bandScale) : maxValues[b];
    }
  }
  // 3.4 The work arrays are left holding the spectrum again.
  std::memcpy(workRe, spectrRe, bytes);
  std::memcpy(workIm, spectrIm, bytes);
  return 0;
}
