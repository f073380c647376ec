// The pump of a running measurement and its stop sequence.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <optional>

#include "Kelvora.h"
#include "acquisition/frmStatusFileRecord.h"
#include "acquisition/modError.h"
#include "acquisition/modRecord.h"
#include "acquisition/modRecordFrames.h"
#include "acquisition/modRecord_internal.h"
#include "common/channelrate.h"
#include "common/rounding.h"
#include "core/WaitCursor.h"
#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "compute/modLibrary.h"
#include "core/modRecordChecks.h"
#include "core/modRefresh.h"
#include "core/modResponsive.h"
#include "model/modSystemReason.h"
#include "model/modRegistry.h"
#include "model/klvFormat.h"
#include "datafiles/modFile.h"
#include "datafiles/modSolidBlock.h"
#include "mainwindow/frmMain.h"
#include "signalview/frmViewMarker.h"

using record_detail::kDisplayFrames;
using record_detail::Run;
using record_detail::RunState;
using record_detail::UpdateMainToolbar;

namespace {

// Recording to a file: copies the display ring when a block has come since
// the last copy. True when it copied.
bool CopyRecordingToFile(RunState& s) {
  auto* copy = KelvoraExport<decltype(CopySignalDataDllRDTF)>("CopySignalDataDllRDTF");
  if (!copy) return false;
  std::int32_t wrapA = 0, wrapB = 0, sweep = 0;
  copy(nullptr, kDisplayFrames, &wrapA, &wrapB, ChannelOn.data(), &sweep);
  if (!s.fresh && wrapA == s.wrap && sweep == s.sweep) return false;
  copy(SignalData.data(), kDisplayFrames, &wrapA, &wrapB, ChannelOn.data(), &sweep);
  // Without a wrap only the frames behind the last sweep position changed
  // (and the one a block may have left half written); the first block
  // fills the whole ring with each channel's mean. The first copy after
  // the one that found a wrap finds the sweep position still where the
  // last lap left it (a wrapping block does not move it): only the new
  // lap's frames up to the position now changed since.
  const bool sameLap = !s.fresh && wrapA == s.wrap;
  if (sameLap && s.sweepInLap && s.sweep > 0 && sweep > s.sweep)
    SignalData.MarkChanged(s.sweep, std::min(sweep + 1, kDisplayFrames));
  else if (sameLap && !s.sweepInLap)
    SignalData.MarkChanged(1, std::min(sweep + 1, kDisplayFrames));
  else
    SignalData.MarkAllChanged();
  SolidBlockCount = wrapA;
  SolidBlockCurrent = wrapB;
  RecordPosition = sweep;
  // Between two copies of one lap only blocks that did not wrap came, and
  // they moved the sweep position.
  s.sweepInLap = s.fresh ? wrapA == 1 : wrapA == s.wrap;
  s.wrap = wrapA;
  s.sweep = sweep;
  s.fresh = false;
  return true;
}

// Keeps a flag of the run control set for a scope (the pump's guard
// against a tick inside its own tick, the start's and stop's against a
// second one), and the program busy meanwhile for every other command.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = was_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool was_;
  const BusySequence sequence_;
};

// The block reader's last view block of the recorded file, read here while
// no block navigation serves View > "Последний".
void ReadLastBlock() {
  const std::int32_t view = std::max(SolidBlockView, 1);
  SolidBlockCurrent = std::max((SolidBlockCount + view - 1) / view, 1);
  if (!WarningLoaded) frmWarning::Load();
  frmWarning::Instance()->TextWarning(QStringLiteral("Подождите, идет чтение данных ..."), QString(),
                                      QString());
  if (ChannelsOnCount > 0) FreqDesc = FreqDescR = kelvora::ChannelRate(FreqADC, ChannelsOnCount, view);
  RefreshToolbarMainMenu();
  const QByteArray name = QFile::encodeName(PathFileData);
  const std::int32_t rc = KelvoraCall<decltype(ReadSolidBlock)>(
      "ReadSolidBlock", std::int32_t{-1}, SignalDataN, ChannelsOnCount, FileHeaderSize,
      (SolidBlockCurrent - 1) * view + 1, name.constData(), ChannelDifferential, ChannelOn.data(),
      SignalData.data(), view);
  SignalData.MarkAllChanged();
  if (rc == 0)
    SetSignalDataNRecorded(kelvora::klv::RecordedBlockFrames(
        FileFrames, SignalDataN, std::int64_t{SolidBlockCurrent - 1} * view + 1, view));
  if (WarningLoaded) frmWarning::Unload();
  if (rc > 0) OutErrorE140(rc);
}

// After a recording to a file: the file as it lies on disk, its last block
// in memory, as View > "Последний" shows it.
void LoadLastBlock() {
  // The display ring's lap is a block of the file: the frames copied from it
  // last are the file's, and the block read below need not read them again.
  const RunState& s = Run();
  RecordedFramesHeld inMemory;
  if (!s.fresh && ChannelDifferential == 0)
    inMemory = {std::int64_t{s.wrap - 1} * kDisplayFrames, s.sweepInLap ? s.sweep : 0, SignalData.Revision()};
  HeaderRecordLength = FileHeaderSize;
  CountFileFrames();
  SolidBlockView = 1;
  record_detail::KeepViewRangeInRecord();
  // Read whatever the block commands' enabled state says (the recording
  // still holds them off): the one call past the command gate. A recording
  // that holds no whole frame (a trigger that never came) has no block to
  // show: the block reader gives the empty record, and the engineer's own
  // stop is no error.
  if (Served(mnuViewBlockLast) && FileFrames >= 1)
    ReadLastBlockOfRecording(inMemory);
  else
    ReadLastBlock();
}

// A recording that ran to its plan holds the blocks around the planned
// frames: the file keeps the planned frames and nothing behind them. (A
// stop before the plan leaves a shorter file as it is.)
void TrimToPlan(const QString& path, std::int32_t header, std::int64_t plannedWords) {
  if (plannedWords <= 0) return;
  QFile f(path);
  const std::int64_t planned = std::int64_t{header} + plannedWords * 2;
  if (f.size() > planned && !f.resize(planned))
    MsgBox(QStringLiteral("Файл %1 не укорочен до запланированной продолжительности записи: %2")
               .arg(path, SystemReason(f.errorString(), path)),
           vbCritical, QStringLiteral("Kelvora"));
}

}  // namespace

void TimerRecord_Timer() {
  RunState& s = Run();
  // Nothing runs, or a tick is under way (a box inside it): nothing to do.
  if (s.inTick || RecordingActive == 0) return;
  // The refresh step's computations read the copy of the record they
  // started on: the next frames wait in the library until they have all run
  // (a few turns of the event loop). An end request goes on at once: the
  // stop sequence's own refresh takes the step over.
  if (RefreshComputing() && Checked(mnuFileRecord)) return;
  if (!Checked(mnuFileRecord)) SettleRefreshComputations();
  BusyScope tick(s.inTick);

  // The warnings of the last copy, a tick after it, so that no tick both
  // copies the record and scans it.
  if (s.checkPending) {
    s.checkPending = false;
    if (Checked(mnuFileRecord)) {
      CheckRecordWarnings();
      return;
    }
  }

  bool copied = false;
  if (s.mode == 0) {
    copied = CopyRecordingToFile(s);
    // The library ends a recording by itself after its last block or at a
    // failure; the frames of this tick are checked first.
    if (KelvoraCall<decltype(EndRDTF)>("EndRDTF", std::int32_t{0}) == 1) SetChecked(mnuFileRecord, false);
    if (copied || !Checked(mnuFileRecord)) RefreshToolbarMainMenu();
  } else {
    copied = CopyNewMonitorFrames(s.monitor);
    if (copied) {
      RecordPosition = s.monitor.fill;
      SamplesDone = s.monitor.scrolled;
    }
    // A monitoring thread that died ends the measurement as the end of a
    // recording does.
    if (s.monitor.threadCode != 0) SetChecked(mnuFileRecord, false);
  }

  if (copied) {
    if (Checked(mnuFileRecord))
      s.checkPending = true;
    else
      CheckRecordWarnings();
  }
  if (Checked(mnuFileRecord)) {
    // The refresh step runs at the next turn of the event loop, on its own:
    // a tick that copies a whole record and a step that analyses and draws
    // it would otherwise hold the window in one piece. Copies that come
    // before it runs share it; the stop sequence ends with a step of its
    // own that answers it.
    if (copied) RequestRefresh(1);
    return;
  }
  record_detail::StopSequence();
}

void record_detail::StopSequence() {
  RunState& s = Run();
  BusyScope busy(s.busy);
  std::int32_t rc = 0;
  // The sequence ends with a refresh of its own: the steps asked for on the
  // way (the last block's, a view's) wait for it.
  std::optional<RefreshHold> hold(std::in_place);
  {
    WaitCursor cursor;
    RecordingActive = 0;
    RecordTimer()->stop();
    if (frmMain* m = MainForm()) m->TimerIcon->stop();
    TrayIconRestore();

    SaveSetting(QStringLiteral("Config"), QStringLiteral("Record"), QStringLiteral("0"));
    DeleteChannelParameterKeys();

    if (s.mode == 0) {
      // The library ends its thread and closes the file; the windows stay
      // alive meanwhile (no input reaches them).
      if (auto* stop = KelvoraExport<decltype(StopRDTF)>("StopRDTF")) rc = WhileResponsive(stop);
      if (StatusFileRecordLoaded) frmStatusFileRecord::Unload();
      SetEnabled(mnuViewStatusFile, false);
      // The recording's own file, which the record names again: the trim,
      // the last block, the duration and the markers go to it alone.
      PathFileData = RecordFilePath = s.file;
      FileHeaderSize = s.fileHeader;
      SolidFrameChannels = s.frameChannels;
      TrimToPlan(s.file, s.fileHeader, s.plannedWords);
      // The file holds the recording: its last block is read without a
      // question about the record before it.
      DataSave = true;
      LoadLastBlock();
      // The header written at the start knew nothing of the length: the
      // file's frames give the recording's duration.
      if (QFileInfo::exists(s.file)) WriteRecordedDuration(s.file);
    } else {
      rc = StopMonitorStream(s.monitor);
      // A failed release outweighs what the thread reported before.
      if (rc == 0) rc = s.monitor.threadCode;
      // The record starts with the first frame still held.
      if (FreqDescR > 0) RecordDateTime += static_cast<double>(SamplesDone) / FreqDescR / 86400.0;
      RefreshStatusBar();
      SamplesDone = 0;
    }
    // The markers added while it ran join the record's table now; the
    // recording's file carries them as well.
    if (HandOverPendingMarkers() > 0 && s.mode == 0 && QFileInfo::exists(s.file)) WriteMarkerTable(s.file);
  }
  if (rc != 0)
    MsgBox(MessageText(39) + QString::number(rc), vbCritical + vbOKOnly, QStringLiteral("Kelvora"));

  {
    WaitCursor cursor;
    if (WarningLoaded) frmWarning::Unload();
    FreqDesc = FreqDescR;
    StepDesc = SignalDataN > 0 ? static_cast<double>(FreqDescR) / SignalDataN : 0.0;
    if (StatusFilterBienie) FilterRunoutSignals(true);

    ActivateElements(true);
    SetEnabled(mnuFileRecord, true);
    SetEnabled(tbRecord, true);
    UpdateMainToolbar();
    RecordPosition = 0;
    BlockSizeFFT = BlockSizeFFTa;
    // A measurement in memory leaves unsaved data; a recording to a file is
    // that file's.
    RecordReplaced(s.mode != 0 ? DataSaveAfter::Unsaved : DataSaveAfter::Held);
  }
  hold.reset();
  AccountAllAndRefresh(1);
}
