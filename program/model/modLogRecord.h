// The usage log's events that name fields of the record in memory or of
// the channel table (modLog.h writes them): the log itself reads no field.
#pragma once

#include <QString>
#include <cstdint>

void LogOpenFile();       // ", Open file: " PathFileData
void LogSaveFile();       // ", Save file: " PathFileData
void LogSaveFile(const QString& path);  // ", Save file: " path (a file rewritten in place)
void LogRecord();         // ", Record: Станция (...), Агрегат (...), Режим (...)"
void LogSetupChannels();  // the switched-on runout channels, one aligned line each
void LogSetupChannel(std::int16_t n);  // one channel; nothing outside 1..32
