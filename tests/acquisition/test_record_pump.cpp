// The pump and the stop sequence against the simulated module streaming
// its counter pattern (every word its own index): the frames in the signal
// buffer, the display ring's wraps, the state a stop leaves per mode, the
// failures the library reports, the planned end of a recording and ticks
// that find nothing new.
#include "acq_fixture.h"
#include "acquisition/frmSetupRec.h"
#include "compute/modAccount.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "datafiles/modDatafilesCommands.h"
#include "datafiles/modFile.h"
#include "model/SignalPyramid.h"
#include "model/base/modClock.h"
#include "model/klvFormat.h"
#include "model/modFormat.h"
#include "support/TestNames.h"

using namespace acqfixture;

namespace {

class RecordPump : public AcquisitionTest {};

// Frame f (from 1) of channel c (from 1) of a monitoring history that starts
// `scrolled` frames into a stream of n channels.
std::int16_t HistoryCode(std::int32_t scrolled, int n, std::int32_t f, int c) {
  return CounterCode(static_cast<std::uint64_t>(scrolled + f - 1) * n + (c - 1));
}

// A recording to a file shows and leaves in memory blocks of 1,048,576
// frames: a whole number of counter laps for any channel count, so frame f
// of every block holds the codes of frame f of the first.
constexpr std::int32_t kDisplayBlock = 1048576;

// The blocks of a recording of `frames` frames, and the frames of its last.
std::int64_t DisplayBlocks(std::int64_t frames) { return (frames + kDisplayBlock - 1) / kDisplayBlock; }
std::int32_t LastBlockFrames(std::int64_t frames) {
  return static_cast<std::int32_t>(frames - (DisplayBlocks(frames) - 1) * kDisplayBlock);
}

// Memory holds the first `held` frames of a block of the stream of n
// channels (every `step`-th frame checked, and the last), then zeros.
void ExpectBlockInMemory(std::int32_t held, int n, std::int32_t step) {
  auto expectStream = [n](std::int32_t f) {
    for (int c = 1; c <= n; ++c) ASSERT_EQ(SignalData(c, f), HistoryCode(0, n, f, c)) << f << " " << c;
  };
  for (std::int32_t f = 1; f <= held; f += step) ASSERT_NO_FATAL_FAILURE(expectStream(f));
  if (held > 0) {
    ASSERT_NO_FATAL_FAILURE(expectStream(held));
  }
  for (std::int32_t f = held + 1; f <= SignalDataN; f += 97)
    for (int c = 1; c <= n; ++c) ASSERT_EQ(SignalData(c, f), 0) << f << " " << c;
}

TEST_F(RecordPump, MeasurementInMemoryHoldsConsecutiveFrames) {
  // Twice real time, 2,000 frames a second: the history fills in two
  // seconds, so the pump sees it filling however late a tick comes (an
  // instant stream may wrap it before the first one).
  SimModule sim(SimClock(2) + kCounter);
  SetChannels(3);
  SignalDataN = 4096;
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  // Filling: the frames so far follow one another from the stream's start.
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
  const std::int32_t filled = RecordPosition;
  ASSERT_EQ(SamplesDone, 0);
  for (std::int32_t f = 1; f <= filled; ++f)
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(SignalData(c, f), HistoryCode(0, 3, f, c)) << f << " " << c;
  // Scrolling: the whole history is the newest frames, without a gap.
  ASSERT_TRUE(TickUntil([] { return SamplesDone >= 2048; }));
  EXPECT_EQ(RecordPosition, 4096);
  EXPECT_EQ(SamplesDone % 512, 0);
  const std::int32_t scrolled = SamplesDone;
  for (std::int32_t f = 1; f <= 4096; ++f)
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(SignalData(c, f), HistoryCode(scrolled, 3, f, c)) << f << " " << c;
  // Channels that are off are never written.
  EXPECT_EQ(SignalData(4, 1), 0);
  EndAndStop();
}

TEST_F(RecordPump, AScrollingHistoryMovesTheFramesItKeeps) {
  // Once the history is full, a copy moves the frames streamed before toward
  // the start and puts the new ones behind them: the change log says so, and
  // a pyramid that followed every copy equals one built afresh.
  SimModule sim(kCounter);
  SetChannels(3);
  SignalDataN = 4096;
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  SignalPyramid kept(SignalData);
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([&] {
    kept.Update();
    return SamplesDone >= 512;
  }));
  const std::uint64_t revision = SignalData.Revision();
  const std::int32_t from = SamplesDone;
  ASSERT_TRUE(TickUntil([&] {
    kept.Update();
    return SamplesDone >= from + 2048;
  }));
  const SignalChangeLog::Range moved = SignalData.ScrolledSince(revision);
  EXPECT_FALSE(moved.whole);
  EXPECT_EQ(moved.shift, SamplesDone - from);
  EXPECT_EQ(moved.last, 4096);
  kept.Update();
  SignalPyramid fresh(SignalData);
  fresh.Update();
  for (const SignalColumns& w :
       {SignalColumns{1, 4096, 37, 37.0 / 4096}, SignalColumns{1001, 3000, 7, 0.0035}}) {
    for (int c = 1; c <= 3; ++c) {
      std::vector<std::int32_t> a(2 * static_cast<std::size_t>(w.width)), b(a.size());
      kept.ColumnCodes(w, c, a.data());
      fresh.ColumnCodes(w, c, b.data());
      EXPECT_EQ(a, b) << "channel " << c << " from frame " << w.first;
    }
  }
  EndAndStop();
}

TEST_F(RecordPump, StopOfAMeasurementInMemory) {
  SimModule sim(kCounter);
  FreqDescR = 1000;
  TakeGlobalsAsSetup();
  const QDateTime start(QDate(2026, 1, 2), QTime(8, 0, 0));
  ScopedClock clock([&] { return start; });
  DataSave = true;
  BlockSizeFFTa = 1024;
  BlockSizeFFTr = 256;
  // The record before was a file's; the measurement names none.
  PathFileData = RecordFilePath = QStringLiteral("/nowhere/before.klv");
  Trigger(mnuFileRecord);
  EXPECT_TRUE(PathFileData.isEmpty());
  EXPECT_TRUE(RecordFilePath.isEmpty());
  EXPECT_EQ(BlockSizeFFT, 256);
  ASSERT_TRUE(TickUntil([] { return SamplesDone >= 1024; }));
  const std::int32_t seen = SamplesDone;
  EndAndStop();
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_FALSE(DataSave);  // the history counts as unsaved
  EXPECT_EQ(SamplesDone, 0);
  EXPECT_EQ(RecordPosition, 0);
  EXPECT_EQ(BlockSizeFFT, 1024);
  EXPECT_EQ(FreqDesc, 1000);
  // The record begins with the first frame still held: the start plus the
  // frames scrolled out by the stop, whole blocks of 512 frames at 1,000 Hz.
  const double seconds = (RecordDateTime - DayCountOf(start)) * 86400.0;
  EXPECT_GE(seconds * 1000 + 1e-3, seen);
  EXPECT_NEAR(std::fmod(seconds * 1000 + 0.5, 512.0), 0.5, 1e-3);
  // The double copy follows the codes.
  EXPECT_EQ(SignalDataR8(2, 7), SignalData(2, 7));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordPump, AStopBeforeTheHistoryFilledKeepsOnlyTheStreamedFrames) {
  // Eight times real time, 3,000 frames a second of a 65,536-frame history:
  // the stop comes long before it fills. The frames behind the streamed
  // ones hold the library's seed, not the measurement.
  SimModule sim(SimClock(8) + kCounter);
  SignalDataN = 65536;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 2048; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  const std::int32_t n = RecordedFrameCount();
  EXPECT_GE(n, 2048);
  ASSERT_LT(n, 65536);
  EXPECT_EQ(n % 512, 0);
  for (std::int32_t f = 1; f <= n; f += 97)
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(SignalData(c, f), HistoryCode(0, 3, f, c)) << f;
  EXPECT_NE(SignalData(1, n + 1), HistoryCode(0, 3, n + 1, 1));
  EXPECT_LE(ViewEnd, n);
  EXPECT_DOUBLE_EQ(TimeRecord, n / 1000.0);
}

// The stream frame that RecordDateTime names, counted from 0 at the start.
std::int64_t StampedFrame(const QDateTime& start) {
  return std::llround((RecordDateTime - DayCountOf(start)) * 86400.0 * FreqDescR);
}

TEST_F(RecordPump, TheStoppedRecordIsStampedWithItsFirstFrameInMemory) {
  // The stream runs ahead of the pump (instant clock): a block arrives
  // between the last copy and the stop. The record's time names the frame
  // that stands first in memory.
  SimModule sim(kCounter);
  FreqDescR = 1000;
  TakeGlobalsAsSetup();
  const QDateTime start(QDate(2026, 1, 2), QTime(8, 0, 0));
  ScopedClock clock([&] { return start; });
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return SamplesDone >= 1024; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  const std::int64_t first = StampedFrame(start);
  for (int c = 1; c <= 3; ++c)
    EXPECT_EQ(SignalData(c, 1), CounterCode(static_cast<std::uint64_t>(first) * 3 + (c - 1))) << c;
}

TEST_F(RecordPump, RecordingToAFileWrapsTheDisplayAndShowsTheLastBlock) {
  // Eight times real time: 800,000 frames a second.
  SimModule sim(SimClock(8) + kCounter);
  SetChannels(2);
  ModeRec = 0;
  FreqADC = 200000;  // 262,144-word blocks: the ring of 2 x 1,048,576 codes holds 8
  TakeGlobalsAsSetup();
  SolidClerData = 1;
  DataSave = true;
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(SignalDataN, kDisplayBlock);
  // The ninth block wraps the ring: both counters go to 2 (and on with each
  // lap; the file below tells how many there were).
  ASSERT_TRUE(TickUntil([] { return SolidBlockCount >= 2; }));
  EXPECT_EQ(SolidBlockCurrent, SolidBlockCount);
  const std::int32_t lap = SolidBlockCount;
  const std::uint64_t wrapCopy = SignalData.Revision();
  // After the wrap the ring was cleared: it holds the blocks since, from its
  // start, and zeros behind them.
  // (A copy after the wrap's own: the wrap leaves the sweep position where
  // the last lap left it, which may already lie inside the block.)
  ASSERT_TRUE(TickUntil([wrapCopy] {
    return RecordPosition > 0 && RecordPosition < kDisplayBlock && SignalData.ChangedSince(wrapCopy).changed;
  }));
  ASSERT_NO_FATAL_FAILURE(ExpectBlockInMemory(RecordPosition, 2, 1));
  // The copies after the one that found the wrap changed the lap's frames
  // up to the sweep position, not the whole record (unless a lap more came).
  const SignalChangeLog::Range sinceWrap = SignalData.ChangedSince(wrapCopy);
  if (SolidBlockCount == lap) {
    EXPECT_FALSE(sinceWrap.whole);
    EXPECT_GE(sinceWrap.first, 1);
    EXPECT_LE(sinceWrap.last, RecordPosition + 1);
  }

  EndAndStop();
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_FALSE(Enabled(mnuViewStatusFile));
  EXPECT_FALSE(StatusFileRecordLoaded);
  EXPECT_TRUE(DataSave);  // a recording to a file leaves it
  EXPECT_TRUE(Boxes().empty());
  // The file: the header, then whole blocks of the stream, word for word.
  const QString path = DataFile();
  const std::vector<std::uint16_t> words = FileWords(path, 23100);
  ASSERT_EQ(words.size() % 262144, 0u);
  const std::size_t blocks = words.size() / 262144;
  ASSERT_GE(blocks, 9u);
  EXPECT_EQ(FirstCounterError(words), -1);
  // The last block of 1,048,576 frames is in memory: the frames the file
  // holds past the blocks before it, then zeros.
  const std::int64_t frames = static_cast<std::int64_t>(words.size()) / 2;
  EXPECT_EQ(SolidBlockCount, DisplayBlocks(frames));
  EXPECT_EQ(SolidBlockCurrent, DisplayBlocks(frames));
  const std::int32_t tail = LastBlockFrames(frames);
  ASSERT_NO_FATAL_FAILURE(ExpectBlockInMemory(tail, 2, 1));
  // Only those frames count as recorded, and the window lies in them.
  EXPECT_EQ(RecordedFrameCount(), tail);
  EXPECT_LE(ViewEnd, tail);
  EXPECT_EQ(FreqDesc, 100000);
}

struct FailureCase {
  std::int32_t mode;
  const char* ini;
  std::int32_t code;
};

class PumpFailures : public RecordPump, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PumpFailures, EndTheMeasurementWithTheirCode) {
  const FailureCase c = GetParam();
  SimModule sim(kCounter + c.ini);
  ModeRec = c.mode;
  FreqADC = 1000;  // 1,024-word blocks: a silent module times out after about a second
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], QStringLiteral("Ошибка: ") + QString::number(c.code));
  const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
  EXPECT_EQ(box.title, QStringLiteral("Kelvora"));
  EXPECT_EQ(box.icon(), vbCritical);
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_TRUE(Enabled(mnuFileRecord));
  EXPECT_EQ(Action(mnuFileRecord)->text(), QStringLiteral("Пуск измерений"));
}

INSTANTIATE_TEST_SUITE_P(
    Injected, PumpFailures,
    ::testing::Values(FailureCase{0, "[Fail]\nReadData=3\n", 29}, FailureCase{0, "[Hang]\nReadData=3\n", 30},
                      FailureCase{1, "[Fail]\nReadData=3\n", 29}, FailureCase{1, "[Hang]\nReadData=3\n", 30}),
    [](const auto& info) {
      return "mode" + std::to_string(info.param.mode) + "_" + testnames::Name(info.param.ini);
    });

TEST_F(RecordPump, AStopReturnsWhenTheTriggerNeverComes) {
  // Synchronised input whose module never delivers: the threads wait for
  // the trigger until the stop, which gives the wait up at once. The
  // engineer's own stop is no error.
  for (const std::int32_t mode : {0, 1}) {
    SimModule sim(kCounter + "[Hang]\nReadData=1\n");
    dialogs::Script::ClearShown();
    ModeRec = mode;
    FreqADC = 1000;
    TakeGlobalsAsSetup();
    InputMode = 1;
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord)) << mode;
    for (int i = 0; i < 5; ++i) TimerRecord_Timer();
    EndAndStop();
    EXPECT_EQ(RecordingActive, 0) << mode;
    EXPECT_TRUE(Enabled(mnuFileRecord)) << mode;
    EXPECT_EQ(e140sim::LiveInstances(), 0) << mode;
    if (mode == 0) {
      // Nothing was recorded: the one box says so, and the header-only
      // file, which no open takes, is gone.
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_TRUE(Boxes()[0].contains(QStringLiteral("ничего не записано"))) << Boxes()[0].toStdString();
      EXPECT_FALSE(QFile::exists(DataFile()));
      EXPECT_TRUE(PathFileData.isEmpty());
    } else {
      EXPECT_TRUE(Boxes().empty()) << mode;
    }
  }
}

TEST_F(RecordPump, AStopInMidBlockKeepsEveryWholeBlockOfTheFile) {
  // Eight times real time: a 32,768-word block every 128 ms or so. The stop
  // comes while a block is on its way; the file holds the whole blocks
  // before it, word for word, and the last block of the file is in memory.
  SimModule sim(SimClock(8) + kCounter);
  SetChannels(2);
  ModeRec = 0;
  FreqADC = 32000;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 3 * 16384 + 100; }));
  const std::uint64_t passes = RefreshPasses();
  EndAndStop();
  QCoreApplication::processEvents();
  EXPECT_EQ(RecordingActive, 0);
  // One refresh step shows the stopped record (not one for the last block
  // and one more for the stop).
  EXPECT_EQ(RefreshPasses() - passes, 1u);
  EXPECT_TRUE(Boxes().empty());
  const std::vector<std::uint16_t> words = FileWords(DataFile(), 23100);
  ASSERT_EQ(words.size() % 32768, 0u);
  EXPECT_GE(words.size(), 3u * 32768);
  EXPECT_EQ(FirstCounterError(words), -1);
  const auto frames = static_cast<std::int64_t>(words.size() / 2);
  ASSERT_NO_FATAL_FAILURE(ExpectBlockInMemory(LastBlockFrames(frames), 2, 7));
}

TEST_F(RecordPump, TheStopReadsOnlyTheFramesTheDisplayHasNotShown) {
  // The display showed the file's frames as they came: the stop reads from
  // the file the ones behind the last it showed (from the stretch that one
  // lies in), not the whole last block again, however long the recording ran.
  // Four times real time: a lap of the display takes a quarter of a minute
  // (under the thread sanitizer a minute), so even a loaded machine stops
  // within the lap it showed; a slower clock would outlast the reads' time-out.
  SimModule sim(SimClock(4) + kCounter);
  InstallDatafilesCommands();  // the last block as View > "Последний" reads it
  SetChannels(2);
  ModeRec = 0;
  FreqADC = 32000;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 5 * 16384; }));
  const std::int32_t shown = RecordPosition;
  const std::uint64_t revision = SignalData.Revision();
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  const auto frames = static_cast<std::int32_t>(FileWords(DataFile(), 23100).size() / 2);
  ASSERT_GE(frames, shown);
  ASSERT_LE(frames, kDisplayBlock);  // the stop came within the lap shown
  const SignalChangeLog::Range changed = SignalData.ChangedSince(revision);
  ASSERT_TRUE(changed.changed);
  EXPECT_FALSE(changed.whole);
  EXPECT_GT(std::min(changed.first, changed.last), shown - 8192);
  // The record in memory is the file's last block all the same: the
  // stream, then zeros where the display held each channel's mean.
  ASSERT_NO_FATAL_FAILURE(ExpectBlockInMemory(frames, 2, 1));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordPump, TheWindowsStayAliveWhileTheStopWaitsForTheLibrary) {
  // The stop waits for the library's thread (and in mode 0 loads the last
  // block); meanwhile the event loop turns: a timer keeps ticking.
  for (const std::int32_t mode : {0, 1}) {
    SimModule sim(SimClock(8) + kCounter);
    dialogs::Script::ClearShown();
    ModeRec = mode;
    FreqADC = 32000;
    TakeGlobalsAsSetup();
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord)) << mode;
    ASSERT_TRUE(TickUntil([] { return RecordPosition > 0; })) << mode;
    QTimer beat;
    int beats = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(1);
    EndAndStop();
    beat.stop();
    EXPECT_EQ(RecordingActive, 0) << mode;
    EXPECT_GT(beats, 0) << mode;
    EXPECT_TRUE(Boxes().empty()) << mode;
  }
}

TEST_F(RecordPump, TicksWithNothingNewNeitherCopyNorRefresh) {
  // One block, then a module that stops answering (for about a second).
  SimModule sim(kCounter + "[Hang]\nReadData=2\n");
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 512; }));
  // The tick after a copy checks that copy for the notice's warnings.
  TimerRecord_Timer();
  std::vector<std::string> calls;
  SetExportCallObserver([&](const char* name) { calls.emplace_back(name); });
  const std::uint64_t revision = SignalData.Revision();
  for (int i = 0; i < 20; ++i) TimerRecord_Timer();
  SetExportCallObserver({});
  EXPECT_EQ(SignalData.Revision(), revision);
  // Each tick asked for the counters only; no computation of the refresh ran.
  for (const std::string& n : calls) EXPECT_EQ(n, "CopySignalData");
  EXPECT_GE(calls.size(), 20u);
  EndAndStop();
}

TEST_F(RecordPump, CopiesLeaveTheRefreshToTheEventLoopAndTheStopShowsTheLastFrames) {
  // A tick that copies new frames returns before the views are rebuilt: the
  // refresh step runs at the next turn of the event loop, once for all the
  // copies made before it, over the newest frames. The stop ends with a step
  // over the frames it keeps, and leaves none waiting.
  SimModule sim(kCounter);
  QObject view;
  std::vector<std::uint64_t> shown;  // the record's revision at each rebuild of the view
  ViewSignalLoaded = true;
  struct Closed {
    ~Closed() { ViewSignalLoaded = false; }
  } closed;
  RegisterViewHook(ViewHook::SignalBuildSignal, &view, [&](int) { shown.push_back(SignalData.Revision()); });
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  // The test ticks the pump itself: the run's own timer would tick in the
  // turns below too.
  RecordTimer()->stop();
  QCoreApplication::processEvents();
  shown.clear();

  std::uint64_t revision = SignalData.Revision();
  int copies = 0;
  auto copied = [&](int wanted) {
    return [&, wanted] {
      if (SignalData.Revision() != revision) {
        revision = SignalData.Revision();
        ++copies;
      }
      return copies >= wanted;
    };
  };
  ASSERT_TRUE(TickUntil(copied(3)));
  EXPECT_TRUE(shown.empty());
  TurnUntilRefreshed();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back(), SignalData.Revision());

  // A copy, then the stop before the event loop turns.
  ASSERT_TRUE(TickUntil(copied(4)));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.back(), SignalData.Revision());
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.size(), 2u);
}

// The stored duration in the header of the recording in DataFile().
float StoredDuration(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray b = f.read(23100);
  const int at =
      kelvora::klv::LayoutOf(kelvora::klv::kCurrentVersion)->OffsetOf(kelvora::klv::Field::SignalDuration);
  float v = -1;
  if (b.size() >= at + 4) std::memcpy(&v, b.constData() + at, 4);
  return v;
}

TEST_F(RecordPump, ARecordingToAFileStoresItsOwnDuration) {
  // 2 channels at 32 kHz: 16,000 frames a second. The record before lasted
  // 335.54 s; the recording stores and shows the duration of its frames.
  SimModule sim(SimClock(8) + kCounter);
  SetChannels(2);
  ModeRec = 0;
  FreqADC = 32000;
  TakeGlobalsAsSetup();
  TimeRecord = 335.54;
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 2 * 16384; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  EXPECT_TRUE(Boxes().empty());
  const std::size_t frames = FileWords(DataFile(), 23100).size() / 2;
  ASSERT_GE(frames, 32768u);
  const double seconds = static_cast<double>(frames) / 16000.0;
  EXPECT_DOUBLE_EQ(TimeRecord, seconds);
  EXPECT_EQ(StoredDuration(DataFile()), static_cast<float>(seconds));
  TimeRecord = 0;
  PathFileData = DataFile();
  ASSERT_TRUE(OpenDataFile());
  EXPECT_DOUBLE_EQ(TimeRecord, seconds);
}

TEST_F(RecordPump, ARecordingEndsWithItsPlannedFrames) {
  // One channel at 32 kHz, blocks of 32,768 words: a plan of 3 s is 96,000
  // frames, inside the third block. The recording ends by itself with
  // exactly those frames, and says so.
  SimModule sim(SimClock(8) + kCounter);
  SetChannels(1);
  ModeRec = 0;
  FreqADC = 32000;
  RecTimeSec = 3;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  EXPECT_TRUE(Boxes().empty());
  const std::vector<std::uint16_t> words = FileWords(DataFile(), 23100);
  EXPECT_EQ(words.size(), 96000u);
  EXPECT_EQ(FirstCounterError(words), -1);
  EXPECT_DOUBLE_EQ(TimeRecord, 3.0);
  EXPECT_EQ(StoredDuration(DataFile()), 3.0f);
  EXPECT_EQ(RecordedFrameCount(), 96000);

  // An end by F9 long before the plan keeps the whole blocks written so far.
  RecordingSetup twoMinutes = ::Setup();
  twoMinutes.recTimeSec = 0;
  twoMinutes.recTimeMin = 2;
  SetSetup(twoMinutes);
  dialogs::Script::Push(vbOK);  // the file is there now
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 16384; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  const std::size_t kept = FileWords(DataFile(), 23100).size();
  EXPECT_EQ(kept % 32768, 0u);
  EXPECT_LT(kept, 120u * 32000);
}

// The simulated unit turns at 1.39 Hz with 36 pole pairs on a 50.04-Hz
// coil EMF (phase marker on input 1, turn coil on input 10), each mark on a
// zero crossing of the EMF. A recording of the two at 200,000 Hz, opened
// again, gives the rotor form 72 poles, and the recording setup (F4) shows
// them: the unit as it comes, and with its marks half a turn later (the
// record then starts between two marks) and more noise on the coil (which
// decides on which side of the crossing each mark finds the EMF).
TEST_F(RecordPump, TheSimulatedUnitsRotorFormCountsItsSeventyTwoPoles) {
  const struct {
    const char* what;
    std::string ini;
  } units[] = {
      {"as it comes", ""},
      {"marks half a turn later, coil noise 0.02 V",
       "[Inputs]\nIn0=marker 5 1.39 0.02 180\nIn9=sine 2 50.04 0; sine 0.1 1.39 0; noise 0.02\n"},
  };
  for (const auto& unit : units) {
    SCOPED_TRACE(unit.what);
    SimModule sim(unit.ini);
    SetChannels(10);
    for (int c = 2; c <= 9; ++c) ChannelOn(c) = 0;
    CountChannelsOn();
    ChannelType(1) = 3;   // phase marker
    ChannelType(10) = 4;  // turn coil
    ModeRec = 0;
    FreqADC = 200000;
    RecTimeSec = 4;  // 400,000 frames at 100,000 Hz: five revolutions
    TakeGlobalsAsSetup();
    Polus = 48;
    dialogs::Script::Push(vbOK);  // the file of the unit before is there
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    PathFileData = DataFile();
    ASSERT_TRUE(OpenDataFile());
    ASSERT_EQ(FreqDesc, 100000);
    ASSERT_EQ(ChannelType(10), 4);
    ActiveChannel = 10;
    OtmetchickLevel = -1;
    EXPECT_EQ(AccountFormaRotor(), 0);
    EXPECT_EQ(Polus, 72);
    frmSetupRec* f4 = frmSetupRec::Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f4->cmbData[0]->currentText(), QStringLiteral("72"));
    frmSetupRec::Unload();
    FlushDeletes();
  }
}

TEST(PlannedRecord, WordsOfThePlannedDuration) {
  const struct {
    std::int32_t h, m, s, freqADC, channels;
    std::int64_t words;
  } cases[] = {{0, 0, 0, 32000, 1, 0},
               {0, 0, 3, 32000, 1, 96000},
               {0, 0, 40, 100000, 1, 4000000},
               {0, 1, 0, 32000, 3, 60 * 10667 * 3},  // 10,666.7 Hz opens as 10,667
               {24, 0, 0, 200000, 2, 86400LL * 100000 * 2}};
  for (const auto& c : cases) {
    RecTimeHour = c.h;
    RecTimeMin = c.m;
    RecTimeSec = c.s;
    FreqADC = c.freqADC;
    TakeGlobalsAsSetup();
    SetChannels(c.channels);
    EXPECT_EQ(PlannedRecordWords(), c.words) << c.h << ":" << c.m << ":" << c.s;
  }
  RecTimeHour = RecTimeMin = RecTimeSec = 0;
}

TEST_F(RecordPump, FilterAfterTheStopWhenTheSettingIsOn) {
  SimModule sim("[Inputs]\nIn0=dc 0.5; sine 1 200\nIn1=dc 0.5; sine 1 200\n");
  SetChannels(2);
  ChannelType(1) = 0;  // runout: filtered
  FreqDescR = 2000;
  TakeGlobalsAsSetup();
  StatusFilterBienie = true;
  Trigger(mnuFileRecord);
  ASSERT_TRUE(TickUntil([] { return SamplesDone > 0; }));
  std::vector<std::string> calls;
  SetExportCallObserver([&](const char* name) { calls.emplace_back(name); });
  EndAndStop();
  SetExportCallObserver({});
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FilterSensorBienie"), calls.end());
  // The 200 Hz sine is gone from the runout channel and kept on the other:
  // 1 V swings +-800 codes at range 0.
  auto swing = [](int c) {
    std::int16_t lo = 32767, hi = -32768;
    for (std::int32_t f = 1000; f <= 3000; ++f) {
      lo = std::min(lo, SignalData(c, f));
      hi = std::max(hi, SignalData(c, f));
    }
    return hi - lo;
  };
  EXPECT_LT(swing(1), 40);
  EXPECT_GT(swing(2), 1500);
  EXPECT_FALSE(WarningLoaded);
}

}  // namespace

// A measurement in memory: the library holds frames the program has not
// copied yet.
bool BlockWaiting() {
  std::int32_t fill = 0, scrolled = 0;
  CopySignalData(nullptr, &fill, &scrolled);
  return fill != RecordPosition || scrolled != SamplesDone;
}

TEST_F(RecordPump, TheRefreshStepsComputationsAllSeeOneCopyOfTheRecord) {
  // The signal view and its parameter bar open over a measurement in
  // memory; between every two turns of the event loop the pump ticks with a
  // new block waiting in the library.
  SimModule sim(kCounter);
  ViewSignalLoaded = true;
  SetChecked(mnuSignalStatusBarParameter, true);
  struct Closed {
    ~Closed() {
      ViewSignalLoaded = false;
      SetChecked(mnuSignalStatusBarParameter, false);
    }
  } closed;
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  RecordTimer()->stop();
  // The computations the step runs, with the record's copy each one read.
  const std::vector<std::string> computations{"AccountSpectrFull", "AccountProbe", "AccountSignalMax",
                                              "AccountVolumeField", "AccountSignalValue"};
  std::vector<std::pair<std::string, std::uint64_t>> seen;
  SetExportCallObserver([&](const char* name) {
    if (std::find(computations.begin(), computations.end(), name) != computations.end())
      seen.emplace_back(name, SignalData.Revision());
  });
  int steps = 0, copiesDuringSteps = 0;
  for (int round = 0; round < 3; ++round) {
    const std::uint64_t before = SignalData.Revision();
    ASSERT_TRUE(TickUntil([&] { return SignalData.Revision() != before; }));
    seen.clear();
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (RefreshRunning() && std::chrono::steady_clock::now() < end) {
      const std::uint64_t revision = SignalData.Revision();
      ASSERT_TRUE(TickUntil(BlockWaiting, 60000, [] {}));
      for (int tick = 0; tick < 3; ++tick) TimerRecord_Timer();
      copiesDuringSteps += SignalData.Revision() != revision;
      QCoreApplication::processEvents();
    }
    ASSERT_FALSE(RefreshRunning());
    ++steps;
    ASSERT_EQ(seen.size(), computations.size()) << round;
    for (const auto& [name, revision] : seen) EXPECT_EQ(revision, seen.front().second) << name;
  }
  SetExportCallObserver({});
  EXPECT_EQ(steps, 3);
  // The ticks between the windows' pieces copy as before.
  EXPECT_GT(copiesDuringSteps, 0);
  EndAndStop();
  EXPECT_EQ(RecordingActive, 0);
}
