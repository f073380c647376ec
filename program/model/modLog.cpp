/*
 * Builds the records of the usage log and appends them to a Windows-1251 file. LogEvent puts the
 * current stamp before an event's text and passes it to WriteLog, while the Build functions return
 * stamped text for their caller to hand on. WriteLog works out the path, opens, appends and closes
 * for each record, so no handle or path is kept between calls.
 */
#include "model/modLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <string>
#include <unistd.h>

#include "common/cp1251.h"
#include "model/base/modClock.h"
#include "model/modNumberText.h"

namespace {

// Gives the padding of a column; the widest text has a difference of 0 and gets none.
QString Blanks(qsizetype n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

}  // namespace

QString LogFolder(const QString& programDir, const QString& userDir) {
  if (!programDir.isEmpty()) {
    const QString log = QDir(programDir).filePath(QStringLiteral("Kelvora.log"));
    const QByteArray dir = QFile::encodeName(programDir);
    // An existing log needs write access to the file itself; to create one, the folder must allow
    // both writing and entering.
    if (QFileInfo::exists(log) ? ::access(QFile::encodeName(log).constData(), W_OK) == 0
                               : ::access(dir.constData(), W_OK | X_OK) == 0)
      return programDir;
  }
  return userDir;
}

QString LogFilePath() {
  QString dir = qEnvironmentVariable("KELVORA_LOG_DIR");
  if (dir.isEmpty()) {
    const QString userDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                .filePath(QStringLiteral("Kelvora"));
    // Without a QCoreApplication the program folder is passed as empty, which makes LogFolder
    // choose userDir.
    dir =
        LogFolder(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(), userDir);
    // Just the user folder is created here; a folder named by the environment variable is taken as
    // it stands.
    if (dir == userDir) QDir().mkpath(userDir);
  }
  if (dir.isEmpty()) dir = QDir::currentPath();
  return QDir(dir).filePath(QStringLiteral("Kelvora.log"));
}

void WriteLog(const QString& text) {
  QFile f(LogFilePath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  // The line end is added here, so callers pass a record without one.
  const std::string bytes = kelvora::Utf8ToCp1251((text + QStringLiteral("\r\n")).toStdString());
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  f.close();  // errors on the way are not reported: the logged action goes on
}

QString LogStamp(const QDateTime& when) {
  return when.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
         when.toString(QStringLiteral("HH:mm:ss"));
}

QString BuildSetupChannelsRecord(const QDateTime& when, const std::vector<LogChannelLine>& channels) {
  // Column widths have to be known before the first line is built. With channels 1 and 12, ln is
  // 2, so one more blank follows "1," than "12,".
  qsizetype ln = 0, lp = 0, ld = 0;
  for (const LogChannelLine& c : channels) {
    ln = std::max(ln, QString::number(c.n).size());
    lp = std::max(lp, c.place.size());
    ld = std::max(ld, c.direct.size());
  }
  QString s = LogStamp(when) + QStringLiteral(", SetupChannels:");
  for (const LogChannelLine& c : channels) {
    const QString num = QString::number(c.n);
    s += QStringLiteral("\r\n\t\t\tКанал №") + num + QLatin1Char(',') + Blanks(ln - num.size()) +
         QStringLiteral(" Место: ") + c.place + QLatin1Char(',') + Blanks(lp - c.place.size()) +
         QStringLiteral(" Направление: ") + c.direct + QLatin1Char(',') + Blanks(ld - c.direct.size()) +
         QStringLiteral(" Кпр = ") + SingleToText(c.ku);
  }
  return s;
}

QString BuildSetupChannelRecord(const QDateTime& when, const LogChannelLine& c) {
  return LogStamp(when) + QStringLiteral(", SetupChannel: Канал №") + QString::number(c.n) +
         QStringLiteral(", Место: ") + c.place + QStringLiteral(", Направление: ") + c.direct +
         QStringLiteral(", Кпр = ") + SingleToText(c.ku);
}

void LogEvent(const QString& event) { WriteLog(LogStamp(Now()) + QStringLiteral(", ") + event); }

void LogProgramOn() { LogEvent(QStringLiteral("On")); }
void LogProgramOff() { LogEvent(QStringLiteral("Off")); }
