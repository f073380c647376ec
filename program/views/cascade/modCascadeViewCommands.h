// The cascade window's commands: View > "Каскад спектров" (F7), the toolbar key and the layouts
// open or activate frmViewSpectrum; its pop-up items reach it through the refresh hooks.
#pragma once

void InstallCascadeViewCommands();
