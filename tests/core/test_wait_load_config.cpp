// The safe-mode countdown: its texts, the count of ticks, OK, Cancel (which
// resets the store) and closing it any other way; and a screenshot.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/frmWaitLoadConfig.h"
#include "core/modDialogs.h"
#include "model/modRegistry.h"
#include "support/DrawingKit.h"

namespace {

// Closing the window only queues its deletion, and these tests run no event loop of their own to
// carry it out. After this call, a pointer to an unloaded window must not be used.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Seconds are whole and the line breaks are \r\n, because the tests compare the label's text
// exactly.
QString Expected(int seconds) {
  return QStringLiteral(
             "Последний раз программа была завершена не корректно, возможно необходима загрузка программы в "
             "защищенном режиме.\r\n"
             "Нажмите \"ОК\" для загрузки программы с пользовательскими настройками или\r\n"
             "\"Отмена\" для загрузки программы в защищенном режиме.\r\n"
             "\r\n"
             "Через ") +
         QString::number(seconds) +
         QStringLiteral(" секунд программа загрузится с пользовательскими настройками.");
}

// Each test gets a settings store in its own temporary folder, so that Cancel's reset cannot touch
// the store named by the environment before.
class Countdown : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_SETTINGS");
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    // The two entries tell a reset from no reset: Cancel drops the station but keeps the recent
    // file.
    SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Северная"));
    SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a.klv"));
  }
  void TearDown() override {
    // Also runs when the test has already closed the window, and does nothing then.
    frmWaitLoadConfig::Unload();
    FlushDeletes();
    FlushSettings();  // the store's file is whole before its folder goes
    qputenv("KELVORA_SETTINGS", saved_);
  }
  static bool StoreUntouched() {
    return GetSetting(QStringLiteral("Config"), QStringLiteral("Station")) == QStringLiteral("Северная");
  }

  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace

TEST_F(Countdown, OpensEmptyAndCountsTicks) {
  frmWaitLoadConfig* w = frmWaitLoadConfig::Load();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Загрузка конфигурации"));
  EXPECT_EQ(w->cmdOK->text(), QStringLiteral("OK"));
  EXPECT_EQ(w->cmdCancel->text(), QStringLiteral("Отмена"));
  EXPECT_TRUE(w->lblInfo->text().isEmpty());
  EXPECT_EQ(w->ProgressBar->value(), 0);
  EXPECT_EQ(w->ElapsedTime, 0.0);
  EXPECT_TRUE(w->TimerAutoConfig->isActive());
  EXPECT_EQ(w->TimerAutoConfig->interval(), 10);

  // The slot is called directly, so the count is exact and no real time passes. One tick adds 0.01
  // s; 30 - 0.01 = 29.99 is shown as 29, cut and not rounded.
  w->TimerAutoConfig_Timer();
  EXPECT_DOUBLE_EQ(w->ElapsedTime, 0.01);
  EXPECT_EQ(w->lblInfo->text(), Expected(29));
  EXPECT_EQ(w->ProgressBar->value(), 1);

  // 29.99 s: 0 seconds left, still open.
  for (int i = 2; i <= 2999; ++i) w->TimerAutoConfig_Timer();
  EXPECT_EQ(w->lblInfo->text(), Expected(0));
  EXPECT_EQ(frmWaitLoadConfig::Instance(), w);
  // The 3000th tick: 30 s, the window closes as with OK.
  w->TimerAutoConfig_Timer();
  // The window is already unloaded here, yet w can still be read because its deletion is only
  // queued. A FlushDeletes before these checks would leave w dangling.
  EXPECT_DOUBLE_EQ(w->ElapsedTime, 30.0);
  EXPECT_EQ(w->ProgressBar->value(), w->ProgressBar->maximum());
  EXPECT_EQ(w->lblInfo->text(), Expected(0));
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  EXPECT_FALSE(w->TimerAutoConfig->isActive());
  EXPECT_TRUE(StoreUntouched());
}

TEST_F(Countdown, OkKeepsTheStoredSettings) {
  dialogs::Script::PushModal([](QDialog* d) {
    auto* w = static_cast<frmWaitLoadConfig*>(d);
    // 500 ticks are 5 s, well short of 30, so it is the button that closes the window and not the
    // countdown.
    for (int i = 0; i < 500; ++i) w->TimerAutoConfig_Timer();
    w->cmdOK->click();
  });
  EXPECT_EQ(ShowModal(frmWaitLoadConfig::Load()), QDialog::Accepted);
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  EXPECT_TRUE(StoreUntouched());
}

TEST_F(Countdown, CancelResetsTheStoreFirst) {
  dialogs::Script::PushModal([](QDialog* d) { static_cast<frmWaitLoadConfig*>(d)->cmdCancel->click(); });
  ShowModal(frmWaitLoadConfig::Load());
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  EXPECT_FALSE(StoreUntouched());
  // The reset is selective: the recent file survives, and the active channel reads 1 although the
  // fixture never stored it.
  EXPECT_EQ(GetSetting(QStringLiteral("Recent"), QStringLiteral("1")), QStringLiteral("/data/a.klv"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Active1")), QStringLiteral("1"));
}

TEST_F(Countdown, ClosingOrEscapeIsLikeOk) {
  frmWaitLoadConfig* w = frmWaitLoadConfig::Load();
  w->show();
  w->close();
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  // Deletes the first window before w is pointed at a second one.
  FlushDeletes();
  w = frmWaitLoadConfig::Load();
  w->show();
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  EXPECT_TRUE(StoreUntouched());
}

TEST_F(Countdown, Screenshot) {
  drawing::UsePinnedFont();
  frmWaitLoadConfig* w = frmWaitLoadConfig::Load();
  // 1234 ticks are 12.34 s, so the picture shows an open window with 17 seconds left, the same on
  // each run.
  for (int i = 0; i < 1234; ++i) w->TimerAutoConfig_Timer();
  w->adjustSize();
  EXPECT_FALSE(drawing::SaveScreenshot(w, QStringLiteral("frmWaitLoadConfig")).isEmpty());
}
