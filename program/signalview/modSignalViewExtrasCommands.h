// The commands and services of the signal view's extras: the remark items
// of the pop-up menu "Сигнал" ("Выноска" > "Вставить", "Удалить",
// "Настройка"), View > "Маркеры", the channel legend (shown by "Окно
// каналов", the overlay mode and the signal view) and the channel line
// settings dialog (opened by the channel setup's colour boxes). Called once
// at start, after the main window's commands.
#pragma once

void InstallSignalViewExtrasCommands();

// The remark items' handlers: on the open signal view, nothing without one.
void mnuSignalRemarkAdd_Click();
void mnuSignalRemarkClear_Click();
void mnuSignalRemarkSetup_Click();
