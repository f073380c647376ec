#include "acquisition/modRecordFrames.h"

#include "Kelvora.h"
#include "core/frmWarning.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "core/modResponsive.h"
#include "datafiles/modFile.h"
#include "model/modGlobal.h"

bool CopyNewMonitorFrames(MonitorFrames& f) {
  auto* copy = KelvoraExport<decltype(CopySignalData)>("CopySignalData");
  if (!copy) return false;
  std::int32_t fill = 0, scrolled = 0;
  const std::int32_t rc = copy(nullptr, &fill, &scrolled);
  if (rc != 0) f.threadCode = rc;
  if (!f.fresh && fill == f.fill && scrolled == f.scrolled) return false;
  copy(SignalData.data(), &fill, &scrolled);
  // While the history fills without scrolling only the frames of the new
  // blocks changed; the first block sets every frame to its channel's mean.
  // Once the history holds every frame of the record, a scroll moves the
  // frames streamed before toward the start and the new ones come behind
  // them: frame f now holds what frame f + shift held.
  const std::int64_t shift = std::int64_t{scrolled} - f.scrolled;
  if (!f.fresh && shift == 0 && f.fill > 0 && fill > f.fill)
    SignalData.MarkChanged(f.fill + 1, fill);
  else if (!f.fresh && shift > 0 && shift < f.fill && fill == ValidFrameCount())
    SignalData.MarkScrolled(static_cast<std::int32_t>(shift), static_cast<std::int32_t>(f.fill - shift + 1),
                            fill);
  else
    SignalData.MarkAllChanged();
  f.fill = fill;
  f.scrolled = scrolled;
  f.fresh = false;
  // Frames 1..fill are the measurement's; those behind them hold the
  // library's seed until the history is full.
  SetMeasuredFrames(fill);
  return true;
}

std::int32_t StopMonitorStream(const MonitorFrames& f) {
  std::int32_t rc = 0;
  // The library waits for its thread; the windows stay alive meanwhile (no
  // input reaches them).
  if (auto* stop = KelvoraExport<decltype(StopPotok)>("StopPotok")) {
    rc = WhileResponsive([stop] {
      std::int32_t streamed = 0;
      return stop(&streamed);
    });
  }
  SamplesDone = f.scrolled;
  // Before the history filled, the frames behind the streamed ones hold the
  // library's seed: only the streamed frames are the record's.
  if (!f.fresh) {
    SetSignalDataNRecorded(f.fill);
    if (FreqDescR > 0) TimeRecord = static_cast<double>(RecordedFrameCount()) / FreqDescR;
  }
  // The record's recorded frames count from now on.
  SetMeasuredFrames(-1);
  return rc;
}

void FilterRunoutSignals(bool notice) {
  if (notice) {
    if (!WarningLoaded) frmWarning::Load();
    frmWarning::Instance()->TextWarning(
        QStringLiteral("Подождите, идет фильтрация сигналов датчиков биения ..."), QString(), QString());
  }
  // Over the recorded frames: the ones behind them hold no signal and stay.
  KelvoraCall<decltype(FilterSensorBienie)>("FilterSensorBienie", std::int32_t{0}, ChannelOn.data(),
                                            ChannelType.data(), RecordedFrameCount(), WorkRe.data(),
                                            WorkIm.data(), SignalData.data(), FreqDesc);
  SignalData.MarkAllChanged();
  if (notice && WarningLoaded) frmWarning::Unload();
}

void TakeRecordInMemory() {
  if (ModeRec == 0) ModeRec = 1;
  ForgetRecordFile();
  Host().RefreshToolbarMainMenu();
  Host().RefreshStatusBar();
}
