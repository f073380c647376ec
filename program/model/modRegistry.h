// The configuration store: every persistent setting of the program, kept as text in one INI file
// of the application Kelvora (QSettings over our own reader and writer, modIniFile.h).
#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>

#include "model/base/SettingsFileSeam.h"
#include "model/modNumberText.h"

// Layout of the file:
//  - each section is an INI group ([Config], [Channel], [Signal], ...); the
//    two plug-in sections "Plugin\Bassein" and "Plugin\Vodovod" are groups
//    nested under "Plugin" (a backslash or a slash in a section name both
//    mean one level down);
//  - every value is a string; the type of a key is an agreement between its
//    writer and its readers and is not recorded;
//  - numbered keys carry the number without leading zeros (Ku5, Remark0,
//    ProbeFreq1N3, Ch5Parameter2), except PanelSelect01..PanelSelect16;
//  - nothing is written at installation: every read passes its default.
//
// Value text by type (the number and date texts of modNumberText.h):
//  - Long/Integer: decimal digits with a leading "-" when negative;
//  - Single/Double: the number in the user's locale (its decimal separator),
//    in the shortest form that gives the value back: a stored Double always
//    reads back as the same Double (up to 17 significant digits), a Single
//    is cut to at most 7;
//  - Boolean: "True" or "False"; read back also from a number (0 is False,
//    anything else True);
//  - Date: "dd.MM.yyyy HH:mm:ss" (see SaveSettingDate);
//  - Colour: a Long, red in the low byte.
//
// The typed readers never fail: a missing key and a stored text that does
// not convert to the key's type both read as the default the caller passes.
// Numbers are read as modNumberText.h reads them (locale, point or comma, no group separators).
//
// All access comes from the user-interface thread, which keeps the values and never waits for
// the file: the store's own worker thread alone reads and writes it.

// Name of the application whose settings the store holds.
inline constexpr const char* kSettingsAppName = "Kelvora";

// The one place that decides where the store's file lives: the path in the
// environment variable KELVORA_SETTINGS when it is set and not empty,
// otherwise Kelvora/Kelvora.ini under the user's configuration folder.
QString SettingsFilePath();

// Has the store's worker begin reading the settings file now, without
// waiting, so that the first value asked for later finds it read; at the
// start of a run, before the application object and the windows are made.
void BeginSettingsRead();

// ---- The three operations -------------------------------------------------

// The stored text of section|key; defaultValue when the section or the key
// does not exist (the empty text when no default is given). Never fails.
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = QString());
// Stores the text under section|key, replacing an earlier value; creates the
// section (and the Plugin level) when missing. A value equal to the stored
// text changes nothing and is not handed to the worker.
void SaveSetting(const QString& section, const QString& key, const QString& value);
// Deletes one value. False when there was nothing to delete (callers ignore it).
bool DeleteSetting(const QString& section, const QString& key);
// Deletes a whole section with its values. False when it did not exist.
bool DeleteSetting(const QString& section);
// Deletes every setting of the application. False when the store was empty.
bool DeleteSetting();

// Every stored value by its full name: section and key joined by "/"
// ("Config/Station", "Plugin/Bassein/LenM").
QMap<QString, QString> AllSettings();
// Replaces the whole store by these values (names as AllSettings gives
// them) and writes the file out at once (waiting for it).
void ReplaceAllSettings(const QMap<QString, QString>& values);

// Values reach the file under the lock file beside it, laid over the file as it is now and
// renamed into place: the file is always whole, and another process's values are never written
// over with ones we did not change; another process's changes are taken in at a later read. The
// folder is made at the first write-out only. A failed write-out leaves the old file and keeps
// the changes for the next; the run's first failure is told once through the reporter
// (SetSettingsFailureReporter), the system's words go to the log.
//
// Waits until every change made so far is in the file and on the disk (or its write-out failed),
// then takes in another process's changes. Called before handing a value to another process
// (the single-instance hand-over) and at the application's end.
void FlushSettings();
// The same for a writer that must know whether its values reached the file:
// false, with the reason in *error (in Russian, with the file's path), when
// the file could not be written (the values stay in the store for this run).
bool FlushSettingsChecked(QString* error);

// A mark of every change made so far, and the wait for them alone: returns once each change
// before the mark is in the file and on the disk, or its write-out failed. Later changes are not
// waited for, and the file is not looked at for another process's changes.
struct SettingsMark {
  std::uint64_t store = 0;  // the store the changes were made in (a new file path is a new store)
  std::uint64_t change = 0;
};
SettingsMark SettingsWriteMark();
void WaitForSettingsWritten(const SettingsMark& mark);

// Where the first failed write-out of a run is told (a message box in the
// program); called on the interface thread at a turn of the event loop.
void SetSettingsFailureReporter(std::function<void(const QString& message)> reporter);

// The seams for tests, SetSettingsFileObserver and SetSettingsWriteFailure,
// are the file seam's (SettingsFileSeam.h).

// While writes are held (every setting deleted and the program closing), SaveSetting and the
// typed writes store nothing but the clean-exit mark Config|GoodRun; deletions and reads work.
void HoldSettingWrites(bool hold);
bool SettingWritesHeld();

// A run of many reads and writes (loading or saving the whole configuration): while one is open
// the store looks for another process's writes and for its file's location once, at the first
// access. Batches nest; values and write-out are as without one.
class SettingsBatch {
 public:
  SettingsBatch();
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// When the values of a section may last have changed: a count that grows with every write or
// deletion in that section and with every change of the whole store (another process's writes,
// a clear, a replacement, another file or number locale). A section whose stamp is not past the
// count taken after writing still holds the values as written.
std::uint64_t SettingsSectionStamp(const QString& section);
std::uint64_t SettingsStamp();  // the count now

// ---- Typed reads: the default when missing or not convertible ---------------

std::int32_t GetSettingLong(const QString& section, const QString& key, std::int32_t defaultValue);
std::int16_t GetSettingInteger(const QString& section, const QString& key, std::int16_t defaultValue);
double GetSettingDouble(const QString& section, const QString& key, double defaultValue);
// Converted as a Double, then stored as a Single.
float GetSettingSingle(const QString& section, const QString& key, float defaultValue);
bool GetSettingBool(const QString& section, const QString& key, bool defaultValue);
double GetSettingDate(const QString& section, const QString& key, double defaultValue);
// The locale-free leading number (ValText) taken to the nearest Long; used
// for the channel colours and line widths. A text without any leading number
// reads as the default.
std::int32_t GetSettingValLong(const QString& section, const QString& key, std::int32_t defaultValue);

// A Long that is used as an index into a table or a menu: a stored value
// outside lo..hi reads as the default (InRange) or is pulled to the nearest
// bound (Clamped).
std::int32_t GetSettingLongInRange(const QString& section, const QString& key, std::int32_t defaultValue,
                                   std::int32_t lo, std::int32_t hi);
std::int32_t GetSettingLongClamped(const QString& section, const QString& key, std::int32_t defaultValue,
                                   std::int32_t lo, std::int32_t hi);

// The same for a value already in hand.
inline std::int32_t IndexOrDefault(std::int32_t value, std::int32_t lo, std::int32_t hi,
                                   std::int32_t defaultValue) {
  return (value < lo || value > hi) ? defaultValue : value;
}
inline std::int32_t ClampIndex(std::int32_t value, std::int32_t lo, std::int32_t hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}

// ---- Typed writes ---------------------------------------------------------------

void SaveSettingLong(const QString& section, const QString& key, std::int64_t value);
void SaveSettingSingle(const QString& section, const QString& key, float value);
void SaveSettingDouble(const QString& section, const QString& key, double value);
void SaveSettingBool(const QString& section, const QString& key, bool value);
void SaveSettingDate(const QString& section, const QString& key, double dayCount);
