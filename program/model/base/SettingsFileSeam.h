// The settings store's file, through one seam: every look at the file, read
// and write-out passes here, so that a test can see which thread does it and
// make a write-out fail. Only the store's worker (SettingsWriter.h) calls it.
#pragma once

#include <QByteArray>
#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace settings_store {

// Which file a name stood for and when it last changed: another writer's
// file (renamed over ours or written in place) differs in one of them.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StatFile(const QByteArray& name);

// The whole file through one descriptor, with the stamp of the very file
// read (taken before reading: a writer that changes it meanwhile leaves a
// newer stamp, so it is read again). A missing file reads as empty.
struct FileText {
  int error = 0;  // errno of a failed read; 0 also when there is no file
  QByteArray text;
  FileStamp stamp;
  mode_t mode = 0;
};

FileText ReadWhole(const QByteArray& name);

// Writes the text to a new file beside the old one, waits until the disk
// has it, renames it over the old file and syncs the folder: the name
// always stands for a whole store. 0, or the errno of the step that failed
// (the old file is then as it was). *stamp is the new file's, taken before
// the folder is synced.
int WriteWhole(const QByteArray& name, const QByteArray& text, const FileText& old, FileStamp* stamp);

// Told before the calling thread waits for the worker (a flush, a look):
// the observer sees it as the operation "wait".
void ObserveWait();

// The folder of a file name ("." for a bare name).
QByteArray FolderOf(const QByteArray& name);

}  // namespace settings_store

// Seams for tests: every file operation of the store ("stat", "read",
// "write") and every wait for its worker ("wait": a flush, a look at the
// file) calls the observer first, on the thread that does it; a write
// failure set here makes each write-out fail with that errno (0: none), as
// a full disk would (the worker keeps the changes for the next write-out).
void SetSettingsFileObserver(std::function<void(const char* operation)> observer);
void SetSettingsWriteFailure(int errnoValue);
