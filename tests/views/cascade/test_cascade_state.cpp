// The cascade's rules as numbers: the stored origin ratios, the origin
// area, the block length and transform length, the place of each spectral
// line on the three segments of the frequency axis, and the tick values
// that stand apart.
#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

#include "core/TextSizes.h"
#include "views/cascade/CascadeState.h"

namespace {

using namespace cascade;

TEST(CascadeOrigin, StoredRatiosThatAreNoNumberAboveOneReadAsTheDefault) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"2,5", 2.5}, {"2.5", 2.5}, {"1,01", 1.01}, {"", 1.4},  {"abc", 1.4},
      {"1", 1.4},   {"0,5", 1.4}, {"-3", 1.4},    {"0", 1.4}, {"1,4", 1.4},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(OriginRatio(QString::fromUtf8(c.text), kDefaultXc), c.expected) << c.text;
  EXPECT_DOUBLE_EQ(OriginRatio(QStringLiteral("nan"), kDefaultYc), 1.9);
}

TEST(CascadeOrigin, DefaultRatiosOn700By380PutTheOriginAt500And200) {
  CascadeState s;
  s.PictureWidth = 700;
  s.PictureHeight = 380;
  PlaceOrigin(s, kDefaultXc, kDefaultYc);
  EXPECT_EQ(s.OriginX, 500);
  EXPECT_EQ(s.OriginY, 200);
}

TEST(CascadeOrigin, TheMouseMovesTheOriginOnlyInsideTheMargin) {
  CascadeState s;
  s.PictureWidth = 700;
  s.PictureHeight = 380;
  const struct {
    double x, y;
    bool inside;
  } cases[] = {{31, 31, true},   {669, 349, true},  {30, 100, false}, {670, 100, false},
               {100, 30, false}, {100, 350, false}, {350, 190, true}};
  for (const auto& c : cases) EXPECT_EQ(InOriginArea(s, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(CascadeBlocks, BlockLengthAndTransformLength) {
  EXPECT_EQ(BlockLengthOf(16384, 4), 4096);
  EXPECT_EQ(BlockLengthOf(10, 4), 2);  // 2.5 to the even neighbour
  EXPECT_EQ(BlockLengthOf(14, 4), 4);  // 3.5
  EXPECT_EQ(BlockLengthOf(100, 0), 0);
  const struct {
    std::int32_t length, fft, points;
  } cases[] = {{4096, 1048576, 4096}, {5000, 1048576, 4096}, {5000, 2048, 2048}, {3, 1048576, 2},
               {1, 1048576, 0},       {4096, 0, 0},          {2, 2, 2},          {1048576, 1048576, 1048576}};
  for (const auto& c : cases) EXPECT_EQ(BlockPoints(c.length, c.fft), c.points) << c.length << " " << c.fft;
}

// Offsets of lines from the panel's left edge, worked by hand from the
// three segments: 10 cells for 0..10 Hz, 9 for 10..100 Hz, 9 for
// 100..1000 Hz, the cell c pixels wide.
TEST(CascadeLines, OneHertzLinesFillTheThreeSegmentsToTheEndOfTheAxis) {
  const double c = 10;
  const LineOffsets o = LineOffsetsOf(1.0, 2048, c);
  EXPECT_EQ(o.a, 10);
  EXPECT_EQ(o.b, 99);
  EXPECT_EQ(o.d, 1000);
  ASSERT_EQ(o.offset.size(), 1000u);
  const auto at = [&](int k) { return o.offset[static_cast<std::size_t>(k - 1)]; };
  EXPECT_DOUBLE_EQ(at(1), 10);                 // the first line at s1 = 10c / 10
  EXPECT_DOUBLE_EQ(at(9), 90);                 // 9 Hz
  EXPECT_DOUBLE_EQ(at(10), 100);               // segment 2 starts at 10 cells
  EXPECT_NEAR(at(11), 100 + 90.0 / 89, 1e-9);  // s2 = 9c / (99 − 10)
  EXPECT_NEAR(at(98), 100 + 88 * 90.0 / 89, 1e-9);
  EXPECT_DOUBLE_EQ(at(99), 190);                 // segment 3 starts at 19 cells
  EXPECT_NEAR(at(100), 190 + 90.0 / 901, 1e-9);  // s3 = 9c / (1000 − 99)
  EXPECT_NEAR(at(1000), 280, 1e-9);              // 1000 Hz at 28 cells
}

TEST(CascadeLines, SegmentsAtOtherSpacings) {
  const double c = 20;
  {
    // Half a hertz: a = 20, b = 199, d = 2000.
    const LineOffsets o = LineOffsetsOf(0.5, 1 << 20, c);
    ASSERT_EQ(o.offset.size(), 2000u);
    EXPECT_DOUBLE_EQ(o.offset[19 - 1], 19 * 10.0);  // s1 = 200 / 20
    EXPECT_DOUBLE_EQ(o.offset[20 - 1], 200);
    EXPECT_DOUBLE_EQ(o.offset[199 - 1], 380);
    EXPECT_NEAR(o.offset[2000 - 1], 560, 1e-9);
  }
  {
    // 50 lines only: segment 2 is cut at the last line, segment 3 is empty.
    const LineOffsets o = LineOffsetsOf(1.0, 50, c);
    EXPECT_EQ(o.b, 50);
    EXPECT_EQ(o.d, 49);
    ASSERT_EQ(o.offset.size(), 49u);
    EXPECT_NEAR(o.offset[49 - 1], 200 + 39 * 180.0 / 89, 1e-9);  // the step of the whole segment
  }
  {
    // 50 Hz lines: segments 1 and 2 have none; segment 3 starts at its own
    // cell with line 1 and ends at 1000 Hz (line 20) on 28 cells.
    const LineOffsets o = LineOffsetsOf(50.0, 64, c);
    ASSERT_EQ(o.offset.size(), 20u);
    EXPECT_DOUBLE_EQ(o.offset[0], 380);
    EXPECT_NEAR(o.offset[19], 560, 1e-9);
  }
  {
    // 90 Hz lines: b rounds to 0; segment 3 from line 1, s3 = 9c / (11 − 0).
    const LineOffsets o = LineOffsetsOf(90.0, 64, c);
    ASSERT_EQ(o.offset.size(), 11u);
    EXPECT_DOUBLE_EQ(o.offset[0], 380);
    EXPECT_NEAR(o.offset[10], 380 + 10 * 180.0 / 11, 1e-9);
  }
  {
    // Two lines of 2 Hz: segment 1 holds line 1 at 10c / 2; nothing else.
    const LineOffsets o = LineOffsetsOf(2.0, 2, c);
    ASSERT_EQ(o.offset.size(), 1u);
    EXPECT_DOUBLE_EQ(o.offset[0], 100);
  }
  EXPECT_TRUE(LineOffsetsOf(0.0, 100, c).offset.empty());
  EXPECT_TRUE(LineOffsetsOf(1.0, 0, c).offset.empty());
}

}  // namespace

// Tick values that would run into each other are left out, left to right;
// the first always stays.
TEST(CascadeLabels, ValuesThatWouldRunTogetherAreLeftOut) {
  const struct {
    std::vector<int> lefts, widths;
    int gap;
    std::vector<int> kept;
  } cases[] = {
      {{}, {}, 4, {}},
      {{0, 20, 40}, {10, 10, 10}, 4, {0, 1, 2}},              // 10 pixels apart
      {{0, 12, 24, 36}, {10, 10, 10, 10}, 4, {0, 2}},         // 2 apart: every other one
      {{0, 14, 28}, {10, 10, 10}, 4, {0, 1, 2}},              // exactly the gap
      {{0, 8, 16, 24, 32}, {20, 20, 20, 20, 20}, 4, {0, 3}},  // "100" "200" ... at 8 pixels
  };
  for (const auto& c : cases) EXPECT_EQ(SpacedLabels(c.lefts, c.widths, c.gap), c.kept);
}
