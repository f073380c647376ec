#include "core/modRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "common/daycount.h"
#include "common/rounding.h"
#include "core/modFormat.h"
#include "core/modIniFile.h"

namespace {

// The store's file is read and written by our own code (modIniFile.h), so
// that a value keeps its text whole: QSettings' own INI reader cuts a
// hand-typed value at a semicolon and splits it at commas.
bool ReadStoreFile(QIODevice& device, QSettings::SettingsMap& map) {
  ParseIniText(device.readAll(), map);
  return true;
}

bool WriteStoreFile(QIODevice& device, const QSettings::SettingsMap& map) {
  const QByteArray text = WriteIniText(map);
  return device.write(text) == text.size();
}

QSettings::Format StoreFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("ini"), ReadStoreFile, WriteStoreFile);
  return format;
}

// The one QSettings object of the process, kept for the whole run so that a
// load of a few thousand keys does not rewrite the file per key. It is made
// again when the file path changes (tests point each run to its own file).
struct Store {
  std::unique_ptr<QSettings> settings;
  QString path;
  // Size and modification time of the file as of our last look; when they
  // change, another process has written the file and we take it in.
  std::int64_t stampSize = -1;
  std::int64_t stampTime = -1;
  // The registry that the store stands in for matched names regardless of
  // letter case. Exact names are looked up first; this index, built on the
  // first miss, maps lower-cased full key names to the stored spelling.
  QHash<QString, QString> lowerIndex;
  bool indexValid = false;
  bool postRoutineAdded = false;
  bool localeSet = false;
  QLocale locale;
  bool writesHeld = false;
  // Open batches, and whether the file was looked at in the current one.
  int batchDepth = 0;
  bool batchLooked = false;
  // Change counts (SettingsSectionStamp): the last count, the count of the
  // last change of the whole store, and of the last change per section
  // (lower case).
  std::uint64_t tick = 0;
  std::uint64_t wholeTick = 0;
  QHash<QString, std::uint64_t> sectionTick;
  // A write-out of the changes is on its way through the event loop.
  bool writeOutPosted = false;
  // Full names of the values changed (or deleted) since the file last took
  // the store's text. QSettings itself still counts every change since it
  // last wrote the file as pending.
  QSet<QString> unwritten;
};

Store& S() {
  static Store s;
  return s;
}

void ReadStamp(const QString& path, std::int64_t* size, std::int64_t* time) {
  std::error_code ec;
  const std::filesystem::path p(path.toStdString());
  const auto sz = std::filesystem::file_size(p, ec);
  if (ec) {
    *size = -1;
    *time = -1;
    return;
  }
  const auto t = std::filesystem::last_write_time(p, ec);
  *size = static_cast<std::int64_t>(sz);
  *time = ec ? -1 : static_cast<std::int64_t>(t.time_since_epoch().count());
}

void NoteStamp() {
  Store& s = S();
  ReadStamp(s.path, &s.stampSize, &s.stampTime);
}

void NoteWholeStoreChange() {
  Store& s = S();
  s.wholeTick = ++s.tick;
}

QString SectionPath(const QString& section);

void NoteSectionChange(const QString& section) {
  Store& s = S();
  s.sectionTick.insert(SectionPath(section).toLower(), ++s.tick);
}

void FlushAtExit() { FlushSettings(); }

QString VariantText(const QVariant& v);

// Another process has written the file: its text is what the store holds
// now, except for our changes that the file has not taken yet. (A sync of
// QSettings would put back every change it still counts as pending, the
// values it wrote long ago included, over what the other process wrote.)
void TakeInFile() {
  Store& s = S();
  QSettings& st = *s.settings;
  IniMap file;
  QFile f(s.path);
  if (f.open(QIODevice::ReadOnly)) ParseIniText(f.readAll(), file);
  const QStringList keys = st.allKeys();
  for (const QString& k : keys)
    if (!file.contains(k) && !s.unwritten.contains(k)) st.remove(k);
  for (auto it = file.cbegin(); it != file.cend(); ++it) {
    if (s.unwritten.contains(it.key())) continue;
    const QVariant mine = st.value(it.key());
    if (!mine.isValid() || VariantText(mine) != it.value().toString()) st.setValue(it.key(), it.value());
  }
  s.indexValid = false;
  NoteStamp();
  NoteWholeStoreChange();
}

// True when the file changed since we last wrote or read it.
bool FileChangedBehindUs() {
  Store& s = S();
  std::int64_t size = 0, time = 0;
  ReadStamp(s.path, &size, &time);
  return size != s.stampSize || time != s.stampTime;
}

// The changes of a turn of the event loop reach the file at the next turn,
// as the store's text written over the file (a new file renamed over the
// old one, so a reader never sees half of it), without waiting for the disk
// to confirm: values change several times a second while a measurement runs
// (the parameters handed to programs outside), and the interface thread must
// not stall on the disk for each. A write that must be on the disk goes
// through FlushSettings. When another process has written the file since we
// last looked, the full merge of FlushSettings runs instead.
void WriteOut() {
  Store& s = S();
  s.writeOutPosted = false;
  if (!s.settings) return;
  // The lock QSettings takes to write the file: no other process writes it
  // between our look at it and our write.
  QLockFile lock(s.path + QStringLiteral(".lock"));
  if (!lock.tryLock(100)) {
    FlushSettings();
    return;
  }
  if (FileChangedBehindUs()) TakeInFile();
  IniMap map;
  const QStringList keys = s.settings->allKeys();
  for (const QString& k : keys) map.insert(k, s.settings->value(k));
  const QByteArray text = WriteIniText(map);
  const QByteArray name = QFile::encodeName(s.path);
  const QByteArray temporary = name + ".new" + QByteArray::number(QCoreApplication::applicationPid());
  bool written = false;
  {
    QFile file(QFile::decodeName(temporary));
    written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    written = file.flush() && written;
    // The file keeps the permissions it had.
    if (written && QFileInfo::exists(s.path)) file.setPermissions(QFileInfo(s.path).permissions());
  }
  if (!written || std::rename(temporary.constData(), name.constData()) != 0) {
    std::remove(temporary.constData());
    lock.unlock();
    FlushSettings();
    return;
  }
  NoteStamp();
  s.unwritten.clear();
}

// Every change to the store ends here, with the full names it changed.
void ScheduleWriteOut(const QStringList& changed) {
  Store& s = S();
  for (const QString& k : changed) s.unwritten.insert(k);
  // Without an event loop FlushSettings or the exit writes it.
  if (s.writeOutPosted || !s.settings || !QCoreApplication::instance()) return;
  s.writeOutPosted = true;
  // Posted to the store's QSettings object: a store made again for another
  // file drops it (its changes were written out when it went).
  QMetaObject::invokeMethod(
      s.settings.get(), [] { WriteOut(); }, Qt::QueuedConnection);
}

// QSettings writes its changes out by itself at the next turn of the event
// loop, waiting for the disk; the store does that itself (WriteOut).
class NoOwnWriteOut : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) return true;
    return QObject::eventFilter(watched, event);
  }
};

QSettings& Settings() {
  Store& s = S();
  if (s.batchLooked && s.settings) return *s.settings;
  if (s.batchDepth > 0) s.batchLooked = true;
  const QString path = SettingsFilePath();
  if (!s.settings || path != s.path) {
    if (s.settings) s.settings->sync();
    s.settings.reset();
    QDir().mkpath(QFileInfo(path).absolutePath());
    s.settings = std::make_unique<QSettings>(path, StoreFormat());
    s.settings->installEventFilter(new NoOwnWriteOut(s.settings.get()));
    s.path = path;
    s.unwritten.clear();
    s.writeOutPosted = false;
    s.indexValid = false;
    NoteStamp();
    NoteWholeStoreChange();
    if (!s.postRoutineAdded) {
      // Written values reach the file before the application object goes.
      qAddPostRoutine(FlushAtExit);
      s.postRoutineAdded = true;
    }
    return *s.settings;
  }
  // Written by another process: take its text in.
  if (FileChangedBehindUs()) TakeInFile();
  return *s.settings;
}

// Section names use "\" for a level below ("Plugin\Bassein"); QSettings uses "/".
QString SectionPath(const QString& section) {
  QString g = section;
  g.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (g.startsWith(QLatin1Char('/'))) g.remove(0, 1);
  while (g.endsWith(QLatin1Char('/'))) g.chop(1);
  return g;
}

QString FullKey(const QString& section, const QString& key) {
  return SectionPath(section) + QLatin1Char('/') + key;
}

void BuildIndex(QSettings& st) {
  Store& s = S();
  s.lowerIndex.clear();
  const QStringList keys = st.allKeys();
  for (const QString& k : keys) s.lowerIndex.insert(k.toLower(), k);
  s.indexValid = true;
}

// The stored spelling of a full key name, or false when there is none.
bool Resolve(QSettings& st, const QString& full, QString* actual) {
  if (st.contains(full)) {
    *actual = full;
    return true;
  }
  Store& s = S();
  if (!s.indexValid) BuildIndex(st);
  const auto it = s.lowerIndex.constFind(full.toLower());
  if (it == s.lowerIndex.constEnd() || !st.contains(it.value())) return false;
  *actual = it.value();
  return true;
}

// The clean-exit mark, which goes through while writes are held.
bool IsCleanExitMark(const QString& section, const QString& key) {
  return SectionPath(section).compare(QLatin1String("Config"), Qt::CaseInsensitive) == 0 &&
         key.compare(QLatin1String("GoodRun"), Qt::CaseInsensitive) == 0;
}

QString VariantText(const QVariant& v) {
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
  return v.toString();
}

bool Lookup(const QString& section, const QString& key, QString* text) {
  if (section.isEmpty() || key.isEmpty()) return false;
  QSettings& st = Settings();
  const QString full = FullKey(section, key);
  QVariant stored = st.value(full);
  QString actual;
  if (!stored.isValid()) {
    if (!Resolve(st, full, &actual)) return false;
    stored = st.value(actual);
  }
  *text = VariantText(stored);
  return true;
}

QLocale NumberLocale(QLocale l) {
  l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return l;
}

// ---- Number texts --------------------------------------------------------

// Significant digits and decimal exponent of v in C form ("1.25e+02" ->
// digits "125", exponent 2): the fewest digits that read back as the same
// value in its own type, or the value rounded to maxDigits when it needs
// more (0: no limit).
template <typename T>
void ShortestDigits(T v, int maxDigits, std::string* digits, int* exponent) {
  char buf[64];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const int needed = static_cast<int>(std::count_if(buf, std::find(buf, r.ptr, 'e'),
                                                    [](char c) { return c >= '0' && c <= '9'; }));
  if (maxDigits > 0 && needed > maxDigits)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, maxDigits - 1);
  const std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  *exponent = std::stoi(s.substr(e + 1));
  std::string d;
  for (char c : mant)
    if (c >= '0' && c <= '9') d += c;
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  *digits = d;
}

// The number as the original platform printed it: plain decimal notation
// while the exponent lies in -4..plainDigits-1, else d.dddE+XX; C form.
template <typename T>
std::string NumberCText(T v, int maxDigits, int plainDigits) {
  if (!std::isfinite(v)) return v != v ? "NaN" : (v > 0 ? "Inf" : "-Inf");
  if (v == 0) return "0";
  const bool neg = v < 0;
  std::string digits;
  int e = 0;
  ShortestDigits<T>(neg ? -v : v, maxDigits, &digits, &e);
  std::string out = neg ? "-" : "";
  if (e >= -4 && e < plainDigits) {
    if (e >= 0) {
      std::string ip =
          digits.substr(0, std::min<std::size_t>(digits.size(), static_cast<std::size_t>(e + 1)));
      while (ip.size() < static_cast<std::size_t>(e + 1)) ip += '0';
      out += ip;
      if (digits.size() > static_cast<std::size_t>(e + 1))
        out += "." + digits.substr(static_cast<std::size_t>(e + 1));
    } else {
      out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += eb;
  }
  return out;
}

QString Localize(const std::string& c) {
  const QLocale loc = SettingsLocale();
  QString out;
  for (char ch : c) {
    if (ch == '.')
      out += loc.decimalPoint();
    else if (ch == '-')
      out += loc.negativeSign();
    else
      out += QLatin1Char(ch);
  }
  return out;
}

}  // namespace

QString SettingsFilePath() {
  const QString env = qEnvironmentVariable("KELVORA_SETTINGS");
  if (!env.isEmpty()) return env;
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Kelvora/Kelvora.ini");
}

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
  QString text;
  return Lookup(section, key, &text) ? text : defaultValue;
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
  if (SectionPath(section).isEmpty() || key.isEmpty()) return;
  if (S().writesHeld && !IsCleanExitMark(section, key)) return;
  QSettings& st = Settings();
  const QString full = FullKey(section, key);
  // The exact name first: one lookup tells whether it is stored and what.
  QString actual = full;
  QVariant stored = st.value(full);
  if (!stored.isValid() && Resolve(st, full, &actual)) stored = st.value(actual);
  if (stored.isValid() && VariantText(stored) == value) return;
  st.setValue(actual, value);
  Store& s = S();
  if (s.indexValid) s.lowerIndex.insert(full.toLower(), actual);
  NoteSectionChange(section);
  ScheduleWriteOut({actual});
}

bool DeleteSetting(const QString& section, const QString& key) {
  if (SectionPath(section).isEmpty() || key.isEmpty()) return false;
  QSettings& st = Settings();
  QString actual;
  if (!Resolve(st, FullKey(section, key), &actual)) return false;
  st.remove(actual);
  S().indexValid = false;
  NoteSectionChange(section);
  ScheduleWriteOut({actual});
  return true;
}

bool DeleteSetting(const QString& section) {
  const QString g = SectionPath(section);
  if (g.isEmpty()) return false;
  QSettings& st = Settings();
  const QString prefix = g.toLower() + QLatin1Char('/');
  QStringList removed;
  const QStringList keys = st.allKeys();
  for (const QString& k : keys) {
    if (k.toLower().startsWith(prefix)) {
      st.remove(k);
      removed << k;
    }
  }
  S().indexValid = false;
  if (!removed.isEmpty()) {
    NoteSectionChange(section);
    ScheduleWriteOut(removed);
  }
  return !removed.isEmpty();
}

bool DeleteSetting() {
  QSettings& st = Settings();
  // Clearing drops the keys QSettings read from the file when it last wrote
  // it; the store's own write-outs since then hold more: merge them first.
  FlushSettings();
  const QStringList keys = st.allKeys();
  st.clear();
  S().indexValid = false;
  NoteWholeStoreChange();
  ScheduleWriteOut(keys);
  return !keys.isEmpty();
}

QMap<QString, QString> AllSettings() {
  QSettings& st = Settings();
  QMap<QString, QString> all;
  const QStringList keys = st.allKeys();
  for (const QString& k : keys) all.insert(k, VariantText(st.value(k)));
  return all;
}

void ReplaceAllSettings(const QMap<QString, QString>& values) {
  QSettings& st = Settings();
  FlushSettings();  // as DeleteSetting() does before it clears
  st.clear();
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) st.setValue(it.key(), it.value());
  S().indexValid = false;
  NoteWholeStoreChange();
  FlushSettings();
}

void FlushSettings() {
  Store& s = S();
  if (!s.settings) return;
  if (FileChangedBehindUs()) TakeInFile();
  s.settings->sync();
  s.indexValid = false;
  NoteStamp();
  if (s.settings->status() == QSettings::NoError) s.unwritten.clear();
}

bool FlushSettingsChecked(QString* error) {
  QSettings& st = Settings();
  const bool outside = FileChangedBehindUs();
  st.sync();
  S().indexValid = false;
  NoteStamp();
  if (outside) NoteWholeStoreChange();
  if (st.status() == QSettings::NoError) {
    S().unwritten.clear();
    return true;
  }
  if (error)
    *error = st.status() == QSettings::AccessError
                 ? QStringLiteral("нет доступа к файлу настроек ") + QDir::toNativeSeparators(S().path)
                 : QStringLiteral("файл настроек поврежден ") + QDir::toNativeSeparators(S().path);
  return false;
}

SettingsBatch::SettingsBatch() { ++S().batchDepth; }

SettingsBatch::~SettingsBatch() {
  Store& s = S();
  if (--s.batchDepth == 0) s.batchLooked = false;
}

void HoldSettingWrites(bool hold) { S().writesHeld = hold; }

bool SettingWritesHeld() { return S().writesHeld; }

QLocale SettingsLocale() {
  const Store& s = S();
  return NumberLocale(s.localeSet ? s.locale : QLocale());
}

void SetSettingsLocale(const QLocale& locale) {
  S().locale = locale;
  S().localeSet = true;
  NoteWholeStoreChange();
}

void ResetSettingsLocale() {
  S().localeSet = false;
  NoteWholeStoreChange();
}

std::uint64_t SettingsSectionStamp(const QString& section) {
  Settings();  // takes in another process's writes, if any
  const Store& s = S();
  return std::max(s.wholeTick, s.sectionTick.value(SectionPath(section).toLower(), 0));
}

std::uint64_t SettingsStamp() { return S().tick; }

bool TextToDouble(const QString& text, double* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    *value = -1;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    *value = 0;
    return true;
  }
  bool ok = false;
  double d = SettingsLocale().toDouble(t, &ok);
  if (ok && std::isfinite(d)) {
    *value = d;
    return true;
  }
  // Whatever the locale: a decimal point, or a single decimal comma as in
  // the factory defaults ("0,124" is 0.124, never 124).
  QString c = t;
  if (c.count(QLatin1Char(',')) == 1 && !c.contains(QLatin1Char('.')))
    c.replace(QLatin1Char(','), QLatin1Char('.'));
  d = NumberLocale(QLocale::c()).toDouble(c, &ok);
  if (ok && std::isfinite(d)) {
    *value = d;
    return true;
  }
  return false;
}

bool TextToLong(const QString& text, std::int32_t* value) {
  double d = 0;
  if (!TextToDouble(text, &d)) return false;
  const double r = kelvora::RoundHalfEven(d);
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return false;
  *value = static_cast<std::int32_t>(r);
  return true;
}

bool TextToInteger(const QString& text, std::int16_t* value) {
  std::int32_t l = 0;
  if (!TextToLong(text, &l)) return false;
  if (l < std::numeric_limits<std::int16_t>::min() || l > std::numeric_limits<std::int16_t>::max())
    return false;
  *value = static_cast<std::int16_t>(l);
  return true;
}

bool TextToBool(const QString& text, bool* value) {
  double d = 0;
  if (!TextToDouble(text, &d)) return false;
  *value = d != 0;
  return true;
}

double ValText(const QString& text, bool* found) {
  // Blanks, tabs and line feeds are skipped wherever they stand.
  std::string s;
  for (QChar ch : text) {
    if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') ||
        ch == QLatin1Char('\r'))
      continue;
    s += ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '\x01';
  }
  if (found) *found = false;
  std::size_t i = 0;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    std::uint64_t v = 0;
    std::size_t j = 2;
    for (; j < s.size() && j < 2 + 16; ++j) {
      int dgt = -1;
      const char c = s[j];
      if (c >= '0' && c <= '9') dgt = c - '0';
      if (base == 16 && c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
      if (base == 16 && c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
      if (dgt < 0 || dgt >= base) break;
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(dgt);
    }
    if (j == 2) return 0;
    if (found) *found = true;
    // Hexadecimal and octal literals are 16-bit while they fit, else 32-bit.
    if (v <= 0xFFFFu) return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    if (v <= 0xFFFFFFFFu)
      return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    return static_cast<double>(v);
  }
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], digits = true;
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    const std::size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ex += s[j++];
    if (j > start) num += ex;
  }
  if (found) *found = true;
  if (num[0] == '+') num.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
  if (r.ec == std::errc::result_out_of_range)
    return num[0] == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  return v;
}

QString LongToText(std::int64_t value) { return QString::number(value); }
QString SingleToText(float value) { return Localize(NumberCText<float>(value, 7, 7)); }
QString DoubleToText(double value) { return Localize(NumberCText<double>(value, 0, 15)); }
QString BoolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString DateToText(double dayCount) {
  // A value that is no calendar date is written as the day count 0.
  if (!IsDayCountInRange(dayCount)) dayCount = 0;
  kelvora::DateParts p = kelvora::SplitDayCount(dayCount);
  QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC);
  if (p.millisecond >= 500) dt = dt.addSecs(1);  // to the nearest second
  return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool TextToDate(const QString& text, double* dayCount) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  static const QRegularExpression sep(QStringLiteral("[\\sT]+"));
  const QStringList parts = t.split(sep, Qt::SkipEmptyParts);
  auto parseDate = [](const QString& s, QDate* d) {
    for (const char* f : {"d.M.yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
      *d = QDate::fromString(s, QLatin1String(f));
      if (d->isValid()) return true;
    }
    *d = SettingsLocale().toDate(s, QLocale::ShortFormat);
    return d->isValid();
  };
  auto parseTime = [](const QString& s, QTime* tm) {
    for (const char* f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
      *tm = QTime::fromString(s, QLatin1String(f));
      if (tm->isValid()) return true;
    }
    return false;
  };
  QDate d(1899, 12, 30);
  QTime tm(0, 0, 0);
  bool ok = false;
  if (parts.size() == 2) {
    ok = parseDate(parts[0], &d) && parseTime(parts[1], &tm);
  } else if (parts.size() == 1) {
    ok = parts[0].contains(QLatin1Char(':')) ? parseTime(parts[0], &tm) : parseDate(parts[0], &d);
  }
  if (!ok) {
    // The locale's own date-and-time form, then a plain day count.
    const QDateTime dt = SettingsLocale().toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid()) {
      d = dt.date();
      tm = dt.time();
      ok = true;
    }
  }
  if (ok) {
    *dayCount = DayCountOf(QDateTime(d, tm));
    return true;
  }
  double v = 0;
  if (!t.contains(QLatin1Char(':')) && TextToDouble(t, &v) && IsDayCountInRange(v)) {
    *dayCount = v;
    return true;
  }
  return false;
}

// ---- Typed reads -------------------------------------------------------------

namespace {

template <typename T, typename Conv>
T ReadTyped(const QString& section, const QString& key, T defaultValue, Conv conv) {
  QString text;
  if (!Lookup(section, key, &text)) return defaultValue;
  T v{};
  return conv(text, &v) ? v : defaultValue;
}

}  // namespace

std::int32_t GetSettingLong(const QString& section, const QString& key, std::int32_t defaultValue) {
  return ReadTyped<std::int32_t>(section, key, defaultValue, TextToLong);
}

std::int16_t GetSettingInteger(const QString& section, const QString& key, std::int16_t defaultValue) {
  return ReadTyped<std::int16_t>(section, key, defaultValue, TextToInteger);
}

double GetSettingDouble(const QString& section, const QString& key, double defaultValue) {
  return ReadTyped<double>(section, key, defaultValue, TextToDouble);
}

float GetSettingSingle(const QString& section, const QString& key, float defaultValue) {
  return ReadTyped<float>(section, key, defaultValue, [](const QString& t, float* v) {
    double d = 0;
    if (!TextToDouble(t, &d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    *v = static_cast<float>(d);
    return true;
  });
}

bool GetSettingBool(const QString& section, const QString& key, bool defaultValue) {
  return ReadTyped<bool>(section, key, defaultValue, TextToBool);
}

double GetSettingDate(const QString& section, const QString& key, double defaultValue) {
  return ReadTyped<double>(section, key, defaultValue, TextToDate);
}

std::int32_t GetSettingValLong(const QString& section, const QString& key, std::int32_t defaultValue) {
  return ReadTyped<std::int32_t>(section, key, defaultValue, [](const QString& t, std::int32_t* v) {
    bool found = false;
    const double d = ValText(t, &found);
    if (!found) return false;
    *v = kelvora::CLng(d);
    return true;
  });
}

std::int32_t GetSettingLongInRange(const QString& section, const QString& key, std::int32_t defaultValue,
                                   std::int32_t lo, std::int32_t hi) {
  return IndexOrDefault(GetSettingLong(section, key, defaultValue), lo, hi, defaultValue);
}

std::int32_t GetSettingLongClamped(const QString& section, const QString& key, std::int32_t defaultValue,
                                   std::int32_t lo, std::int32_t hi) {
  return ClampIndex(GetSettingLong(section, key, defaultValue), lo, hi);
}

// ---- Typed writes --------------------------------------------------------------

void SaveSettingLong(const QString& section, const QString& key, std::int64_t value) {
  SaveSetting(section, key, LongToText(value));
}

void SaveSettingSingle(const QString& section, const QString& key, float value) {
  SaveSetting(section, key, SingleToText(value));
}

void SaveSettingDouble(const QString& section, const QString& key, double value) {
  SaveSetting(section, key, DoubleToText(value));
}

void SaveSettingBool(const QString& section, const QString& key, bool value) {
  SaveSetting(section, key, BoolToText(value));
}

void SaveSettingDate(const QString& section, const QString& key, double dayCount) {
  SaveSetting(section, key, DateToText(dayCount));
}
