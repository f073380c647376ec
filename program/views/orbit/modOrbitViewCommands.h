// The orbit view's commands: View > "Траектория" (F8) and the toolbar key
// "Traectoria" open or activate frmViewTraectoria, as do the layouts that
// hold it. The pop-up menu "Траектория" is the main window's; its items
// reach the window through the refresh hooks.
#pragma once

void InstallOrbitViewCommands();
