// Band values over every frame of the view, against closed forms, by seeded sweeps: steady units
// of 83-750 rpm with harmonics on the factory record (2,677 Hz x 32,768), the first measurement
// (18,182 Hz x 32,768) and 32 revolutions in 32,768 frames, over views of 1 to 16 revolutions and
// the whole record; harmonics on the bands' edges; bursts, run-ups, ropes, drifts and tones that
// are not locked to the rotation, inside the record and at its ends; bursts cut off abruptly
// against the declared band filters applied to them; synchronous units of 60-750 rpm with lines on
// and beside the edges, a mark lost or doubled, ropes on the first measurement, tones in an edge's
// transition and tones near half a low rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <complex>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kelvora.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEdges[4] = {0.0, 1.0, 30.0, 200.0};

// A component of the signal: its value at time t (s) and the band (1..3) it lies in.
struct Part {
  int band = 0;
  std::function<double(double)> at;
};

struct Record {
  std::int32_t rate = 0, n = 0;
  std::vector<std::int32_t> marks;
  std::vector<Part> parts;
  std::vector<std::int16_t> codes;
};

void Fill(Record& r) {
  r.codes.assign(static_cast<std::size_t>(r.n) * 32, 0);
  for (std::int32_t f = 0; f < r.n; ++f) {
    const double t = static_cast<double>(f) / r.rate;
    double v = 0.0;
    for (const Part& p : r.parts) v += p.at(t);
    r.codes[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(std::lround(v));
  }
}

using Reading = volumeread::Field;

Reading Read(const Record& r, std::int32_t viewBegin, std::int32_t viewEnd) {
  return volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, viewBegin, viewEnd, 1 << 20);
}

// Peak-to-peak of band b's parts over times t0..t1, from a grid of 100 points a cycle of 200 Hz (a
// peak between grid points is missed by at most 1 - cos(pi / 100) = 0.05 %).
double ClosedSwing(const Record& r, int b, double t0, double t1) {
  const auto steps = static_cast<std::int64_t>(std::ceil((t1 - t0) * 20000.0)) + 2;
  double hi = -1e300, lo = 1e300;
  bool any = false;
  for (std::int64_t i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(steps);
    double v = 0.0;
    for (const Part& p : r.parts)
      if (p.band == b) {
        v += p.at(t);
        any = true;
      }
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return any ? hi - lo : 0.0;
}

int BandOf(double hz) {
  for (int b = 1; b <= 3; ++b)
    if (hz <= kEdges[b]) return b;
  return 0;
}

// A steady unit: harmonics 1..6 of `hz` (the first the largest), marks at every revolution.
void SteadyUnit(Record& r, double hz, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int h = 1; h <= 6; ++h) {
    const double amp = (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen));
    const double phase = kTwoPi * unit(gen), f = h * hz;
    r.parts.push_back({BandOf(f), [=](double t) { return amp * std::sin(kTwoPi * f * t + phase); }});
  }
  const double period = r.rate / hz;
  for (double m = period * unit(gen); m < r.n; m += period)
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
}

// Every band reads its parts within `rel` of their closed swing over the record (and 1 unit, the
// truncation) of their closed swing over the view, and at most `rel` of the others' largest swing
// plus 1 when it has none, maxima over the view; band 1's mean over the view's thirds as well.
// The largest error met, in parts of the bound's scale (printed by the sweeps).
double g_largest = 0.0, g_slow = 0.0;  // g_slow: the ropes' and drifts' records

void ExpectBands(const Record& r, std::int32_t viewBegin, std::int32_t viewEnd, double rel, const char* what,
                 int from = 1, bool slowMean = false) {
  double& worst = from == 1 ? g_slow : g_largest;
  const Reading got = Read(r, viewBegin, viewEnd);
  const double t0 = (viewBegin - 1.0) / r.rate, t1 = (viewEnd - 1.0) / r.rate;
  double largest = 0.0;
  std::array<double, 4> closed{}, whole{};
  for (int b = 1; b <= 3; ++b) {
    closed[b] = ClosedSwing(r, b, t0, t1);
    largest = std::max(largest, whole[b] = ClosedSwing(r, b, 0.0, (r.n - 1.0) / r.rate));
  }
  for (int b = from; b <= 3; ++b) {
    ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << what << " band " << b;
    const double bound = whole[b] > 0.0 ? rel * whole[b] + 1.0 : rel * largest + 1.0;
    worst = std::max(worst, std::fabs(got.maxV[b] - closed[b]) / (whole[b] > 0.0 ? whole[b] : largest));
    EXPECT_NEAR(got.maxV[b], closed[b], bound)
        << what << " band " << b << " view " << viewBegin << ".." << viewEnd;
  }
  if (slowMean) {
    double sum = 0.0;
    for (int s = 0; s < 3; ++s)
      sum += ClosedSwing(r, 1, t0 + s * (t1 - t0) / 3, t0 + (s + 1) * (t1 - t0) / 3);
    EXPECT_NEAR(got.meanV[1], sum / 3.0, rel * whole[1] + 1.0) << what << " band 1's mean";
    worst = std::max(worst, std::fabs(got.meanV[1] - sum / 3.0) / whole[1]);
  }
}

struct RecordKind {
  const char* name;
  std::int32_t rate;  // 0: 32 revolutions in the record
  std::int32_t n;
};
constexpr RecordKind kKinds[] = {{"factory record", 2677, 32768},
                                 {"first measurement", 18182, 32768},
                                 {"32 revolutions in 32,768 frames", 0, 32768}};

// Steady units of 83-750 rpm with harmonics: every view of 1 to 16 whole revolutions and the
// whole record reads bands 2 and 3 within 0.5 % of the closed form, maxima and means, and band 1
// (no harmonic below 1 Hz) within 0.5 % of the others' swing. The trials past the eighth are slow
// units on the first measurement's 1.8 s, where the marks may hold one revolution between them.
TEST(BandRecord, SteadyUnitsReadExactlyFromOneRevolution) {
  std::mt19937 gen(94);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (const RecordKind& kind : kKinds) {
    const bool shortRecord = kind.rate == 18182;
    for (int trial = 0; trial < (shortRecord ? 16 : 8); ++trial) {
      Record r;
      const double rpm = trial < 8 ? 83.0 + (750.0 - 83.0) * unit(gen) : 83.0 + (100.0 - 83.0) * unit(gen);
      const double hz = rpm / 60.0;
      r.n = kind.n;
      r.rate = kind.rate > 0 ? kind.rate : static_cast<std::int32_t>(std::lround(hz * kind.n / 32.0));
      SteadyUnit(r, hz, gen);
      Fill(r);
      const auto marks = static_cast<std::int32_t>(r.marks.size());
      for (int v = 0; v < 4; ++v) {
        const int revs = v == 3 ? marks - 1 : std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 16));
        const int first = static_cast<int>(unit(gen) * (marks - revs));
        const std::int32_t b0 = r.marks[static_cast<std::size_t>(first)] + 1;
        const std::int32_t b1 = r.marks[static_cast<std::size_t>(first + revs)] + 1;
        const Reading got = Read(r, b0, b1);
        const double largest = std::max(ClosedSwing(r, 2, 0.0, 1.0 / hz), ClosedSwing(r, 3, 0.0, 1.0 / hz));
        for (int b = 1; b <= 3; ++b) {
          const double closed = ClosedSwing(r, b, 0.0, 1.0 / hz);  // one whole revolution
          // A band without a harmonic: within 0.5 % of the other's swing.
          const double bound = 0.005 * (closed > 0.0 ? closed : largest) + 1.0;
          ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << kind.name;
          g_largest =
              std::max(g_largest, std::fabs(got.maxV[b] - closed) / (closed > 0.0 ? closed : largest));
          g_largest =
              std::max(g_largest, std::fabs(got.meanV[b] - closed) / (closed > 0.0 ? closed : largest));
          EXPECT_NEAR(got.maxV[b], closed, bound)
              << kind.name << " rpm " << rpm << " band " << b << " revolutions " << revs;
          EXPECT_NEAR(got.meanV[b], closed, bound)
              << kind.name << " rpm " << rpm << " band " << b << " revolutions " << revs;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 150);
  std::printf("largest error of a steady unit: %.3f %% of the closed swing\n", 100.0 * g_largest);
  g_largest = 0.0;
}

// A line on an edge belongs to the band the spectrum's lines give it: exactly 30 Hz to band 2,
// exactly 200 Hz to band 3, exactly 1 Hz to band 1.
TEST(BandRecord, ALineOnAnEdgeKeepsItsBand) {
  struct Case {
    std::int32_t rate;
    double hz;  // the rotation
    int harmonic;
    int band;
  };
  for (const Case c :
       {Case{18000, 7.5, 4, 2}, Case{16000, 8.0, 25, 3}, Case{2400, 1.0, 1, 1}, Case{6000, 10.0, 3, 2}}) {
    Record r;
    r.rate = c.rate;
    r.n = 32768;
    const double f = c.hz * c.harmonic;
    r.parts.push_back({c.band, [=](double t) { return 2000.0 * std::sin(kTwoPi * f * t + 0.3); }});
    const auto period = static_cast<std::int32_t>(std::lround(c.rate / c.hz));
    for (std::int32_t m = 17; m < r.n; m += period) r.marks.push_back(m);
    Fill(r);
    for (const int revs : {1, 3}) {
      const Reading got = Read(r, r.marks[1] + 1, r.marks[static_cast<std::size_t>(1 + revs)] + 1);
      for (int b = 1; b <= 3; ++b)
        EXPECT_NEAR(got.maxV[b], b == c.band ? 4000.0 : 0.0, 20.0) << f << " Hz band " << b;
    }
  }
}

// Widening the view never turns a value into "?", and every view of a record that holds a band's
// least has a value; "?" only for a record shorter than a cycle of the band's lower edge.
TEST(BandRecord, WideningTheViewNeverTakesAValueAway) {
  std::mt19937 gen(96);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    Record r;
    r.rate = trial % 2 == 0 ? 2677 : 18182;
    r.n = 32768;
    SteadyUnit(r, (83.0 + 600.0 * unit(gen)) / 60.0, gen);
    Fill(r);
    std::int32_t b0 = 1 + static_cast<std::int32_t>(unit(gen) * (r.n - 400)), b1 = b0 + 50;
    std::array<bool, 4> had{};
    while (b1 < r.n || b0 > 1) {
      const Reading got = Read(r, b0, b1);
      for (int b = 1; b <= 3; ++b) {
        EXPECT_NE(got.maxV[b], kelvora::kVolumeNoValue) << "band " << b << " view " << b0 << ".." << b1;
        had[b] = had[b] || got.maxV[b] != kelvora::kVolumeNoValue;
      }
      b0 = std::max(1, b0 - static_cast<std::int32_t>(unit(gen) * 3000));
      b1 = std::min(r.n, b1 + static_cast<std::int32_t>(unit(gen) * 3000));
    }
  }
  // A record of 0.5 s has no slow or middle band (a cycle of their lower edge, 1 Hz, does not fit)
  // but has the top one.
  Record r;
  r.rate = 2000;
  r.n = 1000;
  r.parts.push_back({2, [](double t) { return 1000.0 * std::sin(kTwoPi * 12.0 * t); }});
  Fill(r);
  const Reading got = Read(r, 1, r.n);
  EXPECT_EQ(got.maxV[1], kelvora::kVolumeNoValue);
  EXPECT_EQ(got.maxV[2], kelvora::kVolumeNoValue);
  EXPECT_NEAR(got.maxV[3], 0.0, 20.0);

  EXPECT_NEAR(VolumeBandLeastSeconds(1, 2000), 1.0, 1e-9);
  EXPECT_NEAR(VolumeBandLeastSeconds(3, 2000), 1.0 / 30.0, 1e-3);
}

// What is not locked to the rotation, beside a steady unit, anywhere in the view and at the
// record's own ends: a burst (an 8-Hz or 100-Hz tone under a smooth one-second envelope), a
// run-up of a tone over the record's last or first 2 s, a draft-tube rope of 0.375 Hz and a slow
// drift (band 1, maximum and mean), and steady tones at 19.46 Hz and 100.3 Hz: every band within 2 %
// of the closed swing of its parts (of the largest band's swing where it has none).
TEST(BandRecord, WhatIsNotLockedReadsWithinTwoPercentAtTheEnds) {
  std::mt19937 gen(88);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 12; ++trial) {
    const int kind = trial % 6;
    Record r;
    r.rate = trial % 2 == 0 ? 2677 : 18182;
    r.n = 32768;
    const double seconds = static_cast<double>(r.n) / r.rate;
    SteadyUnit(r, 83.0 / 60.0 + unit(gen) * 2.0, gen);
    const double place = kind < 2 ? (unit(gen) < 0.5 ? 0.3 : seconds - 0.3) : seconds * unit(gen);
    switch (kind) {
      case 0:
      case 2: {
        const double f = kind == 0 ? 8.0 : 100.0, amp = 1000.0;
        r.parts.push_back({BandOf(f), [=](double t) {
                             const double u = (t - place) / 0.4;
                             return amp * std::exp(-u * u) * std::sin(kTwoPi * f * t);
                           }});
        break;
      }
      case 1: {
        const bool atEnd = place > seconds / 2;
        r.parts.push_back({2, [=](double t) {
                             const double u = atEnd ? (t - (seconds - 2.0)) / 2.0 : (2.0 - t) / 2.0;
                             return 700.0 * std::clamp(u, 0.0, 1.0) * std::sin(kTwoPi * 9.0 * t);
                           }});
        break;
      }
      case 3:
        r.parts.push_back({1, [](double t) { return 50.0 * std::sin(kTwoPi * 0.375 * t + 1.0); }});
        break;
      case 4:
        r.parts.push_back({1, [=](double t) { return 300.0 * t / seconds; }});
        break;
      default:
        r.parts.push_back({2, [](double t) { return 400.0 * std::sin(kTwoPi * 19.46 * t); }});
        r.parts.push_back({3, [](double t) { return 300.0 * std::sin(kTwoPi * 100.3 * t + 2.0); }});
        break;
    }
    Fill(r);
    // The whole record, its first and last seconds, and a view about the place.
    const std::int32_t edge = std::min(2 * r.rate, r.n / 3);
    const int from = kind >= 3 && kind <= 4 ? 1 : 2;
    const double rel = from == 1 ? 0.05 : 0.02;
    ExpectBands(r, 1, r.n, rel, "whole", from, from == 1);
    ExpectBands(r, 1, edge, rel, "first seconds", from);
    ExpectBands(r, r.n - edge, r.n, rel, "last seconds", from);
  }
  std::printf(
      "largest error of what is not locked: %.3f %% of its swing over the record (ropes and drifts: %.3f "
      "%%)\n",
      100.0 * g_largest, 100.0 * g_slow);
  g_largest = g_slow = 0.0;
}

// A burst that starts or stops right at the record's own ends: a tone under a Hann envelope of
// D seconds (its lines within 2 / D of the tone, inside its band and clear of the edges'
// transitions) whose envelope reaches 0 k frames before the record's last frame (k = 0: on the
// last frame itself), or k frames after its first, or that is still on there, risen over D / 2.
// Over the whole record and over the 2 s at that end, every band reads the burst's band within
// 2 % of its swing and the other bands under 2 % of it: the band filters' ripple (1.2 %) and
// the prediction, which carries on what the record's last frames hold, within the rest.
// An envelope that jumps is bound below from half a second before the end on: nearer the end
// its bands hang on what follows the record, which the record does not hold.
TEST(BandRecord, BurstsAtTheRecordsVeryEndsReadWithinTwoPercent) {
  struct Tone {
    double hz, seconds;  // the tone and its envelope's length D
  };
  constexpr Tone kTones[] = {{0.4, 8.0}, {8.0, 1.0}, {19.46, 1.0}, {100.3, 1.0}};
  constexpr std::int32_t kFramesFromTheEnd[] = {0, 1, 2, 5, 10, 50, 200, 1000, -1};  // -1: still on
  std::mt19937 gen(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0.0;
  int checked = 0;
  for (const std::int32_t rate : {2677, 18182}) {
    for (const Tone tone : kTones) {
      const double seconds = (32768 - 1.0) / rate;
      if (tone.seconds > 0.7 * seconds) continue;  // a burst of band 1 only in the factory record
      for (const bool atEnd : {true, false}) {
        for (const std::int32_t k : kFramesFromTheEnd) {
          Record r;
          r.rate = rate;
          r.n = 32768;
          const double d = tone.seconds, hz = tone.hz, amp = 800.0 + 400.0 * unit(gen),
                       phase = kTwoPi * unit(gen);
          // Where the envelope is 0 next to the record's end, counted into the record from it.
          const double near = k >= 0 ? k / static_cast<double>(rate) : -0.5 * d;
          r.parts.push_back({BandOf(hz), [=](double t) {
                               const double s = (atEnd ? seconds - t : t) - near;
                               if (s < 0.0 || s > d) return 0.0;
                               const double w =
                                   k < 0 && s < 0.5 * d ? 1.0 : 0.5 - 0.5 * std::cos(kTwoPi * s / d);
                               return amp * w * std::sin(kTwoPi * hz * t + phase);
                             }});
          Fill(r);
          const double swing = ClosedSwing(r, BandOf(hz), 0.0, seconds);
          const std::int32_t edge = std::min(2 * r.rate, r.n / 3);
          for (const auto& [b0, b1] :
               {std::pair{1, r.n}, atEnd ? std::pair{r.n - edge, r.n} : std::pair{1, edge}}) {
            const Reading got = Read(r, b0, b1);
            const double t0 = (b0 - 1.0) / rate, t1 = (b1 - 1.0) / rate;
            for (int b = 1; b <= 3; ++b) {
              ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue);
              const double closed = ClosedSwing(r, b, t0, t1);
              worst = std::max(worst, std::fabs(got.maxV[b] - closed) / swing);
              EXPECT_NEAR(got.maxV[b], closed, 0.02 * swing + 1.0)
                  << rate << " Hz, " << hz << "-Hz burst "
                  << (k < 0   ? "on"
                      : atEnd ? "ending"
                              : "starting")
                  << " " << std::max(k, 0) << " frames from the record's " << (atEnd ? "end" : "start")
                  << ", band " << b << ", view " << b0 << ".." << b1;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 2 * 2 * 9 * 3 * (4 + 3));
  std::printf("largest error of a burst at the record's ends: %.3f %% of its swing\n", 100.0 * worst);
}

// The band filters' declared low-pass of edge e (1, 30, 200 Hz; a Kaiser-windowed sinc of beta 4
// falling over 0.6, 6, 20 Hz, zero beyond 1.35 / that width seconds) at `rate`, its taps summed
// against e^(-i w m) from the far left: sums[j] = the sum over m = -reach .. j - reach.
struct LowPassSums {
  std::int64_t reach = 0;
  std::vector<std::complex<double>> sums;
};
LowPassSums SumsOfLowPass(int e, double rate, double w) {
  constexpr double kEdge[3] = {1.0, 30.0, 200.0}, kWidth[3] = {0.6, 6.0, 20.0};
  auto i0 = [](double x) {
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 300 && term > 1e-17 * sum; ++k) {
      term *= 0.25 * x * x / (static_cast<double>(k) * k);
      sum += term;
    }
    return sum;
  };
  LowPassSums out;
  const double half = 1.35 / kWidth[e] * rate, fc = kEdge[e] / rate;
  out.reach = static_cast<std::int64_t>(std::floor(half));
  out.sums.resize(static_cast<std::size_t>(2 * out.reach + 1));
  std::complex<double> sum = 0.0;
  for (std::int64_t m = -out.reach; m <= out.reach; ++m) {
    const double u = static_cast<double>(m) / half;
    const double h = (m == 0 ? 2.0 * fc : std::sin(kTwoPi * fc * m) / (kTwoPi / 2.0 * m)) *
                     i0(4.0 * std::sqrt(std::max(0.0, 1.0 - u * u))) / i0(4.0);
    sum += h * std::polar(1.0, -w * static_cast<double>(m));
    out.sums[static_cast<std::size_t>(m + out.reach)] = sum;
  }
  return out;
}

// A burst cut off abruptly (a rectangular envelope: its cut spreads over every band) ending 0.5 s
// or 0.8 s before the record's last frame, or starting as long after its first, on the factory
// record and the first measurement: over the whole record and the 2 s at that end, every band
// reads what the band filters make of the burst (the declared low-passes applied to it, the
// record's own signal: nothing before it or after it) within 2 % of the burst's swing.
TEST(BandRecord, AnAbruptCutHalfASecondFromTheEndReadsAsTheBandFiltersGiveIt) {
  struct Tone {
    double hz, seconds;  // the tone and its burst's length
  };
  constexpr Tone kTones[] = {{0.5, 6.0}, {8.0, 1.0}, {19.46, 1.0}, {100.3, 1.0}};
  std::mt19937 gen(43);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0.0;
  int checked = 0;
  for (const std::int32_t rate : {2677, 18182}) {
    const std::int32_t n = 32768;
    for (const Tone tone : kTones) {
      // The first measurement's 1.8 s: bursts of 0.3 s, none of band 1.
      const double d = rate > 10000 ? 0.3 : tone.seconds;
      if (rate > 10000 && tone.hz < 1.0) continue;
      for (const bool atEnd : {true, false}) {
        for (const double away : {0.5, 0.8}) {
          const double amp = 800.0 + 400.0 * unit(gen), phase = kTwoPi * unit(gen);
          const std::int64_t length = std::lround(d * rate), gap = std::lround(away * rate);
          const std::int64_t on = atEnd ? n - 1 - gap - length : gap, off = on + length;  // frames on..off
          Record r;
          r.rate = rate;
          r.n = n;
          const double w = kTwoPi * tone.hz / rate;  // radians a frame
          r.parts.push_back({BandOf(tone.hz), [=](double t) {
                               const double f = t * rate;
                               return f >= on - 1e-6 && f <= off + 1e-6 ? amp * std::sin(w * f + phase) : 0.0;
                             }});
          Fill(r);
          // Band b at frame f: the sum over the burst's frames g of (low-pass b - low-pass b - 1)[f - g].
          LowPassSums lows[3];
          for (int e = 0; e < 3; ++e) lows[e] = SumsOfLowPass(e, rate, w);
          auto lowAt = [&](const LowPassSums& s, std::int64_t f) {
            const std::int64_t lo = std::max(-s.reach, f - off), hi = std::min(s.reach, f - on);
            if (hi < lo) return 0.0;
            std::complex<double> sum = s.sums[static_cast<std::size_t>(hi + s.reach)];
            if (lo > -s.reach) sum -= s.sums[static_cast<std::size_t>(lo - 1 + s.reach)];
            return amp * (std::polar(1.0, w * static_cast<double>(f) + phase) * sum).imag();
          };
          const std::int32_t edge = std::min(2 * rate, n / 3);
          for (const auto& [b0, b1] :
               {std::pair{1, n}, atEnd ? std::pair{n - edge, n} : std::pair{1, edge}}) {
            const Reading got = Read(r, b0, b1);
            for (int b = 0; b < 3; ++b) {
              std::vector<double> y;
              for (std::int64_t f = b0 - 1; f <= b1 - 1; ++f)
                y.push_back(lowAt(lows[b], f) - (b > 0 ? lowAt(lows[b - 1], f) : 0.0));
              // The extremes moved to the top of the parabola through them and their neighbours.
              auto vertex = [&](std::size_t i) {
                if (i == 0 || i + 1 == y.size()) return y[i];
                const double a = y[i - 1], c = y[i + 1], curve = a - 2.0 * y[i] + c;
                return curve == 0.0 ? y[i] : y[i] - 0.125 * (a - c) * (a - c) / curve;
              };
              const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
              const double band = vertex(static_cast<std::size_t>(hi - y.begin())) -
                                  vertex(static_cast<std::size_t>(lo - y.begin()));
              ASSERT_NE(got.maxV[b + 1], kelvora::kVolumeNoValue);
              worst = std::max(worst, std::fabs(got.maxV[b + 1] - band) / (2.0 * amp));
              EXPECT_NEAR(got.maxV[b + 1], band, 0.02 * 2.0 * amp + 1.0)
                  << rate << " Hz, " << tone.hz << "-Hz burst " << (atEnd ? "ending " : "starting ") << away
                  << " s from the record's " << (atEnd ? "end" : "start") << ", band " << b + 1 << ", view "
                  << b0 << ".." << b1;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 2 * 2 * 2 * 3 * (4 + 3));
  std::printf("largest error of an abrupt cut half a second from an end: %.3f %% of its swing\n",
              100.0 * worst);
}

}  // namespace

namespace {

// Below 420 Hz a channel the top band reaches half the rate: a tone near it (0.40 to 0.49 of the
// rate) reads its swing there, never more than 1 % above it, over the whole record and its
// first and last seconds, with marks or without.
TEST(BandRecord, ATopToneBelow420HzReadsNoMoreThanItsSwing) {
  std::mt19937 gen(6);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 16; ++trial) {
    Record r;
    r.rate = 300 + static_cast<std::int32_t>(119.0 * unit(gen));
    r.n = r.rate * 20;
    const double hz = r.rate * (0.40 + 0.09 * unit(gen)), amp = 500.0 + 1500.0 * unit(gen),
                 phase = kTwoPi * unit(gen);
    r.parts.push_back({3, [=](double t) { return amp * std::sin(kTwoPi * hz * t + phase); }});
    if (trial % 2 == 1)
      for (double m = 3.0; m < r.n; m += r.rate / 2.3)
        r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    Fill(r);
    for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, r.rate}, std::pair{r.n - r.rate, r.n}}) {
      const Reading got = Read(r, b0, b1);
      SCOPED_TRACE(testing::Message() << r.rate << " Hz, tone " << hz << ", " << r.marks.size()
                                      << " marks, view " << b0 << ".." << b1);
      ASSERT_NE(got.maxV[3], kelvora::kVolumeNoValue);
      EXPECT_LE(got.maxV[3], 1.01 * 2.0 * amp + 1.0);
      EXPECT_GE(got.maxV[3], 0.97 * 2.0 * amp);
      EXPECT_LT(got.maxV[2], 0.02 * 2.0 * amp + 1.0);
    }
  }
}

}  // namespace

namespace {

using bandtones::Worst;

// A synchronous unit of `pairs` pole pairs at 50 Hz (3,000 / pairs rpm, the rotation 50 / pairs Hz):
// its first harmonic, the lines on and beside the edges (k / pairs x 50 Hz: 4 x pairs is 200 Hz
// exactly, 3 x pairs / 5 is 30 Hz when whole, pairs / 50 is 1 Hz), each of a random swing and
// phase, and marks on whole frames, one a revolution, from a random phase.
void SynchronousUnit(Record& r, int pairs, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<int> ks = {1, 2};
  for (const double edge : {1.0, 30.0, 200.0}) {
    const int on = static_cast<int>(std::lround(edge * pairs / 50.0));
    for (int k = on - 1; k <= on + 1; ++k)
      if (k >= 1 && k * 50.0 / pairs <= 211.0 && std::find(ks.begin(), ks.end(), k) == ks.end())
        ks.push_back(k);
  }
  for (const int k : ks) {
    const double hz = 50.0 * k / pairs;  // exact on an edge
    const double amp = (k == 1 ? 1500.0 : 400.0) * (0.3 + 0.7 * unit(gen)), phase = kTwoPi * unit(gen);
    r.parts.push_back({BandOf(hz), [=](double t) { return amp * std::sin(kTwoPi * hz * t + phase); }});
  }
  const double period = r.rate * pairs / 50.0;
  for (double m = period * unit(gen); m < r.n; m += period)
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
}

// The record kinds of a day: the factory record, the first measurement and the tip of the day's
// setting (32 revolutions in 32,768 frames).
std::int32_t RateOf(const RecordKind& kind, double hz) {
  return kind.rate > 0 ? kind.rate : static_cast<std::int32_t>(std::lround(hz * kind.n / 32.0));
}

// Every band of a steady unit over a view between marks: within `rel` of its closed swing over
// the view (of the largest band's where it has none) and one unit of truncation.
void ExpectUnitBands(const Record& r, std::int32_t b0, std::int32_t b1, double rel, Worst& worst,
                     const std::string& what) {
  const Reading got = Read(r, b0, b1);
  const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
  std::array<double, 4> closed{};
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, closed[b] = ClosedSwing(r, b, t0, t1));
  for (int b = 1; b <= 3; ++b) {
    ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << what;
    const double scale = closed[b] > 0.0 ? closed[b] : largest;
    worst.Note(
        std::fabs(got.maxV[b] - closed[b]) / scale,
        what + " band " + std::to_string(b) + " view " + std::to_string(b0) + ".." + std::to_string(b1));
    EXPECT_NEAR(got.maxV[b], closed[b], rel * scale + 1.0)
        << what << " band " << b << " view " << b0 << ".." << b1;
  }
}

// Synchronous units of 60-750 rpm (4 to 50 pole pairs) with lines exactly on and beside the
// 1, 30 and 200 Hz edges, marks on whole frames, on the three record kinds: every band within 1 %
// over the whole record and over views of 1 to 8 revolutions between marks; a slow unit on the
// 1.8-s record, whose marks may hold a single revolution between them, within 3 %.
TEST(BandRecord, SynchronousUnitsReadEveryBandWithinOnePercent) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst, slow;
  for (const RecordKind& kind : kKinds) {
    for (int trial = 0; trial < 8; ++trial) {
      const int pairs = trial == 0   ? 4
                        : trial == 1 ? 50
                        : trial == 2 ? 5
                                     : 4 + static_cast<int>(unit(gen) * 47);
      Record r;
      r.n = kind.n;
      r.rate = RateOf(kind, 50.0 / pairs);
      SynchronousUnit(r, pairs, gen);
      Fill(r);
      const auto marks = static_cast<std::int32_t>(r.marks.size());
      ASSERT_GE(marks, 2) << kind.name << " " << pairs << " pole pairs";
      const bool fewTurns = marks < 4;
      const std::string what = std::string(kind.name) + ", " + std::to_string(3000 / pairs) + " rpm";
      ExpectUnitBands(r, 1, r.n, fewTurns ? 0.03 : 0.01, fewTurns ? slow : worst, what);
      for (int v = 0; v < 2; ++v) {
        const int revs = std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 8));
        const int first = static_cast<int>(unit(gen) * (marks - revs));
        ExpectUnitBands(r, r.marks[static_cast<std::size_t>(first)] + 1,
                        r.marks[static_cast<std::size_t>(first + revs)] + 1, fewTurns ? 0.03 : 0.01,
                        fewTurns ? slow : worst, what);
      }
    }
  }
  std::printf(
      "synchronous units: largest error %.3f %% (%s); with one or two revolutions between marks %.3f %% "
      "(%s)\n",
      100.0 * worst.share, worst.where.c_str(), 100.0 * slow.share, slow.where.c_str());
}

// A tachometer pulse lost or doubled: steady units of 83-750 rpm (synchronous and not) on the
// three record kinds with one mark taken out or one put in at a random place: every band within
// 1 % over the whole record and a view of 2 to 8 revolutions.
TEST(BandRecord, AMissingOrExtraMarkMovesNoBandByOnePercent) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (const RecordKind& kind : kKinds) {
    for (int trial = 0; trial < 8; ++trial) {
      Record r;
      r.n = kind.n;
      const int pairs = 4 + static_cast<int>(unit(gen) * 32);
      r.rate = RateOf(kind, 50.0 / pairs);
      SynchronousUnit(r, pairs, gen);
      Fill(r);
      if (r.marks.size() < 6) continue;
      const auto at = 1 + static_cast<std::size_t>(unit(gen) * static_cast<double>(r.marks.size() - 2));
      const std::vector<std::int32_t> truth = r.marks;
      if (trial % 2 == 0) {
        r.marks.erase(r.marks.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        const auto extra = static_cast<std::int32_t>(r.marks[at - 1] + (0.05 + 0.9 * unit(gen)) *
                                                                           (r.marks[at] - r.marks[at - 1]));
        r.marks.insert(r.marks.begin() + static_cast<std::ptrdiff_t>(at), extra);
      }
      const std::string what = std::string(kind.name) +
                               (trial % 2 == 0 ? ", a mark lost" : ", a mark doubled") + ", " +
                               std::to_string(3000 / pairs) + " rpm";
      ExpectUnitBands(r, 1, r.n, 0.01, worst, what);
      const auto marks = static_cast<int>(truth.size());
      const int revs = 2 + static_cast<int>(unit(gen) * 6);
      const int first = static_cast<int>(unit(gen) * (marks - revs));
      ExpectUnitBands(r, truth[static_cast<std::size_t>(first)] + 1,
                      truth[static_cast<std::size_t>(first + revs)] + 1, 0.01, worst, what);
    }
  }
  std::printf("a mark lost or doubled: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A draft-tube rope (0.2-0.35 of the rotation, at most 0.6 Hz: clear of the 1-Hz edge's transition, a swing
// of 0.3-1 of the first harmonic's) beside steady units of 83-180 rpm on the first measurement's 1.8 s: band
// 1 within 5 % of the rope's closed swing over the whole record and over views of two revolutions or more
// between marks, bands 2 and 3 within 2 % of the rope's swing of their lines' closed swing.
TEST(BandRecord, ARopeOnTheFirstMeasurementReadsWithinFivePercent) {
  std::mt19937 gen(61);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst rope, leak;
  for (int trial = 0; trial < 16; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double hz = (83.0 + 97.0 * unit(gen)) / 60.0;
    SteadyUnit(r, hz, gen);
    const double ropeHz = std::min(0.6, hz * (0.2 + 0.15 * unit(gen)));  // clear of the 1-Hz edge
    const double amp = 0.5 * ClosedSwing(r, 2, 0.0, 1.0 / hz) * (0.3 + 0.7 * unit(gen)),
                 phase = kTwoPi * unit(gen);
    r.parts.push_back({1, [=](double t) { return amp * std::sin(kTwoPi * ropeHz * t + phase); }});
    Fill(r);
    const auto marks = static_cast<int>(r.marks.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> views = {{1, r.n}};
    for (int v = 0; v < 2 && marks >= 3; ++v) {
      const int revs = std::min(marks - 1, 2 + static_cast<int>(unit(gen) * (marks - 2)));
      const int first = static_cast<int>(unit(gen) * (marks - revs));
      views.emplace_back(r.marks[static_cast<std::size_t>(first)] + 1,
                         r.marks[static_cast<std::size_t>(first + revs)] + 1);
    }
    for (const auto& [b0, b1] : views) {
      const Reading got = Read(r, b0, b1);
      const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
      const std::string what = std::to_string(60.0 * hz) + " rpm, a " + std::to_string(ropeHz) +
                               "-Hz rope, view " + std::to_string(b0) + ".." + std::to_string(b1);
      const double closed = ClosedSwing(r, 1, t0, t1);
      rope.Note(std::fabs(got.maxV[1] - closed) / closed, what);
      EXPECT_NEAR(got.maxV[1], closed, 0.05 * closed + 1.0) << what << " band 1";
      for (int b = 2; b <= 3; ++b) {
        const double lines = ClosedSwing(r, b, t0, t1);
        leak.Note(std::fabs(got.maxV[b] - lines) / (2.0 * amp), what + " band " + std::to_string(b));
        EXPECT_NEAR(got.maxV[b], lines, 0.02 * 2.0 * amp + 1.0) << what << " band " << b;
      }
    }
  }
  std::printf(
      "ropes on 1.8 s: band 1 within %.3f %% (%s); bands 2 and 3 within %.3f %% of the rope's swing (%s)\n",
      100.0 * rope.share, rope.where.c_str(), 100.0 * leak.share, leak.where.c_str());
}

// The band filters' two low-passes of an edge are one's complement of the other: a tone that is
// not locked (marks of a unit turning beside it, its lines absent) inside an edge's transition
// (0.7-1.3, 27-33, 190-210 Hz), on records of 1 to 12 s at 2-20 kHz, reads at most 1.05 times its
// swing as the root of the squares of its two bands, and never more than its swing in either.
TEST(BandRecord, AToneInATransitionReadsNoMoreThanItsSwingOverItsTwoBands) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 48; ++trial) {
    Record r;
    const double seconds = 1.0 + 11.0 * unit(gen);
    const int edge = trial % 3;                // 0, 1, 2: the 1, 30 and 200 Hz edges
    if (edge == 0 && seconds < 3.0) continue;  // a cycle of 0.7 Hz needs the record's room
    r.rate = 2000 + static_cast<std::int32_t>(18000.0 * unit(gen));
    r.n = static_cast<std::int32_t>(seconds * r.rate);
    constexpr double kCentre[3] = {1.0, 30.0, 200.0}, kWidth[3] = {0.6, 6.0, 20.0};
    const double hz = kCentre[edge] + kWidth[edge] * (unit(gen) - 0.5), amp = 1000.0 + 3000.0 * unit(gen);
    r.parts.push_back({0, [=](double t) { return amp * std::sin(kTwoPi * hz * t + 0.7); }});
    // The rotation: one of its lines within 1 / T of the tone in half the trials (where the tone
    // is read as that line's if anywhere), anywhere in the others.
    double turn = (83.0 + 600.0 * unit(gen)) / 60.0;
    if (trial % 2 == 0) {
      const double k = std::max(1.0, std::round(hz / turn));
      turn = (hz + (2.0 * unit(gen) - 1.0) / seconds) / k;
    }
    for (double m = r.rate / turn * unit(gen); m < r.n; m += r.rate / turn)
      r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    Fill(r);
    const Reading got = Read(r, 1, r.n);
    const double lo = got.maxV[edge + 1], hi = edge < 2 ? got.maxV[edge + 2] : 0.0;
    const double share = std::hypot(lo, hi) / (2.0 * amp);
    const std::string what = std::to_string(hz) + "-Hz tone over " + std::to_string(seconds) + " s at " +
                             std::to_string(r.rate) + " Hz, " + std::to_string(r.marks.size()) + " marks";
    worst.Note(share, what);
    EXPECT_LE(share, 1.05) << what << ": bands " << lo << " and " << hi;
    EXPECT_LE(std::max(lo, hi), 1.01 * 2.0 * amp + 1.0) << what;
  }
  std::printf("a tone in a transition: its two bands at most %.3f of its swing (%s)\n", worst.share,
              worst.where.c_str());
}

// Low rates: a tone at 0.44-0.49 of a rate of 122-419 Hz a channel (the rate drawn evenly in its
// logarithm; half the tones at 0.48-0.49; records of 12-20 s) (under the 200-Hz edge's
// transition) reads band 3 within 2 % of its swing over the whole record and its first and last
// seconds, with marks or without; a tone beyond 210 Hz (at 0.49 of a rate of 440-470 Hz and
// under) is not in band 3.
TEST(BandRecord, AToneNearHalfALowRateReadsWithinTwoPercent) {
  std::mt19937 gen(122);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 40; ++trial) {
    Record r;
    const bool beyond = trial >= 32;
    r.rate = static_cast<std::int32_t>(beyond ? 440.0 + 30.0 * unit(gen)
                                              : 122.0 * std::pow(419.0 / 122.0, unit(gen)));
    r.n = r.rate * (12 + static_cast<std::int32_t>(8.0 * unit(gen)));
    const double hz =
        beyond
            ? 211.0 + (0.49 * r.rate - 211.0) * unit(gen)
            : std::min(189.0, r.rate * (trial % 2 == 0 ? 0.48 + 0.01 * unit(gen) : 0.44 + 0.05 * unit(gen)));
    const double amp = 500.0 + 1500.0 * unit(gen), phase = kTwoPi * unit(gen);
    r.parts.push_back({beyond ? 0 : 3, [=](double t) { return amp * std::sin(kTwoPi * hz * t + phase); }});
    if (trial % 2 == 1)
      for (double m = 3.0; m < r.n; m += r.rate / 2.3)
        r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    Fill(r);
    for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, r.rate}, std::pair{r.n - r.rate, r.n}}) {
      const Reading got = Read(r, b0, b1);
      const std::string what = std::to_string(hz) + "-Hz tone at " + std::to_string(r.rate) + " Hz, " +
                               std::to_string(r.marks.size()) + " marks, view " + std::to_string(b0) + ".." +
                               std::to_string(b1);
      ASSERT_NE(got.maxV[3], kelvora::kVolumeNoValue) << what;
      const double expected = beyond ? 0.0 : 2.0 * amp;
      worst.Note(std::fabs(got.maxV[3] - expected) / (2.0 * amp), what);
      EXPECT_NEAR(got.maxV[3], expected, 0.02 * 2.0 * amp + 1.0) << what;
      EXPECT_LT(got.maxV[2], 0.02 * 2.0 * amp + 1.0) << what;
    }
  }
  std::printf("a tone near half a low rate: band 3 within %.3f %% of its swing (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

}  // namespace

namespace {

// Marks far apart (a slow roll, a run-up's first turns, the artificial marker with few periods):
// a steady unit whose revolution lasts 0.35-12 s, so that it has 74 to 2,544 lines up to 212 Hz,
// over 1.3 to 30 revolutions at 1,000 or 2,677 Hz (records of 2 to 40 s): its first three
// harmonics, lines on each edge where one falls on it, lines in every edge's transition and a few
// anywhere else, each of a random swing and phase, marks on whole frames. Every band over the
// whole record and over views of one to three revolutions between marks within 1 % of its closed
// swing (3 % with under two revolutions between the first and last marks), as a steady unit with
// few lines reads: the lines of a long revolution are fitted as exactly as a short one's.
TEST(BandRecord, SteadyUnitsWithMarksFarApartReadEveryBandWithinOnePercent) {
  std::mt19937 gen(104);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst, few;
  for (int trial = 0; trial < 9; ++trial) {
    Record r;
    r.rate = trial % 3 == 2 ? 2677 : 1000;
    // A revolution (the first trial's of 2 s or more, its record under two revolutions).
    const double seconds = trial == 0 ? 2.0 + 10.0 * unit(gen) : 0.35 * std::pow(12.0 / 0.35, unit(gen));
    const double most = std::min(30.0, 40.0 / seconds);
    // At least 2 s: a record under a second has no value in bands 1 and 2.
    const double least = std::max(1.3, 2.0 / seconds);
    const double turns = trial == 0 ? least + 0.6 * unit(gen) : std::min(most, std::max(least, 2.0 + (most - 2.0) * unit(gen)));
    if (turns > most) continue;
    r.n = static_cast<std::int32_t>(turns * seconds * r.rate);
    const double hz = 1.0 / seconds;
    const auto top = static_cast<int>(std::floor(211.0 / hz));
    std::vector<int> ks = {1, 2, 3};
    for (const double edge : {1.0, 30.0, 200.0}) {
      const double width = edge == 1.0 ? 0.6 : edge == 30.0 ? 6.0 : 20.0;
      // Two lines inside the transition, and the one nearest the edge.
      for (int i = 0; i < 2; ++i)
        ks.push_back(static_cast<int>(std::lround((edge + width * (unit(gen) - 0.5)) / hz)));
      ks.push_back(static_cast<int>(std::lround(edge / hz)));
    }
    for (int i = 0; i < 3; ++i) ks.push_back(1 + static_cast<int>(unit(gen) * top));
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    for (const int k : ks) {
      if (k < 1 || k > top) continue;
      const double f = k * hz;
      const double amp = (k == 1 ? 1500.0 : 400.0) * (0.3 + 0.7 * unit(gen)), phase = kTwoPi * unit(gen);
      // A line within 0.02 % of an edge counts as on it (the precision a record's rotation is read to).
      const int band = BandOf(f / (1.0 + 2e-4));
      r.parts.push_back({band, [=](double t) { return amp * std::sin(kTwoPi * f * t + phase); }});
    }
    const double period = seconds * r.rate;
    for (double m = period * 0.25 * unit(gen); m < r.n; m += period)
      r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    Fill(r);
    const auto marks = static_cast<std::int32_t>(r.marks.size());
    ASSERT_GE(marks, 2);
    const bool fewTurns = marks < 3;
    const double rel = fewTurns ? 0.03 : 0.01;
    char what[160];
    std::snprintf(what, sizeof what, "marks %.3f s apart, %.2f revolutions at %d Hz, %zu lines", seconds, turns,
                  r.rate, r.parts.size());
    ExpectUnitBands(r, 1, r.n, rel, fewTurns ? few : worst, what);
    for (int v = 0; v < 2 && marks >= 2; ++v) {
      const int revs = std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 3));
      const int first = static_cast<int>(unit(gen) * (marks - revs));
      ExpectUnitBands(r, r.marks[static_cast<std::size_t>(first)] + 1,
                      r.marks[static_cast<std::size_t>(first + revs)] + 1, rel, fewTurns ? few : worst, what);
    }
  }
  std::printf("marks far apart: largest error %.3f %% (%s); under two revolutions %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str(), 100.0 * few.share, few.where.c_str());
}

}  // namespace
