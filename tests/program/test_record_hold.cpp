// While a measurement or a report runs, the record in memory and the data
// files are its own: a file dropped on a window, a double click in the
// file list and the generator's buttons change neither, the recording's
// stop works on the file its start wrote, and the routes that replace or
// change a record outside a run keep the rule of unsaved work.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <cstring>

#include "acquisition/acq_fixture.h"
#include "core/DroppedFiles.h"
#include "core/modHost.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "model/klvFormat.h"
#include "program/record_files.h"
#include "reports/modReportProtokol.h"
#include "reports/report_fixture.h"
#include "signalview/frmViewMarker.h"
#include "tools/service/frmGenerator.h"

using namespace acqfixture;
using namespace recordfiles;
using namespace reporttest;

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A field of the header of a file of the current version.
template <class T>
T HeaderField(const QString& path, kelvora::klv::Field field) {
  const QByteArray b = Bytes(path);
  const int at = kelvora::klv::LayoutOf(kelvora::klv::kCurrentVersion)->OffsetOf(field);
  T v{};
  if (b.size() >= at + static_cast<int>(sizeof(T))) std::memcpy(&v, b.constData() + at, sizeof(T));
  return v;
}

// A drop opens as File > "Открыть ..." does (the main window's host).
class DropHost : public MainHost {
 public:
  bool OpenFileInTurns(const QString& path) override {
    PathFileData = path;
    return ::OpenFile();
  }
};

// Selects `name` in the file list and double-clicks it.
void DoubleClickInFileList(const QString& name) {
  frmViewFiles* list = frmViewFiles::Instance();
  ASSERT_NE(list, nullptr);
  const QList<QListWidgetItem*> items = list->File1->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << name.toStdString();
  list->File1->setCurrentItem(items.front());
  list->File1_DblClick();
}

// How many of the measured frames of channel c read 0.
int ZeroFrames(int c) {
  int n = 0;
  for (std::int32_t f = 1; f <= ValidFrameCount(); ++f) n += SignalData(c, f) == 0 ? 1 : 0;
  return n;
}

class RecordHold : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ReminderConvertFile = false;
    b = dir.filePath(QStringLiteral("B.klv"));
    fx::WriteFile(b.toStdString(), Record(2000, 24, {1, 2}, 7.5, "Станция Б"));
    bBytes = Bytes(b);
  }
  void TearDown() override {
    frmViewMarker::Unload();
    frmViewFiles::Unload();
    frmGenerator::Unload();
    FlushDeletes();
    AcquisitionTest::TearDown();
  }
  // A recording to a file (with a plan of 3 s) or a measurement in memory
  // of 4 channels, started with the marker window, the file list and the
  // generator open; it runs when this returns, a marker added while it ran.
  //
  // The program's run ends only in a tick of its pump, which the test
  // turns: a recording to a file is not ticked here, and waits for frames
  // in its file (they stay there until the stop) instead of in memory,
  // since the library may have ended the plan's last block by the first
  // tick, which would then stop the run. A measurement in memory runs
  // until it is stopped: its history of frames only fills.
  void Start(std::int32_t mode) {
    SetChannels(4);
    ModeRec = mode;
    FreqADC = 32000;
    FreqDescR = FreqDesc = 1000;
    RecTimeSec = mode == 0 ? 3 : 0;
    acqfixture::TakeGlobalsAsSetup();
    InitDirOpen = b;  // the list shows the data folder
    frmViewFiles::Show();
    frmGenerator::Show();
    marker = frmViewMarker::Show();
    markers = MarkerN;
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    if (mode == 0)
      ASSERT_TRUE(SpinUntil([&] { return FramesInFile() >= 1024; }));
    else
      ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    ASSERT_EQ(RecordingActive, 1);
    marker->cmdAdd_Click();
  }
  // The whole frames the recording's file holds so far.
  std::int64_t FramesInFile() const {
    const qint64 bytes = QFileInfo(DataFile()).size() - FileHeaderSize;
    return ChannelsOnCount > 0 && bytes > 0 ? bytes / 2 / ChannelsOnCount : 0;
  }
  // The recording's own file: the plan's frames, their duration, and the
  // marker added during it.
  void ExpectTheRecordingsFile() {
    EXPECT_EQ(PathFileData, DataFile());
    EXPECT_EQ(RecordFilePath, DataFile());
    EXPECT_EQ(HeaderField<float>(DataFile(), kelvora::klv::Field::SignalDuration), 3.0f);
    EXPECT_EQ(HeaderField<std::int32_t>(DataFile(), kelvora::klv::Field::MarkerN), markers + 1);
    EXPECT_EQ(FileWords(DataFile(), FileHeaderSize).size(), 3u * 8000 * 4);
  }

  DropHost host;
  ScopedMainHost scoped{&host};
  QString b;
  QByteArray bBytes;
  frmViewMarker* marker = nullptr;
  std::int32_t markers = 0;
};

}  // namespace

// During a recording to a file and a measurement in memory: a data file
// dropped on a window, a double click on it in "Файлы", and "Добавить" and
// "Очистить" of "Генератор" are each refused with the hold's box. The
// record keeps the measurement's labels, the dropped file keeps its bytes,
// and at the stop the recording's file holds its frames, duration and
// marker; the measured channel is the module's stream.
TEST_F(RecordHold, NoRouteChangesTheRecordOrAFileDuringAMeasurement) {
  const struct {
    const char* name;
    std::function<void(const QString&)> run;
  } routes[] = {
      {"drop", [](const QString& path) { OpenDroppedFile(QStringList{path}); }},
      {"file list", [](const QString&) { DoubleClickInFileList(QStringLiteral("B.klv")); }},
      {"generator add", [](const QString&) { frmGenerator::Instance()->cmdAdd_Click(); }},
      {"generator clear", [](const QString&) { frmGenerator::Instance()->cmdClear_Click(); }},
  };
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    SimModule sim(SimClock(2) + kCounter);
    Start(mode);
    const std::string labels = Labels();
    const QString path = PathFileData;
    for (const auto& route : routes) {
      SCOPED_TRACE(route.name);
      const std::uint64_t samples = SignalData.Revision();
      dialogs::Script::ClearShown();
      route.run(b);
      EXPECT_EQ(BoxesSaying(QStringLiteral("Идет измерение")), 1);
      EXPECT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Labels(), labels);
      EXPECT_EQ(PathFileData, path);
      EXPECT_EQ(SignalData.Revision(), samples);
    }
    if (mode == 0) {
      ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
      ExpectTheRecordingsFile();
    } else {
      EndAndStop();
      ASSERT_EQ(RecordingActive, 0);
      EXPECT_EQ(PathFileData, path);
      ASSERT_GT(ValidFrameCount(), 0);
      EXPECT_LT(ZeroFrames(1), ValidFrameCount() / 2);
    }
    EXPECT_EQ(FreqDescR, mode == 0 ? 8000 : 1000);
    EXPECT_EQ(ChannelsOnCount, 4);
    EXPECT_EQ(Bytes(b), bBytes);
    frmViewMarker::Unload();
    FlushDeletes();
  }
}

// The stop of a recording to a file trims, reads back and labels the file
// its start wrote, even when the record names another file by then (as a
// route past the hold would leave it): that file keeps its bytes.
TEST_F(RecordHold, TheStopWorksOnTheFileItsStartWrote) {
  SimModule sim(SimClock(2) + kCounter);
  Start(0);
  PathFileData = RecordFilePath = b;
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  EXPECT_EQ(Bytes(b), bBytes);
  ExpectTheRecordingsFile();
}

// Outside a run: "Генератор" over a record its file holds leaves it
// changed (DataSave False: quitting asks), and a double click in "Файлы"
// over such a record asks first; "Нет", the default, keeps the record.
TEST_F(RecordHold, TheGeneratorAndTheFileListKeepTheRuleOfUnsavedWork) {
  ReminderFileSave = true;
  const QString r = dir.filePath(QStringLiteral("r.klv"));
  fx::WriteFile(r.toStdString(), Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  PathFileData = r;
  ASSERT_TRUE(OpenFile());
  ASSERT_TRUE(DataSave);
  frmGenerator* g = frmGenerator::Show();
  g->sldA->setValue(1000);
  g->sldF1->setValue(50);
  g->cmdAdd_Click();
  EXPECT_FALSE(DataSave);
  EXPECT_TRUE(UnsavedRecordToAskAbout());

  InitDirOpen = r;
  frmViewFiles::Show();
  const std::string labels = Labels();
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  DoubleClickInFileList(QStringLiteral("B.klv"));
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(PathFileData, r);
  EXPECT_EQ(Labels(), labels);
  EXPECT_FALSE(DataSave);
  dialogs::Script::Push(vbYes);
  DoubleClickInFileList(QStringLiteral("B.klv"));
  FinishOpen();
  EXPECT_EQ(PathFileData, b);
  EXPECT_EQ(FreqDescR, 2000);
}

namespace {

class ReportHold : public ReportTest {
 protected:
  void TearDown() override {
    frmViewFiles::Unload();
    frmGenerator::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReportTest::TearDown();
  }
};

}  // namespace

// A folder protocol with a.klv in memory: a double click on c.klv in
// "Файлы" (a window of its own, outside what the report disables) and
// "Добавить" and "Очистить" of "Генератор" are refused with the hold's
// box; the record the report reads stays a.klv, its labels and samples as
// the file has them.
TEST_F(ReportHold, TheFileListAndTheGeneratorChangeNothingUnderAReport) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Rec other = FourChannels();
  other.rate = 2000;
  Write(QStringLiteral("c.klv"), other);
  PathFileData = Path(QStringLiteral("a.klv"));
  ASSERT_TRUE(OpenFile());
  InitDirOpen = PathFileData;
  frmViewFiles::Show();
  frmGenerator::Show();
  bool tried = false, kept = false;
  QString during;
  int refused = 0;
  host.onOpen = [&] {
    if (host.opened != 2 || tried) return;
    tried = true;
    const std::string labels = Labels();
    const std::uint64_t samples = SignalData.Revision();
    const QString path = PathFileData;
    const std::size_t shown = dialogs::Script::ShownDialogs().size();
    DoubleClickInFileList(QStringLiteral("c.klv"));
    frmGenerator::Instance()->cmdAdd_Click();
    frmGenerator::Instance()->cmdClear_Click();
    during = PathFileData;
    kept = Labels() == labels && SignalData.Revision() == samples && PathFileData == path;
    refused = BoxesSayingSince(shown, QStringLiteral("Идет формирование отчета"));
  };
  RunFolderProtocol();
  host.onOpen = {};
  ASSERT_TRUE(tried);
  EXPECT_EQ(refused, 3);
  EXPECT_TRUE(kept);
  EXPECT_EQ(during, Path(QStringLiteral("a.klv")));
}
