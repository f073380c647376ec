// The spectrum view's commands: View > "Спектр" (F6) and the toolbar key
// "Spectr" open or activate frmViewSpectr, as do the layouts that hold it.
// The pop-up menu "Спектр" is the main window's; its items reach the
// window through the refresh hooks.
#pragma once

void InstallSpectrumViewCommands();
