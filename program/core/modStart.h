// Program start: the single-instance hand-over, the library version check
// and the start proper. Copies sharing one settings file (SettingsFilePath)
// are one program: a second copy brings the first to the front, hands it its
// command line's file (Config|PathFileToOpen) and ends without a window. How:
// docs/design/core.md.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// ---- Library versions ---------------------------------------------------------

// The version that one of our shared libraries carries in its file, read
// from the file without loading it: four numbers joined by "." (each printed
// as a signed 16-bit number), or the empty text when the file cannot be
// found or carries no version. A bare name is looked up in the program's
// library folder (LibraryDir); "Kelvora.dll" and "Lusbapi.dll" name
// libKelvora.so and libLusbapi.so there.
QString GetFileVersion(const QString& fileName);

// The versions the program was built against.
inline constexpr const char* kRequiredLibraryVersion = "3.4.20.674";
inline constexpr const char* kRequiredDriverVersion = "3.4.0.2";

// Checks the library and then the driver: a missing file gives an error box,
// another version a warning box; start-up goes on in every case.
void CheckLibraryVersions();

// Hands the computations' failure texts to the interface: a library that
// cannot be loaded, or an export it lacks, is told in a critical box
// ("Ошибка"), once each. The first thing the program does after making its
// application object, before anything may load the library.
void TellLibraryFailuresInBoxes();

// The program start proper: message table, log line "On", constant tables,
// main window.
void StartProgram();

// ---- Desktop ---------------------------------------------------------------------

// Loads Qt's own Russian translations (standard buttons, file, colour and
// print dialogs) from Qt's translations folder into the application; true
// when they were found. The interface is Russian whatever the system's
// language.
bool LoadQtTranslations();

// Numbers in the C library's convention (a point before the decimals)
// whatever the user's locale; Qt's own locale (the numbers shown to the
// engineer) is left as it is. Call right after the application is built.
void UseCNumericConvention();

// The platform plug-in the program asks Qt for, from the session's
// environment: "xcb" under a Wayland session that also offers an X display;
// "" (Qt's own choice) otherwise, and always when QT_QPA_PLATFORM is set.
QByteArray ChoosePlatform(const QByteArray& waylandDisplay, const QByteArray& display,
                          const QByteArray& qpaPlatform);
// Sets QT_QPA_PLATFORM to ChoosePlatform's answer for this process's
// environment, when it names one. Call before the application is built.
void PreferX11UnderWayland();

// ---- Command line -------------------------------------------------------------

// The program's command line as one text: the arguments after the program
// name joined by blanks, trimmed.
QString CommandLineText(const QStringList& arguments);

// The data-file path named on a command line: the trimmed text with one
// pair of enclosing double quotes removed (a text of two or more characters
// whose first and last character are both a double quote).
QString CommandLineFilePath(const QString& commandLine);

// ---- Single instance ------------------------------------------------------------

// Decides whether this start is a second copy. For a second copy it does the
// hand-over and returns true: the caller ends the program at once. For the
// first copy it takes the lock and starts listening for later copies, and
// returns false. arguments are the process arguments (program name first).
bool HandOverToRunningCopy(const QStringList& arguments);

// The hand-over of a second copy, without the lock check: writes the
// command line's file (made absolute; it must be an existing regular file)
// to Config|PathFileToOpen and flushes the store. A path handed over
// earlier that the running copy has not taken yet is waited for, up to
// kHandOverWaitMs; one still there then is written over, with a line in the
// log. Returns the path written, or the empty text when nothing was written.
QString HandOverFile(const QString& commandLine);
inline constexpr int kHandOverWaitMs = 3000;
// Test aid: called on the hand-over's thread each time it waits for an
// earlier path to be taken (before its pause). An empty function removes it.
void SetHandOverWaitObserver(std::function<void()> observer);

// The log line of a handed-over path that is not opened, with the reason.
void LogHandedOverPathDropped(const QString& why, const QString& path);

// What the running copy does when a later copy asks it to come to the
// front. By default the main window (or the start-up window while there is
// no main window) is restored, raised and activated.
void SetActivationHandler(std::function<void()> handler);
// The start-up window hands in how it comes to the front (it stands above
// this file): by default it is raised while there is no main window.
void SetStartWindowRaise(void (*raise)());

// The local socket name of the copies that use the given settings file (the
// lock file is this name plus ".lock" in the temporary folder).
QString SingleInstanceServerName(const QString& settingsFilePath);

// Gives up the lock and the socket (for tests; the first copy otherwise
// holds them until it ends).
void ReleaseSingleInstance();
