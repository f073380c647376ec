// A continuous recording shorter than the power of two its arrays take:
// a hand-built file of three acquisition blocks of 1,000 frames (3,000
// frames, arrays of 4,096). The padding behind frame 3,000 is never shown
// as signal: the whole-record window ends at frame 3,000, the signal
// picture has no trace past the last recorded frame and hatches that part,
// the cascade computes only the blocks that hold recorded frames, and the
// file's properties name the 3,000 frames.
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>
#include <cmath>

#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/modRefresh.h"
#include "datafiles/files_fixture.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modSolidBlock.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalScene.h"
#include "signalview/SignalViewState.h"
#include "signalview/frmViewSignal.h"
#include "support/DrawingKit.h"
#include "views/cascade/frmViewSpectrum.h"

namespace {

constexpr int kRecorded = 3 * 1000;  // three acquisition blocks
constexpr int kArrays = 4096;        // the power of two above 3,000
constexpr int kRate = 1000;          // FreqADC 2,000 over two channels
// Colours (R + 256 G + 65536 B) no other element uses.
constexpr std::int32_t kTrace = 200;
constexpr std::int32_t kGrid = 65280;
constexpr std::int32_t kCarcass = 16711680;
constexpr std::int32_t kText = 8421504;

QColor Rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Channel 1: a sine of 400 codes and 50 frames' period around 0; channel
// 2: a constant 800 codes.
std::int16_t Code1(int f) {
  return static_cast<std::int16_t>(std::lround(400 * std::sin(2 * M_PI * f / 50.0)));
}

class RecordedFrames : public filestest::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fx::Values x = fx::Distinct(20);
    for (std::size_t c = 0; c < 32; ++c) {
      x.num["ChannelOn"][c] = c < 2 ? 1 : 0;
      x.num["ChannelActive"][c] = c == 0 ? 1 : 0;
      x.num["ChannelType"][c] = 5;
      x.num["ChannelKu"][c] = 1;
      x.num["ChannelZero"][c] = 0;
      x.num["ChannelVolume"][c] = 0;
      x.num["ChannelColor"][c] = kTrace;
      x.num["ChannelY"][c] = 1000000;
      x.num["ChannelYm"][c] = -1;
      for (int k = 0; k < 4; ++k) x.num["ChannelFilter"][c * 4 + static_cast<std::size_t>(k)] = -1;
    }
    x.num["ModeRec"] = {0};
    x.num["FreqADC"] = {2 * kRate};
    x.num["FirstChannelActive"] = {1};
    x.num["Imposition"] = {0};
    x.num["ViewScan"] = {0};
    x.num["BlockSizeFFT"] = x.num["BlockSizeFFTa"] = x.num["BlockSizeFFTr"] = {1048576};
    auto bytes = fx::Header(20, x);
    for (int f = 1; f <= kRecorded; ++f) {
      fx::PutLE(bytes, static_cast<std::uint16_t>(Code1(f)), 2);
      fx::PutLE(bytes, static_cast<std::uint16_t>(800), 2);
    }
    PathFileData = Write("three_blocks.klv", bytes);
    drawing::UsePinnedFont();
  }
  void TearDown() override {
    frmViewSpectrum::Unload();
    frmViewSignal::Unload();
    frmViewFileProperty::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Plain() {
    ColorBackKitSel = 0;
    ColorGrid = kGrid;
    ColorText = kText;
    ColorCarsetSpectrum = kCarcass;
    for (CommandId id : {mnuSignalScaleX, mnuSignalScaleY1, mnuSignalScaleYall, mnuSignalLineZero,
                         mnuSignalLineCenter, mnuSignalOtmetchick, mnuSignalOtmetchickLine})
      SetChecked(id, false);
    StatusFilterConst = false;
    ChannelZeroCode(1) = 0;
    ChannelY(1) = 200;
    ChannelYm(1) = 1000;  // 0.2 pixels per mV: the sine spans rows 100..300
  }
};

TEST_F(RecordedFrames, TheWholeRecordEndsAtTheLastRecordedFrame) {
  // With the signal view open, the open resets it to the whole record.
  frmViewSignal* view = frmViewSignal::Load();
  view->resize(700, 400);
  view->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(SignalDataN, kArrays);
  EXPECT_EQ(SignalData(1, kRecorded), Code1(kRecorded));
  EXPECT_EQ(SignalData(1, kRecorded + 1), 0);  // padding
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, kRecorded);
  // The picture spans frames 1..3,000.
  const SignalViewState& shown = view->State();
  ASSERT_GT(shown.PictureWidth, 50);
  EXPECT_DOUBLE_EQ(shown.PixelsPerSample, static_cast<double>(shown.PictureWidth) / kRecorded);

  // Zoom 0 of a view state of its own: the same window.
  SignalViewState s;
  s.PictureWidth = 600;
  s.SliderH.Value = 0;
  s.HScroll1 = ScrollState{1, 1, 1, 1};
  ViewEnd = kArrays;
  ConfigSliderH(s);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, kRecorded);
  // At zoom 2 the last scroll position ends at frame 3,000 too.
  s.SliderH.Value = 2;
  ConfigSliderH(s);
  s.HScroll1.Value = s.HScroll1.Max;
  ApplyHScroll(s);
  EXPECT_EQ(ViewEnd, kRecorded);
  EXPECT_EQ(ViewBegin, kRecorded - 750 + 1);
}

// A window that reaches past frame 3,000 (as a block read keeps its window):
// no pixel of the trace right of the last recorded frame's column, which is
// hatched in the grid colour; left of it the trace and no hatching.
TEST_F(RecordedFrames, NoTracePastTheLastRecordedFrame) {
  ASSERT_TRUE(OpenFile());
  Plain();
  constexpr int W = 400, H = 400;
  const struct {
    std::int32_t zoom, begin;
    ColumnSource source;
    bool compressed;
  } cases[] = {{1, 2001, ColumnSource::Pyramid, true},
               {1, 2001, ColumnSource::Library, true},
               {2, 2501, ColumnSource::Pyramid, true},
               {3, 2801, ColumnSource::Pyramid, false}};
  for (const auto& c : cases) {
    SignalViewState s;
    s.PictureWidth = W;
    s.PictureHeight = H;
    s.SliderH.Value = c.zoom;
    ViewBegin = c.begin;
    ViewEnd = c.begin + std::lround(kArrays / std::ldexp(1.0, c.zoom));  // past frame 3,000
    const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11), c.source);
    const double pps = scene.pixelsPerSample;
    ASSERT_GT(pps, 0.0);
    // The last recorded frame's column: a compressed trace draws column
    // floor((f - begin) pps) at x + 1; a stepped one ends the frame's step
    // at (f - begin + 0.5) pps.
    const int last = c.compressed ? static_cast<int>(std::floor((kRecorded - c.begin) * pps)) + 1
                                  : static_cast<int>(std::lround((kRecorded - c.begin + 0.5) * pps));
    ASSERT_LT(last, W - 20) << c.zoom;
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      PaintSignal(p, scene, PaintOptions{});
    }
    const QColor trace = VbColor(ChannelColor(1));
    EXPECT_EQ(drawing::CountColor(image, QRect(last + 2, 0, W - last - 2, H), trace), 0)
        << "zoom " << c.zoom << " begin " << c.begin;
    EXPECT_GT(drawing::CountColor(image, QRect(last - 3, 0, 4, H), trace), 0) << "zoom " << c.zoom;
    EXPECT_GT(drawing::CountColor(image, QRect(last + 3, 1, W - last - 4, H - 2), Rgb(kGrid)),
              (W - last) * H / 40)
        << "zoom " << c.zoom;
    EXPECT_EQ(drawing::CountColor(image, QRect(1, 1, last - 1, H - 2), Rgb(kGrid)), 0) << "zoom " << c.zoom;
    if (c.zoom == 2) drawing::SaveScreenshot(image, "signal_recorded_frames");
  }
}

// A long recording browsed block by block with the signal view open: its
// last block holds 402,848 recorded frames of 1,048,576. The window read
// there lies in them and still spans the picture, at zoom 0 the whole of
// them, at zoom 3 an eighth.
TEST_F(RecordedFrames, ALastBlockOfAnotherLengthIsLaidOutAgain) {
  constexpr std::int32_t kBlock = 1048576, kTail = 402848;
  fx::Values x = fx::Distinct(20);
  for (std::size_t c = 0; c < 32; ++c) x.num["ChannelOn"][c] = x.num["ChannelActive"][c] = c == 0 ? 1 : 0;
  x.num["ModeRec"] = {0};
  x.num["FreqADC"] = {32000};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  PathFileData = Write("long.klv", fx::Header(20, x));
  {
    QFile f(PathFileData);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(23100 + (2 * std::int64_t{kBlock} + kTail) * 2));
  }
  frmViewSignal* view = frmViewSignal::Load();
  view->resize(700, 400);
  view->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(OpenFile());
  const SignalViewState& s = view->State();
  for (const std::int32_t zoom : {0, 3}) {
    mnuViewBlockFirst_Click();
    view->State().SliderH.Value = zoom;
    view->SliderH_Click();
    view->State().HScroll1.Value = view->State().HScroll1.Max;  // the end of block 1
    view->HScroll1_Change();
    ASSERT_EQ(ViewEnd, kBlock);
    mnuViewBlockLast_Click();
    EXPECT_EQ(SolidBlockCurrent, 3);
    EXPECT_EQ(s.SliderH.Value, zoom);
    EXPECT_LE(ViewEnd, kTail) << zoom;
    EXPECT_GE(ViewBegin, 1);
    const double frames = std::ldexp(static_cast<double>(kTail), -zoom);
    EXPECT_NEAR(ViewEnd - ViewBegin + 1, frames, 1.0) << zoom;
    EXPECT_NEAR(s.PixelsPerSample, s.PictureWidth / frames, 1e-9) << zoom;
  }
}

// Four blocks of 1,024 frames: frames 1..3,000 fill blocks 0 and 1; block 2
// (952 recorded frames and 72 of padding) and block 3 (padding) would show
// the spectrum of frames never measured, and get none.
TEST_F(RecordedFrames, TheCascadeUsesTheBlocksOfRecordedFramesOnly) {
  ASSERT_TRUE(OpenFile());
  Plain();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  SetChecked(mnuSpectrumStatusBar, true);
  SetRadio(mnuSpectrumViewType, 1);
  SpectrumViewType = 1;  // graph: a block of zero codes would be a line on its baseline
  ScaleSpectr = 2;
  ChannelLineWidthSpectr(1) = 1;
  // The picture of 700 x 380 with the default origin: baselines of the
  // panels at rows 179, 236, 292 and 349.
  constexpr int W = 700, H = 380;
  frmViewSpectrum* w = frmViewSpectrum::Load();
  w->show();
  QCoreApplication::processEvents();
  w->resize(W, H + w->Toolbar->sizeHint().height() + w->StatusBar1->sizeHint().height());
  QCoreApplication::processEvents();
  w->FormResize();
  ASSERT_EQ(w->State.PictureWidth, W);
  ASSERT_EQ(w->State.PictureHeight, H);
  EXPECT_EQ(w->State.SpectrumCount, 4);
  EXPECT_EQ(w->State.BlockLength, 1024);
  const QImage& picture = w->pctSpectrum->Buffer();
  const QColor trace = VbColor(ChannelColor(1));
  // Block 1 (frames 1,025..2,048) in its panel: rows between panel 0's
  // baseline and its own.
  EXPECT_GT(drawing::CountColor(picture, QRect(80, 180, 480, 56), trace), 0);
  // Nothing below panel 1's baseline: blocks 2 and 3 are not drawn.
  EXPECT_EQ(drawing::CountColor(picture, QRect(0, 238, W, H - 238), trace), 0);
  EXPECT_EQ(w->windowTitle(),
            QStringLiteral("Каскад спектров (Спектров: 2 из 4: только целые измеренные блоки)"));
  QLocale::setDefault(QLocale::c());
}

TEST_F(RecordedFrames, ThePropertiesNameTheRecordedFrames) {
  ASSERT_TRUE(OpenFile());
  frmViewFileProperty* w = frmViewFileProperty::Show();
  QCoreApplication::processEvents();
  auto* frames = w->findChild<QLineEdit*>(QStringLiteral("txtRecordFrames"));
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->text(), QStringLiteral("3 000"));
  EXPECT_EQ(w->txtSolidFile->text(), QStringLiteral("Непрерывный"));
}

}  // namespace
