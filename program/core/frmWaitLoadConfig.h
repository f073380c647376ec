// The safe-mode countdown: after a run that did not end normally (and at
// the very first start) the start-up shows it modally before any stored
// setting is loaded. OK, or 30 seconds of waiting, starts with the stored
// settings; "Отмена" first returns the store to its factory settings.
#pragma once

#include <QDialog>

#include "core/FormHost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class frmWaitLoadConfig : public QDialog, public SingleForm<frmWaitLoadConfig> {
  Q_OBJECT
  friend class SingleForm<frmWaitLoadConfig>;

 public:
  // Seconds counted so far: 0 at load, 0.01 more per tick, at most 30.
  double ElapsedTime = 0;
  static constexpr double kCountdownSeconds = 30.0;

  QLabel* lblInfo = nullptr;
  // In hundredths of a second, 0..3000 (the bar moves with every tick).
  QProgressBar* ProgressBar = nullptr;
  QTimer* TimerAutoConfig = nullptr;  // 10 ms, started at load
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // One tick of the countdown; at 30 seconds the window closes as with OK.
  void TimerAutoConfig_Timer();
  void cmdOK_Click();
  void cmdCancel_Click();

  // The text of lblInfo with whole seconds left.
  static QString InfoText(int secondsLeft);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  explicit frmWaitLoadConfig(QWidget* owner);
  ~frmWaitLoadConfig() override;
  int ticks_ = 0;
};
