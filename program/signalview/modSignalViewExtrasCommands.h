// The commands and services of the signal view's extras: remark items, View > "Маркеры", the
// channel legend and the line settings dialog; registered once at start, after the main window's.
#pragma once

void InstallSignalViewExtrasCommands();

// The remark items' handlers: on the open signal view, nothing without one.
void mnuSignalRemarkAdd_Click();
void mnuSignalRemarkClear_Click();
void mnuSignalRemarkSetup_Click();
