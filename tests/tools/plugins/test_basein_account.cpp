// The calibration basin's calculation on records written here: where the
// marks fall, which intervals form the linear section, the section's time
// and speed, the meters' revolutions and coefficients, and the records that
// give no section. Expected numbers are worked by hand from the frames.
#include <array>

#include "tools/plugins/basein_fixture.h"
#include "support/TestNames.h"

namespace {

using namespace basintest;
using basein::Refusal;

// ---- Marks -------------------------------------------------------------------------

// Default mark levels: 4.3 V and 4.6 V are 3440 and 3680 codes.
TEST_F(BaseinTest, MarkLevelsOfTheDefaults) {
  std::int16_t on = 0, off = 0;
  ASSERT_TRUE(basein::MarkLevelCode(4.3f, &on));
  ASSERT_TRUE(basein::MarkLevelCode(4.6f, &off));
  EXPECT_EQ(on, 3440);
  EXPECT_EQ(off, 3680);
  EXPECT_FLOAT_EQ(basein::PulseLevelCode(1.0), 800.0f);
  EXPECT_FLOAT_EQ(basein::PulseLevelCode(4.0), 3200.0f);
  // 40.96 V is 32768 codes: one beyond 16 bits; 40.95 V is 32760.
  EXPECT_FALSE(basein::LevelFitsCodes(40.96));
  EXPECT_TRUE(basein::LevelFitsCodes(40.95));
  EXPECT_TRUE(basein::LevelFitsCodes(-40.95));
  EXPECT_FALSE(basein::LevelFitsCodes(-41.0));
  EXPECT_FALSE(basein::LevelFitsCodes(1e300));
}

struct MarkCase {
  const char* what;
  // (from, to, code) stretches written over a high channel of 200 frames
  std::vector<std::array<std::int32_t, 3>> stretches;
  std::vector<std::int32_t> marks;
};

class MarkScan : public BaseinTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkScan, FindsTheMarks) {
  const MarkCase& c = GetParam();
  Flat(200);
  for (const auto& s : c.stretches) Level(kMarker, s[0], s[1], static_cast<std::int16_t>(s[2]));
  bool more = true;
  EXPECT_EQ(basein::FindMarks(kMarker, 3440, 3680, SignalDataN, basein::kMaxMarks, &more), c.marks) << c.what;
  EXPECT_FALSE(more);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkScan,
    ::testing::Values(
        MarkCase{"drops", {{20, 22, 0}, {60, 61, 0}}, {20, 60}},
        // A record that starts low arms only at its first sample above the
        // switch-on level: the low start is no mark.
        MarkCase{"low start", {{1, 10, 0}, {50, 52, 0}}, {50}},
        // 3439 is below the switch-on level, 3440 is not.
        MarkCase{"at the level", {{20, 22, 3440}, {60, 62, 3439}}, {60}},
        // Back only into the band between the levels: the next drop is the
        // same mark; 3680 itself is not above the switch-off level.
        MarkCase{"band",
                 {{20, 22, 0}, {23, 30, 3600}, {31, 33, 0}, {34, 40, 3680}, {41, 43, 0}, {80, 82, 0}},
                 {20, 80}},
        // A mark that never ends ends the search.
        MarkCase{"no release", {{20, 22, 0}, {100, 200, 3500}}, {20}},
        MarkCase{"never armed", {{1, 200, 3440}}, {}}),
    [](const auto& info) { return testnames::Name(info.param.what); });

TEST_F(BaseinTest, MarkCountIsLimited) {
  Flat(20000);
  for (int k = 0; k < 1002; ++k) Drop(kMarker, 10 + 10 * k);
  bool more = false;
  EXPECT_EQ(basein::FindMarks(kMarker, 3440, 3680, SignalDataN, basein::kMaxMarks, &more).size(), 1001u);
  EXPECT_TRUE(more);
  EXPECT_EQ(basein::AccountBasein(Defaults()).refusal, Refusal::TooManyMarks);
  // 1001 marks are still taken.
  Level(kMarker, 10 + 10 * 1001, 10 + 10 * 1001 + 2, kHigh);
  EXPECT_EQ(basein::AccountBasein(Defaults()).refusal, Refusal::None);
}

// ---- Meter pulses --------------------------------------------------------------------

TEST_F(BaseinTest, MeterPulsesCountFromTheFirstFrameWithoutArming) {
  Flat(500);
  Level(2, 90, 110, 0);  // low at the range's first frame (100): counts
  Level(2, 200, 202, 0);
  Level(2, 203, 210, 1000);  // between the levels: neither a pulse nor a release,
  Level(2, 211, 213, 0);     // so this drop belongs to the same pulse
  Level(2, 300, 302, 0);
  Level(2, 303, 310, 3200);  // 3200 is not above the switch-off level
  Level(2, 311, 313, 0);
  EXPECT_EQ(basein::CountPulses(2, 100, 400, 800.0f, 3200.0f), 3);
  EXPECT_EQ(basein::CountPulses(2, 111, 400, 800.0f, 3200.0f), 2);
  // 800 itself is not below the switch-on level.
  Level(2, 350, 352, 800);
  EXPECT_EQ(basein::CountPulses(2, 330, 400, 800.0f, 3200.0f), 0);
}

// ---- The section -------------------------------------------------------------------

// Speeds 1.00, 1.00, 1.20, 1.00, 1.00, 1.00 m/s (600, 600, 500, 600, 600,
// 600 frames for 600 mm) with BaseR 5: every reference at 1.00 finds the
// block 1..2 first, so the section runs from mark 1 to mark 2 (frames 700
// to 1300): T = 0.6 s, Vs = 1 × 600 / 0.6 / 1000 = 1 m/s.
TEST_F(BaseinTest, TheFirstBlockOfTheLowestReferenceIsTheSection) {
  Flat(5000);
  const auto at = Marks(100, {600, 600, 500, 600, 600, 600, 300});
  for (std::int32_t f : {750, 850, 950, 1050, 1150, 1250}) Drop(2, f);  // meter 1: 6 pulses
  Level(3, 695, 705, 0);                                                // meter 2: inside a pulse at 700,
  Drop(3, 1000);                                                        // and one more: 2 pulses
  Drop(4, 1000);                                                        // meter 3: 1 pulse
  const basein::Result r = basein::AccountBasein(Defaults());
  ASSERT_EQ(r.refusal, Refusal::None);
  EXPECT_EQ(r.MetkaPos, at);
  EXPECT_EQ(r.MetkaLast, 7);
  ASSERT_EQ(r.K, 6);
  const double times[] = {600, 600, 500, 600, 600, 600};
  const double speeds[] = {1.0, 1.0, 1.2, 1.0, 1.0, 1.0};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_DOUBLE_EQ(r.MetkaTime[j], times[j - 1]) << j;
    EXPECT_DOUBLE_EQ(r.V[j], speeds[j - 1]) << j;
  }
  EXPECT_EQ(r.Reference, 1);
  EXPECT_NEAR(r.R[3], 20.0, 1e-9);
  EXPECT_NEAR(r.R[5], 0.0, 1e-9);
  EXPECT_EQ(r.section.MarkFirst, 1);
  EXPECT_EQ(r.section.MarkLast, 2);
  EXPECT_EQ(r.section.SampleFirst, 700);
  EXPECT_EQ(r.section.SampleLast, 1300);
  EXPECT_DOUBLE_EQ(r.section.T, 0.6);
  EXPECT_DOUBLE_EQ(r.section.Vs, 1.0);
  EXPECT_EQ(r.section.N[1], 6);
  EXPECT_NEAR(r.section.A[1], 0.1, 1e-12);  // 1 / 6 × 0.6
  EXPECT_EQ(r.section.N[2], 2);
  EXPECT_NEAR(r.section.A[2], 0.3, 1e-12);
  EXPECT_EQ(r.section.N[3], 1);
  EXPECT_EQ(r.section.N[4], 0);
}

struct SectionCase {
  const char* what;
  std::int32_t baseR;
  std::vector<std::int32_t> intervals;  // frames; the last is never evaluated
  std::int32_t first, last;             // the section's marks
  std::int32_t reference;
  double T;  // s; every section here runs at 1 m/s
};

class SectionChoice : public BaseinTest, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(SectionChoice, PicksTheSection) {
  const SectionCase& c = GetParam();
  Flat(20000);
  std::vector<std::int32_t> at{100};
  for (std::int32_t d : c.intervals) at.push_back(at.back() + d);
  for (std::int32_t f : at) Drop(kMarker, f);
  basein::Settings s = Defaults();
  s.BaseR = c.baseR;
  const basein::Result r = basein::AccountBasein(s);
  ASSERT_EQ(r.refusal, Refusal::None) << c.what;
  EXPECT_EQ(r.K, static_cast<std::int32_t>(c.intervals.size()) - 1) << c.what;
  EXPECT_EQ(r.section.MarkFirst, c.first) << c.what;
  EXPECT_EQ(r.section.MarkLast, c.last) << c.what;
  EXPECT_EQ(r.Reference, c.reference) << c.what;
  EXPECT_DOUBLE_EQ(r.section.T, c.T) << c.what;
  EXPECT_NEAR(r.section.Vs, 1.0, 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionChoice,
    ::testing::Values(
        // Intervals 3..7 at 1 m/s between faster ones: marks 3 to 7, four
        // intervals of 0.6 s, Vs = 4 × 600 / 2.4 / 1000 = 1.
        SectionCase{"block 3..7", 5, {300, 300, 600, 600, 600, 600, 600, 300, 300}, 3, 7, 3, 2.4},
        // Blocks of equal length at 1 m/s and 2 m/s: the lower reference wins.
        SectionCase{"tie", 5, {600, 600, 300, 300, 900}, 1, 2, 1, 0.6},
        // 0.75 m/s deviates by exactly -25 % from 1 m/s: outside, it ends the
        // block; its own block (1 m/s is +33 %) is one interval.
        SectionCase{"deviation equal to BaseR", 25, {600, 600, 800, 600, 600, 300}, 1, 2, 1, 0.6},
        // The last interval, however slow, takes no part.
        SectionCase{"last interval unused", 5, {600, 600, 600, 5000}, 1, 3, 1, 1.2}),
    [](const auto& info) { return testnames::Name(info.param.what); });

// ---- Refusals ------------------------------------------------------------------------

struct RefusalCase {
  const char* what;
  std::vector<std::int32_t> intervals;  // marks from frame 100
  std::int32_t lenM, baseR, rate;
  Refusal expected;
};

class Refusals : public BaseinTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, GiveNoSection) {
  const RefusalCase& c = GetParam();
  Flat(10000);
  std::vector<std::int32_t> at{100};
  for (std::int32_t d : c.intervals) at.push_back(at.back() + d);
  if (!c.intervals.empty())
    for (std::int32_t f : at) Drop(kMarker, f);
  FreqDesc = c.rate;
  basein::Settings s = Defaults();
  s.LenM = c.lenM;
  s.BaseR = c.baseR;
  const basein::Result r = basein::AccountBasein(s);
  EXPECT_EQ(r.refusal, c.expected) << c.what;
  EXPECT_FALSE(basein::RefusalText(r.refusal).isEmpty()) << c.what;
}

const std::vector<std::int32_t> kGood = {600, 600, 600, 600};

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"no marks", {}, 600, 5, 1000, Refusal::TooFewMarks},
                      RefusalCase{"three marks", {600, 600}, 600, 5, 1000, Refusal::TooFewMarks},
                      // 1, 2 and 4 m/s: every block is a single interval.
                      RefusalCase{
                          "one-interval block", {600, 300, 150, 600}, 600, 5, 1000, Refusal::SectionTooShort},
                      RefusalCase{"LenM 0", kGood, 0, 5, 1000, Refusal::NoDistance},
                      RefusalCase{"BaseR 0", kGood, 600, 0, 1000, Refusal::NoSpread},
                      RefusalCase{"BaseR negative", kGood, 600, -3, 1000, Refusal::NoSpread},
                      RefusalCase{"rate 0", kGood, 600, 5, 0, Refusal::NoRate},
                      RefusalCase{"rate negative", kGood, 600, 5, -1000, Refusal::NoRate}),
    [](const auto& info) { return testnames::Name(info.param.what); });

TEST_F(BaseinTest, AnEmptyBufferHasNoMarks) {
  Flat(0);
  EXPECT_EQ(basein::AccountBasein(Defaults()).refusal, Refusal::TooFewMarks);
}

}  // namespace
