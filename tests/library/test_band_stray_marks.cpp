// Band values of steady units whose marks are not one a revolution, against closed forms, by
// seeded sweeps: records of four to six revolutions with one or two stray pulses at random
// frames (units of 83-750 rpm, lines in every band and in the edges' transitions), and a mark
// train that stops leaving a single mark (the unit's line then found at its own frequency), and
// marks at erratic intervals that describe no rotation beside a steady tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Kelvora.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace {

using namespace bandtones;
// A line within 0.02 % of an edge counts as on it, the lower band's.
struct Record : bandtones::Record {
  Record() { onEdge = 2e-4; }
};

// Every band with a value over frames b0..b1 (counted from 1) within `rel` of its closed swing
// over them (of the largest band's where it has none) and one unit of truncation. A band has a
// value wherever the record holds a cycle of its lower edge (1 s for bands 1 and 2).
void ExpectBands(const Record& r, std::int32_t b0, std::int32_t b1, double rel, Worst& worst,
                 const std::string& what) {
  const volumeread::Field got = volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, b0, b1, 1 << 20);
  const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
  std::array<double, 4> closed{};
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, closed[b] = r.Swing(b, t0, t1));
  for (int b = 1; b <= 3; ++b) {
    const std::string at =
        what + ", band " + std::to_string(b) + ", view " + std::to_string(b0) + ".." + std::to_string(b1);
    if (b < 3 && r.n < r.rate) {
      EXPECT_EQ(got.maxV[b], kelvora::kVolumeNoValue) << at;
      continue;
    }
    ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
    ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << at;
    const double scale = closed[b] > 0.0 ? closed[b] : largest;
    worst.Note(std::fabs(got.maxV[b] - closed[b]) / scale, at);
    EXPECT_NEAR(got.maxV[b], closed[b], rel * scale + 1.0) << at;
  }
}

// A steady unit turning at `hz`: its first two harmonics, a line inside the 30-Hz and the
// 200-Hz edges' transitions, the line nearest each edge (on it where a harmonic falls there),
// each of a random swing and phase, up to 211 Hz and below 0.4 of the rate.
void SteadyUnit(Record& r, double hz, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<int> ks = {1, 2};
  for (const double edge : {30.0, 200.0}) {
    const double width = edge == 30.0 ? 6.0 : 20.0;
    ks.push_back(static_cast<int>(std::lround((edge + width * (unit(gen) - 0.5)) / hz)));
    ks.push_back(static_cast<int>(std::lround(edge / hz)));
  }
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  for (const int k : ks) {
    const double f = k * hz;
    if (k < 1 || f > 211.0 || f > 0.4 * r.rate) continue;
    r.tones.push_back({f, (k == 1 ? 1500.0 : 400.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
  }
}

// Marks one a revolution of `hz` on whole frames, from a random phase.
std::vector<std::int32_t> MarksOf(const Record& r, double hz, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::int32_t> marks;
  const double period = r.rate / hz;
  for (double m = period * unit(gen); m < r.n; m += period)
    marks.push_back(static_cast<std::int32_t>(std::lround(m)));
  return marks;
}

// A steady unit of 83-750 rpm (drawn evenly in the logarithm) over four to six revolutions at
// 2,677, 6,250 or 18,182 Hz (by the trial), its record filled and its true marks, one a revolution.
struct DrawnUnit {
  Record r;
  double hz = 0.0, turns = 0.0;
  std::vector<std::int32_t> truth;
};
DrawnUnit DrawUnit(std::mt19937& gen, int trial) {
  constexpr std::int32_t kRates[3] = {2677, 6250, 18182};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  DrawnUnit u;
  u.hz = 83.0 / 60.0 * std::pow(750.0 / 83.0, unit(gen));
  u.turns = 4.0 + 2.0 * unit(gen);
  u.r.rate = kRates[trial % 3];
  u.r.n = static_cast<std::int32_t>(u.turns * u.r.rate / u.hz);
  SteadyUnit(u.r, u.hz, gen);
  u.r.Fill();
  u.truth = MarksOf(u.r, u.hz, gen);
  return u;
}

// Stray pulses on short records: steady units of 83-750 rpm (drawn evenly in the logarithm) over
// four to six revolutions at 2,677, 6,250 or 18,182 Hz, their marks one a revolution with one or
// two pulses added at random frames: every band within 1 % of its closed swing over the whole
// record and over a view of one to three revolutions between true marks, as without the strays.
TEST(BandStrayMarks, OneOrTwoStrayPulsesMoveNoBandByOnePercent) {
  std::mt19937 gen(1045);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 48; ++trial) {
    auto [r, hz, turns, truth] = DrawUnit(gen, trial);
    r.marks = truth;
    const int strays = 1 + trial % 2;
    for (int s = 0; s < strays; ++s) r.marks.push_back(static_cast<std::int32_t>(unit(gen) * (r.n - 1)));
    std::sort(r.marks.begin(), r.marks.end());
    r.marks.erase(std::unique(r.marks.begin(), r.marks.end()), r.marks.end());
    char what[160];
    std::snprintf(what, sizeof what, "%.1f rpm, %.2f revolutions at %d Hz, %d stray pulse(s)", 60.0 * hz,
                  turns, r.rate, strays);
    ExpectBands(r, 1, r.n, 0.01, worst, what);
    const auto marks = static_cast<int>(truth.size());
    const int revs = std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 3));
    const int first = static_cast<int>(unit(gen) * (marks - revs));
    ExpectBands(r, truth[static_cast<std::size_t>(first)] + 1,
                truth[static_cast<std::size_t>(first + revs)] + 1, 0.01, worst, what);
  }
  std::printf("stray pulses on four to six revolutions: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// Views of one to three revolutions between true marks with a stray pulse a few frames from
// either end mark (inside the view or just outside it), on the units and rates of the sweep above:
// the spectrum is laid over the same frames as without the stray (never over the few frames between
// a stray and a true mark) and counts the same revolutions, and every band reads within 1 % of its
// closed swing over the view.
TEST(BandStrayMarks, AStrayPulseNearAViewsEndMarkLeavesItsWindowAndBands) {
  std::mt19937 gen(2291);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 36; ++trial) {
    auto [r, hz, turns, truth] = DrawUnit(gen, trial);
    const auto marks = static_cast<int>(truth.size());
    const int revs = std::min(marks - 1, 1 + trial % 3);
    const int first = static_cast<int>(unit(gen) * (marks - revs));
    const std::int32_t b0 = truth[static_cast<std::size_t>(first)] + 1;
    const std::int32_t b1 = truth[static_cast<std::size_t>(first + revs)] + 1;
    // The stray's end (the closing mark twice as often) and its side and distance: 2 to 12 frames.
    const int end = (trial / 3) % 3 == 0 ? first : first + revs;
    const int side = (trial / 9) % 2 == 0 ? -1 : 1;
    const auto away = 2 + static_cast<std::int32_t>(unit(gen) * 11.0);
    const std::int32_t stray = truth[static_cast<std::size_t>(end)] + side * away;
    r.marks = truth;
    if (stray >= 0 && stray < r.n) r.marks.push_back(stray);
    std::sort(r.marks.begin(), r.marks.end());
    char what[200];
    std::snprintf(what, sizeof what, "%.1f rpm, %.2f revolutions at %d Hz, stray at %d (%+d from mark %d)",
                  60.0 * hz, turns, r.rate, stray, side * away, truth[static_cast<std::size_t>(end)]);
    const volumeread::Field clean = volumeread::Read(r.codes.data(), r.n, r.rate, truth, b0, b1, 1 << 20);
    const volumeread::Field strayed = volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, b0, b1, 1 << 20);
    ASSERT_GT(clean.step, 0.0) << what;
    EXPECT_DOUBLE_EQ(strayed.step, clean.step) << what;
    EXPECT_EQ(strayed.revolutions, clean.revolutions) << what;
    ExpectBands(r, b0, b1, 0.01, worst, what);
  }
  std::printf("a stray pulse near a view's end mark: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A mark train that stops leaving a single mark in the record (its next pulse past the record's
// end, or none after it): units of 60-78 rpm, whose first harmonic lies in the 1-Hz edge's transition, their
// second and third harmonics and a line inside the 200-Hz edge's, on the 5-s, factory and 1.8-s records (on
// the last 1.8-2.1 revolutions, the harmonics about 2 / T apart): the line in the transition is found at its
// own frequency and every band reads within 2 % of its closed swing over the whole record and its halves,
// and over the whole record without the mark.
TEST(BandStrayMarks, AMarkTrainLeavingOneMarkReadsEveryBandWithinTwoPercent) {
  std::mt19937 gen(682);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Kind {
    std::int32_t rate, n;
  };
  constexpr Kind kKinds[3] = {{6250, 31250}, {2677, 32768}, {18182, 32768}};
  Worst worst;
  for (int trial = 0; trial < 18; ++trial) {
    Record r;
    r.rate = kKinds[trial % 3].rate;
    r.n = kKinds[trial % 3].n;
    const double hz = trial == 0 ? 68.2 / 60.0 : (60.0 + 18.0 * unit(gen)) / 60.0;
    for (int k = 1; k <= 3; ++k)
      r.tones.push_back({k * hz, (k == 1 ? 1500.0 : 500.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    const auto k200 = static_cast<int>(std::lround((200.0 + 20.0 * (unit(gen) - 0.5)) / hz));
    r.tones.push_back({k200 * hz, 300.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.Fill();
    // The train's one mark inside the record: the next past its end, or none after it.
    const double period = r.rate / hz;
    const bool past = (trial / 3) % 2 == 0;
    const double first = past ? (r.n - 1.0) - period * (0.05 + 0.9 * unit(gen)) : period * unit(gen);
    r.marks = {static_cast<std::int32_t>(std::lround(first))};
    if (past) {
      r.marks.push_back(static_cast<std::int32_t>(std::lround(first + period)));
      ASSERT_GE(r.marks[1], r.n);
    }
    char what[120];
    std::snprintf(what, sizeof what, "%.2f rpm on %.2f s, marks at %d and %d", 60.0 * hz,
                  static_cast<double>(r.n) / r.rate, r.marks[0], r.marks.size() > 1 ? r.marks[1] : -1);
    for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, r.n / 2}, std::pair{r.n / 2, r.n}})
      ExpectBands(r, b0, b1, 0.02, worst, what);
    // Nor does the record need the mark.
    r.marks.clear();
    ExpectBands(r, 1, r.n, 0.02, worst, std::string(what) + ", without the mark");
  }
  std::printf("a mark train leaving one mark: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// One true mark and a doubled pulse half a revolution later, no other mark in the record (the two
// look like a mark a revolution): units of 60-750 rpm (drawn evenly in the logarithm) on the 1.8-s, 5-s
// and factory records, their first two harmonics and lines in and nearest the 30 and 200-Hz edges: the
// record's odd lines tell the revolution, and every band reads within 1 % of its closed swing over the
// whole record and its halves.
TEST(BandStrayMarks, AMarkAndADoubledPulseHalfARevolutionOnReadTheUnitsRevolution) {
  std::mt19937 gen(5150);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Kind {
    std::int32_t rate, n;
  };
  constexpr Kind kKinds[3] = {{18182, 32768}, {6250, 31250}, {2677, 32768}};
  Worst worst;
  for (int trial = 0; trial < 24; ++trial) {
    Record r;
    r.rate = kKinds[trial % 3].rate;
    r.n = kKinds[trial % 3].n;
    const double hz = std::pow(12.5, unit(gen));
    SteadyUnit(r, hz, gen);
    r.Fill();
    const double period = r.rate / hz;
    const double first = (r.n - 1.0 - 0.5 * period) * unit(gen);
    r.marks = {static_cast<std::int32_t>(std::lround(first)),
               static_cast<std::int32_t>(std::lround(first + 0.5 * period))};
    char what[120];
    std::snprintf(what, sizeof what, "%.2f rpm on %.2f s, marks at %d and %d", 60.0 * hz,
                  static_cast<double>(r.n) / r.rate, r.marks[0], r.marks[1]);
    for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, r.n / 2}, std::pair{r.n / 2, r.n}})
      ExpectBands(r, b0, b1, 0.01, worst, what);
  }
  std::printf("a mark and a doubled pulse half a revolution on: largest error %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str());
}

// Marks at erratic intervals (each spacing drawn anew, 0.22-2 s: a marker channel picking up
// pulses that are no unit's) beside one steady tone, on records of 20-30 s at 420-431 Hz a channel
// (tones at 200.06 Hz up to 0.49 of the rate, past band 3's edge inside its transition, or anywhere
// below) and at 272, 141 and 51 Hz (anywhere below 0.49 of the rate): the marks describe no
// rotation, and the tone goes whole to the band its frequency gives, as without marks: that band
// within 2 % of the tone's swing and a unit, every other band under the filters' declared leakage
// (1.2 % of it) and a unit.
TEST(BandStrayMarks, ErraticMarksLeaveASteadyToneInItsOwnBand) {
  constexpr std::int32_t kRates[5] = {420, 431, 272, 141, 51};
  std::mt19937 gen(2211);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 30; ++trial) {
    Record r;
    r.rate = kRates[trial % 5];
    r.n = static_cast<std::int32_t>(r.rate * (20.0 + 10.0 * unit(gen)));
    const double top = 0.49 * r.rate;
    const double hz =
        top > 201.0 && trial % 10 < 8 ? 200.06 + (top - 200.06) * unit(gen) : top * (0.02 + 0.98 * unit(gen));
    const double swing = 2.0 * (500.0 + 1500.0 * unit(gen));
    r.tones.push_back({hz, 0.5 * swing, kTwoPi * unit(gen)});
    r.Fill();
    for (double m = 3.0; m < r.n; m += r.rate / (0.5 + 4.0 * unit(gen)))
      r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    char what[160];
    std::snprintf(what, sizeof what, "a %.4f-Hz tone of swing %.1f at %d Hz, %d frames, %zu erratic marks",
                  hz, swing, r.rate, r.n, r.marks.size());
    const volumeread::Field got = r.Read(1, r.n);
    const int own = r.BandOfTone(r.tones[0]);
    for (int b = 1; b <= 3; ++b) {
      const std::string at = std::string(what) + ", band " + std::to_string(b);
      EXPECT_TRUE(got.maxV[b] != kelvora::kVolumeNoValue && got.maxV[b] != kelvora::kVolumeUnresolved)
          << at << " reads " << got.maxV[b];
      if (got.maxV[b] < 0) continue;
      if (b == own) {
        const double closed = r.Swing(b, 0.0, (r.n - 1.0) / r.rate);
        worst.Note(std::fabs(got.maxV[b] - closed) / swing, at);
        EXPECT_NEAR(got.maxV[b], closed, 0.02 * swing + 1.0) << at;
      } else {
        worst.Note(got.maxV[b] / swing, at);
        EXPECT_LE(got.maxV[b], 0.012 * swing + 1.0) << at;
      }
    }
  }
  std::printf("a steady tone beside erratic marks: largest error %.3f %% of its swing (%s)\n",
              100.0 * worst.share, worst.where.c_str());
}

}  // namespace
