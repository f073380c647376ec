// The opening of a data file dropped onto the main window or a view.
// User-interface thread only.
#pragma once

#include <QStringList>

class QMimeData;

// A drop onto the main window or a view: while a measurement or a report
// holds the record it is refused with the hold's box (RecordHold.h); else
// two or more files give the notice
// "Невозможно загрузить больше одного файла!"; one file that exists (a
// regular file, its path made absolute) is opened through the open dispatch
// after the unsaved-data question where that applies; anything else is
// ignored.
void OpenDroppedFile(const QMimeData* data);
void OpenDroppedFile(const QStringList& paths);
