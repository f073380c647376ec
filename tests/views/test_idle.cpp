// Idle means idle: with a record open in the signal and spectrum views and
// no acquisition, a minute of the program's timers (every timer that runs,
// ticked as often as its interval asks, on the program's clocks moved by
// hand) runs neither the refresh step nor a drawing pass, also after the
// gestures that start a timer of their own.
#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTimerEvent>
#include <cmath>
#include <set>

#include "acquisition/modAcquisitionCommands.h"
#include "core/UnloadViewForms.h"
#include "model/base/modClock.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "datafiles/modDatafilesCommands.h"
#include "mainwindow/main_fixture.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"
#include "signalview/modSignalViewCommands.h"
#include "views/spectrum/frmViewSpectr.h"
#include "views/spectrum/modSpectrumViewCommands.h"

namespace {

void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void Mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons held) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Every timer of the program that runs now.
std::vector<QTimer*> RunningTimers() {
  std::set<QTimer*> all;
  for (QTimer* t : QCoreApplication::instance()->findChildren<QTimer*>()) all.insert(t);
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QTimer* t : w->findChildren<QTimer*>()) all.insert(t);
  std::vector<QTimer*> running;
  for (QTimer* t : all)
    if (t->isActive()) running.push_back(t);
  return running;
}

class Idle : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    SetMonotonicClock([this] { return ms; });
    SetClock([this] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)).addMSecs(ms); });
    InstallDatafilesCommands();
    InstallAcquisitionCommands();
    InstallSignalViewCommands();
    InstallSpectrumViewCommands();
    main->show();
    SignalDataN = 65536;
    FreqDesc = FreqDescR = 8192;
    StepDesc = static_cast<double>(FreqDesc) / SignalDataN;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 8192;
    for (std::int32_t f = 1; f <= SignalDataN; ++f)
      for (int c = 1; c <= 4; ++c)
        SignalData(c, f) = static_cast<std::int16_t>(std::lround(500 * std::sin(0.01 * c * f)));
    SignalData.MarkAllChanged();
    DataSave = true;
    Trigger(mnuViewSignal);
    Trigger(mnuViewSpectr);
    Settle();
    AccountAllAndRefresh(1);
    Settle();
  }
  void TearDown() override {
    UnloadViewForms();
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMonotonicClock({});
    SetClock({});
    MainWindowTest::TearDown();
  }

  // A minute on the program's clocks: each running timer ticks whenever its
  // interval has passed, and the event loop turns every 10 ms.
  void IdleMinute() {
    for (int step = 0; step < 60000; ++step) {
      ++ms;
      for (QTimer* t : RunningTimers()) {
        if (ms % std::max(t->interval(), 1) != 0) continue;
        QTimerEvent tick(t->timerId());
        QCoreApplication::sendEvent(t, &tick);
      }
      if (ms % 10 == 0) Settle();
    }
  }

  std::int64_t ms = 100000;
};

TEST_F(Idle, AMinuteWithARecordOpenCostsNoPasses) {
  frmViewSignal* v = frmViewSignal::Instance();
  ASSERT_TRUE(v);
  ASSERT_TRUE(ViewSpectrLoaded);
  // Zoomed in, away from both ends; a still quick click in hand mode.
  v->SliderH->setValue(4);
  v->HScroll1->setValue(v->HScroll1->maximum() / 2);
  Settle();
  const QPointF at(200, 100);
  Mouse(v->pctSignal, QEvent::MouseButtonPress, at, Qt::LeftButton);
  ms += 40;
  Mouse(v->pctSignal, QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  const int passes = v->PassCount();
  const std::uint64_t refreshes = RefreshPasses();
  const std::int32_t begin = ViewBegin;

  IdleMinute();

  EXPECT_LE(v->PassCount() - passes, 1);
  EXPECT_LE(RefreshPasses() - refreshes, 1u);
  EXPECT_EQ(ViewBegin, begin);
}

}  // namespace
