// The rotation's period where the marks bound it, against closed forms by small seeded sweeps: a
// steady component beside a strong line (a tone 1-2 / T off it in the same transition, a rope
// beside the first line) draws the period the strongest lines' energy refines towards itself,
// and the marks allow no such period. Every band within 2 % of the swing of its components.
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

// Every band over the record and its first and last thirds within `rel` of `scale[b]` of its
// closed swing over that view; never "no value", "?" only where two parts across one of the band's
// edges lie closer than 1 / T.
void ExpectBands(const Record& r, const std::array<double, 4>& scale, double rel, Worst& worst,
                 const std::string& what) {
  const std::int32_t third = r.n / 3;
  for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, third}, std::pair{r.n - third, r.n}}) {
    const volumeread::Field got = r.Read(b0, b1);
    const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
    for (int b = 1; b <= 3; ++b) {
      const std::string at =
          what + ", band " + std::to_string(b) + ", view " + std::to_string(b0) + ".." + std::to_string(b1);
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b)) << at << ": no value where the record resolves its parts";
        continue;
      }
      const double closed = r.Swing(b, t0, t1);
      worst.Note(std::fabs(got.maxV[b] - closed) / scale[static_cast<std::size_t>(b)], at);
      EXPECT_NEAR(got.maxV[b], closed, rel * scale[static_cast<std::size_t>(b)] + 1.0)
          << at << ": " << got.maxV[b] << " for " << closed;
    }
  }
}

// The scale of each band: 2 % of each component's swing, for its own components and those whose
// band lies across an edge from it within the transition (what a wrong period would move into or
// out of it): the sum of their swings.
std::array<double, 4> Scales(const Record& r) {
  std::array<double, 4> scale{};
  for (int b = 1; b <= 3; ++b)
    for (const Tone& t : r.tones) {
      const int band = r.BandOfTone(t), of = band == 0 ? 4 : band;  // above the top band: 4
      bool near = of == b;
      for (int e = 0; e < 3 && !near; ++e)
        near = (of == e + 1 || of == e + 2) && (b == e + 1 || b == e + 2) &&
               std::fabs(t.hz - kEdges[e]) <= kWidths[e];
      if (near) scale[static_cast<std::size_t>(b)] += 2.0 * t.amp;
    }
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, scale[static_cast<std::size_t>(b)]);
  for (int b = 1; b <= 3; ++b)
    if (scale[static_cast<std::size_t>(b)] == 0.0) scale[static_cast<std::size_t>(b)] = largest;
  return scale;
}

// A steady unit with a mark each revolution on the factory record (12.2 s at 2,677 Hz), 12-16
// revolutions (its lines fitted at once) or 20-75 (one by one), a harmonic in the 30-Hz or
// 200-Hz transition as strong as its first line, a steady tone of 0.3-1 of its swing 1-2 / T from
// it on either side in the same transition: every band within 2 % of its components' swing.
TEST(BandPeriodOfMarks, AToneBesideAStrongLineLeavesTheMarksPeriod) {
  std::mt19937 gen(1216);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 8; ++trial) {
    const int edge = 1 + trial % 2;
    const bool few = (trial / 2) % 2 == 0;
    Record r;
    r.rate = 2677;
    r.n = 32768;
    const double seconds = static_cast<double>(r.n) / r.rate;
    const double line = kEdges[edge] + 0.8 * kWidths[edge] * (unit(gen) - 0.5);
    const double turns = few ? 12.0 + 4.0 * unit(gen) : 20.0 + 55.0 * unit(gen);
    const int k = std::max(1, static_cast<int>(std::lround(line / (turns / seconds))));
    const double hz = line / k;
    for (int h = 1; h <= 3; ++h)
      if (h != k)
        r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({line, 1500.0 * (0.6 + 0.4 * unit(gen)), kTwoPi * unit(gen)});
    const double off = (1.0 + unit(gen)) / seconds * (unit(gen) < 0.5 ? -1.0 : 1.0);
    r.tones.push_back({line + off, r.tones.back().amp * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "%.3f rpm (%.1f revolutions), %d x at %.4f Hz, tone %.4f Hz", 60.0 * hz,
                  hz * seconds, k, line, line + off);
    ExpectBands(r, Scales(r), 0.02, worst, what);
  }
  std::printf("a tone beside a strong line, a mark a revolution: largest error %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str());
}

// A unit of 60 rpm within 0.1 % (its first line 0.03-0.1 % off 1 Hz, beyond the edge's
// tolerance, on either side), two marks a revolution apart, a rope of 0.5-1.5 of its first line's
// swing 1-1.6 / T below it or 1-2 / T above, on the first measurement's 1.8 s (18,182 Hz): every
// band within 2 % of its components' swing (the line's band read from the marks' period, which
// lies within a frame over a revolution of the unit's, 6e-5).
TEST(BandPeriodOfMarks, ARopeBesideTheFirstLineLeavesTwoMarksPeriod) {
  std::mt19937 gen(1802);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 8; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    r.onEdge = 2e-4;
    const double seconds = static_cast<double>(r.n) / r.rate;
    const double hz = 1.0 + (3e-4 + 7e-4 * unit(gen)) * (trial % 2 == 0 ? -1.0 : 1.0);
    r.tones.push_back({hz, 1500.0 * (0.6 + 0.4 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({2.0 * hz, 600.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({3.0 * hz, 600.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({30.0 * hz, 300.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    const double rope = (trial / 2) % 2 == 0 ? hz - (1.0 + 0.6 * unit(gen)) / seconds
                                             : hz + (1.0 + unit(gen)) / seconds;
    r.tones.push_back({rope, r.tones[0].amp * (0.5 + unit(gen)), kTwoPi * unit(gen)});
    const double period = r.rate / hz;
    const double first = (r.n - 1 - period) * unit(gen);
    r.marks = {static_cast<std::int32_t>(std::lround(first)), static_cast<std::int32_t>(std::lround(first + period))};
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "%.5f Hz, rope %.4f Hz, marks %d and %d", hz, rope, r.marks[0], r.marks[1]);
    ExpectBands(r, Scales(r), 0.02, worst, what);
  }
  std::printf("a rope beside the first line, two marks: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

}  // namespace
