// The commands that edit or convert the record in memory: the pop-up menu
// "Сигнал" (cut, bridge, zero, remember, paste, shift, zoom to the
// selection, copy of the values, parameter channel), the Setup menu
// (smoothing, noise reduction, effective-signal cut-out) and the main
// toolbar's S, V and A buttons. Each asks its questions through the dialog
// seam, shows the busy pointer while it works (restored on every way out)
// and ends with the refresh step; the edits themselves are modSignalEdit.h.
#pragma once

#include <QString>

// Serves the commands above. Called once at start, after the main window's
// and the signal view's commands.
void InstallSignalEditCommands();

// Pop-up menu "Сигнал".
void mnuSignalDelete_Click();
void mnuSignalSmoothly_Click();
void mnuSignalZero_Click();
void mnuSignalMemory_Click();
void mnuSignalPaste_Click();
void mnuSignalShift_Click();
void mnuSignalMaxView_Click();
void mnuSignalCopyData_Click();
void mnuSignalParameters_Click();

// Setup menu.
void mnuSetupMedium_Click();
void mnuSetupNoiseDown_Click();
void mnuSetupReAccount_Click();

// The S, V and A buttons: the active channel to displacement ("S"),
// velocity ("V") or acceleration ("A").
void ConvertVibroSignal(const QString& key);
