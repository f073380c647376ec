// The spectrum window's drawing: closed-form spectra drawn where the axis
// formulas put them (both methods, both view types), the scale, the
// harmonic and probe lines, the assessment curves, the frame and labels,
// and the copy.
#include <QLabel>
#include <functional>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "views/spectr_fixture.h"
#include "views/spectrum/SpectrGeometry.h"

namespace {

using namespace spectrtest;

// ---- The trace -------------------------------------------------------------

// 8192 frames at 8192 Hz: 1 Hz per line. A cosine of 1200 codes at 5 Hz on
// a 1 mV/mV channel has the amplitude 1.25 · 1200 = 1500 mV; the scale is
// the first step above it, 2000. On a plot of 740 × 400 with range 1 (19
// cells): 10·740/19 = 389.47 pixels for the first decade, 38.95 per line
// (per-line method); line 5 lies at 5 · 38.95 = 194.7, column 195. 2000 mV
// over 400 rows is 5 mV a row; the baseline is row 399, so the line's top is
// row 399 − 1500 / 5 = 99, and a bar reaches one row higher, 98.
TEST_F(SpectrFixture, PerLineMethodPutsTheSineAtItsColumnAndRow) {
  Record(8192, 8192, 5.0, 1200.0);
  ASSERT_EQ(SpectrLinesN, 4096);
  const SpectrScene scene = BuildSpectrScene(740, 400);
  ASSERT_TRUE(scene.drawn);
  EXPECT_EQ(scene.scale, 2000);
  EXPECT_GE(scene.pixelsPerLine[1], 1.0);

  SpectrViewType = 1;  // line
  QImage line = Paint(740, 400);
  EXPECT_TRUE(drawing::ColorAt(line, 195, 99, Rgb(kTrace)));
  EXPECT_FALSE(drawing::ColorAt(line, 195, 98, Rgb(kTrace)));
  EXPECT_EQ(drawing::CountColor(line, QRect(0, 0, 740, 90), Rgb(kTrace)), 0);

  SpectrViewType = 0;  // bars
  QImage bars = Paint(740, 400);
  EXPECT_TRUE(drawing::ColumnRun(bars, 195, 98, 398, Rgb(kTrace)));  // the frame over row 399
  EXPECT_FALSE(drawing::ColorAt(bars, 195, 97, Rgb(kTrace)));
  // The neighbouring lines hold nothing: their bars stay at the bottom.
  EXPECT_EQ(drawing::CountColor(bars, QRect(150, 0, 30, 397), Rgb(kTrace)), 0);
}

// Many lines to a pixel column past the first decade: the scene draws each
// column's first and last points and the extremes between them (bars: the
// highest and lowest), which must give the very pixels of drawing every
// line. Random
// spectra, every trace width, both view types; the reference is the same
// scene with a point (a bar) for every line at the axis' own columns.
TEST_F(SpectrFixture, ColumnsOfManyLinesDrawTheSamePixelsAsEveryLine) {
  struct Case {
    std::int32_t lines;
    double step;
    std::int32_t W;
    int scaleSpectr;
  };
  const Case cases[] = {{32768, 6250.0 / 65536, 1200, 3},
                        {65536, 25000.0 / 131072, 1200, 3},
                        {4096, 1.0 / 8, 740, 2},
                        {16384, 200000.0 / 32768, 1200, 3}};
  std::uint32_t seed = 7;
  auto random = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  constexpr int H = 500;
  int checked = 0;
  for (const Case& c : cases) {
    ScaleSpectr = c.scaleSpectr;
    HandSpectrum(c.lines, c.step, 1000);
    // Mostly low lines with a few peaks, some of them in the same column,
    // and stretches of a flat floor (every line of a column on one row).
    for (int k = 1; k <= c.lines; ++k)
      SpectrAmp(k) = (k / 600) % 3 == 2 && random() % 64 != 0
                         ? 0.25
                         : (random() % 16 == 0 ? (random() % 1000) * 1.0 : (random() % 100000) / 1000.0);
    // Wide pens on the shortest spectrum only (every line of a wide pen
    // draws slowly).
    for (int width = 1; width <= (c.lines <= 4096 ? 5 : 1); ++width) {
      ChannelLineWidthSpectr(1) = width;
      for (int type : {1, 0}) {
        SpectrViewType = type;
        SCOPED_TRACE(::testing::Message() << c.lines << " lines, width " << width << ", type " << type);
        SpectrScene scene = BuildSpectrScene(c.W, H);
        ASSERT_TRUE(scene.trace);
        ASSERT_GE(scene.pixelsPerLine[1], 1.0);
        SpectrScene every = scene;
        const spectr::LineColumns lc = spectr::PerLineColumns(c.W, scene.N, c.step, c.lines);
        const std::int32_t baseline = H - 1;
        every.polyline.clear();
        every.barLines.clear();
        if (!lc.column.empty()) every.polyline.append(QPoint(kelvora::CLng(lc.column[0]), baseline));
        for (std::size_t j = 0; j < lc.column.size(); ++j) {
          const std::int32_t x = kelvora::CLng(lc.column[j]);
          const double a = SpectrAmp(static_cast<std::int32_t>(j) + 1);
          every.polyline.append(QPoint(x, kelvora::CLng(baseline - a / scene.unitsPerPixel)));
          every.barLines.emplace_back(x, baseline, x,
                                      kelvora::CLng(baseline - a / scene.unitsPerPixel - 1.0));
        }
        // A one-pixel line and bars draw fewer lines (a wide line keeps
        // every point: its corners stand out where it turns back).
        if (width == 1 || type == 0) {
          ASSERT_LT(type == 1 ? scene.polyline.size() : static_cast<qsizetype>(scene.barLines.size()),
                    type == 1 ? every.polyline.size() : static_cast<qsizetype>(every.barLines.size()));
        }
        auto paint = [&](const SpectrScene& sc) {
          QImage image(c.W, H, QImage::Format_RGB32);
          image.fill(Qt::white);
          QPainter p(&image);
          p.setFont(drawing::PinnedFont());
          PaintSpectr(p, sc);
          return image;
        };
        ASSERT_TRUE(paint(scene) == paint(every));
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 16);
}

// ---- The kept backdrop ----------------------------------------------------

// A window's drawing over its kept backdrop gives the pixels of a fresh
// drawing (the background cleared, PaintSpectr) after each change in turn:
// of the spectrum alone the backdrop stays, of anything it is drawn from it
// is drawn again. A drawing over the picture between two passes is wiped.
TEST_F(SpectrFixture, KeptBackdropDrawsWhatAFreshDrawingDraws) {
  Record(8192, 8192, 5.0, 1200.0);  // scale 2000
  int W = 740, H = 400;
  QFont font = drawing::PinnedFont();
  QImage gradient(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) gradient.setPixel(x, y, qRgb(255 - y / 4, 250, 200 + x / 8));
  QColor back = Qt::white;
  QImage image;  // the background image when not null
  auto clearTo = [&](QImage& target) {
    target.fill(back);
    if (!image.isNull()) QPainter(&target).drawImage(0, 0, image);
  };
  auto backgroundKey = [&] { return SpectrBackground{image.cacheKey(), back.rgba()}; };

  QImage picture(W, H, QImage::Format_RGB32);
  SpectrScene scene;
  SpectrBackdrop backdrop;
  struct Step {
    const char* what;
    std::function<void()> change;
    bool redraw;
  };
  const Step steps[] = {
      {"first drawing", [] {}, true},
      {"the same again", [] {}, false},
      {"another spectrum on the same scale", [] { Record(8192, 8192, 7.0, 1100.0); }, false},
      {"bars", [] { SpectrViewType = 0; }, false},
      {"a wide line", [] { SpectrViewType = 1, ChannelLineWidthSpectr(1) = 4; }, false},
      {"the peak moves on", [] { Record(8192, 8192, 3.0, 900.0); }, false},
      {"many lines to a column", [] { Record(65536, 25000, 40.0, 1000.0); }, false},
      {"other units", [] { ChannelType(1) = 8; }, true},  // mm, not mV: other label numbers
      {"the units back", [] { ChannelType(1) = 5; }, true},
      {"another amplitude scale", [] { Record(8192, 8192, 3.0, 3000.0); }, true},
      {"another frequency range", [] { ScaleSpectr = 2; }, true},
      {"a smaller plot", [&] { W = 600, H = 380, picture = QImage(W, H, QImage::Format_RGB32); }, true},
      {"a spectrum after the resize", [] { Record(8192, 8192, 9.0, 2500.0); }, false},
      {"the grid colour", [] { ColorGrid = 0x203040; }, true},
      {"the text colour", [] { ColorText = 0xFF0000; }, true},
      {"harmonic lines", [] { SetRadio(mnuSpectrGarmonicaN, 5); }, true},
      {"probe lines", [] { SetChecked(mnuSpectrLinesProbeFreq, true), ChannelProbeFreq(1, 1) = 12.0f; },
       true},
      {"assessment curves", [] { ChannelType(1) = 1, SetRadio(mnuSpectrEvaluation, 1); }, true},
      {"the font", [&] { font = drawing::PinnedFont(15); }, true},
      {"the background colour", [&] { back = QColor(240, 240, 224); }, true},
      {"a background image", [&] { image = gradient.copy(0, 0, W, H); }, true},
      {"drawn over by another", [&] { QPainter(&picture).fillRect(100, 50, 200, 300, Qt::black); }, false},
      {"a spectrum after that", [] { Record(8192, 8192, 5.0, 2000.0); }, false},
  };
  auto check = [&](int redraw) {  // 1, 0; -1: either
    const int redraws = backdrop.Redraws();
    BuildSpectrScene(scene, W, H);
    ASSERT_TRUE(scene.drawn);
    backdrop.Paint(picture, scene, font, backgroundKey(), [&] { clearTo(picture); });
    if (redraw >= 0) {
      EXPECT_EQ(backdrop.Redraws() - redraws, redraw);
    }

    QImage fresh(W, H, QImage::Format_RGB32);
    clearTo(fresh);
    {
      QPainter p(&fresh);
      p.setFont(font);
      PaintSpectr(p, BuildSpectrScene(W, H));
    }
    ASSERT_TRUE(drawing::ImagesEqual(picture, fresh));
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    check(step.redraw ? 1 : 0);
  }
  // The widest pen, bars and line, its peak's top (caps, joins) on every
  // row of a cell and past its edge: what the last trace left is given back
  // whole. A peak of 4 codes more rises a row (5 mV a row, 1.25 mV a code).
  ChannelType(1) = 5;
  ChannelLineWidthSpectr(1) = 5;
  for (int type : {0, 1}) {
    SpectrViewType = type;
    for (int j = 0; j < 17; ++j) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", peak " << j);
      Record(8192, 8192, 5.0, 1000.0 + 4 * j);
      check(type == 0 && j == 0 ? -1 : 0);
    }
  }
}

// The window keeps its backdrop between drawings: after each change (of
// the spectrum, the size, the frequency range, the amplitude scale, the
// background) its picture is that of clearing the plot to its background
// and drawing the scene afresh.
TEST_F(SpectrFixture, WindowPictureAfterEachChangeIsAFreshDrawing) {
  struct Step {
    const char* what;
    std::function<void(frmViewSpectr*)> change;
  };
  auto redraw = [](frmViewSpectr* w) { w->BuildSpectr(); };
  const Step steps[] = {
      {"opened", [](frmViewSpectr*) {}},
      {"another spectrum",
       [&](frmViewSpectr* w) {
         Record(8192, 8192, 7.0, 1100.0);
         redraw(w);
       }},
      {"a resize",
       [&](frmViewSpectr* w) {
         w->resize(620, 360);
         QCoreApplication::processEvents();
       }},
      {"another frequency range",
       [&](frmViewSpectr* w) {
         ScaleSpectr = 3;
         redraw(w);
       }},
      {"another amplitude scale",
       [&](frmViewSpectr* w) {
         Record(8192, 8192, 5.0, 3000.0);
         redraw(w);
       }},
      {"a background gradient",
       [&](frmViewSpectr* w) {
         ColorBackKitSel = 1;
         CallViewHook(ViewHook::SpectrDrawBackground);
         redraw(w);
       }},
      {"a spectrum on the gradient",
       [&](frmViewSpectr* w) {
         Record(8192, 8192, 9.0, 3000.0);
         redraw(w);
       }},
      {"a larger plot on the gradient",
       [&](frmViewSpectr* w) {
         w->resize(760, 420);
         QCoreApplication::processEvents();
       }},
  };
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(w);
    const PictureBox* box = w->pctSpectr;
    QImage fresh(box->size(), QImage::Format_RGB32);
    fresh.fill(box->BackColor());
    QPainter p(&fresh);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!box->Background().isNull()) p.drawImage(0, 0, box->Background());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(box->font());
    PaintSpectr(p, BuildSpectrScene(box->width(), box->height()));
    p.end();
    ASSERT_TRUE(drawing::ImagesEqual(box->Buffer(), fresh));
  }
}

// 262144 frames at 8192 Hz: 1/32 Hz per line. Range 3 (37 cells) on 740
// columns: 200 pixels for the first decade, 0.625 per line, so the library
// reduces the lines to one row per column (compressed method). 5 Hz is
// column 200 · 5 / 10 = 100. A cosine of 1002 codes is 1252.5 mV, scale
// 2000, 5 mV a row: row trunc(399 − 250.5) = 148.
TEST_F(SpectrFixture, CompressedMethodPutsTheSineAtItsColumnAndRow) {
  ScaleSpectr = 3;
  Record(262144, 8192, 5.0, 1002.0);
  const SpectrScene scene = BuildSpectrScene(740, 400);
  ASSERT_TRUE(scene.drawn);
  EXPECT_LT(scene.pixelsPerLine[1], 1.0);
  ASSERT_EQ(scene.columnY.size(), 741u);
  EXPECT_EQ(scene.columnY[100], 148);
  EXPECT_EQ(scene.columnY[99], 399);

  SpectrViewType = 0;
  QImage bars = Paint(740, 400);
  EXPECT_TRUE(drawing::ColumnRun(bars, 100, 148, 398, Rgb(kTrace)));
  EXPECT_FALSE(drawing::ColorAt(bars, 100, 147, Rgb(kTrace)));
  SpectrViewType = 1;
  QImage line = Paint(740, 400);
  EXPECT_TRUE(drawing::ColorAt(line, 100, 148, Rgb(kTrace)));
  EXPECT_FALSE(drawing::ColorAt(line, 100, 147, Rgb(kTrace)));
  EXPECT_EQ(drawing::CountColor(line, QRect(0, 0, 740, 140), Rgb(kTrace)), 0);
}

TEST_F(SpectrFixture, ColumnRowsCoverAPlotWiderThanTenThousandPixels) {
  // 512 Hz over 262144 frames: 1/512 Hz per line, 0.63 pixels per line
  // on 12000 columns of range 3.
  ScaleSpectr = 3;
  Record(262144, 512, 5.0, 1002.0);
  const SpectrScene scene = BuildSpectrScene(12000, 100);
  ASSERT_TRUE(scene.drawn);
  EXPECT_LT(scene.pixelsPerLine[1], 1.0);
  EXPECT_EQ(scene.columnY.size(), 12001u);
}

// Gain 4 (ChannelVolume 1) and a maximum of 80: the scale is chosen for
// 80 / 4 = 20, that is 50, and a line of 80 reaches the label 20. The
// labels run 50, 45 .. 0 every 40 rows; 20 is on row 240, and a line of 80
// (20 in the channel's unit) on 399 − 20 · 400 / 50 = 239.
TEST_F(SpectrFixture, AmplitudeAxisShowsTheChannelUnit) {
  ChannelVolume(1) = 1;
  HandSpectrum(100, 1.0, 80);
  SpectrAmp(5) = 80;
  const SpectrScene scene = BuildSpectrScene(740, 400);
  EXPECT_EQ(scene.scale, 50);
  ASSERT_EQ(scene.amplitudeGrid.size(), 11u);
  EXPECT_EQ(scene.amplitudeGrid[0].text, QStringLiteral("50"));
  EXPECT_EQ(scene.amplitudeGrid[6].at, 240);
  EXPECT_EQ(scene.amplitudeGrid[6].text, QStringLiteral("20"));
  EXPECT_EQ(scene.amplitudeGrid[10].text, QStringLiteral("0"));
  EXPECT_TRUE(drawing::ColorAt(Paint(740, 400), 195, 239, Rgb(kTrace)));
}

TEST_F(SpectrFixture, ScaleStepAboveARoundedMaximum) {
  struct Case {
    std::int32_t maximum, scale;
  } cases[] = {{10, 20}, {0, 10}, {4999999, 5000000}};
  for (const Case& c : cases) {
    HandSpectrum(100, 1.0, c.maximum);
    EXPECT_EQ(BuildSpectrScene(740, 400).scale, c.scale) << c.maximum;
  }
  HandSpectrum(100, 1.0, 5000000);
  EXPECT_FALSE(BuildSpectrScene(740, 400).drawn);
}

TEST_F(SpectrFixture, TooSmallOrNoBlockSizeLeavesThePlotEmpty) {
  HandSpectrum(100, 1.0, 50);
  const QImage white = [] {
    QImage i(60, 60, QImage::Format_RGB32);
    i.fill(Qt::white);
    return i;
  }();
  EXPECT_TRUE(drawing::ImagesEqual(Paint(49, 60).copy(0, 0, 49, 60), white.copy(0, 0, 49, 60)));
  EXPECT_TRUE(drawing::ImagesEqual(Paint(60, 49).copy(0, 0, 60, 49), white.copy(0, 0, 60, 49)));
  EXPECT_FALSE(drawing::ImagesEqual(Paint(60, 60), white));
  BlockSizeFFTa = BlockSizeFFTr = 0;
  EXPECT_TRUE(drawing::ImagesEqual(Paint(60, 60), white));
}

TEST_F(SpectrFixture, PhaseMarkerChannelShowsGridAndFrameWithoutTrace) {
  HandSpectrum(100, 1.0, 50);
  SpectrAmp(5) = 40;
  ChannelType(1) = 3;
  const QImage image = Paint(740, 400);
  EXPECT_EQ(drawing::CountColor(image, image.rect(), Rgb(kTrace)), 0);
  EXPECT_TRUE(drawing::RowRun(image, 0, 0, 739, Rgb(kGrid)));  // the frame's top
  EXPECT_GT(drawing::CountColor(image, image.rect(), Rgb(kText)), 0);
}

// ---- Lines and curves --------------------------------------------------------

// A first harmonic of 2.5 Hz with "3" ticked: lines at 2.5, 5 and 7.5 Hz,
// columns 389.47 · 0.25, 0.5, 0.75 = 97.4, 194.7, 292.1 → 97, 195, 292; none
// at 10 Hz (389).
TEST_F(SpectrFixture, HarmonicLinesAtTheMultiplesOfTheFirstHarmonic) {
  HandSpectrum(100, 1.0, 50);
  FreqOneGarmonic = 2.5;
  SetRadio(mnuSpectrGarmonicaN, 3);
  const QImage image = Paint(740, 400);
  for (int x : {97, 195, 292})
    EXPECT_GE(drawing::CountColor(image, QRect(x, 0, 1, 400), Rgb(kHarmonic)), 390) << x;
  EXPECT_EQ(drawing::CountColor(image, QRect(300, 0, 440, 400), Rgb(kHarmonic)), 0);
  // "Нет": none.
  SetRadio(mnuSpectrGarmonicaN, 0);
  EXPECT_EQ(drawing::CountColor(Paint(740, 400), QRect(0, 0, 740, 400), Rgb(kHarmonic)), 0);
}

// Probes at 5, 20000 and 50 Hz: the entry above 10000 Hz ends the list, so
// only 5 Hz (column 195) is drawn, not 50 Hz (350.53 · 40 / 90 + 389.47 = 545).
TEST_F(SpectrFixture, ProbeLinesStopAtAFrequencyBeyondTheAxis) {
  HandSpectrum(100, 1.0, 50);
  SetChecked(mnuSpectrLinesProbeFreq, true);
  ChannelProbeFreq(1, 1) = 5.0f;
  ChannelProbeFreq(2, 1) = 20000.0f;
  ChannelProbeFreq(3, 1) = 50.0f;
  const QImage image = Paint(740, 400);
  EXPECT_GE(drawing::CountColor(image, QRect(195, 0, 1, 400), Rgb(kProbe)), 390);
  EXPECT_EQ(drawing::CountColor(image, QRect(540, 0, 10, 400), Rgb(kProbe)), 0);
}

// A type-1 channel with gain 4 and a maximum of 600 (150 µm): scale 200. The
// red curve's 91 µm at 10 Hz (column 389) sits on row 400 − 91 · 400 / 200 =
// 218, against the labels, whatever the gain.
TEST_F(SpectrFixture, AssessmentCurvesForSupportingStructuresOnly) {
  ChannelType(1) = 1;
  ChannelVolume(1) = 1;
  HandSpectrum(100, 1.0, 600);
  SetRadio(mnuSpectrEvaluation, 1);
  EXPECT_TRUE(drawing::ColorAt(Paint(740, 400), 389, 218, Qt::red));
  SetRadio(mnuSpectrEvaluation, 2);
  EXPECT_EQ(drawing::CountColor(Paint(740, 400), QRect(0, 0, 740, 400), Qt::red), 0);
  SetRadio(mnuSpectrEvaluation, 1);
  ChannelType(1) = 5;
  EXPECT_EQ(drawing::CountColor(Paint(740, 400), QRect(0, 0, 740, 400), Qt::red), 0);
}

// ---- Copy ---------------------------------------------------------------------------

TEST_F(SpectrFixture, CopyPutsTheHeaderAboveABlackGridAndLeavesTheWindow) {
  Record(8192, 8192, 5.0, 1200.0);
  FreqOneGarmonic = 2.0;  // column 389.47 · 0.2 = 77.9 → 78
  SetRadio(mnuSpectrGarmonicaN, 1);
  frmViewSpectr* w = Open(740, 400);
  const QImage before = w->pctSpectr->Buffer().copy();
  w->CopyPicture();
  ASSERT_TRUE(frmCopy::Instance());
  const QImage canvas = frmCopy::Instance()->Picture();
  const int h = canvas.height() - 400;
  ASSERT_GT(h, 0);
  EXPECT_EQ(canvas.width(), 740);
  // Header text in black at the top; the plot below it with a black grid:
  // the dotted line of the first tenth of the scale (row 40) and the frame.
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, 0, 740, h), Qt::black), 20);
  EXPECT_GT(drawing::CountColor(canvas, QRect(100, h + 40, 600, 1), Qt::black), 250);
  EXPECT_TRUE(drawing::RowRun(canvas, h, 0, 739, Qt::black));
  EXPECT_EQ(drawing::CountColor(canvas, QRect(0, h, 740, 400), Rgb(kGrid)), 0);
  // The harmonic line ANDed with white stays green, with a dot of the black
  // grid (even columns of row 40) black.
  EXPECT_TRUE(drawing::ColorAt(canvas, 78, h + 201, Rgb(kHarmonic)));
  EXPECT_TRUE(drawing::ColorAt(canvas, 78, h + 40, Qt::black));
  // The trace in its colour.
  EXPECT_TRUE(drawing::ColorAt(canvas, 195, h + 99, Rgb(kTrace)));
  // The window shows what it showed.
  EXPECT_TRUE(drawing::ImagesEqual(w->pctSpectr->Buffer(), before));
  EXPECT_EQ(ColorGrid, kGrid);
  EXPECT_FALSE(CopyPictureActive);
  frmCopy::Unload();
}

TEST_F(SpectrFixture, CopyHeaderCarriesTheParameterLineWhenItsBarIsShown) {
  Record(8192, 8192, 5.0, 1200.0);
  ChannelProbeFreq(1, 1) = 2.75f;
  frmViewSpectr* w = Open(740, 400);
  w->CopyPicture();
  const int without = frmCopy::Instance()->Picture().height() - w->State.PlotHeight;
  frmCopy::Unload();
  SetChecked(mnuSpectrStatusBarParameter, true);
  w->FormResize();
  w->OutStatusBarParameter();
  ASSERT_FALSE(w->State.ParameterLineText.isEmpty());
  w->CopyPicture();
  const int with = frmCopy::Instance()->Picture().height() - w->State.PlotHeight;
  frmCopy::Unload();
  EXPECT_EQ(with - without, QFontMetrics(frmCopy::Load()->pctCopy->font()).lineSpacing());
  frmCopy::Unload();
}

// The header's widest line sets the canvas's width when it is wider than
// the plot: the channel line (sixth, in the channel's colour) is whole, as
// the same text printed alone in the canvas's font.
TEST_F(SpectrFixture, CopyIsAsWideAsItsHeader) {
  Record(8192, 8192, 5.0, 1200.0);
  ChannelPlace(1) = QStringLiteral("Верхний генераторный подшипник");
  ChannelDirect(1) = QStringLiteral("Вертикальное биение корпуса");
  frmViewSpectr* w = Open(300, 200);
  w->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const QFont font = frmCopy::Instance()->pctCopy->font();
  const QFontMetrics fm(font);
  const QString line = QStringLiteral("Канал №01     Тип измерения: ") + ChannelTypeNames(5) +
                       QStringLiteral(
                           "     Место: Верхний генераторный подшипник     Направление: "
                           "Вертикальное биение корпуса");
  QImage alone(fm.horizontalAdvance(line) + 20, fm.lineSpacing(), QImage::Format_RGB32);
  alone.fill(Qt::white);
  {
    QPainter p(&alone);
    p.setFont(font);
    p.setPen(Rgb(kTrace));
    p.drawText(QPoint(0, fm.ascent()), line);
  }
  int right = alone.width() - 1;
  while (right > 0 && drawing::CountColor(alone, QRect(right, 0, 1, alone.height()), Rgb(kTrace)) == 0)
    --right;
  ASSERT_GT(right, 300);  // wider than the plot
  EXPECT_GT(canvas.width(), right);
  const int width = std::min(canvas.width(), alone.width());
  EXPECT_TRUE(drawing::ImagesEqual(canvas.copy(0, 5 * fm.lineSpacing(), width, fm.lineSpacing()),
                                   alone.copy(0, 0, width, fm.lineSpacing())));
  // Beside the plot, under the header, the canvas is plain.
  const int h = canvas.height() - 200;
  EXPECT_EQ(drawing::CountColor(canvas, QRect(300, h, canvas.width() - 300, 200), Qt::white),
            (canvas.width() - 300) * 200);
  frmCopy::Unload();
}

// The frame lies on the picture's outermost rows and columns, all four
// sides, on the screen and in the copy.
TEST_F(SpectrFixture, FrameHasAllFourSides) {
  HandSpectrum(100, 1.0, 50);
  ChannelType(1) = 3;  // no trace over the frame
  const QImage image = Paint(740, 400);
  EXPECT_TRUE(drawing::RowRun(image, 0, 0, 739, Rgb(kGrid)));
  EXPECT_TRUE(drawing::RowRun(image, 399, 0, 739, Rgb(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(image, 0, 0, 399, Rgb(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(image, 739, 0, 399, Rgb(kGrid)));

  Record(8192, 8192, 5.0, 1200.0);
  ChannelType(1) = 3;
  frmViewSpectr* w = Open(740, 400);
  EXPECT_TRUE(drawing::ColumnRun(w->pctSpectr->Buffer(), 739, 0, 399, Rgb(kGrid)));
  EXPECT_TRUE(drawing::RowRun(w->pctSpectr->Buffer(), 399, 0, 739, Rgb(kGrid)));
  w->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const int h = canvas.height() - 400;
  EXPECT_TRUE(drawing::ColumnRun(canvas, 739, h, h + 399, Qt::black));
  EXPECT_TRUE(drawing::RowRun(canvas, h + 399, 0, 739, Qt::black));
  frmCopy::Unload();
}

// The frame is drawn last: the bars along the bottom row, the lines and the
// labels do not cover it, on the picture and in the window.
TEST_F(SpectrFixture, FrameIsDrawnOverTheTraceOnAllFourSides) {
  Record(8192, 8192, 5.0, 1200.0);
  SpectrViewType = 0;  // bars: every column has one up from the bottom row
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "picture");
    frmViewSpectr* w = window ? Open(500, 400) : nullptr;
    const QImage image = window ? w->pctSpectr->Buffer() : Paint(500, 400);
    ASSERT_EQ(image.size(), QSize(500, 400));
    EXPECT_EQ(drawing::CountColor(image, QRect(499, 0, 1, 400), Rgb(kGrid)), 400);
    EXPECT_EQ(drawing::CountColor(image, QRect(0, 399, 500, 1), Rgb(kGrid)), 500);
    EXPECT_EQ(drawing::CountColor(image, QRect(0, 0, 1, 400), Rgb(kGrid)), 400);
    EXPECT_EQ(drawing::CountColor(image, QRect(0, 0, 500, 1), Rgb(kGrid)), 500);
  }
}

// The axis labels are drawn over the trace: bars as high as half the plot
// in every column and a line along the labels' rows leave every pixel a
// label has fully in the text colour, at both fonts, on the picture and in
// the window (its kept backdrop).
TEST_F(SpectrFixture, AxisLabelsAreDrawnOverTheTrace) {
  HandSpectrum(100, 1.0, 50);
  for (int k = 1; k <= 100; ++k) SpectrAmp(k) = 25;
  QFont big = drawing::PinnedFont();
  big.setPointSize(11);
  for (const QFont& font : {drawing::PinnedFont(), big}) {
    for (const int type : {0, 1}) {
      SCOPED_TRACE(
          QStringLiteral("%1 pt, %2").arg(font.pointSize()).arg(type ? "line" : "bars").toStdString());
      SpectrViewType = type;
      const int W = 740, H = 400;
      SpectrScene scene = BuildSpectrScene(W, H);
      ASSERT_TRUE(scene.drawn && scene.trace);
      const QFontMetrics fm(font);
      if (type == 1) {
        // A line that zigzags through the rows of both axes' labels.
        scene.polyline.clear();
        for (int x = 0; x < W; x += 3)
          scene.polyline << QPoint(x, (x / 3) % 2 ? H - fm.height() / 2 : H - fm.height())
                         << QPoint(x + 1, fm.height() / 2 + (x % 40));
        scene.traceWidth = 3;
      }
      auto paint = [&](const SpectrScene& sc) {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        PaintSpectr(p, sc);
        return image;
      };
      SpectrScene bare = scene;
      bare.trace = false;
      const QImage labels = paint(bare);
      const QImage over = paint(scene);
      SpectrBackdrop backdrop;
      QImage window(W, H, QImage::Format_RGB32);
      for (int pass = 0; pass < 2; ++pass)
        backdrop.Paint(window, scene, font, SpectrBackground{0, QColor(Qt::white).rgba()},
                       [&] { window.fill(Qt::white); });
      int text = 0, coveredOnPicture = 0, coveredInWindow = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          if (labels.pixel(x, y) != Rgb(kText).rgb()) continue;
          ++text;
          coveredOnPicture += over.pixel(x, y) != Rgb(kText).rgb() ? 1 : 0;
          coveredInWindow += window.pixel(x, y) != Rgb(kText).rgb() ? 1 : 0;
        }
      EXPECT_GT(text, 100);
      EXPECT_EQ(coveredOnPicture, 0);
      EXPECT_EQ(coveredInWindow, 0);
    }
  }
}

// A spectrum of grid and labels only over the full axis (range 3, 0 … 10000
// Hz, which crowds most), and the two fonts its labels are looked at in.
struct LabelsFixture : SpectrFixture {
  static std::vector<QFont> FullAxisOfLabelsOnly() {
    HandSpectrum(100, 1.0, 50);
    ChannelType(1) = 3;  // grid and labels only
    ScaleSpectr = 3;
    QFont big = drawing::PinnedFont();
    big.setPointSize(11);
    return {drawing::PinnedFont(), big};
  }
};

// The frequency labels at the widths the window gets (beside another
// window on a 1280 pixel screen, its own size, full screen) and at both
// fonts: those drawn stand at least a space apart; a label is left out only
// when it would start before the last one drawn ends (plus the space) or
// reach past the right edge, and nothing of a left-out label reaches the
// picture. The full axis (range 3,
// 0 … 10000 Hz) crowds most.
TEST_F(LabelsFixture, FrequencyLabelsThatWouldRunTogetherAreLeftOut) {
  const std::vector<QFont> fonts = FullAxisOfLabelsOnly();
  int leftOutSomewhere = 0;
  for (const QFont& font : fonts) {
    for (const int W : {480, 640, 740, 1000, 1400}) {
      SCOPED_TRACE(QStringLiteral("%1 px, %2 pt").arg(W).arg(font.pointSize()).toStdString());
      const int H = 400;
      QImage image(W, H, QImage::Format_RGB32);
      image.fill(Qt::white);
      const SpectrScene scene = BuildSpectrScene(W, H);
      {
        QPainter p(&image);
        p.setFont(font);
        PaintSpectr(p, scene);
      }
      const QFontMetrics fm(font, &image);
      const int gap = fm.horizontalAdvance(QLatin1Char(' '));
      const std::vector<int> shown = SpectrFrequencyLabelsShown(scene, fm);
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.front(), 0);
      auto left = [&](int i) { return scene.frequencyGrid[static_cast<std::size_t>(i)].at; };
      auto right = [&](int i) {
        return left(i) + fm.horizontalAdvance(scene.frequencyGrid[static_cast<std::size_t>(i)].text);
      };
      std::vector<bool> drawn(scene.frequencyGrid.size(), false);
      for (const int i : shown) drawn[static_cast<std::size_t>(i)] = true;
      int last = -1;
      for (int i = 0; i < static_cast<int>(scene.frequencyGrid.size()); ++i) {
        if (drawn[static_cast<std::size_t>(i)]) {
          if (last >= 0) {
            EXPECT_GE(left(i), right(last) + gap) << "label " << i;
          }
          last = i;
          continue;
        }
        ++leftOutSomewhere;
        // Left out for running into the label before it, or for reaching
        // past the plot's right edge (where it would be cut).
        EXPECT_TRUE(left(i) < right(last) + gap || right(i) > W)
            << "label " << i << " left out though it fits";
        // The columns only this label would cover hold no text: anything
        // but white and the grid there is a label run into its neighbour.
        int stray = 0;
        for (int x = std::max(left(i) + 1, right(last) + 1); x < right(i) && x < W - 1; ++x) {
          bool underDrawn = false;
          for (const int k : shown) underDrawn = underDrawn || (x >= left(k) && x <= right(k));
          bool gridColumn = false;
          for (const SpectrLabel& g : scene.frequencyGrid) gridColumn = gridColumn || g.at == x;
          if (underDrawn || gridColumn) continue;
          for (int y = H - fm.height(); y < H - 1; ++y) {
            const QRgb c = image.pixel(x, y);
            if (c != QColor(Qt::white).rgb() && c != Rgb(kGrid).rgb()) ++stray;
          }
        }
        EXPECT_EQ(stray, 0) << "pixels of left-out label " << i;
      }
    }
  }
  EXPECT_GT(leftOutSomewhere, 0);  // the crowded widths do leave some out
}

// The amplitude labels in plots as low as a small main window makes them,
// at both fonts: where the grid lines stand closer than a label is high,
// labels are left out (their lines stay), so that none runs into another.
TEST_F(LabelsFixture, AmplitudeLabelsThatWouldRunTogetherAreLeftOut) {
  const std::vector<QFont> fonts = FullAxisOfLabelsOnly();
  for (const QFont& font : fonts)
    for (const int H : {80, 110, 150, 400}) {
      SCOPED_TRACE(QStringLiteral("%1 px, %2 pt").arg(H).arg(font.pointSize()).toStdString());
      const int W = 640;
      const SpectrScene scene = BuildSpectrScene(W, H);
      QImage image(W, H, QImage::Format_RGB32);
      const QFontMetrics fm(font, &image);
      const std::vector<int> shown = SpectrAmplitudeLabelsShown(scene, fm);
      ASSERT_FALSE(shown.empty());
      const std::vector<QRect> boxes = SpectrAxisLabelBoxes(scene, fm, 0);
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
          EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "labels " << i << " and " << j;
    }
}

// ---- Screenshot ----------------------------------------------------------------------

TEST_F(SpectrFixture, Screenshot) {
  ChannelType(1) = 1;
  ChannelColor(1) = 0x004000;  // dark green
  ChannelLineWidthSpectr(1) = 2;
  FreqOneGarmonic = 5.0;
  SetRadio(mnuSpectrGarmonicaN, 4);
  SetChecked(mnuSpectrLinesProbeFreq, true);
  ChannelProbeFreq(1, 1) = 15.0f;
  ChannelProbeFreq(2, 1) = 30.0f;
  SetRadio(mnuSpectrEvaluation, 1);
  SetChecked(mnuSpectrStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBar, true);
  SetRadio(mnuSpectrCursor, 1);
  ColorBackKitSel = 1;
  ScaleSpectr = 1;
  // 5 Hz, 50 µm and 15 Hz, 20 µm double amplitude (type 1 doubles).
  Record(8192, 8192, 5.0, 20.0);
  for (std::int32_t f = 1; f <= 8192; ++f)
    SignalData(1, f) = static_cast<std::int16_t>(
        SignalData(1, f) + std::lround(8.0 * std::sin(2 * M_PI * 15 * (f - 1) / 8192.0)));
  SignalData.MarkAllChanged();
  AccountSpectrChannel(1, true);
  frmViewSpectr* w = Open(760, 460);
  AccountActiveParameters();  // the probe values, as the refresh step finds them
  w->OutStatusBarParameter();
  w->pctSpectr_MouseMove(200, 100);
  drawing::SaveScreenshot(w, QStringLiteral("frmViewSpectr"));
}

}  // namespace
