// The rotor-form windows in the main window's menus (View > Ctrl+F5..F7, toolbar, layouts) and the
// pop-up items "Консоль" and "Спицы".
#pragma once

void InstallRotorFormCommands();

// The pop-up items: the console report, and the spokes dialog.
void mnuFormaConsole_Click();
void mnuFormRotorSpica_Click();
