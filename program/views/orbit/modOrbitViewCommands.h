// The orbit view's commands: View > "Траектория" (F8), the toolbar key and the layouts open or
// activate frmViewTraectoria; its pop-up items reach it through the refresh hooks.
#pragma once

void InstallOrbitViewCommands();
