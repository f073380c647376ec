/*
 * Counts three seconds down in a modal window and leaves the outcome in AutoRecordGo. A 10 ms
 * timer advances one tick count, from which the elapsed time, the bar and the label are all
 * derived. The end of the count, both buttons and Escape go through Finish, while closing the
 * window is settled in closeEvent. Both paths share finished_, so the first outcome stands.
 */
#include "acquisition/frmWaitAutoRecord.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "core/CountdownControls.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"

namespace {

constexpr int kTicksPerSecond = 100;
constexpr int kTickMs = 10;
constexpr int kLastTick = static_cast<int>(frmWaitAutoRecord::kCountdownSeconds) * kTicksPerSecond;

}  // namespace

frmWaitAutoRecord::frmWaitAutoRecord(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmWaitAutoRecord"));
  setWindowTitle(QStringLiteral("Автоматический запуск измерений"));
  setModal(true);

  const CountdownControls c = BuildCountdownControls(this, kLastTick, 0);
  lblInfo = c.lblInfo;
  ProgressBar = c.ProgressBar;
  cmdOK = c.cmdOK;
  cmdCancel = c.cmdCancel;
  lblInfo->setText(QStringLiteral("Автоматический запуск измерений через 30 секунд"));
  lblInfo->setMinimumWidth(420);
  connect(cmdOK, &QPushButton::clicked, this, &frmWaitAutoRecord::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWaitAutoRecord::cmdCancel_Click);

  // Form_Load: the count starts at 0 and the timer runs.
  ElapsedTime = 0;
  TimerAutoRecord = new QTimer(this);
  TimerAutoRecord->setObjectName(QStringLiteral("TimerAutoRecord"));
  TimerAutoRecord->setInterval(kTickMs);
  connect(TimerAutoRecord, &QTimer::timeout, this, &frmWaitAutoRecord::TimerAutoRecord_Timer);
  // The count runs from construction on, so loading the form is what starts it.
  TimerAutoRecord->start();
}

frmWaitAutoRecord::~frmWaitAutoRecord() = default;

QString frmWaitAutoRecord::InfoText(int secondsLeft) {
  return QStringLiteral("Автоматический запуск измерений начнётся через ") + QString::number(secondsLeft) +
         QStringLiteral(" секунд");
}

void frmWaitAutoRecord::TimerAutoRecord_Timer() {
  // The count is of ticks, each taken as 0.01 s.
  if (ticks_ < kLastTick) ++ticks_;
  ElapsedTime = static_cast<double>(ticks_) / kTicksPerSecond;
  ProgressBar->setValue(ticks_);
  // Rounded down: tick 1 leaves 2.99 s and shows 2, tick 201 leaves 0.99 s and shows 0.
  lblInfo->setText(InfoText(static_cast<int>(std::floor(kCountdownSeconds - ElapsedTime))));
  if (ticks_ >= kLastTick) Finish(true);
}

void frmWaitAutoRecord::cmdOK_Click() { Finish(true); }

void frmWaitAutoRecord::cmdCancel_Click() { Finish(false); }

void frmWaitAutoRecord::Finish(bool go) {
  if (finished_) return;
  finished_ = true;
  TimerAutoRecord->stop();
  // Set before done() ends the modal loop, so the answer is in place when ShowModal returns.
  AutoRecordGo = go;
  done(go ? QDialog::Accepted : QDialog::Rejected);
  Unload();
}

void frmWaitAutoRecord::closeEvent(QCloseEvent* event) {
  // Closing the window calls the start off, as Cancel does.
  if (!finished_) {
    // QDialog::closeEvent calls reject() on a visible dialog, which leads back to Finish; the flag
    // set here makes that call return at once.
    finished_ = true;
    TimerAutoRecord->stop();
    AutoRecordGo = false;
  }
  QDialog::closeEvent(event);
  Unload();
}

void frmWaitAutoRecord::reject() { cmdCancel_Click(); }

void ShowWaitAutoRecord() {
  ShowModal(frmWaitAutoRecord::Load());
  frmWaitAutoRecord::Unload();
}
