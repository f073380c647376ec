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
    const int k = AddUnitAtLine(r, line, edge, gen);
    const double hz = line / k;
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

// Units with a mark a revolution (16 revolutions or more: each line fitted by itself under the
// Hann weight) whose line in a transition lies 1.3-2 / T from a steady tone, on the factory record:
// every band within 2 % of its closed swing over the whole record (of the largest band's where it
// has none). The line's fit took in part of the tone, and the period the strongest lines refined
// was pulled towards it (or the phase bent towards it): what the line left beside it no steady part
// read. Searched as a short record only, band 3 read 46 % low beside a 6 x near 30 Hz, 33 % high
// beside a 21 x and 2.8 % high beside a 13 x, and band 3 of a 141 x near 200 Hz said "?" where the
// record resolves the pair (an 11 x near 30 Hz, whose phase the tone bent, read so with other marks).
TEST(BandClosePairs, ALineFittedByItselfBesideAToneReadsWholeOnTheFactoryRecord) {
  struct Case {
    const char* name;
    double hz;  // the unit's speed; a mark a revolution from the first
    std::vector<Tone> tones;
    std::int32_t firstMark;
  };
  const Case cases[] = {
      {"21 x near 30 Hz", 85.807 / 60.0,
       {{1.4301162423363134, 1442.2306196089171, 4.7560846354928712},
        {2.8602324846726268, 538.42767258011293, 2.4811787146176045},
        {4.29034872700894, 467.09290665498702, 0.49745945326109314},
        {30.032441089062583, 928.06258470734508, 1.6539903237550695},
        {29.885584888038036, 653.0438963928608, 5.817156213572753}},
       625},
      {"6 x near 30 Hz", 299.215 / 60.0,
       {{4.9869220924702722, 1422.5473400887706, 0.062538429805504669},
        {9.9738441849405444, 245.13901680772977, 5.7858337030992422},
        {14.960766277410816, 484.06904777260684, 3.65176383161787},
        {19.947688369881089, 316.2181163687892, 2.6748558194020515},
        {29.921532554821635, 766.74923899941825, 2.635729202228045},
        {30.060647286415659, 833.12285884172945, 1.3035227139760237}},
       206},
      {"11 x near 30 Hz", 163.787 / 60.0,
       {{2.7297850316255423, 470.11598628050166, 0.6658364906487706},
        {5.4595700632510846, 485.82021418175265, 2.7617797556771748},
        {8.1893550948766265, 588.66411734874134, 3.2429456239456367},
        {10.919140126502169, 416.41277991073775, 0.76728658427264484},
        {13.648925158127712, 200.8368549104168, 2.1030278046105977},
        {30.027635347880963, 676.20363008638924, 1.0996173272885506},
        {29.904698417398851, 734.98587353364769, 1.0923139233397172}},
       364},
      {"13 x near 30 Hz", 138.164 / 60.0,
       {{2.3027323617676547, 1073.1639216034428, 4.1532190343140281},
        {4.6054647235353094, 487.68466426778093, 5.4376533207892077},
        {6.9081970853029642, 397.48688503936557, 2.1337684553083491},
        {9.2109294470706189, 298.53882854979787, 0.45935779512473957},
        {11.513661808838274, 242.52275637296825, 3.0730725335618159},
        {29.935520702979513, 772.89701420253118, 3.0792144465854867},
        {30.09576819717774, 1133.7247749987798, 2.1379227922579842}},
       194},
      {"141 x near 200 Hz", 85.127 / 60.0,
       {{1.4187823672942521, 1338.1743083516674, 5.3876591182067575},
        {2.8375647345885042, 382.93387202861265, 2.1833496095489182},
        {4.2563471018827563, 404.10754895063621, 5.5525959060054237},
        {5.6751294691770084, 471.58262048312668, 1.8779006612465325},
        {200.04831378848954, 549.33281916964654, 1.0477924211631211},
        {199.93777790971265, 427.32537892331845, 4.2985349321198445}},
       407},
  };
  Worst worst;
  for (const Case& c : cases) {
    Record r;
    r.rate = 2677;
    r.n = 32768;
    r.onEdge = 2e-4;
    r.tones = c.tones;
    for (double m = c.firstMark; m < r.n; m += r.rate / c.hz) r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    std::array<double, 4> whole{};
    double largest = 0.0;
    for (int b = 1; b <= 3; ++b) largest = std::max(largest, whole[b] = r.Swing(b, 0.0, t1));
    for (int b = 1; b <= 3; ++b) {
      const std::string at = std::string(c.name) + ", " + std::to_string(r.marks.size()) + " marks, band " + std::to_string(b);
      if (got.maxV[b] == kelvora::kVolumeUnresolved || got.maxV[b] == kelvora::kVolumeNoValue) {
        ADD_FAILURE() << at << ": no value where the record resolves its parts";
        continue;
      }
      const double scale = whole[b] > 0.0 ? whole[b] : largest;
      worst.Note(std::fabs(got.maxV[b] - whole[b]) / scale, at);
      EXPECT_NEAR(got.maxV[b], whole[b], 0.02 * scale + 1.0) << at << ": " << got.maxV[b] << " for " << whole[b];
    }
  }
  std::printf("a line fitted by itself beside a tone on the factory record: largest error %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str());
}

}  // namespace

namespace {

// Units of 59-78 rpm with a mark a revolution (12-16 revolutions: the lines fitted jointly) whose
// line in a transition (the first near 1 Hz, a harmonic near 30 or 200 Hz) lies 1.2-2.4 / T from a
// steady tone of 0.3-1.5 times its swing, on either side, with 2-5 harmonics, on the factory
// record: every band over the record and its first and last thirds within 2 % of its closed swing
// (of the largest band's where it has none), "?" only where two parts lie closer than 1 / T across
// an edge. The tone pulled the period the strongest lines' energy refines (its lobe leans on the
// line's) within what the marks allow, and the line's joint fit took part of it: what the lines
// left was the tone beside the line's misfit growing over the record, which no steady part read,
// and the filters split the tone (band 3 read 1,137 codes for none beside a 200 x at 201.37 Hz
// with the tone 2.06 / T above, and 20 % low beside a 180 x at 199.35 Hz with it 2.14 / T below).
TEST(BandClosePairs, ALineFittedJointlyBesideAToneReadsWholeOnTheFactoryRecord) {
  std::mt19937 gen(6);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  int unresolved = 0;
  for (int trial = 0; trial < 12; ++trial) {
    const int edge = trial % 3;
    Record r;
    r.rate = 2677;
    r.n = 32768;
    r.onEdge = 2e-4;
    const double seconds = static_cast<double>(r.n) / r.rate;
    const double line = edge == 0 ? 1.0 + 0.3 * unit(gen) : kEdges[edge] + 0.9 * kWidths[edge] * (unit(gen) - 0.5);
    const int k = edge == 0 ? 1 : static_cast<int>(std::lround(line / ((12.0 + 4.0 * unit(gen)) / seconds)));
    const double hz = line / k;
    const int harmonics = 2 + static_cast<int>(unit(gen) * 4);
    for (int h = 1; h <= harmonics; ++h)
      if (h != k) r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({line, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    const double toneHz = line + (1.2 + 1.2 * unit(gen)) / seconds * (unit(gen) < 0.5 ? -1.0 : 1.0);
    r.tones.push_back({toneHz, r.tones.back().amp * (0.3 + 1.2 * unit(gen)), kTwoPi * unit(gen)});
    Mark(r, hz, 2, gen);
    r.Fill();
    char what[200];
    std::snprintf(what, sizeof what, "%d: %.3f rpm (%.1f revolutions), %d x at %.4f Hz, tone %.4f Hz (%+.2f / T)", trial,
                  60.0 * hz, hz * seconds, k, line, toneHz, (toneHz - line) * seconds);
    const std::int32_t third = r.n / 3;
    for (const auto& [b0, b1] : {std::pair{1, r.n}, std::pair{1, third}, std::pair{r.n - third, r.n}}) {
      const volumeread::Field got = r.Read(b0, b1);
      const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
      std::array<double, 4> closed{};
      double largest = 0.0;
      for (int b = 1; b <= 3; ++b) largest = std::max(largest, closed[b] = r.Swing(b, t0, t1));
      for (int b = 1; b <= 3; ++b) {
        const std::string at = std::string(what) + ", band " + std::to_string(b) + ", view " + std::to_string(b0) +
                               ".." + std::to_string(b1);
        ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
        if (got.maxV[b] == kelvora::kVolumeUnresolved) {
          EXPECT_TRUE(r.Unresolved(b, 1.03)) << at << ": no value where the record resolves its parts";
          ++unresolved;
          continue;
        }
        const double scale = closed[b] > 0.0 ? closed[b] : largest;
        worst.Note(std::fabs(got.maxV[b] - closed[b]) / scale, at);
        EXPECT_NEAR(got.maxV[b], closed[b], 0.02 * scale + 1.0) << at << ": " << got.maxV[b] << " for " << closed[b];
      }
    }
  }
  std::printf("a line fitted jointly beside a tone on the factory record: largest error %.3f %% (%s); %d unresolved\n",
              100.0 * worst.share, worst.where.c_str(), unresolved);
}

}  // namespace
