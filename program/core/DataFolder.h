// The data folder: the one a user starts with, and the check of the one
// set before a file dialog. User-interface thread only.
#pragma once

#include <QString>

// The data folder a user starts with: "Kelvora" in the user's documents
// folder (the program's own folder is read-only once installed for all).
QString DefaultDataFolder();

// Looks InitDirOpen up; when the look-up itself fails (a drive path of
// another system such as "C:\", a path the system refuses: no permission on
// the way, a name too long, a loop), InitDirOpen becomes DefaultDataFolder,
// which is created when missing. A path that exists, and one that is
// merely missing, stay. An empty path stays empty.
void ResetDirSearch();
