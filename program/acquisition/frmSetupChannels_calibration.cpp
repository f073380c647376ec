// The channel setup dialog: two-point gap calibration of the runout sensors against the module,
// and a channel's zero from the record in memory.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <cstdlib>

#include "Kelvora.h"
#include "acquisition/SetupChannelsRules.h"
#include "acquisition/frmSetupChannels.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modResponsive.h"
#include "core/modServices.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modLogRecord.h"
#include "model/modNumberText.h"

using namespace setupchannels;

namespace {

const QString kCalibrationTitle = QStringLiteral("Настройка");
constexpr std::int32_t kCalibrationFrames = 4096;
// The smallest coefficient a calibration accepts, mV/µm.
constexpr double kLeastKu = 0.1;

bool GapsDiffer() {
  if (ClearanceEnd != ClearanceBegin) return true;
  MsgBox(QStringLiteral("Начальный и конечный зазоры совпадают. Калибровка невозможна."), vbExclamation,
         kCalibrationTitle);
  return false;
}

// Asks the engineer to set a gap; false on Cancel.
bool AskGap(const QString& prompt, int icon) {
  TurnEventLoop();
  return MsgBox(prompt, vbOKCancel | icon, kCalibrationTitle) != vbCancel;
}

QString GapPrompt(bool first, const QString& tail) {
  return (first ? QStringLiteral("Установите начальный зазор - ") + QString::number(ClearanceBegin)
                : QStringLiteral("Установите конечный зазор - ") + QString::number(ClearanceEnd)) +
         QStringLiteral(" мкм, между валом и ") + tail;
}

// The window that asked was closed while its question was up (its code runs
// on over a window the engineer no longer has): the calibration stops, and
// says so.
bool ClosedWhileAsking(const frmSetupChannels* asking) {
  if (frmSetupChannels::Instance() == asking) return false;
  MsgBox(QStringLiteral("Окно «Настройка каналов» закрыто: калибровка прервана, коэффициенты не изменены."),
         vbExclamation, kCalibrationTitle);
  return true;
}

// A failed reading: the library's message, and the calibration stops.
bool ReadingFailed(std::int32_t code) {
  if (code == 0) return false;
  // -1: the library itself is missing, which its loader has reported.
  if (code != -1 && ServicesFromAbove().OutErrorE140) ServicesFromAbove().OutErrorE140(code);
  return true;
}

}  // namespace

std::int32_t frmSetupChannels::ReadChannelMeans(int column) {
  if (RefuseModuleConnection(kCalibrationTitle)) return -1;
  auto* read = KelvoraExport<decltype(ReadDataChannels)>("ReadDataChannels");
  if (!read) return -1;
  setCursor(Qt::WaitCursor);
  const std::int32_t code = read(&DataChannelsADC(1, column), kCalibrationFrames);
  unsetCursor();
  return code;
}

QString frmSetupChannels::CalibrationChannelText(int Index) const {
  return QStringLiteral(" канала №") + QString::number(Index) + QStringLiteral(" (Место: ") +
         cmbPlace(Index)->currentText() + QStringLiteral("; Направление: ") +
         cmbDirect(Index)->currentText() + QStringLiteral("; Описание: ") + ChannelSensorName(Index) +
         QStringLiteral(").");
}

bool frmSetupChannels::StoreCalibration(int Index, double& ku) {
  const double m1 = DataChannelsADC(Index, 1);
  const double m2 = DataChannelsADC(Index, 2);
  const auto gap = std::llabs(static_cast<long long>(ClearanceEnd) - ClearanceBegin);
  ku = std::fabs(m1 - m2) * 1.25 / static_cast<double>(gap);
  if (ku < kLeastKu) return false;
  ChannelKu(Index) = static_cast<float>(ku);
  txtKu(Index)->setText(SingleText(ChannelKu(Index)));
  ChannelKS(Index) = static_cast<float>(m2);
  txtZero(Index)->setText(BeginPointText(ChannelKu(Index), ChannelKS(Index)));
  NoteOwnWrites();
  return true;
}

// A calibration reads the module and stores its coefficients at once: not
// while a measurement streams or a report reads its files.
void frmSetupChannels::cmdSetKu_Click(int Index) {
  if (RefuseWhileHeld(kCalibrationTitle) || !GapsDiffer()) return;
  const QString channel = CalibrationChannelText(Index);
  const QString tail = QStringLiteral("датчиком биения,") + channel;
  if (!AskGap(GapPrompt(true, tail), vbInformation) || ClosedWhileAsking(this)) return;
  if (ReadingFailed(ReadChannelMeans(1))) return;
  if (!AskGap(GapPrompt(false, tail), vbInformation) || ClosedWhileAsking(this)) return;
  if (ReadingFailed(ReadChannelMeans(2))) return;
  double ku = 0;
  if (StoreCalibration(Index, ku)) {
    txtKu(Index)->setFocus(Qt::OtherFocusReason);
    txtKu(Index)->selectAll();
  } else {
    TurnEventLoop();
    MsgBox(QStringLiteral("Зазор слишком мал (Ку=") + DoubleToText(ku) + QStringLiteral(" мВ/мкм)!"),
           vbCritical, kCalibrationTitle);
  }
  LogSetupChannel(static_cast<std::int16_t>(Index));
}

void frmSetupChannels::cmdSetup_Click() {
  if (RefuseWhileHeld(kCalibrationTitle) || !GapsDiffer()) return;
  const auto runout = [this](int n) {
    return chkChannel(n)->isChecked() && cmbChannel(n)->currentIndex() == 0;
  };
  QString list;
  for (int n = 1; n <= kChannelCount; ++n)
    if (runout(n))
      list += QStringLiteral("\r\nКанал №") + QString::number(n) + QStringLiteral(" (Место: ") +
              cmbPlace(n)->currentText() + QStringLiteral("; Направление: ") + cmbDirect(n)->currentText() +
              QStringLiteral("; Описание: ") + ChannelSensorName(n) + QStringLiteral(");");
  if (list.isEmpty()) {
    TurnEventLoop();
    MsgBox(QStringLiteral("Датчики биения вала отсутствуют в конфигурации каналов."), vbExclamation,
           MessageText(5));
    return;
  }
  list.back() = QLatin1Char('.');
  const QString tail = QStringLiteral("ВСЕМИ датчиками биения:") + list;
  if (!AskGap(GapPrompt(true, tail), vbInformation) || ClosedWhileAsking(this)) return;
  if (ReadingFailed(ReadChannelMeans(1))) return;
  if (!AskGap(GapPrompt(false, tail), 0) || ClosedWhileAsking(this)) return;
  if (ReadingFailed(ReadChannelMeans(2))) return;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (!runout(n)) continue;
    double ku = 0;
    if (StoreCalibration(n, ku)) continue;
    TurnEventLoop();
    MsgBox(QStringLiteral("Зазор в канале №") + QString::number(n) + QStringLiteral(" (") +
               cmbPlace(n)->currentText() + QStringLiteral(") слишком мал (Ку=") + DoubleToText(ku) +
               QStringLiteral(")!"),
           vbCritical, kCalibrationTitle);
  }
  LogSetupChannels();
}

void frmSetupChannels::cmdSetK0_Click(int Index) {
  if (SignalDataN < 1) return;
  // The mean of the recorded frames: frames never recorded are no signal.
  const std::int32_t frames = RecordedFrameCount();
  double sum = 0;
  for (std::int32_t f = 1; f <= frames; ++f) sum += SignalData(Index, f);
  // The mean code in millivolts on the channel's own input range, the scale
  // on which the views subtract the zero.
  const std::int32_t range =
      ChannelVolume(Index) >= 0 && ChannelVolume(Index) <= 3 ? ChannelVolume(Index) : 0;
  const double mv = sum / frames * 1.25 / std::pow(4.0, range);
  txtZero(Index)->setText(FormatDecimals(mv));
}
