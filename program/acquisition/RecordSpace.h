// Where a recording to a file goes and how much room its drive has left (for the start and the
// status window).
#pragma once

#include <QString>
#include <functional>

// The folder a recording goes to, from the data folder setting: a path that
// names an existing file gives the file's folder; anything else (a folder,
// a path not there) is the folder itself.
QString RecordFolder(const QString& initDirOpen);
// The data file of a recording: RecordFolder, a separator unless it ends
// with one, the name without surrounding blanks, ".klv".
QString RecordingFilePath(const QString& initDirOpen, const QString& solidFileName);

// Free bytes for the user on the drive that holds a path; a negative value
// when the query fails. The default asks the file system (QStorageInfo);
// tests install their own (an empty function puts the default back).
using FreeSpaceProvider = std::function<double(const QString& path)>;
void SetFreeSpaceProvider(FreeSpaceProvider provider);
double QueryFreeSpace(const QString& path);
