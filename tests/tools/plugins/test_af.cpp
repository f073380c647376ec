// The amplitude-phase characteristic: the computation on closed-form
// channels (phase and ratio per window worked by hand), the window cuts,
// the peaks of windows without positive codes, the channel pair, and the
// picture the window draws from it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

#include "core/PictureBox.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"
#include "tools/plugins/AFAccount.h"
#include "tools/plugins/AFPicture.h"
#include "tools/plugins/frmPluginAF.h"

namespace {

constexpr std::int32_t kGrid = 0x404040;
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);

class AFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    drawing::UsePinnedFont();
    ColorBackKitSel = 0;
    ColorGrid = kGrid;
    for (int ch = 1; ch <= kChannelCount; ++ch) {
      ChannelOn(ch) = 1;
      ChannelActive(ch) = 0;
      ChannelColor(ch) = 0x808080;
    }
    SelectBegin = SelectEnd = 0;
    Clear(4000);
  }
  void TearDown() override {
    frmPluginAF::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void Clear(std::int32_t frames) {
    SignalDataN = frames;
    for (int ch = 1; ch <= 8; ++ch)
      for (std::int32_t f = 1; f <= frames; ++f) SignalData(ch, f) = 0;
    SignalData.MarkAllChanged();
  }
  static void Show(int a, int b) {
    for (int ch = 1; ch <= kChannelCount; ++ch) ChannelActive(ch) = ch == a || ch == b ? 1 : 0;
  }
  // amplitude · sin(2π · 50 Hz · (f − 1) / rate − lag°)
  static void Sine(int ch, std::int32_t rate, double amplitude, double lagDegrees) {
    for (std::int32_t f = 1; f <= SignalDataN; ++f)
      SignalData(ch, f) = static_cast<std::int16_t>(
          std::lround(amplitude * std::sin(2 * M_PI * 50.0 * (f - 1) / rate - lagDegrees * M_PI / 180)));
  }
  static void View(std::int32_t begin, std::int32_t end) {
    ViewBegin = begin;
    ViewEnd = end;
  }
  // 5000 Hz (windows of 100 frames): channel 2 at 2000 codes, channel 5 at
  // 1500 codes lagging 36°, both shown; the view over frames 1..end.
  static void TwoSines(std::int32_t end) {
    FreqDesc = 5000;
    Sine(2, 5000, 2000, 0);
    Sine(5, 5000, 1500, 36);
    Show(2, 5);
    View(1, end);
  }
};

// ---- The computation ----------------------------------------------------------------

// 5000 Hz: windows of 100 frames. The reference (2000 codes) peaks 25 frames
// into each period, the measuring channel (1500 codes, lagging 36°) 10 frames
// later: 10 × 360 / 100 = 36°, 1500 × 100 / 2000 = 75 %. Frames 1..1001: 1000
// / 100 = 10 windows.
TEST_F(AFTest, PhaseAndRatioOfTwoSinesPerWindow) {
  TwoSines(1001);
  af::AFState s;
  ASSERT_EQ(af::AccountAF(s), QString());
  EXPECT_EQ(s.AFChannelRef, 2);
  EXPECT_EQ(s.AFChannelMeas, 5);
  ASSERT_EQ(s.AFCount, 10);
  for (int w = 0; w < 10; ++w) {
    EXPECT_EQ(s.AFPhase[w], 36) << w;
    EXPECT_EQ(s.AFAmplitude[0][w], 75) << w;
    EXPECT_EQ(s.AFAmplitude[1][w], 1500) << w;
  }

  // The same channels the other way round: the lower number stays the
  // reference, so the shift changes sign and the ratio inverts (2000 × 100 /
  // 1500 = 133.3).
  Sine(2, 5000, 1500, 36);
  Sine(5, 5000, 2000, 0);
  ASSERT_EQ(af::AccountAF(s), QString());
  EXPECT_EQ(s.AFPhase[4], -36);
  EXPECT_EQ(s.AFAmplitude[0][4], 133);
}

TEST_F(AFTest, TheSelectionWhenThereIsOneElseTheView) {
  TwoSines(3001);
  SelectBegin = 1001;
  SelectEnd = 1601;
  af::AFState s;
  ASSERT_EQ(af::AccountAF(s), QString());
  EXPECT_EQ(s.AFCount, 6);
  SelectBegin = 0;
  ASSERT_EQ(af::AccountAF(s), QString());
  EXPECT_EQ(s.AFCount, 30);
}

TEST_F(AFTest, ChannelCountMessagesKeepTheTables) {
  TwoSines(1001);
  af::AFState s;
  ASSERT_EQ(af::AccountAF(s), QString());
  ChannelActive(2) = 0;
  EXPECT_EQ(af::AccountAF(s), QStringLiteral("Число анализируемых каналов меньше двух!"));
  Show(2, 5);
  ChannelActive(7) = 1;
  EXPECT_EQ(af::AccountAF(s), QStringLiteral("Число анализируемых каналов больше двух!"));
  Show(2, 5);
  FreqDesc = 0;
  EXPECT_EQ(af::AccountAF(s), QStringLiteral("Нет данных!"));
  FreqDesc = -50;
  EXPECT_EQ(af::AccountAF(s), QStringLiteral("Нет данных!"));
  // 40 Hz: windows of 0.8 frames hold no frame at all (1250 empty windows).
  FreqDesc = 40;
  EXPECT_EQ(af::AccountAF(s), QStringLiteral("Нет данных!"));
  EXPECT_EQ(s.AFCount, 10);
  EXPECT_EQ(s.AFPhase[3], 36);
}

// Windows of 100 frames: (end − begin) / 100 = 2.5 gives 2 windows (the half
// to the even neighbour), no diagram; 2.51 gives 3; 3.5 gives 4.
TEST_F(AFTest, WindowCountRoundsHalfToEven) {
  FreqDesc = 5000;
  Show(1, 2);
  struct Case {
    std::int32_t end;
    std::int32_t count;  // 0: no diagram
  };
  for (const Case& c : {Case{251, 0}, Case{252, 3}, Case{351, 4}, Case{451, 4}, Case{201, 0}}) {
    View(1, c.end);
    af::AFState s;
    const QString message = af::AccountAF(s);
    if (c.count == 0) {
      EXPECT_EQ(message, QStringLiteral("Нет данных!")) << c.end;
    } else {
      EXPECT_EQ(message, QString()) << c.end;
      EXPECT_EQ(s.AFCount, c.count) << c.end;
    }
  }
}

// 2677 Hz: L = 53.54. The reference is 1 everywhere, so its peak lies on each
// window's first frame; one spike of 100 on the measuring channel shows which
// window examines its frame (ratio 10000 %) and how far into it (phase).
// Window 0 covers frames 1..53, window 1 the nearest frames of 54.54..106.54,
// that is 55..107; frame 54 belongs to no window.
TEST_F(AFTest, WindowsOfAFractionalLengthLeaveAFrameOut) {
  FreqDesc = 2677;
  Show(1, 2);
  for (std::int32_t f = 1; f <= SignalDataN; ++f) SignalData(1, f) = 1;
  View(1, 537);  // 536 / 53.54 = 10.01: 10 windows
  struct Case {
    std::int32_t spike;
    int window;  // -1: none
    std::int32_t phase;
  };
  // 52 frames into a window: nearest(52 × 360 / 53.54) = 350, less 360.
  for (const Case& c :
       {Case{53, 0, -10}, Case{54, -1, 0}, Case{55, 1, 0}, Case{107, 1, -10}, Case{108, 2, 0}}) {
    for (std::int32_t f = 1; f <= SignalDataN; ++f) SignalData(2, f) = 0;
    SignalData(2, c.spike) = 100;
    af::AFState s;
    ASSERT_EQ(af::AccountAF(s), QString());
    ASSERT_EQ(s.AFCount, 10);
    for (int w = 0; w < 10; ++w) {
      EXPECT_EQ(s.AFAmplitude[0][w], w == c.window ? 10000 : 0) << c.spike << " window " << w;
      if (w == c.window) {
        EXPECT_EQ(s.AFPhase[w], c.phase) << c.spike;
      }
    }
  }
}

// 18000 Hz: windows of 360 frames, one degree a frame. Spikes 200 frames
// apart give +200°, drawn as -160°; -190° becomes +170°.
TEST_F(AFTest, PhaseBeyondHalfATurnIsCorrectedOnce) {
  FreqDesc = 18000;
  Show(3, 4);
  View(1, 1441);  // 4 windows
  struct Case {
    std::int32_t ref, meas, phase;
  };
  for (const Case& c : {Case{50, 250, -160}, Case{250, 60, 170}, Case{100, 100, 0}, Case{10, 190, 180}}) {
    for (std::int32_t f = 1; f <= SignalDataN; ++f) SignalData(3, f) = SignalData(4, f) = -5;
    for (int w = 0; w < 4; ++w) {
      SignalData(3, 1 + 360 * w + c.ref) = 700;
      SignalData(4, 1 + 360 * w + c.meas) = 700;
    }
    af::AFState s;
    ASSERT_EQ(af::AccountAF(s), QString());
    EXPECT_EQ(s.AFPhase[2], c.phase) << c.ref << " " << c.meas;
    EXPECT_EQ(s.AFAmplitude[0][2], 100);
  }
}

// A window of codes 0 and below has peak 0 at position 0: the ratio is 0
// and the phase runs from position 0, out of ±180° after one correction.
// Windows of 100 frames at 5000 Hz; window 3 covers frames 301..400.
TEST_F(AFTest, WindowsWithoutPositiveCodes) {
  FreqDesc = 5000;
  Show(1, 2);
  View(1, 501);
  for (std::int32_t f = 1; f <= SignalDataN; ++f) SignalData(1, f) = SignalData(2, f) = -100;
  SignalData(2, 330) = 50;  // reference without a peak: (330 − 0) × 3.6 = 1188, less 360
  SignalData(1, 426) = 80;  // measuring without a peak: (0 − 426) × 3.6 = -1533.6, plus 360
  af::AFState s;
  ASSERT_EQ(af::AccountAF(s), QString());
  EXPECT_EQ(s.AFPhase[3], 828);
  EXPECT_EQ(s.AFAmplitude[0][3], 0);
  EXPECT_EQ(s.AFAmplitude[1][3], 50);
  EXPECT_EQ(s.AFPhase[4], -1174);
  EXPECT_EQ(s.AFAmplitude[0][4], 0);
  EXPECT_EQ(s.AFPhase[0], 0);
}

// ---- Drawing --------------------------------------------------------------------------

TEST(AFLabels, StepsFollowTheTextHeight) {
  // t = 12: 484 / 37 = 13.1 > 12: 10°; 284 / 37 < 12 <= 284 / 13: 30°;
  // 84 / 13 < 12 <= 84 / 7: 60°; 74 / 7 = 10.6 < 12: 90°.
  EXPECT_EQ(af::PhaseLabelStep(12, 500), 10);
  EXPECT_EQ(af::PhaseLabelStep(12, 300), 30);
  EXPECT_EQ(af::PhaseLabelStep(12, 100), 60);
  EXPECT_EQ(af::PhaseLabelStep(12, 90), 90);
  // 284 / 21 = 13.5: 10 %; 184 / 21 < 12 <= 184 / 11: 20 %; 104 / 11 < 12 <=
  // 104 / 6: 40 %; 64 / 6 = 10.7 < 12: 100 %.
  EXPECT_EQ(af::AmplitudeLabelStep(12, 300), 10);
  EXPECT_EQ(af::AmplitudeLabelStep(12, 200), 20);
  EXPECT_EQ(af::AmplitudeLabelStep(12, 120), 40);
  EXPECT_EQ(af::AmplitudeLabelStep(12, 80), 100);
}

// The window at 400 × 300 on a white picture. Phase 36°: row nearest(150 −
// 142 × 36 / 180) = nearest(121.6) = 122; ratio 75 %: row nearest(292 − 284 ×
// 75 / 200) = nearest(185.5) = 186 (the half to the even neighbour).
TEST_F(AFTest, CurvesLieOnTheirRows) {
  TwoSines(1001);
  frmPluginAF* w = frmPluginAF::Load();
  w->resize(400, 300);
  w->Form_Resize();
  const QImage& img = w->pctAF->Buffer();
  ASSERT_EQ(img.size(), QSize(400, 300));
  for (int x : {100, 200, 300}) {
    EXPECT_TRUE(drawing::ColorAt(img, x, 122, kYellow)) << x;
    EXPECT_TRUE(drawing::ColorAt(img, x, 186, kBlue)) << x;
    EXPECT_FALSE(drawing::ColorAt(img, x, 119, kYellow)) << x;
    EXPECT_FALSE(drawing::ColorAt(img, x, 189, kBlue)) << x;
  }
  // The solid centre line, the frame's left and top edges.
  EXPECT_TRUE(drawing::RowRun(img, 150, 60, 340, VbColor(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(img, 0, 0, 299, VbColor(kGrid)));
  EXPECT_TRUE(drawing::RowRun(img, 0, 0, 399, VbColor(kGrid)));
  // Dotted lines at q + 8 = 79, H - q - 8 = 221 and H - 8 = 292: one pixel
  // in three.
  for (int y : {79, 221, 292}) {
    const int n = drawing::CountColor(img, QRect(60, y, 280, 1), VbColor(kGrid));
    EXPECT_GT(n, 80) << y;
    EXPECT_LT(n, 200) << y;
  }
  // The legend box: white with a black border, 50 pixels from the right.
  EXPECT_GT(drawing::CountColor(img, QRect(200, 0, 200, 60), Qt::white), 200);
  drawing::SaveScreenshot(w, QStringLiteral("frmPluginAF"));
}

TEST_F(AFTest, HugeRatiosDrawWithoutFault) {
  FreqDesc = 5000;
  Show(1, 2);
  View(1, 1001);
  // Reference peaks of 1, measuring peaks of 32000: 3,200,000 %; every
  // other window back to 100 %.
  for (int w = 0; w < 10; ++w) {
    SignalData(1, 1 + 100 * w + 10) = 1;
    SignalData(2, 1 + 100 * w + 10) = w % 2 == 0 ? 32000 : 1;
  }
  frmPluginAF* f = frmPluginAF::Load();
  f->resize(400, 300);
  f->Form_Resize();
  EXPECT_EQ(f->State.AFAmplitude[0][0], 3200000);
  const QImage& img = f->pctAF->Buffer();
  // The curve climbs steeply from 100 % (row 150) out of the top.
  EXPECT_GT(drawing::CountColor(img, QRect(20, 1, 360, 60), kBlue), 0);
  EXPECT_GT(drawing::CountColor(img, QRect(20, 140, 360, 20), kBlue), 0);
}

TEST_F(AFTest, MessagesCentredAndNothingBelowFiftyPixels) {
  FreqDesc = 5000;
  Show(1, 0);
  View(1, 1001);
  frmPluginAF* w = frmPluginAF::Load();
  w->resize(400, 300);
  w->Form_Resize();
  const QImage& img = w->pctAF->Buffer();
  // The text around the centre, nothing in the upper and lower quarters but
  // the frame.
  EXPECT_GT(drawing::CountColor(img, QRect(50, 130, 300, 40), VbColor(kGrid)), 50);
  EXPECT_EQ(drawing::CountColor(img, QRect(1, 1, 398, 100), VbColor(kGrid)), 0);
  EXPECT_EQ(drawing::CountColor(img, QRect(1, 200, 398, 99), VbColor(kGrid)), 0);
  drawing::SaveScreenshot(w, QStringLiteral("frmPluginAF_message"));

  w->resize(49, 300);
  w->Form_Resize();
  const QImage& small = w->pctAF->Buffer();
  EXPECT_EQ(drawing::CountColor(small, small.rect(), VbColor(kGrid)), 0);
}

}  // namespace
