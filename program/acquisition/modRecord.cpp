// The start and end command of a measurement and the pieces of its start.
#include "acquisition/modRecord.h"
#include "acquisition/modRecordFrames.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <bit>
#include <functional>

#include "Kelvora.h"
#include "acquisition/frmStatusFileRecord.h"
#include "acquisition/modError.h"
#include "acquisition/modRecord_internal.h"
#include "common/channelrate.h"
#include "common/rounding.h"
#include "compute/ChannelStep.h"
#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modResponsive.h"
#include "core/modViewHooks.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileAccess.h"
#include "mainwindow/frmMain.h"
#include "model/SharedNames.h"
#include "model/base/PageBlock.h"
#include "model/modFormat.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modLogRecord.h"
#include "model/modRegistry.h"
#include "signalview/frmViewMarker.h"

using record_detail::kDisplayFrames;
using record_detail::Run;
using record_detail::RunState;
using record_detail::UpdateMainToolbar;

namespace {

// What an open recording setup handed in (SetAcquisitionStartAround).
struct RecordWindowCalls {
  void (*aroundStart)(const std::function<void()>& start) = nullptr;
};
RecordWindowCalls& RecordWindows() {
  static RecordWindowCalls calls;
  return calls;
}

// Blocks after which the library ends a recording to a file by itself.
constexpr std::int32_t kRecordBlocks = 100000;

QTimer* MakeTimer(QPointer<QTimer>& slot, const char* name, Qt::TimerType type, void (*tick)()) {
  if (!slot) {
    slot = new QTimer(QCoreApplication::instance());
    slot->setObjectName(QLatin1String(name));
    slot->setTimerType(type);
    QObject::connect(slot, &QTimer::timeout, slot, tick);
  }
  return slot;
}

char* SerialBuffer() { return reinterpret_cast<char*>(ModuleSerialBytes.data()); }

// What the library's start of a stream reads: copies of the channel
// table's arrays, so that the start may run on a worker while the event
// loop turns. The serial number comes back here too.
struct StreamStartTable {
  decltype(ChannelOn) on = ChannelOn;
  decltype(ChannelType) type = ChannelType;
  decltype(ChannelVolume) volume = ChannelVolume;
  std::array<char, 16> serial{};
  StreamStartTable() { std::copy_n(SerialBuffer(), serial.size(), serial.begin()); }
  void KeepSerial() const { std::copy(serial.begin(), serial.end(), SerialBuffer()); }
};

// Runs the library's start of a stream (`start`, looked up here on the interface thread) on a
// kept worker while the event loop turns without user input; the worker meanwhile faults in the
// pages of the signal buffer's first `frames` frames and of the spectrum arrays such a spectrum
// reaches (no value changes). A missing export gives -1.
template <class Start>
std::int32_t StartStream(Start* start, std::int32_t frames, const std::function<std::int32_t(Start*)>& call) {
  if (!start) return -1;
  std::int16_t* signal = SignalData.data();
  frames = std::clamp(frames, 1, DataNGlobal);
  const std::size_t bytes = static_cast<std::size_t>(frames) * kChannelCount * sizeof(std::int16_t);
  const auto spectrum = static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint32_t>(frames)));
  const std::int32_t rc = WhileResponsive([&] {
    const std::int32_t code = call(start);
    if (code == 0) {
      // By the system's fill, not a write of each page: a picture drawn
      // meanwhile reads the buffer.
      PageBlock::FillWritable(signal, bytes);
      MakeSpectrumPagesWritable(spectrum);
    }
    return code;
  });
  if (rc == 0) SpectrumPagesMadeWritable(spectrum);
  return rc;
}

// The 16 characters of the module's serial number as the probe left them.
QString ModuleSerial() {
  QByteArray bytes(SerialBuffer(), 16);
  const qsizetype end = bytes.indexOf('\0');
  if (end >= 0) bytes.truncate(end);
  return QString::fromLatin1(bytes);
}

// While a start or a stop is under way: further calls are ignored, the
// program is busy (ProgramBusy) and the automatic start's retries wait, so
// that a message box of this attempt never has the next attempt run inside
// it. They go on afterwards unless the measurement has started.
class Attempt {
 public:
  explicit Attempt(RunState& s) : s_(s) {
    s_.busy = true;
    if (frmMain* m = MainForm(); m && m->TimerRunAutoRecord->isActive()) {
      autoRecord_ = m->TimerRunAutoRecord;
      autoRecord_->stop();
    }
  }
  ~Attempt() {
    s_.busy = false;
    if (autoRecord_ && resumeAutoRecord_) autoRecord_->start();
  }
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;

  // A successful start ends the automatic start's retries.
  void Started() {
    resumeAutoRecord_ = false;
    if (frmMain* m = MainForm()) m->TimerRunAutoRecord->stop();
  }

 private:
  RunState& s_;
  const BusySequence sequence_;
  QPointer<QTimer> autoRecord_;
  bool resumeAutoRecord_ = true;
};

// An abandoned start: idle again, with what the start did so far kept. A
// marker added meanwhile joins the table all the same: the table is the
// program's for its whole run, and the engineer's note of the moment is
// kept.
void AbandonStart() {
  SetChecked(mnuFileRecord, false);
  Action(tbRecord)->setChecked(false);
  RefreshToolbarMainMenu();
  RecordingActive = 0;
  SetEnabled(mnuViewStatusFile, false);
  HandOverPendingMarkers();
  NoteRecordHolderMayHaveChanged();
}

// The record's marker table as a start found it, put back when the start is
// refused.
struct MarkerTable {
  std::int32_t n = MarkerN;
  decltype(MarkerDate) date = MarkerDate;
  decltype(MarkerRemark) remark = MarkerRemark;
  decltype(MarkerColor) color = MarkerColor;
  decltype(MarkerOn) on = MarkerOn;
  decltype(MarkerShift) shift = MarkerShift;
  void PutBack() const {
    MarkerN = n;
    MarkerDate = date;
    MarkerRemark = remark;
    MarkerColor = color;
    MarkerOn = on;
    MarkerShift = shift;
  }
  // No marker, every slot empty (nothing of another record's markers shows
  // through a new one).
  static void Empty() {
    for (std::int32_t i = 1; i <= MarkerDate.UBound(); ++i) {
      MarkerDate(i) = 0;
      MarkerRemark(i) = QString();
      MarkerColor(i) = 0;
      MarkerOn(i) = 0;
      MarkerShift(i) = 0;
    }
    MarkerN = 0;
  }
};

// Recording to a file: the header, then the library's recording thread.
// 0 on success, a library code, or -1 when the header could not be written
// (its message has been shown). `created` tells whether the file at
// PathFileData is this start's own.
std::int32_t StartRecordingToFile(bool& created) {
  created = !QFileInfo::exists(PathFileData);
  BuildFileHeader();
  // Nothing is recorded yet; the stop stores the recorded duration.
  Headline.SignalDuration = 0;
  if (!WriteFileHeader(PathFileData)) return -1;
  FileHeaderSize = HeaderRecordLength;
  SolidFrameChannels = ChannelsOnCount;
  Run().file = PathFileData;
  Run().fileHeader = FileHeaderSize;
  Run().frameChannels = SolidFrameChannels;
  RefreshStatusBar();
  SetEnabled(mnuViewStatusFile, true);
  FreeDiskBytes = std::max(0.0, QueryFreeSpace(RecordFolder(InitDirOpen)));

  // A planned duration: the library ends the recording by itself after the
  // blocks that hold it, and the stop cuts the file to the planned frames.
  const std::int32_t blockWords = RecordBlockWords(FreqADC);
  const std::int64_t planned = PlannedRecordWords();
  Run().plannedWords = planned;
  const auto blocks = static_cast<std::int32_t>(
      planned > 0 ? std::min<std::int64_t>((planned + blockWords - 1) / blockWords, kRecordBlocks)
                  : kRecordBlocks);

  const QByteArray name = QFile::encodeName(PathFileData);
  StreamStartTable table;
  const std::int32_t header = HeaderRecordLength, channels = ChannelsOnCount,
                     differential = ChannelDifferential, clear = SolidClerData;
  const double khz = FreqADC / 1000.0;
  const std::int32_t input = InputMode, syncType = SynchroAdType, syncMode = SynchroAdMode,
                     syncChannel = SynchroAdChannel, syncThreshold = SynchroAdPorog;
  const std::int32_t rc = StartStream<decltype(ReadDataToFile)>(
      KelvoraExport<decltype(ReadDataToFile)>("ReadDataToFile"), kDisplayFrames, [&](auto* start) {
        return start(name.constData(), header, blockWords, blocks, khz, channels, table.on.data(),
                     table.type.data(), table.volume.data(), input, syncType, syncMode, syncChannel,
                     syncThreshold, table.serial.data(), differential, kDisplayFrames, clear);
      });
  table.KeepSerial();
  if (rc == 0) {
    // The file the library has just made is the recording's from now on,
    // whatever its name comes to stand for.
    Run().kept.Keep(PathFileData);
    mnuViewStatusFile_Click();
  }
  return rc;
}

// A measurement in memory: the library's monitoring thread.
std::int32_t StartMonitoring() {
  StreamStartTable table;
  const std::int32_t channels = ChannelsOnCount, history = SignalDataN, block = MonitorBlockFrames(),
                     differential = ChannelDifferential;
  const std::int32_t input = InputMode, syncType = SynchroAdType, syncMode = SynchroAdMode,
                     syncChannel = SynchroAdChannel, syncThreshold = SynchroAdPorog;
  std::int32_t rate = FreqDescR;
  const std::int32_t rc = StartStream<decltype(StartPotok)>(
      KelvoraExport<decltype(StartPotok)>("StartPotok"), history, [&](auto* start) {
        return start(channels, table.on.data(), table.type.data(), table.volume.data(), history, &rate, block,
                     input, syncType, syncMode, syncChannel, syncThreshold, table.serial.data(),
                     differential);
      });
  table.KeepSerial();
  FreqDescR = rate;
  return rc;
}

// Steps 6 on of a start request (the mark is set). Abandons the start on any
// refusal.
void StartMeasurement(Attempt& attempt) {
  // The markers of the empty record are the engineer's for the next one;
  // a file's or an earlier measurement's stay with that record.
  const bool emptyRecord = EmptyRecordInMemory();
  if (!ContinueWithoutSaving()) {
    AbandonStart();
    return;
  }

  RecordingActive = 1;
  for (int c = 1; c <= kChannelCount; ++c) RemarkCount(c) = 0;

  const QString previousPath = PathFileData;
  // The kind the set-up asks for, which the record in memory may not be
  // (the stationary mode's record is one in memory).
  const std::int32_t mode = SetupModeRec();
  if (mode == 0) {
    // The set-up's name, whatever file the record in memory came from.
    const QString path = RecordingFilePath(InitDirOpen, Setup().solidFileName);
    // A file the engineer may not write (or a folder) is refused with its
    // reason before the question that would replace it.
    if (const QString refusal = WriteRefusal(path, FileWrite::Replace); !refusal.isEmpty()) {
      MsgBox(QStringLiteral("Запись в файл %1 не начата: %2.").arg(path, refusal), vbCritical, MessageText(5));
      AbandonStart();
      return;
    }
    if (QFileInfo::exists(path)) {
      if (AskToDiscard(MessageText(9) + path + MessageText(10), MessageText(5), vbOKCancel) != vbOK) {
        AbandonStart();
        return;
      }
      QFile::remove(path);
    }
    PathFileData = path;
  }

  // The measurement's record is of the set-up's kind, length, name and
  // planned durations from its start, at the rate its frames are taken at
  // over the channels on now, with only the markers of its own run (a
  // recording's header says so, written below); a refused start leaves the
  // record's labels as they were.
  const RecordingSetup recordLabels = RecordingSetup::FromGlobals();
  const std::int32_t recordRate = FreqDesc;
  const MarkerTable recordMarkers;
  CountChannelsOn();
  PutStartSetupInGlobals();
  if (!emptyRecord) MarkerTable::Empty();
  SelectBegin = 0;
  SelectEnd = 0;
  BlockSizeFFT = BlockSizeFFTr;
  LogRecord();
  RecordDateTime = CurrentDateTime();

  bool created = false;
  const std::int32_t rc = mode == 0 ? StartRecordingToFile(created) : StartMonitoring();
  if (rc != 0) {
    if (rc > 0) OutErrorE140(rc);
    recordLabels.PutInGlobals();
    FreqDesc = recordRate;
    recordMarkers.PutBack();
    if (mode == 0) {
      // Refused: a file of ours holds the header alone. The data file in
      // memory is the one before again.
      if (created) QFile::remove(PathFileData);
      PathFileData = previousPath;
      RefreshStatusBar();
    }
    AbandonStart();
    return;
  }

  if (mode != 0) TakeRecordInMemory();
  RunState& s = Run();
  s.mode = mode;
  s.fresh = true;
  s.checkPending = false;
  s.monitor = MonitorFrames{};
  if (mode == 0) {
    // The views show the library's display ring, all of it.
    SignalDataN = kDisplayFrames;
    ViewBegin = 1;
    ViewEnd = SignalDataN;
    SolidBlockView = 1;
  }
  record_detail::KeepViewRangeInRecord();
  // Every frame of the buffer is the measurement's. The signal view lays
  // its window out over them now, so that the first refresh computes over
  // the window it will show (and not over the last record's, to compute
  // again when the view follows the new length). The computations read only
  // the frames measured so far: none yet (the pump counts them at each copy).
  SetSignalDataNRecorded(SignalDataN);
  SetMeasuredFrames(0);
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalSetMaxValueMas);
  FreqDesc = FreqDescR;
  StepDesc = SignalDataN > 0 ? static_cast<double>(FreqDescR) / SignalDataN : 0.0;
  ActivateElements(false);
  RecordTimer()->start(1);
  if (frmMain* m = MainForm()) m->TimerIcon->start(100);
  SaveSetting(kConfig, QStringLiteral("Record"), QStringLiteral("1"));
  attempt.Started();
}

}  // namespace

namespace record_detail {

RunState& Run() {
  static RunState s;
  return s;
}

void KeepViewRangeInRecord() {
  if (ViewBegin < 1 || ViewEnd > SignalDataN || ViewBegin > ViewEnd) {
    ViewBegin = 1;
    ViewEnd = SignalDataN;
  }
}

void UpdateMainToolbar() {
  if (frmMain* m = MainForm()) m->ToolbarMain->update();
}

}  // namespace record_detail

// ---- Commands and timers --------------------------------------------------------

void mnuFileRecord_Click() {
  RunState& s = Run();
  // One start or stop at a time; no start before the last stop has run.
  if (s.busy || (!Checked(mnuFileRecord) && RecordingActive != 0)) return;
  Attempt attempt(s);

  if (!Checked(mnuFileRecord)) {
    // Never a start inside one of the program's own questions (its answer
    // may change what the start uses): the user answers first and starts
    // again; the automatic start tries again at its next tick.
    if (dialogs::QuestionPending()) {
      if (!AutoRecordGo)
        MsgBox(
            QStringLiteral("Сначала ответьте на открытый вопрос программы, затем запустите измерения снова."),
            vbOKOnly + vbExclamation, MessageText(5));
      Action(tbRecord)->setChecked(false);
      return;
    }
    // One holder of the record at a time: not under the stationary mode or
    // a report (the automatic start tries again at its next tick).
    if (RefuseMeasurementStart(AutoRecordGo ? QString() : QStringLiteral("Пуск измерений"))) {
      Action(tbRecord)->setChecked(false);
      return;
    }
    char revision = 0;
    const std::int32_t probe = KelvoraCall<decltype(ReadRevisionADC)>("ReadRevisionADC", std::int32_t{-1},
                                                                      &revision, SerialBuffer());
    if (probe != 0) {
      MsgBox(MessageText(1), vbOKOnly + vbExclamation, MessageText(5));
      Action(tbRecord)->setChecked(false);
      return;
    }
    // The module's serial number names the records made from now on.
    E140SN = ModuleSerial();
    SaveSetting(kConfig, QStringLiteral("E140SN"), E140SN);
  }

  RecordPosition = 0;
  if (Checked(mnuFileRecord)) {
    SetEnabled(mnuFileRecord, false);
    SetEnabled(tbRecord, false);
    UpdateMainToolbar();
  }
  SetChecked(mnuFileRecord, !Checked(mnuFileRecord));
  RefreshToolbarMainMenu();
  if (!Checked(mnuFileRecord)) return;  // the end request: the pump does the rest

  // An open recording setup: its changes not applied are dropped before the
  // start, and it shows the settings in force afterwards (read-only while
  // the measurement runs).
  if (RecordWindows().aroundStart != nullptr)
    RecordWindows().aroundStart([&] { StartMeasurement(attempt); });
  else
    StartMeasurement(attempt);
}

void SetAcquisitionStartAround(void (*around)(const std::function<void()>& start)) {
  RecordWindows().aroundStart = around;
}

QTimer* RecordTimer() {
  static QPointer<QTimer> t;
  return MakeTimer(t, "TimerRecord", Qt::PreciseTimer, TimerRecord_Timer);
}

bool RecordCommandBusy() { return Run().busy; }

// ---- Pieces of the start ----------------------------------------------------------

std::int32_t RecordBlockWords(std::int32_t freqADC) {
  std::int32_t words = 1;
  while (words <= freqADC && words < (1 << 30)) words *= 2;
  return words;
}

std::int64_t PlannedRecordWords() {
  const RecordingSetup& setup = Setup();
  const std::int64_t seconds = setup.PlannedSeconds();
  if (seconds <= 0 || ChannelsOnCount <= 0) return 0;
  // At the per-channel rate the recording is opened with.
  const std::int64_t rate = kelvora::ChannelRate(setup.freqADC, ChannelsOnCount);
  return rate > 0 ? seconds * rate * ChannelsOnCount : 0;
}

std::int32_t MonitorBlockFrames() { return std::clamp(BlockSizeRealTime, 1, std::max(SignalDataN, 1)); }
