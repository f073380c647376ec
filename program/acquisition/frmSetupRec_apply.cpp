// The recording setup dialog: the computations of the three modes and the
// apply step.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <algorithm>
#include <exception>

#include "acquisition/frmSetupRec.h"
#include "common/channelrate.h"
#include "core/WaitCursor.h"
#include "compute/modAccount.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRecordChecks.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "datafiles/modFile.h"
#include "model/modFormat.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"

using setuprec::FormatPattern;

namespace {

// Holds the one provider shared by the whole dialog class in a function-local static, so it exists
// before its first use whatever the initialisation order. It stays empty until
// SetDiskSpaceProvider fills it, and OutInfoRecord2 then asks the system instead.
frmSetupRec::DiskSpaceProvider& DiskProvider() {
  static frmSetupRec::DiskSpaceProvider p;
  return p;
}

// An empty folder name or a drive that is not ready gives a default DiskSpace instead of figures.
// The free figure is what the current user may write, which can be less than the drive's total
// free space.
frmSetupRec::DiskSpace SystemDiskSpace(const QString& folder) {
  const QStorageInfo storage(folder);
  if (folder.isEmpty() || !storage.isValid() || !storage.isReady()) return {};
  return {static_cast<double>(storage.bytesTotal()), static_cast<double>(storage.bytesAvailable())};
}

const QString kErrorTitle = QStringLiteral("Ошибка");

// The captions of the rotor-bound fields, by field index.
const char* const kRotorFieldNames[] = {"Количество полюсов ротора", "Частота сети, Гц",
                                        "Количество оборотов цикла записи",
                                        "Количество отсчетов цикла записи"};

// A name that can only be a file's own name: no folder separators, no
// control characters, not "." or "..".
bool IsPlainFileName(const QString& name) {
  // These two names contain no separator, so the character loop below would let them pass.
  if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

}  // namespace

void frmSetupRec::SetDiskSpaceProvider(DiskSpaceProvider provider) { DiskProvider() = std::move(provider); }

// At least one, because the result serves as a divisor and as a factor of the total rate: with no
// channel switched on the rates are still computed as for one.
std::int32_t frmSetupRec::ChannelsOn() { return ChannelsOnCount > 0 ? ChannelsOnCount : 1; }

// Loads the working copy Edit. The dialog's computations change this copy, and the program's own
// values follow only in PutValues.
void frmSetupRec::TakeValues() {
  // The set-up, not the labels of the record in memory.
  const RecordingSetup& setup = Setup();
  Edit = Values{};
  Edit.ModeRec = setup.modeRec;
  Edit.FreqADC = setup.freqADC;
  Edit.FreqDescR = setup.freqDescR;
  Edit.SignalDataN = setup.signalDataN;
  Edit.BlockSizeRealTime = setup.blockSizeRealTime;
  // From here the rotor values come straight from the program's variables; they are not part of
  // RecordingSetup and need their own lines here and in PutValues.
  Edit.TimeRefresh = TimeRefresh;
  Edit.Polus = Polus;
  Edit.FreqSety = FreqSety;
  Edit.NumberRotorRecord = NumberRotorRecord;
  Edit.FreqRotorN = FreqRotorN;
  Edit.RecTimeHourCycle = setup.recTimeHourCycle;
  Edit.RecTimeMinCycle = setup.recTimeMinCycle;
  Edit.RecTimeSecCycle = setup.recTimeSecCycle;
  Edit.SolidFileName = setup.solidFileName;
  Edit.RecTimeHour = setup.recTimeHour;
  Edit.RecTimeMin = setup.recTimeMin;
  Edit.RecTimeSec = setup.recTimeSec;
  Edit.InitDirOpen = InitDirOpen;
}

// The counterpart of TakeValues; a field added to one must be added to the other. The braces fill
// RecordingSetup by position, so the order here must follow its declaration: two swapped numbers
// would still compile.
void frmSetupRec::PutValues() const {
  SetSetup(RecordingSetup{Edit.ModeRec, Edit.FreqADC, Edit.FreqDescR, Edit.SignalDataN,
                          Edit.BlockSizeRealTime, Edit.SolidFileName, Edit.RecTimeHour, Edit.RecTimeMin,
                          Edit.RecTimeSec, Edit.RecTimeHourCycle, Edit.RecTimeMinCycle,
                          Edit.RecTimeSecCycle});
  TimeRefresh = Edit.TimeRefresh;
  Polus = Edit.Polus;
  FreqSety = Edit.FreqSety;
  NumberRotorRecord = Edit.NumberRotorRecord;
  FreqRotorN = Edit.FreqRotorN;
  InitDirOpen = Edit.InitDirOpen;
}

// ---- Rotor-bound mode ------------------------------------------------------------

int frmSetupRec::ReadRotorFields(setuprec::RotorFields& out) const {
  // The two arrays run in parallel, and kRotorFieldNames uses the same order, so an index returned
  // from here also selects the caption for the message.
  std::int32_t* const targets[] = {&out.polus, &out.freqSety, &out.numberRotorRecord, &out.signalDataN};
  const QComboBox* const fields[] = {cmbData[0], cmbData[1], cmbData[2], cmbSignalDataN};
  for (int i = 0; i < 4; ++i) {
    std::int32_t v = 0;
    // Stops at the first field that is not a whole number above zero and returns its index, 0 to
    // 3. The fields before it are already written to out, so out is complete only when the result
    // is -1.
    if (!TextToLong(fields[i]->currentText().trimmed(), &v) || v <= 0) return i;
    *targets[i] = v;
  }
  return -1;
}

// Recomputes the rotor mode from its four fields into Edit and the labels. An unfit field ends it
// silently with Edit and the labels as they were, which is why ApplySteps reads the fields itself
// first and reports the bad one.
void frmSetupRec::AccountData() {
  if (!FormReady) return;
  setuprec::RotorFields f;
  if (ReadRotorFields(f) >= 0) return;
  const setuprec::RotorData r = setuprec::ComputeRotorData(f, ChannelsOn());
  Edit.Polus = f.polus;
  Edit.FreqSety = f.freqSety;
  Edit.FreqRotorN = r.freqRotorN;
  lblFR->setText(setuprec::FormatStandard(r.freqRotorN));
  lblOneRotor->setText(setuprec::FormatStandard(r.revolutionSeconds));
  lblFG->setText(setuprec::FormatStandard(r.firstHarmonicHz));
  Edit.NumberRotorRecord = f.numberRotorRecord;
  lblStepDesc->setText(FormatPattern(r.stepHz, QStringLiteral("0.##0")));
  Edit.SignalDataN = f.signalDataN;
  Edit.FreqDescR = r.freqDescR;
  // The cast keeps the fraction: 1000 samples at 400 Hz last 2.5 s, not 2.
  const double seconds = static_cast<double>(Edit.SignalDataN) / Edit.FreqDescR;
  lblTimeRec->setText(FormatTimeMs(seconds));
  lblTimeRec->setToolTip(FormatDurationMs(seconds));
  lblFreqDesc->setText(FormatPattern(Edit.FreqDescR, QStringLiteral("### ### ##0")));
  lblFreqDescADC->setText(FormatPattern(static_cast<double>(r.totalRate), QStringLiteral("### ### ##0")));
  // Both limits are inclusive, the same test that rateRefused makes in ApplySteps.
  const bool admissible = r.totalRate >= setuprec::kMinFreqADC && r.totalRate <= FreqMaxADC;
  QPalette pal = lblFreqDescADC->palette();
  pal.setColor(QPalette::Window, admissible ? palette().color(QPalette::Button) : QColor(255, 0, 0));
  lblFreqDescADC->setPalette(pal);
  // In mode 0 the rotor rate is not what gets applied, so an unsuitable one does not block the
  // button.
  cmdOK->setEnabled(admissible || Edit.ModeRec == 0);
  // Depends on the channel rate, so it has to follow the assignment of Edit.FreqDescR above.
  Edit.BlockSizeRealTime = BlockSizeRealTimeFor(Edit.TimeRefresh, Edit.FreqDescR);
  lblBuffer->setText(QString::number(Edit.BlockSizeRealTime));
}

// ---- Continuous mode ------------------------------------------------------------

void frmSetupRec::OutInfoRecord2() {
  const DiskSpaceProvider& provider = DiskProvider();
  const DiskSpace disk = provider ? provider(Edit.InitDirOpen) : SystemDiskSpace(Edit.InitDirOpen);
  FreeDiskBytes = disk.free;
  int h = 0, m = 0, s = 0;
  bool ok = false;
  // The comma operator yields ok after each conversion, and && stops at the first text that is no
  // number. Then seconds stays empty and the text is built without a planned length; 1 h 2 min 3 s
  // gives 3600 + 120 + 3 = 3723.
  const bool planned = (h = cmbRecTimeHour->currentText().toInt(&ok), ok) &&
                       (m = cmbRecTimeMin->currentText().toInt(&ok), ok) &&
                       (s = cmbRecTimeSec->currentText().toInt(&ok), ok);
  std::optional<std::int64_t> seconds;
  if (planned) seconds = 3600LL * h + 60LL * m + s;
  txtInformation2->setPlainText(setuprec::InfoRecord2Text(disk.capacity, disk.free, Edit.FreqADC, seconds));
}

// ---- Cyclic mode ----------------------------------------------------------------

bool frmSetupRec::AccountBufferMin() {
  bool okH = false, okM = false, okS = false;
  const int h = cmbRecTimeHourCycle->currentText().toInt(&okH);
  const int m = cmbRecTimeMinCycle->currentText().toInt(&okM);
  const int s = cmbRecTimeSecCycle->currentText().toInt(&okS);
  // Leaves before Edit is touched when one of the boxes holds no whole number.
  if (!okH || !okM || !okS) return false;
  Edit.RecTimeHourCycle = h;
  Edit.RecTimeMinCycle = m;
  Edit.RecTimeSecCycle = s;
  const std::int64_t cycle = 3600LL * h + 60LL * m + s;
  if (cycle < 1) {
    // While the dialog loads, an unfit cycle is refused without a message; the result is false
    // either way.
    if (!Loading)
      MsgBox(QStringLiteral("Продолжительность цикла записи не может быть меньше одной секунды!"), vbCritical,
             kErrorTitle);
    return false;
  }
  // The product is taken in 64 bits: 100000 Hz over 6 hours is 2,160,000,000 samples, more than a
  // 32-bit integer holds. Edit.FreqDescR must already be the rate of this mode, so ApplySteps sets
  // it before calling.
  const std::optional<std::int32_t> buffer = setuprec::BufferForSamples(std::int64_t{Edit.FreqDescR} * cycle);
  if (!buffer) {
    if (!Loading) MsgBox(QStringLiteral("Недопустимо большой буфер!"), vbCritical, kErrorTitle);
    return false;
  }
  Edit.SignalDataN = *buffer;
  lblBuf3->setText(FormatPattern(Edit.SignalDataN, QStringLiteral("### ### ###")));
  return true;
}

// ---- Apply ------------------------------------------------------------------------

bool frmSetupRec::TakeSolidFileName() {
  const QString name = txtSolidFileName->text().trimmed();
  QString problem;
  if (name.isEmpty())
    problem = QStringLiteral("Не указано имя файла данных!");
  else if (name.size() > 25)
    problem = QStringLiteral("Длина имени файла данных, не должна превышать 25 символов!");
  else if (!IsPlainFileName(name))
    problem = QStringLiteral("Недопустимые символы в имени файла данных!");
  // Only the first problem found is reported, and Edit.SolidFileName changes only for an accepted
  // name. Exactly 25 characters still pass.
  if (!problem.isEmpty()) {
    MsgBox(problem, vbCritical, kErrorTitle);
    txtSolidFileName->setFocus();
    return false;
  }
  Edit.SolidFileName = name;
  return true;
}

// Runs in two halves. Up to ContinueWithoutSaving it only reads fields into Edit and checks them,
// and each refusal returns false; after it come the steps that put the values in force. A new
// check belongs in the first half.
bool frmSetupRec::ApplySteps() {
  // 1.-2. The total rate of the sliders.
  auto rateRefused = [](std::int64_t rate) {
    if (rate > FreqMaxADC) {
      MsgBox(QStringLiteral("Выбрана частота работы АЦП, превышающая допустимое значение: ") +
                 QString::number(FreqMaxADC) + QStringLiteral(" Гц."),
             vbCritical, kErrorTitle);
      return true;
    }
    if (rate < setuprec::kMinFreqADC) {
      MsgBox(QStringLiteral("Выбрана частота работы АЦП, меньше допустимого значения: 122 Гц."), vbCritical,
             kErrorTitle);
      return true;
    }
    return false;
  };
  if (rateRefused(Edit.FreqADC)) return false;

  // 3.-4. The mode and its fields, into the window's values: nothing is in
  // force before every check has passed and the record may go.
  Edit.ModeRec = SSTab->currentIndex();
  // The tab index is the mode: 0 continuous, 1 cyclic, anything else rotor-bound.
  if (Edit.ModeRec == 0) {
    Edit.InitDirOpen = DirSolid->text();
    if (!TakeSolidFileName()) return false;
    // toInt gives 0 for text that is no number, so an empty box counts as zero here.
    Edit.RecTimeHour = cmbRecTimeHour->currentText().toInt();
    Edit.RecTimeMin = cmbRecTimeMin->currentText().toInt();
    Edit.RecTimeSec = cmbRecTimeSec->currentText().toInt();
    Edit.FreqDescR = kelvora::ChannelRate(Edit.FreqADC, ChannelsOn());
    Edit.SignalDataN = setuprec::kBufferFrames;
  } else if (Edit.ModeRec == 1) {
    // Must come before AccountBufferMin, which multiplies this rate by the cycle length.
    Edit.FreqDescR = kelvora::ChannelRate(Edit.FreqADC, ChannelsOn());
    if (!AccountBufferMin()) return false;
  } else {
    setuprec::RotorFields fields;
    const int bad = ReadRotorFields(fields);
    if (bad >= 0) {
      MsgBox(
          QStringLiteral("Недопустимое значение поля \"%1\"!").arg(QString::fromUtf8(kRotorFieldNames[bad])),
          vbCritical, kErrorTitle);
      (bad < 3 ? static_cast<QWidget*>(cmbData[static_cast<std::size_t>(bad)]) : cmbSignalDataN)->setFocus();
      return false;
    }
    // The fields have just been found valid, so this brings Edit in line with them before the rate
    // is tested. The total is channels times channel rate, for example 4 x 5000 = 20000 Hz.
    AccountData();
    // The rate the module would run at must be one it can.
    if (rateRefused(std::int64_t{ChannelsOn()} * Edit.FreqDescR)) return false;
  }

  // 5. Rates too low for the channel types only warn.
  CheckSamplingFrequency(Edit.FreqDescR);

  // The signal in memory goes: the user keeps unsaved data by saying no.
  if (!ContinueWithoutSaving()) return false;

  // 6.-13.
  const WaitCursor hourglass;
  // From here on the new values are in force. They go in first, so that the clearing, the saving
  // and the refreshes below work with the new set-up.
  PutValues();
  ClearRecordInMemory();
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalSliderHZero);
  SaveSetting(QStringLiteral("Config"), QStringLiteral("SliderH"), QStringLiteral("0"));
  SaveConfigReg();
  Host().RefreshToolbarMainMenu();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
  return true;
}

bool frmSetupRec::ApplyRecordSettings() {
  // Asked before anything else, so a refusal leaves even Edit untouched.
  if (RefuseWhileHeld(QStringLiteral("Настройка измерений"))) return false;
  try {
    return ApplySteps();
  } catch (const std::exception& e) {
    MsgBox(QStringLiteral("Ошибка настройки измерений: ") + QString::fromLocal8Bit(e.what()), vbCritical,
           QStringLiteral("Настройка измерений"));
    return false;
  }
}
