// The cascade window on closed-form records: each block a sine of its own
// frequency and amplitude, drawn in its own panel at the x of the segment
// rules and the height of the amplitude rule; the 700 × 380 geometry; the
// labels; the buttons, the origin by the mouse, the status bar, the copy;
// the program's spectrum left as it was; merged columns against drawing
// every line.
#include <QClipboard>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <functional>
#include <tuple>

#include "Kelvora.h"
#include "cascade_fixture.h"
#include "core/BackgroundGradient.h"
#include "core/KeyedStatusBar.h"
#include "core/frmCopy.h"
#include "views/cascade/CascadePainter.h"
#include "views/cascade/CascadeSpectra.h"
#include "views/cascade/CascadeState.h"

namespace {

using namespace cascadetest;

// The picture of 700 × 380 with the default origin (500, 200): frequency
// axis Lx = 470 pixels of 28 cells, amplitude axis Ly = 150, four panels
// 170 / 3 pixels apart.
constexpr int W = 700, H = 380;
constexpr double kCell = 470.0 / 28;
constexpr double kStep = 170.0 / 3;

// Panel j's left edge and baseline, from x0 = round(W − OriginX − j·dx) and
// y0 = round(30 + j·dy − 1), baseline y0 + Ly.
constexpr int kX0[] = {200, 143, 87, 30};
constexpr int kBase[] = {179, 236, 292, 349};

// The offset of a line of f Hz at 1 Hz per line (a = 10, b = 99, d = 1000).
double Offset(int f) {
  if (f < 10) return f * kCell;
  if (f < 99) return 10 * kCell + (f - 10) * 9 * kCell / 89;
  return 19 * kCell + (f - 99) * 9 * kCell / 901;
}

// The pixels of a text in the text colour drawn with its top left at (x, y)
// in the picture's font are all there.
::testing::AssertionResult TextAt(const QImage& picture, int x, int y, const QString& text) {
  QImage ref(picture.size(), QImage::Format_RGB32);
  ref.fill(Qt::white);
  {
    QPainter p(&ref);
    p.setFont(drawing::PinnedFont());
    p.setPen(Rgb(kText));
    p.drawText(QPoint(x, y + QFontMetrics(drawing::PinnedFont()).ascent()), text);
  }
  int inked = 0;
  for (int py = 0; py < ref.height(); ++py)
    for (int px = 0; px < ref.width(); ++px)
      if (ref.pixel(px, py) == Rgb(kText).rgb()) {
        ++inked;
        if (picture.pixel(px, py) != Rgb(kText).rgb())
          return ::testing::AssertionFailure()
                 << "\"" << text.toStdString() << "\" misses (" << px << "," << py << ")";
      }
  if (inked == 0) return ::testing::AssertionFailure() << "no pixels";
  return ::testing::AssertionSuccess();
}

class CascadeView : public CascadeFixture {
 protected:
  // 4 blocks of 4096 frames at 4096 Hz (1 Hz per line). On a voltage
  // channel of 1 mV per unit a sine of n codes has the amplitude 1.25·n.
  void FourBlocks() { WriteBlocks(4096, 4096, {{5, 800}, {50, 480}, {300, 1160}, {6, 200}}); }
};

// Block j lies in panel j: 5 Hz in the back panel, then 50 Hz, 300 Hz, and
// 6 Hz in the front. Amplitudes 1000, 600, 1450, 250 mV; the common maximum
// 1450 gives the full scale 2000: 150 / 2000 = 0.075 pixels per mV.
TEST_F(CascadeView, EachBlockIsDrawnInItsPanelAtItsFrequencyAndAmplitude) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  ASSERT_EQ(w->State.PictureWidth, W);
  ASSERT_EQ(w->State.PictureHeight, H);
  EXPECT_EQ(w->State.OriginX, 500);
  EXPECT_EQ(w->State.OriginY, 200);
  EXPECT_EQ(w->State.BlockLength, 4096);
  EXPECT_NEAR(w->State.CascadeMax, 1450, 1);
  const struct {
    int f;
    double mV;
  } blocks[] = {{5, 1000}, {50, 600}, {300, 1450}, {6, 250}};

  for (int type : {0, 1}) {
    SetRadio(mnuSpectrumViewType, type);
    SpectrumViewType = static_cast<std::int16_t>(type);
    w->BuildCascadeSpectrum();
    const QImage& img = Picture(w);
    for (int j = 0; j < 4; ++j) {
      const int x = kelvora::CLng(kX0[j] + Offset(blocks[j].f));
      const int y = kelvora::CLng(kBase[j] - blocks[j].mV * 150 / 2000);
      SCOPED_TRACE(testing::Message() << "type " << type << " block " << j << " x " << x << " y " << y);
      if (type == 0) {
        // A bar from the baseline up to, not including, the line's row.
        EXPECT_TRUE(drawing::ColumnRun(img, x, y + 1, kBase[j], Rgb(kTrace)));
        EXPECT_FALSE(drawing::ColorAt(img, x, y, Rgb(kTrace)));
      } else {
        EXPECT_TRUE(drawing::ColorAt(img, x, y, Rgb(kTrace)));
        EXPECT_FALSE(drawing::ColorAt(img, x, y - 1, Rgb(kTrace)));
      }
    }
  }
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Dimension")), QStringLiteral("D: мВ"));
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: График"));
}

TEST_F(CascadeView, PanelsEdgesAndTicksOf700By380) {
  FourBlocks();
  // The spectra cross the panels; drawn in the frame work's colour they
  // cannot stand in for a pixel of it that is missing.
  ChannelColor(1) = kCarcass;
  frmViewSpectrum* w = Open(W, H);
  const QImage& img = Picture(w);
  const QColor carcass = Rgb(kCarcass);
  // The back panel: x 200..670, y 30..180; the front panel: x 30..500, y 200..350.
  EXPECT_TRUE(drawing::RowRun(img, 30, 200, 670, carcass));
  EXPECT_TRUE(drawing::ColumnRun(img, 670, 30, 180, carcass));
  EXPECT_TRUE(drawing::ColumnRun(img, 30, 200, 350, carcass));
  EXPECT_TRUE(drawing::ColumnRun(img, 500, 200, 340, carcass));
  EXPECT_TRUE(drawing::RowRun(img, 200, 30, 500, carcass));
  // The middle panels' top-left corners, 170 / 3 pixels apart.
  EXPECT_TRUE(drawing::ColorAt(img, kelvora::CLng(670 - kStep), kelvora::CLng(30 + kStep), carcass));
  EXPECT_TRUE(drawing::ColorAt(img, kelvora::CLng(670 - 2 * kStep), kelvora::CLng(30 + 2 * kStep), carcass));
  // The edge from the front panel's top-right corner (500, 200) to the back
  // panel's (670, 30) runs along the diagonal.
  EXPECT_TRUE(drawing::ColorAt(img, 585, 115, carcass));
  // Frequency ticks from H − 15 up to H − 29 at 30 + i·c.
  for (int i = 0; i <= 28; ++i) {
    const int x = kelvora::CLng(30 + i * kCell);
    EXPECT_TRUE(drawing::ColumnRun(img, x, H - 29, H - 15, carcass)) << i;
    EXPECT_FALSE(drawing::ColorAt(img, x, H - 14, carcass)) << i;
  }
  // Amplitude ticks from x 15 to 29 at 200 + i·15, and at the baseline 350.
  for (int y : {200, 215, 335, 350}) EXPECT_TRUE(drawing::RowRun(img, y, 15, 29, carcass)) << y;
  // The frame along the picture's edges.
  EXPECT_TRUE(drawing::RowRun(img, 0, 0, W - 1, Rgb(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(img, W - 1, 0, H - 1, Rgb(kGrid)));
  // Tick labels, centred on their ticks, tops at H − text height. At 16.8
  // pixels a cell the three-digit values (22 pixels wide) would run
  // together: "100" (338..360) touches "90" (325..339) and is left out,
  // "200" (355..377) stays, every other hundred is left out up to "800";
  // "1000" (486..515) stands a space after it.
  const QFontMetrics fm(drawing::PinnedFont());
  for (const auto& [i, text, shown] : std::vector<std::tuple<int, QString, bool>>{{0, "0", true},
                                                                                  {9, "9", true},
                                                                                  {10, "10", true},
                                                                                  {18, "90", true},
                                                                                  {19, "100", false},
                                                                                  {20, "200", true},
                                                                                  {21, "300", false},
                                                                                  {26, "800", true},
                                                                                  {27, "900", false},
                                                                                  {28, "1000", true}}) {
    const int x = kelvora::CLng(30 + i * kCell);
    EXPECT_EQ(TextAt(img, kelvora::CLng(x - fm.horizontalAdvance(text) / 2.0), H - fm.height(), text), shown)
        << i;
  }
}

// A runout channel (amplitudes doubled) of 2500 µm: full scale 5000, shown
// in millimetres.
TEST_F(CascadeView, FullScale5000OfRunoutIsLabelledInMillimetres) {
  ChannelType(1) = 0;
  WriteBlocks(4096, 4096, {{5, 1000}, {5, 1000}, {5, 1000}, {5, 1000}});
  frmViewSpectrum* w = Open(W, H);
  EXPECT_EQ(NameValScaleY, QStringLiteral("мм"));
  EXPECT_EQ(DimensionDivider, 1000);
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Dimension")), QStringLiteral("D: мм"));
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: Гистограмма"));
  const QImage& img = Picture(w);
  const QFontMetrics fm(drawing::PinnedFont());
  const struct {
    int y;
    const char* text;
  } labels[] = {{200, "5"}, {215, "4,5"}, {230, "4"}, {335, "0,5"}, {350, "0"}};
  for (const auto& l : labels) {
    const QString t = QString::fromUtf8(l.text);
    EXPECT_TRUE(TextAt(img, kelvora::CLng((30 - fm.horizontalAdvance(t)) / 2.0), l.y, t)) << l.text;
  }
}

TEST_F(CascadeView, PlusAndMinusChangeTheNumberOfSpectra) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Каскад спектров (Спектров: 4)"));
  EXPECT_TRUE(w->Plus->isEnabled());
  EXPECT_TRUE(w->Minus->isEnabled());
  EXPECT_EQ(w->Plus->toolTip(), QStringLiteral("Увеличение количества спектров"));
  EXPECT_EQ(w->Minus->toolTip(), QStringLiteral("Уменьшение количества  спектров"));
  const struct {
    const char* key;
    int n, length;
    bool plus, minus;
  } steps[] = {
      {"Plus", 8, 2048, true, true},  {"Plus", 16, 1024, true, true},  {"Plus", 32, 512, false, true},
      {"Plus", 32, 512, false, true}, {"Minus", 16, 1024, true, true}, {"Minus", 8, 2048, true, true},
      {"Minus", 4, 4096, true, true}, {"Minus", 2, 8192, true, false}, {"Minus", 2, 8192, true, false}};
  for (const auto& s : steps) {
    w->Toolbar_ButtonClick(QString::fromLatin1(s.key));
    EXPECT_EQ(w->State.SpectrumCount, s.n);
    EXPECT_EQ(w->State.BlockLength, s.length);
    EXPECT_EQ(w->Plus->isEnabled(), s.plus) << s.n;
    EXPECT_EQ(w->Minus->isEnabled(), s.minus) << s.n;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Каскад спектров (Спектров: %1)").arg(s.n));
    EXPECT_GT(w->State.CascadeMax, 0);
  }
  EXPECT_EQ(w->Spectra().blocks, 2);
}

// A record measured over three of its four blocks: three spectra are drawn,
// and the caption counts those and says the rest are left out.
TEST_F(CascadeView, TheCaptionCountsTheSpectraDrawn) {
  FourBlocks();
  SetSignalDataNRecorded(3 * 4096);
  frmViewSpectrum* w = Open(W, H);
  EXPECT_EQ(w->Spectra().blocks, 3);
  EXPECT_EQ(w->windowTitle(),
            QStringLiteral("Каскад спектров (Спектров: 3 из 4: только целые измеренные блоки)"));
  // Two blocks of 8192: the first measured whole, the second in part.
  w->Toolbar_ButtonClick(QStringLiteral("Minus"));
  EXPECT_EQ(w->Spectra().blocks, 1);
  EXPECT_EQ(w->windowTitle(),
            QStringLiteral("Каскад спектров (Спектров: 1 из 2: только целые измеренные блоки)"));
  // Measured to the end: the plain caption.
  SetSignalDataNRecorded(4 * 4096);
  w->Toolbar_ButtonClick(QStringLiteral("Plus"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Каскад спектров (Спектров: 4)"));
}

// A buffer measured over 3 blocks and 1,000 frames of its fourth (a planned
// recording that ends inside its buffer): a 300 Hz tone of 1,160 codes
// (1,450 mV) over the measured frames, zeros behind them. Every spectrum
// drawn is of measured frames: each panel carries the tone at its full
// height, and the block that reaches into the padding is not drawn.
TEST_F(CascadeView, EveryPanelOfAPartlyRecordedBufferCarriesTheTone) {
  constexpr std::int32_t kRecorded = 3 * 4096 + 1000;
  WriteBlocks(4096, 4096, {{300, 1160}, {300, 1160}, {300, 1160}, {300, 1160}});
  for (std::int32_t f = kRecorded + 1; f <= SignalDataN; ++f) SignalData(1, f) = 0;
  SetSignalDataNRecorded(kRecorded);
  frmViewSpectrum* w = Open(W, H);
  ASSERT_EQ(w->Spectra().blocks, 3);
  EXPECT_EQ(w->windowTitle(),
            QStringLiteral("Каскад спектров (Спектров: 3 из 4: только целые измеренные блоки)"));
  const QImage& img = Picture(w);
  const int x = kelvora::CLng(Offset(300));
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    if (j < 3) {
      EXPECT_NEAR(w->Spectra().Amplitude(j, 300), 1450, 15);
      // The full scale 2000: 1450 mV stand 108.75 pixels above the baseline.
      const int y = kelvora::CLng(kBase[j] - 1450.0 * 150 / 2000);
      EXPECT_TRUE(drawing::ColumnRun(img, kX0[j] + x, y + 1, kBase[j], Rgb(kTrace)));
    } else {
      EXPECT_FALSE(drawing::ColorAt(img, kX0[j] + x, kBase[j] - 1, Rgb(kTrace)));
    }
  }
}

// Picture coordinates of the picture box, as the widget gets them.
void Mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &e);
}

TEST_F(CascadeView, TheLeftButtonMovesTheOriginInsideTheMarginAndStoresTheRatios) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  QWidget* pic = w->pctSpectrum;
  Mouse(pic, QEvent::MouseButtonPress, QPoint(350, 150), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(w->State.OriginX, 350);
  EXPECT_EQ(w->State.OriginY, 150);
  EXPECT_DOUBLE_EQ(GetSettingDouble(QStringLiteral("Traectoria"), QStringLiteral("Xc"), 0), 2.0);
  EXPECT_NEAR(GetSettingDouble(QStringLiteral("Traectoria"), QStringLiteral("Yc"), 0), 380.0 / 150, 1e-12);
  // The front panel's top-right corner follows.
  EXPECT_TRUE(drawing::ColorAt(Picture(w), 350, 150, Rgb(kCarcass)));
  Mouse(pic, QEvent::MouseMove, QPoint(360, 160), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(w->State.OriginX, 360);
  EXPECT_EQ(w->State.OriginY, 160);
  Mouse(pic, QEvent::MouseMove, QPoint(370, 170), Qt::NoButton, Qt::NoButton);  // no button held
  EXPECT_EQ(w->State.OriginX, 360);
  Mouse(pic, QEvent::MouseButtonRelease, QPoint(370, 170), Qt::LeftButton, Qt::NoButton);
  for (const QPoint p : {QPoint(20, 100), QPoint(300, 30), QPoint(690, 100), QPoint(300, 355)}) {
    Mouse(pic, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(pic, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->State.OriginX, 360) << p.x() << "," << p.y();
    EXPECT_EQ(w->State.OriginY, 160) << p.x() << "," << p.y();
  }
  // The stored ratios place the origin at the next layout.
  w->FormResize();
  EXPECT_EQ(w->State.OriginX, 360);
  EXPECT_EQ(w->State.OriginY, 160);
}

TEST_F(CascadeView, ThePanelTypeDiagramSwitchesBetweenHistogramAndGraph) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  ASSERT_EQ(w->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: Гистограмма"));
  w->StatusBar1_PanelClick(QStringLiteral("TypeDiagram"));
  EXPECT_EQ(SpectrumViewType, 1);
  EXPECT_TRUE(Checked(mnuSpectrumViewType, 1));
  EXPECT_EQ(GetSetting(QStringLiteral("Spectrum"), QStringLiteral("SpectrumViewType")), QStringLiteral("1"));
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: График"));
  w->StatusBar1_PanelClick(QStringLiteral("Dimension"));
  EXPECT_EQ(SpectrumViewType, 1);
  w->StatusBar1_PanelClick(QStringLiteral("TypeDiagram"));
  EXPECT_EQ(SpectrumViewType, 0);
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: Гистограмма"));
  // Without the check mark of the information bar the bar is hidden.
  SetChecked(mnuSpectrumStatusBar, false);
  w->FormResize();
  EXPECT_FALSE(w->StatusBar1->isVisible());
}

// What the program's other windows read is the same bits after the cascade
// has opened, drawn, changed its number of spectra and been copied.
TEST_F(CascadeView, TheProgramsSpectrumAndRecordAreLeftBitForBit) {
  FourBlocks();
  QRandomGenerator rng(7);
  for (int k = 1; k <= 524288; ++k) SpectrAmp(k) = rng.generateDouble();
  for (int k = 0; k < 1048576; k += 97) WorkRe(k) = WorkIm(k) = k;
  SpectrMax = 12345;
  SpectrLinesN = 777;
  StepDesc = 0.125;
  const std::vector<double> amp(SpectrAmp.begin(), SpectrAmp.end());
  const std::vector<double> re(WorkRe.begin(), WorkRe.end()), im(WorkIm.begin(), WorkIm.end());
  const std::int32_t frames = SignalDataN;

  frmViewSpectrum* w = Open(W, H);
  w->Toolbar_ButtonClick(QStringLiteral("Plus"));
  w->CopyPicture();
  frmCopy::Unload();

  EXPECT_EQ(std::memcmp(amp.data(), SpectrAmp.data(), amp.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(re.data(), WorkRe.data(), re.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(im.data(), WorkIm.data(), im.size() * sizeof(double)), 0);
  EXPECT_EQ(SpectrMax, 12345);
  EXPECT_EQ(SpectrLinesN, 777);
  EXPECT_EQ(StepDesc, 0.125);
  EXPECT_EQ(SignalDataN, frames);
}

TEST_F(CascadeView, ACopyHasABlackFrameUnderTheHeaderAndLeavesTheWindowAsItWas) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  const QImage before = Picture(w).copy();
  w->CopyPicture();
  frmCopy* copy = frmCopy::Instance();
  ASSERT_TRUE(copy);
  const QImage canvas = copy->Picture();
  ASSERT_EQ(canvas.width(), W);
  const int header = canvas.height() - H;
  ASSERT_GT(header, 0);
  EXPECT_TRUE(drawing::RowRun(canvas, header, 0, W - 1, Qt::black));
  EXPECT_TRUE(drawing::ColumnRun(canvas, 0, header, header + H - 1, Qt::black));
  EXPECT_EQ(drawing::CountColor(canvas, canvas.rect(), Rgb(kGrid)), 0);
  // The spectra and axes are there as on the screen.
  EXPECT_TRUE(drawing::RowRun(canvas, header + 30, 200, 670, Rgb(kCarcass)));
  EXPECT_GT(drawing::CountColor(canvas, canvas.rect(), Rgb(kTrace)), 100);
  frmCopy::Unload();
  EXPECT_TRUE(drawing::ImagesEqual(Picture(w), before));
  EXPECT_TRUE(drawing::RowRun(Picture(w), 0, 0, W - 1, Rgb(kGrid)));
}

TEST_F(CascadeView, APhaseMarkerOrTheOverlayLeaveTheFrameAlone) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  w->StatusBar1->SetText(QStringLiteral("Dimension"), QStringLiteral("was"));
  for (int c = 0; c < 2; ++c) {
    ChannelType(1) = c == 0 ? 3 : 5;
    Imposition = c == 1;
    w->BuildCascadeSpectrum();
    const QImage& img = Picture(w);
    EXPECT_TRUE(drawing::RowRun(img, 0, 0, W - 1, Rgb(kGrid)));
    EXPECT_EQ(drawing::CountColor(img, img.rect(), Rgb(kCarcass)), 0);
    EXPECT_EQ(drawing::CountColor(img, img.rect(), Rgb(kTrace)), 0);
    EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Dimension")), QStringLiteral("was"));
  }
}

TEST_F(CascadeView, APictureBelowFiftyPixelsIsNotRedrawn) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  w->State.PictureHeight = 49;
  QImage before = Picture(w).copy();
  ChannelColor(1) = 255;
  w->BuildCascadeSpectrum();
  EXPECT_TRUE(drawing::ImagesEqual(Picture(w), before));
}

// Lines that share a pixel column drawn once give the same pixels as every
// line drawn, on random spectra of many lines per column (a few far above
// the full scale, out of the picture), for both drawing types, a thin and
// a wide pen, on the window's RGB32 picture and on an image of another
// format.
TEST_F(CascadeView, MergedColumnsEqualEveryLineDrawn) {
  CascadeSpectra s;
  s.blocks = 3;
  s.points = 1 << 16;
  s.lines = s.points / 2;
  s.stride = static_cast<std::size_t>(s.lines - 1);
  s.stepDesc = 0.05;  // 20000 lines to 1000 Hz over about 500 columns
  QRandomGenerator rng(11);
  s.amplitude.resize(s.stride * 3);
  for (double& a : s.amplitude) {
    const double r = rng.bounded(1.0);
    a = r < 0.002 ? rng.bounded(20000.0) : r < 0.02 ? rng.bounded(2000.0) : rng.bounded(200.0);
  }
  CascadePicture c;
  c.W = 640;
  c.H = 400;
  c.gridColor = kGrid;
  c.full = true;
  c.N = 3;
  c.originX = 520;
  c.originY = 190;
  c.cells = 28;
  c.fullScale = 2000;
  c.gain = 1;
  c.divider = 1;
  c.textColor = kText;
  c.carcassColor = kCarcass;
  c.traceColor = kTrace;
  c.spectra = &s;
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (bool bars : {true, false})
      for (int width : {1, 3}) {
        c.bars = bars;
        c.traceWidth = width;
        auto paint = [&](bool merge) {
          QImage img(c.W, c.H, format);
          img.fill(Qt::white);
          QPainter p(&img);
          p.setFont(drawing::PinnedFont());
          CascadePicture pic = c;
          pic.mergeColumns = merge;
          PaintCascade(p, pic);
          return img;
        };
        const QImage merged = paint(true);
        EXPECT_TRUE(drawing::ImagesEqual(merged, paint(false)))
            << "format " << format << " bars " << bars << " width " << width;
        EXPECT_GT(drawing::CountColor(merged, merged.rect(), Rgb(kTrace)), 1000);
      }
}

// The block spectra come from the library's real-input spectrum: the same
// lines (within rounding) and the same maximum and pixels as transforming
// each block as complex points with a zero imaginary part (CopyData, FFT,
// AccountSpectr), on sines with noise, for 4 and 32 blocks.
TEST_F(CascadeView, RealInputSpectraGiveTheLinesAndPixelsOfComplexTransforms) {
  constexpr std::int32_t kFrames = 1 << 15;
  SignalDataN = kFrames;
  FreqDesc = FreqDescR = 4096;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
  QRandomGenerator rng(3);
  for (std::int32_t f = 1; f <= kFrames; ++f)
    SignalData(1, f) = static_cast<std::int16_t>(std::lround(700 * std::sin(2.0 * M_PI * 17 * f / 4096.0) +
                                                             300 * std::sin(2.0 * M_PI * 230 * f / 4096.0)) +
                                                 rng.bounded(401) - 200);
  SignalData.MarkAllChanged();
  ChannelKu(1) = 0.9f;
  for (const std::int32_t n : {4, 32}) {
    const std::int32_t blockLength = kFrames / n;
    CascadeSpectra ours;
    ASSERT_TRUE(ComputeCascadeSpectra(ours, 1, blockLength, n));
    const std::int32_t P = ours.points;
    ASSERT_EQ(P, blockLength);
    CascadeSpectra complex = ours;
    complex.maximum = 0;
    std::vector<double> re(static_cast<std::size_t>(P)), im(static_cast<std::size_t>(P));
    for (std::int32_t j = 0; j < n; ++j) {
      CopyData(re.data(), SignalData.data(), j * blockLength + 1, j * blockLength + P, 1);
      std::fill(im.begin(), im.end(), 0.0);
      FFT(re.data(), im.data(), P, 1, P);
      std::int32_t blockMax = 0;
      AccountSpectr(re.data(), im.data(),
                    complex.amplitude.data() + static_cast<std::size_t>(j) * complex.stride, P, ChannelKu(1),
                    ChannelType(1), &blockMax, P);
      complex.maximum = std::max(complex.maximum, blockMax);
    }
    EXPECT_EQ(ours.maximum, complex.maximum) << n;
    for (std::size_t k = 0; k < ours.amplitude.size(); ++k)
      ASSERT_NEAR(ours.amplitude[k], complex.amplitude[k], 1e-9 * ours.maximum) << n << " at " << k;

    CascadeState state;
    state.SpectrumCount = n;
    state.PictureWidth = W;
    state.PictureHeight = H;
    cascade::PlaceOrigin(state, cascade::kDefaultXc, cascade::kDefaultYc);
    state.BlockLength = blockLength;
    state.CascadeMax = ours.maximum;
    auto paint = [&](const CascadeSpectra& spectra) {
      QImage img(W, H, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.setFont(drawing::PinnedFont());
      PaintCascade(p, CascadePictureOf(state, spectra, 0));
      return img;
    };
    const QImage picture = paint(ours);
    EXPECT_TRUE(drawing::ImagesEqual(picture, paint(complex))) << n;
    EXPECT_GT(drawing::CountColor(picture, picture.rect(), Rgb(kTrace)), 100) << n;
  }
}

// The background and frame work a build takes from its kept image are
// those a fresh picture has: after each change of what they show (size,
// origin, axis, full scale, panels, colours, font, number format,
// background) and after none, the window's picture equals the background
// laid anew with the whole cascade drawn over it.
TEST_F(CascadeView, AKeptFrameWorkEqualsOneDrawnAnewAfterEveryChange) {
  // A runout channel: full scale 5000 µm, labelled in millimetres ("4,5").
  ChannelType(1) = 0;
  WriteBlocks(4096, 4096, {{5, 1000}, {50, 700}, {300, 400}, {6, 900}});
  frmViewSpectrum* w = Open(W, H);
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"nothing again", [] {}},
      {"a larger picture",
       [&] {
         w->resize(W + 120, w->height() + 60);
         QCoreApplication::processEvents();
       }},
      {"a smaller picture",
       [&] {
         w->resize(W - 60, w->height() - 90);
         QCoreApplication::processEvents();
       }},
      {"the number format", [] { QLocale::setDefault(QLocale::c()); }},
      {"the axis to 100 Hz", [] { ScaleSpectr = 1; }},
      {"the input range", [] { ChannelVolume(1) = 1; }},
      {"the input range again", [] { ChannelVolume(1) = 2; }},
      {"the origin", [&] { w->pctSpectrum_MouseDown(Qt::LeftButton, QPoint(420, 150)); }},
      {"the origin sideways", [&] { w->pctSpectrum_MouseDown(Qt::LeftButton, QPoint(470, 150)); }},
      {"the origin up", [&] { w->pctSpectrum_MouseDown(Qt::LeftButton, QPoint(470, 120)); }},
      {"more panels", [&] { w->Toolbar_ButtonClick(QStringLiteral("Plus")); }},
      {"the text colour", [] { ColorText = 255; }},
      {"the frame work's colour", [] { ColorCarsetSpectrum = 16776960; }},
      {"the grid colour", [] { ColorGrid = 8388736; }},
      {"the font",
       [&] {
         QFont font = drawing::PinnedFont();
         font.setPointSize(font.pointSize() + 3);
         w->pctSpectrum->setFont(font);
       }},
      {"the background colour", [&] { w->pctSpectrum->SetBackColor(QColor(250, 240, 200)); }},
      {"a background picture",
       [&] {
         ColorBackKitSel = 1;
         DrawBackgroundGradient(w->pctSpectrum, 0);
       }},
  };
  for (const auto& step : steps) {
    step.change();
    w->BuildCascadeSpectrum();
    const QImage kept = Picture(w).copy();
    w->pctSpectrum->Cls();
    QImage fresh = Picture(w).copy();
    {
      QPainter p(&fresh);
      p.setFont(w->pctSpectrum->font());
      PaintCascade(p, CascadePictureOf(w->State, w->Spectra(), ColorGrid));
    }
    EXPECT_TRUE(drawing::ImagesEqual(kept, fresh)) << step.what;
    EXPECT_GT(drawing::CountColor(kept, kept.rect(), Rgb(kTrace)), 100) << step.what;
  }
}

// For a person to look at: the window in both drawing types and its copy.
TEST_F(CascadeView, Screenshots) {
  FourBlocks();
  frmViewSpectrum* w = Open(W, H);
  drawing::SaveScreenshot(w, QStringLiteral("frmViewSpectrum_histogram"));
  SetRadio(mnuSpectrumViewType, 1);
  SpectrumViewType = 1;
  w->Toolbar_ButtonClick(QStringLiteral("Plus"));
  drawing::SaveScreenshot(w, QStringLiteral("frmViewSpectrum_graph"));
  w->CopyPicture();
  drawing::SaveScreenshot(frmCopy::Instance()->Picture(), QStringLiteral("frmViewSpectrum_copy"));
  frmCopy::Unload();
}

}  // namespace
