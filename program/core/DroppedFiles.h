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

// While a modal window is up (a question, a window that holds the program)
// the toolkit refuses a drag over every window behind it before any of them
// sees it; the modal window itself takes a dropped data file and hands it to
// OpenDroppedFile, which refuses it with the one refusal box, rather than
// ignoring it. A part of it that takes drops of its own (a text field)
// keeps them. For the whole program; a second call does nothing.
void RefuseDropsOnModalWindows();
