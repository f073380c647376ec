// While a window's question is up, nothing replaces the record or closes the
// window that asked. "Настройка каналов" runs the gap calibration of a
// runout channel against the simulated module; while each of its two
// questions is up, every route the user has is tried: the tray icon's File
// menu (which pops up over a modal box), every command of the command table
// by the user's route and by a timer's, the main window's status panels,
// drops, Enter and Esc, a file dropped on every window, and a file handed
// over by a second copy. No route may change the record (its labels,
// samples, file name, identity) or take the asking window away; then the
// calibration ends as it would have without them. The same holds under the
// program's own modal windows outside the dialog seam, for every window
// that asks while another window is active, and for a file dropped on the
// question itself.
#include <QApplication>
#include <QAbstractButton>
#include <QColor>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QFileInfo>
#include <set>

#include "InstallAllSubsystems.h"
#include "acquisition/acq_fixture.h"
#include "acquisition/frmSetupChannels.h"
#include "compute/modLibrary.h"
#include "core/DroppedFiles.h"
#include "core/FormHost.h"
#include "core/UnloadViewForms.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modRecentFiles.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "program/record_files.h"
#include "support/RouteWalker.h"
#include "support/ScriptedMain.h"

using routewalk::Flush;
using routewalk::OpenWindows;

namespace {

class QuestionRoutes : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    MainWindowTest::SetUp();
    scriptedmain::Start(main, true);
    scriptedmain::ScriptedSettings(data_.path());
    DataSave = true;
    for (QWidget* w : OpenWindows(main))
      if (!qobject_cast<QMdiSubWindow*>(w->parentWidget())) w->close();
    Flush();
    ini_ = QDir(data_.path()).filePath(QStringLiteral("e140.ini"));
    qputenv("KELVORA_E140_SIM", ini_.toLocal8Bit());
  }
  void TearDown() override {
    dialogs::Script::SetWhileUp({});
    SetExportCallObserver(nullptr);
    qunsetenv("KELVORA_E140_SIM");
    scriptedmain::DrainModals();
    scriptedmain::CloseAndUnload(main);
    MainWindowTest::TearDown();
    dialogs::Script::Clear();
  }

  QString Write(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    const QString path = QDir(data_.path()).filePath(name);
    fx::WriteFile(path.toStdString(), bytes);
    return path;
  }
  // Input 0 (channel 1) at `codes`, every other input at 0 V, 1.25 mV a code.
  void Level(double codes) const {
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream s(&f);
    s << "[Module]\nClock=0\n[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\nIn0=dc "
      << QString::number(codes * 0.00125, 'g', 12) << "\n";
  }

  QTemporaryDir data_;
  QString ini_;
};

}  // namespace

TEST_F(QuestionRoutes, NoRouteReplacesTheRecordOrClosesTheWindowThatAsks) {
  const QString a =
      Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  PathFileData = a;
  ASSERT_TRUE(Host().OpenFile(a));
  Flush();
  ClearanceBegin = 1000;
  ClearanceEnd = 2000;
  // The level at the second gap, set as the second reading begins.
  int reads = 0;
  double second = 0;
  SetExportCallObserver([this, &reads, &second](const char* name) {
    if (std::string(name) == "ReadDataChannels" && ++reads == 2) Level(second);
  });

  frmSetupChannels* d = frmSetupChannels::Show();
  Flush();
  const QPointer<frmSetupChannels> asking = d;
  const std::uint64_t identity = RecordIdentity();
  const std::uint64_t samples = SignalData.Revision();
  std::string labels;

  routewalk::Walker walker(main, b, routewalk::LeftOut{}, [this] { main->TrayIcon_Click(Qt::RightButton); });
  walker.watch = [&] {
    const bool there = asking && frmSetupChannels::Instance() == asking && asking->isVisible();
    return QString::fromStdString(recordfiles::Labels()) + QStringLiteral(" | file ") + PathFileData +
           QStringLiteral(" | record %1 samples %2").arg(RecordIdentity()).arg(SignalData.Revision()) +
           QStringLiteral(" | asking window %1")
               .arg(there ? QStringLiteral("there") : QStringLiteral("gone"));
  };

  int questions = 0;
  dialogs::Script::SetWhileUp([&](const dialogs::Shown& s) {
    if (s.kind != dialogs::Kind::MessageBox || !s.text.startsWith(QStringLiteral("Установите"))) return;
    ++questions;
    walker.Restart();
    walker.WalkTrayFileMenu();
    walker.RunEveryCommand(/*before=*/false, /*walk=*/false);
    walker.WalkMainWindow();
    // A timer's route to every command waits while the question is up.
    for (const CommandDef& c : CommandTable()) {
      if (c.kind == CommandKind::Item || c.kind == CommandKind::Element || c.kind == CommandKind::Button) {
        EXPECT_FALSE(RunCommand(c.id, c.index, CommandRoute::Timer)) << c.name;
      }
    }
    // A file dropped on a view (every window's drop ends in the same step),
    // and one handed over by a second copy.
    OpenDroppedFile(QStringList{b});
    SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), b);
    TimerFileOpen_Timer();
    Flush();
    EXPECT_TRUE(asking && frmSetupChannels::Instance() == asking && asking->isVisible());
    EXPECT_EQ(PathFileData, a);
    EXPECT_EQ(RecordIdentity(), identity);
    EXPECT_EQ(SignalData.Revision(), samples);
    EXPECT_EQ(recordfiles::Labels(), labels);
  });

  // The calibration of one channel ("..." beside its coefficient), and of
  // every runout channel at once ("Настройка", channel 1 made a runout
  // channel in the window); the questions take their default, OK.
  // 2,000 codes at the first gap and 400 at the second over 1,000 µm:
  // 2 mV/µm; 3,000 and 600: 3 mV/µm.
  const struct {
    const char* name;
    double first, second;
    float ku;
    std::function<void()> start;
  } calibrations[] = {
      {"one channel", 2000, 400, 2, [&] { asking->cmdSetKu(1)->click(); }},
      {"every runout channel", 3000, 600, 3,
       [&] {
         asking->cmbChannel(1)->setCurrentIndex(0);
         asking->cmdSetup->click();
       }},
  };
  for (const auto& calibration : calibrations) {
    SCOPED_TRACE(calibration.name);
    ASSERT_TRUE(asking);
    Level(calibration.first);
    second = calibration.second;
    reads = 0;
    questions = 0;
    labels = recordfiles::Labels();
    calibration.start();
    std::printf("while the questions of the calibration of %s were up: %s\n", calibration.name,
                qPrintable(routewalk::Describe(walker.counts)));
    for (const QString& c : walker.changes) ADD_FAILURE() << "changed by " << c.toStdString();
    walker.changes.clear();
    EXPECT_EQ(questions, 2);
    EXPECT_GT(walker.counts.tray, 0);
    EXPECT_GT(walker.counts.commands, 0);

    // The calibration went on to its end over the window that asked.
    ASSERT_TRUE(asking);
    EXPECT_EQ(frmSetupChannels::Instance(), asking.data());
    EXPECT_EQ(reads, 2);
    EXPECT_FLOAT_EQ(ChannelKu(1), calibration.ku);
    EXPECT_FLOAT_EQ(ChannelKS(1), static_cast<float>(calibration.second));
    EXPECT_EQ(asking->txtKu(1)->text(), QString::number(calibration.ku));
    EXPECT_EQ(PathFileData, a);
    EXPECT_EQ(RecordIdentity(), identity);
  }
  dialogs::Script::SetWhileUp({});
}

// A window unloaded while one of its questions is up stays alive until its
// own code has returned to the event loop, and its calibration stops with a
// word instead of going on over a window the engineer no longer has.
TEST_F(QuestionRoutes, AWindowClosedUnderItsQuestionOutlivesItsCodeAndSaysSo) {
  ClearanceBegin = 1000;
  ClearanceEnd = 2000;
  Level(2000);
  ChannelKu(1) = 5;
  frmSetupChannels* d = frmSetupChannels::Show();
  const QPointer<frmSetupChannels> asking = d;
  int questions = 0;
  dialogs::Script::SetWhileUp([&](const dialogs::Shown& s) {
    if (!s.text.startsWith(QStringLiteral("Установите"))) return;
    ++questions;
    frmSetupChannels::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(asking);  // not while its question is up
  });
  dialogs::Script::ClearShown();
  asking->cmdSetKu(1)->click();
  dialogs::Script::SetWhileUp({});
  EXPECT_EQ(questions, 1);
  EXPECT_FLOAT_EQ(ChannelKu(1), 5);
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.back().text.contains(QStringLiteral("калибровка прервана")))
      << shown.back().text.toStdString();
  Flush();
  EXPECT_FALSE(asking);  // gone once control was back in the event loop
}

namespace {

// The deletion of one window (`target`) carried out while a question of
// the dialog seam is pending: noted and held back, so that a run that finds
// it fails without going on under a deleted window.
class DeletionUnderQuestion : public QObject {
 public:
  DeletionUnderQuestion() { qApp->installEventFilter(this); }
  ~DeletionUnderQuestion() override {
    qApp->removeEventFilter(this);
    for (const QPointer<QObject>& o : held_)
      if (o) o->deleteLater();
  }
  QPointer<QObject> target;
  QString name;
  QStringList found;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::DeferredDelete || !dialogs::QuestionPending() || !target ||
        watched != target)
      return false;
    found << name;
    held_.emplace_back(watched);
    return true;
  }

 private:
  std::vector<QPointer<QObject>> held_;
};

}  // namespace

// A window whose code waits in one of its questions is not deleted under
// it, whichever window is active. Every window the commands open is walked
// (every control, key, drop and panel), the main window made the active
// one before each press; while each question a press brings up is up, the
// window pressed in is closed as the form host closes a window (as a stop
// that replaces the record closes the windows that follow it), and the
// deletions asked for are carried out. The window must outlive the
// question, and be gone once its code has returned.
TEST_F(QuestionRoutes, AWindowOutlivesItsQuestionWhicheverWindowIsActive) {
  const QString a =
      Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  PathFileData = a;
  ASSERT_TRUE(Host().OpenFile(a));
  Flush();

  routewalk::LeftOut out;
  out.command = [](CommandId id, bool) -> const char* {
    switch (id) {
      case mnuFileExit:
        return "ends the program";
      case mnuFileRecord:
      case tbRecord:
        return "a measurement is a sequence of its own";
      case mnuReportMaster:
      case mnuReportProtokol:
      case mnuReportPattern:
        return "a report is a sequence of its own";
      default:
        return nullptr;
    }
  };
  routewalk::Walker walker(main, b, out, [this] { main->TrayIcon_Click(Qt::RightButton); });
  walker.beforePress = [this](QWidget*) { QApplication::setActiveWindow(main); };

  DeletionUnderQuestion deletion;
  std::set<QString> asked;
  std::vector<std::pair<QPointer<QWidget>, QString>> closed;
  dialogs::Script::SetWhileUp([&](const dialogs::Shown&) {
    QWidget* w = walker.pressing;
    // A modal dialog the walk drives belongs to the code that showed it.
    if (!w || !w->isVisible() || walker.Driving(w)) return;
    asked.insert(routewalk::WindowName(w));
    const QString name = routewalk::WindowName(w);
    closed.emplace_back(w, name);
    // The window goes with its frame inside the main window.
    QWidget* gone = w;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) gone = frame;
    deletion.target = gone;
    deletion.name = name;
    formhost::Dispose(w);
    // What the question's own event loop would carry out meanwhile.
    QCoreApplication::sendPostedEvents(gone, QEvent::DeferredDelete);
    deletion.target = nullptr;
  });
  walker.RunEveryCommand(/*before=*/false, /*walk=*/true);
  dialogs::Script::SetWhileUp({});
  Flush();

  QStringList names(asked.begin(), asked.end());
  std::printf("%s\n  closed under their questions: %zu times, windows: %s\n",
              qPrintable(routewalk::Describe(walker.counts)), closed.size(),
              qPrintable(names.join(QStringLiteral(", "))));
  for (const QString& w : deletion.found) ADD_FAILURE() << w.toStdString() << " deleted under its question";
  EXPECT_GE(asked.size(), 5u);
  EXPECT_TRUE(asked.count(QStringLiteral("frmSetupParameters")));
  for (const auto& [w, name] : closed)
    EXPECT_FALSE(w) << name.toStdString() << " not deleted once its question had ended";
}

// The program's own modal windows that wait outside the dialog seam (the
// wait window of "Копировать значения" while the values are gathered, the
// stationary mode's window, ...) hold the program as a question does. Every
// command of the table runs over a record shown in its signal view;
// whenever a modal window is up outside a question (during the command's
// run or after it), every command by the user's route, the tray icon's
// File menu and the main window's routes are tried, a file dialog answering
// with the data file not in memory. No route may change the record.
TEST_F(QuestionRoutes, NoRouteReplacesTheRecordUnderAModalWindowOfTheProgram) {
  const QString a =
      Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  PathFileData = a;
  ASSERT_TRUE(Host().OpenFile(a));
  Flush();
  // The engineer goes on over unsaved work, and picks the other file.
  dialogs::Script::SetResponder([&](const dialogs::Shown& shown, dialogs::Answer& answer, QDialog*) {
    if (shown.kind == dialogs::Kind::MessageBox && shown.text == MessageText(6)) {
      answer.button = vbYes;
      return true;
    }
    if (shown.kind != dialogs::Kind::OpenFile && shown.kind != dialogs::Kind::OpenFiles) return false;
    answer.text = QFileInfo(RecordFilePath) == QFileInfo(a) ? b : a;
    return true;
  });

  routewalk::LeftOut out;
  out.command = [](CommandId id, bool) -> const char* {
    switch (id) {
      case mnuFileExit:
        return "ends the program";
      case mnuFileRecord:
      case tbRecord:
        return "a measurement is a sequence of its own";
      case mnuReportMaster:
      case mnuReportProtokol:
      case mnuReportPattern:
        return "a report is a sequence of its own";
      default:
        return nullptr;
    }
  };
  auto tray = [this] { main->TrayIcon_Click(Qt::RightButton); };
  routewalk::Walker commands(main, b, out, tray);
  routewalk::Walker under(main, b, out, tray);
  // The record as the routes tried under the modal window left it; once a
  // route has closed that window (a second copy ends the first one's wait)
  // the routes after it meet no modal window and are not judged.
  QPointer<QWidget> up;
  QString lastUp;
  int triedUp = 0;
  under.watch = [&] {
    if (!up || !up->isVisible()) return lastUp;
    ++triedUp;
    lastUp = QString::fromStdString(recordfiles::Labels()) + QStringLiteral(" | file ") + PathFileData +
             QStringLiteral(" | record %1 samples %2").arg(RecordIdentity()).arg(SignalData.Revision());
    return lastUp;
  };

  std::set<QString> modal;
  bool inside = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || inside || dialogs::QuestionPending() || commands.Driving(m)) return;
    const QString name = routewalk::WindowName(m);
    if (modal.count(name)) return;
    const QPointer<QWidget> window = m;
    inside = true;
    modal.insert(name);
    up = window;
    under.Restart();
    under.WalkTrayFileMenu();
    under.RunEveryCommand(/*before=*/false, /*walk=*/false);
    under.WalkMainWindow();
    // The window is closed as its user would, for the commands after.
    if (auto* d = qobject_cast<QDialog*>(window.data()))
      d->reject();
    else if (window)
      window->close();
    up = nullptr;
    inside = false;
  });
  poll.start(0);
  commands.RunEveryCommand(/*before=*/false, /*walk=*/false);
  poll.stop();
  dialogs::Script::SetResponder({});
  Flush();

  QStringList names(modal.begin(), modal.end());
  std::printf("under the modal windows %s: %s\n", qPrintable(names.join(QStringLiteral(", "))),
              qPrintable(routewalk::Describe(under.counts)));
  for (const QString& c : under.changes) ADD_FAILURE() << "changed by " << c.toStdString();
  EXPECT_TRUE(modal.count(QStringLiteral("frmWait")));  // "Копировать значения"
  std::printf("  routes tried while a modal window was up: %d\n", triedUp);
  EXPECT_GT(triedUp, 100);
  EXPECT_GT(under.counts.tray, 0);
}

// A file dropped on a question while it is up (the only window that takes
// drops then: the toolkit refuses a drag over the windows behind a modal
// one) is refused with the one refusal box, not ignored. Each kind of
// question the dialog seam shows, shown for real.
TEST_F(QuestionRoutes, AFileDroppedOnAQuestionIsRefusedWithTheBox) {
  const QString a =
      Write(QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  const QString b = Write(QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  PathFileData = a;
  ASSERT_TRUE(Host().OpenFile(a));
  Flush();
  const std::uint64_t identity = RecordIdentity();

  const QString question = QStringLiteral("Вопрос, на который еще не ответили");
  const struct {
    const char* kind;
    std::function<void()> ask;
  } questions[] = {
      {"message box", [&] { MsgBox(question, vbYesNo + vbQuestion, QStringLiteral("Вопрос")); }},
      {"input box", [&] { InputBox(question, QStringLiteral("Вопрос")); }},
      {"file dialog",
       [&] { GetOpenFileName(QStringLiteral("Вопрос"), data_.path(), QStringLiteral("Файлы (*.klv)")); }},
      {"colour chooser",
       [&] {
         QColor c(Qt::red);
         ChooseColor(c, QStringLiteral("Вопрос"));
       }},
      {"modal window",
       [&] {
         QDialog d(main);
         d.setObjectName(QStringLiteral("frmQuestion"));
         ShowModal(&d);
       }},
  };

  // The refusal boxes, answered as they come.
  QStringList refusals;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->text() == question || box->buttons().isEmpty()) return;
    refusals << box->windowTitle() + QStringLiteral(": ") + box->text();
    box->buttons().first()->click();
  });
  answer.start(5);

  dialogs::Script::Disable();
  for (const auto& q : questions) {
    SCOPED_TRACE(q.kind);
    const qsizetype before = refusals.size();
    bool dropped = false;
    QTimer drop;
    QObject::connect(&drop, &QTimer::timeout, [&] {
      QWidget* up = QApplication::activeModalWidget();
      auto* box = qobject_cast<QMessageBox*>(up);
      if (!up || dropped || (box && box->text() != question)) return;
      dropped = true;
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(b)});
      const QPoint at = up->rect().center();
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(up, &enter);
      EXPECT_TRUE(enter.isAccepted());
      QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(up, &dropEvent);
      // The question is then answered.
      if (box)
        box->buttons().last()->click();
      else if (auto* d = qobject_cast<QDialog*>(up))
        d->reject();
    });
    drop.start(5);
    q.ask();
    drop.stop();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(refusals.size(), before + 1) << refusals.join(QStringLiteral(" // ")).toStdString();
    EXPECT_EQ(RecordIdentity(), identity);
    EXPECT_EQ(PathFileData, a);
  }
  dialogs::Script::Enable();
  answer.stop();
  for (const QString& r : refusals)
    EXPECT_TRUE(r.startsWith(QStringLiteral("Открыть: Открыт вопрос или окно, которое ждет ответа")))
        << r.toStdString();
}
