// A recording is named, timed and rated by the recording set-up alone: "Настройка измерений" applied
// "to a file" with a name and planned lengths of its own, then each kind of data file opened (a
// record in memory, a continuous recording, older header versions, the three imports), then
// "Пуск измерений" on the simulated module. Every recording lands under the set-up's name for the
// set-up's duration, with the markers of its own run only, and its header's rates are the rate its
// frames were taken at: a sine of known frequency on every input reads at that frequency under the
// header's rate, and the file holds the planned seconds of frames at it.
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <sys/stat.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/frmSetupChannels.h"
#include "acquisition/frmSetupRec.h"
#include "acquisition/frmSetupRecRates.h"
#include "datafiles/legacy_fixture.h"
#include "library/e140_sim_fixture.h"
#include "model/SetupModeRec.h"
#include "model/klvFormat.h"
#include "record_files.h"

using namespace acqfixture;
using recordfiles::RecordWindowTest;

namespace {

namespace klv = kelvora::klv;

// The module's rate of the walk, all channels together (a rate of the
// slider), and the sine every input carries.
constexpr std::int32_t kModuleRate = 32000;
constexpr double kSineHz = 97.0;
// What "Настройка измерений" is given: the recording's name, its planned
// duration and the cycle of a cyclic measurement.
const QString kName = QStringLiteral("Mine");
constexpr int kPlannedSeconds = 1;
constexpr int kCycle[3] = {0, 0, 17};  // within the cycle the walk's rate allows (32 s)

std::string SineOnEveryInput() {
  std::string ini = "[Inputs]\n";
  for (int i = 0; i < 32; ++i) ini += "In" + std::to_string(i) + "=sine 1 97\n";
  return ini;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of a current-version header on disk, read by offset.
struct HeaderOnDisk {
  QByteArray bytes;
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  explicit HeaderOnDisk(const QString& path) : bytes(FileBytes(path)) {}
  bool Whole() const { return bytes.size() >= layout.length; }
  std::int32_t Long(klv::Field f) const {
    if (!Whole()) return 0;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + layout.OffsetOf(f);
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24));
  }
  QString Text(klv::Field f, int width) const {
    if (!Whole()) return {};
    return QString::fromLatin1(bytes.mid(layout.OffsetOf(f), width)).trimmed();
  }
  std::int64_t SampleBytes() const { return bytes.size() - layout.length; }
};

// The header fields of a file of version `v` that would mislead a
// recording made after it is opened: its own name (the name of another
// recording in the folder), planned lengths of its own, three markers;
// inputs without synchronisation.
fx::Values Misleading(int v, int plannedSeconds) {
  fx::Values x = fx::Distinct(v);
  if (x.text.count("SolidFileName")) x.text["SolidFileName"] = {"Rec3"};
  if (x.num.count("RecTimeHour")) {
    x.num["RecTimeHour"] = {0};
    x.num["RecTimeMin"] = {0};
    x.num["RecTimeSec"] = {static_cast<double>(plannedSeconds)};
    x.num["RecTimeHourCycle"] = {51000};
  }
  if (x.num.count("InputMode")) {
    x.num["InputMode"] = {0};
    x.num["SynchroAdType"] = {0};
    x.num["SynchroAdMode"] = {0};
    x.num["SynchroAdChannel"] = {0};
    x.num["SynchroAdPorog"] = {0};
  }
  return x;
}

class RecordingSetupWalk : public RecordWindowTest {
 protected:
  void SetUp() override {
    RecordWindowTest::SetUp();
    FreqMaxADC = 100000;
    ReminderFileSave = false;  // no question before a start or an open
    ReminderConvertFile = false;
  }

  // "Настройка измерений": to a file at the walk's rate, under its name,
  // for its planned duration and cycle; OK.
  void ApplyToAFile() {
    frmSetupRec* d = frmSetupRec::Show();
    QCoreApplication::processEvents();
    d->SSTab->setCurrentIndex(0);
    d->sldFreqSolid->setValue(setuprec::PositionOfRate(kModuleRate));
    d->txtSolidFileName->setText(kName);
    d->cmbRecTimeHour->setCurrentIndex(0);
    d->cmbRecTimeMin->setCurrentIndex(0);
    d->cmbRecTimeSec->setCurrentIndex(kPlannedSeconds);
    d->cmbRecTimeHourCycle->setCurrentIndex(kCycle[0]);
    d->cmbRecTimeMinCycle->setCurrentIndex(kCycle[1]);
    d->cmbRecTimeSecCycle->setCurrentIndex(kCycle[2]);
    dialogs::Script::ClearShown();
    d->cmdOK->click();
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : qPrintable(Boxes()[0]));
    FlushDeletes();
    frmSetupRec::Unload();
    FlushDeletes();
  }

  // The set-up as applied, and "Настройка измерений" opened now shows it.
  void ExpectTheAppliedSetup() {
    const RecordingSetup& s = ::Setup();
    EXPECT_EQ(s.modeRec, 0);
    EXPECT_EQ(s.freqADC, kModuleRate);
    EXPECT_EQ(s.solidFileName, kName);
    EXPECT_EQ(s.PlannedSeconds(), kPlannedSeconds);
    EXPECT_EQ(s.recTimeHourCycle * 3600 + s.recTimeMinCycle * 60 + s.recTimeSecCycle,
              kCycle[0] * 3600 + kCycle[1] * 60 + kCycle[2]);
    frmSetupRec* d = frmSetupRec::Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->txtSolidFileName->text(), kName);
    EXPECT_EQ(
        d->cmbRecTimeHour->currentText() + d->cmbRecTimeMin->currentText() + d->cmbRecTimeSec->currentText(),
        QStringLiteral("000001"));
    EXPECT_EQ(d->cmbRecTimeHourCycle->currentText() + d->cmbRecTimeMinCycle->currentText() +
                  d->cmbRecTimeSecCycle->currentText(),
              QStringLiteral("000017"));
    d->cmdCancel->click();
    frmSetupRec::Unload();
    FlushDeletes();
  }

  // "Пуск измерений" on the record in memory, to its planned end; then what
  // the recording's file holds. `ownMarkers`: the markers the empty record
  // held for it.
  void RecordAndCheck(int ownMarkers) {
    const QString mine = DataFile(kName + QStringLiteral(".klv"));
    QFile::remove(mine);
    const QString other = DataFile(QStringLiteral("Rec3.klv"));
    const QByteArray otherBefore = FileBytes(other);
    const int n = ChannelsOnCount;
    ASSERT_GT(n, 0);
    // The module's rate shared by the channels on now, to the nearest hertz.
    const auto rate = static_cast<std::int32_t>(std::lround(static_cast<double>(kModuleRate) / n));
    SCOPED_TRACE(testing::Message() << n << " channels, " << rate << " Hz a channel");

    SimModule sim(SineOnEveryInput());
    dialogs::Script::ClearShown();
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord)) << (Boxes().empty() ? "" : qPrintable(Boxes()[0]));
    // While it runs, the record is described at the rate of its frames.
    EXPECT_EQ(FreqDescR, rate);
    EXPECT_EQ(FreqDesc, rate);
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; })) << "the planned end did not come";

    EXPECT_EQ(FileBytes(other), otherBefore) << "another recording of the folder was replaced";
    ASSERT_TRUE(QFileInfo::exists(mine)) << "not recorded under the set-up's name";
    const HeaderOnDisk h(mine);
    ASSERT_TRUE(h.Whole());
    EXPECT_EQ(h.Text(klv::Field::SolidFileName, klv::kSolidFileNameWidth), kName);
    EXPECT_EQ(h.Long(klv::Field::RecTimeHour), 0);
    EXPECT_EQ(h.Long(klv::Field::RecTimeMin), 0);
    EXPECT_EQ(h.Long(klv::Field::RecTimeSec), kPlannedSeconds);
    EXPECT_EQ(h.Long(klv::Field::RecTimeHourCycle), kCycle[0]);
    EXPECT_EQ(h.Long(klv::Field::RecTimeMinCycle), kCycle[1]);
    EXPECT_EQ(h.Long(klv::Field::RecTimeSecCycle), kCycle[2]);
    EXPECT_EQ(h.Long(klv::Field::ModeRec), 0);
    EXPECT_EQ(h.Long(klv::Field::MarkerN), ownMarkers);
    EXPECT_EQ(h.Long(klv::Field::FreqADC), kModuleRate);
    EXPECT_EQ(h.Long(klv::Field::FreqDesc), rate);
    EXPECT_EQ(h.Long(klv::Field::FreqDescR), rate);
    // The planned seconds of frames at that rate.
    EXPECT_EQ(h.SampleBytes(), std::int64_t{kPlannedSeconds} * rate * n * 2);

    // The frames themselves: the first channel's sine read under the
    // header's rate is the module's sine.
    std::vector<double> first;
    const auto* s = reinterpret_cast<const std::uint8_t*>(h.bytes.constData()) + h.layout.length;
    for (std::int64_t f = 0; f < h.SampleBytes() / 2 / n; ++f) {
      const std::uint8_t* w = s + f * n * 2;
      first.push_back(static_cast<std::int16_t>(w[0] | (w[1] << 8)));
    }
    EXPECT_NEAR(SineFrequency(first, h.Long(klv::Field::FreqDesc)), kSineHz, 0.01);
  }
};

TEST_F(RecordingSetupWalk, EveryRecordingTakesTheSetupsNameDurationAndItsFramesRate) {
  SetChannels(4);
  for (int c = 1; c <= 32; ++c) {
    ChannelKu(c) = 1.0f;
    ChannelZero(c) = 0.0f;
  }
  ApplyToAFile();
  ExpectTheAppliedSetup();

  // F2 after F4: channel 5 on too, the module's rate shared by five.
  frmSetupChannels* w = frmSetupChannels::Show();
  w->chkChannel(5)->setChecked(true);
  w->cmdOK_Click();
  FlushDeletes();
  ASSERT_EQ(ChannelsOnCount, 5) << (Boxes().empty() ? "" : qPrintable(Boxes().back()));
  ExpectTheAppliedSetup();
  // A marker the engineer added to the empty record is the next record's.
  MarkerN = 1;
  MarkerDate(1) = CurrentDateTime();
  MarkerRemark(1) = QStringLiteral("Пуск");
  MarkerOn(1) = 1;
  {
    SCOPED_TRACE("the empty record, a channel switched on after the set-up");
    RecordAndCheck(1);
  }

  // The files: each names "Rec3" (another recording of the folder) and
  // plans 3 s of its own, holds three markers and is described at a rate
  // of its own over channels of its own.
  struct File {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
  };
  const std::vector<int> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<File> files = {
      {"record.klv",
       [&] {
         fx::Values x = Misleading(20, 3);
         x.num["FreqDesc"] = x.num["FreqDescR"] = {2000};
         x.num["FreqADC"] = {16000};
         for (int c = 1; c <= 32; ++c) x.num["ChannelOn"][static_cast<std::size_t>(c - 1)] = c <= 8 ? 1 : 0;
         auto b = fx::Header(20, x);
         fx::AppendChannelMajor(b, eight, 64);
         return b;
       }},
      {"continuous.klv",
       [&] {
         fx::Values x = Misleading(20, 3);
         x.num["ModeRec"] = {0};
         x.num["FreqDesc"] = {6000};
         x.num["FreqDescR"] = {8000};
         x.num["FreqADC"] = {48000};
         for (int c = 1; c <= 32; ++c) x.num["ChannelOn"][static_cast<std::size_t>(c - 1)] = c <= 8 ? 1 : 0;
         auto b = fx::Header(20, x);
         fx::AppendInterleaved(b, eight, 4096);
         return b;
       }},
      {"zen.zen",
       [] {
         legacy::ZenSpec z;
         for (const int c : {1, 2}) {
           legacy::ZenBlock blk;
           blk.channel = c;
           blk.samples.assign(1000, 7);
           z.blocks.push_back(blk);
         }
         return legacy::MakeZen(z);
       }},
      {"dor.dor",
       [] {
         legacy::DorSpec d;
         legacy::DorRecord r;
         r.channel = 1;
         d.records = {r};
         r.channel = 3;
         d.records.push_back(r);
         return legacy::MakeDor(d);
       }},
      {"wave.wav", [] { return recordfiles::Wave(); }},
  };
  for (const int v : {11, 12, 15, 17, 19})
    files.push_back({nullptr, [v] {
                       auto b = fx::Header(v, Misleading(v, 3));
                       fx::AppendChannelMajor(b, {1, 2, 5}, 64);
                       return b;
                     }});

  // Another recording under the files' name, which nothing may replace.
  fx::WriteFile(DataFile(QStringLiteral("Rec3.klv")).toStdString(), fx::Header(20, Misleading(20, 3)));
  int older = 0;
  for (const File& f : files) {
    const std::string name = f.name ? f.name : "v" + std::to_string(older++) + ".klv";
    SCOPED_TRACE(name);
    const QString path = DataFile(QString::fromStdString(name));
    fx::WriteFile(path.toStdString(), f.bytes());
    ASSERT_TRUE(Open(path)) << (Boxes().empty() ? "" : qPrintable(Boxes().back()));
    ExpectTheAppliedSetup();
    RecordAndCheck(0);
  }
}

// The factory set-up (nothing applied, every channel on): the rate a
// channel the set-up shows is the rate a measurement runs at.
TEST_F(RecordingSetupWalk, TheFactorySetupRecordsAtTheRateItShows) {
  SetChannels(32);
  SetSetup(FactorySetup());
  frmSetupRec* d = frmSetupRec::Show();
  QCoreApplication::processEvents();
  ASSERT_EQ(d->SSTab->currentIndex(), 1);
  QString shown = d->lblFreqChannel3->text();
  shown.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  d->cmdCancel->click();
  frmSetupRec::Unload();
  FlushDeletes();
  EXPECT_EQ(shown, QStringLiteral("1000"));

  SimModule sim(SineOnEveryInput());
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 4096; }));
  EndAndStop();
  ASSERT_EQ(RecordingActive, 0);
  EXPECT_EQ(QString::number(FreqDescR), shown);
  EXPECT_EQ(FreqDesc, FreqDescR);
  std::vector<double> first;
  for (std::int32_t f = 1; f <= RecordedFrameCount(); ++f) first.push_back(SignalData(1, f));
  ASSERT_GE(first.size(), 4096u);
  EXPECT_NEAR(SineFrequency(first, FreqDesc), kSineHz, 0.01);
  // The set-up stays as it was: a measurement reads it.
  EXPECT_EQ(::Setup(), FactorySetup());
}

// A recording's file the engineer may not write (mode 0444, refused to the
// superuser too) is refused with its reason before the question that would
// replace it: nothing starts, and the file keeps its bytes and mode.
TEST_F(RecordingSetupWalk, AWriteProtectedRecordingFileIsRefusedBeforeTheQuestion) {
  SetChannels(4);
  ApplyToAFile();
  const QString mine = DataFile(kName + QStringLiteral(".klv"));
  {
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an earlier recording");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0444), 0);
  const QByteArray before = FileBytes(mine);

  SimModule sim(SineOnEveryInput());
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbOK);  // were the question asked, it would replace the file
  Trigger(mnuFileRecord);
  EXPECT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(RecordingActive, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].contains(mine)) << qPrintable(Boxes()[0]);
  EXPECT_FALSE(Boxes()[0].contains(QStringLiteral("Заменить"))) << qPrintable(Boxes()[0]);
  EXPECT_EQ(FileBytes(mine), before);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ::chmod(QFile::encodeName(mine).constData(), 0644);
  dialogs::Script::Clear();
}

}  // namespace
