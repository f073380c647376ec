// A unit's line and a steady tone that is not the rotation's, 1-2 / T apart in one edge's
// transition (the Hann weight's main lobe, 4 / T, shows them as one peak), on the factory record
// (2,677 Hz x 32,768, 12.2 s), against closed forms by a seeded sweep.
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

// Marks of a unit turning at `hz`: none, its first revolution's only, or one a revolution.
void Mark(Record& r, double hz, int marks, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double period = r.rate / hz;
  double m = period * unit(gen);
  if (marks == 1) {
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    return;
  }
  for (; marks > 1 && m < r.n; m += period) r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
}

// A unit of 42-750 rpm whose line lies in an edge's transition (its first near 1 Hz, a harmonic
// near 30 or 200 Hz) with its first three harmonics, and a steady tone of 0.3-1.5 times the
// line's swing 1.1-2 / T from it, the line and the tone each on either side of the edge (the pair
// across it in half the trials), with no mark, one, or one a revolution, on the factory record:
// every band within 2 % of its closed swing over the whole record (of the largest band's where it
// has none), or unresolved only where two parts lie closer than 1 / T across an edge (1.03 / T:
// the record's own reading of their frequencies). Before, the record was searched as a long one:
// the pair read as one part between them, which the filters split or left "?".
TEST(BandClosePairs, ALineAndAToneCloseTogetherReadWholeOnTheFactoryRecord) {
  std::mt19937 gen(1224);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0, checked = 0;
  for (int trial = 0; trial < 18; ++trial) {
    const int edge = trial % 3, marks = (trial / 3) % 3;
    const bool across = (trial / 9) % 2 == 0;
    Record r;
    r.rate = 2677;
    r.n = 32768;
    r.onEdge = 2e-4;  // a part within 0.02 % of an edge is on it, the lower band's
    const double seconds = static_cast<double>(r.n) / r.rate;
    const double apart = (1.1 + 0.9 * unit(gen)) / seconds;
    // The line on either side of the edge; across, the tone on the other side.
    const double side = unit(gen) < 0.5 ? -1.0 : 1.0;
    const double line = across ? kEdges[edge] + side * apart * (0.1 + 0.8 * unit(gen))
                               : kEdges[edge] + side * (apart + (0.45 * kWidths[edge] - apart) * unit(gen));
    const double toneHz = across ? line - side * apart : line + (unit(gen) < 0.5 ? -1.0 : 1.0) * apart;
    int k = 1;
    if (edge > 0) {
      const int least = static_cast<int>(std::ceil(line / 12.5)), most = static_cast<int>(std::floor(line));
      k = least + static_cast<int>(unit(gen) * (most - least + 1));
    }
    const double hz = line / k;
    for (int h = 1; h <= 3; ++h)
      if (h != k) r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({line, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    bool near = false;
    for (const Tone& t : r.tones) near = near || std::fabs(t.hz - toneHz) < 1.0 / seconds;
    if (near) continue;
    r.tones.push_back({toneHz, r.tones.back().amp * (0.3 + 1.2 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, marks, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "%d: %.2f rpm, line %d x at %.4f Hz, tone %.4f Hz (%+.2f / T), %zu marks", trial,
                  60.0 * hz, k, line, toneHz, (toneHz - line) * seconds, r.marks.size());
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    std::array<double, 4> whole{};
    double largest = 0.0;
    for (int b = 1; b <= 3; ++b) largest = std::max(largest, whole[b] = r.Swing(b, 0.0, t1));
    for (int b = 1; b <= 3; ++b) {
      const std::string at = std::string(what) + ", band " + std::to_string(b);
      if (got.maxV[b] == kelvora::kVolumeUnresolved) {
        EXPECT_TRUE(r.Unresolved(b, 1.03)) << at << ": no value where the record resolves its parts";
        ++unresolved;
        continue;
      }
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      const double scale = whole[b] > 0.0 ? whole[b] : largest;
      worst.Note(std::fabs(got.maxV[b] - whole[b]) / scale, at);
      EXPECT_NEAR(got.maxV[b], whole[b], 0.02 * scale + 1.0) << at << ": " << got.maxV[b] << " for " << whole[b];
    }
    ++checked;
  }
  EXPECT_GE(checked, 15);
  std::printf("a line and a tone 1.1-2 / T apart on the factory record: largest error %.3f %% (%s); %d unresolved\n",
              100.0 * worst.share, worst.where.c_str(), unresolved);
}

}  // namespace
