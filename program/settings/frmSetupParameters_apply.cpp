// Applying the general parameters: every field read and checked before anything is written, then
// the globals and keys in a fixed order, the channel toolbar and the refresh step.
#include <QCheckBox>
#include <QLineEdit>

#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupParametersRows.h"
#include "settings/modSettingsInput.h"

using namespace setupparameters;

namespace {

const QString kParameters = QStringLiteral("Parameters");

// A numeric field that must hold a number of at least 0: the title of its
// boxes and the two messages.
struct NumberCheck {
  const char* title;
  const char* notNumber;
  const char* negative;
};

constexpr NumberCheck kClearanceBegin = {"Начальный зазор",
                                         "Величина начального зазора должна быть числовым значением!",
                                         "Величина начального зазора не может быть отрицательным значением!"};
constexpr NumberCheck kClearanceEnd = {"Конечный зазор",
                                       "Величина конечного зазора должна быть числовым значением!",
                                       "Величина конечного зазора не может быть отрицательным значением!"};
constexpr NumberCheck kScanTime = {
    "Время сканирования каналов", "Время сканирования каналов должна быть числовым значением!",
    "Величина времени сканирования каналов не может быть отрицательным значением!"};
constexpr NumberCheck kGoodBienie = {
    "Внимание", "Допустимая частота дискретизации канала биения, должна быть числовым значением!",
    "Величина допустимой частоты дискретизации канала биения, не может быть отрицательным значением!"};
constexpr NumberCheck kGoodVibro = {
    "Внимание", "Допустимая частота дискретизации канала вибрации, должна быть числовым значением!",
    "Величина допустимой частоты дискретизации канала вибрации, не может быть отрицательным значением!"};
constexpr NumberCheck kGoodVitok = {
    "Внимание", "Допустимая частота дискретизации канала виток, должна быть числовым значением!",
    "Величина допустимой частоты дискретизации канала виток, не может быть отрицательным значением!"};

bool Refuse(QLineEdit* box, const char* title, const char* text) {
  MsgBox(QString::fromUtf8(text), vbOKOnly + vbExclamation, QString::fromUtf8(title));
  box->setFocus();
  return false;
}

// Reads a field of numbers from 0 up; a number beyond 32 bits is no number
// to this field.
bool ReadNonNegative(QLineEdit* box, const NumberCheck& c, std::int32_t* value) {
  if (ReadFieldLong(box->text(), value) != FieldNumber::Ok) return Refuse(box, c.title, c.notNumber);
  if (*value < 0) return Refuse(box, c.title, c.negative);
  return true;
}

// The number of a field that is taken only when it reads well; false
// otherwise (no message).
bool QuietNumber(const QLineEdit* box, std::int32_t* value) {
  return ReadFieldLong(box->text(), value) == FieldNumber::Ok;
}

}  // namespace

bool frmSetupParameters::ApplyParameters() {
  if (!origin_.CheckBeforeStore(windowTitle())) return false;
  if (!formhost::ConfirmTypedOver(this, windowTitle())) return false;
  // ---- Checks, in screen order.
  std::int32_t begin = 0, end = 0, scan = 0, bienie = 0, vibro = 0, vitok = 0;
  if (!ReadNonNegative(txtClearanceBegin, kClearanceBegin, &begin)) return false;
  if (!ReadNonNegative(txtClearanceEnd, kClearanceEnd, &end)) return false;
  if (begin >= end)
    return Refuse(txtClearanceBegin, kClearanceBegin.title,
                  "Величина начального зазора должна быть меньше величины конечного зазора!");
  if (!ReadNonNegative(txtScanTime, kScanTime, &scan)) return false;
  if (scan < 1)
    return Refuse(txtScanTime, kScanTime.title,
                  "Величина времени сканирования каналов не может быть меньше 1 мс.");
  if (!ReadNonNegative(txtFreqDescGoodBienie, kGoodBienie, &bienie)) return false;
  if (!ReadNonNegative(txtFreqDescGoodVibro, kGoodVibro, &vibro)) return false;
  if (!ReadNonNegative(txtFreqDescGoodVitok, kGoodVitok, &vitok)) return false;

  // ---- Every check passed: the globals and their keys.
  auto take = [this](const SwitchRow& r) {
    *r.var = findChild<QCheckBox*>(QLatin1String(r.control))->isChecked();
    SaveSettingBool(kParameters, QLatin1String(r.key), *r.var);
  };
  for (const SwitchRow& r : kGeneralSwitches) take(r);

  ClearanceBegin = begin;
  ClearanceEnd = end;
  ScanTime = scan;
  SaveSettingLong(kParameters, QStringLiteral("ClearanceBegin"), ClearanceBegin);
  SaveSettingLong(kParameters, QStringLiteral("ClearanceEnd"), ClearanceEnd);
  SaveSettingLong(kParameters, QStringLiteral("ScanTime"), ScanTime);

  for (const SwitchRow& r : kFilterSwitches) take(r);

  // The sampling rate and the pole count belong to the record in memory:
  // no key, no message for a value that is not taken. Only a field the
  // engineer changed in the window is stored; a rate as the record has it
  // changes nothing, another one relabels the record.
  std::int32_t rate = 0;
  if (formhost::Changed(txtFreqDesc) && QuietNumber(txtFreqDesc, &rate) && rate >= 122 && rate <= 100000 &&
      rate != FreqDesc) {
    MarkRecordUnsaved();
    FreqDesc = rate;
    FreqDescR = rate;
    if (SignalDataN > 0) StepDesc = static_cast<double>(rate) / SignalDataN;
    MatchRecordDuration();
  }
  std::int32_t poles = 0;
  if (formhost::Changed(txtPolus) && QuietNumber(txtPolus, &poles) && poles > 2 && poles != Polus) {
    MarkRecordUnsaved();
    Polus = poles;
    FreqRotorN = FreqSety * 120.0 / Polus;
    FreqOneGarmonic = FreqRotorN / 60.0;
  }

  take(kSignalParameterMaxSwitch);
  SolidClerData = chkClearData->isChecked() ? 1 : 0;
  SaveSettingLong(kParameters, QStringLiteral("SolidClerData"), SolidClerData);
  take(kRecordAutoSwitch);

  for (const SwitchRow& r : kReminderSwitches) take(r);

  FreqDescGoodBienie = bienie;
  SaveSettingLong(kParameters, QStringLiteral("FreqDescGoodBienie"), FreqDescGoodBienie);
  FreqDescGoodVibro = vibro;
  SaveSettingLong(kParameters, QStringLiteral("FreqDescGoodVibro"), FreqDescGoodVibro);
  FreqDescGoodVitok = vitok;
  SaveSettingLong(kParameters, QStringLiteral("FreqDescGoodVitok"), FreqDescGoodVitok);

  for (int i = 0; i < kColorCount; ++i) {
    *kColorRows[i].var = SwatchColor(i);
    SaveSettingLong(QStringLiteral("Color"), QLatin1String(kColorRows[i].key), SwatchColor(i));
  }

  formhost::TakeLoaded(this);
  formhost::FollowAfterStore(this);
  Host().RefreshToolbarChannels();
  AccountAllAndRefresh(1);
  return true;
}
