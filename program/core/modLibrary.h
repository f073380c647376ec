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
