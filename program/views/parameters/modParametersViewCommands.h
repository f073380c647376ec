// The commands of the parameters page and the parameter table: View >
// "Параметры" and "Таблица" (and their toolbar keys) open or activate the
// windows; the pop-up items "Копировать" of mnuParameters and mnuTable copy
// the open window's text. The table's column switches (mnuTableViewCol) are
// the main window's and reach the table through its refresh hook.
#pragma once

void InstallParametersViewCommands();
