/*
 * Turns the library's per-channel flags and the sampling rate per channel into warnings for the
 * user, along two separate paths. The record check asks the library about clearance, then about
 * connections only if there is nothing to show yet, and either puts its text in the notice window
 * or closes it. The rate checks differ only in the rate and closing hint they hand to
 * WarnLowRates, which opens message boxes.
 */
#include "core/modRecordChecks.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "ChannelStatistics.h"
#include "common/channelrate.h"
#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "model/VbArray.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"

namespace {

using ChannelFlags = VbArray<std::int32_t, 1, 32>;

// The switched-on channels whose flag is 1, ascending, joined by ", ".
// A switched-off channel is never named, whatever an earlier check left in
// its entry.
QString ChannelList(const ChannelFlags& flags) {
  // Channel numbers start at 1: flags set for 2 and 5, with both channels on, give "2, 5". No
  // match gives an empty string, which the callers take as nothing to report.
  QStringList list;
  for (int n = 1; n <= kChannelCount; ++n)
    if (flags(n) == 1 && ChannelOn(n) == 1) list << QString::number(n);
  return list.join(QStringLiteral(", "));
}

}  // namespace

void CheckRecordWarnings() {
  // Read once, so that both library calls below judge the same number of frames.
  const std::int32_t frames = RecordedWindowNow().frames;
  ChannelFlags touch;
  ChannelFlags range;
  QString line1, line2, line3;

  const std::int32_t overload = KelvoraCall<decltype(ControlClearance)>(
      "ControlClearance", 0, frames, SignalData.data(), ChannelOn.data(), ChannelType.data(), touch.data(),
      range.data());
  if (overload == 1 && ReminderOverload) line1 = QStringLiteral("ПЕРЕГРУЗКА !!!");
  if (ReminderClearenceMin) {
    const QString list = ChannelList(touch);
    if (!list.isEmpty())
      line2 = QStringLiteral("В канале №") + list + QStringLiteral(" возможно задевание датчика о вал!");
  }
  if (ReminderClearenceMax) {
    const QString list = ChannelList(range);
    if (!list.isEmpty())
      line3 = QStringLiteral("В канале №") + list +
              QStringLiteral(" возможно вал находится вне измеряемого диапазона!");
  }

  // line1 serves both overload and missing connections; running this only while all three lines
  // are empty keeps an overload text from being overwritten. A clearance warning holds the
  // connection check back too.
  if (line1.isEmpty() && line2.isEmpty() && line3.isEmpty()) {
    const std::int32_t disconnected = KelvoraCall<decltype(AccountChannelConnect)>(
        "AccountChannelConnect", 0, frames, SignalData.data(), ChannelOn.data(), ChannelDisconnect.data());
    if (disconnected == 1 && ReminderChannelConnect) {
      const QString list = ChannelList(ChannelDisconnect);
      if (!list.isEmpty()) line1 = QStringLiteral("К каналу №") + list + QStringLiteral(" нет подключений.");
    }
  }

  // Tested again because the connection check may have filled line1. With nothing to show, the
  // window closes whatever text it held.
  if (line1.isEmpty() && line2.isEmpty() && line3.isEmpty()) {
    if (WarningLoaded) frmWarning::Unload();
    return;
  }
  frmWarning::Load()->TextWarning(line1, line2, line3);
}

namespace {

// The boxes of CheckSamplingFrequency at `freqDescR`, each ended by `hint`
// when it is not empty.
void WarnLowRates(std::int32_t freqDescR, const QString& hint);

}  // namespace

void CheckSamplingFrequency() { CheckSamplingFrequency(SetupFreqDescR()); }

void CheckSamplingFrequency(std::int32_t freqDescR) { WarnLowRates(freqDescR, QString()); }

std::int32_t StartChannelRate() { return Setup().StartChannelRate(ChannelsOnCount); }

void CheckChannelSetSamplingFrequency() {
  WarnLowRates(StartChannelRate(),
               QStringLiteral(" Частота дискретизации задается в окне \"Настройка измерений\" (F4)."));
}

namespace {

void WarnLowRates(std::int32_t freqDescR, const QString& hint) {
  // Several channels of one kind set the same flag, so each kind raises at most one box; channels
  // of other types are not checked.
  bool runout = false, vibration = false, turnCoil = false;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelOn(n) == 0) continue;
    const std::int32_t type = ChannelType(n);
    runout = runout || type == 0;
    vibration = vibration || type == 1 || type == 14 || type == 15;
    turnCoil = turnCoil || type == 4;
  }
  const struct {
    bool present;
    std::int32_t lowest;
    const char16_t* kind;
  } groups[] = {
      {runout, FreqDescGoodBienie, u"биения"},
      {vibration, FreqDescGoodVibro, u"вибрации"},
      {turnCoil, FreqDescGoodVitok, u"витка"},
  };
  for (const auto& g : groups) {
    // A rate equal to the lowest passes: if the lowest were 1000, 1000 would stay silent and 999
    // would warn.
    if (!g.present || freqDescR >= g.lowest) continue;
    MsgBox(QStringLiteral("Частота дискретизации канала - ") + QString::number(freqDescR) +
               QStringLiteral(" Гц, мала для качественной обработки сигнала канала ") +
               QString::fromUtf16(g.kind) +
               QStringLiteral(". Частота дискретизации канала должна быть не ниже - ") +
               QString::number(g.lowest) + QStringLiteral(" Гц. Увеличьте частоту дискретизации.") + hint,
           vbExclamation | vbOKOnly, QStringLiteral("Внимание"));
  }
}

}  // namespace
