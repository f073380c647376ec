// The settings store's file operations, through one seam that tests watch
// and make fail. Called by the store's worker (model/SettingsWriter.h).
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

// The stamp of the file `name` (exists false when it cannot be looked at).
FileStamp StatFile(const QByteArray& name);

// The whole file through one descriptor, with the stamp taken before the
// read; a missing file reads as empty with error 0.
struct FileText {
  int error = 0;  // errno of a failed read; 0 also when there is no file
  QByteArray text;
  FileStamp stamp;
  mode_t mode = 0;
};

FileText ReadWhole(const QByteArray& name);

// Writes `text` to a new file beside `name`, syncs it, renames it over
// `name` and syncs the folder. 0, or the errno of the failed step (the old
// file then stays); *stamp: the new file's.
int WriteWhole(const QByteArray& name, const QByteArray& text, const FileText& old, FileStamp* stamp);

// Told before the calling thread waits for the worker (a flush, a look):
// the observer sees it as the operation "wait".
void ObserveWait();

// The folder of a file name ("." for a bare name).
QByteArray FolderOf(const QByteArray& name);

}  // namespace settings_store

// Test seams: the observer is called first, on the calling thread, by
// every operation ("stat", "read", "write", "wait"); a write failure makes
// every write-out fail with that errno (0: none). Any thread.
void SetSettingsFileObserver(std::function<void(const char* operation)> observer);
void SetSettingsWriteFailure(int errnoValue);
