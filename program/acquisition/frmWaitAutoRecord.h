// "Автоматический запуск измерений": the modal countdown at the end of the main window's load when
// RecordAuto is on; after 3 s or OK AutoRecordGo is True, "Отмена" sets it False.
#pragma once

#include <QDialog>

#include "core/FormHost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class frmWaitAutoRecord : public QDialog, public SingleForm<frmWaitAutoRecord> {
  Q_OBJECT
  friend class SingleForm<frmWaitAutoRecord>;

 public:
  static constexpr double kCountdownSeconds = 3.0;
  // Seconds counted: 0 at load, 0.01 more per tick, at most 3.
  double ElapsedTime = 0;

  QLabel* lblInfo = nullptr;
  QProgressBar* ProgressBar = nullptr;  // hundredths of a second, 0..300
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QTimer* TimerAutoRecord = nullptr;  // 10 ms

  void TimerAutoRecord_Timer();
  void cmdOK_Click();
  void cmdCancel_Click();

  // The text of lblInfo with the whole seconds left.
  static QString InfoText(int secondsLeft);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  explicit frmWaitAutoRecord(QWidget* owner);
  ~frmWaitAutoRecord() override;
  void Finish(bool go);
  int ticks_ = 0;
  bool finished_ = false;
};

// Shows the countdown modally, owned by the main window (the main window's
// load step calls it through its service slot).
void ShowWaitAutoRecord();
