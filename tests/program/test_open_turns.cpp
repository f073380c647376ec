// File > "Открыть ..." in the real main window with its views: the open
// gives the event loop its turns while the file's views are laid out and
// its refresh step runs, no view paints before that step has run, and the
// window ends as the whole open at once leaves it; a command given while
// the open's last parts wait ends in the state that command leaves after
// the whole open.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "InstallAllSubsystems.h"
#include "compute/ChannelStep.h"
#include "core/DroppedFiles.h"
#include "core/PictureBox.h"
#include "core/UnloadViewForms.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "program/record_files.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"
#include "views/spectrum/frmViewSpectr.h"
#include "support/EventLoopWaits.h"

namespace {

// What the window shows once the open has ended: the views (kind, place,
// size, title), the main window's caption, the record's labels and what
// the refresh step computed, and the views' pictures.
struct Shown {
  std::string text;
  QImage spectr, signal;
  bool operator==(const Shown&) const = default;
};

class OpenTurns : public mainfixture::MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallAllSubsystems();
    main->resize(1200, 800);
    main->show();
    Flush();
    InitDirOpen = dir_.path();
    ReminderConvertFile = false;
    // Layout 3 in both headers: the spectrum and the signal view tiled, the
    // orbit placed by the signal view. No channel scanning, which would move
    // the active channel on a timer.
    using recordfiles::kFrames;
    a_ = Write("a.klv", recordfiles::Record(11000, 48, {1, 2, 5}, 30.5, "Станция А", 1, kFrames, false));
    b_ = Write("b.klv", recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б", 1, kFrames, false));
  }
  void TearDown() override {
    UnloadViewForms();
    Flush();
    MainWindowTest::TearDown();
  }

  QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const QString path = dir_.filePath(QString::fromUtf8(name));
    fx::WriteFile(path.toStdString(), bytes);
    return path;
  }
  static void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // The whole open at once, as the other ways into a file run it.
  void OpenAtOnce(const QString& path) {
    PathFileData = path;
    ASSERT_TRUE(OpenFile());
    Settle(0);
  }
  // File > "Открыть ..." as the engineer gives it; the refresh passes run
  // before it.
  std::uint64_t OpenByMenu(const QString& path) {
    const std::uint64_t passes = RefreshPasses();
    dialogs::Script::PushText(path);
    Trigger(mnuFileOpen);
    return passes;
  }
  // Until the open has ended: the window paints again and a refresh step
  // begun after the command has run.
  void Settle(std::uint64_t passesBefore) {
    EXPECT_TRUE(ProcessEventsUntilWithin([&] {
      return main->updatesEnabled() && RefreshPasses() > passesBefore && !RefreshRunning();
    })) << "the open has not ended";
    Flush();
  }
  // Until the window paints again and no refresh step runs.
  void Idle() {
    EXPECT_TRUE(ProcessEventsUntilWithin([&] { return main->updatesEnabled() && !RefreshRunning(); }))
        << "the window has not come to rest";
    Flush();
  }
  std::vector<QMdiSubWindow*> Views() const {
    std::vector<QMdiSubWindow*> v;
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList(QMdiArea::CreationOrder))
      if (!sub->isHidden()) v.push_back(sub);
    return v;
  }
  Shown Now() const {
    Shown s;
    char line[256];
    std::map<std::string, int> kinds;
    for (QMdiSubWindow* sub : Views()) {
      const QString tag = sub->widget() ? sub->widget()->property("Tag").toString() : QString();
      ++kinds[tag.toStdString()];
      const QRect g = sub->geometry();
      std::snprintf(line, sizeof line, "%s %d,%d %dx%d \"%s\"\n", qPrintable(tag), g.x(), g.y(), g.width(),
                    g.height(), qPrintable(sub->windowTitle()));
      s.text += line;
    }
    for (const auto& [kind, n] : kinds)
      if (n != 1) s.text += "twice: " + kind + "\n";
    s.text += "caption " + main->windowTitle().toStdString() + "\n" + recordfiles::Labels() + "\n";
    std::snprintf(line, sizeof line, "step %.9g, spectrum max %.9g, rms %.9g, max", StepDesc,
                  static_cast<double>(SpectrMax), static_cast<double>(SignalValueRms));
    s.text += line;
    for (int c = 1; c <= 32; ++c)
      if (ChannelOn(c) != 0) s.text += " " + std::to_string(ChannelMax(c));
    if (ViewSpectrLoaded) s.spectr = frmViewSpectr::Instance()->pctSpectr->Buffer();
    if (ViewSignalLoaded) s.signal = frmViewSignal::Instance()->pctSignal->Buffer();
    return s;
  }

  QTemporaryDir dir_;
  QString a_, b_;
};

// Counts the paints of the views (anything inside the multi-document area)
// that come before the open's refresh step has run.
class EarlyPaints : public QObject {
 public:
  EarlyPaints(QWidget* area, std::uint64_t passesBefore) : area_(area), before_(passesBefore) {
    qApp->installEventFilter(this);
  }
  ~EarlyPaints() override { qApp->removeEventFilter(this); }
  int early = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        area_->isAncestorOf(static_cast<QWidget*>(watched)) &&
        !(RefreshPasses() > before_ && !RefreshRunning()))
      ++early;
    return false;
  }

 private:
  QWidget* area_;
  std::uint64_t before_;
};

}  // namespace

TEST_F(OpenTurns, TheLoopTurnsWhileTheViewsAreLaidOutAndTheWindowEndsAsTheWholeOpenLeftIt) {
  // The first open gives the channels their zero lines and scales for good:
  // the opens compared come after one.
  OpenAtOnce(b_);
  OpenAtOnce(a_);
  const Shown whole = Now();
  ASSERT_EQ(Views().size(), 3u) << whole.text;

  // Every way the engineer opens a file with the window up: the menu (and
  // its button), the recent files (a is second after b), a drop.
  struct Way {
    const char* name;
    std::function<void(OpenTurns&)> open;
  };
  const Way ways[] = {
      {"File > Open", [](OpenTurns& t) { t.OpenByMenu(t.a_); }},
      {"a recent file", [](OpenTurns&) { mnuFileRecentFile_Click(2); }},
      {"a dropped file", [](OpenTurns& t) { OpenDroppedFile(QStringList{t.a_}); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    OpenAtOnce(b_);
    // A precise timer ticks at every turn of the event loop that finds it
    // due: the ticks that come while the open has not ended.
    const std::uint64_t before = RefreshPasses();
    int ticksDuring = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!(main->updatesEnabled() && RefreshPasses() > before && !RefreshRunning())) ++ticksDuring;
    });
    probe.start(0);
    EarlyPaints paints(main->mdiArea, before);
    way.open(*this);
    Settle(before);
    probe.stop();

    // One turn at least for each of the layout's three views and their
    // arrangement, then the refresh step's.
    EXPECT_GE(ticksDuring, 4);
    EXPECT_EQ(paints.early, 0);
    EXPECT_EQ(PathFileData, a_);
    const Shown pieces = Now();
    EXPECT_EQ(pieces.text, whole.text);
    EXPECT_TRUE(pieces.spectr == whole.spectr);
    EXPECT_TRUE(pieces.signal == whole.signal);
  }
}

TEST_F(OpenTurns, TheSpectrumPagesTheStepWritesAreMadeWritableOnAWorkerBeforeIt) {
  // A record longer than any opened before: its step writes spectrum pages
  // no step has written yet.
  const QString longer = Write("c.klv", recordfiles::Record(11000, 48, {1, 2, 5}, 30.5, "Станция В", 1,
                                                            8 * recordfiles::kFrames, false));
  OpenAtOnce(b_);
  PathFileData = longer;
  ASSERT_GT(SpectrumPagesOfWholeRecord(8 * recordfiles::kFrames),
            SpectrumPagesOfWholeRecord(recordfiles::kFrames));
  std::int64_t wantedAtTheStep = -1;
  const std::uint64_t before = OpenByMenu(longer);
  ASSERT_TRUE(ProcessEventsUntilWithin([&] { return RefreshPasses() > before || RefreshRunning(); }));
  wantedAtTheStep = SpectrumPagesWanted();
  Settle(before);
  EXPECT_EQ(PathFileData, longer);
  EXPECT_EQ(wantedAtTheStep, 0);
}

TEST_F(OpenTurns, ACommandWhileTheOpenWaitsEndsAsAfterTheWholeOpen) {
  struct Case {
    const char* name;
    std::function<void(OpenTurns&)> command;
    bool secondFile;  // the command opens b
  };
  const Case cases[] = {
      {"a layout", [](OpenTurns&) { Trigger(mnuViewStyle, 0); }, false},
      {"another layout", [](OpenTurns&) { Trigger(mnuViewStyle, 8); }, false},
      {"the views closed", [](OpenTurns&) { Trigger(mnuWindowClose); }, false},
      {"a second open", [](OpenTurns& t) { t.OpenByMenu(t.b_); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state the command leaves after the whole open of a.
    OpenAtOnce(b_);
    OpenAtOnce(a_);
    c.command(*this);
    Idle();
    const Shown whole = Now();

    // The same command given as soon as the open of a has laid out a view.
    OpenAtOnce(b_);
    OpenByMenu(a_);
    while (Views().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    c.command(*this);
    Idle();
    const Shown pieces = Now();
    EXPECT_EQ(pieces.text, whole.text);
    EXPECT_TRUE(pieces.spectr == whole.spectr);
    EXPECT_TRUE(pieces.signal == whole.signal);
    EXPECT_EQ(PathFileData, c.secondFile ? b_ : a_);
    EXPECT_EQ(GetSettingLong(QStringLiteral("Config"), QStringLiteral("ViewStyle"), -1), ViewStyle);
  }
}

// The window answers between the open's pieces only if none of them runs
// several passes over the record: the views that open leave their
// analyses to the step, and the parameter bar's snapshot comes a part a
// turn (its spectrum, its band values and its statistics each in a turn of
// its own, as the step's own pieces run them).
TEST_F(OpenTurns, NoTurnOfTheOpenRunsSeveralOfTheActiveChannelsAnalyses) {
  OpenAtOnce(b_);
  OpenAtOnce(a_);
  OpenAtOnce(b_);
  // The library's computations the interface thread makes, turn by turn.
  std::vector<std::vector<std::string>> turns(1);
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!turns.back().empty()) turns.emplace_back();
  });
  probe.start(0);
  SetExportCallObserver([&](const char* name) {
    if (QThread::currentThread() == qApp->thread()) turns.back().emplace_back(name);
  });
  Settle(OpenByMenu(a_));
  SetExportCallObserver({});
  probe.stop();

  int spectra = 0;
  for (const std::vector<std::string>& turn : turns) {
    std::string seen;
    int kinds = 0;
    for (const char* kind : {"AccountSpectrFull", "AccountVolumeField", "AccountSignalValue"}) {
      const auto n = std::count(turn.begin(), turn.end(), kind);
      kinds += n > 0;
      if (kind == std::string("AccountSpectrFull")) spectra += static_cast<int>(n);
    }
    for (const std::string& name : turn) seen += name + " ";
    EXPECT_LE(kinds, 1) << seen;
  }
  // The bar's spectrum, and the step's of the active channel and of the
  // orbit's partner.
  EXPECT_EQ(spectra, 3);
  EXPECT_EQ(PathFileData, a_);
}
