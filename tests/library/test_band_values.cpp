// Band values and the spectrum of one sine at a time against its closed
// form, over the windows, FFT blocks and phase marks a user reaches: the
// spectrum's peak line, the band that holds the tone, and (where the block
// holds the whole window) the band's maximum and mean per revolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
                          a.ku.data(), markCount, markData, 1);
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
        if (LinesFromEdges(hz, step) < 2.0) continue;
        ++checkedDominance;
        for (int b = 1; b <= 3; ++b) {
          if (b == band) continue;
          EXPECT_GT(maxV[band], maxV[b]) << "band " << b;
        }
        if (block < length) continue;  // a cut tone leaks into its neighbours
        // The whole window transformed: the band's maximum and mean.
        const double tolerance = LinesFromEdges(hz, step) < 4.0 ? 0.03 : 0.02;
        const double expectedMax = 2.0 * kAmplitude;
        EXPECT_NEAR(maxV[band], expectedMax, tolerance * expectedMax) << "band " << band;
        double expectedMean = expectedMax;
        if (!w.marks.empty() && band == 1) {
          // The slow band over the thirds of the window.
          const std::int64_t third = length / 3;
          expectedMean = 0.0;
          for (int t = 0; t < 3; ++t)
            expectedMean +=
                SineSwing(hz, s.rate, phase, w.w0, w.w0 + t * third, w.w0 + (t + 1) * third - 1) / 3.0;
        } else if (!w.marks.empty()) {
          expectedMean = 0.0;
          for (std::size_t m = 0; m + 1 < w.marks.size(); ++m)
            expectedMean += SineSwing(hz, s.rate, phase, w.w0, w.marks[m], w.marks[m + 1] - 1);
          expectedMean /= static_cast<double>(w.marks.size() - 1);
        }
        EXPECT_NEAR(meanV[band], expectedMean, tolerance * expectedMax) << "band " << band << " mean";
        ++checkedMeans;
      }
    }
  }
  // The table reaches every kind of check.
  EXPECT_GT(checkedDominance, 200);
  EXPECT_GT(checkedMeans, 60);
}

// A sensor wired the other way round (a negative sensitivity) turns the
// signal over, not the size of its values: the spectrum's lines, the first
// harmonic and the peak-to-peak values are the magnitudes a positive
// sensitivity gives, never negative (so never the "no value" marker), and
// the first harmonic's phase is turned by 180°. A cosine of 1,000 codes,
// 8 whole cycles over 4,096 frames at 4,096 Hz, phase 60°.
TEST(BandValues, NegativeSensitivityGivesMagnitudesAndTurnsThePhase) {
  constexpr std::int32_t kN = 4096, kRate = 4096, kLine = 8;
  constexpr double kCodes = 1000.0, kPhase = 60.0;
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
        kCodes * std::cos(kTwoPi * kLine * static_cast<double>(f - 1) / kN - kPhase * kTwoPi / 360)));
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
                        kRate, &lines, &maximum, a.ku.data(), 0, nullptr, 1);
      // Units: 1,000 codes are 500 units at 2.5 mV a unit.
      const double units = kCodes * 1.25 / 2.5;
      ASSERT_DOUBLE_EQ(step, 1.0);
      EXPECT_NEAR(a.amplitude[kLine - 1], units * t.lineValue, 0.005 * units);
      EXPECT_NEAR(maximum, units * t.lineValue, 0.005 * units + 1);
      std::array<float, 65> amp{};
      std::array<std::int32_t, 65> phase{};
      std::vector<float> probes(32 * 64, -1.0f), found(32 * 64, 0.0f);
      AccountProbe(1, lines, amp.data(), phase.data(), probes.data(), found.data(), a.types.data(),
                   a.gain.data(), kLine, step, a.amplitude.data(), a.reCopy.data(), a.imCopy.data());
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
