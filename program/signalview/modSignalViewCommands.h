// The signal view's commands.
#pragma once

// Serves View > "Сигнал" (F5) and the layouts' signal view (opens or activates frmViewSignal).
// Called once at start, after the main window's commands.
void InstallSignalViewCommands();
