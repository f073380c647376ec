// Saving the whole configuration store to a file and putting it back: the
// named configurations keep their copies of the settings this way.
//
// The file is the store's own INI text (modIniFile.h) after a first line
// "; Kelvora settings", holding the sections the program knows
// (ConfigSectionNames). Export writes a temporary file beside the target and
// renames it over the target only when everything was written, so a failed
// export leaves an older file as it was. Import reads and checks the whole
// file first (its first line, every line a section or a key, known sections
// only, sizes within the limits below) and replaces the store only then:
// every section and key of the store becomes the file's; a refused file
// changes nothing.
#pragma once

#include <QString>

// The first line of a settings file.
inline const QString kSettingsFileSignature = QStringLiteral("; Kelvora settings");

// Limits of an importable file.
inline constexpr qint64 kSettingsFileMaxBytes = 16 * 1024 * 1024;
inline constexpr int kSettingsFileMaxKeys = 100000;
inline constexpr int kSettingsFileMaxValueLength = 65536;

// Writes the store to the file. False (and *error the reason) on failure.
bool ExportSettings(const QString& path, QString* error = nullptr);
// Replaces the store by the file's settings. False (and *error the reason)
// when the file is refused or cannot be read; the store is then unchanged.
bool ImportSettings(const QString& path, QString* error = nullptr);

// The same for the named configurations, reporting a failure in a message
// box (critical icon, the file and the reason). True on success.
bool RegSaveKeyToFile(const QString& path);
bool RegRestoreKeyFromFile(const QString& path);
