/*
 * Writes usage-log records from the fields and the channel table in memory. One-line events go
 * through LogEvent, which stamps them; channel setups are built with their own stamp and go
 * straight to WriteLog, so the stamp appears once.
 */
#include "model/modLogRecord.h"

#include <vector>

#include "model/base/modClock.h"
#include "model/modGlobal.h"
#include "model/modLog.h"

void LogOpenFile() { LogEvent(QStringLiteral("Open file: ") + PathFileData); }
void LogSaveFile() { LogSaveFile(PathFileData); }

void LogSaveFile(const QString& path) { LogEvent(QStringLiteral("Save file: ") + path); }

void LogRecord() {
  LogEvent(QStringLiteral("Record: Станция (") + Station + QStringLiteral("), Агрегат (") +
           QString::number(Agregat) + QStringLiteral("), Режим (") + Mode + QStringLiteral(")"));
}

void LogSetupChannels() {
  // Only the switched-on runout channels (type 0) are listed.
  std::vector<LogChannelLine> lines;
  for (int n = 1; n <= 32; ++n) {
    if (ChannelOn(n) == 1 && ChannelType(n) == 0)
      lines.push_back(LogChannelLine{n, ChannelPlace(n), ChannelDirect(n), ChannelKu(n)});
  }
  WriteLog(BuildSetupChannelsRecord(Now(), lines));
}

void LogSetupChannel(std::int16_t n) {
  // Returns before the channel table is read, so a number out of range writes no record.
  if (n < 1 || n > 32) return;
  WriteLog(
      BuildSetupChannelRecord(Now(), LogChannelLine{n, ChannelPlace(n), ChannelDirect(n), ChannelKu(n)}));
}
