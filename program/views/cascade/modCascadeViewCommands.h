// The cascade window's commands: View > "Каскад спектров" (F7) and the
// toolbar key "Spectrum" open or activate frmViewSpectrum, as do the
// layouts that hold it. The items of its pop-up menu "Каскад спектров" are
// the main window's; they reach the window through the refresh hooks.
#pragma once

void InstallCascadeViewCommands();
