// The reason a file operation failed, said in Russian in the program's
// messages, while the log keeps the system's own words.
#pragma once

#include <QString>

// The Russian text for the common reasons a file or folder cannot be read
// or written: no permission, no space left, not found, read-only disk, in
// use by another program. `systemText` is what the system said
// (QFileDevice::errorString, strerror); a reason that is none of these keeps
// the system's text. Each call writes the system's own text to the log,
// after `context` (what was being done, the path).
QString SystemReason(const QString& systemText, const QString& context = QString());
// The same for an errno value.
QString SystemReason(int errnoValue, const QString& context = QString());
