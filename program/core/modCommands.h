// The command registry: every menu item, pop-up item and toolbar button of
// the program, one table (CommandTable.def), one QAction each.
//
// A command is named by its control name (mnuFileRecord) and its QAction
// carries that name as object name; an element of a control array is named
// name_index (mnuViewColorBack_3). Toolbar buttons are named by their key
// (Record, Open, BlockFirst), their ids by tb + key (tbRecord).
//
// The main window builds its menus and toolbars from the table; a menu's
// action carries its QMenu (Action(mnuSignal)->menu<QMenu*>()). Subsystems
// serve their commands (OnCommand) at start; a command nobody serves stays
// disabled. Check marks other code reads as shared state (mnuFileRecord, the
// pop-up menus' view options) are read with Checked(). Interface thread only.
// Radio groups are kept by hand (SetRadio) and may have no item checked.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QAction;

// One id per command: menus, items, control arrays (one id for the whole
// array) and toolbar buttons.
enum CommandId : int {
#define KV_MENU(name, parent, caption, flags) name,
#define KV_ITEM(name, parent, caption, shortcut, flags, group, section, key) name,
#define KV_ARRAY(name, parent) name,
#define KV_ELEM(name, index, caption, shortcut, flags, group, section, key)
#define KV_SEP(parent)
#define KV_BUTTON(id, key, toolbar, tooltip, flags, group) id,
#include "core/CommandTable.def"
#undef KV_MENU
#undef KV_ITEM
#undef KV_ARRAY
#undef KV_ELEM
#undef KV_SEP
#undef KV_BUTTON
  kCommandCount
};

enum class CommandKind { Menu, Item, Array, Element, Separator, Button };

// Flags of a table entry.
enum CommandFlag : int {
  kCmdNone = 0,
  kCmdCheckable = 1,  // carries a check mark (a pressed state for a button)
  kCmdPopup = 2,      // a menu: one of the views' pop-up menus, never on the menu bar
  kCmdSpacer = 4,     // a button: an empty spacer without picture or action
  kCmdSeparator = 8,  // a separator: a button (keyed or not) or a named menu line
  kCmdDisabled = 16,  // starts disabled (whatever serves it)
  kCmdHidden = 32,    // starts hidden
  kCmdChecked = 64,   // starts checked
  // changes the record in memory or opens or writes a data file: refused by
  // the gate while a measurement or a report holds the record
  kCmdChangesRecord = 128,
  // runs only while nothing holds the record: greyed by the gate meanwhile
  // (as a kCmdChangesRecord command is)
  kCmdIdleOnly = 256,
  // starts a holder of the record when nothing holds it (its stop is not
  // one): refused, as the two marks above are, while a question is up
  kCmdStartsHolder = 512,
};

// One row of the table, in table order.
struct CommandDef {
  CommandKind kind;
  CommandId id;          // the array's id for its elements; kCommandCount for separators
  const char* name;      // control name or button key
  const char* parent;    // menu or toolbar name; "" for the menu bar and the pop-up menus
  int index;             // element index; -1 otherwise
  const char* caption;   // caption, or a button's tool tip
  const char* shortcut;  // "F9", "Ctrl+F5", "" for none
  int flags;             // CommandFlag bits
  const char* group;     // radio group, "" for none
  const char* section;   // store section of the check mark, "" for none
  const char* key;       // store key of the check mark
};

// What runs before every command a menu item, a button or a key runs
// (nothing until one is handed in; the data files' layer hands in the end of
// an open whose last parts wait in the event loop).
void SetBeforeCommand(void (*before)());

// The table.
const std::vector<CommandDef>& CommandTable();
// The row of a command (the array's first element for an array id with an
// index), or nullptr.
const CommandDef* FindCommand(CommandId id, int index = -1);
// The id of a control name or button key, kCommandCount when unknown (also
// for the empty key of a keyless separator).
CommandId CommandByName(const QString& name);

// Creates every QAction (once; later calls do nothing). Called by the main
// window before it builds its menus, and by any code that asks for an action
// before that.
void CreateCommands();

// The action of a command (an array's element by index). Never nullptr for
// an id of the table; an unknown element index gives nullptr.
QAction* Action(CommandId id, int index = -1);
// Every element of an array, by index order.
std::vector<QAction*> ArrayActions(CommandId id);

// The check mark.
bool Checked(CommandId id, int index = -1);
void SetChecked(CommandId id, bool checked, int index = -1);
// Checks element `index` of an array and unchecks the others; an index that
// is no element leaves all unchecked. For an item of a radio group (index
// -1) it checks the item and unchecks the other items of its group.
void SetRadio(CommandId id, int index = -1);
// The checked element of an array, -1 when none.
int CheckedIndex(CommandId id);

bool Enabled(CommandId id, int index = -1);
// Enables or disables a command; a command nobody serves stays disabled
// (menus have no handler and follow the call). While anything holds the
// record (RecordHold.h) a command marked kCmdChangesRecord or kCmdIdleOnly
// stays greyed, its status tip and tool tip saying which holder holds the
// record; when the hold ends it takes the state last asked for here.
void SetEnabled(CommandId id, bool enabled, int index = -1);
// SetEnabled with the reason the command is greyed while its owner keeps it
// so (the active channel's type does not serve it): its status tip and tool
// tip say `why` while it is greyed and nothing holds the record (the hold's
// reason comes first); enabled again, or given no reason, its tips are its
// own again. The reason stays with the command until another is given, so a
// later SetEnabled(id, false) says it too. For an array, element `index`
// (every element when -1).
void SetEnabledWhy(CommandId id, bool enabled, const QString& why, int index = -1);

// Connects what a command does. For an array the handler gets the element's
// index. A command becomes enabled when it is served (unless its row says
// it starts disabled). A second handler replaces the first.
void OnCommand(CommandId id, std::function<void()> handler);
void OnCommandIndex(CommandId id, std::function<void(int)> handler);
// True when something serves the command.
bool Served(CommandId id);
// ---- The gate ----------------------------------------------------------------------
// Every route to a command passes one gate: it runs only while served and
// enabled; a timer's route only while the program is not busy (ProgramBusy;
// else the timer's next turn). A kCmdChangesRecord command reached while the
// record is held is refused with the hold's box, by every route; while a
// question or a modal window is up (dialogs::QuestionUp), a command marked
// kCmdChangesRecord or kCmdIdleOnly, and a start of kCmdStartsHolder, is
// refused with the question's box (a timer's route waits). The one call
// past the gate: ReadLastBlockOfRecording (modSolidBlock.h). Reasons:
// docs/design/core.md.
enum class CommandRoute { User, Timer };

// The route's half of the gate: always open to the user, open to a timer
// while the program is not busy.
bool RouteOpen(CommandRoute route);
// Runs the command as a click would (the check mark flips first); for an
// array, element `index`. True when it ran.
bool Trigger(CommandId id, int index = -1, CommandRoute route = CommandRoute::User);
// Runs what serves the command as a procedure call, without touching its
// check mark. True when it ran.
bool RunCommand(CommandId id, int index = -1, CommandRoute route = CommandRoute::User);
// A step that no item carries (the hand-over's open of a file) through the
// route's half of the gate. True when it ran.
bool RunCommand(CommandRoute route, const std::function<void()>& work);

// The object name of a command's action: the name, or name_index.
QString CommandObjectName(const CommandDef& def);
