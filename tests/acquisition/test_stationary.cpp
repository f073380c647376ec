// The stationary mode: start and stop by its one button, the refused start,
// the window that will not close while the mode runs, the background tick
// taking each new block once (copy, checks, runout filter), a stream that
// dies, and what the record in memory is afterwards.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "acq_fixture.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/modError.h"
#include "compute/modLibrary.h"
#include "datafiles/modFile.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "support/DrawingKit.h"

using namespace acqfixture;

namespace {

class Stationary : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    drawing::UsePinnedFont();
    SaveSetting(QStringLiteral("Config"), QStringLiteral("Record"), QStringLiteral("0"));
    w = frmServiceStationaryMode::Load();
    w->show();
  }
  void TearDown() override {
    if (w && w->Running()) w->cmdStartStop_Click();
    frmServiceStationaryMode::Unload();
    AcquisitionTest::TearDown();
  }
  // Background ticks until `done` holds.
  bool TickUntil(const std::function<bool()>& done) {
    return acqfixture::TickUntil(done, 15000, [this] { w->Timer1_Timer(); });
  }
  static QString RecordFlag() { return GetSetting(QStringLiteral("Config"), QStringLiteral("Record")); }

  frmServiceStationaryMode* w = nullptr;
};

TEST_F(Stationary, WindowAndText) {
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Стационарный режим"));
  EXPECT_EQ(w->cmdStartStop->text(), QStringLiteral("Старт"));
  EXPECT_TRUE(w->txtInfo->toPlainText().endsWith(QStringLiteral("транслируются в файл настроек.")));
  EXPECT_FALSE(w->Timer1->isActive());
  drawing::SaveScreenshot(w, QStringLiteral("frmServiceStationaryMode"));
}

TEST_F(Stationary, StartWithoutModuleShowsTheCodeAndStaysStopped) {
  SimModule sim("Slot=none\n");
  w->cmdStartStop->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], ErrorE140Text(3));
  EXPECT_EQ(w->cmdStartStop->text(), QStringLiteral("Старт"));
  EXPECT_EQ(RecordFlag(), QStringLiteral("0"));
  EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(Stationary, RunsUntilStoppedAndCannotBeClosedMeanwhile) {
  SimModule sim(kCounter);
  DataSave = true;
  w->cmdStartStop->click();
  ASSERT_EQ(w->cmdStartStop->text(), QStringLiteral("Стоп"));
  EXPECT_EQ(RecordFlag(), QStringLiteral("1"));
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_EQ(w->Timer1->interval(), 1);
  w->close();
  EXPECT_TRUE(w->isVisible());
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(frmServiceStationaryMode::IsLoaded());

  w->cmdStartStop->click();
  EXPECT_EQ(w->cmdStartStop->text(), QStringLiteral("Старт"));
  EXPECT_EQ(RecordFlag(), QStringLiteral("0"));
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_FALSE(DataSave);  // the monitored frames are the record now
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  w->close();
  EXPECT_FALSE(w->isVisible());
}

// Over a continuous recording read from its file, the measurement is a
// record held in memory that names no file: it can be saved, and it is asked
// about before anything replaces it.
// The window holds the main window while the mode may run and lets it be
// used once stopped; it does not start beside a measurement.
TEST_F(Stationary, HoldsTheMainWindowUntilStopped) {
  SimModule sim(kCounter);
  frmServiceStationaryMode::Unload();
  mnuServiceStationaryMode_Click();
  w = frmServiceStationaryMode::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), w);
  // Where the user put it, it stays through the changes of modality.
  const QPoint at = w->pos() + QPoint(37, 23);
  w->move(at);
  for (int run = 0; run < 2; ++run) {
    // The frames monitored by the first run are the record now: the second
    // start asks before it gives them up.
    if (run > 0) dialogs::Script::Push(vbYes);
    w->cmdStartStop->click();
    ASSERT_TRUE(w->Running());
    EXPECT_EQ(QApplication::activeModalWidget(), w) << run;
    w->cmdStartStop->click();
    ASSERT_FALSE(w->Running());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << run;
    EXPECT_EQ(w->pos(), at) << run;
  }
  // The menu item again: the same window, brought forward.
  mnuServiceStationaryMode_Click();
  EXPECT_EQ(frmServiceStationaryMode::Instance(), w);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A measurement started from the main window meanwhile: no second stream.
  SetChecked(mnuFileRecord, true);
  w->cmdStartStop->click();
  SetChecked(mnuFileRecord, false);
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(RecordFlag(), QStringLiteral("0"));
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  // Closed, it is unloaded.
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(frmServiceStationaryMode::IsLoaded());
  w = nullptr;
}

TEST_F(Stationary, AMeasurementOverAContinuousRecordIsARecordInMemory) {
  SimModule sim(kCounter);
  ModeRec = 0;
  PathFileData = RecordFilePath = QStringLiteral("/nowhere/recording.klv");
  DataSave = true;
  TakeGlobalsAsSetup();
  ReminderFileSave = true;
  w->cmdStartStop->click();
  ASSERT_EQ(w->cmdStartStop->text(), QStringLiteral("Стоп"));
  w->cmdStartStop->click();
  EXPECT_EQ(ModeRec, 1);
  EXPECT_TRUE(PathFileData.isEmpty());
  EXPECT_TRUE(RecordFilePath.isEmpty());
  EXPECT_FALSE(DataSave);
  EXPECT_TRUE(UnsavedRecordToAskAbout());
}

TEST_F(Stationary, EachNewBlockIsTakenCheckedAndFilteredOnce) {
  // Twelve blocks of 512 frames (the history of 4,096 and 2,048 more), then
  // a module that stops answering (for about a second).
  SimModule sim(kCounter + "[Hang]\nReadData=13\n");
  Mode = kModeStationary;  // a stream that dies at last says so in the log only
  SetChannels(2);
  ChannelType(1) = 0;
  StatusFilterBienie = true;
  SignalDataN = 4096;
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  w->cmdStartStop->click();
  ASSERT_TRUE(w->Running());
  // The first block is there before the first tick (a tick before it takes
  // the library's history as it stands, before any block).
  ASSERT_TRUE(acqfixture::TickUntil(
      [] {
        std::int32_t fill = 0, scrolled = 0;
        CopySignalData(nullptr, &fill, &scrolled);
        return fill > 0;
      },
      15000, [] {}));
  int filters = 0;
  SetExportCallObserver([&](const char* name) {
    if (std::string(name) == "FilterSensorBienie") ++filters;
  });
  // A tick took frames when the unfiltered channel changed: each copy moves
  // or extends the counter there, the filter never touches it.
  std::vector<std::int16_t> unfiltered;
  auto took = [&unfiltered] {
    std::vector<std::int16_t> now(4096);
    for (std::int32_t f = 1; f <= 4096; ++f) now[f - 1] = SignalData(2, f);
    const bool changed = now != unfiltered;
    unfiltered = std::move(now);
    return changed;
  };
  took();
  int ticks = 0, copies = 0, firstAmiss = 0;
  ASSERT_TRUE(TickUntil([&] {
    ++ticks;
    if (took()) ++copies;
    if (filters != copies && firstAmiss == 0) firstAmiss = ticks;
    return SamplesDone >= 2048;
  }));
  EXPECT_EQ(firstAmiss, 0) << "the filter and the blocks taken part at this tick";
  // Then nothing comes: the ticks take nothing and filter nothing.
  for (int i = 0; i < 5; ++i) {
    w->Timer1_Timer();
    EXPECT_FALSE(took()) << i;
  }
  SetExportCallObserver({});
  EXPECT_GE(copies, 1);
  EXPECT_EQ(filters, copies);
  // The unfiltered channel holds the newest frames of the stream.
  const std::int32_t scrolled = SamplesDone;
  for (std::int32_t f = 1; f <= 4096; f += 97)
    ASSERT_EQ(SignalData(2, f), CounterCode(static_cast<std::uint64_t>(scrolled + f - 1) * 2 + 1)) << f;
}

TEST_F(Stationary, TheStoppedRecordIsStampedWithItsFirstFrameInMemory) {
  // The stream runs ahead of the ticks (instant clock); the record's time
  // names the frame that stands first in memory after the stop.
  SimModule sim(kCounter);
  SetChannels(2);
  FreqDescR = 1000;
  TakeGlobalsAsSetup();
  const QDateTime start(QDate(2026, 1, 2), QTime(8, 0, 0));
  ScopedClock clock([&] { return start; });
  w->cmdStartStop->click();
  ASSERT_TRUE(w->Running());
  ASSERT_TRUE(TickUntil([] { return SamplesDone >= 1024; }));
  w->cmdStartStop->click();
  ASSERT_FALSE(w->Running());
  const std::int64_t first = std::llround((RecordDateTime - DayCountOf(start)) * 86400.0 * FreqDescR);
  for (int c = 1; c <= 2; ++c)
    EXPECT_EQ(SignalData(c, 1), CounterCode(static_cast<std::uint64_t>(first) * 2 + (c - 1))) << c;
}

// Over a record whose last frames were never recorded (the short last block
// of a continuous recording), the stream fills every frame: all of them are
// the record, shown as it runs and after the stop.
TEST_F(Stationary, TheStreamFillsTheWholeRecord) {
  SimModule sim(kCounter);
  SetChannels(2);
  SignalDataN = 4096;
  SetSignalDataNRecorded(1000);
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  w->cmdStartStop->click();
  ASSERT_TRUE(w->Running());
  EXPECT_EQ(RecordedFrameCount(), 4096);
  ASSERT_TRUE(TickUntil([] { return SamplesDone >= 2048; }));
  w->cmdStartStop->click();
  ASSERT_FALSE(w->Running());
  EXPECT_EQ(RecordedFrameCount(), 4096);
}

TEST_F(Stationary, StartAsksAboutUnsavedData) {
  SimModule sim(kCounter);
  DataSave = false;
  dialogs::Script::Push(vbNo);
  w->cmdStartStop->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], MessageText(6));
  EXPECT_FALSE(w->Running());
  dialogs::Script::Push(vbYes);
  w->cmdStartStop->click();
  EXPECT_TRUE(w->Running());
}

TEST_F(Stationary, AStreamThatDiesEndsTheMode) {
  SimModule sim(kCounter + "[Fail]\nReadData=3\n");
  Mode = kModeStationary;  // the object's operating mode: no box, a log line
  w->cmdStartStop->click();
  ASSERT_TRUE(w->Running());
  ASSERT_TRUE(TickUntil([&] { return !w->Running(); }));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RecordFlag(), QStringLiteral("0"));
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST_F(Stationary, NothingInMemoryNothingDone) {
  SimModule sim(kCounter);
  w->cmdStartStop->click();
  ASSERT_TRUE(w->Running());
  int calls = 0;
  SetExportCallObserver([&](const char*) { ++calls; });
  const std::int32_t rate = FreqDesc;
  FreqDesc = 0;
  for (int i = 0; i < 10; ++i) w->Timer1_Timer();
  FreqDesc = rate;
  SetExportCallObserver({});
  EXPECT_EQ(calls, 0);
}

}  // namespace
