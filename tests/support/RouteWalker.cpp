// The walk over every route a user has in the running program (RouteWalker.h).
#include "support/RouteWalker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "core/KeyedStatusBar.h"
#include "core/modDialogs.h"

namespace routewalk {

namespace {

// Shows the tab page a widget lies on (each tab control on its way).
void Reveal(QWidget* w, QWidget* window) {
  // Climbs from the widget to its window. A tab page is recognised by its parent, the stack inside
  // a tab control. Nested tab controls are each switched, the innermost first; a page whose tab is
  // disabled stays hidden, and its button then fails the visibility check in Apply.
  for (QWidget* p = w; p && p != window; p = p->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
        const int i = tabs->indexOf(p);
        if (i >= 0 && tabs->isTabEnabled(i)) tabs->setCurrentIndex(i);
      }
}

}  // namespace

// Each arg() fills the lowest-numbered place still open, so the calls follow the numbers and not
// the order in the text: the tenth call gives the window names and the eleventh the commands run
// before, which the text shows first. A new count needs the next free number and a call at the
// end.
QString Describe(const Counts& c) {
  QStringList names(c.windowNames.begin(), c.windowNames.end());
  return QStringLiteral(
             "%11 commands before, %1 during; %2 windows walked (%3 kinds), %4 buttons, %5 actions, %6 "
             "status "
             "panels, %7 items double-clicked, %8 drops, %9 keys, %12 tray File items, %13 values changed "
             "before Apply/OK\n  windows: %10")
      .arg(c.commands)
      .arg(c.windows)
      .arg(c.windowNames.size())
      .arg(c.buttons)
      .arg(c.actions)
      .arg(c.panels)
      .arg(c.items)
      .arg(c.drops)
      .arg(c.keys)
      .arg(names.join(QStringLiteral(", ")))
      .arg(c.before)
      .arg(c.tray)
      .arg(c.edits);
}

void Flush() {
  QCoreApplication::processEvents();
  // processEvents alone may leave deleteLater() objects alive, so their deletion is forced here.
  // The second round delivers what the destructors posted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Unnamed windows of one class share a name here, and so share an entry among the openers and the
// window kinds counted.
QString WindowName(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Visible windows only: a form that is hidden and shown again therefore counts as new against an
// earlier list. With a null `main` the part for windows inside the main window is skipped.
std::vector<QWidget*> OpenWindows(QWidget* main) {
  std::vector<QWidget*> v;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop) continue;
    v.push_back(w);
  }
  // Forms inside the main window are not top-level widgets. The form itself is taken, not the
  // frame around it, so that its own name is the one reported.
  if (auto* area = main ? main->findChild<QMdiArea*>() : nullptr)
    for (QMdiSubWindow* sub : area->subWindowList())
      if (sub->isVisible() && sub->widget()) v.push_back(sub->widget());
  return v;
}

Walker::Walker(QWidget* main, QString dropFile, LeftOut leftOut, std::function<void()> trayRightClick)
    : main_(main),
      dropFile_(std::move(dropFile)),
      leftOut_(std::move(leftOut)),
      trayRightClick_(std::move(trayRightClick)) {
  // A pop-up menu a button opened, or a dialog run outside the dialog
  // seam, would wait for the user in an event loop of its own: closed,
  // the dialog noted.
  QObject::connect(&watch_, &QTimer::timeout, [this] {
    // `level_` is the loop depth at which the running press began. A press begun at depth 0 that
    // opens a menu with its own loop raises the depth to 1, and only then does the timer step in.
    if (QThread::currentThread()->loopLevel() <= level_) return;
    // One window is closed per tick, the pop-up first, since it can lie over a modal dialog that
    // must stay until the next tick.
    if (QWidget* p = QApplication::activePopupWidget()) {
      p->close();
      return;
    }
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    blocking_.insert(WindowName(m));
    if (auto* d = qobject_cast<QDialog*>(m))
      d->reject();
    else
      m->close();
  });
  watch_.start(100);
}

void Walker::RunEveryCommand(bool before, bool walk) {
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Item && d.kind != CommandKind::Element && d.kind != CommandKind::Button)
      continue;
    if (d.flags & (kCmdSeparator | kCmdSpacer)) continue;
    if (LeftOutReason(d.id, before)) continue;
    // Asked when the command's turn comes and not for the whole table ahead, because the commands
    // run before it can change what is enabled or visible.
    if (!Served(d.id) || !Enabled(d.id, d.index) || !Reachable(d)) continue;
    // Guarded pointers: a window deleted by the press turns null here, so a new window made at the
    // same address is still seen as new.
    const std::vector<QPointer<QWidget>> known = Known();
    Press(
        QString::fromLatin1(d.name) + (d.index >= 0 ? QStringLiteral("(%1)").arg(d.index) : QString()),
        [&] { return Trigger(d.id, d.index); }, 0, walk, before ? &counts.before : &counts.commands);
    for (const QPointer<QWidget>& w : Known()) {
      if (!w || !w->isVisible() || Contains(known, w)) continue;
      // Noted even when nothing is walked, so that a later WalkOpenWindows can open the window
      // again. The first command that opened a window of this name is kept.
      if (!openers_.count(WindowName(w))) openers_[WindowName(w)] = Opener{d.id, d.index};
      if (walk && !Walked(w)) Walk(w, 1, Opener{d.id, d.index});
    }
  }
}

bool Walker::Reachable(const CommandDef& d) const {
  auto* m = qobject_cast<QMainWindow*>(main_);
  QAction* a = Action(d.id, d.index);
  if (!m || !a || !a->isVisible()) return false;
  // A button's parent names its tool bar; the other kinds are followed up through their parents'
  // names to a top entry below.
  if (d.kind == CommandKind::Button) {
    auto* bar = m->findChild<QToolBar*>(QString::fromLatin1(d.parent));
    return bar && bar->isVisible() && bar->isEnabled();
  }
  const CommandDef* top = &d;
  while (top && *top->parent) top = FindCommand(CommandByName(QString::fromLatin1(top->parent)));
  // A parent name missing from the table ends the climb, and the command counts as out of reach.
  if (!top) return false;
  // A context menu depends on the main window's central area being enabled, any other menu on the
  // menu bar.
  if (top->flags & kCmdPopup) {
    auto* area = m->findChild<QMdiArea*>();
    return area && area->isEnabled();
  }
  return m->menuBar()->isEnabled();
}

// Lets windows be walked again and makes the next text watched the new starting point. The counts,
// the changes found and the openers are kept.
void Walker::Restart() {
  walked_.clear();
  seen_.clear();
  reference_.clear();
}

void Walker::WalkOpenWindows() {
  // The list is taken once, and walking one window can close or delete a later one, hence the
  // checks. Windows opened meanwhile are walked by Apply.
  for (const QPointer<QWidget>& w : Known())
    if (w && w->isVisible() && !Walked(w)) Walk(w, 0, FindOpener(w));
}

void Walker::WalkMainWindow() {
  walked_.emplace_back(main_);
  ++counts.windows;
  counts.windowNames.insert(QStringLiteral("frmMain"));
  // Without controls, only Enter, drops, status bar panels and Esc are pressed: the main window's
  // commands belong to RunEveryCommand. Marking it walked first keeps it from being walked as a
  // newly opened window.
  for (const Target& t : Targets(main_, /*controls=*/false)) Apply(t, main_, 0);
}

void Walker::WalkTrayFileMenu() {
  QMenu* file = Action(mnuFile)->menu<QMenu*>();
  if (!trayRightClick_ || !file) return;
  // Copied before the first press, since a press may rebuild the menu; an item deleted by then is
  // null and passed over.
  std::vector<QPointer<QAction>> items;
  for (QAction* a : file->actions()) items.emplace_back(a);
  for (const QPointer<QAction>& a : items) {
    // Each item needs the menu brought up afresh, because the press before it hid the menu.
    trayRightClick_();
    Flush();
    const bool shown = file->isVisible();
    if (!a || a->isSeparator() || a->menu() || !a->isVisible()) continue;
    // The part of the object name before the first underscore is looked up as a command: "name_2"
    // gives "name". An item that matches no command cannot be left out by one.
    const CommandId id = CommandByName(a->objectName().section(QLatin1Char('_'), 0, 0));
    if (id != kCommandCount && LeftOutReason(id, false)) continue;
    if (!shown || !file->isEnabled() || !a->isEnabled()) {
      file->hide();
      continue;
    }
    const std::vector<QPointer<QWidget>> known = Known();
    Press(
        QStringLiteral("tray File \"%1\"").arg(a->text()),
        [&] {
          // Hidden before the action runs, as when a user picks an item, so that the command does
          // not meet an open pop-up.
          file->hide();
          a->trigger();
          return true;
        },
        0, true, &counts.tray);
    for (const QPointer<QWidget>& w : Known())
      if (w && w->isVisible() && !Contains(known, w) && !Walked(w)) Walk(w, 1, Opener{});
  }
  file->hide();
  Flush();
}

// Notes the parts of the watched text (separated by " | ") that the press
// changed.
void Walker::Look(const QString& route) {
  if (!watch) return;
  const QString now = watch();
  // The first text after the start or a Restart becomes the reference and is compared with
  // nothing.
  if (reference_.isEmpty()) reference_ = now;
  // A press that leaves the text as it was at first (the measurement's next
  // block over samples a press before had changed) changed nothing itself.
  if (!seen_.isEmpty() && now != seen_ && now != reference_) {
    const QStringList was = seen_.split(QStringLiteral(" | ")), is = now.split(QStringLiteral(" | "));
    QStringList diff;
    // Parts are compared by position, a missing one as empty: "a | b" followed by "a | c" is noted
    // as "b -> c" after the route.
    for (qsizetype i = 0; i < std::max(was.size(), is.size()); ++i) {
      const QString a = i < was.size() ? was[i] : QString(), b = i < is.size() ? is[i] : QString();
      if (a != b) diff << a + QStringLiteral(" -> ") + b;
    }
    changes.push_back(route + QStringLiteral(": ") + diff.join(QStringLiteral(" | ")));
  }
  // Stored whether or not a change was noted, so that each press is compared with the state right
  // before it.
  seen_ = now;
}

bool Walker::Contains(const std::vector<QPointer<QWidget>>& v, QWidget* w) {
  for (const QPointer<QWidget>& p : v)
    if (p == w) return true;
  return false;
}

std::vector<QPointer<QWidget>> Walker::Known() const {
  std::vector<QPointer<QWidget>> v;
  for (QWidget* w : OpenWindows(main_)) v.emplace_back(w);
  return v;
}

bool Walker::Driving(const QWidget* w) const {
  return std::any_of(driving_.begin(), driving_.end(), [w](const QPointer<QWidget>& d) { return d == w; });
}

Walker::Opener Walker::FindOpener(QWidget* w) const {
  const auto it = openers_.find(WindowName(w));
  return it == openers_.end() ? Opener{} : it->second;
}

// What can be pressed in a window, in the order pressed: Enter first
// (the default button), then the items, drops, panels, buttons and
// actions, Esc last.
std::vector<Walker::Target> Walker::Targets(QWidget* w, bool controls) {
  std::vector<Target> t;
  t.push_back({Kind::Enter, w});
  if (controls)
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
      if (!v->isVisibleTo(w) || !v->model()) continue;
      const int rows = v->model()->rowCount(v->rootIndex());
      if (rows <= 0) continue;
      // The first and last rows stand for the list: 5 rows give rows 0 and 4, a single row gives
      // row 0 once.
      t.push_back({Kind::Item, v, 0});
      if (rows > 1) t.push_back({Kind::Item, v, rows - 1});
    }
  // findChildren does not return the window itself, so its own drop target is added apart.
  if (w->acceptDrops()) t.push_back({Kind::Drop, w});
  for (QWidget* c : w->findChildren<QWidget*>())
    if (c->acceptDrops() && c->isVisibleTo(w)) t.push_back({Kind::Drop, c});
  for (KeyedStatusBar* bar : w->findChildren<KeyedStatusBar*>())
    for (int i = 0; i < bar->Count(); ++i) {
      t.push_back({Kind::Panel, bar, 0, bar->Key(i)});
      t.push_back({Kind::PanelDouble, bar, 0, bar->Key(i)});
    }
  if (controls) {
    // Taken whether visible or not: a button on a hidden tab page is brought forward by Apply,
    // which then checks whether it can be pressed.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) t.push_back({Kind::Button, b});
    for (QAction* a : w->findChildren<QAction*>()) {
      if (a->isSeparator() || a->menu() || CommandActions().count(a)) continue;
      t.push_back({Kind::Action, a});
    }
  }
  t.push_back({Kind::Esc, w});
  return t;
}

// The command table's actions: run by RunEveryCommand, not by a window.
const std::set<QAction*>& Walker::CommandActions() {
  // Filled at the first call and kept for the program's life, so the command actions must exist by
  // then.
  static const std::set<QAction*> actions = [] {
    std::set<QAction*> s;
    for (const CommandDef& d : CommandTable())
      if (QAction* a = Action(d.id, d.index)) s.insert(a);
    return s;
  }();
  return actions;
}

QString Walker::ControlName(const Target& t) {
  if (t.kind == Kind::Enter) return QStringLiteral("<Enter>");
  if (t.kind == Kind::Esc) return QStringLiteral("<Esc>");
  // This name is what the left-out rule is asked about. All panels of one status bar share the
  // bar's name, so they are left out together or not at all.
  return t.object ? t.object->objectName() : QString();
}

// Runs `press` with a modal dialog it opens walked while it is up, then
// turns the event loop.
void Walker::Press(const QString& route, const std::function<bool()>& press, int depth, bool walkModal,
                   int* counter) {
  // Queued before the press, because a modal dialog holds the press until it is closed. The drive
  // walks the dialog unless the depth is used up, then rejects it if it still exists, which lets
  // the press return.
  dialogs::Script::PushModal([this, depth, walkModal](QDialog* d) {
    QPointer<QDialog> p = d;
    driving_.emplace_back(d);
    if (walkModal && depth < kMaxDepth) Walk(d, depth + 1, Opener{});
    driving_.pop_back();
    if (p) p->reject();
  });
  // Presses nest when a modal dialog is walked, so the outer press's level is put back afterwards.
  const int level = level_;
  level_ = QThread::currentThread()->loopLevel();
  ++presses_;
  // The press stands first in the condition so that it runs even without a counter. One that
  // returns false is not counted.
  if (press() && counter) ++*counter;
  --presses_;
  Flush();
  // Held back while an outer press is still waiting on its dialog; runs once no press is under
  // way.
  if (settle && presses_ == 0) settle();
  level_ = level;
  Look(route);
  // A drive no dialog took would drive the next press's dialog.
  std::function<void(QDialog*)> drive;
  while (dialogs::Script::NextModal(drive)) {
  }
}

void Walker::Walk(QWidget* w, int depth, Opener opener) {
  const QString name = WindowName(w);
  if (own.count(name)) return;
  // Marked before anything is pressed, so that a window opened from here does not lead back to
  // walking this one.
  walked_.emplace_back(w);
  ++counts.windows;
  counts.windowNames.insert(name);
  if (onWalk) onWalk(w, name);
  QPointer<QWidget> window = w;
  std::vector<Target> targets = Targets(w);
  int reopened = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // The index goes on where it was: if target 3 closed the window, target 4 is pressed in the
    // reopened one. Without an opening command, or after kMaxReopen reopenings, the rest is given
    // up.
    if (!window || !window->isVisible()) {
      // Closed by a press: opened again for the presses after it.
      if (opener.id == kCommandCount || reopened >= kMaxReopen) return;
      ++reopened;
      const std::vector<QPointer<QWidget>> known = Known();
      const QString again = name + QStringLiteral(" opened again");
      Press(
          again, [&] { return Trigger(opener.id, opener.index); }, depth, false, nullptr);
      // A checkable command can still be checked though its window is gone. The first trigger then
      // only unchecks it, and a second is needed to open the window.
      if (Action(opener.id, opener.index)->isCheckable() && !Checked(opener.id, opener.index))
        Press(
            again, [&] { return Trigger(opener.id, opener.index); }, depth, false, nullptr);
      window = nullptr;
      // The name alone could match another window already open, so only one that was not visible
      // before the trigger is taken.
      for (QWidget* o : OpenWindows(main_))
        if (WindowName(o) == name && !Contains(known, o)) window = o;
      if (!window) return;
      walked_.emplace_back(window.data());
      // The old targets belonged to the closed window. The new list may be shorter, in which case
      // the walk ends.
      targets = Targets(window);
      if (i >= targets.size()) return;
    }
    Apply(targets[i], window, depth);
  }
}

void Walker::Apply(const Target& t, QWidget* window, int depth) {
  if (!t.object || !window) return;
  const QString name = WindowName(window);
  if (leftOut_.control && leftOut_.control(name, ControlName(t))) return;
  // Indexed by the value of Kind, so the order here must follow the order of that enumeration.
  static const char* const kinds[] = {"Enter",  "double-click", "drop", "panel click", "panel double-click",
                                      "button", "action",       "Esc"};
  QString route = name + QStringLiteral(" ") + QString::fromLatin1(kinds[static_cast<int>(t.kind)]);
  if (t.kind == Kind::Item)
    route += QStringLiteral(" row %1 of %2").arg(t.row).arg(t.object->objectName());
  else if (t.kind == Kind::Panel || t.kind == Kind::PanelDouble)
    route += QStringLiteral(" ") + t.key;
  else if (t.kind == Kind::Drop)
    route += QStringLiteral(" on ") + WindowName(qobject_cast<QWidget*>(t.object));
  else if (t.kind == Kind::Button || t.kind == Kind::Action) {
    const QString text = t.kind == Kind::Button ? qobject_cast<QAbstractButton*>(t.object)->text()
                                                : qobject_cast<QAction*>(t.object)->text();
    route += QStringLiteral(" %1 \"%2\"").arg(t.object->objectName(), text);
  }
  // Taken before the press, so that the windows it opens can be told apart at the end.
  const std::vector<QPointer<QWidget>> known = Known();
  // The window pressed in, for the press's length.
  struct Pressing {
    Walker& walker;
    QPointer<QWidget> was;
    // The many early returns below, and presses nested in a modal dialog, all put the previous
    // window back through this destructor.
    ~Pressing() { walker.pressing = was; }
  } pressingNow{*this, pressing};
  pressing = window;
  // Called before the checks below, so also for a target that then turns out hidden or disabled.
  if (beforePress) beforePress(window);
  switch (t.kind) {
    case Kind::Enter:
    case Kind::Esc: {
      if (!window->isVisible()) return;
      Press(
          route,
          [&] {
            // The key goes to the child holding the window's focus, where typing would arrive; if
            // that child ignores it, Qt passes it up to its parents.
            QWidget* to = window->focusWidget() ? window->focusWidget() : window;
            QTest::keyClick(to, t.kind == Kind::Enter ? Qt::Key_Return : Qt::Key_Escape);
            return true;
          },
          depth, true, &counts.keys);
      break;
    }
    case Kind::Item: {
      auto* v = qobject_cast<QAbstractItemView*>(t.object);
      if (!v || !v->isVisibleTo(window) || !v->isEnabled() || !v->model()) return;
      const QModelIndex index = v->model()->index(t.row, 0, v->rootIndex());
      // The rows were counted when the targets were listed, and a press since then may have
      // removed this one.
      if (!index.isValid()) return;
      Reveal(v, window);
      v->scrollTo(index);
      const QRect r = v->visualRect(index);
      if (r.isEmpty()) return;
      Press(
          route,
          [&] {
            // Item views take the mouse on their viewport, and visualRect is in its coordinates.
            // The single click comes first, as in a user's double-click.
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
            return true;
          },
          depth, true, &counts.items);
      break;
    }
    case Kind::Drop: {
      auto* target = qobject_cast<QWidget*>(t.object);
      if (!target || !target->isVisible()) return;
      Press(
          route,
          [&] {
            // Both events keep only a pointer to this data, so it must outlive them.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(dropFile_)});
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            // A target that refuses the drag gets no drop, and the press is not counted.
            if (!enter.isAccepted()) return false;
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            return true;
          },
          depth, true, &counts.drops);
      break;
    }
    case Kind::Panel:
    case Kind::PanelDouble: {
      auto* bar = qobject_cast<KeyedStatusBar*>(t.object);
      if (!bar || !bar->isVisible() || !bar->isEnabled() || !bar->PanelVisible(t.key) ||
          !bar->PanelEnabled(t.key))
        return;
      Press(
          route,
          [&] {
            // The signal is emitted directly, with no mouse event behind it, which is why the
            // panel's visibility and greying are checked above.
            if (t.kind == Kind::Panel)
              emit bar->PanelClick(t.key, Qt::LeftButton, Qt::NoModifier);
            else
              emit bar->PanelDblClick(t.key, Qt::LeftButton, Qt::NoModifier);
            return true;
          },
          depth, true, &counts.panels);
      break;
    }
    case Kind::Button: {
      auto* b = qobject_cast<QAbstractButton*>(t.object);
      if (!b) return;
      // Must come before the visibility check: a button on a page not in front is not visible to
      // its window.
      Reveal(b, window);
      if (!b->isEnabled() || !b->isVisibleTo(window)) return;
      const bool applies = AppliesValues(b);
      if (applies) route += QStringLiteral(" after a change of every editable value");
      // Changing the values can make the window rebuild its controls and delete this button before
      // the click.
      const QPointer<QAbstractButton> button = b;
      Press(
          route,
          [&] {
            // Done inside the press, so that a dialog brought up by a changed value is driven like
            // one the button opens.
            if (applies) counts.edits += ChangeEditableValues(window);
            if (button) button->click();
            return true;
          },
          depth, true, &counts.buttons);
      break;
    }
    case Kind::Action: {
      auto* a = qobject_cast<QAction*>(t.object);
      if (!a || !a->isEnabled()) return;
      // Reached through a widget that takes clicks (a button, a menu, the
      // window for its keys).
      bool reachable = false;
      for (QObject* o : a->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isEnabled()) reachable = true;
      if (!reachable) return;
      Press(
          route,
          [&] {
            a->trigger();
            return true;
          },
          depth, true, &counts.actions);
      break;
    }
  }
  // Windows the press opened are walked too (two levels down at most).
  if (depth + 1 >= kMaxDepth) return;
  // These windows carry no opening command, so a walk of one ends when a press closes it.
  for (const QPointer<QWidget>& o : Known())
    if (o && o->isVisible() && !Contains(known, o) && !Walked(o)) Walk(o, depth + 1, Opener{});
}

// A button that stores what its window shows: Apply or OK.
bool Walker::AppliesValues(const QAbstractButton* b) {
  const QString name = b->objectName(), text = b->text().remove(QLatin1Char('&')).trimmed();
  // The ampersand marking a shortcut is gone by now, so "&OK" matches. The Cyrillic and Latin
  // spellings look alike but are different strings, and both are needed.
  return name == QLatin1String("cmdApply") || name == QLatin1String("cmdOK") ||
         name == QLatin1String("cmdOk") || text == QStringLiteral("Применить") ||
         text == QStringLiteral("ОК") || text == QLatin1String("OK") || text == QLatin1String("Ok");
}

// Changes every value the window shows that the user can edit (a text
// box: a number to another number, a text to another text; a spin box a
// step; a list its next entry; a check box clicked; a slider a step), so
// that an Apply or OK pressed next applies something. The count changed.
int Walker::ChangeEditableValues(QWidget* window) {
  if (!window) return 0;
  int changed = 0;
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  auto editable = [window](QWidget* w) { return w->isVisibleTo(window) && w->isEnabled(); };
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (!editable(e) || e->isReadOnly()) continue;
    // These are the inner boxes of spin boxes and lists, which have their own loops below; taken
    // here they would be changed and counted twice.
    if (qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget()))
      continue;
    const QString t = e->text().trimmed();
    bool number = false;
    // Read with a decimal comma first, then with a point, and written back with the sign the box
    // used: "0,25" becomes "1,5" and "0.25" becomes "1.5". Adding 1 makes 0 change too, which
    // doubling alone would not.
    double v = ru.toDouble(t, &number);
    if (!number) v = t.toDouble(&number);
    QString next;
    if (number)
      next = QString::number(v * 2 + 1, 'g', 12)
                 .replace(QLatin1Char('.'),
                          t.contains(QLatin1Char(',')) ? QStringLiteral(",") : QStringLiteral("."));
    else
      next = t.isEmpty() ? QStringLiteral("1") : t + QStringLiteral("1");
    e->setText(next);
    // setText does not emit textEdited, so a window that notes edits through that signal would
    // miss the change.
    emit e->textEdited(next);
    ++changed;
  }
  for (QAbstractSpinBox* b : window->findChildren<QAbstractSpinBox*>()) {
    if (!editable(b) || b->isReadOnly()) continue;
    b->stepBy(1);
    ++changed;
  }
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    if (!editable(c) || c->count() < 2) continue;
    // Wraps round: with 3 entries, index 2 goes to 0. An index of -1, nothing chosen, also goes to
    // 0.
    c->setCurrentIndex((c->currentIndex() + 1) % c->count());
    ++changed;
  }
  for (QCheckBox* c : window->findChildren<QCheckBox*>()) {
    if (!editable(c)) continue;
    c->click();
    ++changed;
  }
  for (QAbstractSlider* sl : window->findChildren<QAbstractSlider*>()) {
    // Scroll bars are sliders by class but only move a view, so they hold no value to apply.
    if (!editable(sl) || qobject_cast<QScrollBar*>(sl)) continue;
    // A slider at its maximum steps down, as a step up would change nothing. triggerAction also
    // emits actionTriggered, as a user's step does and setValue does not.
    sl->triggerAction(sl->value() < sl->maximum() ? QAbstractSlider::SliderSingleStepAdd
                                                  : QAbstractSlider::SliderSingleStepSub);
    ++changed;
  }
  return changed;
}

const char* Walker::LeftOutReason(CommandId id, bool before) const {
  // Null means the command is run, and without a rule none is left out. `before` tells the rule
  // which of the two rounds of commands is asking.
  return leftOut_.command ? leftOut_.command(id, before) : nullptr;
}

}  // namespace routewalk
