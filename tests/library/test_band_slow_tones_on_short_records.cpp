// A rope or a unit's first line near 1 Hz on the first measurement's 1.8 s (1 / T = 0.55 Hz: the
// component holds one to two and a half cycles), against closed forms by a seeded sweep over the
// views an engineer reads there (the whole record, its halves and its thirds) with no mark, one,
// or one a revolution. Such a component's Hann-weighted peak is pulled below the 1-Hz edge's
// transition by its image at the negative frequency; it must still be found at its own frequency
// and read whole in band 1, not split by the slow edge's filters, whose reach runs past both ends
// of the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Kelvora.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace {

using namespace bandtones;

// Every band over the whole record, its halves and its thirds within 2 % of its closed swing over
// the view (of the largest band's where it has none) and a code; "?" only where two components lie
// closer than the record resolves (1.03 / T) across an edge of the band.
void CheckViews(const Record& r, const std::string& what, Worst& worst, int& unresolved) {
  const std::int32_t half = r.n / 2, third = r.n / 3;
  const std::pair<std::int32_t, std::int32_t> views[] = {{1, r.n},   {1, half},          {half, r.n},
                                                         {1, third}, {third, 2 * third}, {r.n - third, r.n}};
  for (const auto& [b0, b1] : views) {
    const volumeread::Field got = r.Read(b0, b1);
    const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
    std::array<double, 4> closed{};
    double largest = 0.0;
    for (int b = 1; b <= 3; ++b) largest = std::max(largest, closed[b] = r.Swing(b, t0, t1));
    for (int b = 1; b <= 3; ++b) {
      const std::string at =
          what + ", view " + std::to_string(b0) + ".." + std::to_string(b1) + ", band " + std::to_string(b);
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b, 1.03)) << at << ": no value where the record resolves its parts";
        ++unresolved;
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      const double scale = closed[b] > 0.0 ? closed[b] : largest;
      worst.Note(std::fabs(got.maxV[b] - closed[b]) / scale, at);
      EXPECT_NEAR(got.maxV[b], closed[b], 0.02 * scale + 1.0)
          << at << ": " << got.maxV[b] << " for " << closed[b];
    }
  }
}

// Three kinds of unit, each with no mark, one, or one a revolution:
//  0: a rope of 0.6-1.4 Hz beside a unit of 83-750 rpm (its lines from 1.38 Hz up);
//  1: a rope of 0.65-0.9 Hz there, where its peak shows below the transition (0.7 Hz);
//  2: a unit of 42-78 rpm, its first line at 0.7-1.3 Hz, without a rope (no mark or one: with a
//     mark a revolution it is the rotation's locked line).
// The unit has two to five harmonics; the rope lies 1 / T or more from each of its lines.
// Every band over every view within 2 % of its closed swing over that view (of the largest band's
// over it where the band has none) and a code; "?" only where two components lie closer than the
// record resolves (1.03 / T: its own reading of their frequencies) across an edge of the band.
TEST(BandSlowTonesOnShortRecords, ARopeOrALineNearOneHertzReadsWholeOverThirdsAndHalves) {
  std::mt19937 gen(1018);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int checked = 0, unresolved = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const int kind = trial % 3, marks = (trial / 3) % 3;
    if (kind == 2 && marks == 2) continue;
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double seconds = static_cast<double>(r.n) / r.rate;
    const double rpm = kind == 2 ? 60.0 * (0.7 + 0.6 * unit(gen)) : 83.0 * std::pow(750.0 / 83.0, unit(gen));
    const double hz = rpm / 60.0;
    const int harmonics = 2 + static_cast<int>(unit(gen) * 4);
    for (int h = 1; h <= harmonics; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    double ropeHz = 0.0;
    if (kind < 2) {
      bool near = true;
      for (int draw = 0; near && draw < 50; ++draw) {
        ropeHz = kind == 0 ? 0.6 + 0.8 * unit(gen) : 0.65 + 0.25 * unit(gen);
        near = false;
        for (const Tone& t : r.tones) near = near || std::fabs(t.hz - ropeHz) < 1.0 / seconds;
      }
      if (near) continue;
      r.tones.push_back({ropeHz, 1200.0 * (0.3 + 1.2 * unit(gen)), kTwoPi * unit(gen)});
    }
    Mark(r, hz, marks, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "trial %d: %.2f rpm, %d harmonics, rope %.4f Hz, %zu marks", trial, rpm,
                  harmonics, ropeHz, r.marks.size());
    CheckViews(r, what, worst, unresolved);
    ++checked;
  }
  EXPECT_GE(checked, 18);
  std::printf(
      "a rope or a line near 1 Hz on 1.8 s over thirds and halves: largest error %.3f %% of the view's "
      "swing (%s); %d unresolved\n",
      100.0 * worst.share, worst.where.c_str(), unresolved);
}

}  // namespace

// A unit's first line a few ten-thousandths of a hertz on either side of the slow edge's tolerance
// (2e-4 of 1 Hz) on 1.8 s, no mark or one, with five to eight harmonics: the ones a few hertz up pull
// the parts fitted beside the slow edge's span, and they the first line's frequency, by more than
// its distance from the tolerance (a line at 1.00031 Hz was read at 0.99995 Hz, whole in band 1).
// Each band over the record, its halves and thirds within 2 % of its closed swing, the tolerance as
// the library's.
TEST(BandSlowTonesOnShortRecords, AFirstLineBesideTheEdgeToleranceGoesToItsOwnBand) {
  std::mt19937 gen(2612);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0;
  for (int trial = 0; trial < 12; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    r.onEdge = 2e-4;
    // 0.5-4 ten-thousandths of a hertz from the tolerance's frequency, below or above it.
    const double off = (0.5 + 3.5 * unit(gen)) * 1e-4;
    const double hz = 1.0002 + (trial % 2 == 0 ? off : -off);
    const int harmonics = 5 + static_cast<int>(unit(gen) * 4);
    for (int h = 1; h <= harmonics; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, (trial / 2) % 2, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "trial %d: first line %.6f Hz, %d harmonics, %zu marks", trial, hz,
                  harmonics, r.marks.size());
    CheckViews(r, what, worst, unresolved);
  }
  std::printf(
      "a first line beside the slow edge's tolerance on 1.8 s: largest error %.3f %% of the view's swing "
      "(%s); %d unresolved\n",
      100.0 * worst.share, worst.where.c_str(), unresolved);
}

// A rope of 0.75-0.9 Hz beside a unit of 95-115 rpm (its first line 1 / T or more above it, no
// marks): fitted at their peaks, the rope's pulled below it by its image, what the parts leave is a
// curve of the record, and the most of it a part beside them takes lies at the least share of a
// cycle the slow edge is searched to, no tone (a part of 0.07 Hz and 3,600 codes was kept there
// beside a 0.80-Hz rope of 1,341: band 1 over a third 13.7 % high).
TEST(BandSlowTonesOnShortRecords, ARopeBesideTheFirstLineLeavesNoCurveOfTheRecordAsATone) {
  std::mt19937 gen(2613);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0;
  for (int trial = 0; trial < 12; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double hz = (95.0 + 20.0 * unit(gen)) / 60.0;
    for (int h = 1; h <= 2; ++h)
      r.tones.push_back({h * hz, 600.0 * (0.8 + 0.4 * unit(gen)), kTwoPi * unit(gen)});
    const double ropeHz = 0.75 + 0.15 * unit(gen);
    r.tones.push_back({ropeHz, 1340.0 * (0.8 + 0.4 * unit(gen)), kTwoPi * unit(gen)});
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "trial %d: %.2f rpm, rope %.4f Hz", trial, 60.0 * hz, ropeHz);
    CheckViews(r, what, worst, unresolved);
  }
  std::printf(
      "a rope beside the first line on 1.8 s: largest error %.3f %% of the view's swing (%s); %d "
      "unresolved\n",
      100.0 * worst.share, worst.where.c_str(), unresolved);
}

namespace {

// A unit of 60.5-83 rpm with no mark or one on 1.8 s (no rotation lines: its first line of 1-1.4
// Hz and two to five harmonics are read as tones), half the units with a line and a tone near 30 Hz.
// Band 1 holds nothing; the slow edge's search must not take for a tone a part slower than the
// record holds a fifth of a cycle of, where a constant and a sinusoid cancel into what the other
// parts' fit leaves (a part at the search's lowest trial read 73-138 codes into band 1, which
// holds none). Every band over the record, its halves and thirds within 2 % of its closed swing (of the
// largest band's where it has none) and a code; "?" only where two parts lie closer than 1.03 / T
// across an edge.
TEST(BandSlowTonesOnShortRecords, NoPartSlowerThanTheRecordHoldsIsReadBesideASlowUnitsLines) {
  std::mt19937 gen(7209);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0;
  for (int trial = 0; trial < 16; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double rpm = 60.5 + 22.5 * unit(gen);
    const double hz = rpm / 60.0;
    const int harmonics = 2 + static_cast<int>(unit(gen) * 4);
    for (int h = 1; h <= harmonics; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    if (trial % 2 == 1) {
      const auto k = static_cast<int>(std::lround((30.0 + 6.0 * (unit(gen) - 0.5)) / hz));
      r.tones.push_back({k * hz, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      r.tones.push_back({30.0 + 6.0 * (unit(gen) - 0.5), 1200.0 * (0.3 + 1.2 * unit(gen)), kTwoPi * unit(gen)});
    }
    Mark(r, hz, trial % 4 < 2 ? 0 : 1, gen);
    // The first a unit the search read so: two harmonics, its 27 x and a tone near 30 Hz.
    if (trial == 0)
      r.tones = {{1.089151117009417, 482.825, 4.98643},
                 {2.178302234018834, 311.845, 1.83059},
                 {30.496231276263675, 442.019, 3.73149},
                 {28.932127468694869, 688.431, 3.65704}};
    r.Fill();
    char what[120];
    std::snprintf(what, sizeof what, "trial %d: %.2f rpm, %zu tones, %zu marks", trial, 60.0 * r.tones.front().hz,
                  r.tones.size(), r.marks.size());
    CheckViews(r, what, worst, unresolved);
  }
  std::printf(
      "a slow unit's lines without a rotation on 1.8 s: largest error %.3f %% of the view's swing (%s); %d "
      "unresolved\n",
      100.0 * worst.share, worst.where.c_str(), unresolved);
}

// A 0.37-Hz rope (0.67 of its cycle in the record) 1.2 / T below the first line of a 62.5-rpm unit
// with six harmonics, no mark or one, on the first measurement's 1.8 s: the part the search read of
// the rope, not steady, must not be read again as two that cancel into a curve of the record (one
// of 0.16 Hz and 46,000 codes beside one of 6,400: band 1 read 2.1 times the rope's swing). Every
// band within the bound the slow units meet (25 % of the rope's swing; the kept sweep's) of its
// closed swing, or "?" where two parts lie closer than 1.03 / T across an edge.
TEST(BandSlowTonesOnShortRecords, ARopeBesideASlowUnitIsNotReadAsTwoPartsThatCancel) {
  for (const int marks : {0, 1}) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double f = 1.0409386606201751;
    r.tones = {{f, 1159.24, 1.8742},        {2.0 * f, 568.173, 5.46962}, {3.0 * f, 540.606, 3.28243},
               {4.0 * f, 499.873, 2.79239}, {5.0 * f, 355.583, 3.39822}, {6.0 * f, 246.985, 5.11588},
               {0.36922228011214697, 2526.74, 1.63669}};
    if (marks == 1) r.marks = {6100};
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double rope = 2.0 * r.tones.back().amp;
    for (int b = 1; b <= 3; ++b) {
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b, 1.03)) << marks << " marks, band " << b;
        continue;
      }
      const double closed = r.Swing(b, 0.0, (r.n - 1.0) / r.rate);
      EXPECT_NEAR(got.maxV[b], closed, 0.25 * rope) << marks << " marks, band " << b << ": " << got.maxV[b]
                                                     << " for " << closed;
    }
  }
}

}  // namespace
