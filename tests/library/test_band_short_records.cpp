// Band values of short records and low rates, against closed forms, by seeded sweeps: a unit's
// line and a tone 2 / T apart beyond the top band on 1.2 s; a draft-tube rope of 0.2-0.6 Hz
// beside a unit of 60-750 rpm on the first measurement's 1.8 s; a tone anywhere below half a rate
// of 1-1,000 Hz a channel (420 Hz included); crowds of tones closer than the record resolves
// across or clear of every transition on 1.8 s, and crowds it resolves on 4.49-5.99 s.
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

// Each band's closed swing over the whole record into whole[1..3]; the largest of them.
double WholeSwings(const Record& r, std::array<double, 4>& whole) {
  const double t1 = (r.n - 1.0) / r.rate;
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, whole[b] = r.Swing(b, 0.0, t1));
  return largest;
}

struct Kind {
  const char* name;
  std::int32_t rate, n;
};
constexpr Kind kShortKinds[] = {
    {"1.2-s record", 20000, 24000}, {"first measurement (1.8 s)", 18182, 32768}, {"2-s record", 6250, 12500}};

// A unit of 83-750 rpm whose line lies inside an edge's transition (its first near 1 Hz, a
// harmonic near 30 or 200 Hz), its first three harmonics beside it, and a steady tone of 0.3-1 of
// the line's swing 1-3 / T from it (the two one peak of the record's spectrum, or two just parted),
// with no marks, one, or one a revolution, on records of 1.2-2 s: every band within 2 % of its
// closed swing (of the largest band's where it has none; so none above 1.05 times its parts' swing,
// and a part beyond the top band never in it; marks a revolution apart over under 2.5 revolutions
// too, where the period refined by the lines alone moved towards the tone and their joint fit took
// part of it: up to 3.2 % before), or unresolved only where two parts lie closer than 1 / T across
// an edge (1.03 / T: the record's own reading of their frequencies).
TEST(BandShortRecords, ALineAndAToneCloseTogetherInATransitionReadWhole) {
  std::mt19937 gen(1042);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst, few;
  int checked = 0, unresolved = 0;
  for (const Kind& kind : kShortKinds) {
    for (int trial = 0; trial < 18; ++trial) {
      const int edge = trial % 3, marks = (trial / 3) % 3;
      Record r;
      r.rate = kind.rate;
      r.n = kind.n;
      const double seconds = static_cast<double>(r.n) / r.rate;
      // Near 1 Hz the unit's first harmonic (83-120 rpm) beside a rope of 0.6-1.4 Hz.
      const double line =
          edge == 0 ? (83.0 + 37.0 * unit(gen)) / 60.0 : kEdges[edge] + kWidths[edge] * (unit(gen) - 0.5);
      int k = 1;
      if (edge > 0) {
        const int least = static_cast<int>(std::ceil(line / 12.5)), most = static_cast<int>(std::floor(line / 1.383));
        k = least + static_cast<int>(unit(gen) * (most - least + 1));
      }
      const double hz = line / k;
      for (int h = 1; h <= 3; ++h)
        if (h != k) r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      r.tones.push_back({line, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      // The tone 1-3 / T from the line, on either side, 1 / T or more from every other line.
      double toneHz = 0.0;
      bool near = true;
      for (int draw = 0; near && draw < 50; ++draw) {
        toneHz = edge == 0 ? 0.6 + 0.8 * unit(gen)
                           : line + (unit(gen) < 0.5 ? -1.0 : 1.0) * (1.0 + 2.0 * unit(gen)) / seconds;
        near = toneHz < 0.3;
        for (const Tone& t : r.tones) near = near || std::fabs(t.hz - toneHz) < 1.0 / seconds;
      }
      if (near) continue;
      r.tones.push_back({toneHz, r.tones.back().amp * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      Mark(r, hz, marks, gen);
      r.Fill();
      char what[200];
      std::snprintf(what, sizeof what, "%d: %s, %.2f rpm, line %d x at %.4f Hz, tone %.4f Hz (%.2f / T from it), %zu marks",
                    trial + 100 * static_cast<int>(&kind - kShortKinds), kind.name, 60.0 * hz, k, line, toneHz, std::fabs(toneHz - line) * seconds, r.marks.size());
      const volumeread::Field got = r.Read(1, r.n);
      std::array<double, 4> whole{};
      const double largest = WholeSwings(r, whole);
      for (int b = 1; b <= 3; ++b) {
        const std::string at = std::string(what) + ", band " + std::to_string(b);
        if (got.maxV[b] == kelvora::kVolumeUnresolved) {
          // The record gives the two frequencies to a few hundredths of 1 / T (a line's from marks
          // rounded to frames over 1.2 s, 0.02 / T): a pair within 1.03 / T is at its resolution.
          EXPECT_TRUE(r.Unresolved(b, 1.03)) << at << ": no value where the record resolves its parts";
          ++unresolved;
          continue;
        }
        ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
        const double scale = whole[b] > 0.0 ? whole[b] : largest;
        // Marks a revolution apart on a record of under 2.5 revolutions (the lines a bin or two of
        // the record apart, the tone within the Hann weight's main lobe of some) are noted apart.
        const bool fewTurns = r.marks.size() >= 2 && seconds * hz < 2.5;
        (fewTurns ? few : worst).Note(std::fabs(got.maxV[b] - whole[b]) / scale, at);
        EXPECT_NEAR(got.maxV[b], whole[b], 0.02 * scale + 1.0) << at;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 40);
  std::printf("a line and a tone 1-3 / T apart on 1.2-2 s: largest error %.3f %% (%s); with marks over under 2.5 "
              "revolutions %.3f %% (%s); %d unresolved\n",
              100.0 * worst.share, worst.where.c_str(), 100.0 * few.share, few.where.c_str(), unresolved);
}

// 1.2 s of a 605-rpm unit whose 20 x at 201.67 Hz lies 2 / T beside a tone at 203.3 Hz, both
// beyond the top band, with no mark, one, or one a revolution (the lines then fitted jointly,
// taking part of the tone): band 3 never reads above 1.05 times its own lines' closed swing.
TEST(BandShortRecords, TwoPartsBeyondTheTopBandStayOutOfIt) {
  std::mt19937 gen(605);
  const double hz = 605.0 / 60.0;
  for (int marks = 0; marks <= 2; ++marks) {
    Record r;
    r.rate = 20000;
    r.n = 24000;
    r.tones = {{hz, 1500.0, 0.3}, {2.0 * hz, 600.0, 1.2}, {3.0 * hz, 475.0, 2.1}, {20.0 * hz, 1200.0, 0.7},
               {203.3, 900.0, 2.5}};
    Mark(r, hz, marks, gen);
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double closed = r.Swing(3, 0.0, (r.n - 1.0) / r.rate);
    std::printf("%zu marks: band 3 %d for %.1f\n", r.marks.size(), got.maxV[3], closed);
    EXPECT_LE(got.maxV[3], 1.05 * closed + 1.0) << r.marks.size() << " marks";
    EXPECT_GE(got.maxV[3], 0.98 * closed - 1.0) << r.marks.size() << " marks";
  }
}

// The engineer's short records: a 62.5-rpm unit with one mark on 1.8 s, 1.2 s of an 83.3-rpm unit
// without marks, a 1.39-Hz unit on a 2-s record without marks: every band within 2 %.
TEST(BandShortRecords, TheShortRecordsTheEngineerMetReadWhole) {
  struct Case {
    Kind kind;
    double hz;  // the unit's first harmonic, its only line
    int marks;
  };
  const std::vector<Case> cases = {{{"1.8 s", 18182, 32768}, 62.5 / 60.0, 1},
                                   {{"1.2 s", 20000, 24000}, 83.3 / 60.0, 0},
                                   {{"1.2 s", 20000, 24000}, 83.3 / 60.0, 1},
                                   {{"2 s", 6250, 12500}, 1.39, 0},
                                   {{"2 s", 6250, 12500}, 1.39, 2}};
  std::mt19937 gen(5);
  Worst worst;
  for (const Case& c : cases) {
    Record r;
    r.rate = c.kind.rate;
    r.n = c.kind.n;
    r.tones = {{c.hz, 16246.0, 0.4}};
    Mark(r, c.hz, c.marks, gen);
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    for (int b = 1; b <= 3; ++b) {
      const double closed = r.Swing(b, 0.0, t1);
      const std::string at = std::string(c.kind.name) + ", " + std::to_string(60.0 * c.hz) + " rpm, " +
                             std::to_string(r.marks.size()) + " marks, band " + std::to_string(b);
      worst.Note(std::fabs(got.maxV[b] - closed) / 32492.0, at);
      EXPECT_NEAR(got.maxV[b], closed, 0.02 * 32492.0 + 1.0) << at;
    }
  }
  std::printf("the engineer's short records: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A draft-tube rope of 0.2-0.6 Hz (a swing of 0.3-1 of the unit's band-2 swing) beside a steady unit
// of 60-750 rpm with six harmonics and a mark a revolution on the first measurement's 1.8 s: bands 2
// and 3 within 2 % of the rope's swing of their lines' closed swing over the whole record, from 83
// rpm (2.5 revolutions) up; below it within the bound the slow units meet (25 %).
TEST(BandShortRecords, ARopeOnTheFirstMeasurementStaysOutOfTheUpperBands) {
  std::mt19937 gen(187);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst leak, slow;
  int unresolved = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double rpm = trial < 8 ? 60.0 + 23.0 * unit(gen) : 83.0 * std::pow(750.0 / 83.0, unit(gen));
    const double hz = rpm / 60.0;
    for (int h = 1; h <= 6; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    const double ropeHz = 0.2 + 0.4 * unit(gen);
    const double twoSwing = r.Swing(2, 0.0, 1.0 / hz);
    const double amp = 0.5 * std::max(twoSwing, 1000.0) * (0.3 + 0.7 * unit(gen));
    r.tones.push_back({ropeHz, amp, kTwoPi * unit(gen)});
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    char what[160];
    std::snprintf(what, sizeof what, "%d: %.1f rpm, a %.3f-Hz rope of %.0f", trial, rpm, ropeHz, 2.0 * amp);
    // No value is right only where the rope and the unit's first line lie closer than 1 / T across
    // the 1-Hz edge (a unit under 1.1 revolutions a second beside a rope over 0.5 Hz).
    const bool apart = !r.Unresolved(1) && !r.Unresolved(2);
    for (int b = 2; b <= 3; ++b) {
      if (got.maxV[b] == kelvora::kVolumeUnresolved && !apart) {
        ++unresolved;
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << what << ", band " << b;
      const double lines = r.Swing(b, 0.0, t1);
      const double share = std::fabs(got.maxV[b] - lines) / (2.0 * amp);
      (rpm < 83.0 ? slow : leak).Note(share, std::string(what) + ", band " + std::to_string(b));
      EXPECT_LE(share, rpm < 83.0 ? 0.25 : 0.02) << what << ", band " << b << ": " << got.maxV[b] << " for "
                                                 << lines;
    }
  }
  std::printf("ropes on 1.8 s: the upper bands within %.3f %% of the rope's swing from 83 rpm (%s); %.3f %% "
              "below (%s); %d unresolved\n",
              100.0 * leak.share, leak.where.c_str(), 100.0 * slow.share, slow.where.c_str(), unresolved);
}

// A rope of 1-1.4 Hz 0.15-0.3 / T from the first line of a unit of 60-83 rpm (1-1.38 Hz, 1.8-2.5
// revolutions), a mark a revolution (two or more), on the first measurement's 1.8 s: the two lie
// in band 2, closer than the record resolves, and the lines' joint fit takes part of the rope; what
// it leaves must go whole to band 2 with them (read as two parts across the 1-Hz edge, band 1 took
// up to 1,208 of nothing and band 2 read 18 % high over a revolution, or both said "?"). Every band
// over the record and over one to three revolutions between marks within 2 % of the rope's swing
// of its closed form, none "?" (no two parts lie across an edge). The first two units are two the
// search read so, one with its rope 0.05 / T from the line.
TEST(BandShortRecords, AFastRopeBesideASlowUnitsFirstLineStaysInItsBand) {
  std::mt19937 gen(1142);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int checked = 0;
  for (int trial = 0; trial < 20; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double resolution = static_cast<double>(r.rate) / r.n;
    const double rpm = 60.1 + 22.9 * unit(gen);
    const double hz = rpm / 60.0;
    const int harmonics = 2 + static_cast<int>(unit(gen) * 6);
    for (int h = 1; h <= harmonics; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    const double ropeHz = hz + (0.15 + 0.15 * unit(gen)) * resolution;
    double amp = 0.5 * std::max(r.Swing(2, 0.0, 1.0 / hz), 1000.0) * (0.3 + 1.7 * unit(gen));
    r.tones.push_back({ropeHz, amp, kTwoPi * unit(gen)});
    // The first two units the search read so. The first, whose line 2 and a part beside it (a free
    // one the steps took onto the line) failed the held reading: 61.18 rpm, four harmonics, a
    // 31.6-Hz line, a 1.142-Hz rope.
    if (trial == 0) {
      const double f = 1.0196158181176185;
      r.tones = {{f, 662.545, 0.903033},      {2.0 * f, 548.802, 2.26067},  {3.0 * f, 323.07, 3.14873},
                 {4.0 * f, 486.096, 3.45152}, {31.0 * f, 390.014, 3.43334}, {1.14196024514438, 2798.36, 5.40482}};
      r.marks.clear();
      for (double m = 0.3 * r.rate / f; m < r.n; m += r.rate / f)
        r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
      amp = r.tones.back().amp;
    }
    // The second one whose rope 0.05 / T from the line the joint fit took almost whole: what it left,
    // 1.03 / T below the line and read as an unsteady part, went to the filters, and band 1 read 62
    // of nothing.
    if (trial == 1) {
      const double f = 1.1553136303033114;
      r.tones = {{f, 576.389, 2.4181},
                 {2.0 * f, 521.452, 3.21459},
                 {3.0 * f, 260.471, 4.92067},
                 {27.0 * f, 176.544, 4.31312},
                 {1.1285741318528399, 681.42, 4.57364}};
      r.marks.clear();
      for (double m = 0.3 * r.rate / f; m < r.n; m += r.rate / f)
        r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
      amp = r.tones.back().amp;
    }
    // Two marks or more: the lines' frequencies are the marks' (one mark gives none).
    if (r.marks.size() < 2) continue;
    ++checked;
    r.Fill();
    char what[160];
    std::snprintf(what, sizeof what, "%d: %.2f rpm, a %.4f-Hz rope of %.0f (%.3f / T from the line)", trial,
                  60.0 * r.tones.front().hz, r.tones.back().hz, 2.0 * amp,
                  (r.tones.back().hz - r.tones.front().hz) / resolution);
    std::vector<std::pair<std::int32_t, std::int32_t>> views = {{1, r.n}};
    const auto marks = static_cast<int>(r.marks.size());
    if (marks >= 2) {
      const int revs = std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 3));
      const int first = static_cast<int>(unit(gen) * (marks - revs));
      views.push_back(
          {r.marks[static_cast<std::size_t>(first)] + 1, r.marks[static_cast<std::size_t>(first + revs)] + 1});
    }
    for (const auto& [b0, b1] : views) {
      const volumeread::Field got = r.Read(b0, b1);
      const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
      for (int b = 1; b <= 3; ++b) {
        const std::string at = std::string(what) + ", view " + std::to_string(b0) + ".." + std::to_string(b1) +
                               ", band " + std::to_string(b);
        EXPECT_GE(got.maxV[b], 0) << at << ": no value where the record reads its parts";
        if (got.maxV[b] < 0) continue;
        const double closed = r.Swing(b, t0, t1);
        worst.Note(std::fabs(got.maxV[b] - closed) / (2.0 * amp), at);
        EXPECT_NEAR(got.maxV[b], closed, 0.02 * 2.0 * amp) << at << ": " << got.maxV[b] << " for " << closed;
      }
    }
  }
  EXPECT_GE(checked, 12);
  std::printf("a rope beside a slow unit's first line on 1.8 s: within %.3f %% of the rope's swing "
              "(%s)\n",
              100.0 * worst.share, worst.where.c_str());
}

// A slow rope the record holds under half a cycle of, beside units with a mark a revolution on the
// first measurement's 1.8 s, against closed forms: a rope of 0.23-0.26 Hz (0.41-0.47 of its cycle in
// the record) whose crest lies in the record's middle tenth, so that the record shows under its
// amplitude of it, beside a unit of 83-750 rpm: bands 2 and 3 within 2 % of the rope's swing of
// their lines' closed swing.
TEST(BandShortRecords, ASlowRopeUnderHalfACycleStaysOutOfTheUpperBands) {
  std::mt19937 gen(4104);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 12; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double rpm = 83.0 * std::pow(750.0 / 83.0, unit(gen));
    const double hz = rpm / 60.0;
    for (int h = 1; h <= 4; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    const double ropeHz = 0.23 + 0.03 * unit(gen);
    const double twoSwing = r.Swing(2, 0.0, 1.0 / hz);
    const double amp = 0.5 * std::max(twoSwing, 1000.0) * (0.3 + 1.7 * unit(gen));
    const double crest = (0.5 + 0.1 * (unit(gen) - 0.5)) * r.n / r.rate;
    const double phase = (unit(gen) < 0.5 ? 0.25 : 0.75) * kTwoPi - kTwoPi * ropeHz * crest;
    r.tones.push_back({ropeHz, amp, phase});
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    char what[160];
    std::snprintf(what, sizeof what, "%d: %.1f rpm, a %.3f-Hz rope of %.0f", trial, rpm, ropeHz, 2.0 * amp);
    for (int b = 2; b <= 3; ++b) {
      ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << what << ", band " << b;
      const double closed = r.Swing(b, 0.0, t1);
      const double share = std::fabs(got.maxV[b] - closed) / (2.0 * amp);
      worst.Note(share, std::string(what) + ", band " + std::to_string(b));
      EXPECT_LE(share, 0.02) << what << ", band " << b << ": " << got.maxV[b] << " for " << closed;
    }
  }
  std::printf("ropes under half a cycle on 1.8 s: %.3f %% of the rope's swing (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A unit of 60.0098 rpm, its first line 0.016 % above 1 Hz (within the edge tolerance: band 1's),
// two marks a revolution apart, a 0.356-Hz rope of 2,646 beside it (1.16 / T from the line), on
// the first measurement's 1.8 s: every band, over the record and over its revolution between the
// marks, within the bound the slow units meet (25 % of the rope's swing) of its closed form, none
// "?" (the rope and the line lie apart).
TEST(BandShortRecords, ALineOnTheSlowEdgeBesideARopeStaysInItsBand) {
  Record r;
  r.rate = 18182;
  r.n = 32768;
  r.onEdge = 2e-4;
  r.tones = {{1.0001631113982634, 1138.2856781947444, 6.2196995466990721},
             {2.0003262227965268, 360.9388432526373, 4.7739023770984899},
             {3.00048933419479, 414.0116971815446, 4.3973838377557986},
             {30.004893341947902, 185.85268409536147, 4.2268693170109302},
             {0.35552222527981864, 1323.0396994518412, 3.8910655962446263}};
  r.marks = {1537, 19716};
  r.Fill();
  const double rope = 2.0 * r.tones.back().amp;
  for (const auto& [b0, b1] : {std::pair<std::int32_t, std::int32_t>{1, r.n}, {1538, 19717}}) {
    const volumeread::Field got = r.Read(b0, b1);
    const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
    for (int b = 1; b <= 3; ++b) {
      ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << "view " << b0 << ".." << b1 << ", band " << b;
      const double closed = r.Swing(b, t0, t1);
      EXPECT_LE(std::fabs(got.maxV[b] - closed), 0.25 * rope)
          << "view " << b0 << ".." << b1 << ", band " << b << ": " << got.maxV[b] << " for " << closed;
    }
  }
}

// A tone anywhere below 0.49 of a rate of 1-1,000 Hz a channel (drawn evenly in its logarithm, and
// 400-440 Hz with 420 itself), with marks or without, over records of 20 s and 256 frames or more:
// no band reads above the tone's swing (beyond the low-passes' declared ripple, 0.6 %, and a unit);
// a tone beyond the top band (above 200 Hz) reads under 2 % of its swing in it.
TEST(BandShortRecords, NoBandAboveItsToneAndNoToneBeyondTheTopBandInItAtAnyRate) {
  std::mt19937 gen(420);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst over, beyond;
  for (int trial = 0; trial < 48; ++trial) {
    Record r;
    const bool nearTop = trial >= 32;
    r.rate = nearTop ? (trial % 4 == 0 ? 420 : static_cast<std::int32_t>(400.0 + 40.0 * unit(gen)))
                     : static_cast<std::int32_t>(std::lround(std::pow(1000.0, unit(gen))));
    r.rate = std::max(1, r.rate);
    r.n = std::max(256, r.rate * 20);
    // Near the top, a tone past 200 Hz (up to 0.49 of the rate) in every other trial.
    const double top = 0.49 * r.rate;
    const double hz = nearTop && trial % 2 == 0 && top > 200.5 ? 200.5 + (top - 200.5) * unit(gen)
                                                               : top * (0.02 + 0.98 * unit(gen));
    const double amp = 500.0 + 1500.0 * unit(gen);
    r.tones.push_back({hz, amp, kTwoPi * unit(gen)});
    if (trial % 2 == 1)
      for (double m = 3.0; m < r.n; m += std::max(2.0, r.rate / 2.3))
        r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    char what[160];
    std::snprintf(what, sizeof what, "a %.4f-Hz tone of %.0f at %d Hz, %d frames, %zu marks", hz, 2.0 * amp, r.rate,
                  r.n, r.marks.size());
    for (int b = 1; b <= 3; ++b) {
      if (got.maxV[b] == kelvora::kVolumeNoValue || got.maxV[b] == kelvora::kVolumeUnresolved) continue;
      over.Note(got.maxV[b] / (2.0 * amp), std::string(what) + ", band " + std::to_string(b));
      EXPECT_LE(got.maxV[b], 1.006 * 2.0 * amp + 1.0) << what << ", band " << b;
    }
    if (BandOf(hz) == 0 && got.maxV[3] != kelvora::kVolumeNoValue) {
      beyond.Note(got.maxV[3] / (2.0 * amp), what);
      EXPECT_LT(got.maxV[3], 0.02 * 2.0 * amp + 1.0) << what << ": band 3";
    }
  }
  std::printf("a tone at 1-1,000 Hz a channel: a band at most %.4f of its swing (%s); past the top band, band 3 "
              "%.3f %% (%s)\n",
              over.share, over.where.c_str(), 100.0 * beyond.share, beyond.where.c_str());
}

// Crowds of steady tones closer than the record resolves on the first measurement's 1.8 s without
// marks (1 / T = 0.55 Hz): 45 tones 0.40-0.50 Hz apart from each of three starts and a rope of
// 0.3-0.7 Hz, 40 codes each, phases drawn. Across every transition (from 0.05-0.3 Hz, 20.1 Hz and
// 190 Hz; the benchmark's crowded record among them) or clear of every transition (from 3.5, 40
// and 150 Hz): every band within 2 % of its tones' closed swing over the record, or "?" only where
// two of its tones and another band's lie closer than 1 / T across one of its edges (never a split
// of what the record cannot resolve shown as a value).
TEST(BandShortRecords, CrowdsOfTonesCloserThanTheRecordResolvesReadWholeOrUnresolved) {
  std::mt19937 gen(136);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0;
  for (int trial = 0; trial < 8; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const bool across = trial % 2 == 0;
    std::vector<double> hz;
    if (trial == 0) {
      // The benchmark's crowded record, its phases from its own seed.
      hz = AddBenchmarkCrowd(r);
    } else {
      const double apart = 0.40 + 0.10 * unit(gen);
      hz.push_back(0.3 + 0.4 * unit(gen));
      for (const double from : across ? std::vector<double>{0.05 + 0.25 * unit(gen), 20.1, 190.0}
                                      : std::vector<double>{3.5, 40.0, 150.0})
        for (int i = 0; i < 45; ++i) hz.push_back(from + apart * i);
      for (const double f : hz) r.tones.push_back({f, 40.0, kTwoPi * unit(gen)});
    }
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    for (int b = 1; b <= 3; ++b) {
      const std::string at = "trial " + std::to_string(trial) + (across ? " (across)" : " (clear)") +
                             ", band " + std::to_string(b);
      const double closed = r.Swing(b, 0.0, t1);
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b)) << at << ": no value where the record resolves its parts";
        ++unresolved;
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      worst.Note(std::fabs(got.maxV[b] - closed) / closed, at);
      EXPECT_NEAR(got.maxV[b], closed, 0.02 * closed + 1.0) << at;
    }
  }
  std::printf("crowds of tones closer than 1 / T on 1.8 s: largest error %.3f %% (%s); %d unresolved\n",
              100.0 * worst.share, worst.where.c_str(), unresolved);
}

// Crowds the record resolves: the crowded record's rope and 135 tones 0.45 Hz apart across every
// transition (phases of its own seed) on the most points a short record's rest holds (4.49 s at
// 879 Hz, 1 / T = 0.22 Hz: the tones two of its lines apart), on the 5-s record and on 5.99 s at
// 879 Hz (the most a record searched so holds), and crowds 0.40-0.50 Hz apart from 0.1-0.3 Hz,
// 20.1 Hz and 190 Hz with phases drawn on 4.49 s: every band within 2 % of its tones' closed
// swing over the record (and a code), none "?". Before, a transition's fit held 16 of the 45
// peaks across the top edge and band 3 said "?". (On 5 and 5.99 s band 1 is read as a long
// record's, whose slow edge does not reach the 0.1-Hz tone, half a cycle in the record: bands 2
// and 3 there.)
TEST(BandShortRecords, ACrowdTheRecordResolvesReadsWhole) {
  std::mt19937 gen(449);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  constexpr Kind kKinds[] = {{"4.49 s", 879, 3950}, {"5-s record", 6250, 31250}, {"5.99 s", 879, 5270}};
  for (int trial = 0; trial < 5; ++trial) {
    Record r;
    const Kind& kind = kKinds[trial < 3 ? trial : 0];
    r.rate = kind.rate;
    r.n = kind.n;
    if (trial < 3) {
      AddBenchmarkCrowd(r);
    } else {
      const double apart = 0.40 + 0.10 * unit(gen);
      for (const double from : {0.1 + 0.2 * unit(gen), 20.1, 190.0})
        for (int i = 0; i < 45; ++i) r.tones.push_back({from + apart * i, 40.0, kTwoPi * unit(gen)});
    }
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    for (int b = trial == 1 || trial == 2 ? 2 : 1; b <= 3; ++b) {
      const std::string at =
          "trial " + std::to_string(trial) + " (" + kind.name + "), band " + std::to_string(b);
      const double closed = r.Swing(b, 0.0, t1);
      ASSERT_FALSE(r.Unresolved(b)) << at;
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        ADD_FAILURE() << at << ": no value where the record resolves its parts";
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      worst.Note(std::fabs(got.maxV[b] - closed) / closed, at);
      EXPECT_NEAR(got.maxV[b], closed, 0.02 * closed + 1.0) << at;
    }
  }
  std::printf("crowds the record resolves on 4.49-5.99 s: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

}  // namespace

// A unit's line in a transition and a steady tone 1-2.2 / T beside it (the Hann weight shows the
// two as one peak) on the 5-s record (6,250 Hz x 31,250), with its first harmonics, no mark, one,
// or one a revolution: every band within 2 % of its closed swing (of the largest band's where it
// has none), or unresolved only where two parts lie closer than 1 / T across an edge. Before, the
// pair was read as one part between them: bands 2 and 3 beside a tone 1.63 / T above a 9 x near
// 30 Hz, and band 3 beside one 2.1 / T above a 130 x near 200 Hz, were left without a value. Also
// a line and a tone 45-54 / T apart on either side of 200 Hz, a mark a revolution: the rotation's
// lines taken out left too little at theirs for the fit beside the tone, which was dropped before
// them, and the filters split what lay above 200 Hz into band 3 (+26 %, +2.4 %).
TEST(BandShortRecords, ALineAndAToneCloseTogetherReadWholeOnTheFiveSecondRecord) {
  struct Case {
    const char* name;
    double hz;                // the unit's speed
    int k;                    // its harmonic in the transition
    double apartT;            // the tone's distance from it (1 / T, signed)
    std::array<double, 5> a;  // amplitudes: 1 x, 2 x, 3 x (where not the k-th), the line, the tone
    int marks;
    double linePhase = 0.16, tonePhase = 0.38;  // rad
    std::array<double, 3> phases{0.7, 1.4, 2.1};  // rad: 1 x, 2 x, 3 x
    double firstMark = -1.0;  // point of the first of marks a revolution (drawn where < 0)
  };
  const Case cases[] = {
      {"a rope beside the first", 73.353023 / 60.0, 1, -1.2219, {0.0, 246.134, 349.317, 580.355, 936.006}, 0},
      {"9 x near 30 Hz", 203.189041 / 60.0, 9, 1.6311, {537.682, 525.201, 0.0, 751.161, 1630.19}, 1},
      {"9 x near 30 Hz, a mark a revolution", 203.189041 / 60.0, 9, -1.6311, {537.682, 525.201, 0.0, 751.161, 1630.19}, 2},
      {"130 x near 200 Hz", 89.772157 / 60.0, 130, 2.1, {484.743, 504.576, 544.318, 452.657, 522.013}, 0},
      {"a rope beside the first, a mark a revolution", 73.353023 / 60.0, 1, -1.2219, {0.0, 246.134, 349.317, 580.355, 936.006}, 2},
      {"130 x near 200 Hz, a tone above 200 Hz, a mark a revolution", 89.772157 / 60.0, 130, 45.2255, {484.743, 504.576, 544.318, 452.657, 522.013}, 2},
      {"58 x above 200 Hz, a tone below, a mark a revolution", 212.347802 / 60.0, 58, -53.4567, {771.565, 371.44, 0.0, 579.634, 1018.06}, 2, 2.96113, 5.76564, {6.10905, 5.63045, 0.0}, 1229.0},
  };
  std::mt19937 gen(5122);
  Worst worst;
  for (const Case& c : cases) {
    Record r;
    r.rate = 6250;
    r.n = 31250;
    const double seconds = static_cast<double>(r.n) / r.rate, line = c.k * c.hz;
    for (int h = 1; h <= 3; ++h)
      if (h != c.k && c.a[h - 1] > 0.0) r.tones.push_back({h * c.hz, c.a[h - 1], c.phases[h - 1]});
    r.tones.push_back({line, c.a[3], c.linePhase});
    r.tones.push_back({line + c.apartT / seconds, c.a[4], c.tonePhase});
    Mark(r, c.hz, c.marks, gen);
    if (c.marks > 1 && c.firstMark >= 0.0) {
      r.marks.clear();
      for (double m = c.firstMark; m < r.n; m += r.rate / c.hz) r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    }
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    std::array<double, 4> whole{};
    const double largest = WholeSwings(r, whole);
    for (int b = 1; b <= 3; ++b) {
      const std::string at = std::string(c.name) + ", " + std::to_string(r.marks.size()) + " marks, band " + std::to_string(b);
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b, 1.03)) << at << ": no value where the record resolves its parts";
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      const double scale = whole[b] > 0.0 ? whole[b] : largest;
      worst.Note(std::fabs(got.maxV[b] - whole[b]) / scale, at);
      EXPECT_NEAR(got.maxV[b], whole[b], 0.02 * scale + 1.0) << at << ": " << got.maxV[b] << " for " << whole[b];
    }
  }
  std::printf("a line and a tone beside it on 5 s: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}
