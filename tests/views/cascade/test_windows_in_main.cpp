// The cascade, the parameters page and the parameter table in the real
// main window: opened from the View menu, F7 and the toolbar, one each;
// rebuilt by the refresh step and when the active channel changes; their
// pop-up items; the copy through File > "Копировать" and the pop-ups.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <cmath>

#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "compute/modAccount.h"
#include "core/UnloadViewForms.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "datafiles/modDatafilesCommands.h"
#include "mainwindow/main_fixture.h"
#include "support/DrawingKit.h"
#include "views/cascade/frmViewSpectrum.h"
#include "views/cascade/modCascadeViewCommands.h"
#include "views/parameters/frmViewParameters.h"
#include "views/parameters/frmViewTable.h"
#include "views/parameters/modParametersViewCommands.h"

namespace {

class WindowsInMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallDatafilesCommands();
    InstallCascadeViewCommands();
    InstallParametersViewCommands();
    for (int c = 1; c <= 2; ++c) {
      ChannelOn(c) = ChannelActive(c) = 1;
      ChannelType(c) = 1;
      ChannelKu(c) = 1.25f;
      ChannelColor(c) = 200;
      ChannelLineWidthSpectr(c) = 1;
      ChannelPlace(c) = QStringLiteral("ВГП %1").arg(c);
    }
    SignalDataN = 8192;
    FreqDesc = FreqDescR = 8192;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 8192;
    ViewBegin = 1;
    ViewEnd = 8192;
    ScaleSpectr = 2;
    Record(300, 150);
    SetChecked(mnuSpectrumStatusBar, true);
    SetRadio(mnuSpectrumViewType, 1);
    SpectrumViewType = 1;
    for (int k = 0; k <= 10; ++k) SetChecked(mnuTableViewCol, true, k);
  }
  void TearDown() override {
    UnloadViewForms();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
  // Channel 1: a sine of 16 Hz, channel 2 of 40 Hz, in codes.
  static void Record(double codes1, double codes2) {
    for (std::int32_t f = 1; f <= 8192; ++f) {
      const double t = (f - 1) / 8192.0;
      SignalData(1, f) = static_cast<std::int16_t>(std::lround(codes1 * std::sin(2 * M_PI * 16 * t)));
      SignalData(2, f) = static_cast<std::int16_t>(std::lround(codes2 * std::sin(2 * M_PI * 40 * t)));
    }
    SignalData.MarkAllChanged();
  }
  static std::int32_t CountOf(const QImage& img, std::int32_t color) {
    return drawing::CountColor(img, img.rect(),
                               QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  }
};

TEST_F(WindowsInMain, ViewMenuF7AndToolbarOpenOneWindowEach) {
  ASSERT_TRUE(Enabled(mnuViewSpectrum));
  EXPECT_EQ(Action(mnuViewSpectrum)->shortcut(), QKeySequence(Qt::Key_F7));
  Trigger(mnuViewSpectrum);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ViewSpectrumLoaded);
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewSpectrum"));
  frmViewSpectrum* s = frmViewSpectrum::Instance();
  EXPECT_TRUE(main->SubWindowOf(s));
  EXPECT_GT(CountOf(s->pctSpectrum->Buffer(), 200), 0);  // drawn after the first layout

  Trigger(tbParameters);
  Trigger(mnuViewTable);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ViewParametersLoaded);
  ASSERT_TRUE(ViewTableLoaded);
  EXPECT_EQ(frmViewTable::Instance()->GridRows, 3);
  Trigger(tbSpectrum);
  Trigger(mnuViewParameters);
  Trigger(tbTable);
  QCoreApplication::processEvents();
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 3);
  UnloadViewForms();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ViewSpectrumLoaded || ViewParametersLoaded || ViewTableLoaded);
}

TEST_F(WindowsInMain, RefreshAndTheActiveChannelRebuildAllThree) {
  Trigger(mnuViewSpectrum);
  Trigger(mnuViewParameters);
  Trigger(mnuViewTable);
  QCoreApplication::processEvents();
  frmViewSpectrum* s = frmViewSpectrum::Instance();
  frmViewTable* t = frmViewTable::Instance();
  ASSERT_TRUE(s && t && frmViewParameters::Instance());
  const std::int32_t before = s->State.CascadeMax;
  const QString cell = t->CellText(1, 4);

  // A new record of the same length: the refresh step redraws every one
  // (the cascade keeps its scale until the number of spectra changes).
  Record(900, 150);
  AccountAllAndRefresh(0);
  EXPECT_EQ(s->State.CascadeMax, before);
  EXPECT_GT(s->Spectra().maximum, before);
  EXPECT_NE(t->CellText(1, 4), cell);

  // Channel 2 active: the table's rows stay (both shown), the cascade
  // shows channel 2's spectra.
  ChannelActive(1) = 1;
  ActiveChannel = 2;
  AccountActiveChannel();
  // Blocks of 2048 frames: 4 Hz a line; 40 Hz is line 10, 16 Hz line 4.
  EXPECT_GT(s->Spectra().Amplitude(0, 10), 100 * s->Spectra().Amplitude(0, 4));
  EXPECT_EQ(t->GridRows, 3);
}

TEST_F(WindowsInMain, PopupItemsOfTheThreeWindows) {
  Trigger(mnuViewSpectrum);
  QCoreApplication::processEvents();
  frmViewSpectrum* s = frmViewSpectrum::Instance();
  // "Информационная строка" hides the status bar and gives the picture its rows.
  const int height = s->State.PictureHeight;
  Trigger(mnuSpectrumStatusBar);
  EXPECT_FALSE(Checked(mnuSpectrumStatusBar));
  EXPECT_FALSE(s->StatusBar1->isVisible());
  EXPECT_GT(s->State.PictureHeight, height);
  // "Тип диаграммы".
  Trigger(mnuSpectrumViewType, 0);
  EXPECT_EQ(SpectrumViewType, 0);
  EXPECT_EQ(s->StatusBar1->Text(QStringLiteral("TypeDiagram")), QStringLiteral("G: Гистограмма"));
  // "Копировать" runs File > "Копировать": the header and the picture.
  QApplication::clipboard()->clear();
  Trigger(mnuSpectrumCopy);
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.width(), s->State.PictureWidth);
  EXPECT_GT(copied.height(), s->State.PictureHeight);

  Trigger(mnuViewParameters);
  QCoreApplication::processEvents();
  Trigger(mnuParametersCopy);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Дата, время: ")));
  EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral(" мкм")));

  Trigger(mnuViewTable);
  QCoreApplication::processEvents();
  frmViewTable* t = frmViewTable::Instance();
  EXPECT_TRUE(Enabled(mnuTableView));
  Trigger(mnuTableViewCol, 1);  // the click flips the mark and rebuilds
  EXPECT_FALSE(Checked(mnuTableViewCol, 1));
  EXPECT_TRUE(t->MSFlexGrid1->isColumnHidden(1));
  Trigger(mnuTableCopy);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Тип\tМесто\t")));
}

}  // namespace
