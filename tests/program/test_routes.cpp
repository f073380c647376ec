// Every route the user has, tried while a sequence owns the record and the
// files: a cyclic measurement, a recording to a file, and each report (the
// folder protocol, the wizard, the template). The test lists no route of
// its own. Before the sequence starts it runs every command of the command
// table (which opens every window the menus and toolbars open), and again
// while the sequence runs; in every window open then (those opened before
// and those opened during the run, the modal ones while they are up) it
// presses every enabled button and action, clicks every status panel,
// double-clicks the first and the last item of every list, table and tree,
// drops a data file on every widget that takes drops, and presses Enter and
// Esc (the walk: support/RouteWalker.h). Message boxes, input boxes and
// file dialogs take their defaults. What it leaves out, and why, is named
// in LeftOut below.
//
// After the stop: the record's samples are the module's stream and its
// labels those the measurement started with; a recording's file holds the
// stream and the record's markers; a report's workbook has the cells of a
// run nobody touched; every other file of the data folder is byte for byte
// as it was.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QScrollBar>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QComboBox>
#include <QCheckBox>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "acquisition/acq_fixture.h"
#include "core/KeyedStatusBar.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "core/RecordHold.h"
#include "core/UnloadViewForms.h"
#include "datafiles/modRecentFiles.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/base/modClock.h"
#include "model/klvFormat.h"
#include "model/modNumberText.h"
#include "program/record_files.h"
#include "reports/frmReport01Files.h"
#include "reports/modOpenWithDesktop.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"
#include "support/RecordKinds.h"
#include "support/RouteWalker.h"
#include "support/ScriptedMain.h"

using namespace acqfixture;
using routewalk::Describe;
using routewalk::Flush;
using routewalk::OpenWindows;
using routewalk::Walker;

namespace {

// ---- What is left out ---------------------------------------------------------------------------

enum class Sequence { Measurement, Report, Stationary };

// Commands not run, with the reason: before the sequence starts, while a
// measurement runs, while a report runs. (While a report runs its guard
// keeps every command out of the user's reach: the menus, toolbars, child
// windows and status bar take no clicks and every shortcut is eaten; the
// walk runs only what the user can reach, see Walker::Reachable in
// support/RouteWalker.h.)
struct LeftOutCommand {
  CommandId id;
  bool beforeToo;      // also left out before the sequence starts
  bool duringMeasure;  // left out while a measurement runs
  bool duringReport;   // left out while a report runs
  const char* reason;
};
const std::vector<LeftOutCommand>& LeftOutCommands() {
  static const std::vector<LeftOutCommand> list = {
      {mnuFileExit, true, true, true, "\"Выход\" ends the program"},
      {mnuFileRecord, true, true, false,
       "F9 starts the measurement (the sequence itself) and ends it (its own stop)"},
      {tbRecord, true, true, false, "the toolbar's F9, as the menu's"},
      {mnuReportMaster, true, false, false, "a report before the start is a sequence of its own"},
      {mnuReportProtokol, true, false, false, "a report before the start is a sequence of its own"},
      {mnuReportPattern, true, false, false, "a report before the start is a sequence of its own"},
  };
  return list;
}

// Whether a command is left out while a sequence runs: the stationary mode
// leaves out only what ends the program ("Пуск измерений" is a start under
// it, to be refused).
bool LeftOutDuring(const LeftOutCommand& c, Sequence s) {
  switch (s) {
    case Sequence::Measurement:
      return c.duringMeasure;
    case Sequence::Report:
      return c.duringReport;
    case Sequence::Stationary:
      return c.id == mnuFileExit;
  }
  return false;
}

// Controls of windows not pressed, with the reason ("<Esc>" and "<Enter>"
// name the keys).
struct LeftOutControl {
  const char* window;
  const char* control;
  const char* reason;
};
const std::vector<LeftOutControl>& LeftOutControls() {
  static const std::vector<LeftOutControl> list = {
      {"frmWait", "cmdCancel", "the report's Cancel ends the report by design"},
      {"frmWait", "<Esc>", "Esc in the report's wait window is its Cancel"},
      {"frmWait", "<Enter>", "Enter in the report's wait window presses its Cancel"},
  };
  return list;
}

// What the walk leaves out during a sequence, from the lists above.
routewalk::LeftOut LeftOutOf(Sequence sequence) {
  routewalk::LeftOut out;
  out.command = [sequence](CommandId id, bool before) -> const char* {
    for (const LeftOutCommand& c : LeftOutCommands()) {
      if (c.id != id) continue;
      if (before ? c.beforeToo : LeftOutDuring(c, sequence)) return c.reason;
    }
    return nullptr;
  };
  out.control = [](const QString& window, const QString& control) {
    for (const auto& c : LeftOutControls())
      if (window == QLatin1String(c.window) && control == QLatin1String(c.control)) return true;
    return false;
  };
  return out;
}

// ---- The data folder ----------------------------------------------------------------------------

using Folder = std::map<QString, QByteArray>;

Folder ReadFolder(const QString& path) {
  Folder f;
  QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    QFile file(p);
    f[QDir(path).relativeFilePath(p)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
  }
  return f;
}

// The folder's files with their sizes and digests, as text (other than
// `skip`).
QString FolderText(const QString& path, const QString& skip = QString()) {
  QStringList out;
  for (const auto& [name, bytes] : ReadFolder(path))
    if (name != skip)
      out << QStringLiteral("%1 %2 %3")
                 .arg(name)
                 .arg(bytes.size())
                 .arg(QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)));
  return out.join(QStringLiteral(", "));
}

// Files of `before` changed or gone in `after`, and files of `after` that
// are new, other than those `allowed`.
std::vector<std::string> FolderChanges(const Folder& before, const Folder& after,
                                       const QStringList& allowed) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : before) {
    if (allowed.contains(name)) continue;
    const auto it = after.find(name);
    if (it == after.end())
      out.push_back(name.toStdString() + " is gone");
    else if (it->second != bytes)
      out.push_back(name.toStdString() + " changed (" + std::to_string(bytes.size()) + " -> " +
                    std::to_string(it->second.size()) + " bytes)");
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name) && !allowed.contains(name)) out.push_back(name.toStdString() + " is new");
  return out;
}

// ---- The fixture ----------------------------------------------------------------------------------

class Routes : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
    MainWindowTest::SetUp();
    scriptedmain::Start(main, true);
    SetOpenWithDesktopHandler([this](const QString& p) {
      opened_.push_back(p);
      return true;
    });
    scriptedmain::ScriptedSettings(data_.path());
    DataSave = true;
    ReportActive = false;
    // Windows the start may have opened (the tip of the day) are closed.
    for (QWidget* w : OpenWindows(main))
      if (!qobject_cast<QMdiSubWindow*>(w->parentWidget())) w->close();
    Flush();
    dialogs::Script::SetWhileUp([this](const dialogs::Shown& s) {
      const RecordHolder holder = CurrentRecordHolder();
      if (s.kind == dialogs::Kind::MessageBox && holder != RecordHolder::None)
        held_.push_back({s.title, s.text, holder});
    });
  }
  void TearDown() override {
    dialogs::Script::SetWhileUp({});
    EndAnyRun();
    scriptedmain::DrainModals();
    scriptedmain::CloseAndUnload(main);
    SetOpenWithDesktopHandler({});
    MainWindowTest::TearDown();
    dialogs::Script::Clear();
    QLocale::setDefault(QLocale::c());
    ResetSettingsLocale();
  }

  QString Path(const QString& name) const { return QDir(data_.path()).filePath(name); }
  QString Write(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    fx::WriteFile(Path(name).toStdString(), bytes);
    return Path(name);
  }

  // A walk during a sequence, with what it leaves out.
  Walker MakeWalker(const QString& dropFile, Sequence sequence) const {
    frmMain* m = main;
    return Walker(m, dropFile, LeftOutOf(sequence), [m] { m->TrayIcon_Click(Qt::RightButton); });
  }

  void Report(const char* sequence, const Walker& w, Sequence kind) const {
    std::printf("%s: %s\n", sequence, qPrintable(Describe(w.counts)));
    ExpectRefusalsNameTheHolder();
    for (const LeftOutCommand& c : LeftOutCommands())
      if (c.beforeToo || LeftOutDuring(c, kind))
        std::printf("  left out: %s%s (%s)\n", FindCommand(c.id)->name,
                    LeftOutDuring(c, kind) ? "" : " before the start", c.reason);
    for (const auto& c : LeftOutControls())
      std::printf("  left out: %s.%s (%s)\n", c.window, c.control, c.reason);
    std::fflush(stdout);
    for (const QString& b : w.blocking_)
      ADD_FAILURE() << b.toStdString() << " waited outside the dialog seam";
    for (const QString& c : w.changes) ADD_FAILURE() << "changed by " << c.toStdString();
  }

  // A box shown while a holder held the record, and that holder.
  struct HeldBox {
    QString title, text;
    RecordHolder holder;
  };

  // Every refusal the walk met while a holder held the record (a box that
  // says a command, a start or a window's values were not carried out)
  // names that holder, in the words its refusals begin with; a refusal
  // under a report, which does not use the module, does not call the
  // module busy.
  void ExpectRefusalsNameTheHolder() const {
    const struct {
      RecordHolder holder;
      const char* words;
      bool hasModule;
    } holders[] = {{RecordHolder::Measurement, "Идет измерение: ", true},
                   {RecordHolder::StationaryMode, "Идет измерение в стационарном режиме: ", true},
                   {RecordHolder::Report, "Идет формирование отчета: ", false}};
    std::map<QString, int> refused;
    for (const HeldBox& b : held_) {
      if (!b.text.contains(QStringLiteral("не выполнен")) && !b.text.contains(QStringLiteral("не применен")))
        continue;
      ++refused[b.title];
      for (const auto& h : holders) {
        if (h.holder != b.holder) continue;
        EXPECT_TRUE(b.text.startsWith(QString::fromUtf8(h.words)))
            << b.title.toStdString() << ": " << b.text.toStdString() << " (held by " << h.words << ")";
        if (!h.hasModule) {
          EXPECT_FALSE(b.text.contains(QStringLiteral("модуль АЦП занят")))
              << b.title.toStdString() << ": " << b.text.toStdString();
        }
      }
    }
    QStringList titles;
    for (const auto& [title, n] : refused) titles << QStringLiteral("%1 %2").arg(title).arg(n);
    std::printf("  refusals while held: %s\n", qPrintable(titles.join(QStringLiteral(", "))));
    EXPECT_FALSE(refused.empty());
  }

  // The measurement's set-up (recordkinds::MeasurementSetup), with nothing
  // unsaved.
  static void MeasurementSetup(std::int32_t modeRec) {
    recordkinds::MeasurementSetup(modeRec);
    DataSave = true;
  }

  // A measurement (cyclic, or a recording to a file) with every route tried
  // during it.
  void MeasureWithEveryRoute(std::int32_t modeRec) {
    const QString a =
        Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
    const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
    Write(QStringLiteral("c.klv"), recordfiles::Record(3000, 24, {2, 3}, 2.5, "Станция В"));
    PathFileData = a;
    ASSERT_TRUE(Host().OpenFile(a));
    SimModule sim(SimClock(1) + kCounter);
    Walker walker = MakeWalker(b, Sequence::Measurement);

    // Every window opened before the start.
    walker.RunEveryCommand(/*before=*/true, /*walk=*/false);
    const std::int32_t markersBefore = MarkerN;
    MeasurementSetup(modeRec);
    const Folder before = ReadFolder(data_.path());
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();

    ASSERT_TRUE(Trigger(mnuFileRecord));
    ASSERT_TRUE(Checked(mnuFileRecord)) << (Boxes().empty() ? "" : Boxes().back().toStdString());
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    const std::string labels = recordfiles::Labels();
    const QString file = modeRec == 0 ? PathFileData : QString();
    const QString recording = modeRec == 0 ? QDir(data_.path()).relativeFilePath(file) : QString();
    walker.watch = [this, recording] {
      // Each frame's four codes are four words of the stream in a row.
      int wrong = 0;
      const std::int32_t frames = std::min<std::int32_t>({SignalDataNRecorded, SignalDataN, 8192});
      for (std::int32_t f = 1; f <= frames; ++f)
        for (int c = 2; c <= 4; ++c)
          wrong += static_cast<std::uint16_t>(SignalData(c, f) - SignalData(1, f)) == c - 1 ? 0 : 1;
      return QString::fromStdString(recordfiles::Labels()) + QStringLiteral(" | file ") + RecordFilePath +
             QStringLiteral(" | frames not of the stream: %1").arg(wrong) +
             QStringLiteral(" | module connections %1 | folder: ").arg(e140sim::InstancesMade()) +
             FolderText(data_.path(), recording);
    };

    // Every route, in the windows opened before and in those opened now.
    walker.WalkOpenWindows();
    walker.WalkMainWindow();
    walker.WalkTrayFileMenu();
    walker.RunEveryCommand(/*before=*/false, /*walk=*/true);
    walker.WalkOpenWindows();

    // The stop.
    if (Checked(mnuFileRecord)) EndAndStop();
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    Report(modeRec == 0 ? "recording to a file" : "cyclic measurement", walker, Sequence::Measurement);
    Flush();

    // The record: the module's stream under the labels it started with.
    EXPECT_EQ(recordfiles::Labels(), labels);
    EXPECT_EQ(RecordFilePath, file);
    const std::int32_t frames =
        modeRec == 0 ? std::min(SignalDataNRecorded, SignalDataN) : SignalDataNRecorded;
    EXPECT_GT(frames, 1000);
    long long wrong = 0, first = -1;
    for (std::int32_t f = 1; f <= frames; ++f)
      for (int c = 1; c <= 4; ++c) {
        const bool right =
            (f == 1 || static_cast<std::uint16_t>(SignalData(c, f) - SignalData(c, f - 1)) == 4) &&
            static_cast<std::uint16_t>(SignalData(c, f) - SignalData(1, f)) == c - 1;
        if (!right && first < 0) first = f;
        wrong += right ? 0 : 1;
      }
    EXPECT_EQ(wrong, 0) << "first at frame " << first << " of " << frames;

    // A recording's file: the stream, and the markers of the record.
    if (modeRec == 0) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.read(23100);
      namespace klv = kelvora::klv;
      klv::KlvHeader h;
      ASSERT_TRUE(klv::ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()),
                                   *klv::LayoutOf(klv::kCurrentVersion), h));
      const std::vector<std::uint16_t> words = FileWords(file, 23100);
      EXPECT_EQ(words.size() % 4, 0u);
      EXPECT_GT(words.size(), 4000u);
      EXPECT_EQ(FirstCounterError(words), -1);
      EXPECT_EQ(h.FreqDesc, 1000);
      EXPECT_NEAR(h.SignalDuration, static_cast<double>(words.size() / 4) / 1000.0, 0.01);
      EXPECT_EQ(h.MarkerN, MarkerN);
      EXPECT_GT(MarkerN, markersBefore);  // "Добавить" in the markers' window
      for (std::int32_t m = 1; m <= std::min(MarkerN, h.MarkerN); ++m)
        EXPECT_EQ(h.MarkerDate[static_cast<std::size_t>(m - 1)], MarkerDate(m)) << m;
    }

    // The recording opens again, whole.
    if (modeRec == 0) {
      const std::int32_t markers = MarkerN;
      EXPECT_TRUE(Host().OpenFile(file));
      EXPECT_EQ(PathFileData, file);
      EXPECT_EQ(MarkerN, markers);
      EXPECT_EQ(recordfiles::Labels(), labels);
    }

    // The data folder: the recording's file is the one new file.
    for (const std::string& change : FolderChanges(before, ReadFolder(data_.path()), {recording}))
      ADD_FAILURE() << change;
  }

  // The stationary mode, started from its window over a file's record, with
  // every route the user has while it runs: its window holds the main window
  // (modal), so the tray icon's File menu, which pops up over it, and the
  // windows its items open. After its stop the record is the module's
  // stream under the labels the mode started with, and the data folder is
  // as it was.
  void StationaryWithEveryRoute() {
    const QString a =
        Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
    const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
    Write(QStringLiteral("c.klv"), recordfiles::Record(3000, 24, {2, 3}, 2.5, "Станция В"));
    PathFileData = b;
    ASSERT_TRUE(Host().OpenFile(b));  // listed among the recent files
    PathFileData = a;
    ASSERT_TRUE(Host().OpenFile(a));
    SimModule sim(SimClock(1) + kCounter);
    Walker walker = MakeWalker(b, Sequence::Stationary);
    walker.RunEveryCommand(/*before=*/true, /*walk=*/false);
    MeasurementSetup(1);
    const Folder before = ReadFolder(data_.path());
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();

    mnuServiceStationaryMode_Click();
    QPointer<frmServiceStationaryMode> mode = frmServiceStationaryMode::Instance();
    ASSERT_TRUE(mode);
    mode->cmdStartStop_Click();
    ASSERT_TRUE(mode->Running()) << (Boxes().empty() ? "" : Boxes().back().toStdString());
    // Frames of the stream in the record.
    auto streamFrames = [] {
      const std::int32_t frames = std::min<std::int32_t>(SignalDataN, 8192);
      std::int32_t right = 0;
      for (std::int32_t f = 2; f <= frames; ++f) {
        bool ok = static_cast<std::uint16_t>(SignalData(1, f) - SignalData(1, f - 1)) == 4;
        for (int c = 2; c <= 4; ++c)
          ok = ok && static_cast<std::uint16_t>(SignalData(c, f) - SignalData(1, f)) == c - 1;
        right += ok ? 1 : 0;
      }
      return right;
    };
    ASSERT_TRUE(acqfixture::TickUntil([&] { return streamFrames() >= 1024; }, 60000,
                                      [&] {
                                        if (mode) mode->Timer1_Timer();
                                      }));
    const std::string labels = recordfiles::Labels();
    walker.watch = [this] {
      return QString::fromStdString(recordfiles::Labels()) + QStringLiteral(" | file ") + RecordFilePath +
             QStringLiteral(" | measuring %1").arg(Checked(mnuFileRecord) ? 1 : 0) +
             QStringLiteral(" | streams %1").arg(e140sim::LiveInstances()) +
             QStringLiteral(" | module connections %1").arg(e140sim::InstancesMade()) +
             QStringLiteral(" | folder: ") + FolderText(data_.path());
    };
    // The mode's window is the sequence itself (its one button its stop);
    // the windows behind it take no input while it holds the program.
    walker.own = {QStringLiteral("frmServiceStationaryMode")};
    walker.WalkTrayFileMenu();

    ASSERT_TRUE(mode);
    ASSERT_TRUE(mode->Running());
    mode->cmdStartStop_Click();
    EXPECT_FALSE(mode->Running());
    Flush();
    Report("stationary mode", walker, Sequence::Stationary);
    EXPECT_EQ(recordfiles::Labels(), labels);
    EXPECT_FALSE(Checked(mnuFileRecord));
    EXPECT_EQ(RecordingActive, 0);
    EXPECT_EQ(e140sim::LiveInstances(), 0);
    EXPECT_GE(streamFrames(), 1024);
    EXPECT_FALSE(RecordFieldsHeld());
    for (const std::string& change : FolderChanges(before, ReadFolder(data_.path()), {}))
      ADD_FAILURE() << change;
    if (mode) mode->close();
  }

  // ---- Reports ----

  enum class Kind { Protocol, Wizard, Template };

  void Reports(Kind kind) {
    using namespace reporttest;
    Write(QStringLiteral("a.klv"), KlvBytes(FourChannels()));
    Rec b = FourChannels();
    b.mode = QStringLiteral("Режим Б");
    b.channels[1].code = Square(201, 601);
    Write(QStringLiteral("b.klv"), KlvBytes(b));
    Rec c = FourChannels();
    c.mode = QStringLiteral("Режим В");
    c.rate = 2000;
    c.channels[3].code = Square(0, 200);
    const QString cPath = Write(QStringLiteral("c.klv"), KlvBytes(c));
    QTemporaryDir templates;
    const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
    if (kind == Kind::Template) openpyxl::Run(QString::fromUtf8(kTemplate), {templatePath});
    const ScopedClock clock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); });
    const QString workbook = kind == Kind::Template ? QStringLiteral("Шаблон 2026-12-13 10-20-30.xlsx")
                                                    : QStringLiteral("Report.xlsx");
    SimModule sim(SimClock(1) + kCounter);

    Walker walker = MakeWalker(cPath, Sequence::Report);
    PathFileData = Path(QStringLiteral("a.klv"));
    ASSERT_TRUE(Host().OpenFile(PathFileData));
    walker.RunEveryCommand(/*before=*/true, /*walk=*/false);

    // A run nobody touches, under the settings the commands before left.
    RunReport(kind, templatePath);
    ASSERT_TRUE(QFileInfo::exists(Path(workbook)));
    const QJsonObject quiet = openpyxl::Cells(Path(workbook));
    ASSERT_FALSE(quiet.isEmpty());
    ASSERT_TRUE(QFile::remove(Path(workbook)));
    opened_.clear();
    const Folder before = ReadFolder(data_.path());
    walker.watch = [this] {
      // What the report has found in the file it has loaded: the phase
      // marks its row takes the rotation and the phases from.
      return QString::fromStdString(recordfiles::Labels()) + QStringLiteral(" | file ") + PathFileData +
             QStringLiteral(" | samples %1").arg(SignalData.Revision()) +
             QStringLiteral(" | marks %1 from %2 rpm, first at %3 | phase %4")
                 .arg(OtmetchickCount)
                 .arg(OtmetchickRpmFirst)
                 .arg(OtmetchickPos(0))
                 .arg(ProbePhase(0)) +
             QStringLiteral(" | folder: ") + FolderText(data_.path());
    };
    // The walk, while the report has the second file in memory.
    bool walked = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
      if (walked || !ReportActive || QFileInfo(PathFileData).fileName() != QLatin1String("b.klv")) return;
      walked = true;
      // The program's menus, wherever they pop up (the tray's File menu, the
      // views' pop-ups), are off as the menu bar is.
      for (const CommandDef& d : CommandTable())
        if (d.kind == CommandKind::Menu && !*d.parent)
          if (QMenu* menu = Action(d.id)->menu<QMenu*>()) {
            EXPECT_FALSE(menu->isEnabled()) << d.name << " during the report";
          }
      walker.WalkOpenWindows();
      walker.WalkMainWindow();
      walker.WalkTrayFileMenu();
      walker.RunEveryCommand(/*before=*/false, /*walk=*/true);
      walker.WalkOpenWindows();
    });
    during.start(5);
    // The wizard holds the record from its first step: walked there too.
    std::function<void()> duringSteps;
    if (kind == Kind::Wizard)
      duringSteps = [&] {
        walker.own = {QStringLiteral("frmReport01Files"), QStringLiteral("frmReport02SelectFiles"),
                      QStringLiteral("frmReport03SelectChannels"),
                      QStringLiteral("frmReport04SelectParameters"), QStringLiteral("frmReport05OK")};
        walker.WalkOpenWindows();
        walker.WalkMainWindow();
        walker.WalkTrayFileMenu();
        walker.Restart();
        walker.own.clear();
      };
    RunReport(kind, templatePath, duringSteps);
    during.stop();
    EXPECT_TRUE(walked);
    Report(kind == Kind::Protocol ? "folder protocol"
           : kind == Kind::Wizard ? "report wizard"
                                  : "template report",
           walker, Sequence::Report);
    if (kind == Kind::Wizard)
      std::printf(
          "  left out: the wizard's step windows while it shows them (their buttons are the wizard "
          "itself)\n");
    ASSERT_TRUE(QFileInfo::exists(Path(workbook)));
    const QJsonObject cells = openpyxl::Cells(Path(workbook));
    auto text = [](const QJsonValue& v) {
      return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
    };
    for (auto it = quiet.begin(); it != quiet.end(); ++it)
      EXPECT_EQ(text(cells.value(it.key())), text(it.value())) << it.key().toStdString();
    for (auto it = cells.begin(); it != cells.end(); ++it)
      EXPECT_TRUE(quiet.contains(it.key())) << it.key().toStdString() << " is new";
    for (const std::string& change : FolderChanges(before, ReadFolder(data_.path()), {workbook}))
      ADD_FAILURE() << change;
  }

  // Runs a report; `duringSteps` runs while the wizard shows its second
  // step.
  void RunReport(Kind kind, const QString& templatePath, const std::function<void()>& duringSteps = {}) {
    PathFileData = Path(QStringLiteral("a.klv"));
    DataSave = true;
    dialogs::Script::Clear();
    switch (kind) {
      case Kind::Protocol:
        dialogs::Script::Push(vbOK);
        dialogs::Script::Push(vbOK);
        mnuReportProtokol_Click();
        break;
      case Kind::Wizard: {
        const QString folder = data_.path();
        dialogs::Script::PushModal([folder](QDialog* d) {
          dynamic_cast<frmReport01Files*>(d)->SetFolder(folder);
          Click(d, "cmbNext");
        });
        dialogs::Script::PushModal([duringSteps](QDialog* d) {
          if (duringSteps) {
            // The steps after this one wait aside meanwhile.
            std::vector<std::function<void(QDialog*)>> later;
            std::function<void(QDialog*)> drive;
            while (dialogs::Script::NextModal(drive)) later.push_back(drive);
            duringSteps();
            while (dialogs::Script::NextModal(drive)) {
            }
            for (auto& l : later) dialogs::Script::PushModal(l);
          }
          Click(d, "cmbNext");
        });
        for (int k = 0; k < 5; ++k) dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmbNext"); });
        dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmdOK"); });
        mnuReportMaster_Click();
        break;
      }
      case Kind::Template:
        dialogs::Script::PushText(templatePath);
        mnuReportPattern_Click();
        break;
    }
    Flush();
    std::function<void(QDialog*)> drive;
    while (dialogs::Script::NextModal(drive)) {
    }
    EXPECT_FALSE(ReportActive);
  }

  static void Click(QDialog* d, const char* name) {
    auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }

  static constexpr const char* kTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Данные"
def tag(ref, text):
    ws[ref].comment = Comment(text, "x")
tag("B2", "Kelvora/Режим А/Биение/ВГП/ВБ/См")
tag("B3", "Kelvora/Режим А/Биение/ВГП/ВБ/ОУ")
tag("B4", "Kelvora/Режим А/Виброскорость/НГП/ВБ/ОУ/С")
tag("C2", "Kelvora/Режим Б/Биение/ВГП/ВБ/См")
tag("C3", "Kelvora/Режим Б/Биение/ВГП/ВБ/ОУ")
tag("D2", "Kelvora/Режим В/Биение/ВГП/ВБ/См")
tag("D4", "Kelvora/Режим В/Виброскорость/НГП/ВБ/ОУ/С")
wb.save(sys.argv[1])
)PY";

  QTemporaryDir data_;
  QStringList opened_;
  std::vector<HeldBox> held_;
};

TEST_F(Routes, CyclicMeasurement) { MeasureWithEveryRoute(1); }

TEST_F(Routes, RecordingToAFile) { MeasureWithEveryRoute(0); }

TEST_F(Routes, StationaryMode) { StationaryWithEveryRoute(); }

TEST_F(Routes, FolderProtocol) { Reports(Kind::Protocol); }

TEST_F(Routes, ReportWizard) { Reports(Kind::Wizard); }

TEST_F(Routes, TemplateReport) { Reports(Kind::Template); }

// ---- A recording's file under another name, and files handed over -------------------------------

// A recording to a file whose file a file manager renames, replaces or
// deletes while it runs; and a file a second start hands over while a
// sequence holds the record.
class RecordingFileRoutes : public Routes {
 protected:
  // A planned recording of 3 s (3,000 frames of channels 1..4 at 1,000 Hz,
  // in blocks of 1,024 frames), started, its first block in, one marker
  // added. Returns the recording's file.
  QString StartPlannedRecording() {
    MeasurementSetup(0);
    InitDirOpen = data_.path();
    RecTimeSec = 3;
    acqfixture::TakeGlobalsAsSetup();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    EXPECT_TRUE(Trigger(mnuFileRecord));
    EXPECT_TRUE(Checked(mnuFileRecord)) << ShownText().toStdString();
    EXPECT_TRUE(TickUntil([] { return RecordPosition >= 1024 || RecordingActive == 0; }));
    frmViewMarker::Load()->cmdAdd_Click();
    return PathFileData;
  }

  // The header and the frames of a recording of channels 1..4 of the
  // module's counter.
  struct Recorded {
    bool parsed = false;
    float duration = 0;
    std::int32_t markers = 0;
    std::size_t words = 0;
    long long counterError = -1;
  };
  static Recorded ReadRecording(const QString& path) {
    Recorded r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QByteArray bytes = f.read(23100);
    namespace klv = kelvora::klv;
    klv::KlvHeader h;
    r.parsed =
        klv::ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()), *klv::LayoutOf(klv::kCurrentVersion), h);
    r.duration = h.SignalDuration;
    r.markers = h.MarkerN;
    const std::vector<std::uint16_t> words = FileWords(path, 23100);
    r.words = words.size();
    r.counterError = FirstCounterError(words);
    return r;
  }

  static QString ShownText() {
    QStringList t;
    for (const QString& b : Boxes()) t << b;
    return t.join(QStringLiteral(" // "));
  }
};

// The stop finishes the file its start made, whatever its name is by then:
// a renamed file gets all its planned frames, its duration and its marker;
// a file put at the old name stays byte for byte as it was; a deleted file
// is reported and the record names no file that is not there. One box says
// where the recording is.
TEST_F(RecordingFileRoutes, TheStopFinishesTheFileItsStartMadeWhateverItsNameIsNow) {
  const std::vector<std::uint8_t> other = recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А");
  const struct {
    const char* what;
    bool renamed, deleted, replaced;
  } fates[] = {
      {"renamed", true, false, false},
      {"renamed, a saved record put at its name", true, false, true},
      {"deleted", false, true, false},
      {"deleted, a saved record put at its name", false, true, true},
  };
  int index = 0;
  for (const auto& fate : fates) {
    SCOPED_TRACE(fate.what);
    SimModule sim(SimClock(4) + kCounter);
    const QString file = StartPlannedRecording();
    ASSERT_TRUE(Checked(mnuFileRecord));
    const QString moved = Path(QStringLiteral("moved%1.klv").arg(++index));
    if (fate.renamed) {
      ASSERT_TRUE(QFile::rename(file, moved));
    }
    if (fate.deleted) {
      ASSERT_TRUE(QFile::remove(file));
    }
    if (fate.replaced) Write(QFileInfo(file).fileName(), other);
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    Flush();

    // The file at the old name, when one was put there, is left alone.
    if (fate.replaced) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray now = f.readAll();
      EXPECT_EQ(now, QByteArray(reinterpret_cast<const char*>(other.data()), static_cast<int>(other.size())));
    } else {
      EXPECT_FALSE(QFileInfo::exists(file));
    }
    // One box, naming the file's old name (and its new one).
    ASSERT_EQ(Boxes().size(), 1u) << ShownText().toStdString();
    const QString box = Boxes()[0];
    std::printf("recording's file %s: %s\n", fate.what, qPrintable(box));
    EXPECT_TRUE(box.contains(file)) << box.toStdString();
    if (fate.renamed) {
      EXPECT_TRUE(box.contains(moved)) << box.toStdString();
      // The renamed file is the whole recording.
      const Recorded r = ReadRecording(moved);
      EXPECT_TRUE(r.parsed);
      EXPECT_EQ(r.words, 12000u);
      EXPECT_EQ(r.counterError, -1);
      EXPECT_FLOAT_EQ(r.duration, 3.0f);
      EXPECT_EQ(r.markers, MarkerN);
      EXPECT_GE(MarkerN, 1);
      EXPECT_EQ(RecordFilePath, moved);
      EXPECT_EQ(PathFileData, moved);
      EXPECT_TRUE(Host().OpenFile(moved));
      EXPECT_EQ(RecordFilePath, moved);
    } else {
      // The record names no file that is not there, nor the file put there.
      EXPECT_NE(RecordFilePath, file);
      EXPECT_TRUE(RecordFilePath.isEmpty() || QFileInfo::exists(RecordFilePath))
          << RecordFilePath.toStdString();
      EXPECT_TRUE(PathFileData.isEmpty() || QFileInfo::exists(PathFileData)) << PathFileData.toStdString();
    }
    if (QFileInfo::exists(moved)) QFile::remove(moved);
    QFile::remove(file);
  }
}

// A recording whose disk fills keeps its whole blocks, its duration and
// its marker, and its one box says that the disk is full and what the file
// holds.
TEST_F(RecordingFileRoutes, ARecordingWhoseDiskFillsSaysSoAndWhatItsFileHolds) {
  SimModule sim(SimClock(4) + kCounter);
  // Room for the header and two and a half blocks of 4,096 words.
  SetRecordFileRoom(23100.0 + 2.5 * 8192);
  struct RoomBack {
    ~RoomBack() { SetRecordFileRoom(-1); }
  } roomBack;
  const QString file = StartPlannedRecording();
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  Flush();
  const Recorded r = ReadRecording(file);
  EXPECT_EQ(r.words, 8192u);
  EXPECT_EQ(r.counterError, -1);
  EXPECT_FLOAT_EQ(r.duration, 2.048f);
  EXPECT_EQ(r.markers, MarkerN);
  EXPECT_GE(MarkerN, 1);
  ASSERT_EQ(Boxes().size(), 1u) << ShownText().toStdString();
  const QString box = Boxes()[0];
  EXPECT_TRUE(box.contains(QStringLiteral("на диске нет места"))) << box.toStdString();
  EXPECT_TRUE(box.contains(LongToText(2048))) << box.toStdString();
  EXPECT_TRUE(box.contains(file)) << box.toStdString();
  EXPECT_FALSE(box.contains(QStringLiteral("Ошибка: 31"))) << box.toStdString();
}

// A stop whose header rewrites are refused (the file's first bytes spoilt
// in place while it ran) says in one box what the file lacks; no box
// speaks of a save nobody asked for.
TEST_F(RecordingFileRoutes, AStopWhoseHeaderRewritesAreRefusedSaysInOneBoxWhatTheFileLacks) {
  SimModule sim(SimClock(1) + kCounter);
  MeasurementSetup(0);
  const QString file = StartPlannedRecording();
  ASSERT_TRUE(Checked(mnuFileRecord));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write("XXXXXXXX", 8), 8);
  }
  EndAndStop();
  ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
  Flush();
  ASSERT_EQ(Boxes().size(), 1u) << ShownText().toStdString();
  for (const dialogs::Shown& b : dialogs::Script::ShownDialogs())
    EXPECT_NE(b.title, QStringLiteral("Сохранение"));
  const QString box = Boxes()[0];
  EXPECT_TRUE(box.contains(file)) << box.toStdString();
  EXPECT_TRUE(box.contains(QStringLiteral("продолжительность записи не записана"))) << box.toStdString();
  EXPECT_TRUE(box.contains(QStringLiteral("маркеры не записаны"))) << box.toStdString();
}

// A file handed over by a second start while a sequence holds the record
// waits and opens after it (with the unsaved-data question where the
// record holds unsaved work); nothing is opened under the sequence.
TEST_F(RecordingFileRoutes, AFileHandedOverDuringEachSequenceOpensAfterIt) {
  // Outside the data folder, which the report reads.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString handed = QDir(elsewhere.path()).filePath(QStringLiteral("handed.klv"));
  fx::WriteFile(handed.toStdString(), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  auto handOver = [&handed] {
    SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), handed);
    TimerFileOpen_Timer();
  };
  int sequences = 0;
  // The measurements: a cyclic one and a recording to a file.
  for (const std::int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    SimModule sim(SimClock(1) + kCounter);
    MeasurementSetup(mode);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ASSERT_TRUE(Trigger(mnuFileRecord));
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    handOver();
    EXPECT_NE(RecordFilePath, handed);
    EndAndStop();
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    EXPECT_NE(RecordFilePath, handed);
    // A cyclic measurement leaves unsaved data: the question comes, and Yes
    // gives it up for the file.
    if (mode == 1) dialogs::Script::Push(vbYes);
    TimerFileOpen_Timer();
    Flush();
    EXPECT_EQ(RecordFilePath, handed);
    if (mode == 1) {
      ASSERT_EQ(Boxes().size(), 1u) << ShownText().toStdString();
      EXPECT_EQ(Boxes()[0], MessageText(6));
    } else {
      EXPECT_TRUE(Boxes().empty()) << ShownText().toStdString();
    }
    ++sequences;
  }
  // The reports: the folder protocol, the wizard, the template.
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kTemplate), {templatePath});
  const ScopedClock clock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); });
  for (const Kind kind : {Kind::Protocol, Kind::Wizard, Kind::Template}) {
    SCOPED_TRACE(static_cast<int>(kind));
    using namespace reporttest;
    QFile::remove(Path(QStringLiteral("Report.xlsx")));
    Write(QStringLiteral("a.klv"), KlvBytes(FourChannels()));
    PathFileData = Path(QStringLiteral("a.klv"));
    ASSERT_TRUE(Host().OpenFile(PathFileData));
    bool handedOver = false, openedDuring = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
      if (!ReportActive) return;
      if (RecordFilePath == handed) openedDuring = true;
      if (handedOver) return;
      handedOver = true;
      handOver();
    });
    during.start(5);
    RunReport(kind, templatePath);
    during.stop();
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(openedDuring);
    // The main window's own timer may have opened it already, once the
    // report had ended.
    DataSave = true;
    TimerFileOpen_Timer();
    Flush();
    EXPECT_EQ(RecordFilePath, handed);
    ++sequences;
  }
  std::printf("hand-over: opened after each of %d sequences\n", sequences);
}

}  // namespace
