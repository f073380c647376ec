// Access to the Kelvora library and the module driver from the program.
//
// Both shared libraries live in the program's own folder and are always
// opened by absolute path from there, never through the system's library
// search path, so a stray copy elsewhere on the machine can never be picked
// up. The library is loaded at its first use; its exports are resolved by
// name and cached.
//
// The folder is the program's folder (QCoreApplication::applicationDirPath)
// unless the environment variable KELVORA_LIB_DIR names another one (tests
// use it to point at temporary copies).
#pragma once

#include <QString>
#include <functional>
#include <utility>

// The folder that holds libKelvora.so and libLusbapi.so.
QString LibraryDir();
// Absolute paths of the two files in that folder.
QString KelvoraLibraryPath();
QString DriverLibraryPath();

// Maps a library file name as the original platform spelled it
// ("Kelvora.dll", "Lusbapi.dll") to its file here ("libKelvora.so",
// "libLusbapi.so"); other names are returned unchanged.
QString LibraryFileName(const QString& name);

// Loads the library on first call. False when it cannot be loaded; the user
// is told once per run (a critical box with the file and the loader's
// reason), later calls just return false.
bool KelvoraLibraryLoaded();

// The loader's reason why the library could not be loaded (empty when it was
// loaded or has not been tried yet).
QString KelvoraLibraryError();

// Forgets the loaded library and the reported failures, so that the next
// use loads it again from LibraryDir() (tests point that elsewhere). The
// old copy stays mapped: code of it may still be referenced.
void ForgetKelvoraLibrary();

// The raw address of an export, or nullptr when the library or the export is
// missing. Missing exports are reported once each.
void* KelvoraExportAddress(const char* name);

// A typed export: KelvoraExport<decltype(StartPotok)>("StartPotok").
// nullptr when missing; callers treat that as "the computation did not run".
template <class Fn>
Fn* KelvoraExport(const char* name) {
  return reinterpret_cast<Fn*>(KelvoraExportAddress(name));
}

// Looks an export up and calls it: its result, or `missing` when the library
// or the export is missing. The lookup right before the call is what the
// export observer below sees.
template <class Fn, class R, class... Args>
R KelvoraCall(const char* name, R missing, Args&&... args) {
  Fn* fn = KelvoraExport<Fn>(name);
  return fn ? static_cast<R>(fn(std::forward<Args>(args)...)) : missing;
}

// Who tells the user that the library or one of its exports is missing:
// the interface hands in its message box at start (a critical box titled
// "Ошибка" with the text). Until then, and with an empty function, nothing
// is shown; KelvoraLibraryError still gives the reason.
using LibraryFailureReporter = std::function<void(const QString& text)>;
void SetLibraryFailureReporter(LibraryFailureReporter reporter);

// Test aid: the observer gets the name of every export that a lookup finds.
// The program looks an export up right before each call, so the names form
// the log of the library calls it makes. An empty function removes it.
using ExportObserver = std::function<void(const char* name)>;
void SetExportCallObserver(ExportObserver observer);
