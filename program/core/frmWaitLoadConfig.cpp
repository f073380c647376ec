#include "core/frmWaitLoadConfig.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "core/CountdownControls.h"
#include "core/modConfig.h"

namespace {

constexpr int kTicksPerSecond = 100;
constexpr int kTickMs = 10;

}  // namespace

frmWaitLoadConfig::frmWaitLoadConfig(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmWaitLoadConfig"));
  setWindowTitle(QStringLiteral("Загрузка конфигурации"));
  setModal(true);

  const CountdownControls c =
      BuildCountdownControls(this, static_cast<int>(kCountdownSeconds) * kTicksPerSecond, 1);
  lblInfo = c.lblInfo;
  ProgressBar = c.ProgressBar;
  cmdOK = c.cmdOK;
  cmdCancel = c.cmdCancel;
  lblInfo->setWordWrap(true);
  lblInfo->setMinimumSize(540, 120);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(cmdOK, &QPushButton::clicked, this, &frmWaitLoadConfig::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWaitLoadConfig::cmdCancel_Click);

  // Form_Load: the count starts at 0 and the timer runs.
  ElapsedTime = 0;
  TimerAutoConfig = new QTimer(this);
  TimerAutoConfig->setObjectName(QStringLiteral("TimerAutoConfig"));
  TimerAutoConfig->setInterval(kTickMs);
  connect(TimerAutoConfig, &QTimer::timeout, this, &frmWaitLoadConfig::TimerAutoConfig_Timer);
  TimerAutoConfig->start();
}

frmWaitLoadConfig::~frmWaitLoadConfig() = default;

QString frmWaitLoadConfig::InfoText(int secondsLeft) {
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral(
             "Последний раз программа была завершена не корректно, возможно необходима загрузка "
             "программы в защищенном режиме.") +
         crlf + QStringLiteral("Нажмите \"ОК\" для загрузки программы с пользовательскими настройками или") +
         crlf + QStringLiteral("\"Отмена\" для загрузки программы в защищенном режиме.") + crlf + crlf +
         QStringLiteral("Через ") + QString::number(secondsLeft) +
         QStringLiteral(" секунд программа загрузится с пользовательскими настройками.");
}

void frmWaitLoadConfig::TimerAutoConfig_Timer() {
  // The count is of ticks, each taken as 0.01 s; the clock is not looked at.
  const int last = static_cast<int>(kCountdownSeconds) * kTicksPerSecond;
  if (ticks_ < last) ++ticks_;
  ElapsedTime = static_cast<double>(ticks_) / kTicksPerSecond;
  ProgressBar->setValue(ticks_);
  lblInfo->setText(InfoText(static_cast<int>(std::floor(kCountdownSeconds - ElapsedTime))));
  if (ticks_ >= last) cmdOK_Click();
}

void frmWaitLoadConfig::cmdOK_Click() {
  TimerAutoConfig->stop();
  done(QDialog::Accepted);
  Unload();
}

void frmWaitLoadConfig::cmdCancel_Click() {
  TimerAutoConfig->stop();
  // Safe mode: the settings the start-up then loads are the defaults.
  ResetConfigReg();
  done(QDialog::Rejected);
  Unload();
}

void frmWaitLoadConfig::closeEvent(QCloseEvent* event) {
  // Closed any other way: like OK, nothing is deleted.
  TimerAutoConfig->stop();
  QDialog::closeEvent(event);
  Unload();
}

void frmWaitLoadConfig::reject() {
  // Escape closes the window like OK; only the Cancel button resets.
  cmdOK_Click();
}
