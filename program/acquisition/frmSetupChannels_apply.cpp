// The channel setup dialog: apply (every check before any store), OK,
// cancel and reset.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <cmath>

#include "acquisition/SetupChannelsRules.h"
#include "acquisition/frmSetupChannels.h"
#include "common/rounding.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRecordChecks.h"
#include "core/modRefresh.h"
#include "core/modResponsive.h"
#include "datafiles/modFile.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

using namespace setupchannels;
using formhost::Changed;

namespace {

const QString kTitle = QStringLiteral("Настройка каналов");

void Refuse(const QString& message) {
  TurnEventLoop();
  MsgBox(message, vbExclamation, kTitle);
}

// A typed coefficient or zero: a number that single precision can hold
// (a value that would be stored as 0 or as an infinity is no value).
bool ParseSingle(const QString& text, double& value) {
  double v = 0;
  if (!frmSetupChannels::TextToDouble(text, v)) return false;
  const float f = static_cast<float>(v);
  if (!std::isfinite(f) || (v != 0 && f == 0)) return false;
  value = v;
  return true;
}

}  // namespace

void frmSetupChannels::cmdApply_Click() {
  ApplyDone = false;
  if (!origin_.CheckBeforeStore(windowTitle())) return;
  if (!formhost::ConfirmTypedOver(this, windowTitle())) return;

  // Every check first: nothing is stored unless all pass.
  bool anyOn = false, badValue = false, twoMarkers = false, markerSeen = false;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (!chkChannel(n)->isChecked()) continue;
    anyOn = true;
    double v = 0;
    if (!ParseSingle(txtKu(n)->text(), v) || v == 0) badValue = true;
    if (txtZero(n)->isVisibleTo(this) && !ParseSingle(txtZero(n)->text(), v)) badValue = true;
    if (cmbChannel(n)->currentIndex() == 3) {
      if (markerSeen) twoMarkers = true;
      markerSeen = true;
    }
  }
  if (!anyOn) return Refuse(QStringLiteral("Отключение всех каналов недопустимо!"));
  if (badValue) return Refuse(QStringLiteral("Некорректное значение Кпр или нуля канала!"));
  if (twoMarkers) return Refuse(QStringLiteral("Недопустимо включение нескольких отметчиков!"));
  // The module takes thresholds of -8192..8191 codes.
  double porog = 0;
  if (!TextToDouble(txtSynchroAdPorog->text(), porog) || kelvora::RoundHalfEven(porog) < kSynchroPorogMin ||
      kelvora::RoundHalfEven(porog) > kSynchroPorogMax)
    return Refuse(QStringLiteral("Некорректное значение порога синхронизации!"));

  // The channels on say which channels the record holds. Over a record that
  // no file holds (a measurement not saved yet) another set would drop
  // measured channels from its Save, or add ones never measured: the
  // engineer is asked first, and the record is cleared.
  bool otherChannels = false;
  for (int n = 1; n <= kChannelCount; ++n)
    if (Changed(chkChannel(n)) && chkChannel(n)->isChecked() != (ChannelOn(n) == 1)) otherChannels = true;
  const bool clear = otherChannels && !DataSave && RecordFilePath.isEmpty();
  if (clear && AskToDiscard(QStringLiteral("Запись в памяти не сохранена в файл, а набор включенных каналов "
                                           "изменен. Запись будет очищена. Продолжить?"),
                            windowTitle()) != vbYes)
    return;

  // Only the fields changed in the window are stored: what the record holds
  // otherwise stays as it is now, whatever the window loaded.
  for (int n = 1; n <= kChannelCount; ++n) {
    const bool on = chkChannel(n)->isChecked();
    if (Changed(chkChannel(n))) {
      ChannelOn(n) = on ? 1 : 0;
      if (!on) ChannelActive(n) = 0;
    }
    const std::int32_t type = cmbChannel(n)->currentIndex();
    const bool typeChanged = Changed(cmbChannel(n));
    if (typeChanged) ChannelType(n) = type;
    if (Changed(cmbPlace(n))) ChannelPlace(n) = cmbPlace(n)->currentText().trimmed();
    if (Changed(cmbDirect(n))) ChannelDirect(n) = cmbDirect(n)->currentText().trimmed();
    const bool zeroShown = txtZero(n)->isVisibleTo(this);
    const bool kuChanged = Changed(txtKu(n)) || (typeChanged && type == 3);
    if (on) {
      if (kuChanged) {
        double ku = 1;
        if (type != 3) ParseSingle(txtKu(n)->text(), ku);
        ChannelKu(n) = static_cast<float>(ku);
      }
      // A runout zero is the begin point in µm: back to a code with the
      // coefficient just stored.
      double z = 0;
      if (zeroShown && (Changed(txtZero(n)) || typeChanged || (type == 0 && kuChanged)) &&
          ParseSingle(txtZero(n)->text(), z)) {
        if (type == 0)
          ChannelKS(n) = static_cast<float>(static_cast<double>(ChannelKu(n)) * z / 1.25);
        else
          ChannelZero(n) = static_cast<float>(z);
      }
    }
    if (Changed(txtF(n)) || typeChanged)
      ChannelF(n) = txtF(n)->isVisibleTo(this) ? txtF(n)->text().trimmed().toLower() : QString();
    if (Changed(cmbVolume(n))) ChannelVolume(n) = cmbVolume(n)->currentIndex();
    if (Changed(txtSensorName(n))) ChannelSensorName(n) = txtSensorName(n)->text().trimmed();
    EncodeChannelInColor(n);
  }
  if (Changed(chkChannelDifferential)) ChannelDifferential = chkChannelDifferential->isChecked() ? 1 : 0;

  CountChannelsOn();
  EnsureActiveChannel();
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelActive(n) != 0) {
      ActiveChannel = n;
      break;
    }
  CheckChannelSetSamplingFrequency();

  if (Changed(cmbInputMode)) InputMode = static_cast<std::int16_t>(cmbInputMode->currentIndex());
  if (Changed(cmbSynchroAdType)) SynchroAdType = static_cast<std::int16_t>(cmbSynchroAdType->currentIndex());
  if (Changed(cmbSynchroAdMode)) SynchroAdMode = static_cast<std::int16_t>(cmbSynchroAdMode->currentIndex());
  if (Changed(cmbSynchroAdChannel))
    SynchroAdChannel = static_cast<std::int16_t>(cmbSynchroAdChannel->currentIndex() + 1);
  if (Changed(txtSynchroAdPorog)) SynchroAdPorog = kelvora::CInt(porog);
  formhost::TakeLoaded(this);

  const int k = ImageCombo1->currentIndex() >= 0 ? ImageCombo1->currentIndex() + 1 : 1;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ColorCombo"), QString::number(k));
  SaveConfigReg();
  if (clear) ClearRecordInMemory();
  for (int n = 1; n <= kChannelCount; ++n) {
    SavedColor(n) = MineColor(n) = ChannelColor(n);
    SavedKu(n) = MineKu(n) = ChannelKu(n);
    SavedKS(n) = MineKS(n) = ChannelKS(n);
  }
  formhost::FollowAfterStore(this);

  Host().RefreshToolbarChannels();
  Host().RefreshToolbarMainMenu();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
  // A cleared record holds nothing to save.
  if (!clear) MarkRecordUnsaved();
  ApplyDone = true;
}

void frmSetupChannels::cmdOK_Click() {
  cmdApply_Click();
  if (ApplyDone) Unload();
}

void frmSetupChannels::cmdCancel_Click() {
  RestoreChannelValues();
  Unload();
}

void frmSetupChannels::cmdReset_Click() {
  // It writes the colours at once: not into a running measurement's record
  // or a report's.
  if (RefuseWhileHeld(windowTitle())) return;
  for (int n = 1; n <= kChannelCount; ++n) {
    chkChannel(n)->setChecked(false);
    cmbChannel(n)->setCurrentIndex(0);
    cmbPlace(n)->setCurrentIndex(0);
    cmbDirect(n)->setCurrentIndex(0);
    txtKu(n)->setText(QStringLiteral("1"));
    txtZero(n)->setText(QStringLiteral("0"));
    txtF(n)->clear();
    cmbVolume(n)->setCurrentIndex(0);
    txtSensorName(n)->clear();
    ChannelColor(n) = 0;
    EnableElements(n);
  }
  cmbInputMode->setCurrentIndex(0);
  cmbSynchroAdType->setCurrentIndex(0);
  cmbSynchroAdMode->setCurrentIndex(0);
  cmbSynchroAdChannel->setCurrentIndex(31);
  txtSynchroAdPorog->setText(QStringLiteral("1000"));
  NoteOwnWrites();
}
