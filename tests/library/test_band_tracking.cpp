// Band values of units whose speed follows the grid, against closed forms: each rotation line read
// along the unit's own phase stays whole in the band its frequency gives. A seeded sweep of
// 60-750-rpm units drifting evenly by 0.01-0.3 % over the record or wandering as a grid does, on
// the factory record (2,677 Hz x 32,768), the first measurement (18,182 Hz x 32,768) and the tip
// of the day's setting (32 revolutions in 32,768 frames), with the first measurement's short
// record swept again on a seed of its own (few marks there); the units an engineer met (a 150-rpm
// unit's 79 x near 200 Hz, a synchronous unit's line beside 200 Hz); units the sweep found on
// other seeds; long records (2^18 and 2^20 frames at 1,000 Hz) of units wandering over many of
// the wander's time constants, lines crossing an edge and marks jittered, lost and stray among
// them; and steady units beside a rope or a tone that is not theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kelvora.h"
#include "band_tracked_record.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace {

using namespace bandtracked;

struct RecordKind {
  const char* name;
  std::int32_t rate;  // 0: 32 revolutions in the record
  std::int32_t n;
};
constexpr RecordKind kFactory = {"factory record", 2677, 32768};
constexpr RecordKind kFirst = {"first measurement", 18182, 32768};
constexpr RecordKind kTip = {"tip of the day's setting", 0, 32768};

std::int32_t RateOf(const RecordKind& kind, double hz) {
  return kind.rate > 0 ? kind.rate : static_cast<std::int32_t>(std::lround(hz * kind.n / 32.0));
}

void Begin(Record& r, const RecordKind& kind, double hz) {
  r.n = kind.n;
  r.rate = RateOf(kind, hz);
  r.speed.f0 = hz;
  r.speed.seconds = (r.n - 1.0) / r.rate;
}

// Whether line k's frequency stays on one side of every edge, beyond the edge's tolerance and a
// little more, over the record.
bool OneSide(int k, double lo, double hi) {
  constexpr double kMargin = 3e-4;
  for (const double edge : {1.0, 30.0, 200.0})
    if (k * lo < edge * (1.0 + kMargin) && k * hi > edge * (1.0 - kMargin)) return false;
  return true;
}

// The bands over the whole record, its last revolution and `views` random views of one to eight
// revolutions between marks: within 1 % (`fewRel`, 3 % unless told, with under three revolutions
// between the marks).
void ExpectViews(const Record& r, int views, std::mt19937& gen, Worst& worst, Worst& few,
                 const std::string& what, double fewRel = 0.03) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto marks = static_cast<std::int32_t>(r.marks.size());
  ASSERT_GE(marks, 2) << what;
  const bool fewTurns = marks < 4;
  const double rel = fewTurns ? fewRel : 0.01;
  Worst& into = fewTurns ? few : worst;
  ExpectBands(r, 1, r.n, rel, into, what);
  ExpectBands(r, r.marks[static_cast<std::size_t>(marks - 2)] + 1, r.marks.back() + 1, rel, into, what);
  for (int v = 0; v < views; ++v) {
    const int revs = std::min(marks - 1, 1 + static_cast<int>(unit(gen) * 8));
    const int first = static_cast<int>(unit(gen) * (marks - revs));
    ExpectBands(r, r.marks[static_cast<std::size_t>(first)] + 1,
                r.marks[static_cast<std::size_t>(first + revs)] + 1, rel, into, what);
  }
}

// A unit of 60-750 rpm on a record of `kind`, drifting evenly by 0.01-0.3 % over the record (an
// even trial) or wandering as a grid does (an odd one: three slow sines of angular rates
// 1 / (10-30 s), a standard deviation of 0.01-0.04 Hz of 50 Hz, scaled to the unit), marks where the
// revolution count is whole (on whole frames). Its lines: the first two harmonics, lines inside
// every edge's transition whose frequency stays on one side of the edge over the record, and one
// anywhere below 205 Hz. Its views as ExpectViews reads them.
void SweepUnit(const RecordKind& kind, int trial, std::mt19937& gen, Worst& worst, Worst& few) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Record r;
  const double rpm = 60.0 * std::pow(750.0 / 60.0, unit(gen));
  Begin(r, kind, rpm / 60.0);
  const bool drift = trial % 2 == 0;
  std::string how;
  if (drift) {
    r.speed.slope = (unit(gen) < 0.5 ? -1.0 : 1.0) * 1e-4 * std::pow(30.0, unit(gen));
    how = "drift " + std::to_string(100.0 * r.speed.slope) + " %";
  } else {
    const double deviation = (0.01 + 0.03 * unit(gen)) / 50.0;  // a share of the speed
    for (int i = 0; i < 3; ++i)
      r.speed.sines.push_back(
          {deviation / std::sqrt(1.5), 1.0 / (10.0 + 20.0 * unit(gen)), kTwoPi * unit(gen)});
    how = "wander " + std::to_string(50.0 * deviation) + " Hz";
  }
  double lo = 0.0, hi = 0.0;
  Range(r.speed, lo, hi);
  std::vector<int> ks = {1, 2};
  for (const double edge : {1.0, 30.0, 200.0}) {
    const double width = edge == 1.0 ? 0.6 : edge == 30.0 ? 6.0 : 20.0;
    for (int k = std::max(1, static_cast<int>(std::ceil((edge - 0.5 * width) / r.speed.f0)));
         k * r.speed.f0 <= edge + 0.5 * width; ++k)
      if (k * hi < 211.0 && unit(gen) < 0.6) ks.push_back(k);
  }
  ks.push_back(1 + static_cast<int>(unit(gen) * std::floor(205.0 / hi)));
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  for (const int k : ks)
    if (k * hi < 211.0 && OneSide(k, lo, hi))
      r.Line(k, (k == 1 ? 1500.0 : 400.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen));
  r.Mark(unit(gen));
  r.Fill();
  ExpectViews(r, 2, gen, worst, few,
              std::string(kind.name) + ", " + std::to_string(rpm) + " rpm, " + how + ", " +
                  std::to_string(r.parts.size()) + " lines, " + std::to_string(r.marks.size()) + " marks");
}

// Units of the sweep (SweepUnit) on the three record kinds, eight of each.
TEST(BandTracking, LinesFollowTheUnitsSpeed) {
  std::mt19937 gen(1041);
  Worst worst, few;
  int checked = 0;
  for (const RecordKind& kind : {kFactory, kFirst, kTip})
    for (int trial = 0; trial < 8; ++trial) {
      SweepUnit(kind, trial, gen, worst, few);
      ++checked;
    }
  EXPECT_EQ(checked, 24);
  std::printf("lines along the speed: largest error %.3f %% (%s); under three revolutions %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str(), 100.0 * few.share, few.where.c_str());
}

// A unit of 60-750 rpm wandering as a grid does (three slow sines of angular rates 1 / (10-30 s), a
// standard deviation of 0.01-0.04 Hz of 50 Hz, scaled to the unit), a mark each revolution, on a
// long record at 1,000 Hz a channel (2^18 frames, 4.4 min; 2^20, 17.5 min: many of the wander's
// time constants). Its lines: the first two harmonics, lines in the 30- and 200-Hz edges'
// transitions (the nearest on either side of 200 Hz always), and one anywhere below 205 Hz; a line
// whose frequency crosses an edge during the record goes whole to the band of its mean frequency
// (kept where that lies beyond the edge's tolerance and a little more). Views: the whole record,
// its last revolution, 40 s from a random mark, and four random views of one to eight revolutions.
// `hz` above 0: the unit's speed, wandering by `wander` Hz of 50, and `crossing` lines it has
// besides, each crossing an edge during the record; `messy`: its marks jittered by up to 5 frames,
// three lost, two stray pulses among them.
void SweepLongUnit(std::int32_t n, std::mt19937& gen, Worst& worst, double hz = 0.0, double wander = 0.0,
                   std::vector<int> crossing = {}, bool messy = false) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Record r;
  r.n = n;
  r.rate = 1000;
  const double rpm = hz > 0.0 ? 60.0 * hz : 60.0 * std::pow(750.0 / 60.0, unit(gen));
  r.speed.f0 = rpm / 60.0;
  r.speed.seconds = (r.n - 1.0) / r.rate;
  const double deviation = (wander > 0.0 ? wander : 0.01 + 0.03 * unit(gen)) / 50.0;
  for (int i = 0; i < 3; ++i)
    r.speed.sines.push_back({deviation / std::sqrt(1.5), 1.0 / (10.0 + 20.0 * unit(gen)), kTwoPi * unit(gen)});
  double lo = 0.0, hi = 0.0;
  Range(r.speed, lo, hi);
  for (const int k : crossing) {
    bool crosses = false;
    for (const double edge : {30.0, 200.0}) crosses = crosses || (k * lo < edge && k * hi > edge);
    ASSERT_TRUE(crosses) << k << " x of " << r.speed.f0 << " Hz";
  }
  std::vector<int> ks = {1, 2, static_cast<int>(std::floor(200.0 / r.speed.f0)),
                         static_cast<int>(std::floor(200.0 / r.speed.f0)) + 1};
  for (const double edge : {30.0, 200.0}) {
    const double width = edge == 30.0 ? 6.0 : 20.0;
    for (int k = std::max(1, static_cast<int>(std::ceil((edge - 0.5 * width) / r.speed.f0)));
         k * r.speed.f0 <= edge + 0.5 * width; ++k)
      if (unit(gen) < 0.5) ks.push_back(k);
  }
  ks.push_back(1 + static_cast<int>(unit(gen) * std::floor(205.0 / hi)));
  ks.insert(ks.end(), crossing.begin(), crossing.end());
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  const double mean = r.speed.MeanHz();
  for (const int k : ks) {
    bool clear = k * hi < 211.0;
    for (const double edge : {1.0, 30.0, 200.0}) clear = clear && std::fabs(k * mean / edge - 1.0) > 3e-4;
    if (clear) r.Line(k, (k == 1 ? 1500.0 : 400.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen));
  }
  r.Mark(unit(gen));
  if (messy) {
    // Marks jittered by up to 5 frames, three lost, two stray pulses.
    for (std::int32_t& m : r.marks)
      m = std::clamp<std::int32_t>(m + static_cast<std::int32_t>(std::floor(unit(gen) * 11.0)) - 5, 0, r.n - 1);
    for (int i = 0; i < 3; ++i)
      r.marks.erase(r.marks.begin() + 1 + static_cast<std::ptrdiff_t>(unit(gen) * (r.marks.size() - 2)));
    for (int i = 0; i < 2; ++i) r.marks.push_back(static_cast<std::int32_t>(unit(gen) * (r.n - 1)));
    std::sort(r.marks.begin(), r.marks.end());
  }
  r.Fill();
  const std::string what = std::string(messy ? "jittered, lost and stray marks, " : "") + std::to_string(r.n) + " frames, " + std::to_string(rpm) + " rpm, wander " +
                           std::to_string(50.0 * deviation) + " Hz, " + std::to_string(r.parts.size()) + " lines";
  const auto marks = static_cast<std::int32_t>(r.marks.size());
  ASSERT_GE(marks, 100) << what;
  ExpectBands(r, 1, r.n, 0.01, worst, what);
  ExpectBands(r, r.marks[static_cast<std::size_t>(marks - 2)] + 1, r.marks.back() + 1, 0.01, worst, what);
  const int from = static_cast<int>(unit(gen) * (marks - 1));
  ExpectBands(r, r.marks[static_cast<std::size_t>(from)] + 1, std::min(r.n, r.marks[static_cast<std::size_t>(from)] + 40 * r.rate),
              0.01, worst, what);
  for (int v = 0; v < 4; ++v) {
    const int revs = 1 + static_cast<int>(unit(gen) * 8);
    const int first = static_cast<int>(unit(gen) * (marks - revs));
    ExpectBands(r, r.marks[static_cast<std::size_t>(first)] + 1, r.marks[static_cast<std::size_t>(first + revs)] + 1,
                0.01, worst, what);
  }
}

// Units of SweepLongUnit: three on 2^18 frames, one on 2^20; a 150.06-rpm unit on 2^18 frames
// wandering 0.03 Hz whose 12 x (30.012 Hz) and 80 x (200.08 Hz) cross the 30- and 200-Hz edges
// (each goes whole to the band of its mean frequency: band 3, and none), its 79 x in band 3; and
// two on 2^18 frames whose marks are jittered by up to 5 frames, three of them lost, with two
// stray pulses.
TEST(BandTracking, LongRecordsOfAWanderingUnitReadWithinOnePercent) {
  std::mt19937 gen(1048);
  Worst worst;
  for (const std::int32_t n : {1 << 18, 1 << 18, 1 << 18, 1 << 20}) SweepLongUnit(n, gen, worst);
  SweepLongUnit(1 << 18, gen, worst, 200.08 / 80.0, 0.03, {12, 80});
  for (int i = 0; i < 2; ++i) SweepLongUnit(1 << 18, gen, worst, 0.0, 0.0, {}, true);
  std::printf("long records of a wandering unit: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// The same sweep's units on the first measurement's 1.8 s alone, from a seed of their own: there
// a unit of 110-150 rpm turns four or five times, its four or five marks barely bound the phase's
// departure (they leave the record's own refinement to decide it, the straight line's slope with
// it), and a third of the record holds little more than a revolution, its lines closer than a
// third resolves them.
TEST(BandTracking, FewMarksOnTheShortRecordFollowTheUnitsSpeed) {
  std::mt19937 gen(15);
  Worst worst, few;
  for (int trial = 0; trial < 16; ++trial) SweepUnit(kFirst, trial, gen, worst, few);
  std::printf(
      "lines along the speed on the short record: largest error %.3f %% (%s); under three revolutions "
      "%.3f %% (%s)\n",
      100.0 * worst.share, worst.where.c_str(), 100.0 * few.share, few.where.c_str());
}

// The units an engineer met: a 150-rpm unit with its 79 x at 197.5 Hz drifting 0.1 % over the
// factory record, wobbling by +-0.05 % (a sine of a 20-s period) and drifting 0.3 % on the tip of
// the day's setting; a synchronous unit of 20 pole pairs at 50.02 Hz, its 80 x 0.08 Hz above the
// 200-Hz edge, its grid drifting by 0.01 Hz over the record (the line stays above the edge), and
// by 0.1 % (the line crosses the edge and goes whole to the band of its mean frequency: none).
TEST(BandTracking, TheUnitsAnEngineerMetReadWithinOnePercent) {
  struct Case {
    const char* what;
    RecordKind kind;
    double hz, slope, wobble;  // the wobble: a share of the speed, a sine of a 20-s period
    int k;                     // the line near the 200-Hz edge
  };
  const Case cases[] = {
      {"150 rpm, 79 x, drift 0.1 %", kFactory, 2.5, 1e-3, 0.0, 79},
      {"150 rpm, 79 x, wobble 0.05 %", kFactory, 2.5, 0.0, 5e-4, 79},
      {"150 rpm, 79 x, drift 0.3 %", kTip, 2.5, 3e-3, 0.0, 79},
      {"synchronous 150 rpm, 80 x, drift 0.01 Hz", kFactory, 50.02 / 20.0, 0.01 / 50.02, 0.0, 80},
      {"synchronous 150 rpm, 80 x, drift 0.1 %", kFactory, 50.02 / 20.0, 1e-3, 0.0, 80},
  };
  std::mt19937 gen(79);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst, few;
  for (const Case& c : cases) {
    Record r;
    Begin(r, c.kind, c.hz);
    r.speed.slope = c.slope;
    if (c.wobble > 0.0) r.speed.sines.push_back({c.wobble, kTwoPi / 20.0, kTwoPi * unit(gen)});
    r.Line(1, 3000.0, kTwoPi * unit(gen));
    r.Line(2, 800.0, kTwoPi * unit(gen));
    r.Line(c.k, 300.0, kTwoPi * unit(gen));
    r.Line(c.k - 1, 200.0, kTwoPi * unit(gen));
    r.Mark(unit(gen));
    r.Fill();
    ExpectViews(r, 4, gen, worst, few, c.what);
  }
  std::printf("the engineer's units: largest error %.3f %% (%s)\n", 100.0 * worst.share, worst.where.c_str());
}

// Units of the sweep found on other seeds, taken whole (the marks' rounding to whole frames
// decides what they bound, so their numbers are kept to the last digit), each wandering as a grid
// does (three sines of one share of the speed), with lines on either side of 200 Hz:
// - a 104.42-rpm unit on the tip of the day's setting (32 revolutions, 18.4 s) whose marks see the
//   phase's departure only in all the terms together (none takes their misfit down by enough by
//   itself, so they keep the straight line, which lies outside what they allow);
// - a 116.98-rpm unit on the first measurement's 1.8 s (four marks, too few to bound the phase)
//   whose departure is small, its three strongest lines a revolution apart beyond 200 Hz: what
//   they hold alone under the Hann weight, their sums taking in each other's leakage, barely moves
//   along it, what they hold fitted together does;
// - a 230.93-rpm unit on the first measurement's 1.8 s (seven marks) drifting evenly, its lines
//   beside 200 Hz read along the phase leaving parts of a few hundredths of a code either side of
//   the edge: a trace of the record, too little to leave the band without a value;
// - a 253.09-rpm unit on the factory record (51 marks) whose revolution lies 0.013 frame from a
//   whole number of frames: the marks' rounding to whole frames moves by that much a revolution,
//   a slow drift over the record rather than a scatter, which their own departure takes for the
//   phase's (half a frame off at the record's start); read as a scatter, their misfit kept the
//   record's refinement from the unit's phase, and its lines at 194-207 Hz, turned at the start,
//   left band 3 of the whole record 2.8 % high;
// - a 237.00-rpm unit on the tip of the day's setting (1,024 frames a revolution at its mean speed)
//   drifting by 0.015 %: the same rounding, the revolution 0.15 frame longer over the record;
//   band 3 of the whole record 9.1 % high;
// - a 61.25-rpm unit on the first measurement's 1.8 s (two marks, 1.84 revolutions) drifting by
//   -0.16 %, and a 77.59-rpm one (three marks, 2.3 revolutions) drifting by 0.05 %, their lines
//   crowding 190-210 Hz: two or three marks cannot bound the phase, the record finds its bend, and
//   a third of the record (0.6-0.8 revolution) holds those close lines' amplitudes only loosely:
//   their change over the thirds, read as a beat, put the straight line back, and band 3 of the
//   whole record read 6.3 % and 2.0 % high. Units with two or three marks are held to 2 %;
// - a 62.27-rpm unit on the first measurement's 1.8 s (two marks) drifting by -0.28 %, a run of
//   lines 1.04 Hz apart across 184-201 x (190-209 Hz): what the lines' joint fit left about the
//   edge is a crowd of parts of a few codes, a fraction of 1 / T apart; a line read beside a tone
//   with every one of them held where it was took parts of 400-640 codes cancelling between
//   them, and band 3 of every view read 2.3 % high.
TEST(BandTracking, TheSweepsUnitsFromOtherSeedsReadWithinOnePercent) {
  struct Taken {
    const char* what;
    RecordKind kind;
    double hz, share, offset;
    std::array<double, 2> sines[3];            // angular rate, phase
    std::vector<std::array<double, 3>> lines;  // k, amplitude, phase
    double slope = 0.0;                        // an even drift (share 0: no wander)
  };
  const Taken units[] = {
      {"104.42 rpm, wander 0.030 Hz, tip of the day's setting",
       kTip,
       1.7403346081244984,
       4.9447322449551663e-4,
       0.35134678602043012,
       {{0.095590504991057576, 0.5957946624843321},
        {0.038290073024374725, 6.0951552943959326},
        {0.078607379145309145, 1.1772816792345644}},
       {{1, 1217.8224467972886, 5.0621873041426309},
        {2, 369.09886599835573, 1.3539553604660386},
        {16, 174.95488070149131, 2.4601562630284235},
        {17, 189.18939782625807, 3.4249494118652986},
        {67, 360.29464934415961, 0.64165015502541844},
        {110, 234.16240587788252, 1.4155542212474315},
        {113, 262.88320594792322, 2.6010685823992401},
        {114, 171.6245208957674, 1.1843371635216693},
        {115, 226.62376216465177, 1.45005074621206},
        {117, 208.43492583886953, 3.861760540628695},
        {119, 158.53920176404606, 0.14073518350035855},
        {120, 180.82206006022332, 6.1604641056554943}}},
      {"116.98 rpm, wander 0.037 Hz, first measurement",
       kFirst,
       1.9496375628002052,
       6.1179334732418494e-4,
       0.48245328981896168,
       {{0.050883324989598626, 1.7925843786276379},
        {0.04773343214385125, 5.5699935197831127},
        {0.096908744806737598, 5.594002422849444}},
       {{1, 532.38762388106409, 1.57912429692215},
        {2, 360.64574968327355, 4.1656091035058962},
        {14, 191.63330912062079, 5.3280974401596506},
        {102, 185.37309733569495, 0.56726485577572916},
        {104, 383.6306403693934, 6.2803603674277522},
        {105, 237.87923479509683, 4.1798684030758508},
        {106, 225.21902566035141, 2.5306941532198377}}},
      {"230.93 rpm, drift -0.026 %, first measurement",
       kFirst,
       3.8488746476028832,
       0.0,
       0.52586712512120559,
       {},
       {{1, 1235.3430185393722, 0.078247128542090358},
        {2, 173.11299130085351, 6.2233202248486412},
        {8, 170.70633009592453, 0.84604609329449199},
        {42, 231.66740756581555, 0.18714452415493438},
        {50, 131.19655068642143, 1.0489760799094066},
        {51, 220.34564800511541, 6.0576874316846432},
        {52, 272.7418204692442, 0.1701931887350919},
        {53, 278.46809291582531, 4.8832053271198195},
        {54, 395.02272513909367, 2.8223936427647196}},
       -0.00025524298292014635},
      {"253.09 rpm, wander 0.036 Hz, factory record",
       kFactory,
       4.2181465349320311,
       5.923336140008055e-4,
       0.76727295127425299,
       {{0.035051696011768642, 6.0127133277625679},
        {0.063070981832427278, 1.4614259902513975},
        {0.065191609792967231, 0.53515231279025555}},
       {{1, 1245.387792252707, 3.3986417183652047},
        {2, 344.41040655479441, 2.502745502112627},
        {39, 143.04370130011154, 5.3319058469454079},
        {46, 266.53800743513256, 5.9223135098151491},
        {48, 332.97337762268802, 3.8638405433671537},
        {49, 370.00188816739455, 1.3545819075106127}}},
      {"237.00 rpm, drift 0.015 %, tip of the day's setting",
       kTip,
       3.9500318463391801,
       0.0,
       0.93564474501131645,
       {},
       {{1, 531.84639674044536, 1.7738209905194686},
        {2, 307.59948946367734, 3.5938399240001426},
        {7, 214.03666494511495, 1.4536518822547331},
        {8, 291.00820286597656, 2.8417778571934567},
        {48, 254.07396599716563, 1.5759792055811002},
        {51, 377.37219160135027, 2.9740153276040906},
        {52, 263.42517600078469, 2.4219869545477235}},
       0.00014873153553330364},
      {"61.25 rpm, drift -0.159 %, two marks, first measurement",
       kFirst,
       1.0208439666480011,
       0.0,
       0.64355298084432777,
       {},
       {{1, 881.13808554097295, 3.6302273862769887},
        {2, 286.49502613653874, 4.5838548961031726},
        {28, 380.62498282745906, 0.52489566302597257},
        {29, 278.99595194378816, 1.3794145930235491},
        {30, 144.10011607581083, 4.4993935345494434},
        {31, 215.87033559552168, 5.2734458379291631},
        {114, 231.85901579936089, 3.5519046186257293},
        {189, 147.20022701878753, 0.84485552943339359},
        {192, 327.32586560324233, 5.7689528899141864},
        {194, 242.12519122356389, 0.8028700152048831},
        {195, 254.01199296946135, 4.569866635713284},
        {197, 138.34427983388241, 4.441779983693924},
        {200, 215.18289215020081, 0.96653630134908752},
        {201, 143.53155651253707, 2.5302451622480464},
        {202, 385.18704336386207, 4.3222246418350254},
        {203, 310.66774838224183, 4.2185970864093418}},
       -0.0015909048579538067},
      {"77.59 rpm, drift 0.052 %, three marks, first measurement",
       kFirst,
       1.293211087005687,
       0.0,
       0.27767226129919492,
       {},
       {{1, 1401.0108327927592, 5.6263086081461013},
        {2, 217.94611713770186, 3.0808291502085368},
        {24, 314.51968358433777, 3.2457457248002024},
        {25, 235.48304247268251, 2.2334720147578997},
        {33, 128.98486243556687, 3.2747756776691492},
        {148, 226.1442239154407, 1.9765553505205007},
        {149, 264.52670917330278, 1.1187633113551776},
        {151, 321.20380348387903, 5.4197233270940997},
        {154, 268.96067402692978, 4.9440100977730257},
        {155, 369.75783449893765, 1.3033293855681753},
        {156, 296.5980788391791, 0.66668770765948782},
        {159, 283.73849208128007, 5.9364458317411},
        {161, 249.47349673281741, 5.9862221013056889},
        {162, 358.108917833757, 0.11149330964077829}},
       0.00051652937558978741},
      {"62.27 rpm, drift -0.276 %, two marks, first measurement",
       kFirst,
       1.0377630708698549,
       0.0,
       0.50613926790088604,
       {},
       {{1, 1473.0943701405436, 3.3251226362128672},
        {2, 158.30570415077534, 4.2679901564302511},
        {13, 135.58191967420771, 5.8900271326753373},
        {28, 308.07820258424448, 1.0380557982207073},
        {29, 374.40431134780914, 5.8816437270034623},
        {30, 276.07302956813442, 4.62088915839748},
        {114, 159.96239662773741, 4.8958941085563428},
        {184, 147.05534301009985, 4.7754929805181279},
        {186, 222.24899127739786, 1.6105846032564195},
        {188, 192.70576790140782, 6.1358890140211821},
        {190, 193.11715358411524, 4.5091484734314733},
        {191, 252.32160151892256, 1.1508920063950314},
        {192, 220.34076866594154, 5.7100058224765675},
        {194, 252.0763354194444, 4.0560993074850389},
        {195, 334.04740691948643, 2.1340424469289569},
        {196, 281.4089206808643, 4.9257163701803979},
        {198, 358.38530009633178, 5.8452090612940539},
        {199, 231.63208816155185, 4.6395070270443224},
        {200, 395.20404908672015, 1.8846273688785384},
        {201, 396.1703976818136, 3.0325797869980264}},
       -0.0027621909650816421},
  };
  std::mt19937 gen(22);
  Worst worst, few;
  for (const Taken& u : units) {
    Record r;
    Begin(r, u.kind, u.hz);
    r.speed.slope = u.slope;
    if (u.share != 0.0)
      for (const auto& [rate, phase] : u.sines) r.speed.sines.push_back({u.share, rate, phase});
    for (const auto& l : u.lines) r.Line(static_cast<int>(l[0]), l[1], l[2]);
    r.Mark(u.offset);
    r.Fill();
    ExpectViews(r, 2, gen, worst, few, u.what, 0.02);
  }
  std::printf("the sweep's units from other seeds: largest error %.3f %% (%s); two or three marks %.3f %% (%s)\n",
              100.0 * worst.share, worst.where.c_str(), 100.0 * few.share, few.where.c_str());
}


// A steady unit beside a steady part that is not its own: a rope 2.3 / T below its first line on the
// first measurement (four marks), and a lone tone 0.24 / T from the 200th line of marks unrelated
// to it. Along a phase bent towards the part, the line takes some of it in, as a change of speed
// would: the straight phase stays, and band 3, which holds none of the tones, reads nothing.
TEST(BandTracking, ASteadyPartBesideALineBendsNoSteadyUnitsPhase) {
  struct Case {
    const char* what;
    std::int32_t rate, n;
    std::vector<bandtones::Tone> tones;
    std::vector<std::int32_t> marks;
  };
  std::vector<Case> cases = {
      {"112.32 rpm on the first measurement, a 0.59-Hz rope beside its first line",
       18182,
       32768,
       {{1.8719895077376607, 1257.1966880762441, 1.3618001040862797},
        {3.7439790154753214, 284.5016456876736, 3.7097686834098749},
        {202.17486683566736, 192.31998977783354, 5.6641668605840003},
        {0.59146834224429234, 815.35166475616211, 3.9065374121593806}},
       {2645, 12357, 22070, 31783}},
      {"a 207.24-Hz tone at 433 Hz, marks every 417.91 frames",
       433,
       10840,
       {{207.24346813008995, 1062.021037517447, 4.1479497013279696}},
       {}},
  };
  for (double m = 3.0; m < 10840; m += 433 / 1.0361085965743735)
    cases[1].marks.push_back(static_cast<std::int32_t>(std::lround(m)));
  for (const Case& c : cases) {
    bandtones::Record r;
    r.rate = c.rate;
    r.n = c.n;
    r.onEdge = kOnEdge;
    r.tones = c.tones;
    r.marks = c.marks;
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    ASSERT_NE(got.maxV[3], kelvora::kVolumeNoValue) << c.what;
    ASSERT_NE(got.maxV[3], kelvora::kVolumeUnresolved) << c.what;
    EXPECT_NEAR(got.maxV[3], r.Swing(3, 0.0, (r.n - 1.0) / r.rate), 1.0) << c.what;
  }
}

}  // namespace
