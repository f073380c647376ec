// The command registry: the table's shape (names, parents, shortcuts, radio
// groups, toolbars), the actions it creates, how commands are served and
// the gate every route passes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modResponsive.h"
#include "model/modGlobal.h"

namespace {

QString Str(const char* s) { return QString::fromUtf8(s); }

bool IsSeparatorRow(const CommandDef& d) {
  return d.kind == CommandKind::Separator || (d.flags & kCmdSeparator) != 0;
}

// The rows of one toolbar, in table order.
std::vector<const CommandDef*> Toolbar(const char* name) {
  std::vector<const CommandDef*> v;
  for (const CommandDef& d : CommandTable())
    if (d.kind == CommandKind::Button && Str(d.parent) == Str(name)) v.push_back(&d);
  return v;
}

}  // namespace

TEST(CommandTable, EveryNameOnceAndEveryIdOneRow) {
  QSet<QString> objectNames;
  std::vector<int> rowsOfId(kCommandCount, 0);
  for (const CommandDef& d : CommandTable()) {
    if (d.kind == CommandKind::Separator) {
      EXPECT_EQ(d.id, kCommandCount);
      continue;
    }
    ASSERT_GE(d.id, 0);
    ASSERT_LT(d.id, kCommandCount);
    if (d.kind != CommandKind::Element) ++rowsOfId[d.id];
    const QString name = CommandObjectName(d);
    if (!*d.name) {
      // Only a toolbar's keyless separators go without a name.
      EXPECT_EQ(d.kind, CommandKind::Button);
      EXPECT_TRUE(d.flags & kCmdSeparator);
      continue;
    }
    EXPECT_FALSE(objectNames.contains(name)) << name.toStdString();
    objectNames.insert(name);
    if (d.kind != CommandKind::Element) {
      EXPECT_EQ(CommandByName(Str(d.name)), d.id) << d.name;
    } else {
      EXPECT_EQ(name, Str(d.name) + QLatin1Char('_') + QString::number(d.index));
    }
  }
  for (int id = 0; id < kCommandCount; ++id) EXPECT_EQ(rowsOfId[id], 1) << "id " << id;
  EXPECT_EQ(CommandByName(QString()), kCommandCount);
  EXPECT_EQ(CommandByName(QStringLiteral("mnuNoSuchCommand")), kCommandCount);
  EXPECT_EQ(CommandByName(QStringLiteral("record")), kCommandCount);  // keys are case-sensitive
}

TEST(CommandTable, EveryParentExistsBeforeItsChildren) {
  QSet<QString> menus;
  const QSet<QString> toolbars{QStringLiteral("ToolbarMain"), QStringLiteral("ToolbarChannels")};
  const auto& t = CommandTable();
  for (std::size_t r = 0; r < t.size(); ++r) {
    const CommandDef& d = t[r];
    const QString parent = Str(d.parent);
    switch (d.kind) {
      case CommandKind::Menu:
        // Bar menus and pop-up menus have no parent; a submenu's menu comes first.
        if (d.flags & kCmdPopup) {
          EXPECT_TRUE(parent.isEmpty()) << d.name;
        } else if (!parent.isEmpty()) {
          EXPECT_TRUE(menus.contains(parent)) << d.name;
        }
        menus.insert(Str(d.name));
        break;
      case CommandKind::Item:
      case CommandKind::Array:
      case CommandKind::Separator:
        EXPECT_TRUE(menus.contains(parent)) << d.name << " in '" << d.parent << "'";
        break;
      case CommandKind::Element: {
        // Elements follow their array (or a sibling) at once and sit in its menu.
        ASSERT_GT(r, 0u);
        const CommandDef& before = t[r - 1];
        EXPECT_TRUE(before.kind == CommandKind::Array || before.kind == CommandKind::Element) << d.name;
        EXPECT_EQ(before.id, d.id) << d.name;
        EXPECT_STREQ(before.parent, d.parent);
        if (before.kind == CommandKind::Element) {
          EXPECT_LT(before.index, d.index) << d.name;
        }
        EXPECT_TRUE(menus.contains(parent));
        break;
      }
      case CommandKind::Button:
        EXPECT_TRUE(toolbars.contains(parent)) << d.name;
        break;
    }
  }
}

TEST(CommandTable, MenuBarAndPopupMenus) {
  QStringList bar, popups;
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Menu || *d.parent) continue;
    ((d.flags & kCmdPopup) ? popups : bar) << Str(d.name) + QLatin1Char('=') + Str(d.caption);
  }
  EXPECT_EQ(bar, QStringList({"mnuFile=Файл", "mnuView=Вид", "mnuReport=Отчет", "mnuSetup=Настройка",
                              "mnuService=Сервис", "mnuPlugin=Плагин", "mnuWindow=Окно", "mnuHelp=?"}));
  EXPECT_EQ(popups, QStringList({"mnuSignal=Сигнал", "mnuSpectr=Спектр", "mnuSpectrum=Каскад спектров",
                                 "mnuTraectoria=Траектория", "mnuFormaRotorDiagrams=Диаграмма формы ротора",
                                 "mnuFormaRotorS=Форма ротора", "mnuFormaRotorSpectrs=Спектр формы ротора",
                                 "mnuParameters=Параметры", "mnuTable=Таблица"}));
}

TEST(CommandTable, ShortcutsUniqueAndParsed) {
  std::map<QString, QString> seen;
  for (const CommandDef& d : CommandTable()) {
    if (!*d.shortcut) continue;
    EXPECT_TRUE(d.kind == CommandKind::Item || d.kind == CommandKind::Element) << d.name;
    const QKeySequence k(Str(d.shortcut));
    // The text is a valid single key combination, written as Qt writes it.
    EXPECT_EQ(k.count(), 1) << d.shortcut;
    EXPECT_EQ(k.toString(QKeySequence::PortableText), Str(d.shortcut));
    EXPECT_EQ(Action(d.id, d.index)->shortcut(), k) << d.name;
    const auto [it, fresh] = seen.emplace(Str(d.shortcut), CommandObjectName(d));
    EXPECT_TRUE(fresh) << d.shortcut << " on " << it->second.toStdString() << " and " << d.name;
  }
  EXPECT_EQ(seen.size(), 29u);
}

TEST(CommandTable, ActionsCarryTheirRows) {
  for (const CommandDef& d : CommandTable()) {
    if (d.kind == CommandKind::Separator || d.kind == CommandKind::Array) continue;
    QAction* a = Action(d.id, d.index);
    ASSERT_NE(a, nullptr) << d.name;
    EXPECT_EQ(a->objectName(), CommandObjectName(d));
    EXPECT_EQ(FindCommand(d.id, d.index), &d);
    EXPECT_EQ(a->isSeparator(), IsSeparatorRow(d)) << d.name;
    EXPECT_EQ(a->isVisible(), (d.flags & kCmdHidden) == 0) << d.name;
    if (IsSeparatorRow(d)) continue;
    if (d.kind == CommandKind::Button) {
      if (*d.caption) {
        EXPECT_EQ(a->toolTip(), Str(d.caption)) << d.name;
      }
    } else {
      EXPECT_EQ(a->text(), Str(d.caption)) << d.name;
    }
    EXPECT_EQ(a->isCheckable(), (d.flags & kCmdCheckable) != 0) << d.name;
    // A check mark is stored only by a checkable command, with both halves of its key.
    EXPECT_EQ(*d.section == 0, *d.key == 0) << d.name;
    if (*d.key) {
      EXPECT_TRUE(d.flags & kCmdCheckable) << d.name;
    }
  }
  // An array's id with an element's index finds that element.
  EXPECT_EQ(Action(mnuViewChannel, 7)->objectName(), QStringLiteral("mnuViewChannel_7"));
  EXPECT_EQ(Action(mnuViewChannel, 0), nullptr);
  EXPECT_EQ(Action(mnuViewChannel, 33), nullptr);
  EXPECT_EQ(ArrayActions(mnuViewChannel).size(), 32u);
  EXPECT_EQ(ArrayActions(mnuSpectrGarmonicaN).size(), 21u);
  EXPECT_EQ(ArrayActions(mnuFileRecentFile).size(), 9u);
}

// A few rows of each kind against the program's texts.
TEST(CommandTable, SpotRows) {
  struct Row {
    const char* name;
    int index;
    const char* parent;
    const char* caption;
    const char* shortcut;
    bool checkable;
    const char* section;
    const char* key;
  };
  const Row rows[] = {
      {"mnuFileRecord", -1, "mnuFile", "Пуск измерений", "F9", true, "", ""},
      {"mnuFileOpen", -1, "mnuFile", "Открыть ...", "Ctrl+O", false, "", ""},
      {"mnuFileCopy", -1, "mnuFile", "Копировать", "Ctrl+C", false, "", ""},
      {"mnuFileFiles", -1, "mnuFile", "Файлы", "", true, "Config", "ViewFiles"},
      {"mnuViewTraectoia", -1, "mnuView", "Траектория", "F8", false, "", ""},
      {"mnuViewFormaRotorSpectr", -1, "mnuView", "Спектр формы ротора", "Ctrl+F7", false, "", ""},
      {"mnuViewToolbarChannels", -1, "mnuView", "Панель каналов", "", true, "Config", "ViewToolbarChannels"},
      {"mnuViewImposition", -1, "mnuView", "Наложение сигналов", "", true, "Config", "Imposition"},
      {"mnuViewChannel", 32, "mnuViewChannels", "Канал №32", "", true, "Channel", "Active32"},
      {"mnuViewBlockMinus", -1, "mnuViewBlock", "Уменьшить", "", false, "", ""},
      {"mnuViewStyle", 9, "mnuViewStyles", "Таблица + Сигнал", "Shift+F11", true, "Config", "ViewStyle"},
      {"mnuViewColorBack", 5, "mnuViewColorsBack", "Случайный", "Ctrl+A", true, "Config", "ColorBackKitSel"},
      {"mnuReportPattern", -1, "mnuReport", "По шаблону", "", false, "", ""},
      {"mnuSetupNoiseDown", -1, "mnuSetup", "Шумоподавление", "Ctrl+F12", false, "", ""},
      {"mnuHelpADC", -1, "mnuService", "Информация АЦП", "", false, "", ""},
      {"mnuWindowArrange", 1, "mnuWindow", "Мозаика (горизонталь)", "", false, "", ""},
      {"mnuSignalScaleX", -1, "mnuSignal", "Шкала \u0425", "", true, "Signal", "ScaleX"},  // Cyrillic Х
      {"mnuSignalScaleYall", -1, "mnuSignalScaleY", "Все каналы", "", true, "Signal", "ScaleYall"},
      {"mnuSignalCursor", 1, "mnuSignalCursors", "Привязанный", "", true, "Signal", "Cursor"},
      {"mnuSpectrGarmonicaN", 0, "mnuSpectrGarmonica", "Нет", "", true, "Spectr", "ViewGarmonic"},
      {"mnuSpectrGarmonicaN", 20, "mnuSpectrGarmonica", "20", "", true, "Spectr", "ViewGarmonic"},
      {"mnuSpectrEvaluation", 3, "mnuSpectrEvaluations", "Лобовые части обмотки статора", "", true, "Spectr",
       "Evaluation"},
      {"mnuSpectrumViewType", 0, "mnuSpectrumViewTypes", "Гистограма", "", true, "Spectrum",
       "SpectrumViewType"},
      {"mnuTraectoriaOtmetchick", -1, "mnuTraectoria", "Срабатывания отметчика", "", true, "Traectoria",
       "TraectoriaOtmetchick"},
      {"mnuDiagramaViewScale_GOST", -1, "mnuDiagramaViewScale", "ГОСТ", "", true, "FormaRotor", "Dopusk"},
      {"mnuFormaView", 0, "mnuFormaRotorS", "Прямоугольная", "", true, "FormaRotor", "FormaView"},
      {"mnuSpectrFormsValue", -1, "mnuFormaRotorSpectrs", "Значения", "", true, "FormaRotor",
       "SpectrFormsValue"},
      {"mnuTableViewCol", 0, "mnuTableView", "C\u0442олбец1", "", true, "", ""},  // a Latin C first
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.index));
    const CommandId id = CommandByName(Str(r.name));
    ASSERT_NE(id, kCommandCount);
    const CommandDef* d = FindCommand(id, r.index);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->parent, r.parent);
    EXPECT_EQ(Str(d->caption), Str(r.caption));
    EXPECT_STREQ(d->shortcut, r.shortcut);
    EXPECT_EQ((d->flags & kCmdCheckable) != 0, r.checkable);
    EXPECT_STREQ(d->section, r.section);
    EXPECT_STREQ(d->key, r.key);
    QAction* a = Action(id, r.index);
    EXPECT_EQ(a->text(), Str(r.caption));
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), Str(r.shortcut));
  }
}

TEST(CommandTable, StartStates) {
  // Disabled from the start, whatever serves them.
  for (const CommandId id : {mnuViewStatusFile, mnuSignalDelete, mnuSignalSmoothly, mnuSignalZero,
                             mnuSignalMemory, mnuSignalPaste, mnuSignalRemarkAdd, mnuSignalRemarkClear}) {
    EXPECT_TRUE(FindCommand(id)->flags & kCmdDisabled) << FindCommand(id)->name;
    EXPECT_FALSE(Enabled(id));
  }
  EXPECT_FALSE(Enabled(mnuTableView));  // opened by the table once it has columns
  EXPECT_TRUE(Enabled(mnuSignalRemark));
  // The recent files and their separator wait for the list.
  for (QAction* a : ArrayActions(mnuFileRecentFile)) EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(Action(mnuFileLineRecent)->isVisible());
  EXPECT_TRUE(Action(mnuFileLineRecent)->isSeparator());
  EXPECT_TRUE(Action(mnuSignalRemarkLine1)->isSeparator());
  EXPECT_TRUE(Action(mnuTableLine)->isSeparator());
  // The table's columns are all switched on.
  EXPECT_EQ(ArrayActions(mnuTableViewCol).size(), 11u);
  for (QAction* a : ArrayActions(mnuTableViewCol)) EXPECT_TRUE(a->isChecked());
  // No other check mark is set before the settings are loaded.
  for (const CommandDef& d : CommandTable()) {
    if (d.id == mnuTableViewCol || d.kind == CommandKind::Separator || d.kind == CommandKind::Array) continue;
    EXPECT_FALSE((d.flags & kCmdChecked) || Action(d.id, d.index)->isChecked()) << d.name;
  }
}

TEST(CommandTable, RadioGroupsConsistent) {
  // A group is either all elements of one array or two or more items of one menu.
  std::map<QString, std::vector<const CommandDef*>> groups;
  for (const CommandDef& d : CommandTable())
    if (*d.group) groups[Str(d.group)].push_back(&d);
  ASSERT_FALSE(groups.empty());
  for (const auto& [name, members] : groups) {
    SCOPED_TRACE(name.toStdString());
    const CommandDef* first = members.front();
    for (const CommandDef* m : members) {
      EXPECT_TRUE(m->flags & kCmdCheckable) << m->name;
      EXPECT_EQ(m->kind, first->kind);
      EXPECT_STREQ(m->parent, first->parent);
      // One store section; an array stores its checked index under one key,
      // items of a group may keep a key each.
      EXPECT_STREQ(m->section, first->section);
      if (m->kind == CommandKind::Element) {
        EXPECT_STREQ(m->key, first->key);
      }
    }
    if (first->kind == CommandKind::Element) {
      EXPECT_EQ(Str(first->name), name);  // named by its array
      EXPECT_EQ(members.size(), ArrayActions(first->id).size());
    } else {
      EXPECT_EQ(first->kind, CommandKind::Item);
      EXPECT_GE(members.size(), 2u);
    }
  }
  // Arrays are radio all through or not at all.
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Element) continue;
    const CommandDef* first = FindCommand(d.id);
    EXPECT_STREQ(d.group, first->group) << d.name;
    EXPECT_EQ(d.flags & kCmdCheckable, first->flags & kCmdCheckable) << d.name;
  }
  EXPECT_EQ(groups.size(), 14u);
  EXPECT_TRUE(groups.count(QStringLiteral("mnuViewStyle")));
  EXPECT_FALSE(groups.count(QStringLiteral("mnuViewChannel")));  // several channels may be shown
}

TEST(CommandTable, SetRadioLeavesOneOrNone) {
  // Every group: choosing each member leaves exactly that one; a choice
  // outside the group leaves none.
  std::map<QString, std::vector<const CommandDef*>> groups;
  for (const CommandDef& d : CommandTable())
    if (*d.group) groups[Str(d.group)].push_back(&d);
  const auto checkedOf = [](const std::vector<const CommandDef*>& members) {
    std::vector<QString> on;
    for (const CommandDef* m : members)
      if (Checked(m->id, m->index)) on.push_back(CommandObjectName(*m));
    return on;
  };
  for (const auto& [name, members] : groups) {
    SCOPED_TRACE(name.toStdString());
    for (const CommandDef* m : members) {
      SetRadio(m->id, m->index);
      EXPECT_EQ(checkedOf(members), std::vector<QString>{CommandObjectName(*m)});
      if (m->kind == CommandKind::Element) {
        EXPECT_EQ(CheckedIndex(m->id), m->index);
      }
    }
    const CommandDef* first = members.front();
    SetRadio(first->id, first->kind == CommandKind::Element ? 99 : 0);
    EXPECT_TRUE(checkedOf(members).empty());
    if (first->kind == CommandKind::Element) {
      EXPECT_EQ(CheckedIndex(first->id), -1);
    }
  }
  // A group leaves the items of other groups alone: the two tolerance menus
  // are separate groups.
  SetRadio(mnuFormaViewScale_GOST);
  SetRadio(mnuDiagramaViewScale_STO);
  EXPECT_TRUE(Checked(mnuFormaViewScale_GOST));
  EXPECT_TRUE(Checked(mnuDiagramaViewScale_STO));
  SetRadio(mnuFormaViewScale_STO);
  EXPECT_FALSE(Checked(mnuFormaViewScale_GOST));
  EXPECT_TRUE(Checked(mnuFormaViewScale_STO));
  EXPECT_TRUE(Checked(mnuDiagramaViewScale_STO));
  for (const CommandId id :
       {mnuFormaViewScale_STO, mnuFormaViewScale_GOST, mnuDiagramaViewScale_STO, mnuDiagramaViewScale_GOST})
    SetChecked(id, false);
}

TEST(CommandTable, MainToolbarInDesignOrder) {
  const auto tb = Toolbar("ToolbarMain");
  ASSERT_EQ(tb.size(), 49u);
  // Keys by position (1-based); "|" a keyless separator.
  const QStringList keys =
      QStringLiteral(
          "| Record | Open Save | Copy | BlockFirst BlockPrevious Block1 Block2 Block3 "
          "BlockNext BlockLast Block4 BlockMin BlockMinus Block5 Block6 BlockPlus "
          "BlockMax Block7 Signal Spectr Spectrum Traectoria FormaRotor FormaRotorDiagram "
          "FormaRotorSpectr Parameters Table | S V A SeparatorSVA Object SetupRecord "
          "ProbeFreq Filtr | ADC | WinCascade WinHorizont WinVertical WinClose |")
          .split(QLatin1Char(' '));
  ASSERT_EQ(keys.size(), 49);
  const QSet<QString> keyedSeparators{"Block4", "Block7", "SeparatorSVA"};
  const QSet<QString> spacers{"Block1", "Block2", "Block3", "Block5", "Block6"};
  for (int i = 0; i < 49; ++i) {
    const CommandDef& d = *tb[static_cast<std::size_t>(i)];
    SCOPED_TRACE("position " + std::to_string(i + 1));
    const QString key = keys[i] == QLatin1String("|") ? QString() : keys[i];
    EXPECT_EQ(Str(d.name), key);
    const bool separator = key.isEmpty() || keyedSeparators.contains(key);
    EXPECT_EQ((d.flags & kCmdSeparator) != 0, separator);
    EXPECT_EQ((d.flags & kCmdSpacer) != 0, spacers.contains(key));
    EXPECT_EQ((d.flags & kCmdCheckable) != 0, key == QLatin1String("Record"));
    if (!key.isEmpty()) {
      EXPECT_EQ(Str(FindCommand(d.id) ? FindCommand(d.id)->name : ""), key);
      EXPECT_EQ(Action(d.id)->objectName(), key);
    }
    const bool hasTip = !separator && !spacers.contains(key);
    EXPECT_EQ(*d.caption != 0, hasTip);
  }
  EXPECT_EQ(Action(tbFormaRotorDiagram)->toolTip(), QStringLiteral("Диаграмма формы ротора  (Ctrl + F6)"));
  EXPECT_EQ(Action(tbSetupRecord)->toolTip(), QStringLiteral("Установка записи (F4)"));
  EXPECT_EQ(CommandByName(QStringLiteral("WinHorizont")), tbWinHorizont);
}

TEST(CommandTable, ChannelToolbarButtonAtPositionChannelPlusThree) {
  const auto tb = Toolbar("ToolbarChannels");
  ASSERT_EQ(tb.size(), 40u);
  for (int ch = 1; ch <= 32; ++ch) {
    const CommandDef& d = *tb[static_cast<std::size_t>(ch + 3 - 1)];
    EXPECT_EQ(Str(d.name), QStringLiteral("Ch%1").arg(ch));
    EXPECT_TRUE(d.flags & kCmdCheckable);
  }
  const std::map<int, const char*> fixed{{2, "Setup"}, {37, "Imposition"}, {39, "Scan"}};
  for (const int sep : {1, 3, 36, 38, 40})
    EXPECT_TRUE(tb[static_cast<std::size_t>(sep - 1)]->flags & kCmdSeparator);
  for (const auto& [pos, key] : fixed) EXPECT_STREQ(tb[static_cast<std::size_t>(pos - 1)]->name, key);
  EXPECT_EQ(Action(tbSetup)->toolTip(), QStringLiteral("Настройка каналов (F2)"));
  EXPECT_TRUE(Action(tbScan)->isCheckable());
}

TEST(CommandServing, UnservedIsDisabledUntilServed) {
  // Nothing in this test program serves these commands.
  EXPECT_FALSE(Served(mnuServiceLineka));
  EXPECT_FALSE(Enabled(mnuServiceLineka));
  int runs = 0;
  Trigger(mnuServiceLineka);  // disabled: nothing runs, nothing breaks
  OnCommand(mnuServiceLineka, [&runs] { ++runs; });
  EXPECT_TRUE(Served(mnuServiceLineka));
  EXPECT_TRUE(Enabled(mnuServiceLineka));
  Trigger(mnuServiceLineka);
  EXPECT_EQ(runs, 1);
  // A click on the action is the same.
  Action(mnuServiceLineka)->trigger();
  EXPECT_EQ(runs, 2);
  // Disabled again, it does not run: neither as a click nor through the
  // dispatch that the status bar, the pop-up items and the timers use.
  SetEnabled(mnuServiceLineka, false);
  Trigger(mnuServiceLineka);
  RunCommand(mnuServiceLineka);
  EXPECT_EQ(runs, 2);
  SetEnabled(mnuServiceLineka, true);
  RunCommand(mnuServiceLineka);
  EXPECT_EQ(runs, 3);
  SetEnabled(mnuServiceLineka, false);
  // A second handler replaces the first.
  int other = 0;
  SetEnabled(mnuServiceLineka, true);
  OnCommand(mnuServiceLineka, [&other] { ++other; });
  Trigger(mnuServiceLineka);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(other, 1);
}

TEST(CommandServing, ArrayHandlerGetsTheIndex) {
  for (QAction* a : ArrayActions(mnuWindowArrange)) EXPECT_FALSE(a->isEnabled());
  std::vector<int> got;
  OnCommandIndex(mnuWindowArrange, [&got](int i) { got.push_back(i); });
  for (QAction* a : ArrayActions(mnuWindowArrange)) EXPECT_TRUE(a->isEnabled());
  Trigger(mnuWindowArrange, 2);
  Trigger(mnuWindowArrange, 0);
  Action(mnuWindowArrange, 1)->trigger();
  Trigger(mnuWindowArrange, 7);  // no such element
  EXPECT_EQ(got, (std::vector<int>{2, 0, 1}));
}

TEST(CommandServing, StartsDisabledStaysDisabledWhenServed) {
  int runs = 0;
  OnCommand(mnuSignalPaste, [&runs] { ++runs; });
  EXPECT_FALSE(Enabled(mnuSignalPaste));
  Trigger(mnuSignalPaste);
  EXPECT_EQ(runs, 0);
  SetEnabled(mnuSignalPaste, true);  // the signal view, once a selection exists
  Trigger(mnuSignalPaste);
  EXPECT_EQ(runs, 1);
}

// ---- The gate ----------------------------------------------------------------------

namespace {

// The ways the program is busy, each with how a test puts it on and off.
struct BusyCase {
  const char* name;
  std::function<void()> on, off;
  bool busy;  // the timer route waits
};

std::vector<BusyCase> BusyCases(QDialog& modal, std::optional<BusySequence>& sequence) {
  return {
      {"a sequence that turns the event loop", [&sequence] { sequence.emplace(); },
       [&sequence] { sequence.reset(); }, true},
      {"a stop asked for", [] { RecordingActive = 1; }, [] { RecordingActive = 0; }, true},
      {"a report", [] { ReportActive = true; }, [] { ReportActive = false; }, true},
      {"the wait window", [] { WaitLoaded = true; }, [] { WaitLoaded = false; }, true},
      {"a modal window",
       [&modal] {
         modal.setModal(true);
         modal.show();
       },
       [&modal] { modal.hide(); }, true},
      {"the notice window", [] { WarningLoaded = true; }, [] { WarningLoaded = false; }, true},
      // A measurement's sensor warnings stay up while it runs: the channel
      // scan goes on under them.
      {"the notice window over a measurement",
       [] {
         SetChecked(mnuFileRecord, true);
         RecordingActive = 1;
         WarningLoaded = true;
       },
       [] {
         SetChecked(mnuFileRecord, false);
         RecordingActive = 0;
         WarningLoaded = false;
       },
       false},
  };
}

}  // namespace

TEST(CommandGate, EachBusyStateHoldsTimersBackAndTheCloseRequest) {
  QDialog modal;
  std::optional<BusySequence> sequence;
  for (const BusyCase& c : BusyCases(modal, sequence)) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ProgramBusy());
    c.on();
    EXPECT_EQ(ProgramBusy(), c.busy);
    EXPECT_EQ(RouteOpen(CommandRoute::Timer), !c.busy);
    EXPECT_TRUE(RouteOpen(CommandRoute::User));
    // A measurement or anything busy keeps the main window open.
    EXPECT_TRUE(MeasurementOrWorkUnderWay());
    c.off();
    EXPECT_FALSE(ProgramBusy());
    EXPECT_FALSE(MeasurementOrWorkUnderWay());
  }
}

// Routes x (disabled, busy, free) -> ran or not, for each way into the
// dispatch: a procedure call, a click, an element of an array and a step
// that no item carries.
TEST(CommandGate, RoutesByState) {
  enum class State { Disabled, Busy, Free };
  const struct {
    CommandRoute route;
    State state;
    bool runs;
  } cases[] = {
      {CommandRoute::User, State::Disabled, false}, {CommandRoute::User, State::Busy, true},
      {CommandRoute::User, State::Free, true},      {CommandRoute::Timer, State::Disabled, false},
      {CommandRoute::Timer, State::Busy, false},    {CommandRoute::Timer, State::Free, true},
  };
  int runs = 0;
  std::vector<int> indices;
  OnCommand(mnuServiceLineka, [&runs] { ++runs; });
  OnCommandIndex(mnuWindowArrange, [&indices](int i) { indices.push_back(i); });
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "timer " << (c.route == CommandRoute::Timer) << " state " << static_cast<int>(c.state));
    runs = 0;
    indices.clear();
    int steps = 0;
    SetEnabled(mnuServiceLineka, c.state != State::Disabled);
    SetEnabled(mnuWindowArrange, c.state != State::Disabled, 1);
    std::optional<BusySequence> busy;
    if (c.state == State::Busy) busy.emplace();
    EXPECT_EQ(RunCommand(mnuServiceLineka, -1, c.route), c.runs);
    EXPECT_EQ(Trigger(mnuServiceLineka, -1, c.route), c.runs);
    EXPECT_EQ(RunCommand(mnuWindowArrange, 1, c.route), c.runs);
    EXPECT_EQ(runs, c.runs ? 2 : 0);
    EXPECT_EQ(indices, c.runs ? std::vector<int>{1} : std::vector<int>{});
    // A step without an item has no enabled state: only the route counts.
    const bool stepRuns = c.state != State::Busy || c.route == CommandRoute::User;
    EXPECT_EQ(RunCommand(c.route, [&steps] { ++steps; }), stepRuns);
    EXPECT_EQ(steps, stepRuns ? 1 : 0);
  }
  SetEnabled(mnuServiceLineka, true);
  SetEnabled(mnuWindowArrange, true, 1);
}

// A command whose row says it changes the record is greyed by the gate
// while anything holds the record (a report, a measurement, the stationary
// mode), its status tip and tool tip saying which holder; no route runs it
// meanwhile. A command without the mark runs. When the hold ends it is as
// its owner last asked.
TEST(CommandGate, ACommandThatChangesTheRecordIsGreyedWhileTheRecordIsHeld) {
  CreateCommands();
  int changes = 0, others = 0;
  OnCommand(mnuFileExport, [&changes] { ++changes; });
  OnCommandIndex(mnuFileRecentFile, [&changes](int) { ++changes; });
  OnCommand(mnuServiceLineka, [&others] { ++others; });
  Action(mnuFileRecentFile, 2)->setVisible(true);  // a listed file
  SetEnabled(mnuFileRecentFile, true, 2);
  const struct {
    const char* name;
    const char* says;
  } holders[] = {{"a report", "Идет формирование отчета"},
                 {"a measurement", "Идет измерение:"},
                 {"the stationary mode", "Идет измерение в стационарном режиме"}};
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    dialogs::Script::ClearShown();
    changes = others = 0;
    {
      std::optional<HoldRecord> hold;
      if (Str(h.name) == "a report")
        hold.emplace(RecordHolder::Report, QString());
      else if (Str(h.name) == "the stationary mode")
        hold.emplace(RecordHolder::StationaryMode, QString());
      else
        SetChecked(mnuFileRecord, true);
      for (QAction* a : {Action(mnuFileExport), Action(mnuFileRecentFile, 2), Action(mnuFileImport)}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->statusTip().startsWith(Str(h.says))) << a->statusTip().toStdString();
        EXPECT_EQ(a->toolTip(), a->statusTip());
      }
      // Asked for again by its owner (a refresh of the menus): still greyed.
      SetEnabled(mnuFileExport, true);
      EXPECT_FALSE(Enabled(mnuFileExport));
      EXPECT_FALSE(RunCommand(mnuFileExport));
      EXPECT_FALSE(Trigger(mnuFileExport));
      EXPECT_FALSE(RunCommand(mnuFileRecentFile, 2));
      EXPECT_TRUE(Trigger(mnuServiceLineka));
      EXPECT_EQ(changes, 0);
      EXPECT_EQ(others, 1);
      SetChecked(mnuFileRecord, false);
    }
    EXPECT_TRUE(Enabled(mnuFileExport));
    EXPECT_TRUE(Action(mnuFileExport)->statusTip().isEmpty());
    EXPECT_TRUE(RunCommand(mnuFileExport));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  }
  // Reached all the same (greyed after the route looked), the gate refuses
  // it with the hold's box.
  {
    dialogs::Script::ClearShown();
    changes = 0;
    QAction* a = Action(mnuFileExport);
    ASSERT_TRUE(a->isEnabled());
    const HoldRecord report(RecordHolder::Report, QString());
    a->setEnabled(true);  // as a route that looked before the hold
    a->trigger();
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_TRUE(dialogs::Script::ShownDialogs().front().text.startsWith(Str("Идет формирование отчета")));
  }
  // The holder's own open passes once; what comes after it meets the hold,
  // and no pass opens anything but the open dispatch.
  {
    const HoldRecord report(RecordHolder::Report, QString());
    dialogs::Script::ClearShown();
    {
      const HolderOpens own(RecordHolder::Report);
      EXPECT_TRUE(RefuseRecordChange(Str("Экспорт")));
      EXPECT_FALSE(RefuseRecordOpen(Str("Открыть")));
      EXPECT_TRUE(RefuseRecordOpen(Str("Открыть")));
    }
    EXPECT_TRUE(RefuseRecordOpen(Str("Открыть")));
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 3u);
  }
  // A pass of a holder that does not hold the record serves nobody.
  {
    SetChecked(mnuFileRecord, true);
    dialogs::Script::ClearShown();
    {
      const HolderOpens report(RecordHolder::Report);
      EXPECT_TRUE(RefuseRecordOpen(Str("Открыть")));
    }
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_TRUE(dialogs::Script::ShownDialogs().front().text.startsWith(Str("Идет измерение:")));
    SetChecked(mnuFileRecord, false);
  }
  OnCommand(mnuFileExport, {});
  OnCommandIndex(mnuFileRecentFile, {});
  OnCommand(mnuServiceLineka, {});
  Action(mnuFileRecentFile, 2)->setVisible(false);
}

// One holder at a time: while one holds the record (a report, the
// stationary mode, a measurement) the start of any other is refused with
// the one refusal box, and nothing is taken; when it gives the record back
// the next may take it.
TEST(RecordHolderState, OneHolderAtATime) {
  CreateCommands();
  const auto boxes = [] { return static_cast<int>(dialogs::Script::ShownDialogs().size()); };
  dialogs::Script::ClearShown();
  EXPECT_EQ(CurrentRecordHolder(), RecordHolder::None);
  {
    const HoldRecord report(RecordHolder::Report, Str("Отчет"));
    ASSERT_TRUE(report.Taken());
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::Report);
    const HoldRecord stationary(RecordHolder::StationaryMode, Str("Стационарный режим"));
    EXPECT_FALSE(stationary.Taken());
    EXPECT_TRUE(RefuseMeasurementStart(Str("Пуск измерений")));
    const HoldRecord second(RecordHolder::Report, Str("Отчет"));
    EXPECT_FALSE(second.Taken());
    EXPECT_EQ(boxes(), 3);
    for (const dialogs::Shown& b : dialogs::Script::ShownDialogs())
      EXPECT_TRUE(b.text.startsWith(Str("Идет формирование отчета: "))) << b.text.toStdString();
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::Report);
  }
  EXPECT_EQ(CurrentRecordHolder(), RecordHolder::None);
  dialogs::Script::ClearShown();
  {
    const HoldRecord stationary(RecordHolder::StationaryMode, Str("Стационарный режим"));
    ASSERT_TRUE(stationary.Taken());
    EXPECT_TRUE(RecordFieldsHeld());
    EXPECT_FALSE(RecordFieldsHeld(HeldBy::Report));
    EXPECT_TRUE(RefuseMeasurementStart(Str("Пуск измерений")));
    const HoldRecord report(RecordHolder::Report, Str("Отчет"));
    EXPECT_FALSE(report.Taken());
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::StationaryMode);
    EXPECT_EQ(boxes(), 2);
  }
  dialogs::Script::ClearShown();
  SetChecked(mnuFileRecord, true);
  {
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::Measurement);
    EXPECT_FALSE(RefuseMeasurementStart(Str("Пуск измерений")));  // its own stop
    const HoldRecord report(RecordHolder::Report, Str("Отчет"));
    const HoldRecord stationary(RecordHolder::StationaryMode, QString());
    EXPECT_FALSE(report.Taken());
    EXPECT_FALSE(stationary.Taken());
    EXPECT_EQ(boxes(), 1);  // the second refusal asked for no box
  }
  SetChecked(mnuFileRecord, false);
  EXPECT_EQ(CurrentRecordHolder(), RecordHolder::None);
}
