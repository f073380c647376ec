// Opens a finished report in the application the desktop associates with
// its type (the spreadsheet program for .xlsx), and records that in the log.
#pragma once

#include <QString>
#include <functional>

// Asks the desktop to open the file; true when the desktop took the request
// (whether the application then shows it is up to the desktop). The log gets
// ", Open report: <path>" and the outcome.
bool OpenWithDesktop(const QString& path);

// Tests: replaces the desktop call by `handler` (an empty function puts the
// desktop back). The log line is written either way.
void SetOpenWithDesktopHandler(std::function<bool(const QString& path)> handler);
