// The text layout of the configuration store's file, read and written by
// our own code (registered with QSettings as the store's format).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Layout:
//
//   [Config]
//   Station=Северная, ГЭС
//   Path=C:\\data
//   Lead="  two leading blanks"
//
//   [Plugin]
//   Bassein\LenM=12
//
// - A section is a line "[name]"; a key line is "key=value". The first
//   level of a section path is the group, deeper levels stand in the key
//   with "\" ("Plugin/Bassein/LenM" is key "Bassein\LenM" of [Plugin]).
// - Names are written with every character other than letters, digits,
//   "_", "-" and "." as %XX (up to U+00FF) or %UXXXX; they are read back so.
// - The value is everything after the first "=" of the line, blanks at
//   either end removed: commas and semicolons are part of it. A value that
//   starts and ends with a double quote is unquoted. Backslash escapes
//   (\\ \" \n \r \t \a \b \f \v \0 \xHHHH) are decoded in both forms; a
//   backslash before any other character stays as it stands, so a path
//   typed by hand ("C:\data") reads back unchanged. A value "@@..." reads
//   as "@..." and "@String(...)" as the text in the brackets (both forms
//   of Qt's own writer).
// - Lines starting with ";" or "#" are comments. Text is UTF-8 (a leading
//   byte-order mark is skipped); lines end with LF, CR LF or CR.
// - Writing quotes a value that holds ";", "," or "=" or begins or ends
//   with a blank, and escapes backslashes, quotes and control characters,
//   so every value reads back exactly, also for the INI reader of Qt. A
//   character beyond U+FFFF is written whole in UTF-8; a UTF-16 unit
//   without its other half as \xHHHH (two such escapes of a pair in a
//   row read back as the one character).
// - A key whose name has an empty level ("\x", "x\" under [General], "a\\b")
//   reads back as such after a write, like any other key.

// Full key ("Section/Key", "Plugin/Bassein/LenM") to its text.
using IniMap = QMap<QString, QVariant>;

// Reads the text into map (keys as above, every value a QString). Lines
// that are neither a section, a key nor a comment are skipped; the number
// of skipped lines goes to *badLines when given. Keys before the first
// section are top-level keys ("[General]" holds them too).
void ParseIniText(const QByteArray& text, IniMap& map, int* badLines = nullptr);

// The text of a map, sections in first-appearance order of their keys as
// the map sorts them, top-level keys first under [General].
QByteArray WriteIniText(const IniMap& map);

// One value as the file holds it, and back.
QByteArray EscapeIniValue(const QString& value);
QString UnescapeIniValue(const QString& text);
// One name (section, key) as the file holds it, and back.
QByteArray EscapeIniName(const QString& name);
QString UnescapeIniName(const QString& text);
