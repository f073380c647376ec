// The usage log Kelvora.log: one line per event (program start and end,
// files opened and saved, measurements started, channel setups applied),
// only ever appended, never read by the program.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// A record is "<date>, <time>, <event>" and ends with CR LF; the date is
// written dd.MM.yyyy and the time HH:mm:ss ("12.12.2026, 09:41:07, On"),
// taken from the program's clock (modClock.h).
// The file is Windows-1251 text. Numbers in records use the user's decimal
// separator (the same text the configuration store writes).

// The log file: Kelvora.log in the folder named by the environment variable
// KELVORA_LOG_DIR when that is set; else beside the program when the
// program's folder can be written (or its Kelvora.log can), else in
// Kelvora under the user's data folder (~/.local/share/Kelvora), which is
// created when needed.
QString LogFilePath();
// The folder of the log for a program in `programDir`: that folder when the
// log can be written there, else `userDir`.
QString LogFolder(const QString& programDir, const QString& userDir);

// Appends the text and CR LF to the log file, creating it when missing. A
// log that cannot be opened or written is skipped silently.
void WriteLog(const QString& text);

// Writes "<stamp>, <event>" (the current date and time) with WriteLog.
void LogEvent(const QString& event);
void LogProgramOn();   // ", On"
void LogProgramOff();  // ", Off"
// The events that name the record's fields are written by modLogRecord.h.

// ---- Record texts (no file access) ------------------------------------

// "dd.MM.yyyy, HH:mm:ss": how every record begins.
QString LogStamp(const QDateTime& when);

struct LogChannelLine {
  int n = 0;
  QString place;
  QString direct;
  float ku = 0;
};
// The multi-line setup record for the given channels (in the given order),
// their numbers, places and directions padded into columns.
QString BuildSetupChannelsRecord(const QDateTime& when, const std::vector<LogChannelLine>& channels);
QString BuildSetupChannelRecord(const QDateTime& when, const LogChannelLine& channel);
