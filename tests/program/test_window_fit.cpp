// Every window the menus open, in the real main window with a small record
// loaded: at its default size, and the views in each window layout (the
// parameter table with the columns of each measurement type), at the
// default font (9 pt) and at 11 pt, every page of their tab controls. Every
// label, button, check box, group title, read-only text box, table header,
// table cell and status panel shows its whole text, none below the window's
// bottom: a status panel that holds a value never shortens, tool tip or
// not; only a free text (a path, a name) may shorten with "…" and keep its
// whole text in its tool tip (WindowFit.h). Offenders are printed by
// window, control and missing pixels; screenshots of every window of the
// run go to <build>/screenshots/fit, with the record (small.klv) to look at
// the same windows in the program.
//
// The screen is the smallest the program is made for, 1024 x 768. The menu
// walk (the windows of the list, then every other command of the table)
// and the route walk (every command, then every button, item and key of
// each window it opens) look at each window over a record of long names on
// that screen too: its frame fits the screen's free area, and every button
// and every control that takes the focus is in sight or in a scroll area
// that scrolls to it (fit::CheckOnScreen).
//
// Each top-level window has, once the event loop has turned, the size it
// went on the screen with (a window that grows after the window manager has
// placed it is placed at the wrong size). At the first-start size the
// parameter table shows its names whole too. The labels the views draw on
// their pictures (the signal, the spectrum, the orbit, the cascade, the
// rotor form) stand whole inside them and apart from each other.
//
// The cases (two fonts; menu windows, routes and layouts) run as separate
// tests, so that ctest runs them side by side.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>
#include <QTest>
#include <cstdio>

#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/FormHost.h"
#include "core/UnloadViewForms.h"
#include "core/modRefresh.h"
#include "datafiles/modFileCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "acquisition/frmStatusFileRecord.h"
#include "compute/BandsAhead.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "model/modGlobalAnalysis.h"
#include "model/modGlobalCore.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "signalview/frmViewColorProperty.h"
#include "signalview/frmViewMarker.h"
#include "signalview/frmViewSignal.h"
#include "tools/service/frmServiceSoundAlarm.h"
#include "views/cascade/CascadePainter.h"
#include "views/cascade/frmViewSpectrum.h"
#include "views/orbit/frmViewTraectoria.h"
#include "views/parameters/frmViewTable.h"
#include "views/rotorform/FormaRotorPainter.h"
#include "views/rotorform/frmViewFormaRotor.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/frmViewSpectr.h"
#include "support/DrawingKit.h"
#include "support/EventLoopWaits.h"
#include "support/RouteWalker.h"
#include "support/TestScreen.h"
#include "support/WindowFit.h"
#include "window_fit_routes.h"

namespace {

using namespace windowfit;

// The smallest screen the program is made for.
constexpr QSize kSmallScreen{1024, 768};
const testscreen::Ask smallScreen(kSmallScreen.width(), kSmallScreen.height());

// Whether the parameter table shortened a cell: its tool tip then begins
// with the whole text (a reason the cell carries may follow it; a "?"
// carries its reason alone).
bool Shortened(const QTableWidgetItem& item) {
  const QString tip = item.toolTip();
  return !tip.isEmpty() && (tip == item.text() || tip.startsWith(item.text() + QLatin1Char('\n')));
}

// The size each window had when it went on the screen (its native window
// shown), to compare with its size once the event loop has turned: a window
// that grows after the window manager has placed it is placed at the wrong
// size (and, by some window managers, at the screen's corner).
class ShownSizes : public QObject {
 public:
  ShownSizes() { qApp->installEventFilter(this); }
  ~ShownSizes() override { qApp->removeEventFilter(this); }
  ShownSizes(const ShownSizes&) = delete;
  ShownSizes& operator=(const ShownSizes&) = delete;

  // The size at the showing; invalid when the window was not seen going on
  // the screen.
  QSize At(const QWidget* w) const {
    for (const auto& [window, size] : sizes_)
      if (window == w) return size;
    return {};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !w->windowHandle() || w->windowHandle()->isVisible()) return false;
    const QPointer<QWidget> window = w;
    connect(
        w->windowHandle(), &QWindow::visibleChanged, this,
        [this, window](bool visible) {
          if (!visible || !window) return;
          std::erase_if(sizes_, [&](const auto& e) { return !e.first || e.first == window; });
          sizes_.emplace_back(window, window->size());
        },
        Qt::SingleShotConnection);
    return false;
  }

 private:
  std::vector<std::pair<QPointer<QWidget>, QSize>> sizes_;
};

enum class Size { Default, Large };

class WindowFit : public mainfixture::MainWindowTest {
 protected:
  void Start(Size size) {
    size_ = size;
    QFont font = drawing::PinnedFont();
    font.setPointSizeF(size == Size::Large ? 11.0 : 9.0);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MainWindowTest::SetUp();
    InstallAllSubsystems();
    // The main window at its first-start size, which the screen holds: the
    // half-width layouts hold the parameter table's values.
    main->resize(frmMain::kFirstSize);
    main->show();
    QCoreApplication::processEvents();

    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots/fit"));
    QDir().mkpath(dir);
    qputenv("KELVORA_SCREENSHOT_DIR", QDir::cleanPath(dir).toLocal8Bit());

    // The record, opened the way the user opens it.
    const QString path = QDir(files_.path()).filePath(QStringLiteral("small.klv"));
    fx::WriteFile(path.toStdString(), reporttest::KlvBytes(SmallRecord()));
    // The same record beside the screenshots, to look at in the program.
    fx::WriteFile(QDir(dir).filePath(QStringLiteral("small.klv")).toStdString(),
                  reporttest::KlvBytes(SmallRecord()));
    InitDirOpen = files_.path();
    dialogs::Script::Clear();
    dialogs::Script::PushText(path);
    Trigger(mnuFileOpen);
    Flush();
    ASSERT_EQ(PathFileData, path);
    dialogs::Script::Clear();
    // The writer's header sets every flag; channel scanning would move the
    // active channel under the test.
    if (Checked(mnuViewScan)) Trigger(mnuViewScan);
    ASSERT_FALSE(ViewScan);
    // Windows the start may have opened (the tip of the day) are closed, so
    // that each command opens its own.
    for (QWidget* w : Windows())
      if (!qobject_cast<QMdiSubWindow*>(w)) w->close();
    UnloadViewForms();
    Flush();
  }
  void SetUp() override {}
  void TearDown() override {
    DropModalDrives();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
    UnloadViewForms();
    Flush();
    if (main) MainWindowTest::TearDown();
    QLocale::setDefault(QLocale::c());
  }

  // A modal drive that no window took would drive the next command's
  // window (or the next test's).
  static void DropModalDrives() {
    std::function<void(QDialog*)> drive;
    while (dialogs::Script::NextModal(drive)) {
    }
  }

  // The event loop turned until what was posted has run. An open (a recent
  // file) ends in pieces on timers, its views arranged in one of them: its
  // windows are looked at once it has ended, however slowly the timers come.
  static void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (OpenPending()) {
      EXPECT_TRUE(QTest::qWaitFor([] { return !OpenPending(); }, 600'000)) << "an open never ended";
      QCoreApplication::processEvents();
    }
  }

  // Turns the event loop until the work a command or a press started has
  // ended: an open, the refresh step (its pieces wait for the spectra a
  // worker computes), every job on a kept worker (the parameter table's
  // rows, a channel's bands, values computed ahead) and the wake it left,
  // and what they queued in turn (a view laid out again for a bar that
  // took another row, the active channel's analyses once its bands are
  // made, the parameter bar's panels). The windows, panels and command
  // states then stay as they are until the next press, however slowly the
  // workers run: a turn of the event loop runs the events queued before
  // it, so nothing under way at the end of a few turns in a row leaves
  // none queued by that work.
  static void Settle() {
    const auto busy = [] {
      return OpenPending() || RefreshRunning() || FullRefreshWaiting() || BusyKeptWorkers() > 0 ||
             InterfaceWakePending() || BandsBeingMade() ||
             (ViewTableLoaded && frmViewTable::Instance() && frmViewTable::Instance()->RowsPending());
    };
    for (int idle = 0; idle < 3;) {
      if (busy() && !ProcessEventsUntilWithin([&] { return !busy(); })) {
        ADD_FAILURE() << "the work of a press never ended";
        return;
      }
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      idle = busy() ? 0 : idle + 1;
    }
  }

  QString Prefix() const { return size_ == Size::Large ? QStringLiteral("11pt") : QStringLiteral("9pt"); }

  // The windows open now: top-level windows other than the main window and
  // its menus, and the main window's child windows.
  std::vector<QWidget*> Windows() const {
    std::vector<QWidget*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) v.push_back(w);
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
      if (sub->isVisible()) v.push_back(sub);
    return v;
  }

  static QString WindowName(const QWidget* w) {
    const QWidget* inner = w;
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && sub->widget()) inner = sub->widget();
    return inner->objectName().isEmpty() ? QString::fromLatin1(inner->metaObject()->className())
                                         : inner->objectName();
  }

  void Look(QWidget* w, const QString& name) {
    w->ensurePolished();
    if (w->layout()) w->layout()->activate();
    QCoreApplication::processEvents();
    for (fit::Offender& o : fit::Check(w, name)) found_.push_back(o);
    if (onScreen_)
      for (fit::Offender& o :
           fit::CheckOnScreen(w, name, w->isWindow() ? formhost::ScreenArea(w) : QRect(), placed_))
        found_.push_back(o);
    // The status panels that hold a value (every panel of a keyed bar that
    // is not a free text), for the count in the report.
    for (const QLabel* l : w->findChildren<QLabel*>())
      if (l->property("readOut").isValid() && !l->property("freeText").toBool() && l->isVisibleTo(w) &&
          !l->text().trimmed().isEmpty())
        ++valuePanels_;
    drawing::SaveScreenshot(w, Prefix() + QStringLiteral("-") + name);
  }

  // Each child window lies whole inside the main window's area, its own
  // bars in sight.
  void LookAtArea(const QString& name) {
    const QRect area = main->mdiArea->viewport()->rect();
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
      if (!sub->isVisible() || area.contains(sub->geometry())) continue;
      fit::Offender o;
      o.window = name + QStringLiteral("-") + WindowName(sub);
      o.control = WindowName(sub);
      const QRect inside = sub->geometry() & area;
      o.missing = std::max(sub->height() - inside.height(), sub->width() - inside.width());
      o.what = QStringLiteral("outside the main window's area");
      found_.push_back(o);
    }
  }

  // The labels a view draws on its picture stand whole inside it and apart
  // from each other (the time labels of the signal view, the axis labels
  // of the spectrum, the letters and distances of the orbit).
  // The number of labels looked at.
  std::size_t LookAtLabels(QMdiSubWindow* sub, const QString& name) {
    std::vector<std::pair<QRect, QString>> labels;
    QRect picture;
    if (auto* v = qobject_cast<frmViewSignal*>(sub->widget())) {
      const SignalScene scene = v->Scene();
      const QFontMetrics fm(scene.font);
      for (const SceneText& t : scene.gridLabels)
        labels.emplace_back(QRect(t.at, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      for (const ChannelScene& c : scene.channels)
        for (const SceneText& t : c.scaleTexts)
          labels.emplace_back(QRect(t.at, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      picture = QRect(0, 0, v->State().PictureWidth, v->State().PictureHeight);
    } else if (auto* v = qobject_cast<frmViewSpectr*>(sub->widget()); v && v->Scene() && v->Scene()->drawn) {
      const SpectrScene& scene = *v->Scene();
      const QFontMetrics fm(v->pctSpectr->font());
      for (const QRect& box : SpectrAxisLabelBoxes(scene, fm, 0)) labels.emplace_back(box, QString());
      picture = QRect(0, 0, scene.W, scene.H);
    } else if (auto* v = qobject_cast<frmViewTraectoria*>(sub->widget()); v && v->Scene().drawn) {
      const QFontMetrics fm(v->pctTraectoria->font());
      for (const TraectoriaText& t : v->Scene().texts)
        labels.emplace_back(QRect(t.topLeft, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      picture = QRect(0, 0, v->Scene().W, v->Scene().H);
    } else if (auto* v = qobject_cast<frmViewSpectrum*>(sub->widget())) {
      const CascadePicture c = CascadePictureOf(v->State, v->Spectra(), 0);
      for (const CascadeLabel& l : CascadeAxisLabels(c, QFontMetrics(v->pctSpectrum->font())))
        labels.emplace_back(l.box, l.text);
      picture = QRect(0, 0, c.W, c.H);
    } else if (auto* v = dynamic_cast<frmViewFormaRotor*>(sub->widget())) {
      const FormaRotorFrameState& state = v->State();
      for (const FormaPolarLabel& l :
           FormaPolarLabels(state.size, QFontMetrics(v->pctForma->font()), state.scale))
        labels.emplace_back(l.box, l.text);
      picture = QRect(QPoint(0, 0), state.size);
    } else {
      return 0;
    }
    auto add = [&](const QString& text, int missing, const QString& what) {
      fit::Offender o;
      o.window = name;
      o.control = QStringLiteral("picture label");
      o.text = text;
      o.missing = std::max(1, missing);
      o.what = what;
      found_.push_back(o);
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto& [box, text] = labels[i];
      if (!picture.contains(box))
        add(text, std::max(box.width() - (box & picture).width(), box.height() - (box & picture).height()),
            QStringLiteral("cut by the picture's edge"));
      // Apart: a pixel at least between two labels side by side.
      for (std::size_t j = i + 1; j < labels.size(); ++j)
        if (box.adjusted(-1, 0, 1, 0).intersects(labels[j].first))
          add(text + QStringLiteral(" / ") + labels[j].second,
              (box.adjusted(-1, 0, 1, 0) & labels[j].first).width(),
              QStringLiteral("runs into another label"));
    }
    return labels.size();
  }

  // Each page of the window's tab controls in turn, then the page it had.
  // On the small screen a window keeps its width from page to page (a page
  // shown the first time does not widen it).
  void LookAtTabs(QWidget* w, const QString& name) {
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
      if (!tabs->isVisibleTo(w)) continue;
      const int shown = tabs->currentIndex();
      const int width = w->width();
      for (int i = 0; i < tabs->count(); ++i) {
        if (i == shown || !tabs->isTabEnabled(i)) continue;
        tabs->setCurrentIndex(i);
        Flush();
        Look(w, name + QStringLiteral("-tab%1").arg(i));
        if (onScreen_ && w->isWindow() && w->width() != width) {
          fit::Offender o;
          o.window = name + QStringLiteral("-tab%1").arg(i);
          o.control = WindowName(w);
          o.text = QStringLiteral("%1 -> %2").arg(width).arg(w->width());
          o.missing = std::abs(w->width() - width);
          o.what = QStringLiteral("width changed with the page");
          found_.push_back(o);
        }
      }
      tabs->setCurrentIndex(shown);
      Flush();
    }
  }

  // A top-level window has, a turn of the event loop after it went on the
  // screen, the size it went there with.
  void LookAtShownSize(const QWidget* w, const QString& name) {
    if (!w->isWindow()) return;
    const QSize shown = shownSizes_.At(w);
    if (!shown.isValid() || shown == w->size()) return;
    fit::Offender o;
    o.window = name;
    o.control = WindowName(w);
    o.text = QStringLiteral("%1x%2 -> %3x%4")
                 .arg(shown.width())
                 .arg(shown.height())
                 .arg(w->width())
                 .arg(w->height());
    o.missing = std::max(std::abs(w->width() - shown.width()), std::abs(w->height() - shown.height()));
    o.what = QStringLiteral("size changed after the window was shown");
    found_.push_back(o);
  }

  // Prints every offender, by window, control and missing pixels, and fails on any.
  void Report() {
    int cutValues = 0;
    for (const fit::Offender& o : found_) cutValues += o.what == QLatin1String("value cut") ? 1 : 0;
    std::printf("%d controls do not fit (%s), %d of %d value panels cut:\n%s",
                static_cast<int>(found_.size()), qPrintable(Prefix()), cutValues, valuePanels_,
                fit::Describe(found_).c_str());
    std::fflush(stdout);
    EXPECT_TRUE(found_.empty()) << fit::Describe(found_);
  }

  // Opens the window of a command (its view first for a pop-up item, with
  // its channel active), looks at every window that appeared and closes
  // them; the number of windows seen. `again`: a window item whose check
  // mark was set by the store (and so closed its window) runs once more.
  int OpenAndLook(const Opener& op, bool again) {
    const QString command = CommandName(op.id, op.index);
    Trigger(mnuViewChannel, op.channel);
    Flush();
    Flush();
    if (op.view != kNoView) {
      Trigger(static_cast<CommandId>(op.view));
      Flush();
    }
    std::vector<QPointer<QWidget>> before;
    for (QWidget* w : Windows()) before.emplace_back(w);
    int seen = 0;
    dialogs::Script::Clear();
    // A modal window is looked at while it is up, then rejected.
    auto drive = [&](QDialog* d) {
      ++seen;
      Flush();
      LookAtShownSize(d, command + QStringLiteral("-") + WindowName(d));
      Look(d, command + QStringLiteral("-") + WindowName(d));
      LookAtTabs(d, command + QStringLiteral("-") + WindowName(d));
      d->reject();
    };
    dialogs::Script::PushModal(drive);
    if (op.prepare) op.prepare();
    Trigger(op.id, op.index);
    Flush();
    // A window item with a check mark that was set (by the store) has
    // just closed its window: once more opens it.
    if (again && Action(op.id, op.index)->isCheckable() && !Checked(op.id, op.index)) {
      Trigger(op.id, op.index);
      Flush();
    }
    for (QWidget* w : Windows()) {
      if (std::find(before.begin(), before.end(), w) != before.end()) continue;
      ++seen;
      LookAtShownSize(w, command + QStringLiteral("-") + WindowName(w));
      Look(w, command + QStringLiteral("-") + WindowName(w));
      LookAtTabs(w, command + QStringLiteral("-") + WindowName(w));
      // The channel grids show other captions for input in hertz.
      if (auto* hertz = w->findChild<QRadioButton*>(QStringLiteral("optType_1"));
          hertz && !hertz->isChecked()) {
        hertz->click();
        Flush();
        Look(w, command + QStringLiteral("-") + WindowName(w) + QStringLiteral("-optType_1"));
      }
    }
    LookAtArea(command);
    DropModalDrives();
    dialogs::Script::Clear();
    for (QWidget* w : Windows())
      if (std::find(before.begin(), before.end(), w) == before.end() && !qobject_cast<QMdiSubWindow*>(w))
        w->close();
    Flush();
    UnloadViewForms();
    Flush();
    return seen;
  }

  // On the small screen: the main window at the size the program gives it
  // there at the first start, with the record of long names; every window
  // looked at from now on is held by the screen with every control in reach.
  void OnTheSmallScreen() {
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), kSmallScreen);
    onScreen_ = true;
    main->resize(frmMain::kFirstSize);
    formhost::FitToScreen(main);
    Flush();
    const QString path = QDir(files_.path()).filePath(QStringLiteral("long names.klv"));
    fx::WriteFile(path.toStdString(), reporttest::KlvBytes(LongNamesRecord()));
    dialogs::Script::Clear();
    dialogs::Script::PushText(path);
    Trigger(mnuFileOpen);
    Flush();
    ASSERT_EQ(PathFileData, path);
    dialogs::Script::Clear();
    if (Checked(mnuViewScan)) Trigger(mnuViewScan);
    ASSERT_FALSE(ViewScan);
  }

  // Opens each window of the menus, looks at it and closes it again.
  void MenuWindowsFit() {
    ASSERT_NO_FATAL_FAILURE(OnTheSmallScreen());
    Look(main, QStringLiteral("frmMain"));
    for (const Opener& op : MenuWindows()) {
      const int seen = OpenAndLook(op, /*again=*/true);
      EXPECT_GT(seen, 0) << CommandName(op.id, op.index).toStdString() << " opened no window"
                         << (Enabled(op.id, op.index) ? "" : " (disabled)");
    }
    // Every other command of the menus, the views' pop-up menus and the
    // toolbars, run once: a window it opens is looked at the same way (a
    // command that opens a window and is missing above is found here), and
    // an option it switched is switched back.
    int others = 0, opened = 0;
    for (const CommandDef& d : CommandTable()) {
      if (d.kind != CommandKind::Item && d.kind != CommandKind::Element && d.kind != CommandKind::Button)
        continue;
      if (d.flags & (kCmdSeparator | kCmdSpacer)) continue;
      const int index = d.kind == CommandKind::Element ? d.index : -1;
      if (LeftOutOfTheWalk(d.id) || std::any_of(MenuWindows().begin(), MenuWindows().end(),
                                                [&](const Opener& op) { return op.id == d.id; }))
        continue;
      Opener op{d.id, index, kNoView};
      const PopupView popup = PopupViewOf(d);
      op.view = popup.view;
      op.channel = popup.channel;
      const bool checked = Action(d.id, index) && Checked(d.id, index);
      ++others;
      opened += OpenAndLook(op, /*again=*/false) > 0 ? 1 : 0;
      if (Action(d.id, index) && Checked(d.id, index) != checked) {
        Trigger(d.id, index);
        Flush();
        UnloadViewForms();
        Flush();
      }
    }
    std::printf("%d other commands run, %d of them opened a window\n", others, opened);
    EXPECT_GT(others, 100);
    Report();
  }

  // Every window a user reaches from the main window (the route walk:
  // every command, then every button, item and key of every window it
  // opens, two levels down) fits the small screen with every control in
  // reach.
  void RoutesFit() {
    ASSERT_NO_FATAL_FAILURE(OnTheSmallScreen());
    Settle();
    routewalk::LeftOut leftOut;
    leftOut.command = [](CommandId id, bool) -> const char* {
      switch (id) {
        case mnuFileExit:
          return "ends the program";
        case mnuFileRecord:
        case tbRecord:
          return "starts a measurement";
        case mnuReportProtokol:
        case mnuReportPattern:
          return "a report over a folder's files";
        default:
          return nullptr;
      }
    };
    frmMain* m = main;
    routewalk::Walker walker(m, PathFileData, leftOut, [m] { m->TrayIcon_Click(Qt::RightButton); });
    // Once a press's work has ended, a bar a command hid is shown again, as
    // the engineer shows it before using it: the walk reaches the buttons
    // of the main toolbar and the windows they open (an open of a record,
    // whose header sets the marks, put the bars back by chance before).
    // Channel scanning, which moves the active channel on a clock (and with
    // it the panels a view shows), is switched off again.
    walker.settle = [] {
      Settle();
      bool switched = false;
      for (const CommandId bar : {mnuViewToolbarMain, mnuViewToolbarChannels, mnuViewStatusBar})
        if (!Checked(bar)) {
          Trigger(bar);
          switched = true;
        }
      if (Checked(mnuViewScan)) {
        Trigger(mnuViewScan);
        switched = true;
      }
      if (switched) Settle();
    };
    walker.onWalk = [&](QWidget* w, const QString& name) {
      QWidget* frame = w;
      if (auto* sub = main->SubWindowOf(w)) frame = sub;
      Look(frame, QStringLiteral("walk-") + name);
    };
    walker.RunEveryCommand(/*before=*/false, /*walk=*/true);
    std::printf("%s\n", qPrintable(routewalk::Describe(walker.counts)));
    Report();
  }

  // Each window layout on the whole screen: every child window as placed.
  void LayoutsFit() {
    const int layouts = static_cast<int>(ArrayActions(mnuViewStyle).size());
    ASSERT_EQ(layouts, 11);
    // The orbit pair active, so that the orbit draws its grid.
    Trigger(mnuViewChannel, kOrbitPair);
    Flush();
    for (int style = 0; style < layouts; ++style) {
      Trigger(mnuViewStyle, style);
      Flush();
      for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
        if (sub->isVisible()) {
          Look(sub, QStringLiteral("layout%1-%2").arg(style).arg(WindowName(sub)));
          LookAtLabels(sub, QStringLiteral("layout%1-%2").arg(style).arg(WindowName(sub)));
        }
      LookAtArea(QStringLiteral("layout%1").arg(style));
      Look(main, QStringLiteral("layout%1-frmMain").arg(style));
      // The parameter table with the columns of each measurement type,
      // held in the window's width.
      for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
        if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewTable")) continue;
        QWidget* grid = sub->findChild<QWidget*>(QStringLiteral("MSFlexGrid1"));
        ASSERT_TRUE(grid);
        grid->setProperty("fitsWidth", true);
        const int active = ActiveChannel;
        for (const int channel : kTableChannels) {
          Trigger(mnuViewChannel, channel);
          Flush();
          Look(sub, QStringLiteral("layout%1-frmViewTable-channel%2").arg(style).arg(channel));
          // At the first-start size the names stand whole too (a shortened
          // one keeps its whole text in its tool tip).
          if (auto* table = qobject_cast<QTableWidget*>(grid); table && main->size() == frmMain::kFirstSize)
            for (int r = 0; r < table->rowCount(); ++r)
              for (int c = 0; c < table->columnCount(); ++c)
                if (const QTableWidgetItem* item = table->item(r, c);
                    item && !table->isColumnHidden(c) && Shortened(*item)) {
                  fit::Offender o;
                  o.window = QStringLiteral("layout%1-frmViewTable-channel%2").arg(style).arg(channel);
                  o.control = QStringLiteral("MSFlexGrid1[%1,%2]").arg(r).arg(c);
                  o.text = item->text();
                  o.missing = 1;
                  o.what = QStringLiteral("shortened at the first-start size");
                  found_.push_back(o);
                }
        }
        Trigger(mnuViewChannel, active);
        Flush();
      }
    }
    Report();
  }

  Size size_ = Size::Default;
  bool onScreen_ = false;  // windows are looked at on the screen too
  bool placed_ = false;    // and where they are placed on it, in their frames
  ShownSizes shownSizes_;
  QTemporaryDir files_;
  std::vector<fit::Offender> found_;
  int valuePanels_ = 0;
};

// The parameter table of a record like the simulated module's at the
// factory settings (every channel a vibration channel, the engineer's
// places and directions, values of five digits) in the layout "Таблица +
// Сигнал" at 11 pt: its names and headers stand whole, as at the default
// font (a shortened one would keep its whole text in its tool tip).
TEST_F(WindowFit, ParameterTableOfAVibrationRecordAt11pt) {
  Start(Size::Large);
  reporttest::Rec r;
  const char* const places[] = {"Крышка турбины", "Крестовина верхняя", "Подпятник", "Статор", "НГП", "ВГП"};
  const char* const directs[] = {"Горизонтальное", "Вертикальное", "Осевое", "Радиальное", "ВБ", "ЛБ"};
  for (int n = 1; n <= 11; ++n) {
    reporttest::Chan c;
    c.type = 1;
    c.place = QString::fromUtf8(places[n % 6]);
    c.direct = QString::fromUtf8(directs[n % 6]);
    c.ku = 0.5f;
    c.code = reporttest::Square(0, 1000 + 1500 * n);
    r.channels[n] = c;
  }
  const QString path = QDir(files_.path()).filePath(QStringLiteral("vibration.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(r));
  dialogs::Script::Clear();
  dialogs::Script::PushText(path);
  Trigger(mnuFileOpen);
  Flush();
  ASSERT_EQ(PathFileData, path);
  dialogs::Script::Clear();
  if (Checked(mnuViewScan)) Trigger(mnuViewScan);
  Trigger(mnuViewStyle, 9);
  Flush();
  ActiveChannel = 1;
  AccountAllAndRefresh(1);
  Flush();
  int tables = 0;
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
    if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewTable")) continue;
    ++tables;
    auto* table = sub->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid1"));
    ASSERT_TRUE(table);
    ASSERT_GE(table->rowCount(), 12);
    Look(sub, QStringLiteral("vibration-frmViewTable"));
    for (int row = 0; row < table->rowCount(); ++row)
      for (int col = 0; col < table->columnCount(); ++col)
        if (const QTableWidgetItem* item = table->item(row, col);
            item && !table->isColumnHidden(col) && Shortened(*item)) {
          fit::Offender o;
          o.window = QStringLiteral("vibration-frmViewTable");
          o.control = QStringLiteral("MSFlexGrid1[%1,%2]").arg(row).arg(col);
          o.text = item->text();
          o.missing = 1;
          o.what = QStringLiteral("shortened");
          found_.push_back(o);
        }
  }
  EXPECT_EQ(tables, 1);
  Report();
}

// The views of the first layout placed while the main status bar had one
// row, the main window 1024 x 720; then a record opens from a folder with a
// long name, and the bar takes another row for its path: each view, its own
// status bar included, still lies inside the area.
TEST_F(WindowFit, ViewsKeepTheirBarsWhenTheMainBarTakesARow) {
  Start(Size::Large);
  main->resize(1024, 720);
  PathFileData.clear();
  OutPathFileDataToStatusBar();
  Trigger(mnuViewStyle, 1);
  Flush();
  const int rows = main->StatusBar->Rows();
  const int height = main->mdiArea->viewport()->height();

  const QString folder =
      QDir(files_.path())
          .filePath(QStringLiteral("Протоколы испытаний гидроагрегата № 2 после капитального ремонта, пуск"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = QDir(folder).filePath(QStringLiteral("Номинальный режим, 250 МВт.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(SmallRecord()));
  dialogs::Script::Clear();
  dialogs::Script::PushText(path);
  Trigger(mnuFileOpen);
  Flush();
  ASSERT_EQ(PathFileData, path);
  ASSERT_GT(main->StatusBar->Rows(), rows);
  ASSERT_LT(main->mdiArea->viewport()->height(), height);
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
    if (sub->isVisible()) Look(sub, QStringLiteral("second-row-") + WindowName(sub));
  LookAtArea(QStringLiteral("second-row"));
  Report();
}

// The first layout in a main window the user made small (760 x 600): the
// views' pictures are low, and their labels still stand whole and apart.
TEST_F(WindowFit, ViewLabelsInASmallMainWindow) {
  Start(Size::Large);
  main->resize(760, 600);
  Trigger(mnuViewChannel, kOrbitPair);
  Trigger(mnuViewStyle, 1);
  Flush();
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
    if (sub->isVisible()) {
      Look(sub, QStringLiteral("small-") + WindowName(sub));
      LookAtLabels(sub, QStringLiteral("small-") + WindowName(sub));
    }
  LookAtArea(QStringLiteral("small"));
  Report();
}

// Each window that keeps its place from one opening to the next opens where
// it was closed: the place it stores is the one it is put back at, of the
// same kind (its client area's), so that it does not creep by its frame at
// every opening. (Offscreen, the frame the platform gives is known at once;
// under a window manager it is known only once the window is framed, after
// the place is put back: there a frame's place put back as the client area's
// moved the window by its frame at every opening.)
TEST_F(WindowFit, PlacedWindowsOpenWhereTheyWereClosed) {
  Start(Size::Large);
  struct Placed {
    const char* name;
    std::function<QWidget*()> open;
    const bool* loaded;
    const char* keyX;
    const char* keyY;
  };
  const Placed placed[] = {
      {"frmViewMarker", [] { return static_cast<QWidget*>(frmViewMarker::Show()); }, &ViewMarkerLoaded,
       "ViewMarkerX", "ViewMarkerY"},
      {"frmViewColorProperty", [] { return static_cast<QWidget*>(frmViewColorProperty::Show()); },
       &ViewColorPropertyLoaded, "ViewColorPropertyX", "ViewColorPropertyY"},
      {"frmStatusFileRecord", [] { return static_cast<QWidget*>(frmStatusFileRecord::Show()); },
       &StatusFileRecordLoaded, "ViewStatusFileRecordX", "ViewStatusFileRecordY"},
      {"frmServiceSoundAlarm", [] { return static_cast<QWidget*>(frmServiceSoundAlarm::Show()); },
       &ServiceSoundAlarmLoaded, "ViewServiceSoundAlarmX", "ViewServiceSoundAlarmY"},
  };
  int n = 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.name);
    QWidget* w = p.open();
    Flush();
    ASSERT_TRUE(w && w->isVisible());
    // The engineer moves it (by its frame).
    const QPoint to(250 + 30 * n, 150 + 20 * n);
    ++n;
    w->move(to);
    Flush();
    const QRect client = w->geometry();
    const QRect frame = w->frameGeometry();
    ASSERT_EQ(frame.topLeft(), to);
    for (int opening = 0; opening < 3; ++opening) {
      ASSERT_TRUE(formhost::UnloadByFlag(p.loaded));
      Flush();
      EXPECT_EQ(GetSettingLong(QStringLiteral("Config"), QLatin1String(p.keyX), -1),
                client.x() * kTwipsPerPixel);
      EXPECT_EQ(GetSettingLong(QStringLiteral("Config"), QLatin1String(p.keyY), -1),
                client.y() * kTwipsPerPixel);
      w = p.open();
      Flush();
      ASSERT_TRUE(w && w->isVisible());
      EXPECT_EQ(w->geometry().topLeft(), client.topLeft()) << "opening " << opening + 1;
      EXPECT_EQ(w->frameGeometry().topLeft(), frame.topLeft()) << "opening " << opening + 1;
    }
    formhost::UnloadByFlag(p.loaded);
    Flush();
  }
}

// At 11 pt, the rotor form of a generator with many poles and its spokes
// numbered, and the cascade, each at sizes from small to large: their
// numbers stand whole inside the picture and apart from each other (a pole
// number, a spoke number, a scale value; a frequency, an amplitude).
TEST_F(WindowFit, PolarAndCascadeLabelsAt11pt) {
  Start(Size::Large);
  SpicaV = 1;
  SpicaP = 1;
  SpicaD = 1;
  const QSize sizes[] = {{360, 300}, {520, 420}, {700, 460}, {1000, 700}};
  Trigger(mnuViewChannel, kTurnCoil);
  Flush();
  Trigger(mnuViewFormaRotor);
  Flush();
  for (const int poles : {12, 48, 72, 96, 120}) {
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
      if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewFormaRotor")) continue;
      for (const QSize& size : sizes) {
        sub->resize(size);
        Flush();
        // The generator's poles (the record's header gives its own at the
        // open) and the form laid over as many, drawn again.
        Polus = FormaRotorPoles = poles;
        SpicaN = poles / 6;
        dynamic_cast<frmViewFormaRotor*>(sub->widget())->BuildFormaRotor();
        EXPECT_GT(LookAtLabels(sub, QStringLiteral("poles%1-%2x%3-frmViewFormaRotor")
                                        .arg(poles)
                                        .arg(size.width())
                                        .arg(size.height())),
                  7u)  // the scale's values and more
            << poles << " poles, " << size.width() << "x" << size.height();
      }
    }
  }
  UnloadViewForms();
  Flush();
  Trigger(mnuViewChannel, kVelocity);
  Flush();
  Trigger(mnuViewSpectrum);
  Flush();
  int seen = 0;
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
    if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewSpectrum")) continue;
    ++seen;
    for (const QSize& size : sizes) {
      sub->resize(size);
      Flush();
      EXPECT_GT(
          LookAtLabels(sub, QStringLiteral("%1x%2-frmViewSpectrum").arg(size.width()).arg(size.height())),
          10u);
    }
  }
  EXPECT_EQ(seen, 1);
  Report();
}

// The recording status window at 11 pt shows its lines whole, for a file
// of a few megabytes and for one of a terabyte.
TEST_F(WindowFit, RecordingStatusAt11pt) {
  Start(Size::Large);
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  for (const double bytes : {1595964.0, 1099511627775.0}) {
    w->ShowFigures(bytes, 2.0e12, 100 * 3600 - 1);
    Flush();
    EXPECT_TRUE(w->lblInfo->text().endsWith(QStringLiteral(" байт)"))) << w->lblInfo->text().toStdString();
    Look(w, QStringLiteral("frmStatusFileRecord-%1").arg(bytes, 0, 'f', 0));
  }
  frmStatusFileRecord::Unload();
  Flush();
  Report();
}

// The main window on the smallest screen: every button of the channel bar
// is in sight on the bar itself, none only behind its "»".
void ExpectEveryChannelButtonOnTheBar(frmMain* main) {
  // The factory set: all 32 channels on, each with its button.
  for (int c = 1; c <= 32; ++c) ChannelOn(c) = 1;
  RefreshToolbarChannels();
  main->resize(1024, 720);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QToolBar* bar = main->ToolbarChannels;
  std::printf("channel bar: %d wide, wants %d\n", bar->width(), bar->sizeHint().width());
  for (QAction* a : bar->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    QWidget* button = bar->widgetForAction(a);
    ASSERT_NE(button, nullptr) << a->objectName().toStdString();
    const QRect seen = button->geometry().intersected(bar->rect());
    EXPECT_TRUE(button->isVisible() && seen == button->geometry() && !seen.isEmpty())
        << a->objectName().toStdString();
  }
}

TEST_F(WindowFit, EveryChannelButtonIsOnTheChannelBarAtDefaultFont) {
  Start(Size::Default);
  ExpectEveryChannelButtonOnTheBar(main);
}

TEST_F(WindowFit, EveryChannelButtonIsOnTheChannelBarAt11pt) {
  Start(Size::Large);
  ExpectEveryChannelButtonOnTheBar(main);
}

TEST_F(WindowFit, MenuWindowsAtDefaultFont) {
  Start(Size::Default);
  MenuWindowsFit();
}

TEST_F(WindowFit, MenuWindowsAt11pt) {
  Start(Size::Large);
  MenuWindowsFit();
}

// In a window manager's frame, which the offscreen screen does not draw (a
// border of 4 px and a title bar of 30, more than Qt's own guess of a
// frame), on a screen whose free area a panel of 32 px makes lower: every
// window the menus open lies whole inside the free area once framed, with
// every control in reach.
TEST_F(WindowFit, MenuWindowsInAWindowManagersFrameAt11pt) {
  struct StoodIn {
    StoodIn() {
      formhost::StandInScreenArea(QRect(QPoint(0, 0), kSmallScreen - QSize(0, 32)));
      formhost::StandInWindowFrame(QMargins(4, 30, 4, 4));
    }
    ~StoodIn() {
      formhost::StandInWindowFrame(QMargins());
      formhost::StandInScreenArea(QRect());
    }
  } stoodIn;
  Start(Size::Large);
  placed_ = true;
  MenuWindowsFit();
}

TEST_F(WindowFit, EveryWindowTheRoutesReachAtDefaultFont) {
  Start(Size::Default);
  RoutesFit();
}

TEST_F(WindowFit, EveryWindowTheRoutesReachAt11pt) {
  Start(Size::Large);
  RoutesFit();
}

TEST_F(WindowFit, LayoutsAtDefaultFont) {
  Start(Size::Default);
  LayoutsFit();
}

TEST_F(WindowFit, LayoutsAt11pt) {
  Start(Size::Large);
  LayoutsFit();
}

}  // namespace
