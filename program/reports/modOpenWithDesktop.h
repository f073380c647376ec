// Opens a finished report in the application the desktop associates with
// its type (the spreadsheet program for .xlsx), and records that in the log.
#pragma once

#include <QString>
#include <functional>

// Asks the desktop to open the file; true when the desktop took the request
// (whether the application then shows it is up to the desktop). The log gets
// ", Open report: <path>" and the outcome. When no installed program is
// associated with the file's type (or the desktop refuses), the user is told
// so ("Не найдена программа для открытия файла …: откройте его вручную")
// and nothing is started.
bool OpenWithDesktop(const QString& path);

// The desktop entry ("libreoffice-calc.desktop") of an installed program
// that the desktop's association files (mimeapps.list, defaults.list,
// mimeinfo.cache in the XDG configuration and data folders, in their order
// of precedence) name for the file's type; empty when there is none.
QString DesktopApplicationFor(const QString& path);

// Tests: replaces the desktop call by `handler` (an empty function puts the
// desktop back). The log line is written either way.
void SetOpenWithDesktopHandler(std::function<bool(const QString& path)> handler);
