// Band values, the spectrum and the first harmonic of one sine at a time
// against its closed form, over the windows, FFT blocks and phase marks a
// user reaches: the spectrum's peak line, the band that holds the tone,
// (where the block holds the whole window) the band's maximum and mean per
// revolution, and the first harmonic's amplitude and phase whatever the
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kAmplitude = 2000.0;  // codes; 4,000 units peak to peak at one unit per code
constexpr double kBandEdges[4] = {0.0, 1.0, 30.0, 200.0};

// One view of a record: n frames at `rate` Hz, the view and the selection
// (frames from 1, 0 = none), a phase mark every `markEvery` frames from
// frame 1 (0 = no marks).
struct Scene {
  const char* name;
  std::int32_t n, rate, viewBegin, viewEnd, selectBegin, selectEnd, markEvery;
  std::vector<std::int32_t> blocks;
};

// The analysis window as the program's rule has it: the bounds from the
// view and the selection, then the first mark in [lo, hi) to the last one
// in (lo, hi], or the bounds themselves.
struct Window {
  std::int64_t w0, w1;
  std::vector<std::int64_t> marks;  // the window's marks, first to last
};

Window WindowOf(const Scene& s, const std::vector<std::int32_t>& marks) {
  std::int64_t lo = s.viewBegin, hi = s.viewEnd;
  if (s.selectBegin > lo) lo = s.selectBegin;
  if (s.selectEnd > 0 && s.selectEnd < hi) hi = s.selectEnd;
  Window w{lo, hi, {}};
  for (const std::int32_t m : marks)
    if (m >= lo && m <= hi) w.marks.push_back(m);
  if (w.marks.size() >= 2) {
    w.w0 = w.marks.front();
    w.w1 = w.marks.back();
  } else {
    w.marks.clear();
  }
  return w;
}

// The sine's swing (largest minus smallest) over frames from..to.
double SineSwing(double hz, double rate, double phase, std::int64_t w0, std::int64_t from, std::int64_t to) {
  double lo = 1e300, hi = -1e300;
  for (std::int64_t f = from; f <= to; ++f) {
    const double x = kAmplitude * std::sin(kTwoPi * hz * static_cast<double>(f - w0) / rate + phase);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi - lo;
}

// The band (1..3) a frequency lies in, counting the edges as the lines do.
int BandOf(double hz) {
  for (int b = 1; b <= 3; ++b)
    if (hz <= kBandEdges[b]) return b;
  return 0;
}

// Lines of the step from the tone to the nearest edge of its band.
double LinesFromEdges(double hz, double step) {
  const int b = BandOf(hz);
  return std::min(hz - kBandEdges[b - 1], kBandEdges[b] - hz) / step;
}

// The declared transitions: 0.6, 6 and 20 Hz wide, centred on 1, 30 and
// 200 Hz. A tone within one reads partly in either band beside it.
bool InTransition(double hz) {
  constexpr double kWidth[4] = {0.0, 0.6, 6.0, 20.0};
  for (int e = 1; e <= 3; ++e)
    if (std::fabs(hz - kBandEdges[e]) <= 0.5 * kWidth[e]) return true;
  return false;
}

// Frames band b leaves unread at either end of what it reads: none (every
// frame of the view is read).
std::int64_t MarginOf(int, double) { return 0; }

// True when a record of `frames` frames has a value in band b by the rule
// (a cycle of the band's lower edge).
bool HasValue(int b, double rate, std::int64_t frames) {
  return static_cast<double>(frames) >=
         VolumeBandLeastSeconds(b, static_cast<std::int32_t>(rate)) * rate - 1e-6;
}

// A band's mean as measured over the part read (the span of `points`
// frames from w0 less the band's margin at either end): for the slow band
// the mean swing over the three thirds of it; for the others the mean
// swing of the revolutions that lie in it (the swing over the part read
// when none does, or without marks).
double ExpectedMean(double hz, double rate, double phase, const Window& w, int band, std::int64_t points) {
  const std::int64_t margin = MarginOf(band, rate);
  const std::int64_t from = w.w0 + margin, to = w.w0 + points - 1 - margin;
  const double whole = SineSwing(hz, rate, phase, w.w0, from, to);
  if (w.marks.empty()) return whole;
  if (band == 1) {
    double sum = 0.0;
    const std::int64_t third = (to - from + 1) / 3;
    for (int s = 0; s < 3; ++s)
      sum += SineSwing(hz, rate, phase, w.w0, from + s * third, from + (s + 1) * third - 1);
    return sum / 3.0;
  }
  double sum = 0.0;
  int counted = 0;
  for (std::size_t m = 0; m + 1 < w.marks.size(); ++m) {
    if (w.marks[m] < from || w.marks[m + 1] > to + 1) continue;
    sum += SineSwing(hz, rate, phase, w.w0, w.marks[m], w.marks[m + 1] - 1);
    ++counted;
  }
  return counted > 0 ? sum / counted : whole;
}

struct Arrays {
  std::vector<std::int16_t> codes;
  std::vector<double> re, im, reCopy, imCopy, amplitude, workRe, workIm;
  std::array<float, 32> ku{};
  std::array<std::int32_t, 32> gain{}, types{}, zero{};
};

}  // namespace

TEST(BandValues, OneToneAtATimeOverWindowsBlocksAndMarks) {
  constexpr std::int32_t kRate = 4096, kN = 65536, kBig = 1048576;
  const std::vector<std::int32_t> every = {0, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
  const std::vector<std::int32_t> fewBig = {kBig, 131072, 8192, 0};
  const Scene scenes[] = {
      {"whole", kN, kRate, 1, kN, 0, 0, 0, every},
      {"zoom 2:1", kN, kRate, 1, kN / 2, 0, 0, 0, every},
      {"zoom 4:1", kN, kRate, kN / 4 + 1, kN / 2, 0, 0, 0, every},
      {"2^14 + 1 frames", kN, kRate, 1, 16385, 0, 0, 0, every},
      {"odd", kN, kRate, 1001, 1001 + 24576, 0, 0, 0, every},
      {"selection", kN, kRate, 1, kN, 20000, 20000 + 16384, 0, every},
      {"to the record's end", kN, kRate, kN - 30000, kN, 0, 0, 0, every},
      {"whole 1:2", kN, kRate / 2, 1, kN, 0, 0, 0, every},
      {"whole 1:8", kN, kRate / 8, 1, kN, 0, 0, 0, every},
      {"whole, marks", kN, kRate, 1, kN, 0, 0, 1000, every},
      {"zoom 4:1, marks", kN, kRate, kN / 4 + 1, kN / 2, 0, 0, 1000, every},
      {"selection, marks", kN, kRate, 1, kN, 20000, 20000 + 16384, 1000, every},
      {"to the end, marks", kN, kRate, kN - 30000, kN, 0, 0, 1000, every},
      {"2^20 whole, marks", kBig, kRate / 2, 1, kBig, 0, 0, 819, fewBig},
      {"2^20 zoom, marks", kBig, kRate / 2, 1, 16384, 0, 0, 819, fewBig},
  };
  // Tones: well inside each band and two lines (of the whole window's
  // step) inside its edges.
  Arrays a;
  a.ku.fill(1.25f);  // one unit per code
  a.types[0] = 1;    // vibration displacement
  std::int64_t checkedMeans = 0, checkedDominance = 0;
  for (const Scene& s : scenes) {
    std::vector<std::int32_t> marks;
    for (std::int32_t m = 1; s.markEvery > 0 && m <= s.n; m += s.markEvery) marks.push_back(m);
    const Window w = WindowOf(s, marks);
    const std::int64_t length = w.w1 - w.w0 + 1;
    const double step0 = static_cast<double>(s.rate) / static_cast<double>(length);
    const double inside[3] = {0.5, 10.0, 100.0};
    std::vector<double> tones;
    for (int b = 0; b < 3; ++b) {
      // Whole cycles over the window: a line of the whole window's step.
      tones.push_back(std::round(inside[b] / step0) * step0);
      tones.push_back((std::ceil(kBandEdges[b] / step0 + 1e-9) + 2.0) * step0);
      tones.push_back((std::floor(kBandEdges[b + 1] / step0 + 1e-9) - 2.0) * step0);
    }
    const double phase = 0.3;
    for (const double hz : tones) {
      if (hz <= 2.0 * step0 - 1e-9) continue;  // not two cycles over the window
      a.codes.assign(static_cast<std::size_t>(s.n) * 32, 0);
      for (std::int64_t f = 1; f <= s.n; ++f)
        a.codes[static_cast<std::size_t>(f - 1) * 32] = static_cast<std::int16_t>(
            std::lround(kAmplitude * std::sin(kTwoPi * hz * static_cast<double>(f - w.w0) / s.rate + phase)));
      const int band = BandOf(hz);
      for (const std::int32_t block : s.blocks) {
        SCOPED_TRACE(testing::Message()
                     << s.name << ", N " << s.n << ", tone " << hz << " Hz, block " << block);
        const std::size_t room = static_cast<std::size_t>(std::max(s.n, kBig / 2));
        for (auto* v : {&a.re, &a.im, &a.reCopy, &a.imCopy, &a.workRe, &a.workIm}) v->assign(room, 0.0);
        a.amplitude.assign(room / 2, 0.0);
        double step = -1.0;
        std::int32_t lines = -1, maximum = 0;
        const auto markCount = static_cast<std::int32_t>(marks.size());
        const std::int32_t* markData = marks.empty() ? nullptr : marks.data();
        AccountSpectrFull(a.re.data(), a.im.data(), a.reCopy.data(), a.imCopy.data(), a.amplitude.data(),
                          s.selectBegin, s.selectEnd, s.viewBegin, s.viewEnd, kBig, s.n, a.codes.data(), 1,
                          a.zero.data(), a.types.data(), 1, block, &step, s.rate, &lines, &maximum,
                          a.ku.data(), markCount, markData, 1, nullptr);
        std::array<std::int32_t, 4> maxV{}, meanV{};
        std::array<double, 1002> list{};
        double sko = 0.0;
        AccountVolumeField(1, a.ku.data(), a.gain.data(), a.types.data(), s.viewBegin, s.viewEnd,
                           s.selectBegin, s.selectEnd, a.codes.data(), maxV.data(), meanV.data(), &sko, s.n,
                           a.workRe.data(), a.workIm.data(), a.reCopy.data(), a.imCopy.data(), step, lines,
                           0.0, block, markCount, markData, list.data());
        EXPECT_NEAR(maxV[0], 2.0 * kAmplitude, 0.01 * 2.0 * kAmplitude);
        if (block == 0) {
          // No spectrum: the bands carry no value, never a measured 0.
          for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(maxV[b], kelvora::kVolumeNoValue) << "band " << b;
            EXPECT_EQ(meanV[b], kelvora::kVolumeNoValue) << "band " << b;
          }
          continue;
        }
        if (hz < 2.0 * step) continue;  // the tone is not two cycles over the block's time
        // The spectrum's peak line (amplitude k - 1 holds line k).
        const std::int32_t written =
            std::min<std::int32_t>(lines, std::min<std::int32_t>(block, 1 << 30) / 2) - 1;
        ASSERT_GT(written, 1);
        const auto peak = std::max_element(a.amplitude.begin(), a.amplitude.begin() + written);
        const double peakHz = static_cast<double>(peak - a.amplitude.begin() + 1) * step;
        EXPECT_NEAR(peakHz, hz, step * 1.0001);
        if (LinesFromEdges(hz, step) < 2.0 || InTransition(hz)) continue;
        // A band over a span shorter than the rule asks has no value.
        const std::int64_t points = length;
        EXPECT_EQ(maxV[band] != kelvora::kVolumeNoValue, HasValue(band, s.rate, s.n)) << "band " << band;
        if (maxV[band] == kelvora::kVolumeNoValue) continue;
        // A slow tone the part read holds less than a cycle of reads its
        // swing there, less than its whole swing.
        if (band == 1 && hz * static_cast<double>(points - 2 * MarginOf(1, s.rate)) < s.rate) {
          EXPECT_LE(maxV[band], 1.02 * 2.0 * kAmplitude);
          continue;
        }
        ++checkedDominance;
        for (int b = 1; b <= 3; ++b) {
          if (b == band) continue;
          EXPECT_GT(maxV[band], maxV[b]) << "band " << b;
        }
        if (block < length) continue;  // a cut tone leaks into its neighbours
        // The whole window transformed: the band's maximum and mean.
        const double tolerance = 0.02;
        const double expectedMax = 2.0 * kAmplitude;
        EXPECT_NEAR(maxV[band], expectedMax, tolerance * expectedMax) << "band " << band;
        const double expectedMean = ExpectedMean(hz, s.rate, phase, w, band, points);
        EXPECT_NEAR(meanV[band], expectedMean, tolerance * expectedMax) << "band " << band << " mean";
        ++checkedMeans;
      }
    }
  }
  // The table reaches every kind of check.
  EXPECT_GT(checkedDominance, 120);  // (short blocks: no value, by the rule checked above)
  EXPECT_GT(checkedMeans, 60);
}

namespace {

// What the program takes from channel 1 (displacement, one unit per code,
// so a sine of amplitude A reads 2A): the spectrum over the mark window,
// the volume field's band values, then the first harmonic and probe 1 from
// that spectrum.
struct Measured {
  std::array<std::int32_t, 4> maxV{}, meanV{};
  double step = -1.0;
  float amplitude = 0.0f, probe = 0.0f;
  std::int32_t phase = 0, probePhase = 0;
};

Measured Measure(const std::vector<std::int16_t>& codes, std::int32_t n, std::int32_t rate,
                 std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t block,
                 const std::vector<std::int32_t>& marks, double rotationHz = 0.0, double probeHz = -1.0) {
  Arrays a;
  a.ku.fill(1.25f);
  a.types[0] = 1;
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1 << 19));
  for (auto* v : {&a.re, &a.im, &a.reCopy, &a.imCopy, &a.workRe, &a.workIm}) v->assign(room, 0.0);
  a.amplitude.assign(room / 2, 0.0);
  Measured r;
  std::int32_t lines = -1, maximum = 0, revolutions = -1;
  const auto markCount = static_cast<std::int32_t>(marks.size());
  const std::int32_t* markData = marks.empty() ? nullptr : marks.data();
  AccountSpectrFull(a.re.data(), a.im.data(), a.reCopy.data(), a.imCopy.data(), a.amplitude.data(), 0, 0,
                    viewBegin, viewEnd, 1 << 20, n, codes.data(), 1, a.zero.data(), a.types.data(), 1, block,
                    &r.step, rate, &lines, &maximum, a.ku.data(), markCount, markData, 1, &revolutions);
  std::array<double, 1002> list{};
  double sko = 0.0;
  AccountVolumeField(1, a.ku.data(), a.gain.data(), a.types.data(), viewBegin, viewEnd, 0, 0, codes.data(),
                     r.maxV.data(), r.meanV.data(), &sko, n, a.workRe.data(), a.workIm.data(),
                     a.reCopy.data(), a.imCopy.data(), r.step, lines, 0.0, block, markCount, markData,
                     list.data());
  std::array<float, 65> amp{};
  std::array<std::int32_t, 65> phase{};
  std::vector<float> probes(32 * 64, -1.0f), found(32 * 64, 0.0f);
  probes[0] = static_cast<float>(probeHz);
  AccountProbe(1, n / 2, amp.data(), phase.data(), probes.data(), found.data(), a.types.data(), a.gain.data(),
               rotationHz, r.step, a.amplitude.data(), a.reCopy.data(), a.imCopy.data(), revolutions);
  r.amplitude = amp[0];
  r.phase = phase[0];
  r.probe = amp[1];
  r.probePhase = phase[1];
  return r;
}

}  // namespace

// Single tones three lines or more (of the spectrum's step) from their
// band's edges and beyond the edges' transitions, with and without phase
// marks, holding whole cycles over the window or not: where the span is as
// long as the band asks, a tone reads within 3 % of its swing in its own
// band (the maximum; the mean against the same sine's swings over the
// stretches or revolutions read) and under 5 % of it in either other band,
// maximum and mean; over a shorter span the band has no value. First the
// cases of a tone that spilled over: 47.3 Hz over a whole record of 40,000
// frames at 2,677 Hz, and tones just under 30 Hz over 3, 8 and 31
// revolutions; then random tones; last the rotation tone of a
// one-revolution record (no value in its band: a quarter of a second).
TEST(BandValues, SingleTonesAwayFromTheEdgesStayInTheirBand) {
  struct Case {
    std::int32_t rate, n;
    double rotationHz;  // 0: no marks
    double hz, amplitude, phase;
  };
  std::vector<Case> cases = {{2677, 40000, 0.0, 47.3, 2000.0, 0.3},
                             {2677, 3 * 2677 + 10, 1.0, 26.5, 2000.0, 1.1},
                             {2677, 8 * 1338 + 10, 2.0, 25.0, 2000.0, 2.0},
                             {2677, 31 * 535 + 10, 5.0, 20.0, 2000.0, 0.7}};
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  while (cases.size() < 100) {
    Case c;
    c.rate = gen() % 2 == 0 ? 2677 : 4096;
    c.n = 20000 + static_cast<std::int32_t>(gen() % 70000);
    c.rotationHz = gen() % 2 == 0 ? 0.0 : 0.8 + 3.0 * unit(gen);
    // The window's step: the record without marks, about a revolution less
    // with them (set right below from the marks themselves).
    const double length = c.rotationHz > 0.0 ? c.n - c.rate / c.rotationHz : c.n;
    const double step = c.rate / length;
    const int band = 1 + static_cast<int>(gen() % 3);
    const double lo = kBandEdges[band - 1] + 3.5 * step, hi = kBandEdges[band] - 3.5 * step;
    if (hi <= lo) continue;
    c.hz = lo + (hi - lo) * unit(gen);
    // Beyond the transitions, and for the slow band a cycle within the
    // part read (the span less 2.25 s at either end).
    if (InTransition(c.hz) || (band == 1 && c.hz * (length / c.rate - 4.5) < 1.0)) continue;
    c.amplitude = 500.0 + 2500.0 * unit(gen);
    c.phase = kTwoPi * unit(gen);
    cases.push_back(c);
    if (gen() % 2 == 0) cases.back().hz = -c.hz;  // whole cycles over the window: placed below
  }
  // A record of exactly one revolution at 4 Hz: the rotation tone, one
  // whole cycle over the window, at four lags.
  for (const double lag : {0.0, 0.25, 0.5, 0.75})
    cases.push_back({2677, 2677 / 4 + 10, 4.0, -4.0, 1000.0, lag * kTwoPi / 2.0});
  int checked = 0;
  for (Case c : cases) {
    std::vector<std::int32_t> marks;
    for (double m = 1.0; c.rotationHz > 0.0 && m <= c.n; m += c.rate / c.rotationHz)
      marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    Window w{1, c.n, {}};
    if (marks.size() >= 2) w = {marks.front(), marks.back(), {marks.begin(), marks.end()}};
    // Over marks the spectrum is the revolutions, frames w0..w1 - 1.
    const double step =
        static_cast<double>(c.rate) / static_cast<double>(w.w1 - w.w0 + (w.marks.empty() ? 1 : 0));
    const bool whole = c.hz < 0.0;
    if (whole) c.hz = std::round(-c.hz / step) * step;
    std::vector<std::int16_t> codes(static_cast<std::size_t>(c.n) * 32, 0);
    for (std::int32_t f = 1; f <= c.n; ++f)
      codes[static_cast<std::size_t>(f - 1) * 32] = static_cast<std::int16_t>(
          std::lround(c.amplitude * std::sin(kTwoPi * c.hz * (f - w.w0) / c.rate + c.phase)));
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", N " << c.n << ", marks at " << c.rotationHz
                                    << " Hz, tone " << c.hz << " Hz" << (whole ? " (whole cycles)" : ""));
    const Measured r = Measure(codes, c.n, c.rate, 1, c.n, 1 << 20, marks);
    ASSERT_DOUBLE_EQ(r.step, step);
    const int band = BandOf(c.hz);
    const double swing = 2.0 * c.amplitude;
    // One revolution: a whole-cycle tone reads its whole swing, maximum and
    // mean alike.
    const double tolerance = 0.03;
    const std::int64_t points = w.w1 - w.w0 + 1;
    for (int b = 1; b <= 3; ++b) {
      EXPECT_EQ(r.maxV[b] != kelvora::kVolumeNoValue, HasValue(b, c.rate, c.n)) << "band " << b;
      if (r.maxV[b] == kelvora::kVolumeNoValue) {
        EXPECT_EQ(r.meanV[b], kelvora::kVolumeNoValue) << "band " << b;
        continue;
      }
      if (b == band) {
        EXPECT_NEAR(r.maxV[b], swing, tolerance * swing) << "band " << b;
        // The closed form at this tone's amplitude (ExpectedMean's sines
        // are kAmplitude high).
        const double mean = ExpectedMean(c.hz, c.rate, c.phase, w, b, points) * c.amplitude / kAmplitude;
        EXPECT_NEAR(r.meanV[b], mean, tolerance * swing) << "band " << b << " mean";
      } else {
        EXPECT_LT(r.maxV[b], 0.05 * swing) << "band " << b;
        EXPECT_LT(r.meanV[b], 0.05 * swing) << "band " << b << " mean";
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 104);
}

namespace {

// Degrees between two phases, 0..180.
double PhaseDistance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

}  // namespace

// A displacement sine at the rotation frequency with a mark every
// revolution, and a second sine at a harmonic of it as a probe: wherever
// one revolution (its frames from mark to mark) fits the FFT block, both
// read their closed form within 2 % and 2 degrees, the phase a cosine's lag
// from the window's first mark; where none fits, the first harmonic has no
// value, nor has the probe, never a measured 0. First a record of 65,536 frames at 4,096 Hz
// turning at 1 Hz (4,000 peak to peak at 72 degrees) at every block, then
// random records, rotations, views and blocks; then records whose rated
// rotation frequency (the one the search starts from) lies up to 1 % off
// the marks' own, over one, two and a few revolutions, the probe set at a
// harmonic of the rated frequency.
TEST(FirstHarmonic, OverWholeRevolutionsWhateverTheBlock) {
  struct Case {
    std::int32_t rate, n, viewBegin, viewEnd, block;
    double rotationHz, firstMark, amplitude, phaseDeg;
    int harmonic;
    double probeAmplitude, probePhaseDeg;
    double ratedHz = 0.0;  // the rated rotation frequency; 0: the marks' own
  };
  std::vector<Case> cases;
  for (const std::int32_t block : {1 << 20, 65536, 32768, 16384, 8192, 4096, 2048, 1024})
    cases.push_back({4096, 65536, 1, 65536, block, 1.0, 1.0, 2000.0, 72.0, 3, 600.0, 200.0});
  // Random records: 60 at the rated frequency, zoomed or not, then 40 whole
  // records with blocks of 512 to 4,096 points whose unit turns up to 1 %
  // off the rated frequency.
  std::mt19937 gen(63), offGen(64);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::int32_t rates[] = {2677, 4096, 5000};
  for (int i = 0; i < 100; ++i) {
    const bool offRated = i >= 60;
    std::mt19937& g = offRated ? offGen : gen;
    Case c;
    c.rate = rates[g() % 3];
    c.n = 20000 + static_cast<std::int32_t>(g() % 80000);
    const bool zoom = !offRated && g() % 3 == 0;
    c.viewBegin = zoom ? 1 + static_cast<std::int32_t>(g() % (c.n / 2)) : 1;
    c.viewEnd = zoom ? c.viewBegin + c.n / 3 : c.n;
    c.block = 512 << (g() % (offRated ? 4 : 8));
    c.rotationHz = 0.7 + 3.5 * unit(g);
    c.firstMark = 1.0 + unit(g) * c.rate / c.rotationHz;
    c.amplitude = 300.0 + 2500.0 * unit(g);
    c.phaseDeg = 360.0 * unit(g);
    c.harmonic = 2 + static_cast<int>(g() % 5);
    c.probeAmplitude = 100.0 + 600.0 * unit(g);
    c.probePhaseDeg = 360.0 * unit(g);
    if (offRated) c.ratedHz = c.rotationHz * (0.99 + 0.02 * unit(g));
    cases.push_back(c);
  }
  // 3.8 Hz at 2,677 Hz (704.5 frames a revolution): blocks of 1,024 and
  // 2,048 points hold one and two revolutions, a view of about 2.5
  // revolutions holds two whatever the block; the unit turns 0.5 % and 1 %
  // faster or slower than rated; then the block of one revolution at four
  // lags. Over the block of one revolution, the 1-30 Hz band reads that
  // revolution's swing.
  for (const double off : {-0.01, -0.005, 0.005, 0.01}) {
    for (const std::int32_t block : {1024, 2048, 1 << 20})
      cases.push_back(
          {2677, 30000, 1, 30000, block, 3.8, 300.0, 1500.0, 40.0, 3, 400.0, 300.0, 3.8 * (1 + off)});
    cases.push_back(
        {2677, 30000, 5001, 6800, 1 << 20, 3.8, 300.0, 1500.0, 40.0, 3, 400.0, 300.0, 3.8 * (1 + off)});
  }
  for (const double lag : {0.0, 45.0, 90.0, 135.0})
    cases.push_back({2677, 30000, 1, 30000, 1024, 3.8, 300.0, 1500.0, lag, 3, 200.0, lag});
  int measured = 0, none = 0;
  for (const Case& c : cases) {
    const double period = c.rate / c.rotationHz;  // frames a revolution
    std::vector<std::int32_t> marks;
    for (double m = c.firstMark; m <= c.n; m += period)
      marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    // The window's first mark and the one after it.
    std::size_t first = 0;
    while (first < marks.size() && marks[first] < c.viewBegin) ++first;
    ASSERT_LT(first + 1, marks.size());
    const std::int32_t m0 = marks[first], m1 = marks[first + 1];
    std::vector<std::int16_t> codes(static_cast<std::size_t>(c.n) * 32, 0);
    const double phi = c.phaseDeg * kTwoPi / 360.0, psi = c.probePhaseDeg * kTwoPi / 360.0;
    for (std::int32_t f = 1; f <= c.n; ++f) {
      const double t = (f - m0) / period;  // revolutions since the window's first mark
      codes[static_cast<std::size_t>(f - 1) * 32] =
          static_cast<std::int16_t>(std::lround(c.amplitude * std::cos(kTwoPi * t - phi) +
                                                c.probeAmplitude * std::cos(kTwoPi * c.harmonic * t - psi)));
    }
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", N " << c.n << ", view " << c.viewBegin << ".."
                                    << c.viewEnd << ", block " << c.block << ", " << c.rotationHz
                                    << " Hz, rated " << c.ratedHz << " Hz");
    // The probe is set at a harmonic of the rated frequency.
    const double rated = c.ratedHz > 0.0 ? c.ratedHz : c.rotationHz;
    const Measured h =
        Measure(codes, c.n, c.rate, c.viewBegin, c.viewEnd, c.block, marks, rated, c.harmonic * rated);
    if (m1 - m0 > c.block) {
      // Not one revolution within the block.
      EXPECT_EQ(h.amplitude, kelvora::kProbeNoValue);
      EXPECT_EQ(h.probe, kelvora::kProbeNoValue);
      ++none;
      continue;
    }
    EXPECT_NEAR(h.amplitude, 2.0 * c.amplitude, 0.02 * 2.0 * c.amplitude);
    EXPECT_LE(PhaseDistance(h.phase, c.phaseDeg), 2.0) << h.phase;
    EXPECT_NEAR(h.probe, 2.0 * c.probeAmplitude, 0.02 * 2.0 * c.probeAmplitude);
    EXPECT_LE(PhaseDistance(h.probePhase, c.probePhaseDeg), 2.0) << h.probePhase;
    if (c.rotationHz == 3.8 && c.block == 1024) {
      // A block of one revolution (a quarter of a second): the bands read
      // every frame of the view whatever the block.
      EXPECT_NE(h.maxV[2], kelvora::kVolumeNoValue);
      EXPECT_NE(h.meanV[2], kelvora::kVolumeNoValue);
    }
    ++measured;
  }
  // The table reaches both outcomes.
  EXPECT_GT(measured, 20);
  EXPECT_GT(none, 10);
}

// A sensor wired the other way round (a negative sensitivity) turns the
// signal over, not the size of its values: the spectrum's lines, the first
// harmonic and the peak-to-peak values are the magnitudes a positive
// sensitivity gives, never negative (so never the "no value" marker), and
// the first harmonic's phase is turned by 180°. A cosine of 1,000 codes,
// 8 whole cycles over 4,096 frames at 4,096 Hz, phase 60°.
TEST(BandValues, NegativeSensitivityGivesMagnitudesAndTurnsThePhase) {
  // 8 s (every band has a value), an 8-Hz cosine: line 64 of 0.125 Hz.
  constexpr std::int32_t kN = 32768, kRate = 4096, kLine = 64;
  constexpr double kHz = 8.0, kCodes = 1000.0, kPhase = 60.0;
  const struct {
    std::int32_t type;
    double lineValue;   // the line's value per unit amplitude: peak to peak, RMS or peak
    std::size_t field;  // the entry of the peak-to-peak values
    double fieldValue;  // per unit amplitude
  } types[] = {{0, 2.0, 1, 2.0}, {1, 2.0, 0, 2.0}, {14, 0.707, 0, 0.707}, {15, 1.0, 0, 1.0}};
  Arrays a;
  a.codes.assign(static_cast<std::size_t>(kN) * 32, 0);
  for (std::int64_t f = 1; f <= kN; ++f)
    a.codes[static_cast<std::size_t>(f - 1) * 32] = static_cast<std::int16_t>(std::lround(
        kCodes * std::cos(kTwoPi * kHz * static_cast<double>(f - 1) / kRate - kPhase * kTwoPi / 360)));
  for (const auto& t : types)
    for (const float ku : {2.5f, -2.5f}) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << ", Ku " << ku);
      a.types[0] = t.type;
      a.ku[0] = ku;
      for (auto* v : {&a.re, &a.im, &a.reCopy, &a.imCopy, &a.workRe, &a.workIm}) v->assign(1 << 19, 0.0);
      a.amplitude.assign(1 << 18, 0.0);
      double step = 0.0;
      std::int32_t lines = 0, maximum = 0;
      AccountSpectrFull(a.re.data(), a.im.data(), a.reCopy.data(), a.imCopy.data(), a.amplitude.data(), 0, 0,
                        1, kN, 1 << 20, kN, a.codes.data(), 1, a.zero.data(), a.types.data(), 1, kN, &step,
                        kRate, &lines, &maximum, a.ku.data(), 0, nullptr, 1, nullptr);
      // Units: 1,000 codes are 500 units at 2.5 mV a unit.
      const double units = kCodes * 1.25 / 2.5;
      ASSERT_DOUBLE_EQ(step, 0.125);
      EXPECT_NEAR(a.amplitude[kLine - 1], units * t.lineValue, 0.005 * units);
      EXPECT_NEAR(maximum, units * t.lineValue, 0.005 * units + 1);
      std::array<float, 65> amp{};
      std::array<std::int32_t, 65> phase{};
      std::vector<float> probes(32 * 64, -1.0f), found(32 * 64, 0.0f);
      AccountProbe(1, lines, amp.data(), phase.data(), probes.data(), found.data(), a.types.data(),
                   a.gain.data(), kHz, step, a.amplitude.data(), a.reCopy.data(), a.imCopy.data(), -1);
      EXPECT_NEAR(amp[0], units * t.lineValue, 0.005 * units);
      const double expectedPhase = ku > 0 ? kPhase : kPhase + 180.0;
      EXPECT_NEAR(std::remainder(phase[0] - expectedPhase, 360.0), 0.0, 1.01) << phase[0];
      std::array<std::int32_t, 4> maxV{}, meanV{};
      std::array<double, 1002> list{};
      double sko = 0.0;
      AccountVolumeField(1, a.ku.data(), a.gain.data(), a.types.data(), 1, kN, 0, 0, a.codes.data(),
                         maxV.data(), meanV.data(), &sko, kN, a.workRe.data(), a.workIm.data(),
                         a.reCopy.data(), a.imCopy.data(), step, lines, 0.0, kN, 0, nullptr, list.data());
      EXPECT_NEAR(maxV[t.field], units * t.fieldValue, 0.005 * units + 1);
      EXPECT_NEAR(meanV[t.field], t.type == 0 ? 0.0 : units * t.fieldValue, 0.005 * units + 1);
      for (std::size_t b = 0; b < 4; ++b) {
        EXPECT_GE(maxV[b], 0) << "band " << b;
        EXPECT_GE(meanV[b], 0) << "band " << b;
      }
    }
}

namespace {

// A band reading against a tone's swing: within `inside` of it in the
// tone's own band, under `outside` of it in the others, or no value.
struct Verdict {
  int shown = 0, wrong = 0;
};
void Judge(const Measured& r, int band, double swing, double inside, double outside, Verdict& v) {
  for (int b = 1; b <= 3; ++b) {
    const std::int32_t value = r.maxV[b];
    if (value == kelvora::kVolumeNoValue) {
      EXPECT_EQ(r.meanV[b], kelvora::kVolumeNoValue) << "band " << b;
      continue;
    }
    ++v.shown;
    const bool ok = b == band ? std::fabs(value - swing) <= inside * swing : value < outside * swing;
    if (!ok) {
      ++v.wrong;
      ADD_FAILURE() << "band " << b << " reads " << value << " of a swing of " << swing
                    << (b == band ? " (its own band)" : " (another band)");
    }
  }
}

// Phase marks every `period` frames (not a whole number) from `first` on.
std::vector<std::int32_t> MarksEvery(double period, double first, std::int32_t n) {
  std::vector<std::int32_t> marks;
  for (double m = first; m <= n; m += period) marks.push_back(static_cast<std::int32_t>(std::lround(m)));
  return marks;
}

// Codes of channel 1 (of 32) from a function of the time since frame 1.
template <typename F>
std::vector<std::int16_t> Record(std::int32_t n, std::int32_t rate, F value) {
  std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * 32, 0);
  for (std::int32_t f = 1; f <= n; ++f)
    codes[static_cast<std::size_t>(f - 1) * 32] =
        static_cast<std::int16_t>(std::lround(value(static_cast<double>(f - 1) / rate)));
  return codes;
}

}  // namespace

// Random single tones at per-channel rates from 511 to 25,000 Hz, over
// spans of less than one revolution (a block shorter than the rotor's
// period), one, two and many revolutions and without marks: every band
// either reads the tone within 3 % of its swing (its own band) or under
// 5 % of it (the others), or shows no value. Tones lie at least four lines
// of the span's step from their band's edges and beyond the edges'
// transitions (a slow-band tone makes a cycle within the part read). A band
// shows a value exactly over a span of VolumeBandLeastSeconds or more,
// whatever the marks.
TEST(BandValues, EveryBandReadsItsToneOrShowsNoValue) {
  const std::int32_t rates[] = {511, 1000, 2677, 5000, 10000, 25000};
  std::mt19937 gen(81);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Verdict verdict;
  int resolvedShown = 0, resolvedBands = 0, cases = 0;
  while (cases < 240) {
    const std::int32_t rate = rates[gen() % 6];
    const int kind = static_cast<int>(gen() % 5);  // 0 under one revolution, 1, 2, many, no marks
    const double rotationHz = 1.0 + 9.0 * unit(gen);
    const double period = rate / rotationHz;
    const int revolutions = kind == 1 ? 1 : kind == 2 ? 2 : 3 + static_cast<int>(gen() % 40);
    std::int32_t n = static_cast<std::int32_t>(period * (revolutions + 0.5)) + 20;
    if (kind == 4) n = static_cast<std::int32_t>(rate * (0.2 + 12.0 * unit(gen)));
    if (n > (1 << 18) || n < 64) continue;
    std::int32_t block = 1 << 20;
    if (kind == 0)
      block = static_cast<std::int32_t>(
          std::min<std::size_t>(1u << 18, std::bit_floor(static_cast<std::size_t>(period * 0.9))));
    if (block < 32) continue;
    const std::vector<std::int32_t> marks =
        kind == 4 ? std::vector<std::int32_t>{} : MarksEvery(period, 1.0 + 0.3 * period * unit(gen), n);
    // The span's step, from the spectrum of the record without the tone.
    const std::vector<std::int16_t> silent(static_cast<std::size_t>(n) * 32, 0);
    const double step = Measure(silent, n, rate, 1, n, block, marks).step;
    const int band = 1 + static_cast<int>(gen() % 3);
    const double lo = kBandEdges[band - 1] + 4.0 * step;
    const double hi = std::min(kBandEdges[band] - 4.0 * step, 0.45 * rate);
    if (hi <= lo) continue;
    const double hz = lo + (hi - lo) * unit(gen);
    if (InTransition(hz) || (band == 1 && hz * n < rate)) continue;
    const double amplitude = 500.0 + 2500.0 * unit(gen), phase = kTwoPi * unit(gen);
    const auto codes =
        Record(n, rate, [&](double t) { return amplitude * std::sin(kTwoPi * hz * t + phase); });
    SCOPED_TRACE(testing::Message() << "rate " << rate << ", N " << n << ", block " << block << ", kind "
                                    << kind << ", rotation " << rotationHz << " Hz, step " << step
                                    << " Hz, tone " << hz << " Hz of " << amplitude);
    const Measured r = Measure(codes, n, rate, 1, n, block, marks);
    Judge(r, band, 2.0 * amplitude, 0.03, 0.05, verdict);
    for (int b = 1; b <= 3; ++b) {
      if (!HasValue(b, rate, n)) {
        EXPECT_EQ(r.maxV[b], kelvora::kVolumeNoValue) << "band " << b;
      } else {
        ++resolvedBands;
        resolvedShown += r.maxV[b] != kelvora::kVolumeNoValue ? 1 : 0;
      }
    }
    ++cases;
  }
  EXPECT_EQ(verdict.wrong, 0);
  // Every band the rule gives a value shows it.
  EXPECT_EQ(resolvedShown, resolvedBands);
  EXPECT_GT(resolvedBands, 150);
}

// A signal that is not steady reads in its band over every frame of the
// view, within 5 % of its swing there: a 20-Hz burst in the record's first
// or last tenth, and a 12-Hz run-up from 0 to 2,000 codes over the
// revolutions. Over a record shorter than the band asks it has no value.
TEST(BandValues, BurstsAtTheEndsAndARunUpReadInTheirBand) {
  struct Case {
    std::int32_t rate;
    double seconds, rotationHz;
  };
  const Case cases[] = {{1000, 2.0, 0.0}, {2677, 5.0, 0.0},  {10000, 3.0, 0.0},  {511, 20.0, 0.0},
                        {2677, 4.0, 2.5}, {5000, 2.2, 4.54}, {25000, 1.6, 7.0},  {1000, 10.0, 1.2},
                        {1000, 2.1, 0.0}, {2677, 3.33, 0.0}, {10000, 7.77, 0.0}, {511, 13.1, 0.0},
                        {5000, 5.5, 3.3}, {2677, 1.3, 9.1}};
  int read = 0;
  for (const Case& c : cases) {
    for (const double longer : {0.0, 6.0}) {
      const double seconds = c.seconds + longer;
      const auto n = static_cast<std::int32_t>(c.rate * seconds);
      const std::vector<std::int32_t> marks =
          c.rotationHz > 0.0 ? MarksEvery(c.rate / c.rotationHz, 1.0, n) : std::vector<std::int32_t>{};
      // The span the bands see: from the first mark up to the last (the
      // revolutions), or the whole record; the part read within it.
      const double w0 = marks.empty() ? 0.0 : (marks.front() - 1.0) / c.rate;
      const std::int64_t points = marks.empty() ? n : marks.back() - marks.front();
      const double length = static_cast<double>(points) / c.rate;
      const double r0 = 0.0, r1 = (n - 1.0) / c.rate;  // the view: the whole record
      for (int which = 0; which < 3; ++which) {
        auto value = [&](double t) {
          if (which == 2)
            return 2000.0 * std::clamp((t - w0) / length, 0.0, 1.0) * std::sin(kTwoPi * 12.0 * t + 0.4);
          const double u = (t - r0) / (r1 - r0);  // 0..1 over the part read
          const bool inside = which == 0 ? u >= 0.0 && u < 0.1 : u >= 0.9 && u <= 1.0;
          return inside ? 2000.0 * std::sin(kTwoPi * 20.0 * t + 1.1) : 0.0;
        };
        const auto codes = Record(n, c.rate, value);
        double top = -1e300, bottom = 1e300;
        for (std::int32_t f = 0; f < n; ++f) {
          const double t = static_cast<double>(f) / c.rate;
          if (t < r0 || t > r1) continue;
          top = std::max(top, static_cast<double>(std::lround(value(t))));
          bottom = std::min(bottom, static_cast<double>(std::lround(value(t))));
        }
        SCOPED_TRACE(testing::Message()
                     << "rate " << c.rate << ", " << seconds << " s, rotation " << c.rotationHz << " Hz, "
                     << (which == 0   ? "burst first"
                         : which == 1 ? "burst last"
                                      : "run-up"));
        const Measured r = Measure(codes, n, c.rate, 1, n, 1 << 20, marks);
        if (!HasValue(2, c.rate, n)) {
          EXPECT_EQ(r.maxV[2], kelvora::kVolumeNoValue);
          continue;
        }
        EXPECT_NEAR(r.maxV[2], top - bottom, 0.05 * (top - bottom));
        ++read;
      }
    }
  }
  EXPECT_GT(read, 40);
}

// Cases named by hand: a 27.5-Hz rotation of 2,000 codes at 10,000 Hz
// (within the 30-Hz edge's transition) reads mostly in band 2, the two
// bands together never more than its swing, whatever the FFT block (256
// frames, less than a revolution; 1,024; 65,536); a 4.54-Hz rotation with
// 48.05 Hz beside it reads each in its band over one revolution and over
// thirty; 150 Hz of 2,000 codes at 511 Hz over 32,767 frames
// reads 4,000 in band 3.
TEST(BandValues, ShortBlocksShowNoValueAndLongOddRecordsKeepBand3) {
  {
    const std::int32_t n = 70000, rate = 10000;
    const auto codes = Record(n, rate, [](double t) { return 2000.0 * std::sin(kTwoPi * 27.5 * t); });
    for (const std::int32_t block : {256, 1024, 65536}) {
      const Measured whole = Measure(codes, n, rate, 1, n, block, MarksEvery(rate / 27.5, 1.0, n));
      ASSERT_NE(whole.maxV[2], kelvora::kVolumeNoValue);
      ASSERT_NE(whole.maxV[3], kelvora::kVolumeNoValue);
      EXPECT_GT(whole.maxV[2], whole.maxV[3]);
      EXPECT_LE(std::hypot(whole.maxV[2], whole.maxV[3]), 1.01 * 4000.0);
      EXPECT_LT(whole.maxV[1], 0.05 * 4000.0);
    }
  }
  {
    const std::int32_t n = 50000, rate = 5000;
    const auto codes = Record(n, rate, [](double t) {
      return 1500.0 * std::sin(kTwoPi * 4.54 * t + 0.3) + 1414.5 * std::sin(kTwoPi * 48.05 * t + 1.0);
    });
    const auto marks = MarksEvery(rate / 4.54, 1.0, n);
    const Measured one = Measure(codes, n, rate, marks[2] - 50, marks[3] + 50, 1 << 20, marks);
    EXPECT_NEAR(one.maxV[2], 3000.0, 0.03 * 3000.0);
    EXPECT_NEAR(one.maxV[3], 2829.0, 0.03 * 2829.0);
    const Measured thirty = Measure(codes, n, rate, marks[2] - 50, marks[32] + 50, 1 << 20, marks);
    EXPECT_NEAR(thirty.maxV[2], 3000.0, 0.03 * 3000.0);
    EXPECT_NEAR(thirty.maxV[3], 2829.0, 0.03 * 2829.0);
  }
  for (const std::int32_t block : {32768, 65536, 1 << 20}) {
    const std::int32_t n = 32767, rate = 511;
    const auto codes = Record(n, rate, [](double t) { return 2000.0 * std::sin(kTwoPi * 150.0 * t + 0.2); });
    const Measured r = Measure(codes, n, rate, 1, n, block, {});
    SCOPED_TRACE(testing::Message() << "block " << block);
    EXPECT_NEAR(r.maxV[3], 4000.0, 0.03 * 4000.0);
    EXPECT_LT(r.maxV[2], 0.05 * 4000.0);
    EXPECT_LT(r.maxV[1], 0.05 * 4000.0);
  }
}
