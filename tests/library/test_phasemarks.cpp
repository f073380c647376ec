// Phase marks on synthetic pulse trains, the cut onto whole revolutions and
// the rotation of a channel, against hand-computed frames and speeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr int kCh = 32;
constexpr int kMarker = 4;  // marker channel, counted from 1

struct Marks {
  std::vector<std::int16_t> s;
  int frames;
  std::int32_t on[32] = {};
  std::int32_t types[32] = {};
  std::int32_t count = -1;
  std::vector<std::int32_t> marks = std::vector<std::int32_t>(10001, -5);
  std::vector<double> rpm = std::vector<double>(10001, -5.0);
  double first = -1, last = -1;
  std::int32_t firstPct = -1, lastPct = -1;
  std::int32_t level = 500, polarity = 1;
  explicit Marks(int n, std::int16_t base = 0) : s(n * kCh, 0), frames(n) {
    on[kMarker - 1] = 1;
    types[kMarker - 1] = 3;
    for (int f = 0; f < n; ++f) s[f * kCh + kMarker - 1] = base;
  }
  void Pulse(int at, int width, std::int16_t code) {
    for (int f = at; f < at + width && f < frames; ++f) s[f * kCh + kMarker - 1] = code;
  }
  std::int32_t Run(int rate, double nominal, int autoLevel = 1, int viewB = 0, int viewE = 1 << 30,
                   int selB = 0, int selE = 0, int dead = 10, int swing = 100, int scan = 0) {
    return Otmetchick(s.data(), frames, on, types, &count, marks.data(), rpm.data(), rate, nominal, &first,
                      &last, &firstPct, &lastPct, autoLevel, &level, &polarity, viewB, viewE, selB, selE,
                      dead, swing, scan);
  }
};

TEST(Otmetchick, PulseTrainGivesMarksSpeedsAndPercents) {
  Marks m(10000);
  for (int at = 100; at < 10000; at += 1000) m.Pulse(at, 5, 1000);
  EXPECT_EQ(m.Run(1000, 60.0), 0);
  EXPECT_EQ(m.count, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.marks[i], 100 + 1000 * i);
  EXPECT_EQ(m.level, 500);
  EXPECT_EQ(m.polarity, 1);
  EXPECT_DOUBLE_EQ(m.first, 60.0);  // 1000 Hz * 60 / 1000 frames
  EXPECT_DOUBLE_EQ(m.last, 60.0);
  EXPECT_EQ(m.firstPct, 100);
  EXPECT_EQ(m.lastPct, 100);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m.rpm[i], 60.0);
  EXPECT_EQ(m.rpm[9], -5.0);
}

TEST(Otmetchick, FallingPulsesAreFoundWithPolarityMinusOne) {
  Marks m(5000, 1000);
  for (int at = 300; at < 5000; at += 1000) m.Pulse(at, 3, 0);
  EXPECT_EQ(m.Run(1000, 60.0), 0);
  EXPECT_EQ(m.polarity, -1);
  EXPECT_EQ(m.count, 5);
  EXPECT_EQ(m.marks[0], 300);
  EXPECT_EQ(m.marks[4], 4300);
}

TEST(Otmetchick, DeadZoneAndLevelEquality) {
  // A pulse that dips at frame 103 and rises again at 104.
  Marks m(3000);
  m.Pulse(100, 3, 1000);
  m.Pulse(104, 3, 1000);
  m.Pulse(2000, 3, 1000);
  EXPECT_EQ(m.Run(10, 60.0, 0, 0, 1 << 30, 0, 0, 2), 0);  // dead zone 2: the dip counts
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.marks[1], 104);
  EXPECT_EQ(m.Run(10, 60.0, 0, 0, 1 << 30, 0, 0, 5), 0);  // dead zone 5: skipped
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.marks[1], 2000);
  // A code equal to the level never triggers.
  Marks eq(3000);
  eq.Pulse(100, 3, 500);
  eq.Pulse(1000, 3, 501);
  eq.Pulse(2000, 3, 501);
  EXPECT_EQ(eq.Run(1000, 60.0, 0), 0);
  EXPECT_EQ(eq.marks[0], 1000);
  // A marker above the level from frame 0 gives a mark at frame 0.
  Marks zero(3000);
  zero.Pulse(0, 3, 1000);
  zero.Pulse(1500, 3, 1000);
  EXPECT_EQ(zero.Run(1000, 60.0, 0), 0);
  EXPECT_EQ(zero.marks[0], 0);
}

TEST(Otmetchick, FailureCodesClearTheResults) {
  Marks none(1000);
  none.types[kMarker - 1] = 0;
  EXPECT_EQ(none.Run(1000, 60.0), 1);
  Marks two(1000);
  two.on[9] = 1;
  two.types[9] = 3;
  EXPECT_EQ(two.Run(1000, 60.0), 2);
  Marks flag2(1000);
  flag2.on[kMarker - 1] = 2;  // only 1 enables
  EXPECT_EQ(flag2.Run(1000, 60.0), 1);
  Marks flat(1000);
  flat.Pulse(100, 3, 50);  // swing 50 below the minimum 100
  EXPECT_EQ(flat.Run(1000, 60.0), 9);
  Marks noMark(1000);
  noMark.level = 2000;
  noMark.Pulse(100, 3, 1000);
  EXPECT_EQ(noMark.Run(1000, 60.0, 0), 4);
  Marks one(1000);
  one.Pulse(100, 3, 1000);
  EXPECT_EQ(one.Run(1000, 60.0), 5);
  EXPECT_EQ(one.count, 0);
  EXPECT_EQ(one.marks[0], 100);  // stored marks stay
  Marks fast(5000);
  for (int at = 0; at < 5000; at += 500) fast.Pulse(at, 2, 1000);
  EXPECT_EQ(fast.Run(100000, 5000.0), 6);  // 12,000 rpm
  EXPECT_EQ(fast.Run(1000, 10.0), 7);      // 120 rpm against 10 rpm nominal
  for (const auto* m : {&fast, &one}) {
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->first, 0.0);
    EXPECT_EQ(m->last, 0.0);
    EXPECT_EQ(m->firstPct, 0);
    EXPECT_EQ(m->lastPct, 0);
  }
}

TEST(Otmetchick, TenThousandMarksIsTheCap) {
  Marks cap(20000);
  for (int at = 0; at < 20000; at += 2) cap.Pulse(at, 1, 1000);
  EXPECT_EQ(cap.Run(1000, 60.0, 0, 0, 1 << 30, 0, 0, 0), 3);
  EXPECT_EQ(cap.count, 0);
  EXPECT_EQ(cap.marks[9999], 19998);
  Marks below(19998);
  for (int at = 0; at < 19998; at += 2) below.Pulse(at, 1, 1000);
  EXPECT_EQ(below.Run(10, 1e9, 0, 0, 1 << 30, 0, 0, 0), 0);
  EXPECT_EQ(below.count, 9999);
}

TEST(Otmetchick, LastSpeedWithinTwoPercentBecomesTheFirst) {
  // 10,150 Hz: 609 frames = 1,000 rpm, 600 frames = 1,015 rpm, 580 = 1,050 rpm.
  Marks close(3000);
  for (int at : {100, 709, 1309}) close.Pulse(at, 3, 1000);
  EXPECT_EQ(close.Run(10150, 1000.0), 0);
  EXPECT_DOUBLE_EQ(close.first, 1000.0);
  EXPECT_DOUBLE_EQ(close.last, 1000.0);
  EXPECT_EQ(close.firstPct, 100);
  EXPECT_EQ(close.lastPct, 101);  // from 1,015 rpm, truncated
  EXPECT_DOUBLE_EQ(close.rpm[1], 1015.0);
  Marks apart(3000);
  for (int at : {100, 709, 1289}) apart.Pulse(at, 3, 1000);
  EXPECT_EQ(apart.Run(10150, 1000.0), 0);
  EXPECT_DOUBLE_EQ(apart.last, 1050.0);
  EXPECT_EQ(apart.lastPct, 105);
}

TEST(Otmetchick, RangeLimitsTheSpeeds) {
  Marks m(10000);
  for (int at = 100; at < 10000; at += 1000) m.Pulse(at, 5, 1000);
  // Selection 1100..3100 holds revolutions 1 and 2 only.
  EXPECT_EQ(m.Run(1000, 60.0, 1, 0, 10000, 1100, 3100), 0);
  EXPECT_EQ(m.rpm[0], -5.0);
  EXPECT_DOUBLE_EQ(m.rpm[1], 60.0);
  EXPECT_DOUBLE_EQ(m.rpm[2], 60.0);
  EXPECT_EQ(m.rpm[3], -5.0);
  // A selection with no whole revolution: speeds 0, result 0.
  EXPECT_EQ(m.Run(1000, 60.0, 1, 0, 10000, 1200, 2000), 0);
  EXPECT_EQ(m.first, 0.0);
  EXPECT_EQ(m.last, 0.0);
  EXPECT_EQ(m.count, 10);
  // Half-up rounding of the first percent: 60 rpm of 70 = 85.71 -> 86, last truncated 85.
  EXPECT_EQ(m.Run(1000, 70.0), 0);
  EXPECT_EQ(m.firstPct, 86);
  EXPECT_EQ(m.lastPct, 85);
  // A nominal speed of 0 has no percentage, and any speed is above ten times it.
  EXPECT_EQ(m.Run(1000, 0.0, 1, 0, 10000, 1200, 2000), 0);  // no whole revolution: speeds 0
  EXPECT_EQ(m.firstPct, 0);
  EXPECT_EQ(m.lastPct, 0);
  EXPECT_EQ(m.Run(1000, 0.0), 7);
  EXPECT_EQ(m.count, 0);
}

std::vector<std::int16_t> Ramp(int n) {
  std::vector<std::int16_t> s(n * kCh);
  for (int f = 0; f < n; ++f)
    for (int c = 0; c < kCh; ++c) s[f * kCh + c] = static_cast<std::int16_t>((f + 100 * c) % 30000);
  return s;
}

TEST(CutSignal, StretchesWholeRevolutionsOverTheRecord) {
  auto s = Ramp(2000);
  std::int32_t on[32] = {};
  on[0] = 1;
  on[5] = 1;
  std::int32_t marks[] = {100, 1099};
  std::int32_t revs = -1, rate = 1000;
  double step = 0, rot = 0, dur = 0;
  EXPECT_EQ(CutSignal(s.data(), 1000, on, 2, marks, &revs, &rate, 1000, &step, &rot, 3000.0, &dur), 0);
  EXPECT_EQ(revs, 1);
  EXPECT_EQ(rate, 1000);  // step 1.0
  EXPECT_DOUBLE_EQ(step, 1.0);
  EXPECT_DOUBLE_EQ(rot, 1.0);
  EXPECT_DOUBLE_EQ(dur, 1.0);
  for (int f : {0, 500, 999}) {
    EXPECT_EQ(s[f * kCh + 0], f + 100);
    EXPECT_EQ(s[f * kCh + 5], f + 100 + 500);
    EXPECT_EQ(s[f * kCh + 1], f + 100);  // channel 2 is off: unchanged
  }
  // Step 2: frame i takes old frame 2i; the rate halves.
  auto t = Ramp(2000);
  std::int32_t marks2[] = {0, 999, 1999};
  rate = 2000;
  EXPECT_EQ(CutSignal(t.data(), 1000, on, 3, marks2, &revs, &rate, 2000, &step, &rot, 3000.0, &dur), 0);
  EXPECT_EQ(revs, 2);
  EXPECT_EQ(rate, 1000);
  EXPECT_EQ(t[10 * kCh], 20);
  EXPECT_EQ(t[999 * kCh], 1998);
  EXPECT_DOUBLE_EQ(rot, 2.0);
}

TEST(CutSignal, FewerThanTwoMarksLeavesTheRecord) {
  auto s = Ramp(1000);
  const auto before = s;
  std::int32_t on[32];
  for (auto& v : on) v = 1;
  std::int32_t marks[] = {100};
  std::int32_t revs = 7, rate = 1;
  double step = 0, rot = 0, dur = 0;
  EXPECT_EQ(CutSignal(s.data(), 1000, on, 1, marks, &revs, &rate, 500, &step, &rot, 3000.0, &dur), 1);
  EXPECT_EQ(s, before);
  EXPECT_EQ(revs, 0);
  EXPECT_EQ(rate, 500);
  EXPECT_DOUBLE_EQ(step, 0.5);
  EXPECT_DOUBLE_EQ(rot, 50.0);
  EXPECT_DOUBLE_EQ(dur, 2.0);
  // A record rate of 0 gives a duration of 0 instead of a division by zero.
  EXPECT_EQ(CutSignal(s.data(), 1000, on, 0, marks, &revs, &rate, 0, &step, &rot, 3000.0, &dur), 1);
  EXPECT_EQ(revs, -1);
  EXPECT_EQ(dur, 0.0);
}

TEST(ShiftSignal, RotatesOneChannelByAnAngleOfARevolution) {
  // 7200 frames, no marks: 7200 frames a revolution, 20 a degree.
  struct Case {
    int angle;
    int shift;  // new frame i = old frame (i - shift) mod n
  } cases[] = {{0, 0}, {90, 1800}, {-90, -1800}, {360, 0}, {-1, -20}};
  for (const auto& c : cases) {
    auto s = Ramp(7200);
    std::int32_t marks[] = {55};
    EXPECT_EQ(ShiftSignal(s.data(), 7200, 3, c.angle, 0, marks), 0);
    EXPECT_EQ(marks[0], 0);
    for (int i : {0, 1, 1799, 1800, 7199}) {
      const int from = ((i - c.shift) % 7200 + 7200) % 7200;
      EXPECT_EQ(s[i * kCh + 2], (from + 200) % 30000) << c.angle << " " << i;
      EXPECT_EQ(s[i * kCh + 3], (i + 300) % 30000);  // other channels stay
    }
  }
  // One mark: two revolutions in the record, 10 frames a degree.
  auto s = Ramp(7200);
  std::int32_t marks[] = {100};
  ShiftSignal(s.data(), 7200, 1, 10, 1, marks);
  EXPECT_EQ(s[100 * kCh], 0);
}

}  // namespace
