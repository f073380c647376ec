// Whether the engineer may write a file: the one rule every save of a data
// file follows (File > Save and its other routes, Export, the header
// rewrite), asked before any question about the file. User-interface thread.
#pragma once

#include <QString>

// How a save writes its file: a complete new file beside the target renamed
// over it (the target and its folder must be writable), or into the file in
// place (the file must be).
enum class FileWrite { Replace, InPlace };

// The reason (for the user) the file at `path` may not be written as `how`
// says; empty when it may. A file counts as write-protected by its own
// permission bits as they bind the program's user (its owner, its group or
// the others), even where the superuser's override would let the write
// through; then by the system's answer (a read-only disk, an access list).
// A missing file is judged by its folder.
QString WriteRefusal(const QString& path, FileWrite how);
