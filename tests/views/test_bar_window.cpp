// The signal window in the real main window: its parameter bar describes the
// window on screen after the view moved by a resize of the signal window, of
// the main window or by a Window-menu arrangement, and after a selection set
// without a view change; a dragged selection runs from the press to the
// release whatever was drawn in between, in the half-width and the
// full-width layout.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>
#include <functional>

#include "core/KeyedStatusBar.h"
#include "core/UnloadViewForms.h"
#include "mainwindow/main_fixture.h"
#include "mainwindow/modLaunchers.h"
#include "model/modFormat.h"
#include "signalview/ParameterBar.h"
#include "signalview/frmViewSignal.h"
#include "signalview/modSignalViewCommands.h"
#include "views/rotorform/modRotorFormCommands.h"

namespace {

// 32,768 frames at 512 Hz in eight blocks of 4,096 frames (8 s each, long
// enough for the band 1-30 Hz to have a value). Block k holds 32 whole
// periods of a 4 Hz sine (128 frames) of 200 + 100 k codes: a
// vibration-displacement channel at 1 mV per um reads a double amplitude of
// 2 x (200 + 100 k) x 1.25 = 500 + 250 k um over the block, overall, in
// the band 1-30 Hz and as its first harmonic.
constexpr std::int32_t kFrames = 32768;
constexpr std::int32_t kRate = 512;
constexpr std::int32_t kBlock = 4096;

double BlockAmplitude(int k) { return 200.0 + 100.0 * k; }
double DoubleAmplitude(int k) { return 2.0 * BlockAmplitude(k) * 1.25; }

// The layouts: the signal window beside the rotor form (half the width), and
// the signal window alone, maximised.
constexpr int kHalfWidth = 6;
constexpr int kFullWidth = 0;

class BarWindow : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallSignalViewCommands();
    InstallRotorFormCommands();
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = ChannelActive(c) = c == 1 ? 1 : 0;
      ChannelType(c) = 1;
      ChannelKu(c) = 1.0f;
      ChannelZero(c) = 0.0f;
      ChannelKS(c) = 0.0f;
      ChannelVolume(c) = 0;
    }
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      const int k = (f - 1) / kBlock;
      SignalData(1, f) =
          static_cast<std::int16_t>(std::lround(BlockAmplitude(k) * std::sin(2.0 * M_PI * (f - 1) / 128.0)));
    }
    SignalData.MarkAllChanged();
    SignalDataN = kFrames;
    FreqDesc = FreqDescR = kRate;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kBlock;
    ViewBegin = 1;
    ViewEnd = kFrames;
    SelectBegin = SelectEnd = 0;
    OtmetchickCount = 0;
    FreqOneGarmonic = 4.0;
    StatusFilterConst = true;
    SignalParameterMax = true;
    for (const CommandId id : {mnuSignalStatusBar, mnuSignalStatusBarParameter, mnuSignalControl})
      SetChecked(id, true);
    RecordingActive = 1;  // the bar's values go to the store too
    main->resize(1280, 800);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    RecordingActive = 0;
    SetRadio(mnuSignalCursor, -1);
    UnloadViewForms();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }

  static void Settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  // The layout's signal window over the whole record.
  frmViewSignal* OpenLayout(int style) {
    ViewStyle = style;
    SetViewStyle();
    Settle();
    frmViewSignal* v = frmViewSignal::Instance();
    EXPECT_NE(v, nullptr);
    return v;
  }

  // Zoom 8:1 around the first block's middle (the view 1..4,096), then
  // scrolled to block k.
  static void ShowBlock(frmViewSignal* v, int k) {
    SignalViewState& s = v->State();
    s.CenterSample = kBlock / 2;
    s.SliderH.Value = 3;
    v->SyncControls();
    v->SliderH_Click();
    Settle();
    s.HScroll1.Value = k * kBlock + 1;
    v->SyncControls();
    v->HScroll1_Change();
    Settle();
    ASSERT_EQ(ViewBegin, k * kBlock + 1);
    ASSERT_EQ(ViewEnd, (k + 1) * kBlock);
  }

  // The value Channel|Ch1Parameter<number> for programs outside.
  static double Stored(std::int32_t number) {
    double v = std::nan("");
    TextToDouble(GetSetting(QStringLiteral("Channel"), ParameterKey(1, number)), &v);
    return v;
  }

  // The bar reads block k: overall and band 1-30 Hz largest values and the
  // first harmonic, in the store and on the panels.
  static void ExpectBlock(frmViewSignal* v, int k) {
    SCOPED_TRACE(k);
    const double d = DoubleAmplitude(k);
    // The band 1-30 Hz reads the view with the record around it as its
    // filter's context, and the sine's amplitude steps by 250 um at the
    // blocks' edges: the band's part of a 4 Hz sine whose envelope steps
    // by D lacks the envelope's lines of 3-5 Hz (they fall below 1 Hz), so
    // its swing near the step differs from the block's by at most
    // (Si(10 pi t) - Si(6 pi t)) / pi x D <= 0.158 D (at t = 1/16 s). The
    // overall level and the first harmonic read the view alone.
    const double envelopeStep = DoubleAmplitude(1) - DoubleAmplitude(0);
    for (const std::int32_t number : {1, 5, 9})
      EXPECT_NEAR(Stored(number), d, number == 5 ? 3.0 + 0.158 * envelopeStep : 3.0) << number;
    const KeyedStatusBar* bar = v->StatusBarParameter;
    EXPECT_TRUE(bar->Text(QStringLiteral("1"))
                    .startsWith(QStringLiteral("ОУ (0-200Гц): ") +
                                GetSetting(QStringLiteral("Channel"), ParameterKey(1, 1))))
        << bar->Text(QStringLiteral("1")).toStdString();
    EXPECT_TRUE(bar->Text(QStringLiteral("5"))
                    .startsWith(QStringLiteral("1 гарм.: ") +
                                GetSetting(QStringLiteral("Channel"), ParameterKey(1, 9))))
        << bar->Text(QStringLiteral("5")).toStdString();
  }
};

// The view moved by a resize of the signal window, of the main window and
// by a Window-menu arrangement (ConfigSliderH places the zoomed window
// around its centre frame again): the bar shows the window it moved to at
// once, and keeps showing it.
TEST_F(BarWindow, TheBarFollowsTheViewMovedByAResizeOrALayoutSwitch) {
  const struct {
    const char* what;
    int style;
    std::function<void(frmMain*, frmViewSignal*)> move;
  } cases[] = {
      {"signal window narrowed by 30 px", kHalfWidth,
       [](frmMain* m, frmViewSignal* v) {
         QMdiSubWindow* frame = m->SubWindowOf(v);
         ASSERT_NE(frame, nullptr);
         frame->resize(frame->width() - 30, frame->height());
       }},
      {"main window resized", kFullWidth,
       [](frmMain* m, frmViewSignal*) { m->resize(m->width() - 40, m->height() - 20); }},
      {"windows tiled horizontally", kHalfWidth,
       [](frmMain*, frmViewSignal*) { Trigger(mnuWindowArrange, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frmViewSignal* v = OpenLayout(c.style);
    ASSERT_NE(v, nullptr);
    ShowBlock(v, 5);
    ExpectBlock(v, 5);
    c.move(main, v);
    QCoreApplication::processEvents();
    ASSERT_EQ(ViewBegin, 1);
    ASSERT_EQ(ViewEnd, kBlock);
    ExpectBlock(v, 0);
    Settle();
    ExpectBlock(v, 0);
    main->resize(1280, 800);
    Settle();
  }
}

// A selection of block 3 over the whole record, set without a view change:
// the bar, asked again, reads the selection, not the spectrum of the view.
TEST_F(BarWindow, TheBarFollowsASelectionSetWithoutAViewChange) {
  frmViewSignal* v = OpenLayout(kHalfWidth);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(ViewBegin, 1);
  ASSERT_EQ(ViewEnd, kFrames);
  for (const int k : {3, 6}) {
    SelectBegin = k * kBlock + 1;
    SelectEnd = (k + 1) * kBlock;
    v->OutStatusBarParameter();
    ExpectBlock(v, k);
  }
}

// Free cursor: the pointer rests elsewhere, the button goes down, the
// picture is rebuilt (which takes the cross-hair away), the pointer moves,
// the picture is rebuilt again, the button comes up. The selection runs
// from the press to the release, in ascending order, by the frame under
// each: nearest(x n / W + ViewBegin) for a window of n frames over W pixels.
TEST_F(BarWindow, ADraggedSelectionRunsFromThePressToTheRelease) {
  for (const int style : {kHalfWidth, kFullWidth}) {
    SCOPED_TRACE(style);
    frmViewSignal* v = OpenLayout(style);
    ASSERT_NE(v, nullptr);
    SetRadio(mnuSignalCursor, 0);
    const SignalViewState& s = v->State();
    const int w = s.PictureWidth, h = s.PictureHeight;
    ASSERT_GT(w, 100);
    const double n = ViewEnd - ViewBegin + 1;
    auto frameAt = [&](int x) { return static_cast<std::int32_t>(std::nearbyint(x * n / w + ViewBegin)); };
    const struct { double press, release; } drags[] = {{0.3, 0.7}, {0.8, 0.25}, {0.55, 0.6}};
    for (const auto& d : drags) {
      SCOPED_TRACE(d.press);
      const int xp = static_cast<int>(d.press * w), xr = static_cast<int>(d.release * w), y = h / 2;
      v->pctSignal_MouseMove(0, 0, static_cast<float>(w / 10), static_cast<float>(y));
      v->pctSignal_MouseDown(1, 0, static_cast<float>(xp), static_cast<float>(y));
      v->BuildSignal();
      Settle();
      v->pctSignal_MouseMove(1, 0, static_cast<float>((xp + xr) / 2), static_cast<float>(y));
      v->BuildSignal();
      Settle();
      v->pctSignal_MouseMove(1, 0, static_cast<float>(xr), static_cast<float>(y));
      v->pctSignal_MouseUp(1, 0, static_cast<float>(xr), static_cast<float>(y));
      Settle();
      EXPECT_EQ(SelectBegin, frameAt(std::min(xp, xr)));
      EXPECT_EQ(SelectEnd, frameAt(std::max(xp, xr)));
    }
  }
}

}  // namespace
