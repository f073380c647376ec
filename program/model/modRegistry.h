// The configuration store: every persistent setting of the program, kept as
// text in one INI file of the application Kelvora (QSettings, with the file
// read and written by our own code, modIniFile.h: a value's text is kept
// whole, commas and semicolons included, quoted or not).
//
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
//    anything else True), so the factory defaults "1" and "0" work;
//  - Date: "dd.MM.yyyy HH:mm:ss" (see SaveSettingDate);
//  - Colour: a Long, red in the low byte.
//
// The typed readers never fail: a missing key and a stored text that does
// not convert to the key's type both read as the default the caller passes.
// Numbers are accepted in the user's locale, with a decimal point, and with a
// decimal comma (the factory defaults are written "83,3", "0,124", ...),
// whatever the locale is; group separators are never accepted.
//
// All access comes from the user-interface thread, which keeps the values
// and never touches the file: it hands every changed value to the store's
// own worker thread and goes on, and the worker alone stats, locks, reads
// and writes the file (see FlushSettings), so neither a change nor a read
// waits for the file or the disk.
#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>

#include "model/base/SettingsFileSeam.h"
#include "model/modNumberText.h"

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

// How values reach the file: the worker takes the changes handed to it,
// and under the file's lock (the lock file beside it, which every writer
// of the file takes) reads the file as it is now, lays the changes over it
// and writes the result to a new file, waits until the disk has it,
// renames it over the old file and syncs the folder: the file is always a
// whole, recent store, and a value another process wrote is never written
// over with one we did not change. The worker watches the file's folder:
// when it told of another process's change, the next read (the first of a
// batch) has the worker read the file (its file is told apart from ours by
// its identity and times, and by its text) and takes the parsed values
// over; the file's values stand, except ours not written out yet. While
// the worker writes out our changes, reads do not wait for it: what it
// finds of another process's is taken over at a later read. The folder of
// the file is made at the first write-out; once there, a removed folder is
// not made again (such a write-out fails as for a missing folder).
//
// A write-out that fails (no access, no space, a read-only disk, a file
// where the folder should be) leaves the old file as it was and keeps the
// changes for the next write-out; the first failure of a run is told once,
// through the reporter (SetSettingsFailureReporter), with the reason, and
// the system's words go to the log.
//
// Waits until every change made so far is in the file and on the disk (or
// its write-out failed), then takes in another process's changes. A process
// that hands a value to another process (the single-instance hand-over)
// calls this before it signals or exits; the application's end does too.
void FlushSettings();
// The same for a writer that must know whether its values reached the file:
// false, with the reason in *error (in Russian, with the file's path), when
// the file could not be written (the values stay in the store for this run).
bool FlushSettingsChecked(QString* error);

// A mark of every change made so far, and the wait for them alone: it
// returns once each change made before the mark is in the file and on the
// disk, or its write-out failed (then kept for the next one, as ever).
// Changes made after the mark are not waited for, and the file is not
// looked at for another process's changes. The interface thread goes on
// between the two while the worker writes.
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

// After the user had every setting deleted and the program is closing, the
// windows that save their state on the way out must not fill the emptied
// store again. While writes are held, SaveSetting and the typed writes store
// nothing, except the clean-exit mark Config|GoodRun, which tells the next
// start that this one ended normally. Deletions and reads work as ever.
void HoldSettingWrites(bool hold);
bool SettingWritesHeld();

// A run of many reads and writes, such as loading or saving the whole
// configuration. While one is open the store takes in another process's
// writes once, at the first access, instead of at every key, and finds the
// file the store is for once (a change of the settings' location applies
// from the next access after the batch); the next batch or single access
// looks again. Batches nest; everything else
// (values, the file, its write-out) is as without one.
class SettingsBatch {
 public:
  SettingsBatch();
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// When the values of a section may last have changed: a count that grows
// with every write or deletion in that section (through this module), and
// with every change of the whole store (another process's writes taken in,
// a clear, a replacement, another file, another number locale). A caller
// that wrote a run of values and later finds the stamps of their sections
// not past the count it took after writing knows the store still holds
// them as it wrote them.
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
