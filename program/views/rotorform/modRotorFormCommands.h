// The rotor-form windows in the main window's menus: View > "Форма ротора",
// "Диаграмма формы ротора", "Спектр формы ротора" (Ctrl+F5..F7, also the
// toolbar and the layouts), the pop-up items "Консоль" and "Спицы".
#pragma once

void InstallRotorFormCommands();

// The pop-up items: the console report, and the spokes dialog.
void mnuFormaConsole_Click();
void mnuFormRotorSpica_Click();
