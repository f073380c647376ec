// The File menu: the open dispatch through which every data file enters the
// program (OpenFile), and the commands Open, Save, Export and Copy. All on
// the user-interface thread.
#pragma once

#include <QString>

#include "core/modResponsive.h"

// The kind of a data file: the last three characters of the path in lower
// case ("klv", "zen", "dor", "wav"; anything else is no data file).
QString FileKind(const QString& path);
// True for the kinds the open dispatch reads.
bool IsDataFileKind(const QString& kind);

// While a measurement or a report holds the record (RecordHold.h), refused
// with the hold's box, PathFileData naming the record's file again: only
// the report's own reads pass (HolderOpens), so any route that hands a
// path here is refused by default. Otherwise:
// Opens the file named by PathFileData by its kind, puts it at the top of
// the recent list and logs it first; then phase marks, the double copy of
// the samples, the whole record in view without a selection, the menus,
// toolbars, overlay mode and window layout of the file, the folder of the
// file dialogs, the configuration saved, and the refresh step. Asks nothing.
// A file of an unknown kind gets "Файл неизвестного формата"; a file that
// its reader refuses (message shown) leaves the record, the views and the
// settings as they were, and PathFileData names again the file that holds
// the record (RecordFilePath). True when the file was loaded. `readTurn`:
// what the event loop delivers while a data file's samples are read
// (OpenDataFile).
bool OpenFile(EventTurn readTurn = EventTurn::WithoutUserInput);

// How an open ends: all of it before it returns, or (File > "Открыть ...")
// in pieces, one a turn of the event loop, each short: the command reads
// the file, swaps the record and its labels and closes the views; then the
// views of the file's layout open one a turn and are arranged, the settings
// are stored, and the refresh step runs in its pieces. The main window
// paints nothing from the command to the step's end, so the engineer sees
// the previous record whole until the new one is whole.
enum class OpenEnd { Now, InTurns };
bool OpenFile(EventTurn readTurn, OpenEnd end);

// The record in memory is the file that RecordFilePath names, read by the
// data file reader alone (the report wizard's first file): the rest of an
// open (as OpenFile after its read, all of it now) makes it that file's on
// screen too. Nothing when the record names no file.
void ShowRecordOfItsFile();
// True while the record in memory is the one the last whole open left
// (OpenFile or ShowRecordOfItsFile; RecordIdentity unchanged since).
bool RecordOpenedWhole();

// Runs now whatever an open left to the event loop (nothing when none
// did). Every command runs it first (SetBeforeCommand), and so do every
// open and the main window's close, before their own work.
void FinishOpen();
// True while an open's pieces wait in the event loop.
bool OpenPending();

// After an edit of a continuous recording read from its file that its file
// cannot take (a channel switched on that the recording does not hold):
// tells the user, in a box titled `title`, that the edit stays in memory
// only. Nothing for any other record.
void SayEditStaysInMemory(const QString& title);

// File > "Открыть ...": the unsaved-data question where it applies, then
// the open dialog and the dispatch.
void mnuFileOpen_Click();
// File > "Сохранить ...": a continuous recording's block in its file gets
// the file's header rewritten in place (the record saved once every edit
// reached the file; what stays in memory is said in one box); any other
// record, a continuous recording's block that no file holds included, is
// saved through the save dialog into a .klv file (an existing one replaced
// only after the question, and only once the new one is complete). A file
// the engineer may not write (WriteRefusal) is refused with its reason
// before the question; a header rewrite into a file replaced, cut or
// changed since the record was read from it is refused with a box.
// DataSave becomes True only on success.
void mnuFileSave_Click();
// File > "Экспорт": the record in memory as a WAVE file (.wav) chosen in
// the export dialog. PathFileData keeps naming the record's own file.
void mnuFileExport_Click();
// File > "Копировать" (and the views' "Копировать" items): the active
// view's picture with the product stamp on the clipboard.
void mnuFileCopy_Click();

// The start of the file dialogs of Open (kind empty: the file named by
// InitDirOpen itself) and of Save and Export (kind "klv" or "wav": that
// name with the command's extension): the folder of InitDirOpen with the
// name preset when that file exists, else the folder alone.
QString FileDialogStart(const QString& kind = QString());
// The path with ".<kind>" appended unless its kind is already `kind`.
QString WithKind(const QString& path, const QString& kind);

// The file list (frmViewFiles), which stands above the file commands, hands
// in what it does when a file was opened while it is shown: it moves to the
// file's folder.
void SetFileListFollow(void (*follow)());
