#include "model/modRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

#include "common/rounding.h"
#include "model/SettingsWriter.h"
#include "model/base/QtPoolThreads.h"
#include "model/base/WorkerWake.h"
#include "model/modSystemReason.h"

using settings_store::TakenIn;
using settings_store::Writer;
using settings_store::WriterState;

namespace {

// A name of ASCII characters only, lower-cased as it is read (what
// QString::toLower makes of it), without a copy.
struct AsciiLowered {
  QStringView name;
};

constexpr char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

bool AllAscii(QStringView name) {
  return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The index of lower-cased names: looked up by a lower-cased name, or by an
// ASCII name lower-cased in place (a name missing from the store is asked
// for at every load of the settings).
struct LoweredHash {
  using is_transparent = void;
  template <typename Map>
  static std::size_t Of(QStringView name, Map map) {
    std::size_t h = 1469598103934665603ull;
    for (const QChar c : name) h = (h ^ map(c.unicode())) * 1099511628211ull;
    return h;
  }
  std::size_t operator()(const QString& lowered) const {
    return Of(lowered, [](char16_t c) { return c; });
  }
  std::size_t operator()(AsciiLowered ascii) const { return Of(ascii.name, AsciiLower); }
};

struct LoweredEqual {
  using is_transparent = void;
  bool operator()(const QString& a, const QString& b) const { return a == b; }
  bool operator()(const QString& lowered, AsciiLowered ascii) const {
    if (lowered.size() != ascii.name.size()) return false;
    for (qsizetype i = 0; i < lowered.size(); ++i)
      if (lowered[i].unicode() != AsciiLower(ascii.name[i].unicode())) return false;
    return true;
  }
  bool operator()(AsciiLowered ascii, const QString& lowered) const { return (*this)(lowered, ascii); }
};

using LoweredIndex = std::unordered_map<QString, QString, LoweredHash, LoweredEqual>;

// The values of the store as the program sees them, kept for the whole run;
// made again when the file path changes (tests point each run to its own
// file). The interface thread keeps them; the worker (SettingsWriter.h)
// alone touches the file.
struct Store {
  QString path;
  QMap<QString, QString> values;
  // The registry that the store stands in for matched names regardless of
  // letter case. Exact names are looked up first; this index, built on the
  // first miss, maps lower-cased full key names to the stored spelling.
  LoweredIndex lowerIndex;
  bool indexValid = false;
  bool postRoutineAdded = false;
  bool writesHeld = false;
  // Open batches, whether the file was looked at in the current one, and
  // whether its path was (the store's file stays the same through a batch).
  int batchDepth = 0;
  bool batchLooked = false;
  bool batchPathKnown = false;
  // Change counts (SettingsSectionStamp): the last count, the count of the
  // last change of the whole store, and of the last change per section
  // (lower case); the number locale's choices counted so far.
  std::uint64_t tick = 0;
  std::uint64_t wholeTick = 0;
  QHash<QString, std::uint64_t> sectionTick;
  std::uint64_t localeChanges = 0;
  // Values handed to the writer and not yet confirmed in the file, by the
  // sequence number of their last change; a replacement of the whole store
  // on its way; another process's values never go over them.
  QHash<QString, std::uint64_t> unwritten;
  std::uint64_t replaceSeq = 0;
  // The worker's last take-in of the file collected here.
  std::uint64_t takenIn = 0;
  std::uint64_t failuresAnnounced = 0;
  std::function<void(const QString&)> reporter;
  // The interface loop's watch of the writer's failures lasts as long as
  // this object. Declared before the writer, which goes first.
  std::unique_ptr<QObject> notifier;
  std::unique_ptr<Writer> writer;
  std::uint64_t writersMade = 0;
  // The new store's first read of its file, asked for ahead of the first
  // value wanted and not yet waited for (0: none).
  std::uint64_t firstLook = 0;
  // The last section name made a path of, and the last one whose change was
  // noted (its path in lower case): a whole configuration's save asks for
  // its few sections thousands of times.
  QString pathSection, sectionPath;
  QString notedSection, notedPath;
};

Store& SettingsStore() {
  static Store s;
  return s;
}

void NoteWholeStoreChange() {
  Store& s = SettingsStore();
  s.wholeTick = ++s.tick;
}

// A new number locale changes how every stored number reads.
void NoteLocaleChange() {
  Store& s = SettingsStore();
  const std::uint64_t changes = NumberLocaleChanges();
  if (changes == s.localeChanges) return;
  s.localeChanges = changes;
  NoteWholeStoreChange();
}

// Section names use "\" for a level below ("Plugin\Bassein"); the store uses "/".
QString SectionPath(const QString& section) {
  Store& s = SettingsStore();
  if (section == s.pathSection) return s.sectionPath;
  QString g = section;
  g.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (g.startsWith(QLatin1Char('/'))) g.remove(0, 1);
  while (g.endsWith(QLatin1Char('/'))) g.chop(1);
  s.pathSection = section;
  s.sectionPath = g;
  return g;
}

QString FullKey(const QString& section, const QString& key) {
  return SectionPath(section) + QLatin1Char('/') + key;
}

void NoteSectionChange(const QString& section) {
  Store& s = SettingsStore();
  if (section != s.notedSection) {
    s.notedSection = section;
    s.notedPath = SectionPath(section).toLower();
  }
  s.sectionTick.insert(s.notedPath, ++s.tick);
}

QString FilePathText() { return QDir::toNativeSeparators(SettingsStore().path); }

// The reason of the writer's last failure, in the engineer's words (the
// system's own go to the log).
QString FailureText(int error) {
  const QString path = FilePathText();
  const QString reason = SystemReason(error, QStringLiteral("Запись файла настроек ") + path);
  return QStringLiteral("файл настроек %1 не записан: %2").arg(path, reason);
}

// Told once per run of failed write-outs, at the next turn of the event loop.
void AnnounceFailure() {
  Store& s = SettingsStore();
  if (!s.writer) return;
  const WriterState st = s.writer->State();
  if (st.error == 0 || st.failures <= s.failuresAnnounced) return;
  s.failuresAnnounced = st.failures;
  const QString text = QStringLiteral("Настройки не сохраняются: ") + FailureText(st.error) +
                       QStringLiteral(".\nИзмененные настройки действуют только до закрытия программы.");
  if (s.reporter) s.reporter(text);
}

// The file's values as the worker last read them, when they are newer than
// those collected: they are what the store holds now, except ours on their
// way to the file. No file work and no wait here.
void Collect(bool whole) {
  Store& s = SettingsStore();
  TakenIn file;
  if (!s.writer->Collect(s.takenIn, &file)) return;
  s.takenIn = file.generation;
  for (auto it = s.unwritten.begin(); it != s.unwritten.end();)
    it = it.value() <= file.writtenSeq ? s.unwritten.erase(it) : std::next(it);
  if (s.replaceSeq > file.writtenSeq) return;  // our replacement stands
  bool changed = false;
  for (auto it = s.values.begin(); it != s.values.end();) {
    if (!file.values.contains(it.key()) && !s.unwritten.contains(it.key())) {
      it = s.values.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  for (auto it = file.values.cbegin(); it != file.values.cend(); ++it) {
    if (s.unwritten.contains(it.key())) continue;
    auto mine = s.values.find(it.key());
    if (mine == s.values.end() || *mine != it.value()) {
      s.values.insert(it.key(), it.value());
      changed = true;
    }
  }
  if (changed || whole) {
    s.indexValid = false;
    NoteWholeStoreChange();
  }
}

void FlushAtExit() {
  Store& s = SettingsStore();
  if (!s.writer) return;
  const WriterState st = s.writer->Flush();
  if (st.error != 0) FailureText(st.error);  // logged
  s.writer->SetFailureWake({});
  s.notifier.reset();
}

// The failures of the store's write-outs are told once the application
// object is there (a store begun before it has none yet): the worker wakes
// the interface thread's event loop, which tells a new run of failures.
void WatchFailures(Store& s) {
  if (s.notifier || !QCoreApplication::instance()) return;
  s.notifier = std::make_unique<QObject>();
  if (AtEveryInterfaceWake(s.notifier.get(), [] { AnnounceFailure(); }))
    s.writer->SetFailureWake(&WakeInterfaceLoop);
  if (!s.postRoutineAdded) {
    // Written values reach the file before the application object goes.
    qAddPostRoutine(FlushAtExit);
    s.postRoutineAdded = true;
  }
}

// A store for `path` in place of the one there was; it reads its file once,
// and its worker begins the read at once.
void MakeStore(Store& s, const QString& path) {
  if (s.writer) s.writer->Flush();
  s.writer.reset();
  s.notifier.reset();
  s.path = path;
  s.values.clear();
  s.unwritten.clear();
  s.replaceSeq = 0;
  s.takenIn = 0;
  s.failuresAnnounced = 0;
  s.indexValid = false;
  s.writer = std::make_unique<Writer>(path);
  ++s.writersMade;
  WatchFailures(s);
  s.firstLook = s.writer->AskLook(true);
}

// The store for the file of the moment, with what the worker took in from
// the file collected; `look` has the worker look at the file first when the
// folder told of another process's change (once per batch).
Store& Ready(bool look) {
  Store& s = SettingsStore();
  if (!s.batchPathKnown || !s.writer) {
    const QString path = SettingsFilePath();
    if (!s.writer || path != s.path) MakeStore(s, path);
    s.batchPathKnown = s.batchDepth > 0;
  }
  WatchFailures(s);
  if (s.firstLook != 0) {
    // A new store's first read is waited for.
    s.writer->WaitLook(s.firstLook);
    s.firstLook = 0;
    Collect(true);
    if (s.batchDepth > 0) s.batchLooked = true;
    return s;
  }
  Collect(false);
  if (!look || s.batchLooked) return s;
  if (s.batchDepth > 0) s.batchLooked = true;
  if (s.writer->ShouldLook()) {
    s.writer->Look();
    Collect(false);
  }
  return s;
}

}  // namespace

void BeginSettingsRead() {
  // Before the application object, this thread is made Qt's main thread
  // before the store's worker can ask Qt anything.
  if (!QCoreApplication::instance()) ClaimQtMainThread();
  Store& s = SettingsStore();
  const QString path = SettingsFilePath();
  if (!s.writer || path != s.path) MakeStore(s, path);
  // The worker's first turn comes after its first step.
  if (settings_store::StoreThreadAsksQtFirst() && s.firstLook != 0) s.writer->WaitLook(s.firstLook);
}

namespace {

// Every change ends here: the interface thread hands the value over.
void Hand(const QString& full, const std::optional<QString>& value) {
  Store& s = SettingsStore();
  s.unwritten.insert(full, s.writer->Hand(full, value));
}

void BuildIndex() {
  Store& s = SettingsStore();
  s.lowerIndex.clear();
  for (auto it = s.values.cbegin(); it != s.values.cend(); ++it)
    s.lowerIndex.insert_or_assign(it.key().toLower(), it.key());
  s.indexValid = true;
}

// The stored spelling of a full key name that is not stored as spelled, or
// false when there is none.
bool ResolveOtherSpelling(const QString& full, QString* actual) {
  Store& s = SettingsStore();
  if (!s.indexValid) BuildIndex();
  const auto it = AllAscii(full) ? s.lowerIndex.find(AsciiLowered{full}) : s.lowerIndex.find(full.toLower());
  if (it == s.lowerIndex.end() || !s.values.contains(it->second)) return false;
  *actual = it->second;
  return true;
}

// The stored spelling of a full key name, or false when there is none.
bool Resolve(const QString& full, QString* actual) {
  if (SettingsStore().values.contains(full)) {
    *actual = full;
    return true;
  }
  return ResolveOtherSpelling(full, actual);
}

// The clean-exit mark, which goes through while writes are held.
bool IsCleanExitMark(const QString& section, const QString& key) {
  return SectionPath(section).compare(QLatin1String("Config"), Qt::CaseInsensitive) == 0 &&
         key.compare(QLatin1String("GoodRun"), Qt::CaseInsensitive) == 0;
}

bool Lookup(const QString& section, const QString& key, QString* text) {
  if (section.isEmpty() || key.isEmpty()) return false;
  Store& s = Ready(true);
  const QString full = FullKey(section, key);
  auto it = s.values.constFind(full);
  if (it == s.values.constEnd()) {
    QString actual;
    if (!ResolveOtherSpelling(full, &actual)) return false;
    it = s.values.constFind(actual);
  }
  *text = it.value();
  return true;
}

// The whole store becomes these values, in the file too.
void ReplaceStore(const QMap<QString, QString>& values) {
  Store& s = SettingsStore();
  s.values = values;
  s.indexValid = false;
  s.unwritten.clear();
  s.replaceSeq = s.writer->HandReplace(values);
  NoteWholeStoreChange();
}

}  // namespace

QString SettingsFilePath() {
  // Every access to the store asks for the path: it is made again only when
  // a variable it comes from has changed (a test points the store
  // elsewhere), compared as the environment holds them, without copies.
  struct Made {
    bool known = false;
    bool testMode = false;
    std::array<QByteArray, 3> from;
    QString path;
  };
  static constexpr std::array<const char*, 3> kFrom = {"KELVORA_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
  thread_local Made made;
  const bool testMode = QStandardPaths::isTestModeEnabled();
  bool same = made.known && made.testMode == testMode;
  for (std::size_t i = 0; same && i < kFrom.size(); ++i) {
    const char* now = std::getenv(kFrom[i]);
    same = now == nullptr ? made.from[i].isNull() : (!made.from[i].isNull() && made.from[i] == now);
  }
  if (same) return made.path;
  made.known = true;
  made.testMode = testMode;
  for (std::size_t i = 0; i < kFrom.size(); ++i) {
    const char* now = std::getenv(kFrom[i]);
    made.from[i] = now == nullptr ? QByteArray() : QByteArray(now);
  }
  const QString env = qEnvironmentVariable("KELVORA_SETTINGS");
  if (!env.isEmpty()) {
    made.path = env;
  } else {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    made.path = base + QStringLiteral("/Kelvora/Kelvora.ini");
  }
  return made.path;
}

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
  QString text;
  return Lookup(section, key, &text) ? text : defaultValue;
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
  if (SectionPath(section).isEmpty() || key.isEmpty()) return;
  if (SettingsStore().writesHeld && !IsCleanExitMark(section, key)) return;
  Store& s = Ready(false);
  const QString full = FullKey(section, key);
  // The exact name first: one lookup tells whether it is stored and what.
  QString actual = full;
  // Where the exact name is or would go: a new name goes in there without a
  // second search.
  auto it = s.values.lowerBound(full);
  const bool exact = it != s.values.end() && it.key() == full;
  if (!exact && ResolveOtherSpelling(full, &actual)) {
    it = s.values.find(actual);
    if (*it == value) return;  // nothing changes, nothing to write
    *it = value;
  } else if (exact) {
    if (*it == value) return;
    *it = value;
  } else {
    s.values.insert(it, actual, value);
  }
  if (s.indexValid) s.lowerIndex.insert_or_assign(full.toLower(), actual);
  NoteSectionChange(section);
  Hand(actual, value);
}

bool DeleteSetting(const QString& section, const QString& key) {
  if (SectionPath(section).isEmpty() || key.isEmpty()) return false;
  Store& s = Ready(true);
  QString actual;
  if (!Resolve(FullKey(section, key), &actual)) return false;
  s.values.remove(actual);
  s.indexValid = false;
  NoteSectionChange(section);
  Hand(actual, std::nullopt);
  return true;
}

bool DeleteSetting(const QString& section) {
  const QString g = SectionPath(section);
  if (g.isEmpty()) return false;
  Store& s = Ready(true);
  const QString prefix = g.toLower() + QLatin1Char('/');
  QStringList removed;
  for (auto it = s.values.begin(); it != s.values.end();) {
    if (it.key().toLower().startsWith(prefix)) {
      removed << it.key();
      it = s.values.erase(it);
    } else {
      ++it;
    }
  }
  s.indexValid = false;
  if (!removed.isEmpty()) {
    NoteSectionChange(section);
    for (const QString& k : removed) Hand(k, std::nullopt);
  }
  return !removed.isEmpty();
}

bool DeleteSetting() {
  Store& s = Ready(true);
  const bool any = !s.values.isEmpty();
  ReplaceStore({});
  return any;
}

QMap<QString, QString> AllSettings() { return Ready(true).values; }

void ReplaceAllSettings(const QMap<QString, QString>& values) {
  Ready(false);
  ReplaceStore(values);
  FlushSettings();
}

void FlushSettings() {
  Store& s = SettingsStore();
  if (!s.writer) return;
  s.writer->Flush();
  Collect(false);
}

SettingsMark SettingsWriteMark() {
  Store& s = Ready(false);
  return SettingsMark{s.writersMade, s.writer->Handed()};
}

void WaitForSettingsWritten(const SettingsMark& mark) {
  Store& s = SettingsStore();
  // A store made since for another file had the earlier one's changes
  // written out before it began.
  if (!s.writer || s.writersMade != mark.store) return;
  s.writer->WaitWritten(mark.change);
  Collect(false);
}

bool FlushSettingsChecked(QString* error) {
  Store& s = Ready(false);
  const WriterState st = s.writer->Flush();
  Collect(false);
  if (st.error == 0) return true;
  if (error) *error = FailureText(st.error);
  return false;
}

void SetSettingsFailureReporter(std::function<void(const QString& message)> reporter) {
  SettingsStore().reporter = std::move(reporter);
}

SettingsBatch::SettingsBatch() { ++SettingsStore().batchDepth; }

SettingsBatch::~SettingsBatch() {
  Store& s = SettingsStore();
  if (--s.batchDepth == 0) s.batchLooked = s.batchPathKnown = false;
}

void HoldSettingWrites(bool hold) { SettingsStore().writesHeld = hold; }

bool SettingWritesHeld() { return SettingsStore().writesHeld; }

std::uint64_t SettingsSectionStamp(const QString& section) {
  const Store& s = Ready(true);  // takes in another process's writes, if any
  NoteLocaleChange();
  return std::max(s.wholeTick, s.sectionTick.value(SectionPath(section).toLower(), 0));
}

std::uint64_t SettingsStamp() {
  NoteLocaleChange();
  return SettingsStore().tick;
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
  // Every digit the value needs, so that it reads back as the same double.
  SaveSetting(section, key, DoubleToExactText(value));
}

void SaveSettingBool(const QString& section, const QString& key, bool value) {
  SaveSetting(section, key, BoolToText(value));
}

void SaveSettingDate(const QString& section, const QString& key, double dayCount) {
  SaveSetting(section, key, DateToText(dayCount));
}
