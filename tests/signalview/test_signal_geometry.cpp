// The signal picture's arithmetic: zoom and scroll numbers, mappings, the
// time grid, the value scales, markers, selection, the analysis window and
// the channel under a point, against hand-worked values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "compute/ChannelStep.h"
#include "model/modFormat.h"
#include "signalview/SignalGeometry.h"

using namespace signalgeo;

TEST(SignalGeometry, ScrollMultipliers) {
  const struct {
    std::int32_t frames, multiplier;
  } cases[] = {{0, 1}, {32768, 1}, {32769, 1}, {49152, 2}, {81920, 2}, {1048576, 32}};
  for (const auto& c : cases) EXPECT_EQ(ScrollMultiplierOf(c.frames), c.multiplier) << c.frames;
}

TEST(SignalGeometry, ZoomMaxima) {
  const struct {
    std::int32_t frames, maximum;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {512, 8}, {1000, 9}, {32768, 14}, {1048576, 19}};
  for (const auto& c : cases) EXPECT_EQ(ZoomMaximumOf(c.frames), c.maximum) << c.frames;
}

TEST(SignalGeometry, WindowOfAScrollPosition) {
  // Position 1 starts at the first frame, position 2 at 2 x multiplier.
  ViewWindow w = WindowOfScroll(1, 16384, 32, 1048576, 1);
  EXPECT_EQ(w.begin, 1);
  EXPECT_EQ(w.end, 524288);
  w = WindowOfScroll(2, 16384, 32, 1048576, 1);
  EXPECT_EQ(w.begin, 64);
  EXPECT_EQ(w.end, 64 + 524287);
  // The last position ends at the last frame, keeping the window's length.
  w = WindowOfScroll(16384, 16384, 32, 1048576, 1);
  EXPECT_EQ(w.end, 1048576);
  EXPECT_EQ(w.end - w.begin, 524287);
  // A window that would run past the end is moved back.
  w = WindowOfScroll(33334, 40000, 30, 1000000, 18);
  EXPECT_EQ(w.end, 1000000);
  EXPECT_EQ(w.begin, 1000000 - 3);
}

TEST(SignalGeometry, CursorSampleStaysInTheRecord) {
  EXPECT_EQ(CursorSampleAt(250, 1, 0.5, 1000), 501);
  EXPECT_EQ(CursorSampleAt(0, 101, 2.0, 1000), 101);
  // The last column of a window ending at the record's end.
  EXPECT_EQ(CursorSampleAt(499.6, 1, 0.5, 1000), 1000);
  EXPECT_EQ(CursorSampleAt(-40, 1, 0.5, 1000), 1);
  EXPECT_EQ(CursorSampleAt(10, 1, 0.5, 0), 1);
}

TEST(SignalGeometry, RowMappings) {
  // Sensitivity 2 mV per unit, zero 10 mV, range 1 (gain 4), zero code 8,
  // zero line 100, 0.1 pixel per unit.
  RowMapping m = RowMappingOf(5, 2.0f, 10.0f, 1, 8, 100, 0.1);
  EXPECT_DOUBLE_EQ(m.y0, 100.0);  // 100 + 8 x 1.25 x 0.1 / 2 = 100.5 -> 100
  EXPECT_DOUBLE_EQ(m.offset, 40.0);
  EXPECT_EQ(m.Row(432), 100 - 25);  // (540 - 40) x 0.05
  // A sensitivity of 0 counts as 1.
  m = RowMappingOf(5, 0.0f, 0.0f, 0, 0, 100, 0.1);
  EXPECT_EQ(m.Row(400), 50);
  // A current meter maps its raw code.
  m = RowMappingOf(12, 5.0f, 3.0f, 2, 40, 100, 0.1);
  EXPECT_EQ(m.Row(400), 50);
  EXPECT_DOUBLE_EQ(PhysicalValue(12, 5.0f, 3.0f, 2, 40, 440), 500.0);
  EXPECT_DOUBLE_EQ(PhysicalValue(5, 2.0f, 10.0f, 1, 8, 104), (120.0 / 4.0 - 10.0) / 2.0);
  EXPECT_DOUBLE_EQ(PhysicalValue(5, 0.0f, 0.0f, 0, 0, 80), 100.0);
}

TEST(SignalGeometry, TimeGridSteps) {
  // 1 s across 1000 pixels: a 0.1 s grid from the left edge.
  std::vector<GridLine> lines = TimeGridLines(1000, 1.0, 1000, 1, GridStep);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0].x, 0);
  EXPECT_DOUBLE_EQ(lines[0].t, 0.0);
  EXPECT_EQ(lines[1].x, 100);
  EXPECT_NEAR(lines[1].t, 0.1, 1e-12);
  // 2.5 s: 0.5 s apart.
  lines = TimeGridLines(1000, 0.4, 1000, 1, GridStep);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].x - lines[0].x, 200);
  // The first line stands at the step nearest the left edge (here 1.04 s
  // into the record with a 0.1 s step: 1.0 s, off the picture).
  lines = TimeGridLines(1000, 1.0, 1000, 1041, GridStep);
  ASSERT_FALSE(lines.empty());
  EXPECT_NEAR(lines[0].t, 1.0, 1e-9);
  EXPECT_EQ(lines[0].x, -40);
}

TEST(SignalGeometry, TimeGridIsBounded) {
  // 40,000 s and more across the picture, and a step function that gives
  // nothing usable: never a loop without end, never more lines than the cap.
  EXPECT_LE(TimeGridLines(1600, 1600.0 / 4.0e7, 1000, 1, GridStep).size(), std::size_t{kMaxGridLines});
  EXPECT_TRUE(TimeGridLines(1600, 1e-6, 1000, 1, [](double) { return 0.0; }).empty());
  EXPECT_TRUE(TimeGridLines(1600, 1e-6, 1000, 1, [](double) { return -1.0; }).empty());
  EXPECT_LE(TimeGridLines(1600, 1.0, 1000, 1, [](double) { return 1e-9; }).size(),
            std::size_t{kMaxGridLines});
}

TEST(SignalGeometry, ScaleTicks) {
  // Scale 1000, zero line 200 of 400 pixels: steps of 200 every 40 pixels.
  std::vector<ScaleTick> t = ScaleTicks(200, 1000, 400);
  std::vector<std::pair<int, double>> got;
  for (const ScaleTick& k : t) got.emplace_back(k.y, k.value);
  const std::vector<std::pair<int, double>> want = {{160, 200},  {120, 400},  {80, 600},   {40, 800},
                                                    {0, 1000},   {-40, 1200}, {240, -200}, {280, -400},
                                                    {320, -600}, {360, -800}, {400, -1000}};
  EXPECT_EQ(got, want);
  // A zero line near the top: the upward run still reaches y = -pstep.
  t = ScaleTicks(10, 1000, 400);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front().y, -30);
  EXPECT_DOUBLE_EQ(t.front().value, 200);
  // A zero line far away costs only the ticks on the picture.
  t = ScaleTicks(1000000000, 1000, 400);
  EXPECT_LE(t.size(), 12u);
  for (const ScaleTick& k : t) EXPECT_LE(k.y, 400);
  EXPECT_LE(ScaleTicks(-1000000000, 1000, 400).size(), 12u);
}

TEST(SignalGeometry, ZeroLinePanel) {
  EXPECT_EQ(ZeroLinePercent(200, 400), 0);
  EXPECT_EQ(ZeroLinePercent(300, 400), 25);
  EXPECT_EQ(ZeroLinePercent(0, 400), -50);
  EXPECT_EQ(ZeroLinePercent(400, 400), 50);
  // Middle -> bottom -> top -> middle.
  EXPECT_EQ(NextZeroLine(200, 400), 400);
  EXPECT_EQ(NextZeroLine(400, 400), 0);
  EXPECT_EQ(NextZeroLine(0, 400), 200);
  EXPECT_EQ(NextZeroLine(200, 401), 401);
  EXPECT_EQ(NextZeroLine(137, 400), 200);
  // An odd height: the middle is where the placement puts one channel (half
  // to even), and three steps from it go bottom, top, middle.
  for (const int h : {439, 441, 437, 401}) {
    SCOPED_TRACE(h);
    const int middle = static_cast<int>(std::nearbyint(h / 2.0));
    EXPECT_EQ(ZeroLineMiddle(h), middle);
    EXPECT_EQ(NextZeroLine(middle, h), h);
    EXPECT_EQ(NextZeroLine(h, h), 0);
    EXPECT_EQ(NextZeroLine(0, h), middle);
  }
}

TEST(SignalGeometry, MarkersCountWholeDays) {
  const double start = 45000.25;  // a day count
  EXPECT_EQ(MarkerSeconds(start + 25.0 / 24.0, start), 90000);
  EXPECT_EQ(MarkerSeconds(start + 1.0 / 86400.0, start), 1);
  // 2 s at 1000 Hz, window from frame 1001 at 0.5 pixel per frame.
  EXPECT_DOUBLE_EQ(MarkerX(2, 1000, 0, 1001, 0.0, 0.5), 499.5);
  // The block shown moves it back by the seconds before the block.
  EXPECT_DOUBLE_EQ(MarkerX(2, 1000, 0, 1, 1.0, 1.0), 999.0);
}

TEST(SignalGeometry, SelectionBand) {
  BandColumns b = SelectionBand(201, 501, 1, 1000, 500);
  EXPECT_EQ(b.x1, 100);
  EXPECT_EQ(b.x2, 250);
  // One frame at a deep zoom: a single column.
  b = SelectionBand(10, 10, 1, 1000, 500);
  EXPECT_EQ(b.x2, b.x1 + 1);
}

TEST(SignalGeometry, SelectionOfADrag) {
  // 1,000 frames over 500 pixels from frame 1, pointer at 250, anchor at 100.
  DragSelection d = SelectionOfDrag(250, 100, 1, 1000, 500);
  EXPECT_EQ(d.begin, 201);
  EXPECT_EQ(d.end, 501);
  EXPECT_EQ(d.center, 351);
  // Beyond the right edge: the unclamped end is kept apart.
  d = SelectionOfDrag(600, 100, 1, 1000, 500);
  EXPECT_EQ(d.to, 1201);
  EXPECT_EQ(d.end, 1000);
  // An anchor of -1 (no cross-hair drawn) lies before the first frame.
  d = SelectionOfDrag(50, -1, 1, 1000, 500);
  EXPECT_EQ(d.from, -1);
  EXPECT_EQ(d.begin, 1);
  EXPECT_EQ(d.end, 101);
}

TEST(SignalGeometry, AnalysisWindow) {
  const struct {
    std::int32_t vb, ve, sb, se, b, e;
  } cases[] = {
      {1, 20000, 5000, 9000, 5000, 9000},  // inside the view
      {1, 20000, 0, 0, 1, 20000},          // no selection
      {100, 20000, 100, 900, 100, 900},    // begins at the view's start
      {100, 20000, 50, 900, 100, 900},     // begins before the view: its part in the view
      {1, 20000, 5000, 30000, 5000, 20000},
      {1, 20000, 25000, 30000, 1, 20000},   // scrolled out of view: no selection
      {1000, 20000, 50, 900, 1000, 20000},  // before the view: no selection
  };
  for (const auto& c : cases) {
    const FrameRange w = ::AnalysisWindowOf(c.vb, c.ve, c.sb, c.se);
    EXPECT_EQ(w.begin, c.b) << c.sb;
    EXPECT_EQ(w.end, c.e) << c.sb;
  }
}

TEST(SignalGeometry, ChannelUnderAPoint) {
  std::array<std::int32_t, 32> colors{};
  for (int n = 0; n < 32; ++n) colors[static_cast<std::size_t>(n)] = 0x010101 * (n + 1);
  // Channel 5 on column 98, channel 3 on column 99: three pixels each in
  // the box around (100, 100); channel 7 outside it.
  auto pixel = [&](int x, int y) -> std::int32_t {
    if (x < 0 || y < 0) return -1;
    if (x == 98 && y >= 90 && y < 93) return colors[4];
    if (x == 99 && y >= 90 && y < 93) return colors[2];
    if (x == 120) return colors[6];
    return 0xFFFFFF;
  };
  EXPECT_EQ(ChannelInBox(100, 100, pixel, colors.data(), 9), 3);  // a tie: the lower channel
  EXPECT_EQ(ChannelInBox(300, 300, pixel, colors.data(), 9), 9);  // plain background
  // The box: 12 left to 4 right, 14 above to 2 below.
  EXPECT_EQ(ChannelInBox(116, 92, pixel, colors.data(), 9), 7);
  EXPECT_EQ(ChannelInBox(115, 92, pixel, colors.data(), 9), 9);
}
