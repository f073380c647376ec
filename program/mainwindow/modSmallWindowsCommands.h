// The main window's small windows: the record date editor.
#pragma once

// Fills the slot through which the status bar's date panel opens the
// record date editor. Called once at start, after the main window's
// commands.
void InstallSmallWindowsCommands();
