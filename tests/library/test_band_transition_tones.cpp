// Steady components inside the band edges' transitions (0.7-1.3, 27-33, 190-210 Hz), against
// closed forms, by seeded sweeps: a unit's line there with no mark, one mark or a mark every
// revolution, a steady tone (a draft-tube rope of 0.6-1.4 Hz, a tone near 30 or 200 Hz) beside
// it, on the records of a day; every band whole within 2 % of its parts' closed swing, or no
// value with the reason that two of its parts lie closer than the record's resolution across
// its edge (kVolumeUnresolved) where they do.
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

struct Kind {
  const char* name;
  std::int32_t rate, n;
};
// The records of a day of 5 s and more: the factory record (12.2 s) and 5 s.
constexpr Kind kKinds[] = {{"factory record", 2677, 32768}, {"5-s record", 6250, 31250}};

// Every band over views of the record within `rel` of its closed swing (of the largest band's
// where it has none; of `least` where that is larger), or kVolumeUnresolved where two parts
// across one of its edges lie closer than 1 / T; never "no value" otherwise.
void ExpectWhole(const Record& r, double rel, Worst& worst, int& unresolved, const std::string& what,
                 double least = 0.0) {
  const double seconds = (r.n - 1.0) / r.rate;
  std::array<double, 4> whole{};
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, whole[b] = r.Swing(b, 0.0, seconds));
  const std::int32_t third = r.n / 3;
  for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, third}, std::pair{r.n - third, r.n}}) {
    const volumeread::Field got = volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, b0, b1, 1 << 20);
    const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
    for (int b = 1; b <= 3; ++b) {
      const std::string at = what + ", band " + std::to_string(b) + ", view " + std::to_string(b0) + ".." +
                             std::to_string(b1);
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b)) << at << ": no value where the record resolves its parts";
        EXPECT_EQ(got.meanV[b], kelvora::kVolumeUnresolved) << at;
        ++unresolved;
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      const double closed = r.Swing(b, t0, t1);
      const double scale = std::max(whole[b] > 0.0 ? whole[b] : largest, least);
      worst.Note(std::fabs(got.maxV[b] - closed) / scale, at);
      EXPECT_NEAR(got.maxV[b], closed, rel * scale + 1.0) << at;
    }
  }
}

// A unit of 42-750 rpm whose line lies inside an edge's transition (its first near 1 Hz, a
// harmonic near 30 or 200 Hz), its first three harmonics beside it, a steady tone of 0.3-1 of
// the line's swing in the same transition (near 1 Hz a rope of 0.6-1.4 Hz) 3 / T or more from
// every line, with no marks, one, or one a revolution, on records of 5 s and 12.2 s: every band
// within 2 % over the whole record and its first and last thirds (no value only where two parts
// lie closer than 1 / T across an edge).
TEST(BandTransitionTones, ALineOrToneInATransitionGoesWholeToItsBand) {
  std::mt19937 gen(104);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0, checked = 0;
  for (const Kind& kind : kKinds) {
    for (int trial = 0; trial < 18; ++trial) {
      const int edge = trial % 3, marks = (trial / 3) % 3;
      Record r;
      r.rate = kind.rate;
      r.n = kind.n;
      const double seconds = static_cast<double>(r.n) / r.rate;
      // The line inside the transition and the unit it is a harmonic of (1-12.5 Hz, 0.7-1.3 Hz
      // for the first edge).
      const double line = kEdges[edge] + kWidths[edge] * (unit(gen) - 0.5);
      int k = 1;
      if (edge > 0) {
        const int least = static_cast<int>(std::ceil(line / 12.5)), most = static_cast<int>(std::floor(line));
        k = least + static_cast<int>(unit(gen) * (most - least + 1));
      }
      const double hz = line / k;
      // The first edge's unit needs a revolution and a half in the record.
      if (seconds * hz < 1.5) continue;
      for (int h = 1; h <= 3; ++h)
        if (h != k)
          r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      r.tones.push_back({line, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      // The tone 3 / T or more from every line (two peaks of the record's spectrum).
      double toneHz = 0.0;
      bool near = true;
      for (int draw = 0; near && draw < 50; ++draw) {
        toneHz = edge == 0 ? 0.6 + 0.8 * unit(gen) : kEdges[edge] + kWidths[edge] * (unit(gen) - 0.5);
        near = false;
        for (const Tone& t : r.tones) near = near || std::fabs(t.hz - toneHz) < 3.0 / seconds;
      }
      if (near) continue;
      r.tones.push_back({toneHz, r.tones.back().amp * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
      Mark(r, hz, marks, gen);
      r.Fill();
      char what[200];
      std::snprintf(what, sizeof what, "%s, %.2f rpm, line %d x at %.4f Hz, tone %.4f Hz, %zu marks", kind.name,
                    60.0 * hz, k, line, toneHz, r.marks.size());
      ExpectWhole(r, 0.02, worst, unresolved, what);
      ++checked;
    }
  }
  EXPECT_GE(checked, 30);
  std::printf("a line and a tone in a transition: largest error %.3f %% (%s); %d band readings unresolved\n",
              100.0 * worst.share, worst.where.c_str(), unresolved);
}

// A steady unit of 60-750 rpm with a mark each revolution, its line inside an edge's transition
// (its first near 1 Hz, a harmonic near 30 or 200 Hz), its first three harmonics beside it, and a
// steady tone of 0.3-2 times the line's swing 0.2-0.45 / T from it (one peak of the record's
// spectrum; on the line's side of the edge or across it), on the 5-s record: every band within 2 %
// of its closed swing (or of the pair's, where that is larger) over the record and its thirds; a
// band across the edge from its partner says it cannot tell (kVolumeUnresolved), and only there.
TEST(BandTransitionTones, ALineAndAToneCloserThanTheResolutionReadWholeOrUnresolved) {
  std::mt19937 gen(4520);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0, checked = 0;
  const Kind kind{"5-s record", 6250, 31250};
  for (int trial = 0; trial < 36; ++trial) {
    const int edge = trial % 3;
    Record r;
    r.rate = kind.rate;
    r.n = kind.n;
    const double seconds = static_cast<double>(r.n) / r.rate;
    // The line inside the transition, a harmonic of a unit of 60-750 rpm (1-12.5 Hz).
    const double line = edge == 0 ? 1.0 + 0.3 * unit(gen) : kEdges[edge] + kWidths[edge] * (unit(gen) - 0.5);
    const int k = AddUnitAtLine(r, line, edge, gen);
    const double hz = line / k;
    // Half the trials put the tone across the edge from the line where it can.
    const double apart = (0.2 + 0.25 * unit(gen)) / seconds;
    double sign = unit(gen) < 0.5 ? -1.0 : 1.0;
    if (trial % 2 == 0 && std::fabs(line - kEdges[edge]) < apart) sign = line < kEdges[edge] ? 1.0 : -1.0;
    const double toneHz = line + sign * apart;
    r.tones.push_back({toneHz, r.tones.back().amp * (0.3 + 1.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "%d: %s, %.2f rpm, line %d x at %.4f Hz, tone %.4f Hz (%.2f / T), %zu marks",
                  trial, kind.name, 60.0 * hz, k, line, toneHz, apart * seconds, r.marks.size());
    // The pair's own swing: what the record cannot split of it is measured against it.
    Record pair;
    pair.tones = {r.tones[r.tones.size() - 2], r.tones.back()};
    double hi = -1e300, lo = 1e300;
    for (int i = 0; i <= 20000 * 5; ++i) {
      double v = 0.0;
      for (const Tone& t : pair.tones) v += t.amp * std::sin(kTwoPi * t.hz * i / 20000.0 + t.phase);
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    ExpectWhole(r, 0.02, worst, unresolved, what, hi - lo);
    ++checked;
  }
  EXPECT_GE(checked, 20);
  std::printf("a line and a tone 0.2-0.45 / T apart: largest error %.3f %% (%s); %d band readings unresolved\n",
              100.0 * worst.share, worst.where.c_str(), unresolved);
}

// The engineer's cases: a 62.5-rpm unit with no mark on 5 s and one mark on 1.8 s, a 150-rpm
// unit's 79 x at 197.5 Hz beside a tone of twice its swing 0.025 Hz above it on the factory
// record, a draft-tube rope at 0.95 Hz beside a 214-rpm unit on 5 s.
TEST(BandTransitionTones, TheUnitsTheEngineerMetReadWhole) {
  struct Case {
    Kind kind;
    std::vector<Tone> tones;
    double markHz;  // a mark a revolution of this; 0: none
    int marks;      // 0, 1, or 2 for one a revolution
  };
  const std::vector<Case> cases = {
      {{"5 s", 6250, 31250}, {{62.5 / 60.0, 16246.0, 0.4}}, 62.5 / 60.0, 0},
      {{"1.8 s", 18182, 32768}, {{62.5 / 60.0, 16246.0, 0.4}}, 62.5 / 60.0, 1},
      {{"factory record", 2677, 32768}, {{2.5, 3000.0, 0.1}, {197.5, 300.0, 1.0}, {197.525, 600.0, 2.0}}, 2.5, 2},
      {{"5 s", 6250, 31250}, {{214.0 / 60.0, 16246.0, 0.2}, {0.95, 10000.0, 1.3}}, 214.0 / 60.0, 2},
      {{"5 s", 6250, 31250}, {{214.0 / 60.0, 16246.0, 0.2}, {0.95, 10000.0, 1.3}}, 214.0 / 60.0, 0},
  };
  std::mt19937 gen(3);
  Worst worst;
  int unresolved = 0;
  for (const Case& c : cases) {
    Record r;
    r.rate = c.kind.rate;
    r.n = c.kind.n;
    r.tones = c.tones;
    if (c.markHz > 0.0) Mark(r, c.markHz, c.marks, gen);
    r.Fill();
    ExpectWhole(r, 0.02, worst, unresolved, std::string(c.kind.name) + ", " + std::to_string(r.marks.size()) +
                                                " marks, first tone " + std::to_string(c.tones[0].hz) + " Hz");
  }
  EXPECT_EQ(unresolved, 0);
  std::printf("the engineer's cases: largest error %.3f %% (%s)\n", 100.0 * worst.share, worst.where.c_str());
}

// Two tones 0.4 / T apart across the 30-Hz edge cannot be told apart by the record: bands 2 and
// 3 have no value (kVolumeUnresolved), band 1 has its own.
TEST(BandTransitionTones, TwoTonesTheRecordCannotTellApartAcrossAnEdgeHaveNoValue) {
  Record r;
  r.rate = 6250;
  r.n = 31250;  // 5 s: 1 / T = 0.2 Hz
  r.tones = {{29.96, 1000.0, 0.3}, {30.04, 800.0, 1.1}, {0.5, 500.0, 0.0}};
  r.Fill();
  const volumeread::Field got = volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, 1, r.n, 1 << 20);
  EXPECT_EQ(got.maxV[2], kelvora::kVolumeUnresolved);
  EXPECT_EQ(got.maxV[3], kelvora::kVolumeUnresolved);
  EXPECT_NEAR(got.maxV[1], r.Swing(1, 0.0, (r.n - 1.0) / r.rate), 0.02 * 1000.0 + 1.0);
}

}  // namespace
