// The commands of the data-file subsystem installed into the command
// registry.
#pragma once

// Serves the File menu (open, save, import, export, copy, file list,
// properties, recent files), the views' "Копировать" items, the block
// navigation of the View menu and the toolbar, and fills the procedures the
// main window calls (the recent items, the hand-over poll, the file list at
// start-up). Called once at start, after InstallMainWindowCommands, on the
// user-interface thread.
void InstallDatafilesCommands();
