// A greyed command says why where the engineer points at it in a menu, as
// its toolbar button does. Interface thread only.
#pragma once

class QMdiSubWindow;
class QWidget;

// Every menu of `window`: the menu bar's titles and every QMenu under the
// window, however deep (the views' pop-ups and the tray's menu among them,
// and menus made later) shows its items' tool tips, and the pointer resting on a
// greyed item or title that carries a status tip (the command gate's
// reason) sends that tip to `window` as a status tip event (QStatusTipEvent),
// cleared again as the pointer leaves it or the menu closes. The window
// shows status tips on its status line.
void ShowReasonsInMenus(QWidget* window);

// A child window's own system menu (its "Восстановить", "Переместить",
// "Размер", "Свернуть", "Развернуть", which Qt greys by the window's state)
// says why an item is greyed, following each change of the state.
void ShowReasonsInSystemMenu(QMdiSubWindow* sub);
