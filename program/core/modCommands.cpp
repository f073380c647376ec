#include "core/modCommands.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <array>
#include <memory>

#include "core/RecordHold.h"
#include "core/modDialogs.h"
#include "core/modResponsive.h"

namespace {

const CommandDef kTable[] = {
#define KV_MENU(name, parent, caption, flags) \
  {CommandKind::Menu, name, #name, parent, -1, caption, "", flags, "", "", ""},
#define KV_ITEM(name, parent, caption, shortcut, flags, group, section, key) \
  {CommandKind::Item, name, #name, parent, -1, caption, shortcut, flags, group, section, key},
#define KV_ARRAY(name, parent) {CommandKind::Array, name, #name, parent, -1, "", "", 0, "", "", ""},
#define KV_ELEM(name, index, caption, shortcut, flags, group, section, key) \
  {CommandKind::Element, name, #name, "", index, caption, shortcut, flags, group, section, key},
#define KV_SEP(parent) {CommandKind::Separator, kCommandCount, "", parent, -1, "", "", 0, "", "", ""},
#define KV_BUTTON(id, key, toolbar, tooltip, flags, group) \
  {CommandKind::Button, id, key, toolbar, -1, tooltip, "", flags, group, "", ""},
#include "core/CommandTable.def"
#undef KV_MENU
#undef KV_ITEM
#undef KV_ARRAY
#undef KV_ELEM
#undef KV_SEP
#undef KV_BUTTON
};

struct Registry {
  std::vector<CommandDef> table;
  // Row of each id (an array: its own row); rows of each array's elements.
  std::array<int, kCommandCount> row{};
  std::array<std::vector<int>, kCommandCount> elements;
  QHash<QString, CommandId> byName;
  // Items of each radio group that is not an array.
  QHash<QString, std::vector<CommandId>> groups;
  // Created on demand.
  std::unique_ptr<QObject> owner;
  std::vector<QPointer<QAction>> actions;  // by row
  // What the command's owner last asked for its enabled state (by row);
  // the gate greys it while the record is held (HeldGreys).
  std::vector<char> wanted;
  // Why its owner keeps it greyed, when it said, and whether the gate's
  // reason stands in its tips now (by row).
  std::vector<QString> why;
  std::vector<char> tipped;
  std::array<std::function<void()>, kCommandCount> handler;
  std::array<std::function<void(int)>, kCommandCount> indexHandler;

  Registry() : table(std::begin(kTable), std::end(kTable)) {
    row.fill(-1);
    for (int r = 0; r < static_cast<int>(table.size()); ++r) {
      CommandDef& d = table[static_cast<std::size_t>(r)];
      if (d.kind == CommandKind::Separator) continue;
      if (d.kind == CommandKind::Element) {
        // Elements follow their array and belong to its menu.
        const int a = row[d.id];
        if (a >= 0) d.parent = table[static_cast<std::size_t>(a)].parent;
        elements[d.id].push_back(r);
        continue;
      }
      row[d.id] = r;
      if (*d.name) byName.insert(QString::fromUtf8(d.name), d.id);
      if (*d.group && d.kind == CommandKind::Item) groups[QString::fromUtf8(d.group)].push_back(d.id);
    }
  }
};

Registry& Reg() {
  static Registry r;
  return r;
}

int RowOf(CommandId id, int index) {
  Registry& g = Reg();
  if (id < 0 || id >= kCommandCount) return -1;
  const int r = g.row[id];
  if (r < 0) return -1;
  if (g.table[static_cast<std::size_t>(r)].kind != CommandKind::Array) return index < 0 ? r : -1;
  for (const int e : g.elements[id])
    if (g.table[static_cast<std::size_t>(e)].index == index) return e;
  return -1;
}

QAction* ActionAt(int r) {
  if (r < 0) return nullptr;
  CreateCommands();
  return Reg().actions[static_cast<std::size_t>(r)];
}

bool StartsDisabled(const CommandDef& d) { return (d.flags & kCmdDisabled) != 0; }

// A command the hold concerns, greyed by the gate while anything holds the
// record.
bool HeldGreys(const CommandDef& d) {
  return (d.flags & (kCmdChangesRecord | kCmdIdleOnly)) != 0 && CurrentRecordHolder() != RecordHolder::None;
}

// The tips a command shows while nothing greys it for the hold.
void RestoreTips(QAction* a, const CommandDef& d) {
  a->setStatusTip(QString());
  a->setToolTip(d.kind == CommandKind::Button ? QString::fromUtf8(d.caption) : QString());
}

// Puts a row's action into the state its owner asked for, greyed while the
// hold concerns it; a greyed command says why in its status tip and tool
// tip: the hold's reason, else the one its owner gave.
void ApplyEnabled(int r) {
  Registry& g = Reg();
  const auto row = static_cast<std::size_t>(r);
  QAction* a = g.actions[row];
  if (!a) return;
  const CommandDef& d = g.table[row];
  const bool held = HeldGreys(d);
  const bool wanted = g.wanted[row] != 0;
  a->setEnabled(wanted && !held);
  const QString why = held ? HeldCommandReason() : !wanted ? g.why[row] : QString();
  if (!why.isEmpty()) {
    a->setStatusTip(why);
    a->setToolTip(why);
    g.tipped[row] = 1;
  } else if (g.tipped[row]) {
    RestoreTips(a, d);
    g.tipped[row] = 0;
  }
}

// The holder changed: every command the hold concerns follows.
void ApplyHold(RecordHolder) {
  Registry& g = Reg();
  for (std::size_t r = 0; r < g.table.size(); ++r)
    if ((g.table[r].flags & (kCmdChangesRecord | kCmdIdleOnly)) != 0) ApplyEnabled(static_cast<int>(r));
}

void Want(int r, bool enabled) {
  if (r < 0) return;
  Reg().wanted[static_cast<std::size_t>(r)] = enabled ? 1 : 0;
  ApplyEnabled(r);
}

void (*gBeforeCommand)() = nullptr;

// The title of a command's refusal box: its caption without the dots of a
// dialog, or its menu's caption for an item that has none of its own.
QString RefusalTitle(const CommandDef& d) {
  QString title = QString::fromUtf8(d.caption);
  title.remove(QStringLiteral("...")).remove(QLatin1Char('&'));
  title = title.trimmed();
  if (title.isEmpty() && *d.parent)
    if (const CommandDef* menu = FindCommand(CommandByName(QString::fromUtf8(d.parent))))
      title = QString::fromUtf8(menu->caption);
  return title;
}

// A command that changes the record meets the hold on it first.
bool HoldRefuses(CommandId id, int index) {
  const CommandDef* d = FindCommand(id, index);
  return d && (d->flags & kCmdChangesRecord) != 0 && RefuseRecordChange(RefusalTitle(*d));
}

// While a question or a modal window is up, nothing from outside it
// replaces the record, starts a holder or closes a window: the command
// that would is refused (the tray icon's menu pops up over a modal box).
bool QuestionRefuses(CommandId id, int index) {
  const CommandDef* d = FindCommand(id, index);
  if (!d) return false;
  const bool marked = (d->flags & (kCmdChangesRecord | kCmdIdleOnly)) != 0 ||
                      ((d->flags & kCmdStartsHolder) != 0 && CurrentRecordHolder() == RecordHolder::None);
  return marked && dialogs::RefuseWhileQuestionUp(RefusalTitle(*d));
}

void Run(CommandId id, int index) {
  if (HoldRefuses(id, index) || QuestionRefuses(id, index)) return;
  if (gBeforeCommand) gBeforeCommand();
  Registry& g = Reg();
  if (g.indexHandler[id])
    g.indexHandler[id](index);
  else if (g.handler[id])
    g.handler[id]();
}

void MarkServed(CommandId id) {
  Registry& g = Reg();
  CreateCommands();
  const int r = g.row[id];
  if (r < 0) return;
  const CommandDef& d = g.table[static_cast<std::size_t>(r)];
  if (d.kind == CommandKind::Array) {
    for (const int e : g.elements[id])
      if (!StartsDisabled(g.table[static_cast<std::size_t>(e)])) Want(e, true);
  } else if (!StartsDisabled(d)) {
    Want(r, true);
  }
}

}  // namespace

const std::vector<CommandDef>& CommandTable() { return Reg().table; }

void SetBeforeCommand(void (*before)()) { gBeforeCommand = before; }

const CommandDef* FindCommand(CommandId id, int index) {
  int r = RowOf(id, index);
  if (r < 0 && index < 0 && id >= 0 && id < kCommandCount && !Reg().elements[id].empty())
    r = Reg().elements[id].front();
  return r < 0 ? nullptr : &Reg().table[static_cast<std::size_t>(r)];
}

CommandId CommandByName(const QString& name) { return Reg().byName.value(name, kCommandCount); }

QString CommandObjectName(const CommandDef& def) {
  QString n = QString::fromUtf8(def.name);
  if (def.kind == CommandKind::Element) n += QLatin1Char('_') + QString::number(def.index);
  return n;
}

void CreateCommands() {
  Registry& g = Reg();
  if (g.owner) return;
  g.owner = std::make_unique<QObject>();
  g.owner->setObjectName(QStringLiteral("Commands"));
  g.actions.resize(g.table.size());
  g.wanted.assign(g.table.size(), 0);
  g.why.assign(g.table.size(), QString());
  g.tipped.assign(g.table.size(), 0);
  for (std::size_t r = 0; r < g.table.size(); ++r) {
    const CommandDef& d = g.table[r];
    auto* a = new QAction(g.owner.get());
    a->setObjectName(CommandObjectName(d));
    g.actions[r] = a;
    a->setVisible((d.flags & kCmdHidden) == 0);
    if (d.kind == CommandKind::Separator || (d.flags & kCmdSeparator)) {
      a->setSeparator(true);
      continue;
    }
    const QString caption = QString::fromUtf8(d.caption);
    if (d.kind == CommandKind::Button) {
      a->setToolTip(caption);
      a->setIconText(caption);
    } else {
      a->setText(caption);
    }
    if (*d.shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut)));
    a->setCheckable((d.flags & kCmdCheckable) != 0);
    a->setChecked((d.flags & kCmdChecked) != 0);
    // Menus are open from the start; a command waits for what serves it.
    g.wanted[r] = d.kind == CommandKind::Menu && !StartsDisabled(d) ? 1 : 0;
    ApplyEnabled(static_cast<int>(r));
    if (d.kind == CommandKind::Item || d.kind == CommandKind::Element || d.kind == CommandKind::Button) {
      const CommandId id = d.id;
      const int index = d.index;
      QObject::connect(a, &QAction::triggered, g.owner.get(), [id, index] { Run(id, index); });
    }
  }
  // "Is the program busy" (modResponsive.h) reads whether a measurement
  // runs, as the mark of "Пуск измерений" stands.
  if (QAction* mark = Action(mnuFileRecord)) {
    NoteMeasurementMark(mark->isChecked());
    QObject::connect(mark, &QAction::toggled, g.owner.get(), [](bool set) {
      NoteMeasurementMark(set);
      NoteRecordHolderMayHaveChanged();
    });
  }
  OnRecordHolderChanged(ApplyHold);
  ApplyHold(CurrentRecordHolder());
}

QAction* Action(CommandId id, int index) { return ActionAt(RowOf(id, index)); }

std::vector<QAction*> ArrayActions(CommandId id) {
  std::vector<QAction*> v;
  if (id < 0 || id >= kCommandCount) return v;
  for (const int e : Reg().elements[id]) v.push_back(ActionAt(e));
  return v;
}

bool Checked(CommandId id, int index) {
  QAction* a = Action(id, index);
  return a && a->isChecked();
}

void SetChecked(CommandId id, bool checked, int index) {
  if (QAction* a = Action(id, index)) a->setChecked(checked);
}

void SetRadio(CommandId id, int index) {
  for (QAction* a : ArrayActions(id)) a->setChecked(false);
  if (const CommandDef* d = FindCommand(id); d && d->kind == CommandKind::Item && *d->group)
    for (const CommandId other : Reg().groups.value(QString::fromUtf8(d->group))) SetChecked(other, false);
  if (QAction* a = Action(id, index)) a->setChecked(true);
}

int CheckedIndex(CommandId id) {
  if (id < 0 || id >= kCommandCount) return -1;
  for (const int e : Reg().elements[id])
    if (ActionAt(e)->isChecked()) return Reg().table[static_cast<std::size_t>(e)].index;
  return -1;
}

bool Enabled(CommandId id, int index) {
  QAction* a = Action(id, index);
  return a && a->isEnabled();
}

void SetEnabled(CommandId id, bool enabled, int index) {
  if (id >= 0 && id < kCommandCount && enabled && !Served(id)) {
    const CommandDef* d = FindCommand(id);
    if (d && d->kind != CommandKind::Menu) enabled = false;
  }
  if (index < 0 && id >= 0 && id < kCommandCount && !Reg().elements[id].empty()) {
    CreateCommands();
    for (const int e : Reg().elements[id]) Want(e, enabled);
    return;
  }
  if (Action(id, index)) Want(RowOf(id, index), enabled);
}

void SetEnabledWhy(CommandId id, bool enabled, const QString& why, int index) {
  if (id < 0 || id >= kCommandCount) return;
  CreateCommands();
  Registry& g = Reg();
  if (index < 0 && !g.elements[id].empty()) {
    for (const int e : g.elements[id]) g.why[static_cast<std::size_t>(e)] = why;
  } else {
    const int r = RowOf(id, index);
    if (r < 0) return;
    g.why[static_cast<std::size_t>(r)] = why;
  }
  SetEnabled(id, enabled, index);
}

void OnCommand(CommandId id, std::function<void()> handler) {
  if (id < 0 || id >= kCommandCount) return;
  Reg().indexHandler[id] = nullptr;
  Reg().handler[id] = std::move(handler);
  MarkServed(id);
}

void OnCommandIndex(CommandId id, std::function<void(int)> handler) {
  if (id < 0 || id >= kCommandCount) return;
  Reg().handler[id] = nullptr;
  Reg().indexHandler[id] = std::move(handler);
  MarkServed(id);
}

bool Served(CommandId id) {
  if (id < 0 || id >= kCommandCount) return false;
  return static_cast<bool>(Reg().handler[id]) || static_cast<bool>(Reg().indexHandler[id]);
}

bool RouteOpen(CommandRoute route) { return route == CommandRoute::User || !ProgramBusy(); }

bool Trigger(CommandId id, int index, CommandRoute route) {
  QAction* a = Action(id, index);
  if (!a || !a->isEnabled() || !Served(id) || !RouteOpen(route)) return false;
  a->trigger();
  return true;
}

bool RunCommand(CommandId id, int index, CommandRoute route) {
  QAction* a = Action(id, index);
  if (!Served(id) || !a || !a->isEnabled() || !RouteOpen(route)) return false;
  Run(id, index);
  return true;
}

bool RunCommand(CommandRoute route, const std::function<void()>& work) {
  if (!work || !RouteOpen(route)) return false;
  work();
  return true;
}
