// The data files used last (modRecentList.h) opened from their numbered
// items of the File menu, and the files that a second start of the program
// hands over through Config|PathFileToOpen. User-interface thread.
#pragma once

#include <QString>

#include "datafiles/modRecentList.h"

// A recent item: the unsaved-data question where it applies, then the file
// opened when it is still there, else "Файл по указанному Вами пути
// отсутствует." (the entry stays).
void mnuFileRecentFile_Click(int index);

// One look for handed-over files (the main window calls it every second):
// a path is taken out of the store at every tick into the program's queue;
// an idle tick (no ProgramBusy, no measurement from its start to the end of
// its stop, no handed-over open under way) opens the queued paths in the
// order they came. A path that is not absolute, not an existing regular
// file or not of a kind the open dispatch reads is dropped with a line in
// the log; any other opens after the unsaved-data question where it
// applies (No, the default, keeps the record and drops the path with a line
// in the log) and after the setup windows and the file properties are
// closed.
void TimerFileOpen_Timer();
// When the program ends: every path still waiting to be opened (in the
// queue, or in the store not taken yet) is dropped with a line in the log.
void DropHandedOverPaths();
// Why a handed-over path is not opened (for the log), empty when it is fine.
QString HandedOverPathProblem(const QString& path);
