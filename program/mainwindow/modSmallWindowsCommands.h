// The main window's small windows: the tip of the day, the about box, the
// licence, the help text, the record date editor and the variables window.
#pragma once

// Serves Help > "Совет дня", "Лицензионное соглашение" and "О программе"
// (after the module probe), and fills the slots through which the load
// step, the tray icon, the status bar's date panel and the settings dialogs
// open these windows. Called once at start, after the main window's
// commands.
void InstallSmallWindowsCommands();

// The program's help (F1 in the main window): the help window "Помощь"
// over the main window, with the program's keys as the tip of the day
// lists them.
void ShowProgramHelp();
