// The signal, spectrum, orbit and cascade windows in the real main window of
// a 1280 × 800 screen, each beside another window as the layout "Сигнал +
// Форма ротора" places the signal window (half the width): the cursor and
// cross-hair read-outs keep their whole texts, and a screenshot of each
// window is kept for a person to look at.
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/UnloadViewForms.h"
#include "mainwindow/main_fixture.h"
#include "common/channeltype.h"
#include "core/modRefresh.h"
#include "mainwindow/modLaunchers.h"
#include "signalview/frmViewSignal.h"
#include "signalview/modSignalEditCommands.h"
#include "signalview/modSignalViewCommands.h"
#include "support/DrawingKit.h"
#include "views/cascade/frmViewSpectrum.h"
#include "views/cascade/modCascadeViewCommands.h"
#include "views/orbit/frmViewTraectoria.h"
#include "views/orbit/modOrbitViewCommands.h"
#include "views/rotorform/modRotorFormCommands.h"
#include "views/spectrum/frmViewSpectr.h"
#include "views/spectrum/modSpectrumViewCommands.h"

namespace {

class HalfScreen : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallSignalViewCommands();
    InstallSpectrumViewCommands();
    InstallOrbitViewCommands();
    InstallCascadeViewCommands();
    InstallRotorFormCommands();
    // Two runout channels of one place: an orbit pair, 8 Hz.
    for (int c = 1; c <= 2; ++c) {
      ChannelOn(c) = ChannelActive(c) = 1;
      ChannelType(c) = 0;
      ChannelKu(c) = 1.25f;
      ChannelPlace(c) = QStringLiteral("ВГП");
    }
    ChannelDirect(1) = QStringLiteral("ВБ");
    ChannelDirect(2) = QStringLiteral("ЛБ");
    Station = QStringLiteral("Саяно-Шушенская ГЭС");
    Agregat = 3;
    Mode = QStringLiteral("Холостой ход");
    SignalDataN = 8192;
    FreqDesc = FreqDescR = 8192;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 8192;
    ViewBegin = 1;
    ViewEnd = 8192;
    ScrollMultiplier = 1;
    FreqOneGarmonic = 8.0;
    for (std::int32_t f = 1; f <= 8192; ++f) {
      const double w = 2.0 * M_PI * 8.0 * (f - 1) / 8192.0;
      SignalData(1, f) = static_cast<std::int16_t>(std::lround(80 * std::sin(w) + 20 * std::sin(2 * w)));
      SignalData(2, f) = static_cast<std::int16_t>(std::lround(80 * std::cos(w)));
    }
    SignalData.MarkAllChanged();
    for (const CommandId id :
         {mnuSignalStatusBar, mnuSignalStatusBarParameter, mnuSignalControl, mnuSpectrStatusBar,
          mnuSpectrStatusBarParameter, mnuTraectoriaStatusBar, mnuTraectoriaCursor, mnuSpectrumStatusBar})
      SetChecked(id, true);
    SetRadio(mnuSignalCursor, 0);
    SetRadio(mnuSpectrCursor, 1);
    main->resize(1280, 800);
    RefreshStatusBar();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    UnloadViewForms();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
  // The signal window and one more, side by side (Window > tile vertically).
  QWidget* BesideTheSignal(ChildView view) {
    UnloadViewForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenChildView(ChildView::Signal);
    QWidget* w = OpenChildView(view);
    ArrangeChildWindows(2);
    QCoreApplication::processEvents();
    return w;
  }
  // The panels of a read-out show their whole texts inside the bar.
  static void ExpectWhole(const KeyedStatusBar* bar, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      SCOPED_TRACE(key);
      const QLabel* label = bar->Panel(QString::fromLatin1(key));
      EXPECT_EQ(label->text(), bar->Text(QString::fromLatin1(key)));
      EXPECT_LE(label->geometry().right(), bar->width());
    }
  }
};

TEST_F(HalfScreen, ReadOutsWholeAndScreenshots) {
  // The layout itself: the signal window in the left half.
  ViewStyle = 6;
  SetViewStyle();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  frmViewSignal* signal = frmViewSignal::Instance();
  ASSERT_NE(signal, nullptr);
  QMdiSubWindow* frame = main->SubWindowOf(signal);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), main->mdiArea->viewport()->width() / 2);
  const int x = signal->State().PictureWidth / 3, y = signal->State().PictureHeight / 3;
  signal->pctSignal_MouseMove(0, 0, static_cast<float>(x), static_cast<float>(y));
  ExpectWhole(signal->StatusBar1, {"Cursor", "Level"});
  drawing::SaveScreenshot(main, QStringLiteral("layout6_1280x800"));
  drawing::SaveScreenshot(frame, QStringLiteral("layout6_signal"));

  auto* spectr = static_cast<frmViewSpectr*>(BesideTheSignal(ChildView::Spectr));
  ASSERT_NE(spectr, nullptr);
  // The first harmonic's line, 8 Hz: 8 / 10 of the first decade's 10 · W / N
  // pixels.
  ASSERT_GT(ScaleSpectrN, 0);
  spectr->pctSpectr_MouseMove(std::lround(8.0 * spectr->State.PlotWidth / ScaleSpectrN), 100);
  ASSERT_TRUE(spectr->StatusBar1->Text(QStringLiteral("Cursor")).contains(QStringLiteral("1 гарм.")));
  ExpectWhole(spectr->StatusBar1, {"Level"});
  drawing::SaveScreenshot(main->SubWindowOf(spectr), QStringLiteral("layout6_spectrum"));

  auto* orbit = static_cast<frmViewTraectoria*>(BesideTheSignal(ChildView::Traectoria));
  ASSERT_NE(orbit, nullptr);
  orbit->pctTraectoria_MouseMove(Qt::NoButton, orbit->State.PlotWidth / 3, orbit->State.PlotHeight / 3);
  ExpectWhole(orbit->StatusBar1, {"Cursor"});
  drawing::SaveScreenshot(main->SubWindowOf(orbit), QStringLiteral("layout6_orbit"));

  auto* cascade = static_cast<frmViewSpectrum*>(BesideTheSignal(ChildView::Spectrum));
  ASSERT_NE(cascade, nullptr);
  drawing::SaveScreenshot(main->SubWindowOf(cascade), QStringLiteral("layout6_cascade"));
}

// A read-out belongs to the picture it was read from: once S/V/A has turned
// the active channel into another unit, neither window shows the level read
// before beside the new unit; the next move reads the level in it.
TEST_F(HalfScreen, ReadOutsLeaveWhenTheChannelTurnsIntoAnotherUnit) {
  ChannelType(1) = kelvora::kTypeVibroVelocity;
  ActiveChannel = 1;
  auto* spectr = static_cast<frmViewSpectr*>(BesideTheSignal(ChildView::Spectr));
  frmViewSignal* signal = frmViewSignal::Instance();
  ASSERT_NE(spectr, nullptr);
  ASSERT_NE(signal, nullptr);
  AccountAllAndRefresh(1);
  auto readOut = [&] {
    spectr->pctSpectr_MouseMove(std::lround(8.0 * spectr->State.PlotWidth / ScaleSpectrN), 100);
    signal->pctSignal_MouseMove(0, 0, static_cast<float>(signal->State().PictureWidth / 3),
                                static_cast<float>(signal->State().PictureHeight / 3));
  };
  auto level = [](const KeyedStatusBar* bar) { return bar->Text(QStringLiteral("Level")); };
  auto holdsANumber = [](const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  };
  readOut();
  ASSERT_TRUE(level(spectr->StatusBar1).contains(QStringLiteral("мм/с")))
      << level(spectr->StatusBar1).toStdString();
  ASSERT_TRUE(level(signal->StatusBar1).contains(QStringLiteral("мм/с")))
      << level(signal->StatusBar1).toStdString();

  ConvertVibroSignal(QStringLiteral("S"));
  ASSERT_EQ(ChannelType(1), kelvora::kTypeVibroDisplacement);
  QCoreApplication::processEvents();
  for (const KeyedStatusBar* bar : {spectr->StatusBar1, signal->StatusBar1}) {
    EXPECT_FALSE(bar->Text(QStringLiteral("Dimension")).contains(QStringLiteral("мм/с")))
        << bar->Text(QStringLiteral("Dimension")).toStdString();
    EXPECT_FALSE(holdsANumber(level(bar))) << level(bar).toStdString();
  }
  EXPECT_TRUE(spectr->State.CursorFreqText.isEmpty());

  readOut();
  for (const KeyedStatusBar* bar : {spectr->StatusBar1, signal->StatusBar1}) {
    EXPECT_TRUE(holdsANumber(level(bar))) << level(bar).toStdString();
    EXPECT_FALSE(level(bar).contains(QStringLiteral("мм/с"))) << level(bar).toStdString();
  }
}

}  // namespace
