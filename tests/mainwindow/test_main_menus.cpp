// The main window's menus, built from the command table: the bar, the
// submenus at their rows, separators, control arrays and the pop-up menus
// kept off the bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <memory>

#include "core/modCommands.h"
#include "mainwindow/frmMain.h"

namespace {

QString Str(const char* s) { return QString::fromUtf8(s); }

// What a menu should hold, from the table: for each row whose parent is the
// menu, its action, or nullptr for an unnamed separator.
std::vector<QAction*> ExpectedActions(const QString& menu) {
  std::vector<QAction*> v;
  for (const CommandDef& d : CommandTable()) {
    if (Str(d.parent) != menu) continue;
    switch (d.kind) {
      case CommandKind::Separator:
        v.push_back(nullptr);
        break;
      case CommandKind::Menu:
        if (!(d.flags & kCmdPopup)) v.push_back(Action(d.id));
        break;
      case CommandKind::Item:
      case CommandKind::Element:
        v.push_back(Action(d.id, d.index));
        break;
      case CommandKind::Array:
      case CommandKind::Button:
        break;
    }
  }
  return v;
}

class MainMenus : public ::testing::Test {
 protected:
  void SetUp() override { main = std::make_unique<frmMain>(); }
  void TearDown() override { main.reset(); }
  std::unique_ptr<frmMain> main;
};

}  // namespace

TEST_F(MainMenus, BarHoldsTheEightMenus) {
  QStringList titles;
  for (QAction* a : main->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"Файл", "Вид", "Отчет", "Настройка", "Сервис", "Плагин", "Окно", "?"}));
  // They are the commands' own actions.
  const QList<QAction*> bar = main->menuBar()->actions();
  EXPECT_EQ(std::vector<QAction*>(bar.begin(), bar.end()), ExpectedActions(QString()));
  EXPECT_EQ(main->menuBar()->actions().front(), Action(mnuFile));
}

TEST_F(MainMenus, EveryMenuHoldsItsRowsInOrder) {
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Menu) continue;
    SCOPED_TRACE(d.name);
    auto* m = Action(d.id)->menu<QMenu*>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), Str(d.name));
    EXPECT_EQ(m->menuAction(), Action(d.id));
    const std::vector<QAction*> expected = ExpectedActions(Str(d.name));
    const QList<QAction*> got = m->actions();
    ASSERT_EQ(static_cast<std::size_t>(got.size()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i])
        EXPECT_EQ(got[static_cast<qsizetype>(i)], expected[i]) << "row " << i;
      else
        EXPECT_TRUE(got[static_cast<qsizetype>(i)]->isSeparator()) << "row " << i;
    }
  }
  // Spot checks of the nesting.
  EXPECT_TRUE(Action(mnuViewStyles)->menu<QMenu*>()->actions().contains(Action(mnuViewStyle, 10)));
  EXPECT_TRUE(
      Action(mnuSpectrGarmonica)->menu<QMenu*>()->actions().contains(Action(mnuSpectrGarmonicaN, 20)));
  EXPECT_TRUE(Action(mnuSpectrLinesOrientir)->menu<QMenu*>()->actions().contains(Action(mnuSpectrGarmonica)));
  EXPECT_EQ(Action(mnuView)->menu<QMenu*>()->actions().size(), 24);
  EXPECT_EQ(Action(mnuViewChannels)->menu<QMenu*>()->actions().size(), 32);
}

TEST_F(MainMenus, PopupMenusStayOffTheBar) {
  QList<QAction*> everywhere = main->menuBar()->actions();
  for (const CommandDef& d : CommandTable())
    if (d.kind == CommandKind::Menu && !(d.flags & kCmdPopup))
      everywhere += Action(d.id)->menu<QMenu*>()->actions();
  int popups = 0;
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Menu || !(d.flags & kCmdPopup)) continue;
    ++popups;
    EXPECT_FALSE(everywhere.contains(Action(d.id))) << d.name;
    // The view opens it at the mouse: a menu with its items.
    auto* m = Action(d.id)->menu<QMenu*>();
    ASSERT_NE(m, nullptr) << d.name;
    EXPECT_FALSE(m->actions().isEmpty()) << d.name;
  }
  EXPECT_EQ(popups, 9);
}

TEST_F(MainMenus, CommandStateReachesTheMenus) {
  QMenu* view = Action(mnuView)->menu<QMenu*>();
  QMenu* table = Action(mnuTable)->menu<QMenu*>();
  // The block submenu is hidden and shown through its command: the View
  // menu holds that very action.
  EXPECT_TRUE(view->actions().contains(Action(mnuViewBlock)));
  EXPECT_EQ(Action(mnuViewBlock)->menu<QMenu*>()->menuAction(), Action(mnuViewBlock));
  // The table's column submenu starts closed; the table opens it.
  EXPECT_FALSE(table->actions().at(2)->isEnabled());
  SetEnabled(mnuTableView, true);
  EXPECT_TRUE(table->actions().at(2)->isEnabled());
  SetEnabled(mnuTableView, false);
  // The recent-file items and their separator line are hidden until the list is read.
  QMenu* file = Action(mnuFile)->menu<QMenu*>();
  EXPECT_TRUE(file->actions().contains(Action(mnuFileLineRecent)));
  EXPECT_FALSE(Action(mnuFileLineRecent)->isVisible());
  EXPECT_EQ(file->actions().back(), Action(mnuFileExit));
  // The main window serves Exit.
  EXPECT_TRUE(Served(mnuFileExit));
  EXPECT_TRUE(Enabled(mnuFileExit));
}

TEST(MainMenusRebuilt, ASecondWindowTakesTheMenus) {
  auto first = std::make_unique<frmMain>();
  first.reset();
  // The first window's menus are gone with it; a new window builds its own.
  EXPECT_EQ(Action(mnuFile)->menu<QMenu*>(), nullptr);
  auto second = std::make_unique<frmMain>();
  ASSERT_NE(Action(mnuFile)->menu<QMenu*>(), nullptr);
  EXPECT_EQ(Action(mnuFile)->menu<QMenu*>()->parent(), second.get());
  EXPECT_EQ(second->menuBar()->actions().size(), 8);
}
