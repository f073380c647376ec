/*
 * Moves settings between the store and one text file. Saving filters a snapshot of the store by
 * section, builds the whole text in memory and then writes it. Loading checks size, signature,
 * syntax and keys in that order, gathers the accepted values in a map of its own and hands them to
 * the store in one last call. Both directions match full keys with the same helper, and the entry
 * points at the end add a message box for failures.
 */
#include "core/modSettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "model/modIniFile.h"
#include "model/modRegistry.h"
#include "model/modSystemReason.h"

namespace {

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

// The known spelling of the section a full key belongs to, and the key's
// own name; false when the section is not one of the store's.
bool SplitKnownKey(const QString& fullKey, QString* section, QString* key) {
  const QStringList parts = fullKey.split(QLatin1Char('/'));
  for (const QString& known : ConfigSectionNames()) {
    const QStringList levels = known.split(QLatin1Char('\\'));
    // The key is one part more than the section's levels: for a section A\B, "A/B/x" gives 3 parts
    // and fits, "A/x" gives 2 and does not.
    if (parts.size() != levels.size() + 1) continue;
    bool same = true;
    for (qsizetype i = 0; i < levels.size() && same; ++i)
      same = parts[i].compare(levels[i], Qt::CaseInsensitive) == 0;
    if (!same) continue;
    *section = known;
    *key = parts.back();
    // A full key ending in a slash has an empty name and is refused.
    return !key->isEmpty();
  }
  return false;
}

}  // namespace

bool ExportSettings(const QString& path, QString* error) {
  // The store's own sections (a section typed into the file by hand that the
  // program does not know stays out).
  IniMap map;
  const QMap<QString, QString> all = AllSettings();
  for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
    QString section, key;
    // Only the verdict counts here: the entry keeps the full key as the store spells it.
    if (SplitKnownKey(it.key(), &section, &key)) map.insert(it.key(), it.value());
  }
  const QByteArray text = kSettingsFileSignature.toUtf8() + '\n' + WriteIniText(map);

  // Written beside the target and renamed over it only when complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    SetError(error, SystemReason(file.errorString(), path));
    return false;
  }
  if (file.write(text) != text.size()) {
    SetError(error, SystemReason(file.errorString(), path));
    file.cancelWriting();
    return false;
  }
  // Nothing reaches the target before this call, so a good write alone is not yet success.
  if (!file.commit()) {
    SetError(error, SystemReason(file.errorString(), path));
    return false;
  }
  return true;
}

bool ImportSettings(const QString& path, QString* error) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    SetError(error, QStringLiteral("Файл не найден или не читается"));
    return false;
  }
  if (file.size() > kSettingsFileMaxBytes) {
    SetError(error, QStringLiteral("Файл слишком велик"));
    return false;
  }
  // One byte more than the limit is asked for: a file that grew after the size check yields
  // 16777217 bytes and is refused, without reading the rest.
  const QByteArray bytes = file.read(kSettingsFileMaxBytes + 1);
  if (bytes.size() > kSettingsFileMaxBytes || file.error() != QFileDevice::NoError) {
    SetError(error, QStringLiteral("Файл не читается"));
    return false;
  }

  // Text in UTF-8 beginning with the signature line.
  QStringDecoder decode(QStringDecoder::Utf8);
  QString text = decode(bytes);
  if (decode.hasError()) {
    SetError(error, QStringLiteral("Файл не является файлом настроек"));
    return false;
  }
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const qsizetype eol = text.indexOf(QLatin1Char('\n'));
  // Without a line break the whole text counts as the first line. Trimming lets a line ended by CR
  // LF match too.
  if (text.left(eol < 0 ? text.size() : eol).trimmed() != kSettingsFileSignature) {
    SetError(error, QStringLiteral("Файл не является файлом настроек"));
    return false;
  }

  // Every line a section, a key or a comment.
  IniMap map;
  int badLines = 0;
  ParseIniText(bytes, map, &badLines);
  if (badLines != 0) {
    SetError(error, QStringLiteral("Файл настроек поврежден"));
    return false;
  }
  if (map.size() > kSettingsFileMaxKeys) {
    SetError(error, QStringLiteral("Файл настроек содержит слишком много значений"));
    return false;
  }
  QMap<QString, QString> values;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    QString section, key;
    if (!SplitKnownKey(it.key(), &section, &key)) {
      SetError(error, QStringLiteral("Неизвестный раздел настроек: ") + it.key());
      return false;
    }
    const QString value = it.value().toString();
    // Lengths are in UTF-16 units, and the 256 covers the key's own name without its section.
    if (key.size() > 256 || value.size() > kSettingsFileMaxValueLength) {
      SetError(error, QStringLiteral("Слишком длинное значение: ") + it.key());
      return false;
    }
    // The section takes the program's spelling, the key keeps the file's. Keys differing only in
    // their section's letter case thus become one, and the later visited value wins.
    QString name = section;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    values.insert(name + QLatin1Char('/') + key, value);
  }

  ReplaceAllSettings(values);
  return true;
}

namespace {

// A failure of the named configurations is told in a box.
bool Reported(bool done, const QString& what, const QString& path, const QString& error) {
  if (!done) MsgBox(what + path + QStringLiteral("\r\n") + error, vbCritical, QStringLiteral("Ошибка"));
  return done;
}

}  // namespace

bool RegSaveKeyToFile(const QString& path) {
  QString error;
  const bool done = ExportSettings(path, &error);
  return Reported(done, QStringLiteral("Невозможно сохранить настройки в файл "), path, error);
}

bool RegRestoreKeyFromFile(const QString& path) {
  QString error;
  const bool done = ImportSettings(path, &error);
  return Reported(done, QStringLiteral("Невозможно загрузить настройки из файла "), path, error);
}
