// The commands that edit or convert the record in memory (pop-up menu "Сигнал", Setup menu, the
// S/V/A buttons): questions through the dialog seam, busy pointer, then the refresh step.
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
