// The start of a measurement: the module probe, the data file's path and the
// overwrite question, the unsaved-data question, what the library is asked
// for and what comes back, the look of the command, and the starts that are
// refused.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <algorithm>
#include <functional>
#include <string>

#include "acq_fixture.h"
#include "support/EachTest.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupRec.h"
#include "acquisition/frmSetupRecRates.h"
#include "acquisition/modError.h"
#include "compute/modLibrary.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modLog.h"
#include <QPushButton>
#include <QTabWidget>
#include "datafiles/modFile.h"
#include "model/klvFormat.h"
#include "model/SetupModeRec.h"

using namespace acqfixture;

namespace {

namespace klv = kelvora::klv;

class RecordStart : public AcquisitionTest {};

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 32-bit field of the current header of the data file at `path`; 0 when
// the file is shorter than the header.
std::int32_t HeaderField(const QString& path, klv::Field f) {
  const QByteArray bytes = FileBytes(path);
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  EXPECT_GE(bytes.size(), layout.length);
  if (bytes.size() < layout.length) return 0;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + layout.OffsetOf(f);
  return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24));
}

// ---- Pieces of the start -----------------------------------------------------------

TEST_F(RecordStart, DataFilePathFromTheDataFolder) {
  const QString d = dir.path();
  ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("v1.2")));
  QFile old(dir.filePath(QStringLiteral("old.klv")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  struct Case {
    QString initDir, name, path;
  };
  const Case cases[] = {
      {d, QStringLiteral(" Test "), d + QStringLiteral("/Test.klv")},
      {d + QStringLiteral("/"), QStringLiteral("Test"), d + QStringLiteral("/Test.klv")},
      // A file gives its folder.
      {d + QStringLiteral("/old.klv"), QStringLiteral("Test"), d + QStringLiteral("/Test.klv")},
      // A folder with a dot in its name stays a folder.
      {d + QStringLiteral("/v1.2"), QStringLiteral("Test"), d + QStringLiteral("/v1.2/Test.klv")},
      // A path that is not there is taken as the folder it names.
      {d + QStringLiteral("/new.d"), QStringLiteral("Run 5"), d + QStringLiteral("/new.d/Run 5.klv")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordingFilePath(c.initDir, c.name), c.path) << c.initDir.toStdString();
}

TEST_F(RecordStart, BlockLengthIsTheNextPowerOfTwoAboveTheRate) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{32000, 32768}, {100000, 131072}, {200000, 262144},
                                                         {32768, 65536}, {122, 128},       {1, 2}};
  for (const auto& [rate, words] : cases) EXPECT_EQ(RecordBlockWords(rate), words) << rate;
}

TEST_F(RecordStart, MonitorBlockStaysWithinTheHistory) {
  const std::tuple<std::int32_t, std::int32_t, std::int32_t> cases[] = {
      {512, 4096, 512}, {0, 4096, 1}, {-3, 4096, 1}, {8192, 4096, 4096}, {16, 0, 1}};
  for (const auto& [block, history, frames] : cases) {
    BlockSizeRealTime = block;
    SignalDataN = history;
    TakeGlobalsAsSetup();
    EXPECT_EQ(MonitorBlockFrames(), frames) << block << " " << history;
  }
}

// ---- The probe -------------------------------------------------------------------------

TEST_F(RecordStart, NoModuleShowsTheBoxAndChangesNothingElse) {
  for (const std::int32_t mode : {0, 1}) {
    SimModule sim("Slot=none\n");
    dialogs::Script::ClearShown();
    ModeRec = mode;
    PathFileData = QStringLiteral("/data/before.klv");
    TakeGlobalsAsSetup();
    Action(tbRecord)->setChecked(true);  // pressed by the click
    Trigger(mnuFileRecord);
    ASSERT_EQ(Boxes().size(), 1u);
    const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
    EXPECT_EQ(box.text, MessageText(1));
    EXPECT_EQ(box.title, QStringLiteral("Внимание"));
    EXPECT_EQ(box.style, vbOKOnly + vbExclamation);
    EXPECT_FALSE(Checked(mnuFileRecord));
    EXPECT_FALSE(Action(tbRecord)->isChecked());
    EXPECT_TRUE(Enabled(mnuFileRecord));
    EXPECT_EQ(RecordingActive, 0);
    EXPECT_EQ(PathFileData, QStringLiteral("/data/before.klv"));
    EXPECT_FALSE(RecordTimer()->isActive());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  }
}

// ---- Questions --------------------------------------------------------------------------

TEST_F(RecordStart, UnsavedDataIsAskedAboutBeforeEveryStart) {
  SimModule sim(kCounter);
  DataSave = false;
  // Modes 1 and 2 ask; No keeps everything idle.
  for (const std::int32_t mode : {1, 2}) {
    ModeRec = mode;
    TakeGlobalsAsSetup();
    dialogs::Script::ClearShown();
    dialogs::Script::Push(vbNo);
    Trigger(mnuFileRecord);
    ASSERT_EQ(Boxes().size(), 1u) << mode;
    EXPECT_EQ(Boxes()[0], MessageText(6));
    EXPECT_EQ(dialogs::Script::ShownDialogs()[0].style, vbYesNo + vbExclamation + vbDefaultButton2);
    EXPECT_FALSE(Checked(mnuFileRecord));
    EXPECT_EQ(RecordingActive, 0);
  }
  // Yes starts.
  dialogs::Script::Push(vbYes);
  Trigger(mnuFileRecord);
  EXPECT_TRUE(Checked(mnuFileRecord));
  EndAndStop();
  // A recording to a file replaces the record in memory as well: it asks
  // about unsaved work, and nothing over a record its file holds.
  ModeRec = 0;
  FreqADC = 1000;
  DataSave = false;
  TakeGlobalsAsSetup();
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  Trigger(mnuFileRecord);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], MessageText(6));
  EXPECT_FALSE(Checked(mnuFileRecord));
  DataSave = true;
  dialogs::Script::ClearShown();
  Trigger(mnuFileRecord);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Checked(mnuFileRecord));
  EndAndStop();
}

TEST_F(RecordStart, OverwriteQuestionComesBeforeAnyWrite) {
  SimModule sim(kCounter);
  ModeRec = 0;
  FreqADC = 1000;
  TakeGlobalsAsSetup();
  const QString path = DataFile();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keep me");
  f.close();

  dialogs::Script::Push(vbCancel);
  Trigger(mnuFileRecord);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], QStringLiteral("Имеется файл:\r\n") + path + QStringLiteral("\r\nЗаменить файл?"));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].style, vbOKCancel + vbExclamation + vbDefaultButton2);
  EXPECT_EQ(FileBytes(path), QByteArray("keep me"));
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_TRUE(PathFileData.isEmpty());

  dialogs::Script::Push(vbOK);
  Trigger(mnuFileRecord);
  EXPECT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(PathFileData, path);
  EXPECT_FALSE(FileBytes(path).startsWith("keep me"));
  EndAndStop();
}

// ---- A successful start --------------------------------------------------------------------

// The set-up one test applies stays in that test: the next test in the
// same process starts with the factory set-up, as one in a process of its
// own does. Here the test runner's start of a test is run between two
// halves of this one, so that it fails in a process of its own as well.
TEST_F(RecordStart, ASetUpAppliedInOneTestStaysInThatTest) {
  const std::string name =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ASSERT_EQ(eachtest::LastBegun(), name) << "the test runner begins no test with its own set-up";
  // An earlier test's: a recording's block length, a rate of its own.
  SetSetup(RecordingSetup{0, 5000, 1250, 8192, 256, QStringLiteral("Test"), 0, 0, 0, 0, 0, 5});
  eachtest::Begin(name + " (the next test)");
  EXPECT_TRUE(::Setup() == FactorySetup());
  eachtest::Begin(name);
  // What the next test then writes as its set-up is what it starts with.
  SimModule sim(kCounter);
  SetChannels(4);
  ModeRec = 1;
  FreqDescR = 2000;
  SignalDataN = 8192;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(SignalDataN, 8192);
  EXPECT_EQ(FreqDescR, 2000);
  EndAndStop();
}

TEST_F(RecordStart, MonitoringStartTakesTheRateTheLibraryProgrammed) {
  SimModule sim(kCounter);
  SetChannels(4);
  FreqDescR = 2000;
  FreqDesc = 5;  // the record in memory had another rate
  SignalDataN = 8192;
  DataSave = true;
  TakeGlobalsAsSetup();
  const QDateTime start(QDate(2026, 3, 4), QTime(10, 20, 30));
  ScopedClock clock([&] { return start; });
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 1);
  // 4 channels at 2,000 Hz: 8 kHz in all, programmed as it was asked.
  const auto pars = e140sim::LastProgrammedAdcPars();
  EXPECT_EQ(LeU16(pars.data() + 14), 4);
  EXPECT_DOUBLE_EQ(LeF64(pars.data() + 272), 8.0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(LeU16(pars.data() + 16 + 2 * k), k + 32) << k;
  EXPECT_EQ(FreqDescR, 2000);
  EXPECT_EQ(FreqDesc, 2000);
  EXPECT_DOUBLE_EQ(StepDesc, 2000.0 / 8192);
  EXPECT_EQ(RecordDateTime, DayCountOf(start));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Record")), QStringLiteral("1"));
  // The running look and the pump.
  EXPECT_EQ(Action(mnuFileRecord)->text(), QStringLiteral("Останов измерений"));
  EXPECT_TRUE(Action(tbRecord)->isChecked());
  EXPECT_TRUE(RecordTimer()->isActive());
  EXPECT_EQ(RecordTimer()->interval(), 1);
  EXPECT_EQ(RecordTimer()->timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(Enabled(mnuServiceStationaryMode));
  EndAndStop();
}

TEST_F(RecordStart, EndRequestGreysTheCommandUntilTheStopSequence) {
  SimModule sim(kCounter);
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  Trigger(mnuFileRecord);
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_FALSE(Enabled(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 1);  // the pump has not stopped yet
  // A second request meanwhile does nothing: the command is greyed, and a
  // start called directly waits for the stop.
  Trigger(mnuFileRecord);
  EXPECT_FALSE(Checked(mnuFileRecord));
  mnuFileRecord_Click();
  EXPECT_FALSE(Checked(mnuFileRecord));
  TimerRecord_Timer();
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_TRUE(Enabled(mnuFileRecord));
  EXPECT_FALSE(RecordTimer()->isActive());
  EXPECT_EQ(Action(mnuFileRecord)->text(), QStringLiteral("Пуск измерений"));
  EXPECT_FALSE(Action(tbRecord)->isChecked());
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Record")), QStringLiteral("0"));
}

TEST_F(RecordStart, RecordingToAFileStartsWithTheModulesSerialInItsHeader) {
  SimModule sim(kCounter + "[Module]\nSerial=E140SIM00042\n");
  ModeRec = 0;
  FreqADC = 1000;
  E140SN = QStringLiteral("?");
  TakeGlobalsAsSetup();
  std::vector<std::string> calls;
  SetExportCallObserver([&](const char* name) { calls.emplace_back(name); });
  Trigger(mnuFileRecord);
  SetExportCallObserver({});
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(calls.front(), "ReadRevisionADC");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ReadDataToFile"), calls.end());

  const QString path = DataFile();
  EXPECT_EQ(PathFileData, path);
  EXPECT_EQ(FileHeaderSize, 23100);
  EXPECT_TRUE(Enabled(mnuViewStatusFile));
  EXPECT_TRUE(StatusFileRecordLoaded);
  EXPECT_EQ(E140SN, QStringLiteral("E140SIM00042"));
  // The header on disk names the module.
  const QByteArray bytes = FileBytes(path);
  ASSERT_GE(bytes.size(), 23100);
  kelvora::klv::KlvHeader h;
  ASSERT_TRUE(kelvora::klv::ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 23100,
                                        *kelvora::klv::LayoutOf(kelvora::klv::kCurrentVersion), h));
  EXPECT_EQ(QString::fromStdString(kelvora::klv::Text(h.E140SN)).trimmed(), QStringLiteral("E140SIM00042"));
  // The module is programmed with the total rate and the three channels.
  const auto pars = e140sim::LastProgrammedAdcPars();
  EXPECT_EQ(LeU16(pars.data() + 14), 3);
  EXPECT_DOUBLE_EQ(LeF64(pars.data() + 272), 1.0);
  EndAndStop();
}

// "Нет" in the spectrum analyser (FFT blocks of 0): the recording's header
// holds them, and the file opens again.
TEST_F(RecordStart, ARecordingUnderNoFftBlockOpensAgain) {
  SimModule sim(kCounter);
  ModeRec = 0;
  FreqADC = 3000;
  TakeGlobalsAsSetup();
  BlockSizeFFTa = BlockSizeFFTr = 0;
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition > 0; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  EXPECT_TRUE(Boxes().empty());
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 77;
  PathFileData = DataFile();
  ASSERT_TRUE(OpenDataFile()) << (Boxes().empty() ? "" : Boxes().back().toStdString());
  EXPECT_EQ(BlockSizeFFT, 0);
  EXPECT_EQ(BlockSizeFFTa, 0);
  EXPECT_EQ(BlockSizeFFTr, 0);
  EXPECT_EQ(ModeRec, 0);
}

// The recording writes no header that opening would refuse: the start is
// refused with the reason, and no file is left.
TEST_F(RecordStart, AHeaderThatWouldNotOpenIsNotWritten) {
  SimModule sim(kCounter);
  ModeRec = 0;
  Polus = 0;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].contains(QStringLiteral("полюсов"))) << Boxes()[0].toStdString();
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_FALSE(QFileInfo::exists(DataFile()));
}

TEST_F(RecordStart, RefusedRecordingStartRestoresTheDataFile) {
  SimModule sim(kCounter + "[Fail]\nSET_ADC_PARS=1\n");
  ModeRec = 0;
  PathFileData = dir.filePath(QStringLiteral("earlier.klv"));
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], ErrorE140Text(10));
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_FALSE(Action(tbRecord)->isChecked());
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_FALSE(Enabled(mnuViewStatusFile));
  EXPECT_FALSE(StatusFileRecordLoaded);
  EXPECT_EQ(PathFileData, dir.filePath(QStringLiteral("earlier.klv")));
  EXPECT_FALSE(QFileInfo::exists(DataFile()));  // no header-only file left
}

TEST_F(RecordStart, RefusedMonitoringStartShowsTheCode) {
  // 4 channels at 60 kHz on a revision "A" module: 240 kHz in all.
  SimModule sim("Revision=A\n");
  SetChannels(4);
  FreqDescR = 60000;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("Error #18\r\n")));
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_FALSE(RecordTimer()->isActive());
}

// A per-channel rate whose total the converter cannot run (99,379 Hz over 2
// channels, as the rotor-bound setup may give it) is carried as the rate the
// module runs at: a 1,000-Hz input reads 1,000 Hz in memory and in the file
// saved. A recording to a file runs at its header's rate or does not start:
// above the module's limit (a file of a revision "B" module's setup on a
// revision "A" one) it is refused as the cyclic start is, and at a rate the
// converter cannot run with its own message; neither leaves a file.
TEST_F(RecordStart, TheRecordCarriesTheRateTheModuleRuns) {
  {
    SimModule sim("Revision=B\n[Inputs]\nIn0=sine 1 1000\n");
    SetChannels(2);
    ModeRec = 2;
    FreqDescR = 99379;
    SignalDataN = 65536;
    BlockSizeRealTime = 4096;
    TakeGlobalsAsSetup();
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 65536; }));
    EndAndStop();
    ASSERT_EQ(RecordingActive, 0);
    EXPECT_NE(FreqDescR, 99379);
    EXPECT_EQ(FreqDesc, FreqDescR);
    std::vector<double> input(65536);
    for (std::int32_t f = 1; f <= 65536; ++f) input[static_cast<std::size_t>(f - 1)] = SignalData(1, f);
    EXPECT_NEAR(SineFrequency(input, FreqDesc), 1000.0, 0.05);
    const QString path = dir.filePath(QStringLiteral("rate.klv"));
    PathFileData = path;
    ASSERT_TRUE(SaveDataFile());
    EXPECT_EQ(HeaderField(path, klv::Field::FreqDesc), FreqDesc);
    EXPECT_EQ(HeaderField(path, klv::Field::FreqDescR), FreqDesc);
  }
  struct Refused {
    const char* revision;
    std::int32_t freqADC;
    const char* box;
  };
  for (const Refused& r : {Refused{"A", 200000, "Error #18\r\n"}, Refused{"B", 198758, "Error #50\r\n"}}) {
    SCOPED_TRACE(r.freqADC);
    SimModule sim(std::string("Revision=") + r.revision + "\n" + kCounter);
    SetChannels(2);
    ModeRec = 0;
    FreqADC = r.freqADC;
    TakeGlobalsAsSetup();
    PathFileData.clear();
    DataSave = true;
    dialogs::Script::ClearShown();
    Trigger(mnuFileRecord);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].startsWith(QString::fromUtf8(r.box))) << qPrintable(Boxes()[0]);
    EXPECT_FALSE(Checked(mnuFileRecord));
    EXPECT_EQ(RecordingActive, 0);
    EXPECT_FALSE(QFileInfo::exists(DataFile()));
  }
}

// The recording setup opened, in `mode` (0 continuous, 1 cyclic, 2
// rotor-bound), with `edit` done in it, applied and closed: the per-channel
// rate its continuous or cyclic tab showed, digits only.
QString ApplySetup(int mode, const std::function<void(frmSetupRec*)>& edit) {
  DataSave = true;
  frmSetupRec* d = frmSetupRec::Show();
  QCoreApplication::processEvents();
  d->SSTab->setCurrentIndex(mode);
  edit(d);
  const QLabel* label = mode == 0 ? d->lblFreqChannel2 : d->lblFreqChannel3;
  QString shown = label->text();
  shown.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  dialogs::Script::ClearShown();
  d->cmdApply->click();
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : qPrintable(Boxes()[0]));
  frmSetupRec::Unload();
  FlushDeletes();
  return shown;
}

// The top of a slider: the highest total rate it offers.
void SliderAtTheTop(QSlider* s) { s->setValue(s->minimum()); }

// Every channel count at the top rate of each module revision: the rate the
// recording setup offers and shows is the rate applied, the start accepts
// it, and it is the rate the record carries. The cyclic measurement starts
// at every count whose rate x channels passes the top (the per-channel rate
// rounded up: 200 kHz over 3 is 66,667 Hz, 200,001 Hz again); every kind of
// start (continuous, cyclic, rotor-bound at its own top, stationary) at two
// of them and at 32, whose rate is exact.
TEST_F(RecordStart, TheTopRateTheSetupOffersStartsEveryMeasurement) {
  struct Revision {
    const char* letter;
    std::int32_t top;  // Hz, all channels together
    std::vector<int> everyStart;
  };
  for (const Revision& r : {Revision{"A", 100000, {6, 7, 32}}, Revision{"B", 200000, {3, 11, 32}}}) {
    SimModule sim(std::string("Revision=") + r.letter + "\n" + SimClock(1) + kCounter);
    FreqMaxADC = r.top;
    SetSetupCycle(0, 0, 1);
    for (int n = 1; n <= 32; ++n) {
      SCOPED_TRACE(testing::Message() << "revision " << r.letter << ", " << n << " channels");
      SetChannels(n);
      // The nearest whole hertz (no count of 1 to 32 leaves a half).
      const std::int32_t shown = (2 * r.top + n) / (2 * n);
      const std::int32_t rotorTop = r.top / n;  // rate x channels within the top
      const bool everyStart = std::find(r.everyStart.begin(), r.everyStart.end(), n) != r.everyStart.end();
      for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        if (mode == 2 && !everyStart) continue;
        const QString label = ApplySetup(mode, [&](frmSetupRec* d) {
          if (mode == 0) SliderAtTheTop(d->sldFreqSolid);
          if (mode == 1) SliderAtTheTop(d->sldFreqCycle);
          // 512 poles, 2 revolutions in 512 frames: F Hz of mains are F Hz a channel.
          if (mode == 2) {
            d->cmbData[0]->setEditText(QStringLiteral("512"));
            d->cmbData[1]->setEditText(QString::number(rotorTop));
            d->cmbData[2]->setEditText(QStringLiteral("2"));
            d->cmbSignalDataN->setCurrentIndex(0);
          }
        });
        const std::int32_t rate = mode == 2 ? rotorTop : shown;
        if (mode != 2) {
          EXPECT_EQ(label, QString::number(shown));
          EXPECT_EQ(FreqADC, r.top);
        }
        ASSERT_EQ(ModeRec, mode);
        ASSERT_EQ(FreqDescR, rate);
        const bool roundedUp = std::int64_t{shown} * n > r.top;
        if (!everyStart && !(mode == 1 && roundedUp)) continue;
        dialogs::Script::ClearShown();
        Trigger(mnuFileRecord);
        EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : qPrintable(Boxes()[0]));
        ASSERT_TRUE(Checked(mnuFileRecord));
        EndAndStop();
        ASSERT_EQ(RecordingActive, 0);
        // The rotor-bound total is no divisor of the converter's clock: the
        // module runs within a hertz of it, and the record carries that rate.
        if (mode == 2) {
          EXPECT_NEAR(FreqDescR, rate, 1);
        } else {
          EXPECT_EQ(FreqDescR, rate);
        }
        EXPECT_EQ(FreqDesc, FreqDescR);
        QFile::remove(DataFile());
      }
      if (!everyStart) continue;
      // The stationary mode at the cyclic tab's top rate.
      ApplySetup(1, [](frmSetupRec* d) { SliderAtTheTop(d->sldFreqCycle); });
      frmServiceStationaryMode* w = frmServiceStationaryMode::Load();
      dialogs::Script::ClearShown();
      w->cmdStartStop->click();
      EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : qPrintable(Boxes()[0]));
      EXPECT_TRUE(w->Running());
      if (w->Running()) w->cmdStartStop->click();
      EXPECT_EQ(FreqDesc, shown);
      frmServiceStationaryMode::Unload();
      FlushDeletes();
    }
  }
}

// A rate that the per-channel rounding puts up (32,000 Hz over 3 channels:
// 10,666.67 Hz) is stored as the setup shows it, by a measurement in memory
// and by a recording to a file alike.
TEST_F(RecordStart, TheStoredRateIsTheRateTheSetupShows) {
  // The module at its own pace: the recording waits for a whole block, and
  // a clock slowed by the run's time scale would outlast the library's
  // wait for a read (its result 30).
  SimModule sim(kCounter);
  FreqMaxADC = 100000;
  SetSetupCycle(0, 0, 1);
  SetChannels(3);
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const QString shown = ApplySetup(mode, [mode](frmSetupRec* d) {
      (mode == 0 ? d->sldFreqSolid : d->sldFreqCycle)->setValue(setuprec::PositionOfRate(32000));
    });
    ASSERT_EQ(FreqADC, 32000);
    EXPECT_EQ(shown, QStringLiteral("10667"));
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    // A recording that holds no whole frame leaves no file behind.
    ASSERT_TRUE(TickUntil([] { return RecordPosition > 0; }));
    EndAndStop();
    const QString path = dir.filePath(QStringLiteral("stored.klv"));
    if (mode == 1) {
      PathFileData = path;
      ASSERT_TRUE(SaveDataFile());
    } else {
      ASSERT_TRUE(QFile::rename(DataFile(), path));
    }
    EXPECT_EQ(HeaderField(path, klv::Field::FreqDesc), 10667);
    EXPECT_EQ(HeaderField(path, klv::Field::FreqDescR), 10667);
    QFile::remove(path);
  }
}

TEST_F(RecordStart, ABlockSizeOfNothingStillStarts) {
  SimModule sim(kCounter);
  BlockSizeRealTime = 0;  // the library would refuse a block of no frames
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  EXPECT_TRUE(Checked(mnuFileRecord));
  EXPECT_TRUE(Boxes().empty());
  EndAndStop();
}

// ---- Starts beside the program's own windows -------------------------------------------

TEST_F(RecordStart, AStartWhileAQuestionWaitsIsRefusedAndSaid) {
  SimModule sim(kCounter);
  QFile::remove(LogFilePath());
  {
    // One of the program's questions waits for its answer (F9 pressed
    // meanwhile reaches the command from inside it).
    const dialogs::PendingQuestion waiting;
    dialogs::Script::ClearShown();
    Trigger(mnuFileRecord);
    EXPECT_FALSE(Checked(mnuFileRecord));
    EXPECT_FALSE(Action(tbRecord)->isChecked());
    EXPECT_EQ(RecordingActive, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("Сначала ответьте на открытый вопрос")))
        << qPrintable(Boxes()[0]);
  }
  EXPECT_FALSE(FileBytes(LogFilePath()).contains("Record:"));
  // Answered: the next request starts.
  Trigger(mnuFileRecord);
  EXPECT_TRUE(Checked(mnuFileRecord));
  EXPECT_TRUE(FileBytes(LogFilePath()).contains("Record:"));
  EndAndStop();
}

TEST_F(RecordStart, AnOpenRecordingSetupTurnsReadOnlyAndKeepsTheSettingsInForce) {
  SimModule sim(kCounter);
  ModeRec = 1;
  DataSave = true;
  TakeGlobalsAsSetup();
  frmSetupRec* d = frmSetupRec::Show();
  ASSERT_TRUE(d->cmdOK->isEnabled());
  // A change not applied: the rotor-bound tab (the window's own mode).
  d->SSTab->setCurrentIndex(2);
  ASSERT_EQ(d->Edited().ModeRec, 2);
  ASSERT_EQ(ModeRec, 1);
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(ModeRec, 1);  // the start took the mode in force
  ASSERT_EQ(frmSetupRec::Instance(), d);
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdApply->isEnabled());
  EXPECT_FALSE(d->SSTab->isEnabled());
  EXPECT_TRUE(d->cmdCancel->isEnabled());
  EXPECT_EQ(d->SSTab->currentIndex(), 1);
  EXPECT_EQ(d->Edited().ModeRec, 1);
  // Cancel during the measurement changes nothing the run uses.
  const std::int32_t frames = SignalDataN;
  d->cmdCancel->click();
  EXPECT_FALSE(SetupRecLoaded);
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(SignalDataN, frames);
  EndAndStop();
}

TEST_F(RecordStart, AnOpenRecordingSetupIsEditableAgainOnceTheMeasurementEnds) {
  SimModule sim(kCounter);
  ModeRec = 1;
  DataSave = true;
  TakeGlobalsAsSetup();
  frmSetupRec* d = frmSetupRec::Show();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  QCoreApplication::processEvents();
  ASSERT_FALSE(d->cmdOK->isEnabled());
  // The end request alone leaves it read-only: the pump still runs.
  Trigger(mnuFileRecord);
  QCoreApplication::processEvents();
  EXPECT_FALSE(d->cmdApply->isEnabled());
  TimerRecord_Timer();
  QCoreApplication::processEvents();
  ASSERT_EQ(frmSetupRec::Instance(), d);
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->cmdApply->isEnabled());
  EXPECT_TRUE(d->SSTab->isEnabled());
  // It is a working window again: a change and Apply take effect (over a
  // measurement that no file holds, once the question is answered).
  d->SSTab->setCurrentIndex(2);
  d->cmbData[0]->setEditText(QStringLiteral("72"));
  d->cmbData[1]->setEditText(QStringLiteral("50"));
  d->cmbData[2]->setEditText(QStringLiteral("17"));
  EXPECT_EQ(ModeRec, 1);
  dialogs::Script::Push(vbYes);
  d->cmdApply->click();
  EXPECT_EQ(ModeRec, 2);
  d->cmdCancel->click();
}

// ---- One start or stop at a time ----------------------------------------------------------

TEST_F(RecordStart, ACallDuringAnAttemptIsIgnored) {
  for (const bool module : {false, true}) {
    SimModule sim(module ? kCounter : std::string("Slot=none\n"));
    int probes = 0;
    SetExportCallObserver([&](const char* name) {
      if (std::string(name) != "ReadRevisionADC") return;
      ++probes;
      // As a timer ticking inside the attempt's message box would.
      EXPECT_TRUE(RecordCommandBusy());
      mnuFileRecord_Click();
      Trigger(mnuFileRecord);
    });
    Trigger(mnuFileRecord);
    SetExportCallObserver({});
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(Checked(mnuFileRecord), module);
    EXPECT_FALSE(RecordCommandBusy());
    if (module) EndAndStop();
  }
}

}  // namespace

TEST_F(RecordStart, TheWindowsStayAliveWhileTheLibraryStarts) {
  // The library's start of a recording to a file lays out its display ring
  // of a whole signal buffer; meanwhile the event loop turns (without user
  // input): a timer keeps ticking.
  SimModule sim(SimClock(8) + kCounter);
  ModeRec = 0;
  TakeGlobalsAsSetup();
  QTimer beat;
  int beats = 0;
  QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
  beat.start(0);
  Trigger(mnuFileRecord);
  beat.stop();
  ASSERT_TRUE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 1);
  EXPECT_GT(beats, 0);
  // What the library gave back reached the program: the module's serial
  // number and the recording it runs.
  EXPECT_FALSE(E140SN.isEmpty());
  EXPECT_TRUE(TickUntil([] { return RecordPosition > 0; }));
  EndAndStop();
  EXPECT_EQ(RecordingActive, 0);
  EXPECT_TRUE(Boxes().empty());
}
