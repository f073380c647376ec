// Every path that writes the samples of the record in memory ends in the one
// "record changed" step: afterwards the double copy SignalDataR8 holds the
// codes of every channel that is on, over the whole record, and DataSave is
// what the path leaves it at (kept by opening a file and an import of
// another format; true once a continuous recording is what its file holds,
// after a block read or its recording; false after a channel import, a
// measurement in memory, the stationary mode and every edit). Each command runs on a record
// whose double copy was in step before, from either value of DataSave.
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <string>

#include "acq_fixture.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/legacy_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "datafiles/modSolidBlock.h"
#include "datafiles/record_snapshot.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCommands.h"

using namespace acqfixture;

namespace {

// A mono 16-bit PCM WAVE file of `n` samples at 8,000 Hz, sample i = 37 i
// - 9000 (wrapping), written field by field.
std::vector<std::uint8_t> MonoWave(int n) {
  std::vector<std::uint8_t> b;
  auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  auto u32 = [&](std::uint32_t v) { fx::PutLE(b, v, 4); };
  auto u16 = [&](std::uint16_t v) { fx::PutLE(b, v, 2); };
  text("RIFF");
  u32(36 + 2 * static_cast<std::uint32_t>(n));
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  text("data");
  u32(2 * static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(37 * i - 9000)));
  return b;
}

// Where the double copy differs from the codes (channels that are on, every
// frame of the record) by more than `tolerance`; empty when nowhere.
std::string DoubleCopyMismatch(double tolerance) {
  const std::int32_t n = ValidFrameCount();
  for (int c = 1; c <= 32; ++c) {
    if (ChannelOn(c) == 0) continue;
    for (std::int32_t f = 1; f <= n; ++f)
      if (!(std::fabs(SignalDataR8(c, f) - SignalData(c, f)) <= tolerance))
        return "channel " + std::to_string(c) + " frame " + std::to_string(f) + ": double " +
               std::to_string(SignalDataR8(c, f)) + ", code " + std::to_string(SignalData(c, f));
  }
  return {};
}

// A phase marker on channel `c`: a pulse of 3,000 every 1,024 frames from
// frame 500 on, over 4,096 frames.
void MarkerPulses(int c) {
  ChannelOn(c) = 1;
  ChannelType(c) = 3;
  for (std::int32_t f = 1; f <= 4096; ++f) SignalData(c, f) = 0;
  for (std::int32_t at = 500; at < 4096; at += 1024)
    for (int w = 0; w < 5; ++w) SignalData(c, at + 1 + w) = 3000;
  SignalData.MarkAllChanged();
  CountChannelsOn();
}

class RecordChangedStep : public AcquisitionTest {
 public:
  // The record before each command: 4,096 frames of channels 1..3 with
  // codes that no command writes, the double copy in step.
  void Prime() {
    FillRecognisableRecord();
    ModeRec = 1;
    FreqDesc = FreqDescR = 512;
    TakeGlobalsAsSetup();
    ActiveChannel = 1;
    SelectBegin = 100;
    SelectEnd = 300;
    OtmetchickCount = 0;
    ReminderFileSave = false;  // no question about the data in memory
    ConvertSignalToDouble();
  }
  QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const QString p = dir.filePath(QString::fromLatin1(name));
    fx::WriteFile(p.toStdString(), bytes);
    return p;
  }
  bool Open(const QString& path) {
    PathFileData = path;
    return OpenFile();
  }
  QString RecordingFile() const { return DataFile(); }

 protected:
  void TearDown() override {
    frmImport::Unload();
    frmServiceStationaryMode::Unload();
    AcquisitionTest::TearDown();
  }
};

struct Case {
  const char* name;
  std::function<void(RecordChangedStep&)> prepare;  // before the double copy is checked in step
  std::function<void(RecordChangedStep&)> run;      // the command
  DataSaveAfter after;
  double tolerance = 0;  // a conversion computed in doubles keeps them
};

TEST_F(RecordChangedStep, EveryWriterLeavesTheDoubleCopyInStepAndDataSaveAsItsRuleSays) {
  using T = RecordChangedStep;
  auto none = [](T&) {};
  const std::vector<Case> cases = {
      {"open a data file", none,
       [](T& t) {
         fx::Values x = fx::Distinct(20);
         x.num["SignalDataN"] = {2048};
         auto b = fx::Header(20, x);
         fx::AppendChannelMajor(b, {1, 2, 5}, 2048);
         ASSERT_TRUE(t.Open(t.Write("rec.klv", b)));
       },
       DataSaveAfter::Kept},
      {"import a ЗЕНТ-16 file", none,
       [](T& t) {
         legacy::ZenSpec z;
         legacy::ZenBlock blk;
         blk.channel = 2;
         for (int j = 0; j < 1000; ++j) blk.samples.push_back(static_cast<std::uint8_t>(j * 7));
         z.blocks.push_back(blk);
         ASSERT_TRUE(t.Open(t.Write("rec.zen", legacy::MakeZen(z))));
       },
       DataSaveAfter::Kept},
      {"import a ДОРВИ-8 file", none,
       [](T& t) {
         legacy::DorSpec d;
         legacy::DorRecord r;
         r.channel = 1;
         for (int j = 0; j < 1024; ++j)
           r.samples[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j * 5);
         d.records.push_back(r);
         ASSERT_TRUE(t.Open(t.Write("rec.dor", legacy::MakeDor(d))));
       },
       DataSaveAfter::Kept},
      {"import a WAVE file", none, [](T& t) { ASSERT_TRUE(t.Open(t.Write("rec.wav", MonoWave(3000)))); },
       DataSaveAfter::Kept},
      {"import a channel", none,
       [](T& t) {
         fx::Values x = fx::Distinct(20);
         x.num["SignalDataN"] = {4096};
         auto b = fx::Header(20, x);
         fx::AppendChannelMajor(b, {1, 2, 5}, 4096);
         dialogs::Script::PushText(t.Write("source.klv", b));
         dialogs::Script::Push(vbYes);  // the settings differ: go on
         frmImport* w = frmImport::Show();
         w->Form_Load();
         ASSERT_TRUE(w->HasSource());
         w->lstSource->setCurrentRow(1);       // source channel 2
         w->lstDestination->setCurrentRow(1);  // into channel 2, which is on
         dialogs::Script::Push(vbYes);
         w->cmdOK_Click();
         ASSERT_EQ(SignalData(2, 10), fx::Code(2, 10));
       },
       DataSaveAfter::Unsaved},
      {"read the next block of a long record",
       [](T& t) {
         fx::Values x = fx::Distinct(20);
         x.num["ModeRec"] = {0};
         x.num["FreqADC"] = {3000};
         auto b = fx::Header(20, x);
         fx::AppendInterleaved(b, {1, 2, 5}, 1200000);
         ASSERT_TRUE(t.Open(t.Write("long.klv", b)));
         ASSERT_EQ(SolidBlockCount, 2);
       },
       [](T&) {
         mnuViewBlockNext_Click();
         ASSERT_EQ(SolidBlockCurrent, 2);
         ASSERT_EQ(SignalData(5, 1), fx::Code(5, 1048577));
       },
       DataSaveAfter::Held},
      {"stop a measurement in memory", none,
       [](T&) {
         SimModule sim(kCounter);
         SetChannels(3);
         Trigger(mnuFileRecord);
         ASSERT_TRUE(Checked(mnuFileRecord));
         ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
         EndAndStop();
         ASSERT_EQ(RecordingActive, 0);
       },
       DataSaveAfter::Unsaved},
      {"stop a recording to a file", none,
       [](T& t) {
         QFile::remove(t.RecordingFile());
         QFile::remove(RecordingFilePath(InitDirOpen, SolidFileName));  // the name the record before left
         SimModule sim(kCounter);
         SetChannels(2);
         ModeRec = 0;
         FreqADC = 200000;
         TakeGlobalsAsSetup();
         Trigger(mnuFileRecord);
         ASSERT_TRUE(Checked(mnuFileRecord));
         ASSERT_TRUE(TickUntil([] { return RecordPosition > 0; }));
         EndAndStop();
         ASSERT_EQ(RecordingActive, 0);
       },
       DataSaveAfter::Held},
      {"stop the stationary mode", none,
       [](T&) {
         SimModule sim(kCounter);
         SetChannels(3);
         frmServiceStationaryMode* w = frmServiceStationaryMode::Load();
         w->show();
         w->cmdStartStop->click();
         ASSERT_TRUE(w->Running());
         ASSERT_TRUE(TickUntil([] { return SamplesDone > 0; }, 60000, [w] { w->Timer1_Timer(); }));
         w->cmdStartStop->click();
         ASSERT_FALSE(w->Running());
       },
       DataSaveAfter::Unsaved},
      {"Вырезать", none,
       [](T&) {
         dialogs::Script::Push(vbYes);
         mnuSignalDelete_Click();
       },
       DataSaveAfter::Unsaved},
      {"Сгладить", none, [](T&) { mnuSignalSmoothly_Click(); }, DataSaveAfter::Unsaved},
      {"Обнулить", none, [](T&) { mnuSignalZero_Click(); }, DataSaveAfter::Unsaved},
      {"Запомнить", none, [](T&) { mnuSignalMemory_Click(); }, DataSaveAfter::Kept},
      {"Вставить", [](T&) { RememberRange(3, 1000, 1500); }, [](T&) { mnuSignalPaste_Click(); },
       DataSaveAfter::Unsaved},
      {"Сдвинуть", none,
       [](T&) {
         dialogs::Script::PushText(QStringLiteral("90"));
         mnuSignalShift_Click();
       },
       DataSaveAfter::Unsaved},
      {"Параметры",
       [](T&) {
         ChannelType(1) = 3;
         OtmetchickCount = 3;
         OtmetchickPos(0) = 100;
         OtmetchickPos(1) = 1100;
         OtmetchickPos(2) = 2100;
         OtmetchickRpm(0) = 500;
         OtmetchickRpm(1) = 510;
         OtmetchickRpm(2) = 520;
       },
       [](T&) {
         dialogs::Script::PushText(QStringLiteral("6"));
         mnuSignalParameters_Click();
         ASSERT_EQ(ChannelType(6), 13);
       },
       DataSaveAfter::Unsaved},
      {"Сглаживание", none,
       [](T&) {
         dialogs::Script::Push(vbYes);
         mnuSetupMedium_Click();
       },
       DataSaveAfter::Unsaved},
      {"Шумоподавление", none,
       [](T&) {
         dialogs::Script::Push(vbYes);
         mnuSetupNoiseDown_Click();
       },
       DataSaveAfter::Unsaved},
      {"Вырезка эффективного сигнала",
       [](T&) {
         MarkerPulses(4);
         OtmetchickAuto = 1;
         OtmetchickDrebezg = 10;
         OtmetchickNoise = 100;
         SelectBegin = SelectEnd = 0;  // marks of the whole record
       },
       [](T&) {
         mnuSetupReAccount_Click();
         ASSERT_EQ(OtmetchickPos(0), 0);  // cut to the first mark
       },
       DataSaveAfter::Unsaved},
      {"V",
       [](T&) {
         // 100 µm at 8 Hz: about 5 mm/s, far from the code limits.
         ChannelType(1) = 1;
         for (std::int32_t f = 1; f <= 4096; ++f)
           SignalData(1, f) =
               static_cast<std::int16_t>(std::lround(100 * std::sin(2 * M_PI * 8 * f / 512.0)));
         SignalData.MarkAllChanged();
       },
       [](T&) {
         ConvertVibroSignal(QStringLiteral("V"));
         ASSERT_EQ(ChannelType(1), 14);
       },
       DataSaveAfter::Unsaved, 0.5},
  };
  for (const Case& c : cases) {
    for (const bool saved : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (saved ? ", saved before" : ", unsaved before"));
      Prime();
      c.prepare(*this);
      if (HasFatalFailure()) return;
      ConvertChangedSignalToDouble();
      ASSERT_EQ(DoubleCopyMismatch(0), "");
      DataSave = saved;
      dialogs::Script::Clear();
      c.run(*this);
      if (HasFatalFailure()) return;
      EXPECT_EQ(DoubleCopyMismatch(c.tolerance), "");
      EXPECT_EQ(DataSave, c.after == DataSaveAfter::Held || (c.after == DataSaveAfter::Kept && saved));
      frmImport::Unload();
      frmServiceStationaryMode::Unload();
      FlushDeletes();
    }
  }
}

// The double copy after a small change: only the frames changed are
// written; every other value stays as it was, equal to its code.
TEST_F(RecordChangedStep, ASmallChangeRewritesOnlyItsFrames) {
  Prime();
  // A marker value in the double copy where no code changes: a rebuild of
  // the whole record would overwrite it.
  SignalDataR8(2, 3000) = 0.25;
  const std::uint64_t r8 = SignalDataR8.Revision();
  for (std::int32_t f = 1000; f <= 1009; ++f) SignalData(1, f) = static_cast<std::int16_t>(-f);
  RecordChanged(1000, 1009, DataSaveAfter::Unsaved);
  for (std::int32_t f = 1000; f <= 1009; ++f) EXPECT_EQ(SignalDataR8(1, f), -f);
  EXPECT_EQ(SignalDataR8(2, 3000), 0.25);
  const SignalChangeLog::Range written = SignalDataR8.ChangedSince(r8);
  EXPECT_TRUE(written.changed && !written.whole);
  EXPECT_EQ(written.first, 1000);
  EXPECT_EQ(written.last, 1009);
  SignalDataR8(2, 3000) = SignalData(2, 3000);
  EXPECT_EQ(DoubleCopyMismatch(0), "");

  // A channel switched on since, and frames beyond the earlier length, are
  // taken whole.
  for (std::int32_t f = 1; f <= 8192; ++f) SignalData(7, f) = static_cast<std::int16_t>(f % 1000);
  ChannelOn(7) = 1;
  SignalDataN = 8192;
  TakeGlobalsAsSetup();
  for (std::int32_t f = 4097; f <= 8192; ++f)
    for (int c = 1; c <= 3; ++c) SignalData(c, f) = static_cast<std::int16_t>(c - f);
  RecordChanged(DataSaveAfter::Kept);
  EXPECT_EQ(DoubleCopyMismatch(0), "");
}

// A file handed over while a measurement stops opens after the stop, as
// its own record: ticks of the hand-over between the stop's request and
// its end (one while the stop waits for the library) leave it for later.
TEST_F(RecordChangedStep, AFileHandedOverDuringAStopOpensAfterIt) {
  Prime();
  fx::Values x = fx::Distinct(20);
  x.num["SignalDataN"] = {2048};
  x.num["FreqDesc"] = {11000};
  auto b = fx::Header(20, x);
  fx::AppendChannelMajor(b, {1, 2, 5}, 2048);
  const QString path = Write("handed.klv", b);

  SimModule sim(kCounter);
  SetChannels(3);
  FreqDescR = 3000;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), path);
  int ticksInStop = 0;
  SetExportCallObserver([&ticksInStop](const char* name) {
    if (std::string(name) != "StopPotok") return;
    ++ticksInStop;
    TimerFileOpen_Timer();
  });
  Trigger(mnuFileRecord);  // the stop asked for
  TimerFileOpen_Timer();
  EXPECT_NE(RecordFilePath, path);
  TimerRecord_Timer();  // the stop
  SetExportCallObserver({});
  ASSERT_EQ(RecordingActive, 0);
  EXPECT_EQ(ticksInStop, 1);
  EXPECT_NE(RecordFilePath, path);
  EXPECT_EQ(FreqDesc, 3000);
  EXPECT_FALSE(DataSave);

  DataSave = true;  // nothing after the open marks the file's record unsaved
  TimerFileOpen_Timer();
  EXPECT_EQ(RecordFilePath, path);
  EXPECT_EQ(FreqDesc, 11000);
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(SignalData(5, 7), fx::Code(5, 7));
}

// A channel that was off while the record was rewritten and the copy used,
// then switched on without a further change of the record: its doubles
// are those of its new codes.
TEST_F(RecordChangedStep, AChannelSwitchedOnLaterServesItsNewCodes) {
  Prime();
  ChannelOn(3) = 0;
  CountChannelsOn();
  for (std::int32_t f = 1; f <= 4096; ++f)
    for (int c = 1; c <= 3; ++c) SignalData(c, f) = static_cast<std::int16_t>(c * 1000 - f % 700);
  RecordChanged(1, 4096, DataSaveAfter::Kept);
  EXPECT_EQ(SignalDataR8(1, 5), 995.0);  // the copy is used while channel 3 is off
  ChannelOn(3) = 1;
  CountChannelsOn();
  EXPECT_EQ(SignalDataR8(3, 5), 2995.0);
  EXPECT_EQ(DoubleCopyMismatch(0), "");
}

// The copy is brought in step at its next use, not by the step itself: an
// open that nothing reads the doubles after costs no pass over them. Every
// way of reading it (element, frame, pointer, change log) sees it in step,
// and doubles a writer set itself are kept.
TEST_F(RecordChangedStep, TheDoubleCopyIsBroughtInStepAtItsNextUse) {
  using Read = std::function<double()>;
  const std::pair<const char*, Read> reads[] = {
      {"element", [] { return SignalDataR8(1, 50); }},
      {"frame", [] { return SignalDataR8.Frame(50)[0]; }},
      {"pointer", [] { return SignalDataR8.data()[49 * 32]; }},
      {"change log",
       [] {
         (void)SignalDataR8.Revision();
         SignalDataR8.DropPendingSync();  // must have run already
         return SignalDataR8(1, 50);
       }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    Prime();
    for (std::int32_t f = 1; f <= 100; ++f) SignalData(1, f) = static_cast<std::int16_t>(f + 7);
    RecordChanged(1, 100, DataSaveAfter::Kept);
    EXPECT_TRUE(SignalDataR8.SyncPending());
    EXPECT_EQ(read(), 57.0);
    EXPECT_FALSE(SignalDataR8.SyncPending());
    EXPECT_EQ(DoubleCopyMismatch(0), "");
  }

  // A writer of doubles after a pending step: its values stay, the rest
  // follows the codes.
  Prime();
  for (std::int32_t f = 1; f <= 100; ++f) SignalData(2, f) = static_cast<std::int16_t>(-f);
  RecordChanged(1, 100, DataSaveAfter::Kept);
  for (std::int32_t f = 1; f <= 10; ++f) {
    SignalData(3, f) = 1;
    SignalDataR8(3, f) = 0.75;
  }
  RecordChangedWithDouble(3, 1, 10, DataSaveAfter::Unsaved);
  EXPECT_EQ(SignalDataR8(2, 100), -100.0);
  EXPECT_EQ(SignalDataR8(3, 10), 0.75);
  for (std::int32_t f = 1; f <= 10; ++f) SignalDataR8(3, f) = SignalData(3, f);
  EXPECT_EQ(DoubleCopyMismatch(0), "");
}

}  // namespace
