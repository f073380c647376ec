// The data-file type (.klv) registered with the desktop: a desktop entry of
// the program and a shared-mime-info type, both in the user's data folder
// (XDG_DATA_HOME, by default ~/.local/share), written at every start.
//
//   applications/kelvora.desktop      Exec="<program folder>/Kelvora" %f
//   mime/packages/kelvora.xml         application/x-kelvora, *.klv
//   icons/hicolor/48x48/apps/kelvora.png
//
// A file is written only when its text differs from what is there; when
// the type or the entry changed, the desktop's databases of the folder are
// brought up to date (update-mime-database, update-desktop-database, when
// installed). Every failure is silent: the start goes on.
#pragma once

#include <QString>

inline const QString kDataFileMimeType = QStringLiteral("application/x-kelvora");

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
QString XdgDataHome();
QString DesktopEntryPath();
QString MimePackagePath();
QString AssociationIconPath();

// The program the entry starts: the program's folder and "Kelvora".
QString AssociationProgramPath();

// A program path as one quoted argument of a desktop entry's Exec key:
// in double quotes, with ", `, $ and \ escaped by a backslash, then every
// backslash doubled for the entry's string syntax and every % doubled.
QString DesktopExecQuote(const QString& program);

// The texts of the two files.
QString DesktopEntryText();
QString MimePackageText();

// Writes the association. updateDatabases false leaves the desktop's
// databases alone (tests).
void RegisterFileType(bool updateDatabases = true);
// Whether RegisterFileType may bring the desktop's databases up to date at
// all (on unless turned off). The tools run on their own, after the call
// has returned: a test run turns them off, so that none writes into a
// test's folder after the test.
void SetDesktopDatabaseUpdates(bool on);
