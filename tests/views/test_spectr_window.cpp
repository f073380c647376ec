// The spectrum window's crosshair and status bars: the bound crosshair's
// read-outs, the scale, cursor, block-size and parameter panels, and the
// layout that gives the plot what the bars leave.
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

// ---- The window: crosshair and status bars -------------------------------------

// Bound crosshair over the 5 Hz line of a cosine with phase θ: the line's
// phase is −θ, one case per quadrant (halves, so that the whole degrees do
// not depend on the last bit). Pixel 195 snaps to line 5 (194.7 → 195); the
// horizontal line marks the top of the line, 400 − 1500 / 5 − 1 = 99.
TEST_F(SpectrFixture, BoundCrosshairReadsTheLineAndItsPhase) {
  struct Case {
    double theta;
    const char* degrees;
  } cases[] = {{-40.5, "40"}, {-130.5, "130"}, {139.5, "220"}, {49.5, "310"}};
  SetRadio(mnuSpectrCursor, 1);
  const QString sep = QLocale(QLocale::Russian).groupSeparator();
  for (const Case& c : cases) {
    Record(8192, 8192, 5.0, 1200.0, c.theta);
    frmViewSpectr* w = Open(740, 400);
    ASSERT_EQ(w->State.PlotHeight, 400);
    w->pctSpectr_MouseMove(195, 300);
    EXPECT_EQ(w->State.CursorX, 195);
    EXPECT_EQ(w->State.CursorY, 99);
    // 1500 mV to within the rounding of the codes to whole numbers.
    const QRegularExpression level(QStringLiteral("^1") + sep + QStringLiteral("(500,0\\d|499,9\\d) мВ / ") +
                                   QString::fromLatin1(c.degrees) + QStringLiteral("°$"));
    EXPECT_TRUE(level.match(w->State.CursorLevelText).hasMatch())
        << c.theta << " " << w->State.CursorLevelText.toStdString();
    EXPECT_TRUE(w->StatusBar1->PanelVisible(QStringLiteral("Level")));
    EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Level")),
              QStringLiteral("Уровень: ") + w->State.CursorLevelText + QLatin1Char(' '));
  }
}

// The read-out is in the channel's unit: with gain 4 a free crosshair on
// row 100 of 400 reads 1500 / 4 · 300 / 300 = 375 mV, where the axis (scale
// 500) reads 500 − 100 · 500 / 400 = 375 too; a bound one over the 5 Hz
// line reads 1500 / 4 as well.
TEST_F(SpectrFixture, CrosshairLevelsMatchTheAxisWithGain) {
  ChannelVolume(1) = 1;
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  SetRadio(mnuSpectrCursor, 0);
  w->pctSpectr_MouseMove(195, 100);
  EXPECT_EQ(w->State.CursorY, 100);
  EXPECT_EQ(w->State.CursorLevelText, QStringLiteral("375,00 мВ"));
  EXPECT_TRUE(
      w->StatusBar1->Text(QStringLiteral("Cursor")).startsWith(QStringLiteral("Курсор: свободный (")));
  SetRadio(mnuSpectrCursor, 1);
  w->pctSpectr_MouseMove(195, 100);
  EXPECT_EQ(w->State.CursorLevelText, QStringLiteral("375,00 мВ / 90°"));
  EXPECT_EQ(w->State.CursorY, 99);  // the line's top, as drawn
}

TEST_F(SpectrFixture, CrosshairIsAnInvertedOverlayGoneAfterADrawing) {
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  SetRadio(mnuSpectrCursor, 0);
  const QImage plain = w->pctSpectr->grab().toImage();
  const QImage buffer = w->pctSpectr->Buffer().copy();
  w->pctSpectr_MouseMove(300, 201);
  const QImage crossed = w->pctSpectr->grab().toImage();
  // The buffer keeps the picture; the screen shows the inverted lines.
  EXPECT_TRUE(drawing::ImagesEqual(w->pctSpectr->Buffer(), buffer));
  EXPECT_FALSE(drawing::ImagesEqual(crossed, plain));
  EXPECT_TRUE(drawing::ColorAt(crossed, 600, 201, Qt::black));  // white inverted
  w->BuildSpectr();
  EXPECT_EQ(w->State.CursorX, -1);
  EXPECT_TRUE(drawing::ImagesEqual(w->pctSpectr->grab().toImage(), plain));
  // No crosshair when it is off, nor for a phase marker.
  SetRadio(mnuSpectrCursor, -1);
  w->pctSpectr_MouseMove(300, 200);
  EXPECT_EQ(w->State.CursorX, -1);
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Cursor")), QStringLiteral("Курсор: отключен "));
  EXPECT_FALSE(w->StatusBar1->PanelVisible(QStringLiteral("Level")));
}

TEST_F(SpectrFixture, ScalePanelStepsAndStopsAtTheEnds) {
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  ScaleSpectr = 0;
  const char* const left[] = {"0-100Гц", "0-1кГц", "0-10кГц", "0-10кГц"};
  for (const char* caption : left) {
    DeleteSetting(QStringLiteral("Config"), QStringLiteral("ScaleSpectr"));
    w->StatusBar1_PanelClick(QStringLiteral("Scale"), Qt::LeftButton);
    EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Scale")),
              QStringLiteral("Диапазон: ") + QString::fromUtf8(caption) + QLatin1Char(' '));
    EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ScaleSpectr")),
              QString::number(ScaleSpectr));
  }
  for (int i = 0; i < 4; ++i) w->StatusBar1_PanelClick(QStringLiteral("Scale"), Qt::RightButton);
  EXPECT_EQ(ScaleSpectr, 0);
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Scale")), QStringLiteral("Диапазон: 0-10Гц "));
  // A real click on the panel.
  QTest::mouseClick(w->StatusBar1->Panel(QStringLiteral("Scale")), Qt::LeftButton);
  EXPECT_EQ(ScaleSpectr, 1);
}

TEST_F(SpectrFixture, CursorPanelGoesFreeBoundOff) {
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  const int expected[] = {0, 1, -1};
  for (int mode : expected) {
    w->StatusBar1_PanelClick(QStringLiteral("Cursor"), Qt::LeftButton);
    EXPECT_EQ(CheckedIndex(mnuSpectrCursor), mode);
    EXPECT_EQ(GetSettingLong(QStringLiteral("Spectr"), QStringLiteral("Cursor"), -9), mode);
  }
}

TEST_F(SpectrFixture, BlockSizePanelWarnsOnLongBlocksAndOpensTheAnalyser) {
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("BlockSizeFFT")), QStringLiteral("FFT: 8192 "));
  EXPECT_FALSE(w->StatusBar1->HasPicture(QStringLiteral("BlockSizeFFT")));
  EXPECT_EQ(w->StatusBar1->ToolTip(QStringLiteral("BlockSizeFFT")), QStringLiteral("Размер блока БПФ"));
  SignalDataN = 65536;
  BlockSizeFFT = 65536;
  w->OutInfoToStatusBar();
  EXPECT_TRUE(w->StatusBar1->HasPicture(QStringLiteral("BlockSizeFFT")));
  // The mark's tool tip says what it warns of and where the block is set.
  const QString tip = w->StatusBar1->ToolTip(QStringLiteral("BlockSizeFFT"));
  EXPECT_TRUE(tip.startsWith(QStringLiteral("Размер блока БПФ"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("длиннее 32768 отсчетов"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("\"Спектральный анализ\""))) << tip.toStdString();
  SignalDataN = 8192;
  w->OutInfoToStatusBar();
  EXPECT_FALSE(w->StatusBar1->HasPicture(QStringLiteral("BlockSizeFFT")));
  EXPECT_EQ(w->StatusBar1->ToolTip(QStringLiteral("BlockSizeFFT")), QStringLiteral("Размер блока БПФ"));
  int opened = 0;
  ServicesFromAbove().ShowSetupSpectrumAnalyser = [&] { ++opened; };
  w->StatusBar1_PanelClick(QStringLiteral("BlockSizeFFT"), Qt::LeftButton);
  ServicesFromAbove().ShowSetupSpectrumAnalyser = nullptr;
  EXPECT_EQ(opened, 1);
  const QImage mark = frmViewSpectr::WarningMark().toImage();
  EXPECT_EQ(mark.size(), QSize(12, 13));
  EXPECT_TRUE(drawing::ColorAt(mark, 2, 6, QColor(220, 0, 0)));
  EXPECT_TRUE(drawing::ColorAt(mark, 5, 4, Qt::white));
}

// Probes 1, 2 and 4 defined, 3 empty: panels 3, 4, 5 show probes 1, 2, 4;
// the rest are hidden; a double click on panel 5 picks probe 4.
TEST_F(SpectrFixture, ParameterBarShowsTheDefinedProbes) {
  Record(8192, 8192, 5.0, 1200.0);
  SetChecked(mnuSpectrStatusBarParameter, true);
  for (int k : {1, 2, 4}) ChannelProbeFreq(k, 1) = 2.75f * k;
  frmViewSpectr* w = Open(740, 440);
  // Values as the probe search would leave them (the load step ran it).
  for (int k : {1, 2, 4}) {
    ProbeFreqFound(k, 1) = 0.0f;
    ProbeAmp(k) = 10.0f * k;
    ProbePhase(k) = k;
  }
  w->OutStatusBarParameter();
  EXPECT_EQ(w->StatusBarParameter->Text(QStringLiteral("3")), QStringLiteral("2 г. - 10,0 мВ / 1° "));
  EXPECT_EQ(w->StatusBarParameter->Text(QStringLiteral("5")), QStringLiteral("8 г. - 40,0 мВ / 4° "));
  EXPECT_TRUE(w->StatusBarParameter->PanelVisible(QStringLiteral("5")));
  for (int i = 6; i <= 16; ++i) EXPECT_FALSE(w->StatusBarParameter->PanelVisible(QString::number(i))) << i;
  EXPECT_EQ(w->State.ParameterLineText,
            QStringLiteral("2 г. - 10,0 мВ / 1°      4 г. - 20,0 мВ / 2°      8 г. - 40,0 мВ / 4° "));

  int opened = 0;
  ServicesFromAbove().ShowSetupProbe = [&] { ++opened; };
  w->StatusBarParameter_PanelClick(5);
  w->StatusBarParameter_DblClick();
  ServicesFromAbove().ShowSetupProbe = nullptr;
  EXPECT_EQ(ProbeSelectCol, 4);
  EXPECT_EQ(opened, 1);
  // The click toggled the panel's bevel, stored as 2 (raised).
  EXPECT_EQ(GetSettingLong(QStringLiteral("Spectr"), QStringLiteral("PanelSelect05"), 0), 2);

  // Paging: "<" moves to the next defined probe above, ">" back.
  w->StatusBarParameter_PanelClick(1);
  EXPECT_EQ(w->State.FirstProbeShown, 2);
  EXPECT_EQ(w->StatusBarParameter->Text(QStringLiteral("3")), QStringLiteral("4 г. - 20,0 мВ / 2° "));
  w->StatusBarParameter_PanelClick(1);
  w->StatusBarParameter_PanelClick(1);  // none above 4: unchanged
  EXPECT_EQ(w->State.FirstProbeShown, 4);
  w->StatusBarParameter_PanelClick(2);
  EXPECT_EQ(w->State.FirstProbeShown, 2);
}

TEST_F(SpectrFixture, ParameterPanelBevelsSurviveAReopenButPagingDoesNot) {
  Record(8192, 8192, 5.0, 1200.0);
  SaveSettingLong(QStringLiteral("Spectr"), QStringLiteral("PanelSelect07"), 2);
  for (int k : {1, 2}) ChannelProbeFreq(k, 1) = 2.75f * k;
  frmViewSpectr* w = Open(740, 400);
  EXPECT_EQ(w->StatusBarParameter->PanelBevel(QStringLiteral("7")), KeyedStatusBar::Bevel::Raised);
  EXPECT_EQ(w->StatusBarParameter->PanelBevel(QStringLiteral("6")), KeyedStatusBar::Bevel::Sunken);
  w->StatusBarParameter_PanelClick(1);
  EXPECT_EQ(w->State.FirstProbeShown, 2);
  frmViewSpectr::Unload();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ViewSpectrLoaded);
  w = Open(740, 400);
  EXPECT_EQ(w->State.FirstProbeShown, 1);
  EXPECT_EQ(w->StatusBarParameter->PanelBevel(QStringLiteral("7")), KeyedStatusBar::Bevel::Raised);
}

TEST_F(SpectrFixture, LayoutGivesThePlotWhatTheBarsLeave) {
  Record(8192, 8192, 5.0, 1200.0);
  frmViewSpectr* w = Open(740, 400);
  EXPECT_EQ(w->pctSpectr->geometry(), QRect(0, 0, 740, 400));
  SetChecked(mnuSpectrStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBar, true);
  w->FormResize();
  const int top = w->StatusBarParameter->height();
  EXPECT_EQ(w->pctSpectr->y(), top + 1);
  EXPECT_EQ(w->pctSpectr->height(), 400 - top - 1 - w->StatusBar1->height());
  EXPECT_EQ(w->State.PlotHeight, w->pctSpectr->height());
}

// The window opens wide enough for its cross-hair's read-outs: a bound
// cross-hair at a harmonic shows its frequency and level whole, and so do
// the labels. At 640 pixels (beside another window on a 1280 pixel screen)
// the bar takes a second row and the plot gives it the height: every text
// stays whole.
TEST_F(SpectrFixture, CrosshairReadOutsWholeAtTheOpeningSize) {
  Record(8192, 8192, 5.0, 1200.0);
  FreqOneGarmonic = 2.5;
  SetChecked(mnuSpectrStatusBar, true);
  SetRadio(mnuSpectrCursor, 1);
  frmViewSpectr* w = frmViewSpectr::Load();
  QCoreApplication::processEvents();
  w->FormResize();
  // 5 Hz, the second harmonic: 5 / 10 of the first 10 · W / 19 pixels.
  w->pctSpectr_MouseMove(static_cast<float>(std::lround(5.0 * w->State.PlotWidth / 19)), 300);
  KeyedStatusBar* bar = w->StatusBar1;
  ASSERT_TRUE(bar->Text(QStringLiteral("Cursor")).contains(QStringLiteral("2 гарм.")));
  EXPECT_GE(w->width(), 640);
  for (int i = 0; i < bar->Count(); ++i) {
    const QString key = bar->Key(i);
    SCOPED_TRACE(key.toStdString());
    const QLabel* label = bar->Panel(key);
    EXPECT_EQ(label->text(), bar->Text(key));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_LE(label->geometry().right(), bar->width());
  }

  w->resize(640, 400);
  QCoreApplication::processEvents();
  w->FormResize();
  ASSERT_EQ(bar->width(), 640);
  EXPECT_GE(bar->Rows(), 2);
  EXPECT_EQ(bar->height(), bar->heightForWidth(640));
  EXPECT_EQ(bar->geometry().bottom(), w->height() - 1);
  EXPECT_LE(w->pctSpectr->geometry().bottom(), bar->y() - 1);
  for (int i = 0; i < bar->Count(); ++i) {
    const QString key = bar->Key(i);
    SCOPED_TRACE(key.toStdString());
    const QLabel* label = bar->Panel(key);
    EXPECT_EQ(label->text(), bar->Text(key));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_TRUE(bar->rect().contains(label->geometry()));
  }
}

}  // namespace
