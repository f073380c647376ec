// The main window's life cycle: the load step with the clean-exit flag and
// the countdown, the start-up file, the close request (refused while
// acquiring, the unsaved-data question), the unload step, the tray icon,
// the automatic start, drops and the legend's opacity.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <memory>

#include "core/FormHost.h"
#include "core/frmWaitLoadConfig.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "mainwindow/frmMain.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "model/modVersion.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const QString kConfig = QStringLiteral("Config");

// A host that records what the load step asks of the main window's services.
class RecordingHost : public MainHost {
 public:
  bool OpenFile(const QString& path) override {
    opened.push_back(path);
    return opens;
  }
  // A drop opens as File > "Открыть ..." does.
  bool OpenFileInTurns(const QString& path) override {
    openedInTurns.push_back(path);
    return opens;
  }
  void RefreshToolbarChannels() override { calls << QStringLiteral("RefreshToolbarChannels"); }
  void RefreshStatusBar() override { calls << QStringLiteral("RefreshStatusBar"); }
  void RefreshToolbarMainMenu() override { calls << QStringLiteral("RefreshToolbarMainMenu"); }
  void SetViewStyle() override { calls << QStringLiteral("SetViewStyle"); }
  std::vector<QString> opened;
  std::vector<QString> openedInTurns;
  QStringList calls;
  bool opens = true;  // what OpenFile answers
};

// A screen ruler for the unload step.
class frmFakeRuler : public QWidget, public SingleForm<frmFakeRuler, &ServiceLinekaLoaded> {
  friend class SingleForm<frmFakeRuler, &ServiceLinekaLoaded>;
  explicit frmFakeRuler(QWidget* owner) : QWidget(owner) {}
};

class MainLife : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = qgetenv("KELVORA_SETTINGS");
    savedLog_ = qgetenv("KELVORA_LOG_DIR");
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    qputenv("KELVORA_LOG_DIR", dir_.path().toLocal8Bit());
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    LoadLanguage();
    InitTables();
    DataSave = true;
    AutoRecordGo = false;
    SetChecked(mnuFileRecord, false);
  }
  void TearDown() override {
    if (main_) {
      RecordingActive = 0;
      SetChecked(mnuFileRecord, false);
      DataSave = true;
      delete main_;
    }
    TrayIconDelete();
    FlushDeletes();
    upper_ = UpperServices{};
    ServicesFromAbove() = upper_;
    FlushSettings();  // the store's file is whole before its folder goes
    qputenv("KELVORA_SETTINGS", savedSettings_);
    qputenv("KELVORA_LOG_DIR", savedLog_);
  }

  // A main window through its load step, the countdown answered with `button`
  // when it comes.
  frmMain* Load(const QString& commandLine = QString(), const char* countdownButton = "cmdOK") {
    // The answer is queued only when a countdown is due, so none is left over.
    const QString button = QString::fromLatin1(countdownButton);
    const QString flag = GetSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("none"));
    if (flag != QStringLiteral("1") && flag != QStringLiteral("none"))
      dialogs::Script::PushModal([button](QDialog* d) {
        if (auto* b = d->findChild<QPushButton*>(button)) b->click();
      });
    main_ = new frmMain;
    main_->MDIForm_Load(commandLine);
    FinishStartStep();
    return main_;
  }
  int CountdownsShown() const {
    int n = 0;
    for (const dialogs::Shown& s : dialogs::Script::ShownDialogs())
      if (s.kind == dialogs::Kind::Modal && s.text == QStringLiteral("frmWaitLoadConfig")) ++n;
    return n;
  }
  QString LogText() const {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  QString FileText() const {
    QFile f(dir_.filePath(QStringLiteral("Kelvora.ini")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString MakeFile(const char* name) const {
    const QString p = dir_.filePath(QString::fromLatin1(name));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return p;
  }

  QTemporaryDir dir_;
  QByteArray savedSettings_, savedLog_;
  QPointer<frmMain> main_;
  UpperServices upper_;
};

}  // namespace

// The look for a handed-over file comes round every second also while an
// earlier look is still opening a file that turns the event loop, so that
// a path handed over meanwhile is taken and waits behind it.
TEST_F(MainLife, TheHandOverLookComesRoundWhileAnEarlierOneIsOpening) {
  static int depth = 0, nested = 0;
  depth = nested = 0;
  ServicesFromAbove().TimerFileOpen_Timer = [] {
    if (depth > 0) {
      ++nested;
      return;
    }
    ++depth;
    // The open's block read: the event loop turns until a later look came
    // (bounded, so that a look that never comes fails instead of hanging).
    QElapsedTimer opening;
    opening.start();
    while (nested == 0 && opening.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    --depth;
  };
  frmMain* w = Load();
  w->TimerFileOpen->start(10);
  QElapsedTimer waited;
  waited.start();
  while (nested == 0 && waited.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
  w->TimerFileOpen->stop();
  EXPECT_GE(nested, 1);
}

// The very first start (a store that never held the clean-exit flag) has
// nothing closed incorrectly behind it: no countdown.
// The main window's first size on a lower screen: the window
// with its frame fits the screen's free area.
TEST_F(MainLife, TheFirstSizeFitsTheScreen) {
  // 1280 x 800 at 122 %.
  const QRect screen(0, 0, 1049, 655);
  formhost::StandInScreenArea(screen);
  frmMain* w = Load();
  QCoreApplication::processEvents();
  formhost::StandInScreenArea(QRect());
  EXPECT_LE(w->frameGeometry().height(), screen.height());
  EXPECT_LE(w->frameGeometry().width(), screen.width());
  EXPECT_TRUE(screen.contains(w->frameGeometry()));
}

TEST_F(MainLife, FirstStartRunsOnTheFactorySettingsWithoutACountdown) {
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ch3Parameter2"), QStringLiteral("1,5"));
  Polus = 7;
  frmMain* w = Load();
  EXPECT_EQ(CountdownsShown(), 0);
  EXPECT_EQ(frmWaitLoadConfig::Instance(), nullptr);
  EXPECT_EQ(Polus, 72);  // the defaults are in force
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), BuildMainCaption());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("0"));
  EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("VersionMajor"), -1), ProgramVersionMajor());
  EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("VersionMinor"), -1), ProgramVersionMinor());
  EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("VersionRevision"), -1), ProgramVersionRevision());
  // The parameter values of the last measurement are gone.
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch3Parameter2"), QStringLiteral("gone")),
            QStringLiteral("gone"));
  // Menus as the load step leaves them.
  EXPECT_FALSE(Enabled(mnuViewStatusFile));
  for (CommandId id : {mnuSignal, mnuSpectr, mnuSpectrum, mnuTraectoria, mnuFormaRotorS,
                       mnuFormaRotorDiagrams, mnuFormaRotorSpectrs, mnuParameters, mnuTable})
    EXPECT_FALSE(Action(id)->isVisible()) << FindCommand(id)->name;
  for (CommandId id : {mnuSignalDelete, mnuSignalSmoothly, mnuSignalZero, mnuSignalMemory, mnuSignalPaste})
    EXPECT_FALSE(Enabled(id)) << FindCommand(id)->name;
  EXPECT_TRUE(Checked(mnuViewToolbarMain));
  // Timers, tray and the data-file association.
  EXPECT_TRUE(w->TimerFileOpen->isActive());
  EXPECT_EQ(w->TimerFileOpen->interval(), 1000);
  EXPECT_FALSE(w->TimerRunAutoRecord->isActive());
  EXPECT_EQ(TrayIconFrame, 2);
  EXPECT_EQ(TrayIconImageShown(), 1);
  EXPECT_EQ(TrayIconTip(), QStringLiteral("Kelvora v") + ProgramVersionText());
  EXPECT_TRUE(
      QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/kelvora.desktop")));
  // The flag reached the file at once: a crash now still leads to the countdown.
  EXPECT_TRUE(FileText().contains(QStringLiteral("GoodRun=0")));
}

TEST_F(MainLife, ANormalEndLeavesTheFlagAndTheLogLineAndNoCountdownFollows) {
  frmMain* w = Load();
  auto* ruler = frmFakeRuler::Show();
  (void)ruler;
  // The handed-over paths still waiting are dropped (each with its line in
  // the log), and the look for them stops.
  static int dropped = 0;
  dropped = 0;
  ServicesFromAbove().DropHandedOverPaths = [] { ++dropped; };
  EXPECT_TRUE(w->close());
  EXPECT_EQ(dropped, 1);
  EXPECT_FALSE(w->TimerFileOpen->isActive());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("1"));
  EXPECT_TRUE(FileText().contains(QStringLiteral("GoodRun=1")));
  EXPECT_TRUE(LogText().endsWith(QStringLiteral(", Off\r\n"))) << LogText().toStdString();
  EXPECT_FALSE(ServiceLinekaLoaded);
  EXPECT_EQ(TrayIconImageShown(), 0);
  FlushDeletes();
  EXPECT_TRUE(main_.isNull());

  dialogs::Script::ClearShown();
  Load();
  EXPECT_EQ(CountdownsShown(), 0);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("0"));
}

TEST_F(MainLife, ACrashLeadsToTheCountdownAndCancelStartsOnTheDefaults) {
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("1"));
  SaveSetting(kConfig, QStringLiteral("Polus"), QStringLiteral("48"));
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a.klv"));
  Load();
  EXPECT_EQ(CountdownsShown(), 0);
  EXPECT_EQ(Polus, 48);
  // The run ends without the unload step.
  delete main_;
  TrayIconDelete();
  dialogs::Script::ClearShown();
  Load(QString(), "cmdCancel");
  EXPECT_EQ(CountdownsShown(), 1);
  EXPECT_EQ(Polus, 72);
  EXPECT_EQ(GetSetting(QStringLiteral("Recent"), QStringLiteral("1")), QStringLiteral("/data/a.klv"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Polus"), QStringLiteral("none")), QStringLiteral("none"));
  // The reset kept the flag of this run: ending it badly again counts down.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("0"));
  delete main_;
  TrayIconDelete();
  dialogs::Script::ClearShown();
  Load();
  EXPECT_EQ(CountdownsShown(), 1);
  // A flag that is no number counts as a run that did not end well.
  delete main_;
  TrayIconDelete();
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("yes"));
  dialogs::Script::ClearShown();
  Load();
  EXPECT_EQ(CountdownsShown(), 1);
}

TEST_F(MainLife, CloseIsRefusedWhileAcquiringOrReporting) {
  frmMain* w = Load();
  dialogs::Script::ClearShown();
  DataSave = false;  // not even the question comes
  SetChecked(mnuFileRecord, true);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  SetChecked(mnuFileRecord, false);
  RecordingActive = 1;  // a start or a stop under way
  EXPECT_FALSE(w->close());
  RecordingActive = 0;
  ReportActive = true;  // a report loads files between its events
  EXPECT_FALSE(w->close());
  ReportActive = false;
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(TrayIconImageShown(), 1);  // the icon stays
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("0"));
}

TEST_F(MainLife, UnsavedDataAsksBeforeClosing) {
  frmMain* w = Load();
  dialogs::Script::ClearShown();
  DataSave = false;
  ReminderFileSave = true;
  ModeRec = 1;
  dialogs::Script::Push(vbNo);
  EXPECT_FALSE(w->close());
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown box = dialogs::Script::ShownDialogs()[0];
  EXPECT_EQ(box.text, QStringLiteral("Данные не сохранены, закончить работу с программой?"));
  EXPECT_EQ(box.title, QStringLiteral("Внимание"));
  EXPECT_EQ(box.buttons(), vbYesNo);
  EXPECT_EQ(box.icon(), vbExclamation);
  EXPECT_EQ(dialogs::DefaultAnswer(box.style), vbNo);  // Enter keeps the work
  EXPECT_EQ(TrayIconImageShown(), 1);
  // A continuous recording asks as well while it holds unsaved work, and
  // not once it is what its file holds; the reminder off: no question.
  ModeRec = 0;
  dialogs::Script::Push(vbNo);
  EXPECT_FALSE(w->MDIForm_QueryUnload());
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 2u);
  DataSave = true;
  EXPECT_TRUE(w->MDIForm_QueryUnload());
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 2u);
  TrayIconAdd();
  DataSave = false;
  ModeRec = 2;
  ReminderFileSave = false;
  EXPECT_TRUE(w->MDIForm_QueryUnload());
  TrayIconAdd();
  // Enter (the box's default, as an unanswered box takes it) keeps the
  // program open; Yes closes.
  ReminderFileSave = true;
  EXPECT_FALSE(w->MDIForm_QueryUnload());
  dialogs::Script::Push(vbYes);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("1"));
}

TEST_F(MainLife, TheStartFileComesFromTheCommandLineOrTheLastFile) {
  RecordingHost host;
  ScopedMainHost scoped(&host);
  // The path panel is rewritten on every resize too; the start file's branch
  // adds one more.
  int pathPanels = 0;
  ServicesFromAbove().OutPathFileDataToStatusBar = [&] { ++pathPanels; };
  const QString named = MakeFile("named file.klv");
  const QString last = MakeFile("last.klv");
  SaveSetting(kConfig, QStringLiteral("PathFileData"), last);
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"), QStringLiteral("True"));

  // A named file that exists opens, even with the last-file option on.
  Load(QStringLiteral("\"") + named + QStringLiteral("\""));
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], named);
  EXPECT_EQ(PathFileData, named);
  const int resizes = pathPanels;
  // The refreshers in their order; the open laid the views out itself.
  EXPECT_EQ(host.calls, QStringList({"RefreshToolbarChannels", "RefreshStatusBar"}));
  delete main_;
  // A file that does not open: the load step lays the views out.
  host.opened.clear();
  host.calls.clear();
  host.opens = false;
  Load(QStringLiteral("\"") + named + QStringLiteral("\""));
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.calls, QStringList({"RefreshToolbarChannels", "RefreshStatusBar", "RefreshToolbarMainMenu",
                                     "SetViewStyle"}));
  host.opens = true;
  delete main_;

  // A missing one: the last file instead, and the path panel.
  host.opened.clear();
  pathPanels = 0;
  Load(dir_.filePath(QStringLiteral("missing.klv")));
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], last);
  EXPECT_EQ(pathPanels, resizes + 1);
  delete main_;

  // A relative name is taken from the current folder and opened by its absolute path.
  host.opened.clear();
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  Load(QStringLiteral("named file.klv"));
  QDir::setCurrent(cwd);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], named);
  delete main_;

  // The last file gone: nothing opens, the path panel is still written.
  host.opened.clear();
  QFile::remove(last);
  pathPanels = 0;
  Load();
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(pathPanels, resizes + 1);
  delete main_;
  // The option off: nothing at all.
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"), QStringLiteral("False"));
  pathPanels = 0;
  Load(dir_.path());  // a folder is no file
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(pathPanels, resizes);
}

TEST_F(MainLife, TheStartFileAndTheLayoutEndWithOneRefreshStep) {
  // The open lays the views out and ends with a full refresh step of its
  // own, as the real one does; without a file opened the load step lays
  // them out. Over one record the views are laid out once and the step runs
  // once, after the layout, whatever was opened.
  struct OpeningHost : RecordingHost {
    bool OpenFile(const QString& path) override {
      RecordingHost::OpenFile(path);
      if (!opens) return false;
      calls << QStringLiteral("SetViewStyle");
      AccountAllAndRefresh(1);
      return true;
    }
  } host;
  ScopedMainHost scoped(&host);
  QObject view;
  RegisterViewHook(ViewHook::FilePropertyOutData, &view, [&](int) { host.calls << QStringLiteral("step"); });
  ViewFilePropertyLoaded = true;
  const QString last = MakeFile("last.klv");
  SaveSetting(kConfig, QStringLiteral("PathFileData"), last);
  const struct Case {
    const char* lastFile;
    QString commandLine;
    bool opens;
    std::size_t opened;
  } cases[] = {{"True", QString(), true, 1},
               {"True", last, true, 1},
               {"True", last, false, 1},
               {"False", QString(), true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lastFile) + (c.opens ? "" : ", the open fails"));
    SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"),
                QString::fromLatin1(c.lastFile));
    host.opened.clear();
    host.calls.clear();
    host.opens = c.opens;
    Load(c.commandLine);
    EXPECT_EQ(host.opened.size(), c.opened);
    EXPECT_EQ(host.calls.count(QStringLiteral("SetViewStyle")), 1);
    EXPECT_EQ(host.calls.count(QStringLiteral("step")), 1);
    EXPECT_EQ(host.calls.last(), QStringLiteral("step"));
    QCoreApplication::processEvents();  // nothing left waiting for the event loop
    EXPECT_EQ(host.calls.count(QStringLiteral("step")), 1);
    delete main_;
  }
  ViewFilePropertyLoaded = false;
}

// The file the start opens is read while the main window is built: the one
// named on the command line, else the last file with that option on; not
// after a run that ended badly, whose countdown comes before the file is
// touched.
TEST_F(MainLife, TheStartFileIsReadAheadUnlessTheCountdownComesFirst) {
  const QString last = dir_.filePath(QStringLiteral("last.klv"));
  const QString named = dir_.filePath(QStringLiteral("named.klv"));
  for (const QString& p : {last, named}) {
    fx::Values x = fx::Distinct(20);
    for (int ch = 1; ch <= 32; ++ch) x.num["ChannelOn"][static_cast<std::size_t>(ch - 1)] = ch <= 2 ? 1 : 0;
    x.num["SignalDataN"] = {64};
    x.num["ModeRec"] = {1};
    auto b = fx::Header(20, x);
    fx::AppendChannelMajor(b, {1, 2}, 64);
    fx::WriteFile(p.toStdString(), b);
  }
  SaveSetting(kConfig, QStringLiteral("PathFileData"), last);
  const struct Case {
    const char* what;
    const char* goodRun;  // nullptr: no flag (the first start)
    const char* lastFile;
    QString commandLine;
    int reads;
  } cases[] = {
      {"a clean end before", "1", "True", QString(), 1},
      {"the first start", nullptr, "True", QString(), 1},
      {"a run that ended badly", "0", "True", QString(), 0},
      {"the option off", "1", "False", QString(), 0},
      {"a file named", "1", "False", named, 1},
      {"a file named after a run that ended badly", "0", "False", named, 0},
  };
  std::atomic<int> reads{0};
  SetSampleReadObserver([&] { ++reads; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.goodRun)
      SaveSetting(kConfig, QStringLiteral("GoodRun"), QString::fromLatin1(c.goodRun));
    else
      DeleteSetting(kConfig, QStringLiteral("GoodRun"));
    SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"),
                QString::fromLatin1(c.lastFile));
    reads = 0;
    ReadStartFileAheadOf(c.commandLine);
    WaitForStartFileReadAhead();
    EXPECT_EQ(reads.load(), c.reads);
    DropStartFileReadAhead();
  }
  SetSampleReadObserver({});
}

TEST_F(MainLife, TipOfTheDayAndAutomaticStart) {
  int tips = 0, countdowns = 0, starts = 0;
  ServicesFromAbove().ShowAdvice = [&] { ++tips; };
  ServicesFromAbove().ShowWaitAutoRecord = [&] {
    ++countdowns;
    AutoRecordGo = true;
  };
  OnCommand(mnuFileRecord, [&] { ++starts; });
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("RecordAuto"), QStringLiteral("True"));
  AutoRecordTicks = 5;
  frmMain* w = Load();
  EXPECT_EQ(tips, 1);  // Advice is on by default
  EXPECT_EQ(countdowns, 1);
  EXPECT_EQ(AutoRecordTicks, 0);
  EXPECT_TRUE(w->TimerRunAutoRecord->isActive());
  EXPECT_EQ(w->TimerRunAutoRecord->interval(), 1000);
  // Each second the start is tried while AutoRecordGo holds; after ten the timer stops.
  for (int i = 1; i <= 3; ++i) w->TimerRunAutoRecord_Timer();
  EXPECT_EQ(starts, 3);
  AutoRecordGo = false;  // started
  for (int i = 4; i <= 10; ++i) w->TimerRunAutoRecord_Timer();
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(AutoRecordTicks, 10);
  EXPECT_FALSE(w->TimerRunAutoRecord->isActive());
  OnCommand(mnuFileRecord, nullptr);
  SetChecked(mnuFileRecord, false);
}

TEST_F(MainLife, TrayIconAnimatesOnlyWhileItsTimerRuns) {
  frmMain* w = Load();
  w->TimerIcon_Timer();  // timer off: nothing
  EXPECT_EQ(TrayIconImageShown(), 1);
  EXPECT_EQ(TrayIconFrame, 2);
  w->TimerIcon->start(100);
  std::vector<int> shown;
  for (int i = 0; i < 16; ++i) {
    w->TimerIcon_Timer();
    shown.push_back(TrayIconImageShown());
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 3}));
  w->TimerIcon->stop();
  TrayIconRestore();
  EXPECT_EQ(TrayIconImageShown(), 1);
  // The next measurement goes on from where the last one stopped.
  w->TimerIcon->start(100);
  w->TimerIcon_Timer();
  EXPECT_EQ(TrayIconImageShown(), 4);
  w->TimerIcon->stop();
  // A left click shows the about box.
  int about = 0;
  ServicesFromAbove().ShowAbout = [&] { ++about; };
  w->TrayIcon_Click(Qt::LeftButton);
  EXPECT_EQ(about, 1);
}

namespace {

// The drop handler, reached the way a drag that ends over the window reaches it.
struct DropTarget : frmMain {
  using frmMain::dropEvent;
};

}  // namespace

TEST_F(MainLife, ADroppedFileOpens) {
  RecordingHost host;
  ScopedMainHost scoped(&host);
  auto* w = new DropTarget;
  main_ = w;
  dialogs::Script::PushModal(
      [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); });
  w->MDIForm_Load(QString());
  const QString file = MakeFile("dropped.klv");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  w->dropEvent(&drop);
  EXPECT_TRUE(host.opened.empty());
  ASSERT_EQ(host.openedInTurns.size(), 1u);
  EXPECT_EQ(host.openedInTurns[0], file);
  EXPECT_TRUE(w->acceptDrops());
}

TEST_F(MainLife, TheLegendFadesWhileTheWindowIsMinimised) {
  frmMain* w = Load();
  QWidget legend;
  legend.setObjectName(QStringLiteral("frmViewColorProperty"));
  legend.show();
  ViewColorPropertyLoaded = true;
  w->showMinimized();
  EXPECT_DOUBLE_EQ(legend.windowOpacity(), 0.0);
  w->showNormal();
  EXPECT_NEAR(legend.windowOpacity(), 128.0 / 255.0, 0.01);
  ViewColorPropertyLoaded = false;
}
