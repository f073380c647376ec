#include "acquisition/frmServiceStationaryMode.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Kelvora.h"
#include "acquisition/modError.h"
#include "acquisition/modRecord.h"
#include "acquisition/modRecordFrames.h"
#include "compute/modAccount.h"
#include "core/TextSizes.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "core/modRecordChecks.h"
#include "core/modRefresh.h"
#include "core/ShownComputations.h"
#include "model/modFormat.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"

namespace {

const QString kStart = QStringLiteral("Старт");
const QString kStop = QStringLiteral("Стоп");

void SaveRecordFlag(bool on) {
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Record"),
              on ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace

frmServiceStationaryMode::frmServiceStationaryMode(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmServiceStationaryMode"));
  setWindowTitle(QStringLiteral("Стационарный режим"));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);

  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  txtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtInfo->setMinimumWidth(400);

  cmdStartStop = new QPushButton(kStart, this);
  cmdStartStop->setObjectName(QStringLiteral("cmdStartStop"));
  cmdStartStop->setMinimumWidth(100);
  connect(cmdStartStop, &QPushButton::clicked, this, &frmServiceStationaryMode::cmdStartStop_Click);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdStartStop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtInfo, 1);
  layout->addLayout(buttons);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, &frmServiceStationaryMode::Timer1_Timer);

  // Form_Load
  txtInfo->setPlainText(InfoText());
  FitTextBoxToText(txtInfo);  // the whole text, at any font
}

frmServiceStationaryMode::~frmServiceStationaryMode() = default;

QString frmServiceStationaryMode::InfoText() {
  return QStringLiteral(
      "При включении стационарного режима обработка данных производится в фоновом режиме и не отображаются в "
      "соотвествующих окнах и полях. Данные после обработки транслируются в файл настроек.");
}

bool frmServiceStationaryMode::Running() const { return cmdStartStop->text() != kStart; }

void frmServiceStationaryMode::cmdStartStop_Click() {
  if (cmdStartStop->text() == kStart)
    Start();
  else
    Stop();
}

void frmServiceStationaryMode::HoldMainWindow(bool hold) {
  const Qt::WindowModality modality = hold ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() == modality) return;
  // A shown window takes a new modality when it is shown again; it is
  // shown again where it stood (a window shown anew may be placed anew).
  const bool shown = isVisible();
  const QPoint at = pos();
  if (shown) hide();
  setWindowModality(modality);
  if (shown) {
    move(at);
    show();
    move(at);
  }
}

void frmServiceStationaryMode::Start() {
  // The mode holds the record and the files from its start to its stop:
  // not beside a measurement or a report (the window stays usable beside
  // the main window while the mode is stopped).
  hold_.emplace(RecordHolder::StationaryMode, windowTitle());
  if (!hold_->Taken()) {
    hold_.reset();
    return;
  }
  // The stream overwrites the record in memory.
  if (!ContinueWithoutSaving()) {
    hold_.reset();
    return;
  }
  CountChannelsOn();
  // The stream runs as the set-up says (the record in memory may be
  // described otherwise: a recording's last block, a measurement's rate).
  const RecordingSetup recordLabels = RecordingSetup::FromGlobals();
  const std::int32_t recordRate = FreqDesc;
  PutStartSetupInGlobals();
  const std::int32_t rc = KelvoraCall<decltype(StartPotok)>(
      "StartPotok", std::int32_t{-1}, ChannelsOnCount, ChannelOn.data(), ChannelType.data(),
      ChannelVolume.data(), SignalDataN, &FreqDescR, MonitorBlockFrames(), std::int32_t{InputMode},
      std::int32_t{SynchroAdType}, std::int32_t{SynchroAdMode}, std::int32_t{SynchroAdChannel},
      std::int32_t{SynchroAdPorog}, reinterpret_cast<char*>(ModuleSerialBytes.data()), ChannelDifferential);
  if (rc != 0) {
    recordLabels.PutInGlobals();
    FreqDesc = recordRate;
    hold_.reset();
    if (rc > 0) OutErrorE140(rc);
    return;
  }
  frames_ = MonitorFrames{};
  // The record becomes one in memory at the rate the module runs; the
  // set-up stays as the engineer left it (its kind, the rate asked for).
  TakeRecordInMemory();
  if (ViewBegin < 1 || ViewEnd > SignalDataN || ViewBegin > ViewEnd) {
    ViewBegin = 1;
    ViewEnd = SignalDataN;
  }
  // Every frame of the buffer is the stream's once the history is full;
  // until then the computations read only the frames it has filled.
  SetSignalDataNRecorded(SignalDataN);
  SetMeasuredFrames(0);
  FreqDesc = FreqDescR;
  StepDesc = SignalDataN > 0 ? static_cast<double>(FreqDescR) / SignalDataN : 0.0;
  RecordDateTime = CurrentDateTime();
  SaveRecordFlag(true);
  cmdStartStop->setText(kStop);
  HoldMainWindow(true);
  Timer1->start(1);
}

void frmServiceStationaryMode::Stop() {
  Timer1->stop();
  const std::int32_t rc = StopMonitorStream(frames_);
  if (rc != 0) {
    // The running look stays; pressing the button again repeats the stop.
    OutErrorE140(rc);
    return;
  }
  Stopped();
}

void frmServiceStationaryMode::Stopped() {
  SaveRecordFlag(false);
  DeleteChannelParameterKeys();
  cmdStartStop->setText(kStart);
  // Nothing runs: the main window can be used again.
  HoldMainWindow(false);
  // The monitored frames are the record in memory now, not saved anywhere.
  if (FreqDescR > 0) RecordDateTime += static_cast<double>(SamplesDone) / FreqDescR / 86400.0;
  SamplesDone = 0;
  RecordReplaced(DataSaveAfter::Unsaved);
  // The status bar names the record's time, the mode's now.
  Host().RefreshStatusBar();
  // The record and the files are free again once the stream is the record.
  hold_.reset();
  AccountAllAndRefresh(1);
}

void frmServiceStationaryMode::Timer1_Timer() {
  if (inTick_ || !Timer1->isActive()) return;
  if (SignalDataN <= 0 || FreqDesc <= 0) return;
  inTick_ = true;
  const bool copied = CopyNewMonitorFrames(frames_);
  if (copied) {
    SamplesDone = frames_.scrolled;
    CheckRecordWarnings();
    if (StatusFilterBienie) FilterRunoutSignals(false);
  }
  inTick_ = false;
  if (frames_.threadCode != 0) {
    // The stream died (the module went away, a read failed): the mode ends.
    Timer1->stop();
    StopMonitorStream(frames_);
    OutErrorE140(frames_.threadCode);
    Stopped();
  }
}

void frmServiceStationaryMode::closeEvent(QCloseEvent* event) {
  // Refused silently while the mode runs.
  if (Running()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void frmServiceStationaryMode::reject() {
  if (Running()) return;
  QDialog::reject();
}

void mnuServiceStationaryMode_Click() {
  frmServiceStationaryMode* w = frmServiceStationaryMode::Load();
  if (!w->isVisible()) w->show();
  w->raise();
  w->activateWindow();
}
