// The walk over every route a user has in the running program: every
// command of the command table, and in every window open then every enabled
// button and action, every status panel, the first and last item of every
// list, table and tree, a drop of a data file on every widget that takes
// drops, Enter and Esc; windows a press opens are walked too. Modal dialogs
// run through the dialog seam are walked while they are up and then
// rejected. User-interface thread only.
//
//   routewalk::Walker walker(main, dropFile, leftOut, [&] { main->TrayIcon_Click(Qt::RightButton); });
//   walker.RunEveryCommand(/*before=*/false, /*walk=*/true);
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/modCommands.h"

class QAbstractButton;
class QObject;

namespace routewalk {

// What a walk pressed, for its report.
struct Counts {
  int before = 0;    // commands of the table run before the sequence
  int commands = 0;  // commands of the table run during it
  int windows = 0;   // windows walked
  int buttons = 0;
  int actions = 0;
  int panels = 0;  // status panels clicked or double-clicked
  int items = 0;   // items double-clicked
  int drops = 0;
  int keys = 0;   // Enter and Esc
  int tray = 0;   // items of the tray icon's File menu pressed
  int edits = 0;  // editable values changed before an Apply or OK
  std::set<QString> windowNames;
};

// The counts as one line and the names of the windows walked.
QString Describe(const Counts& c);

// Turns the event loop and deletes what was deleted later.
void Flush();

// A window's object name, or its class name when it has none.
QString WindowName(const QWidget* w);

// Every window a user may reach, as the windows' own form: top-level
// windows other than the main window, its menus and tips, and the main
// window's child windows' forms (not their frames).
std::vector<QWidget*> OpenWindows(QWidget* main);

// What the walk leaves alone, asked of the test that runs it.
struct LeftOut {
  // The reason a command is not run (`before`: before the sequence
  // starts, else while it runs), or nullptr when it is run.
  std::function<const char*(CommandId id, bool before)> command;
  // Whether a window's control is not pressed ("<Enter>" and "<Esc>" name
  // the keys).
  std::function<bool(const QString& window, const QString& control)> control;
};

class Walker {
 public:
  // `main` is the main window; `dropFile` the data file dropped on every
  // widget that takes drops; `trayRightClick` pops the tray icon's File menu
  // up as the icon's right click does.
  Walker(QWidget* main, QString dropFile, LeftOut leftOut, std::function<void()> trayRightClick);

  Counts counts;
  // What the sequence owns, as text; a press after which it reads otherwise
  // is noted with what changed.
  std::function<QString()> watch;
  std::vector<QString> changes;
  std::set<QString> blocking_;  // dialogs run in a loop of their own, outside the dialog seam
  // The sequence's own windows (the wizard's steps while it runs): their
  // buttons are the sequence itself, not a route into it.
  std::set<QString> own;
  // Called with every window as the walk comes to it (a modal one while it
  // is up), before anything in it is pressed.
  std::function<void(QWidget* window, const QString& name)> onWalk;
  // Called with a window before each press in it (a control, a key, a drop,
  // a panel).
  std::function<void(QWidget* window)> beforePress;
  // Called after each press that no other press is under way around (its
  // events turned): waits until what the press started has ended, so that
  // the windows, their panels and the commands' states the walk reads next
  // are the ones the press leaves, however slowly the work behind them runs.
  std::function<void()> settle;
  // The window a press is pressing in now (the innermost), or null.
  QPointer<QWidget> pressing;
  // Whether the walk drives `w` now as a modal dialog run through the
  // dialog seam (the code that showed it owns it).
  bool Driving(const QWidget* w) const;

  // Runs every command of the table, except those left out, each window it
  // opens walked (when `walk`) and left open.
  void RunEveryCommand(bool before, bool walk);
  // Whether the user can reach a command now: a shown menu bar item while
  // the menu bar takes clicks, a pop-up item while the child windows do, a
  // toolbar button while its toolbar is shown and takes clicks.
  bool Reachable(const CommandDef& d) const;
  // A walk of its own from here on: every window is walked again, and what
  // is watched is taken as it is now.
  void Restart();
  // Walks every window open now that this walk did not walk yet.
  void WalkOpenWindows();
  // Walks the main window itself: its status panels, drops, Enter and Esc
  // (its menus and toolbars are the command table's commands).
  void WalkMainWindow();
  // The tray icon's right click: every item of the File menu it pops up
  // that the user can reach (the menu and the item enabled), pressed once;
  // the menu closed afterwards. The menu pops up over any window, a modal
  // one included.
  void WalkTrayFileMenu();

 private:
  struct Opener {
    CommandId id = kCommandCount;
    int index = -1;
  };
  enum class Kind { Enter, Item, Drop, Panel, PanelDouble, Button, Action, Esc };
  struct Target {
    Target(Kind k, QObject* o, int r = 0, QString name = {})
        : kind(k), object(o), row(r), key(std::move(name)) {}
    Kind kind;
    QPointer<QObject> object;
    int row = 0;  // an item's row
    QString key;  // a status panel's key
  };

  const char* LeftOutReason(CommandId id, bool before) const;
  void Look(const QString& route);
  static bool Contains(const std::vector<QPointer<QWidget>>& v, QWidget* w);
  bool Walked(QWidget* w) const { return Contains(walked_, w); }
  std::vector<QPointer<QWidget>> Known() const;
  Opener FindOpener(QWidget* w) const;
  static std::vector<Target> Targets(QWidget* w, bool controls = true);
  static const std::set<QAction*>& CommandActions();
  static QString ControlName(const Target& t);
  void Press(const QString& route, const std::function<bool()>& press, int depth, bool walkModal,
             int* counter);
  void Walk(QWidget* w, int depth, Opener opener);
  void Apply(const Target& t, QWidget* window, int depth);
  static bool AppliesValues(const QAbstractButton* b);
  static int ChangeEditableValues(QWidget* window);

  static constexpr int kMaxDepth = 2;
  static constexpr int kMaxReopen = 40;
  QWidget* main_;
  QString dropFile_;
  LeftOut leftOut_;
  std::function<void()> trayRightClick_;
  std::vector<QPointer<QWidget>> walked_;
  std::vector<QPointer<QWidget>> driving_;  // the modal dialogs driven now
  std::map<QString, Opener> openers_;       // the command that opened each window first
  QTimer watch_;
  int level_ = 0;             // the event loops running as the press began
  int presses_ = 0;           // presses under way
  QString seen_, reference_;  // the watched text after the last press, and as the walk began
};

}  // namespace routewalk
