// The pump of a running measurement and its stop sequence.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "Kelvora.h"
#include "acquisition/RecordingFile.h"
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
#include "model/modNumberText.h"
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

// The whole frames of the display ring's lap `wrap` (a block of the file)
// that a ring holding `words` 16-bit words of the recording has written,
// frames of `channels` words: the lap starts at word (wrap - 1) * ring.
std::int32_t LapFramesOf(std::int64_t words, std::int32_t wrap, std::int32_t channels) {
  if (channels < 1 || wrap < 1) return 0;
  const std::int64_t ring = std::int64_t{kDisplayFrames} * channels;
  const std::int64_t inLap = words - std::int64_t{wrap - 1} * ring;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(inLap / channels, 0, kDisplayFrames));
}

// The frames of the ring's current lap a copy holds: the sweep position
// once a block of this lap has moved it; before that (the lap's first
// block wrapped the ring and left the last lap's position) the words the
// file held before the copy, which the ring held too.
std::int32_t MeasuredLapFrames(const RunState& s, std::int64_t wordsBefore) {
  const std::int32_t counted = LapFramesOf(wordsBefore, s.wrap, s.frameChannels);
  return s.sweepInLap ? std::max(std::clamp(s.sweep, 0, kDisplayFrames), counted) : counted;
}

// Recording to a file: copies the display ring when a block has come since
// the last copy. True when it copied. The frames of the ring's current lap
// (the file's block as it fills) are the measured ones: the rest of the
// ring holds the lap before it, the first block's means or zeros.
bool CopyRecordingToFile(RunState& s) {
  auto* copy = KelvoraExport<decltype(CopySignalDataDllRDTF)>("CopySignalDataDllRDTF");
  if (!copy) return false;
  std::int32_t wrapA = 0, wrapB = 0, sweep = 0;
  copy(nullptr, kDisplayFrames, &wrapA, &wrapB, ChannelOn.data(), &sweep);
  if (!s.fresh && wrapA == s.wrap && sweep == s.sweep) return false;
  // The library counts a block's bytes after it put the block into the
  // ring: what the file held before the copy the ring holds at the copy.
  const double bytes = KelvoraCall<decltype(InformationFileData)>("InformationFileData", 0.0);
  const std::int64_t wordsBefore =
      std::max<std::int64_t>(static_cast<std::int64_t>(bytes) - s.fileHeader, 0) / 2;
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
  SetMeasuredFrames(MeasuredLapFrames(s, wordsBefore));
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
// frames: the file (reached at `path`) keeps the planned frames and nothing
// behind them. (A stop before the plan leaves a shorter file as it is.)
// The reason it was not cut, empty when it was or needed nothing.
QString TrimToPlan(const QString& path, std::int32_t header, std::int64_t plannedWords) {
  if (plannedWords <= 0) return QString();
  QFile f(path);
  const std::int64_t planned = std::int64_t{header} + plannedWords * 2;
  if (f.size() > planned && !f.resize(planned)) return SystemReason(f.errorString(), path);
  return QString();
}

// Whether the file at `path` begins as a data file of the current version
// (else `reason` says why not).
bool IsCurrentDataFile(const QString& path, QString& reason) {
  namespace klv = kelvora::klv;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    reason = SystemReason(f.errorString(), path);
    return false;
  }
  const QByteArray bytes = f.read(klv::kPreambleLength);
  klv::Preamble p;
  if (!klv::ParsePreamble(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()), p) ||
      klv::Text(p.Signature) != klv::kSignature || p.VersionMinor != klv::kCurrentVersion) {
    reason = QStringLiteral("это не файл данных Kelvora текущей версии");
    return false;
  }
  return true;
}

// What ended a recording whose library reported `rc` (its block write's
// system error `writeError` for 31), as the first line of the stop's box.
QString LibraryResultLine(std::int32_t rc, std::int32_t writeError) {
  if (rc == 0) return QString();
  if (rc != 31) return MessageText(39) + QString::number(rc);
  if (writeError == ENOSPC || writeError == EDQUOT)
    return QStringLiteral("Запись в файл остановлена: на диске нет места.");
  return writeError != 0 ? QStringLiteral("Запись в файл остановлена: очередной блок не записан в файл: %1.")
                               .arg(SystemReason(writeError))
                         : QStringLiteral("Запись в файл остановлена: очередной блок не записан в файл.");
}

// The end of a recording to a file: its file, reached through what its
// start kept whatever its name is now, gets the cut to the planned frames,
// the duration of the whole frames it holds and the markers added while it
// ran; its last block is read into memory, and the record names the file
// by the name it has now (by none when it was deleted). A name that no
// longer is the recording's file is left alone. Returns the text of the
// stop's one box (the library's result `rc` in it), empty when nothing is
// to be said. `inNoFile`: the record in memory holds recorded frames that
// no file the record names holds (its file was deleted, or went where no
// name of it can be told).
QString FinishRecordingFile(RunState& s, std::int32_t rc, std::int32_t writeError, bool& inNoFile) {
  RecordingFile& kept = s.kept;
  using Where = RecordingFile::Where;
  const Where where = kept.Locate();
  const QString name = s.file;
  const QString movedTo = where == Where::Moved ? kept.MovedTo() : QString();
  const QString access = where == Where::AtItsName ? name : kept.Access();
  const bool reachable = where != Where::Gone || kept.Kept();
  inNoFile = false;
  QStringList lines;
  if (rc != 0) lines << LibraryResultLine(rc, writeError);

  QStringList lacks;

  // While the stop reads and writes it, the record names the file by the
  // path that reaches it.
  PathFileData = RecordFilePath = access;
  FileHeaderSize = s.fileHeader;
  SolidFrameChannels = s.frameChannels;
  // A recording that holds no whole frame (a disk with room for the header
  // alone, a trigger that never came) recorded nothing: the record is the
  // empty one the block reader gives, and its header-only file, which no
  // open would take, goes as a refused start's does.
  const QString named = where == Where::AtItsName ? name : movedTo;
  const std::int64_t size = kept.Size();
  if (!named.isEmpty() && size >= 0 && s.frameChannels > 0 &&
      (size - s.fileHeader) / 2 / s.frameChannels < 1) {
    SetDataSave(true);
    QString unreadable;
    if (IsCurrentDataFile(access, unreadable)) LoadLastBlock();
    HandOverPendingMarkers();
    kept.Let();
    const bool removed = QFile::remove(named);
    ForgetRecordFile();
    RefreshStatusBar();
    lines << (removed ? QStringLiteral("Запись не содержит ни одного целого кадра: ничего не записано, файл "
                                       "записи %1 удален.")
                            .arg(named)
                      : QStringLiteral("Запись не содержит ни одного целого кадра: ничего не записано. Файл "
                                       "записи %1 содержит только заголовок и не удален.")
                            .arg(named));
    return lines.join(QLatin1Char('\n'));
  }

  // A deleted file gets nothing written: no one can open it any more.
  const bool alive = where != Where::Gone;
  if (alive) {
    const QString cut = TrimToPlan(access, s.fileHeader, s.plannedWords);
    if (!cut.isEmpty())
      lacks << QStringLiteral("не укорочен до запланированной продолжительности записи (%1)").arg(cut);
  }
  // The file holds the recording: its last block is read without a
  // question about the record before it, once its header reads as one.
  SetDataSave(true);
  // (A recording that holds no whole frame yet, a trigger that never came,
  // has no block to read: the block reader gives the empty record.)
  QString unreadable;
  const bool readable = reachable && IsCurrentDataFile(access, unreadable);
  if (readable)
    LoadLastBlock();
  else
    lacks << QStringLiteral("последний блок записи не прочитан в память (%1)")
                 .arg(unreadable.isEmpty() ? QStringLiteral("файл недоступен") : unreadable);
  // The header written at the start knew nothing of the length: the file's
  // frames give the recording's duration.
  if (alive) {
    const QString duration = RecordedDurationNotWritten(access);
    if (!duration.isEmpty())
      lacks << QStringLiteral("продолжительность записи не записана (%1)").arg(duration);
  }
  // The markers added while it ran join the record's table now; the
  // recording's file carries them as well.
  if (HandOverPendingMarkers() > 0 && alive) {
    const QString markers = MarkerTableNotWritten(access);
    if (!markers.isEmpty()) lacks << QStringLiteral("маркеры не записаны (%1)").arg(markers);
  }

  // The record names the file by its name now, or by none: what it holds
  // then is in no file.
  if (where == Where::AtItsName) {
    PathFileData = RecordFilePath = name;
  } else if (!movedTo.isEmpty()) {
    PathFileData = RecordFilePath = movedTo;
  } else {
    ForgetRecordFile();
    inNoFile = readable ? FileFrames >= 1 : !s.fresh;
  }
  kept.Let();
  RefreshStatusBar();
  // A file where it was, with all it should hold, after a failure that
  // was no write of it: the library's result alone.
  if (where == Where::AtItsName && lacks.isEmpty() && rc != 31) return lines.join(QLatin1Char('\n'));
  const bool nameHoldsOther = where != Where::AtItsName && QFileInfo::exists(name);
  const QString other =
      nameHoldsOther ? QStringLiteral(" Файл, который теперь носит имя %1, оставлен без изменений.").arg(name)
                     : QString();
  if (where == Where::Gone) {
    lines << QStringLiteral(
                 "Файл записи %1 удален во время записи: записанные в него кадры потеряны вместе с "
                 "ним.%2%3")
                 .arg(name, other,
                      inNoFile ? QStringLiteral(
                                     " В памяти остался последний блок записи, ни в одном файле его нет: "
                                     "сохранить его в файл можно командой \u00ABСохранить\u00BB.")
                               : QString());
  } else if (where == Where::Moved) {
    lines << (movedTo.isEmpty()
                  ? QStringLiteral("Файл записи %1 перемещен во время записи; где он теперь, неизвестно.%2")
                        .arg(name, other)
                  : QStringLiteral(
                        "Файл записи %1 переименован или перемещен во время записи: запись теперь в "
                        "файле %2.%3")
                        .arg(name, movedTo, other));
  } else if (!lines.isEmpty() || !lacks.isEmpty()) {
    lines << QStringLiteral("Файл записи: %1.").arg(name);
  }
  if (lines.isEmpty() && lacks.isEmpty()) return QString();
  if (where != Where::Gone) {
    if (readable)
      lines << QStringLiteral("Файл содержит %1 целых кадров записи (%2 с).")
                   .arg(LongToText(static_cast<std::int64_t>(FileFrames)), DoubleToText(TimeRecord));
    if (lacks.isEmpty())
      lines << QStringLiteral("Все записанные кадры, продолжительность записи и маркеры в файле.");
    else
      lines << QStringLiteral("В файле не хватает: %1.").arg(lacks.join(QStringLiteral("; ")));
  }
  return lines.join(QLatin1Char('\n'));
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
    // The refresh step runs at the next turn of the event loop, shared by the copies before it;
    // the stop sequence ends with a step of its own that answers it.
    if (copied) RequestRefresh(1);
    return;
  }
  record_detail::StopSequence();
}

void record_detail::StopSequence() {
  RunState& s = Run();
  BusyScope busy(s.busy);
  std::int32_t rc = 0;
  QString box;                 // the stop's one message, when it has one
  bool blockInNoFile = false;  // a recording's frames in memory that no file holds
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
      // The library ends its thread and closes its descriptor of the file;
      // the windows stay alive meanwhile (no input reaches them).
      if (auto* stop = KelvoraExport<decltype(StopRDTF)>("StopRDTF")) rc = WhileResponsive(stop);
      const std::int32_t writeError =
          rc == 31 ? KelvoraCall<decltype(RecordFileWriteError)>("RecordFileWriteError", std::int32_t{0}) : 0;
      if (StatusFileRecordLoaded) frmStatusFileRecord::Unload();
      SetEnabled(mnuViewStatusFile, false);
      // The recording's own file, as its start kept it: the trim, the last
      // block, the duration and the markers go to it alone.
      box = FinishRecordingFile(s, rc, writeError, blockInNoFile);
      // The last block read (or the ring, where none was) is the record now.
      SetMeasuredFrames(-1);
    } else {
      rc = StopMonitorStream(s.monitor);
      // A failed release outweighs what the thread reported before.
      if (rc == 0) rc = s.monitor.threadCode;
      // The record starts with the first frame still held.
      if (FreqDescR > 0) RecordDateTime += static_cast<double>(SamplesDone) / FreqDescR / 86400.0;
      RefreshStatusBar();
      SamplesDone = 0;
      // The markers added while it ran join the record's table now.
      HandOverPendingMarkers();
      if (rc != 0) box = MessageText(39) + QString::number(rc);
    }
  }
  if (!box.isEmpty()) MsgBox(box, vbCritical + vbOKOnly, QStringLiteral("Kelvora"));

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
    // that file's, unless no file holds what it left in memory.
    RecordReplaced(s.mode != 0 || blockInNoFile ? DataSaveAfter::Unsaved : DataSaveAfter::Held);
  }
  hold.reset();
  AccountAllAndRefresh(1);
}
