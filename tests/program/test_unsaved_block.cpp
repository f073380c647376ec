// A file's header describes the samples in that file, and a block that is in
// no file is unsaved work:
// - a recording whose file was deleted while it ran leaves its last block in
//   memory as unsaved work; every route that would replace or drop it (each
//   command of the table, run as a user runs it, the main window's status
//   panels, drops and keys, the tray's File menu, a handed-over file, the
//   main window's close) asks first, and the default keeps it; File > Save
//   writes it to a file the engineer names;
// - each holder, started over each kind of record (a record file, a
//   continuous recording's block in its file, a block in no file), takes
//   it only as its rule says, and with the default answers leaves a block in
//   no file as it was;
// - the header rewrite of a continuous recording (File > Save) writes the
//   engineer's labels and never what says what the samples on disk are;
//   what stays in memory is said in one box and the record stays unsaved;
//   a rewrite that wrote every edit marks the record saved;
// - the stop's one box says what the file on disk holds and where.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "InstallAllSubsystems.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupRec.h"
#include "core/DroppedFiles.h"
#include "core/UnloadViewForms.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/klvFormat.h"
#include "model/modRegistry.h"
#include "program/file_on_disk.h"
#include "program/import_step.h"
#include "program/record_files.h"
#include "reports/modOpenWithDesktop.h"
#include "signalview/frmViewMarker.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCommands.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"
#include "support/RouteWalker.h"

using fileondisk::Content;
using fileondisk::HeaderOnDisk;
using recordkinds::Kind;

namespace {

namespace klv = kelvora::klv;

class UnsavedBlock : public scriptedmain::ScriptedMainTest {
 protected:
  void SetUp() override {
    ScriptedMainTest::SetUp();
    DataSave = true;
  }
  void TearDown() override {
    ScriptedMainTest::TearDown();
    SetRecordFileRoom(-1);
  }
  void UnloadOwnForms() override {
    frmImport::Unload();
    frmServiceStationaryMode::Unload();
  }

  // The recording's file name in the data folder.
  QString RecordingName() const { return Path(QStringLiteral("Запись.klv")); }
};

// ---- The stop over a deleted file -----------------------------------------------------------------

// The stop of a recording whose file was deleted: its last block is in
// memory and in no file, so it is unsaved work; a marker edit keeps it so;
// File > Save asks for a file name and writes the block there, which then
// opens with the same frames; the recording set-up still records to a file.
TEST_F(UnsavedBlock, ARecordingWhoseFileWasDeletedLeavesUnsavedWorkThatSaveWritesToANamedFile) {
  dialogs::Script::ClearShown();
  ASSERT_TRUE(recordkinds::Make(Kind::BlockInNoFile, data_.path(), QString()));
  const QStringList boxes = recordkinds::Shown();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" // ")).toStdString();
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("ни в одном файле"))) << boxes[0].toStdString();
  EXPECT_TRUE(PathFileData.isEmpty());
  EXPECT_TRUE(RecordFilePath.isEmpty());
  EXPECT_FALSE(DataSave) << "the block in no file counts as saved";
  EXPECT_TRUE(UnsavedRecordToAskAbout());
  EXPECT_EQ(ModeRec, 0);
  ASSERT_GE(RecordedFrameCount(), 1024);

  // A marker edit leaves it unsaved (it never becomes "saved" on its own).
  frmViewMarker::Load()->cmdAdd_Click();
  scriptedmain::Flush();
  EXPECT_FALSE(DataSave);

  // File > Save asks for a name and writes the block there.
  const std::int32_t frames = RecordedFrameCount();
  std::vector<std::int16_t> codes;
  for (std::int32_t f = 1; f <= frames; ++f)
    for (int c = 1; c <= 4; ++c) codes.push_back(SignalData(c, f));
  const QString saved = Path(QStringLiteral("Блок.klv"));
  SetEnabled(mnuFileSave, true);
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  dialogs::Script::PushText(saved);
  RefreshToolbarMainMenu();
  ASSERT_TRUE(Enabled(mnuFileSave)) << "File > Save is not offered for the block in no file";
  ASSERT_TRUE(Trigger(mnuFileSave));
  scriptedmain::Flush();
  ASSERT_TRUE(QFileInfo::exists(saved)) << "File > Save wrote nothing";
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(PathFileData, saved);
  EXPECT_EQ(ModeRec, 0) << "the recording set-up changed";

  // Another marker: unsaved again, and Save writes it over the same file
  // once the engineer agrees to replace it.
  frmViewMarker::Load()->cmdAdd_Click();
  scriptedmain::Flush();
  EXPECT_FALSE(DataSave);
  RefreshToolbarMainMenu();
  ASSERT_TRUE(Enabled(mnuFileSave));
  dialogs::Script::Clear();
  dialogs::Script::PushText(saved);
  dialogs::Script::Push(vbOK);  // "Файл с таким именем уже существует. Заменить?"
  ASSERT_TRUE(Trigger(mnuFileSave));
  scriptedmain::Flush();
  EXPECT_TRUE(DataSave);
  const std::int32_t markers = MarkerN;

  // The saved file holds the block: its frames, its markers.
  PathFileData = saved;
  ASSERT_TRUE(Host().OpenFile(saved));
  EXPECT_EQ(RecordedFrameCount(), frames);
  int wrong = 0;
  std::size_t k = 0;
  for (std::int32_t f = 1; f <= std::min(frames, RecordedFrameCount()); ++f)
    for (int c = 1; c <= 4; ++c) wrong += SignalData(c, f) != codes[k++] ? 1 : 0;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(MarkerN, markers);
  EXPECT_GE(MarkerN, 1);
}

// ---- Every route over a block in no file ----------------------------------------------------------

// Every route that would replace or drop a block in no file asks first, and
// its default keeps it: each command of the table (its boxes at their
// defaults, its modal dialogs confirmed, its file dialogs handed another
// record file), the main window's status panels, drops, Enter and Esc, the
// tray's File menu, a recent file, a handed-over file and the close of the
// main window. None replaces the block, marks it saved or names a file for
// it, nor changes the recording set-up.
TEST_F(UnsavedBlock, EveryRouteThatWouldDropABlockInNoFileAsksFirst) {
  const QString other =
      Write(QStringLiteral("другая.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  // The recent list holds the other file.
  PathFileData = other;
  ASSERT_TRUE(Host().OpenFile(other));
  ASSERT_TRUE(recordkinds::Make(Kind::BlockInNoFile, data_.path(), QString()));
  EXPECT_FALSE(DataSave) << "the block in no file counts as saved";

  int ran = 0;
  QStringList dropped, askedBy;
  QStringList before = recordkinds::State();
  for (const CommandDef* d : recordkinds::CommandsToRun()) {
    dialogs::Script::ClearShown();
    const bool triggered = recordkinds::RunAsUser(*d, other);
    ran += triggered ? 1 : 0;
    acqfixture::EndAnyRun();
    if (recordkinds::Shown().contains(MessageText(6))) askedBy << recordkinds::CommandName(*d);
    const QString changed = recordkinds::Differences(before, recordkinds::State());
    // An edit of the block's samples keeps it the same record, unsaved.
    const QStringList now = recordkinds::State();
    if (now[0] != before[0] || now[1] != before[1] || now[2] != before[2] || now[4] != before[4]) {
      dropped << recordkinds::CommandName(*d) + QStringLiteral(": ") + changed + QStringLiteral(" [") +
                     recordkinds::Shown().join(QStringLiteral(" // ")).left(300) + QStringLiteral("]");
      // The next command meets a block in no file again.
      ASSERT_TRUE(recordkinds::Make(Kind::BlockInNoFile, data_.path(), QString()));
      before = recordkinds::State();
    }
  }
  std::printf("%d commands ran over the block in no file; asked about unsaved data: %s\n", ran,
              qPrintable(askedBy.join(QStringLiteral(", "))));
  EXPECT_GT(ran, 100);
  EXPECT_TRUE(dropped.isEmpty()) << dropped.join(QStringLiteral("\n")).toStdString();

  // The main window's own routes and the tray's File menu, walked.
  dialogs::Script::Clear();
  const QStringList start = recordkinds::State();
  routewalk::Walker walker(main, other,
                           routewalk::LeftOut{[](CommandId, bool) -> const char* { return nullptr; },
                                              [](const QString&, const QString&) { return false; }},
                           [this] { main->TrayIcon_Click(Qt::RightButton); });
  walker.watch = [] {
    const QStringList s = recordkinds::State();
    return QStringList{s[0], s[1], s[2], s[4]}.join(QStringLiteral("; "));
  };
  walker.Restart();
  walker.WalkMainWindow();
  walker.WalkTrayFileMenu();
  routewalk::Flush();
  std::printf("main window and tray: %s\n", qPrintable(routewalk::Describe(walker.counts)));
  EXPECT_GT(walker.counts.drops, 0);
  for (const QString& c : walker.changes) ADD_FAILURE() << "dropped by " << c.toStdString();
  EXPECT_EQ(recordkinds::Differences(start, recordkinds::State()).toStdString(), std::string());

  // The windows the walk left open are closed (a modal one keeps the
  // timer's and the close's routes shut).
  std::function<void(QDialog*)> drive;
  while (dialogs::Script::NextModal(drive)) {
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
  UnloadViewForms();
  routewalk::Flush();

  // The routes named one by one: each asks the one question.
  struct Route {
    const char* name;
    std::function<void()> run;
  };
  const Route routes[] = {
      {"File > Open", [] { Trigger(mnuFileOpen); }},
      {"a recent file", [] { mnuFileRecentFile_Click(1); }},
      {"a drop", [&] { OpenDroppedFile(QStringList{other}); }},
      {"a handed-over file",
       [&] {
         SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), other);
         TimerFileOpen_Timer();
       }},
      {"F9", [] { Trigger(mnuFileRecord); }},
      {"\"Настройка измерений\" OK",
       [] {
         frmSetupRec* d = frmSetupRec::Show();
         d->cmdOK->click();
         scriptedmain::Flush();
         frmSetupRec::Unload();
       }},
      {"the main window's close", [this] { main->close(); }},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    const QStringList s0 = recordkinds::State();
    r.run();
    scriptedmain::Flush();
    acqfixture::EndAnyRun();
    const QStringList shown = recordkinds::Shown();
    EXPECT_TRUE(shown.contains(MessageText(6)) || shown.contains(MessageText(2)))
        << "no question: " << shown.join(QStringLiteral(" // ")).toStdString();
    EXPECT_EQ(recordkinds::Differences(s0, recordkinds::State()).toStdString(), std::string());
    EXPECT_TRUE(main->isVisible());
  }
}

// ---- Each holder over each kind of record --------------------------------------------------------

// Each holder started over each kind of record with the default answers: a
// block in no file is kept (each asks first, and the default keeps it), a
// record its file holds is given up without the question; the saved flag
// after each kind's making says whether a file holds the record. (The
// reports run over the block in no file only: over a file they run whole.)
TEST_F(UnsavedBlock, EachHolderOverEachKindOfRecordAsksWhereUnsavedWorkWouldGo) {
  const QString file =
      Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  struct Holder {
    const char* name;
    bool measures;  // a measurement holder (the reports run over a block in no file only)
    std::function<void()> prepare;
    std::function<void()> start;
  };
  const auto none = [] {};
  const Holder holders[] = {
      {"F9, cyclic", true, [&] { recordkinds::MeasurementSetup(1, data_.path()); },
       [] { Trigger(mnuFileRecord); }},
      {"F9, to a file", true, [&] { recordkinds::MeasurementSetup(0, data_.path()); },
       [] { Trigger(mnuFileRecord); }},
      {"the stationary mode", true, none,
       [] {
         frmServiceStationaryMode* w = frmServiceStationaryMode::Load();
         w->show();
         w->cmdStartStop->click();
         if (w->Running()) w->cmdStartStop->click();
       }},
      {"Протокол", false, none, [] { Trigger(mnuReportProtokol); }},
      {"Мастер протокола", false, none, [] { Trigger(mnuReportMaster); }},
      {"По шаблону", false, none, [] { Trigger(mnuReportPattern); }},
  };
  for (const Kind kind : recordkinds::kKinds) {
    for (const Holder& h : holders) {
      if (kind != Kind::BlockInNoFile && !h.measures) continue;
      SCOPED_TRACE(std::string(recordkinds::Name(kind)) + ", " + h.name);
      ASSERT_TRUE(recordkinds::Make(kind, data_.path(), file));
      EXPECT_EQ(DataSave, kind != Kind::BlockInNoFile);
      h.prepare();
      const QStringList before = recordkinds::State();
      dialogs::Script::Clear();
      dialogs::Script::ClearShown();
      SimModule sim(acqfixture::SimClock(4) + acqfixture::kCounter);
      h.start();
      scriptedmain::Flush();
      std::function<void(QDialog*)> drive;
      while (dialogs::Script::NextModal(drive)) {
      }
      acqfixture::EndAnyRun();
      frmServiceStationaryMode::Unload();
      scriptedmain::Flush();
      const QStringList shown = recordkinds::Shown();
      if (kind == Kind::BlockInNoFile) {
        // A measurement asks; a report that ends before it reads a file
        // (no folder, its own question) leaves the block as well.
        if (h.measures) {
          EXPECT_TRUE(shown.contains(MessageText(6))) << shown.join(QStringLiteral(" // ")).toStdString();
        }
        EXPECT_EQ(recordkinds::Differences(before, recordkinds::State()).toStdString(), std::string());
      } else {
        EXPECT_FALSE(shown.contains(MessageText(6))) << shown.join(QStringLiteral(" // ")).toStdString();
      }
    }
  }
}

// ---- The header rewrite of a continuous recording ------------------------------------------------

// A continuous recording of channels 1..3 (velocity, phase marker, type 5),
// 4,096 frames at 32,000 Hz of the module.
std::vector<std::uint8_t> ContinuousVelocityRecording() {
  fx::Values x = fx::Distinct(20);
  const int types[] = {14, 3, 5};
  for (int c = 0; c < 32; ++c) {
    const auto i = static_cast<std::size_t>(c);
    x.num["ChannelOn"][i] = c < 3 ? 1 : 0;
    x.num["ChannelType"][i] = c < 3 ? types[c] : 5;
    x.num["ChannelVolume"][i] = 0;
  }
  x.num["ModeRec"] = {0};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  x.num["ViewScan"] = {0};
  x.num["ViewStyle"] = {0};
  x.num["MarkerN"] = {0};
  x.num["FreqADC"] = {32000};
  std::vector<std::uint8_t> b = fx::Header(20, x);
  fx::AppendInterleaved(b, {1, 2, 3}, 4096);
  return b;
}

// The header rewrite (File > Save) of a continuous recording after each
// route that gives a channel new samples and a new description ("S", a
// parameter channel into a channel that is on, an import into a channel
// that is on) or relabels what a channel's codes are (its type, its input
// range): the file keeps saying what its samples are, its samples stay,
// one box says what stays in memory, and the record stays unsaved. The
// engineer's own labels (place, direction, coefficient, sensor name, the
// object, markers) reach the file, and a rewrite that wrote every edit
// marks the record saved.
TEST_F(UnsavedBlock, AHeaderRewriteWritesTheEngineersLabelsAndNeverWhatTheSamplesOnDiskMean) {
  const std::vector<std::uint8_t> bytes = ContinuousVelocityRecording();
  fx::Values s = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    s.num["ChannelOn"][static_cast<std::size_t>(c)] = c < 3 ? 1 : 0;
    s.num["ChannelType"][static_cast<std::size_t>(c)] = 14;
  }
  s.num["ModeRec"] = {1};
  // The length of the recording's block in memory (its 4,096 frames in a
  // buffer of 8,192).
  s.num["SignalDataN"] = {8192};
  s.num["FreqADC"] = {32000};
  std::vector<std::uint8_t> sourceBytes = fx::Header(20, s);
  fx::AppendChannelMajor(sourceBytes, {1, 2, 3}, 8192);
  const QString source = Write(QStringLiteral("источник.klv"), sourceBytes);

  struct Route {
    const char* name;
    int channel;  // the channel given new samples, 0 for a label typed
    std::function<void()> run;
  };
  const Route relabels[] = {
      {"S on a velocity channel", 1,
       [] {
         ActiveChannel = 1;
         ConvertVibroSignal(QStringLiteral("S"));
       }},
      {"a parameter channel into a channel that is on", 3,
       [] {
         ParameterCodes p;
         p.codes.assign(4096, 77);
         p.dimension = QStringLiteral("об/мин");
         p.divider = 10;
         WriteParameterChannel(3, 2, p);
       }},
      {"an import into a channel that is on", 3,
       [&source] { importstep::ImportIntoChannelThatIsOn(source, 2); }},
      {"a type typed over a velocity channel", 0,
       [] {
         ChannelType(1) = 1;
         MarkRecordUnsaved();
       }},
      {"an input range typed", 0,
       [] {
         ChannelVolume(2) = 2;
         MarkRecordUnsaved();
       }},
  };
  for (const Route& r : relabels) {
    SCOPED_TRACE(r.name);
    const QString path = Write(QStringLiteral("запись.klv"), bytes);
    const klv::KlvHeader was = HeaderOnDisk(path);
    PathFileData = path;
    ASSERT_TRUE(Host().OpenFile(path));
    ASSERT_EQ(ModeRec, 0);
    ASSERT_EQ(ChannelType(1), 14);
    dialogs::Script::Clear();
    r.run();
    EXPECT_FALSE(DataSave);
    dialogs::Script::ClearShown();
    mnuFileSave_Click();
    const klv::KlvHeader now = HeaderOnDisk(path);
    for (int c = 1; c <= 3; ++c) {
      const auto i = static_cast<std::size_t>(c - 1);
      EXPECT_EQ(now.ChannelType[i], was.ChannelType[i]) << "channel " << c;
      EXPECT_EQ(now.ChannelVolume[i], was.ChannelVolume[i]) << "channel " << c;
    }
    if (r.channel > 0) {
      // A channel given new samples keeps the file's description whole.
      const auto i = static_cast<std::size_t>(r.channel - 1);
      EXPECT_EQ(now.ChannelKu[i], was.ChannelKu[i]);
      EXPECT_EQ(klv::Text(now.ChannelSensorName[i]), klv::Text(was.ChannelSensorName[i]));
      EXPECT_EQ(klv::Text(now.ChannelPlace[i]), klv::Text(was.ChannelPlace[i]));
    }
    EXPECT_EQ(Content(path).mid(klv::kHeaderLength),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
                  .mid(klv::kHeaderLength));
    const QStringList shown = recordkinds::Shown();
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" // ")).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("только в памяти"))) << shown[0].toStdString();
    EXPECT_FALSE(DataSave) << "the edit in memory counts as saved";
    EXPECT_TRUE(UnsavedRecordToAskAbout());
  }

  // The engineer's own labels reach the file, and the record is saved.
  const QString path = Write(QStringLiteral("запись.klv"), bytes);
  PathFileData = path;
  ASSERT_TRUE(Host().OpenFile(path));
  ChannelPlace(1) = QStringLiteral("Подпятник");
  ChannelDirect(1) = QStringLiteral("ВБ");
  ChannelKu(1) = 2.5f;
  ChannelSensorName(1) = QStringLiteral("Датчик 7");
  Station = QStringLiteral("Станция Ж");
  MarkRecordUnsaved();
  frmViewMarker::Load()->cmdAdd_Click();
  scriptedmain::Flush();
  ASSERT_FALSE(DataSave);
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  mnuFileSave_Click();
  EXPECT_TRUE(recordkinds::Shown().isEmpty())
      << recordkinds::Shown().join(QStringLiteral(" // ")).toStdString();
  const klv::KlvHeader now = HeaderOnDisk(path);
  EXPECT_EQ(klv::Text(now.ChannelPlace[0]), "Подпятник");
  EXPECT_EQ(klv::Text(now.ChannelDirect[0]), "ВБ");
  EXPECT_FLOAT_EQ(now.ChannelKu[0], 2.5f);
  EXPECT_EQ(klv::Text(now.ChannelSensorName[0]), "Датчик 7");
  EXPECT_EQ(klv::Text(now.Station), "Станция Ж");
  EXPECT_EQ(now.MarkerN, MarkerN);
  EXPECT_EQ(now.ChannelType[0], 14);
  EXPECT_TRUE(DataSave) << "a rewrite that wrote every edit leaves the record unsaved";
}

// A marker added after a continuous recording and saved by File > Save:
// the file holds it, the record is saved, and the next open asks nothing.
TEST_F(UnsavedBlock, AMarkerSavedIntoARecordingLeavesNothingToAskAbout) {
  ASSERT_TRUE(recordkinds::Make(Kind::ContinuousBlock, data_.path(), QString()));
  ASSERT_TRUE(DataSave);
  const QString recording = RecordFilePath;
  ASSERT_FALSE(recording.isEmpty());
  frmViewMarker::Load()->cmdAdd_Click();
  scriptedmain::Flush();
  EXPECT_FALSE(DataSave);
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  mnuFileSave_Click();
  EXPECT_EQ(HeaderOnDisk(recording).MarkerN, MarkerN);
  EXPECT_GE(MarkerN, 1);
  EXPECT_TRUE(DataSave);
  const QString other =
      Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  dialogs::Script::PushText(other);
  ASSERT_TRUE(Trigger(mnuFileOpen));
  scriptedmain::Flush();
  EXPECT_FALSE(recordkinds::Shown().contains(MessageText(6)))
      << recordkinds::Shown().join(QStringLiteral(" // ")).toStdString();
  EXPECT_EQ(RecordFilePath, other);
}

// ---- What a stop says ----------------------------------------------------------------------------

// A recording's file hard-linked to another name in its folder and its own
// name removed: the stop finishes the file under the other name, names it
// in its box, and the record names it.
TEST_F(UnsavedBlock, AStopNamesTheFileFoundUnderAnotherNameInItsFolder) {
  using namespace acqfixture;
  recordkinds::MeasurementSetup(0, data_.path());
  QFile::remove(RecordingName());
  SimModule sim(SimClock(4) + kCounter);
  ASSERT_TRUE(Trigger(mnuFileRecord));
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
  const QString file = PathFileData;
  const QString linked = Path(QStringLiteral("копия.klv"));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(linked).constData()), 0);
  ASSERT_TRUE(QFile::remove(file));
  dialogs::Script::ClearShown();
  EndAndStop();
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  scriptedmain::Flush();
  const QStringList shown = recordkinds::Shown();
  ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" // ")).toStdString();
  EXPECT_TRUE(shown[0].contains(linked)) << shown[0].toStdString();
  EXPECT_FALSE(shown[0].contains(QStringLiteral("неизвестно"))) << shown[0].toStdString();
  EXPECT_EQ(RecordFilePath, linked);
  EXPECT_TRUE(DataSave);
  EXPECT_GE(HeaderOnDisk(linked).SignalDuration, 1.0f);
}

// A disk with room for the header but not one block: the stop says that
// nothing was recorded, and the header-only file (which no open takes) is
// gone, as after a refused start; the record names no file and holds
// nothing to lose.
TEST_F(UnsavedBlock, AStopThatRecordedNothingSaysSoAndRemovesItsHeaderOnlyFile) {
  using namespace acqfixture;
  recordkinds::MeasurementSetup(0, data_.path());
  RecTimeSec = 3;
  TakeGlobalsAsSetup();
  QFile::remove(RecordingName());
  SimModule sim(SimClock(4) + kCounter);
  SetRecordFileRoom(23100.0 + 100);
  ASSERT_TRUE(Trigger(mnuFileRecord));
  ASSERT_TRUE(Checked(mnuFileRecord));
  const QString file = PathFileData;
  dialogs::Script::ClearShown();
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  scriptedmain::Flush();
  const QStringList shown = recordkinds::Shown();
  ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" // ")).toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("ничего не записано"))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(file)) << shown[0].toStdString();
  EXPECT_FALSE(shown[0].contains(QStringLiteral("Все записанные кадры"))) << shown[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_TRUE(RecordFilePath.isEmpty());
  EXPECT_TRUE(DataSave);
}

}  // namespace
