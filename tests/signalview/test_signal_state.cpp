// The signal view's state procedures on the data model: the zoom window and
// the scroll bar, the zoom limit, the kinetic step, zero lines and
// automatic scales, the scale slider, the controls of the active channel,
// and the rotation text.
#include <gtest/gtest.h>

#include "model/modGlobal.h"
#include "model/modTables.h"
#include "signalview/SignalGeometry.h"
#include "signalview/SignalViewState.h"

namespace {

class SignalState : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    for (int n = 1; n <= 32; ++n) {
      ChannelOn(n) = 0;
      ChannelActive(n) = 0;
      ChannelType(n) = 5;
      ChannelKu(n) = 1.0f;
      ChannelZero(n) = 0.0f;
      ChannelVolume(n) = 0;
      ChannelMax(n) = 0;
      ChannelY(n) = kNoZeroLine;
      ChannelYm(n) = kNoScale;
    }
    ChannelOn(1) = ChannelActive(1) = 1;
    ActiveChannel = 1;
    AutoY0 = true;
    s.SliderV.Max = ScaleStepsN;
    s.PictureWidth = 1000;
    s.PictureHeight = 300;
  }
  void Show(std::initializer_list<int> channels) {
    for (int n = 1; n <= 32; ++n) ChannelOn(n) = ChannelActive(n) = 0;
    for (int n : channels) ChannelOn(n) = ChannelActive(n) = 1;
  }
  // The window at zoom z with SignalDataN frames.
  void Zoom(std::int32_t frames, std::int32_t z, std::int32_t center = 0) {
    SignalDataN = frames;
    s.SliderH.Value = z;
    s.CenterSample = center;
    ConfigSliderH(s);
  }
  SignalViewState s;
};

TEST_F(SignalState, ConfigSliderHCases) {
  // The whole record: one position.
  Zoom(1048576, 0);
  EXPECT_EQ(s.SliderHText, QStringLiteral("Масштаб: 1:1"));
  EXPECT_EQ(ScrollMultiplier, 32);
  EXPECT_EQ(s.HScroll1.Max, 1);
  EXPECT_EQ(s.HScroll1.Value, 1);
  EXPECT_EQ(s.HScroll1.LargeChange, 1);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 1048576);
  // Half the record.
  Zoom(1048576, 1);
  EXPECT_EQ(s.SliderHText, QStringLiteral("Масштаб: 2:1"));
  EXPECT_EQ(s.HScroll1.Max, 16384);
  EXPECT_EQ(s.HScroll1.LargeChange, 8192);
  // At the last position the window ends with the record.
  s.HScroll1.Value = 16384;
  ApplyHScroll(s);
  EXPECT_EQ(ViewEnd, 1048576);
  EXPECT_EQ(ViewBegin, 524289);
  // 100,000 frames, centre 0: multiplier 3, the first position.
  Zoom(100000, 1);
  EXPECT_EQ(ScrollMultiplier, 3);
  EXPECT_EQ(s.HScroll1.Max, 16667);
  EXPECT_EQ(s.HScroll1.Value, 1);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 50000);
  // The centre is kept in the middle.
  Zoom(100000, 2, 60000);
  EXPECT_EQ(s.HScroll1.Value, signalgeo::Nearest((60000 - 12500 + 1) / 3.0));
  EXPECT_EQ(ViewBegin, s.HScroll1.Value * 3);
  EXPECT_EQ(ViewEnd, ViewBegin + 24999);
  // An empty record.
  Zoom(0, 0);
  EXPECT_EQ(s.HScroll1.Max, 1);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 0);
  // At z = 10 the caption reads 1024.
  Zoom(1048576, 10);
  EXPECT_EQ(s.SliderHText, QStringLiteral("Масштаб: 1024:1"));
}

// The scroll bar has no 16-bit limit and its last position reaches the
// record's last frame at every zoom.
TEST_F(SignalState, LastFrameReachableAtEveryZoom) {
  for (const std::int32_t frames : {1000, 32769, 81592, 81920, 100000, 1000000, 1048576}) {
    SignalDataN = frames;
    SetMaxValueMas(s);
    for (std::int32_t z = 1; z <= s.SliderH.Max; ++z) {
      Zoom(frames, z, frames);
      s.HScroll1.Value = s.HScroll1.Max;
      ApplyHScroll(s);
      EXPECT_EQ(ViewEnd, frames) << frames << " z " << z;
      EXPECT_GE(ViewBegin, 1);
      EXPECT_LT(ViewBegin, ViewEnd);
    }
  }
  // 81,592 frames take the multiplier 2 (2.49 rounded): at z = 14 (4.98
  // frames shown) 40,794 positions; at z = 15 the window (2.49 frames) is
  // narrower than two steps and the bar moves frame by frame.
  Zoom(81592, 14, 81592);
  EXPECT_EQ(ScrollMultiplier, 2);
  EXPECT_EQ(s.HScroll1.Max, 40794);
  Zoom(81592, 15, 81592);
  EXPECT_EQ(ScrollMultiplier, 2);
  EXPECT_EQ(s.HScroll1.Max, 81590);
}

// At every zoom the windows of the bar's positions, taken in order, leave
// no frame out: each begins at most one frame after the frames shown so far.
// (1,048,576 frames at z = 19 once showed 32000..32001 at position 1000 and
// 32032..32033 at 1001.)
TEST_F(SignalState, EveryFrameIsReachableAtEveryZoom) {
  for (const std::int32_t frames : {1000, 32769, 49152, 81592, 81920, 100000, 1048576}) {
    SignalDataN = frames;
    SetMaxValueMas(s);
    for (std::int32_t z = 0; z <= s.SliderH.Max; ++z) {
      Zoom(frames, z);
      std::int32_t shown = 0;
      std::int32_t gaps = 0;
      for (std::int32_t v = s.HScroll1.Min; v <= s.HScroll1.Max; ++v) {
        s.HScroll1.Value = v;
        ApplyHScroll(s);
        if (ViewBegin > shown + 1) ++gaps;
        shown = std::max(shown, ViewEnd);
      }
      EXPECT_EQ(gaps, 0) << frames << " z " << z;
      EXPECT_EQ(shown, frames) << frames << " z " << z;
    }
  }
  // Frames between two steps of the multiplier have windows of their own.
  Zoom(1048576, 19);
  for (std::int32_t f = 32000; f <= 32033; ++f) {
    ASSERT_TRUE(PlaceWindowOver(s, f, f)) << f;
    EXPECT_LE(ViewBegin, f);
    EXPECT_GE(ViewEnd, f);
    EXPECT_EQ(ViewEnd - ViewBegin + 1, 2);
  }
}

// A window placed over a range holds it whole, as near its middle as the
// bar's steps allow; a range no window of the zoom can hold moves nothing.
TEST_F(SignalState, WindowPlacedOverARange) {
  const struct {
    std::int32_t frames, zoom, first, last;
    bool holds;
  } cases[] = {
      {1048576, 18, 32010, 32013, true},      // 4 frames shown, bar by single frames
      {1048576, 18, 32011, 32014, true},      //
      {1048576, 18, 32011, 32015, false},     // 5 frames into 4
      {1048576, 13, 500001, 500060, true},    // 128 shown, steps of 32
      {1048576, 14, 500011, 500070, false},   // 64 shown in steps of 32: none to spare
      {1048576, 14, 500001, 500030, true},    //
      {1048576, 15, 500001, 500030, true},    // 32 shown, single frames
      {1048576, 12, 1048400, 1048576, true},  // at the record's end
      {1048576, 12, 1, 200, true},            // at its start
      {100000, 5, 70000, 70100, true},
  };
  for (const auto& c : cases) {
    Zoom(c.frames, c.zoom);
    EXPECT_EQ(WindowCanHold(c.zoom, c.first, c.last), c.holds) << c.first;
    const std::int32_t before = s.HScroll1.Value;
    EXPECT_EQ(PlaceWindowOver(s, c.first, c.last), c.holds) << c.first;
    if (!c.holds) {
      EXPECT_EQ(s.HScroll1.Value, before);
      continue;
    }
    EXPECT_LE(ViewBegin, c.first) << c.first;
    EXPECT_GE(ViewEnd, c.last) << c.first;
    // Away from the record's ends: centred within a step of the bar.
    const std::int32_t step = signalgeo::ScrollStepOf(c.frames, c.zoom);
    if (c.first > 1000 && c.last < c.frames - 1000) {
      EXPECT_LE(std::abs((ViewBegin + ViewEnd) - (c.first + c.last)), 2 * step) << c.first;
    }
  }
}

// Whatever range a zoom is said to hold is placed whole: near the record's
// start (the first position starts at frame 1, the second at twice the
// step), near its end (the last position ends at the last frame) and with a
// fractional window length (windows a frame shorter or longer).
TEST_F(SignalState, EveryRangeAZoomCanHoldIsPlacedWhole) {
  int bad = 0;
  for (const std::int32_t frames : {3000, 49152, 65536, 81592, 1048576}) {
    SignalDataN = frames;
    SetMaxValueMas(s);
    for (std::int32_t z = 0; z <= s.SliderH.Max; ++z) {
      Zoom(frames, z);
      const std::int32_t step = signalgeo::ScrollStepOf(frames, z);
      const std::int32_t shown = signalgeo::Nearest(signalgeo::WindowLengthOf(frames, z));
      std::vector<std::int32_t> starts;
      for (std::int32_t a = 1; a <= std::min(frames, 3 * step + 3); ++a) starts.push_back(a);
      // Near the end frame by frame, further in a few hundred starts spread out.
      for (std::int32_t a = std::max(1, frames - 3 * step - 3); a <= frames; ++a) starts.push_back(a);
      const std::int32_t from = std::max(1, frames - shown - 3 * step);
      for (std::int32_t a = from; a <= frames; a += std::max({1, step / 4, (frames - from) / 300}))
        starts.push_back(a);
      for (std::int32_t len : {1, 2, std::max(1, shown - step + 1), std::max(1, shown / 2)}) {
        for (std::int32_t a : starts) {
          const std::int32_t b = a + len - 1;
          if (b > frames) continue;
          if (!WindowCanHold(z, a, b)) continue;
          Zoom(frames, z);
          const bool placed = PlaceWindowOver(s, a, b);
          if (!placed || ViewBegin > a || ViewEnd < b) {
            if (++bad < 15)
              ADD_FAILURE() << "N " << frames << " z " << z << " step " << step << " shown " << shown
                            << " sel " << a << ".." << b << " placed " << placed << " window " << ViewBegin
                            << ".." << ViewEnd;
          }
        }
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST_F(SignalState, ZoomLimit) {
  s.SliderH.Value = 12;
  SignalDataN = 1048576;
  EXPECT_FALSE(SetMaxValueMas(s));
  EXPECT_EQ(s.SliderH.Max, 19);
  SignalDataN = 1000;
  EXPECT_TRUE(SetMaxValueMas(s));  // the zoom comes down with the limit
  EXPECT_EQ(s.SliderH.Max, 9);
  EXPECT_EQ(s.SliderH.Value, 9);
  SignalDataN = 1;
  SetMaxValueMas(s);
  EXPECT_EQ(s.SliderH.Max, 0);
}

TEST_F(SignalState, KineticStepStopsBeforeTheEnds) {
  s.HScroll1 = ScrollState{1, 100, 50, 1};
  s.DragSpeed = 30;
  EXPECT_TRUE(KineticStep(s));
  EXPECT_EQ(s.HScroll1.Value, 80);
  EXPECT_FALSE(KineticStep(s));  // 110 would pass the end
  EXPECT_EQ(s.HScroll1.Value, 80);
  s.DragSpeed = 0;
  EXPECT_FALSE(KineticStep(s));  // a click without movement: no step, nothing to redraw
  s.DragSpeed = -30;
  s.HScroll1.Value = 1;
  EXPECT_FALSE(KineticStep(s));  // at an end: stops at the first tick
}

TEST_F(SignalState, AutomaticScales) {
  const struct {
    std::int32_t type;
    std::int32_t max;  // ChannelMax, codes
    float ku, zero;
    std::int32_t volume;
    std::int32_t shown;
    std::int32_t scale;
  } cases[] = {
      {5, 104, 1.0f, 0.0f, 0, 1, 200},  // peak 130
      {5, 104, 1.0f, 0.0f, 0, 3, 600},  // three bands
      {5, 80, 1.0f, 0.0f, 0, 1, 200},   // exactly 100: the step must be larger
      {5, 80, 1.0f, 0.0f, 0, 2, 400},           {5, 0, 1.0f, 0.0f, 0, 1, 10},  // no amplitude
      {5, 80, 0.0f, 0.0f, 0, 1, 200},            // a sensitivity of 0 counts as 1
      {5, 104, -1.0f, 0.0f, 0, 1, 200},          // a negative one by its size
      {5, 800, 2.0f, 0.0f, 1, 1, 200},           // 1000 / 2 / 4 = 125
      {5, 104, 1.0f, 30.0f, 0, 1, 200},          // |130 - 30| = 100
      {12, 104, 5.0f, 1000.0f, 0, 1, 200},       // a current meter: raw
      {5, 30000, 0.001f, 0.0f, 0, 1, 5000000},   // beyond every step: the largest
      {5, 30000, 0.001f, 0.0f, 0, 2, 10000000},  // ... times the bands
  };
  for (const auto& c : cases) {
    ChannelType(1) = c.type;
    ChannelMax(1) = c.max;
    ChannelKu(1) = c.ku;
    ChannelZero(1) = c.zero;
    ChannelVolume(1) = c.volume;
    EXPECT_EQ(AutoScaleOf(1, c.shown), c.scale) << c.max << " " << c.shown;
  }
}

TEST_F(SignalState, ZeroLinesAndScales) {
  Show({1, 4, 9});
  ChannelMax(4) = 104;
  ChannelY(2) = 17;
  AccountChannelY0(s);
  EXPECT_EQ(ChannelY(1), 50);
  EXPECT_EQ(ChannelY(4), 150);
  EXPECT_EQ(ChannelY(9), 250);
  EXPECT_EQ(ChannelY(2), 17);  // not shown: kept
  EXPECT_EQ(ChannelYm(1), 30);
  EXPECT_EQ(ChannelYm(4), 600);
  // A fixed scale step: only the zero lines move.
  s.SliderV.Value = 3;
  s.PictureHeight = 600;
  AccountChannelY0(s);
  EXPECT_EQ(ChannelY(4), 300);
  EXPECT_EQ(ChannelYm(4), 600);
  // The automatic zero line off: nothing changes.
  AutoY0 = false;
  s.PictureHeight = 900;
  AccountChannelY0(s);
  EXPECT_EQ(ChannelY(4), 300);
  // No channel shown: nothing changes.
  AutoY0 = true;
  Show({});
  AccountChannelY0(s);
  EXPECT_EQ(ChannelY(4), 300);
}

TEST_F(SignalState, ScaleSlider) {
  Show({1, 2, 3});
  ChannelType(1) = 0;   // runout, micrometres
  s.SliderV.Value = 9;  // 10000
  ApplySliderV(s);
  EXPECT_EQ(ChannelYm(1), 10000);
  EXPECT_EQ(ChannelYm(2), kNoScale);
  EXPECT_EQ(s.SliderVText, QStringLiteral("10 мм"));
  // With a modifier held every shown channel follows.
  s.ShiftDown = true;
  s.SliderV.Value = 2;
  ApplySliderV(s);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(ChannelYm(n), 50);
  EXPECT_EQ(s.SliderVText, QStringLiteral("50 мкм"));
  // Automatic.
  s.ShiftDown = false;
  ChannelMax(1) = 104;
  s.SliderV.Value = -1;
  ApplySliderV(s);
  EXPECT_EQ(ChannelYm(1), 600);
  EXPECT_EQ(s.SliderVText, QStringLiteral("Авто"));
  // Nothing while the controls follow the active channel.
  s.RefreshingImposition = true;
  s.SliderV.Value = 0;
  ApplySliderV(s);
  EXPECT_EQ(ChannelYm(1), 600);
}

TEST_F(SignalState, ControlsOfTheActiveChannel) {
  s.VScroll1 = ScrollState{0, 300, 150, 1};
  s.SliderV.Value = 2;
  ChannelYm(1) = 1000;
  ChannelY(1) = 420;  // below the bar's range: the range widens
  RefreshElementsImposition(s);
  EXPECT_EQ(s.VScroll1.Max, 420);
  EXPECT_EQ(s.VScroll1.Value, 420);
  EXPECT_EQ(s.SliderV.Value, 6);
  EXPECT_FALSE(s.RefreshingImposition);
  // A scale that is no step leaves the slider where it is.
  ChannelYm(1) = 1234;
  RefreshElementsImposition(s);
  EXPECT_EQ(s.SliderV.Value, 6);
  // The automatic position stays.
  s.SliderV.Value = -1;
  ChannelYm(1) = 200;
  RefreshElementsImposition(s);
  EXPECT_EQ(s.SliderV.Value, -1);
  // No zero line yet: the middle.
  ChannelY(1) = kNoZeroLine;
  RefreshElementsImposition(s);
  EXPECT_EQ(s.VScroll1.Min, 0);
  EXPECT_EQ(s.VScroll1.Max, 300);
  EXPECT_EQ(s.VScroll1.Value, 150);
}

TEST_F(SignalState, ZeroLineScrollBar) {
  ChannelY(5) = kNoZeroLine;
  ChannelY(1) = 40000;  // beyond 16 bits: the bar stays
  s.VScroll1 = ScrollState{0, 300, 100, 1};
  SetY0(s);
  EXPECT_EQ(ChannelY(5), 150);
  EXPECT_EQ(s.VScroll1.Value, 100);
  ChannelY(1) = 77;
  SetY0(s);
  EXPECT_EQ(s.VScroll1.Value, 77);
  Show({1, 2});
  s.VScroll1.Value = 222;
  s.ShiftDown = true;
  ApplyVScroll(s);
  EXPECT_EQ(ChannelY(1), 222);
  EXPECT_EQ(ChannelY(2), 222);
}

TEST(SignalTexts, RotationText) {
  EXPECT_EQ(RotationTextOf(1500, 1500, 100, 100), QStringLiteral("1500 об/мин; 25 Гц; 100 % "));
  const QString ranges = RotationTextOf(1490.456, 1510, 99, 101);
  EXPECT_TRUE(ranges.startsWith(QStringLiteral("1490"))) << ranges.toStdString();
  EXPECT_TRUE(ranges.contains(QStringLiteral(" - 1510 об/мин; "))) << ranges.toStdString();
  EXPECT_TRUE(ranges.endsWith(QStringLiteral("Гц; 99 - 101 % "))) << ranges.toStdString();
  EXPECT_EQ(RotationTextOf(-5, -1, 0, 0), QStringLiteral("0 об/мин; 0 Гц; 0 % "));
}

}  // namespace
