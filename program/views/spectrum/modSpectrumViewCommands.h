// The spectrum view's commands: View > "Спектр" (F6), the toolbar key and the layouts open or
// activate frmViewSpectr; its pop-up items reach it through the refresh hooks.
#pragma once

void InstallSpectrumViewCommands();
