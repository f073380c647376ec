// The automatic start: the countdown window, and the main window's retries
// that it leads to (with and without a module, OK and Cancel).
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "acq_fixture.h"
#include "acquisition/frmWaitAutoRecord.h"
#include "core/modServices.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "support/DrawingKit.h"

using namespace acqfixture;

namespace {

// Tests the automatic start in two halves: the countdown window, which ends by setting or clearing
// AutoRecordGo, and the main window's timer, which reads that flag to decide whether to try a
// start. Timer handlers are called by hand, so seconds of ticks pass at once, and modal dialogs
// are driven by a function queued before they open. The second fixture, AutoStart, sets the flag
// itself and can therefore test the retries without a countdown.
class WaitAutoRecord : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    drawing::UsePinnedFont();
    // Starting from false means a true value afterwards was set by the countdown.
    AutoRecordGo = false;
  }
};

// Runs the countdown through the dialog seam, driven by `drive`.
int RunCountdown(std::function<void(frmWaitAutoRecord*)> drive) {
  // Queued before the window is shown, because the show call is modal and the driver has to be
  // waiting for it. The cast relies on the next modal dialog being the countdown window.
  dialogs::Script::PushModal([drive](QDialog* d) { drive(static_cast<frmWaitAutoRecord*>(d)); });
  ShowWaitAutoRecord();
  FlushDeletes();
  return frmWaitAutoRecord::IsLoaded() ? -1 : 0;
}

TEST_F(WaitAutoRecord, CountsDownThreeSecondsThenGoes) {
  std::vector<QString> texts;
  RunCountdown([&](frmWaitAutoRecord* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Автоматический запуск измерений"));
    EXPECT_TRUE(w->TimerAutoRecord->isActive());
    // 10 ms a tick makes 300 ticks the three seconds.
    EXPECT_EQ(w->TimerAutoRecord->interval(), 10);
    for (int tick = 1; tick <= 300; ++tick) {
      w->TimerAutoRecord_Timer();
      // The samples lie on both sides of each change. The seconds left are cut to whole ones: tick
      // 1 leaves 2.99 and shows 2, tick 100 leaves 2.00 and still shows 2, tick 101 leaves 1.99
      // and shows 1.
      if (tick == 1 || tick == 100 || tick == 101 || tick == 200 || tick == 201 || tick == 299)
        texts.push_back(w->lblInfo->text());
      if (tick == 150) {
        EXPECT_EQ(w->ProgressBar->value(), 150);
        EXPECT_DOUBLE_EQ(w->ElapsedTime, 1.5);
        drawing::SaveScreenshot(w, QStringLiteral("frmWaitAutoRecord"));
      }
    }
  });
  const QString base = QStringLiteral("Автоматический запуск измерений начнётся через ");
  const std::vector<QString> expected = {base + "2 секунд", base + "2 секунд", base + "1 секунд",
                                         base + "1 секунд", base + "0 секунд", base + "0 секунд"};
  EXPECT_EQ(texts, expected);
  EXPECT_TRUE(AutoRecordGo);
  EXPECT_FALSE(frmWaitAutoRecord::IsLoaded());
}

TEST_F(WaitAutoRecord, OkGoesAtOnceCancelAndCloseCallItOff) {
  RunCountdown([](frmWaitAutoRecord* w) { w->cmdOK->click(); });
  EXPECT_TRUE(AutoRecordGo);
  // The flag is still true from the OK run, so a false value here is the cancel's doing.
  RunCountdown([](frmWaitAutoRecord* w) { w->cmdCancel->click(); });
  EXPECT_FALSE(AutoRecordGo);
  // Cancel left it false, so it is raised again to show that closing the window clears it too.
  AutoRecordGo = true;
  RunCountdown([](frmWaitAutoRecord* w) { w->close(); });
  EXPECT_FALSE(AutoRecordGo);
}

// With the main window: its load step shows the countdown, then its timer
// tries the start once a second.
class AutoStart : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    mainfixture::MainWindowTest::SetUp();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    InstallAcquisitionCommands();
    SetChannels(3);
    ModeRec = 1;
    FreqDescR = 1000;
    SignalDataN = 4096;
    BlockSizeRealTime = 512;
    DataSave = true;
    TakeGlobalsAsSetup();
    // As if the countdown had ended with a start. A test of the cancelled case sets it back to
    // false.
    AutoRecordGo = true;
    AutoRecordTicks = 0;
  }
  void TearDown() override {
    EndAnyRun();
    // The timer belongs to the main window, so it is stopped before the base TearDown runs.
    main->TimerRunAutoRecord->stop();
    mainfixture::MainWindowTest::TearDown();
  }
};

TEST_F(AutoStart, RetriesEverySecondUntilTheModuleAnswers) {
  {
    SimModule none("Slot=none\n");
    // The timer runs so that its active state can be checked, but the attempts come from the
    // direct calls below.
    main->TimerRunAutoRecord->start(1000);
    for (int i = 1; i <= 3; ++i) main->TimerRunAutoRecord_Timer();
    EXPECT_EQ(Boxes().size(), 3u);  // the module-missing box each time
    EXPECT_TRUE(main->TimerRunAutoRecord->isActive());
    EXPECT_FALSE(Checked(mnuFileRecord));
  }
  // The module-less simulator went out of scope at the brace above, so this is as if a module had
  // been plugged in between two attempts.
  SimModule sim(kCounter);
  main->TimerRunAutoRecord_Timer();
  EXPECT_TRUE(Checked(mnuFileRecord));
  EXPECT_FALSE(main->TimerRunAutoRecord->isActive());  // no further attempt
  // Three failed attempts and the successful one.
  EXPECT_EQ(AutoRecordTicks, 4);
}

TEST_F(AutoStart, TheRetriesPauseDuringAnAttempt) {
  SimModule none("Slot=none\n");
  main->TimerRunAutoRecord->start(1000);
  // Starts as true, so the test also fails if the observed call is not made at all.
  bool activeDuringAttempt = true;
  SetExportCallObserver([&](const char* name) {
    if (std::string(name) == "ReadRevisionADC") activeDuringAttempt = main->TimerRunAutoRecord->isActive();
  });
  main->TimerRunAutoRecord_Timer();
  // The observer refers to a local variable, so it is removed before the function ends.
  SetExportCallObserver({});
  EXPECT_FALSE(activeDuringAttempt);
  EXPECT_TRUE(main->TimerRunAutoRecord->isActive());
}

TEST_F(AutoStart, CancelledCountdownTriesNothing) {
  SimModule sim(kCounter);
  AutoRecordGo = false;
  main->TimerRunAutoRecord->start(1000);
  // Several ticks, since a cancelled start must neither try later nor leave the timer running.
  for (int i = 1; i <= 10; ++i) main->TimerRunAutoRecord_Timer();
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(main->TimerRunAutoRecord->isActive());
}

TEST_F(AutoStart, TheRecordButtonFollowsTheRun) {
  SimModule sim(kCounter);
  AutoRecordGo = false;
  Trigger(tbRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_TRUE(Action(tbRecord)->isChecked());
  EXPECT_EQ(Action(tbRecord)->toolTip(), QStringLiteral("Останов измерений"));
  // The end takes two steps: the click unchecks the menu item at once and disables the button, and
  // the next record tick finishes the run and enables it again. A new start cannot be clicked in
  // between.
  Trigger(tbRecord);  // the end request
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_FALSE(Enabled(tbRecord));
  TimerRecord_Timer();
  EXPECT_TRUE(Enabled(tbRecord));
  EXPECT_FALSE(Action(tbRecord)->isChecked());
  EXPECT_EQ(Action(tbRecord)->toolTip(), QStringLiteral("Пуск измерений"));
  EXPECT_TRUE(Enabled(mnuServiceStationaryMode));
  // No module: the button the click pressed comes back up.
  SimModule none("Slot=none\n");
  Trigger(tbRecord);
  // The click itself checks the button, so a failed start has to uncheck it explicitly.
  EXPECT_FALSE(Action(tbRecord)->isChecked());
  EXPECT_FALSE(Checked(mnuFileRecord));
}

TEST_F(AutoStart, TheLoadStepShowsTheCountdown) {
  // Tested before the call below, because calling an empty hook would throw.
  EXPECT_TRUE(static_cast<bool>(ServicesFromAbove().ShowWaitAutoRecord));
  dialogs::Script::PushModal([](QDialog* d) { static_cast<frmWaitAutoRecord*>(d)->cmdOK_Click(); });
  ServicesFromAbove().ShowWaitAutoRecord();
  EXPECT_TRUE(AutoRecordGo);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, QStringLiteral("frmWaitAutoRecord"));
}

}  // namespace
