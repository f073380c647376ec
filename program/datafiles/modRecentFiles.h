// The data files used last (modRecentList.h) opened from their numbered
// items of the File menu, and the file that a second start of the program
// hands over through Config|PathFileToOpen.
#pragma once

#include <QString>

#include "datafiles/modRecentList.h"

// A recent item: the unsaved-data question where it applies, then the file
// opened when it is still there, else "Файл по указанному Вами пути
// отсутствует." (the entry stays).
void mnuFileRecentFile_Click(int index);

// One look for a handed-over file (the main window calls it every second).
// A handed-over path is taken out of the store at every tick, busy or not,
// and waits in a queue of the program's; a second path handed over while
// the first is being opened waits behind it. While the command gate holds
// a timer back (ProgramBusy: a sequence that turns the event loop, a
// report, the wait window, a modal dialog, the notice window), or while a
// handed-over file is being opened, the queue waits for a later tick; an
// idle tick opens the waiting paths one after the other, in the order
// they were handed over. During a measurement (from its start to the end of
// its stop) the paths wait the same way and open after the stop. A path
// that is not
// absolute, not an existing regular file or not of a kind the open
// dispatch reads is dropped with a line in the log; any other is opened
// after the unsaved-data question where it applies (No, the default, keeps
// the record and drops the path with a line in the log) and after the setup
// windows and the file properties are closed.
void TimerFileOpen_Timer();
// When the program ends: every path still waiting to be opened (in the
// queue, or in the store not taken yet) is dropped with a line in the log.
void DropHandedOverPaths();
// Why a handed-over path is not opened (for the log), empty when it is fine.
QString HandedOverPathProblem(const QString& path);
