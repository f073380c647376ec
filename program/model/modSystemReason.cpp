#include "model/modSystemReason.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include "model/base/modClock.h"
#include "model/modLog.h"

namespace {

QString SystemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

struct Reason {
  int code;
  const char* system;  // the system's own words (Qt translates some of them)
  const char* text;
};

// The common reasons; several system codes say the same to the user.
constexpr Reason kReasons[] = {
    {EACCES, "Permission denied", "нет прав доступа"},
    {EPERM, "Operation not permitted", "нет прав доступа"},
    {ENOSPC, "No space left on device", "нет места на диске"},
    {EDQUOT, "Disk quota exceeded", "нет места на диске (превышена квота)"},
    {ENOENT, "No such file or directory", "файл или папка не найдены"},
    {ENOTDIR, "Not a directory", "файл или папка не найдены"},
    {EROFS, "Read-only file system", "диск доступен только для чтения"},
    {EBUSY, "Device or resource busy", "файл занят другой программой"},
    {ETXTBSY, "Text file busy", "файл занят другой программой"},
    {EFBIG, "File too large", "превышен допустимый размер файла"},
};

// Whether the text says this reason: in the system's words of the current
// language, in English, or as Qt's translation gives them.
bool Says(const QString& said, const Reason& r) {
  const QString english = QString::fromLatin1(r.system);
  for (const QString& words :
       {SystemText(r.code), english, QCoreApplication::translate("QIODevice", r.system)})
    if (!words.isEmpty() && said.contains(words, Qt::CaseInsensitive)) return true;
  return false;
}

void LogSystemText(const QString& systemText, const QString& context) {
  WriteLog(LogStamp(Now()) + QStringLiteral(", Error: ") +
           (context.isEmpty() ? QString() : context + QStringLiteral(": ")) + systemText);
}

}  // namespace

QString SystemReason(const QString& systemText, const QString& context) {
  const QString said = systemText.trimmed();
  LogSystemText(said, context);
  // Qt's texts are the system's, sometimes with more around them.
  for (const Reason& r : kReasons)
    if (Says(said, r)) return QString::fromUtf8(r.text);
  return said;
}

QString SystemReason(int errnoValue, const QString& context) {
  const QString said = SystemText(errnoValue);
  LogSystemText(said, context);
  for (const Reason& r : kReasons)
    if (r.code == errnoValue) return QString::fromUtf8(r.text);
  return said;
}
