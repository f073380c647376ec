// The signal view's commands.
#pragma once

// Serves View > "Сигнал" (F5) and the layouts' signal view: frmViewSignal
// opens, or is activated when it is open. The view options of the pop-up
// menu "Сигнал" are the main window's. Called once at start, after the main
// window's commands.
void InstallSignalViewCommands();
