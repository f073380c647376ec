#include "core/modRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "common/daycount.h"
#include "common/rounding.h"
#include "core/modFormat.h"
#include "core/modIniFile.h"
#include "core/modSystemReason.h"

namespace {

// ---- The file, through one seam ----------------------------------------------

std::mutex gSeamMutex;
std::function<void(const char*)> gFileObserver;
std::atomic<int> gWriteFailure{0};

// Every file operation of the store passes here first, on its own thread.
void Observe(const char* operation) {
  std::function<void(const char*)> observer;
  {
    const std::lock_guard<std::mutex> guard(gSeamMutex);
    observer = gFileObserver;
  }
  if (observer) observer(operation);
}

// Which file a name stood for and when it last changed: another writer's
// file (renamed over ours or written in place) differs in one of them.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  return {true,
          st.st_dev,
          st.st_ino,
          st.st_size,
          std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
          std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

FileStamp StatFile(const QByteArray& name) {
  Observe("stat");
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return {};
  return StampOf(st);
}

// The whole file through one descriptor, with the stamp of the very file
// read (taken before reading: a writer that changes it meanwhile leaves a
// newer stamp, so it is read again). A missing file reads as empty.
struct FileText {
  int error = 0;  // errno of a failed read; 0 also when there is no file
  QByteArray text;
  FileStamp stamp;
  mode_t mode = 0;
};

FileText ReadWhole(const QByteArray& name) {
  Observe("read");
  FileText r;
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) r.error = errno;
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.error = errno;
    ::close(fd);
    return r;
  }
  r.stamp = StampOf(st);
  r.mode = st.st_mode & 07777;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = errno;
      break;
    }
    if (n == 0) break;
    r.text.append(buffer, n);
  }
  ::close(fd);
  return r;
}

QByteArray FolderOf(const QByteArray& name) {
  const int slash = name.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : name.left(slash));
}

// Writes the text to a new file beside the old one, waits until the disk
// has it, renames it over the old file and syncs the folder: the name
// always stands for a whole store. 0, or the errno of the step that failed
// (the old file is then as it was).
int WriteWhole(const QByteArray& name, const QByteArray& text, const FileText& old, FileStamp* stamp) {
  Observe("write");
  const QByteArray temporary = name + ".new" + QByteArray::number(static_cast<qint64>(::getpid()));
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.constData());
    return error;
  };
  if (old.stamp.exists) ::fchmod(fd, old.mode);  // the file keeps its permissions
  const char* p = text.constData();
  std::size_t left = static_cast<std::size_t>(text.size());
  do {
    if (const int injected = gWriteFailure.load()) return fail(injected);
    if (left == 0) break;
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    p += n;
    left -= static_cast<std::size_t>(n);
  } while (left > 0);
  if (::fdatasync(fd) != 0) return fail(errno);
  if (::rename(temporary.constData(), name.constData()) != 0) return fail(errno);
  struct stat st {};
  *stamp = ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp{};
  ::close(fd);
  const int folder = ::open(FolderOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

// ---- Changes on their way to the file -----------------------------------------

// Changes handed over and not yet in the file: values set (or deleted, no
// value), after the whole store was emptied when `replace` is set.
struct Delta {
  bool replace = false;
  QMap<QString, std::optional<QString>> changes;
  bool empty() const { return !replace && changes.isEmpty(); }
  void Add(Delta&& later) {
    if (later.replace) {
      *this = std::move(later);
      return;
    }
    for (auto it = later.changes.begin(); it != later.changes.end(); ++it) changes.insert(it.key(), it.value());
  }
};

// What the writer tells the interface thread.
struct WriterState {
  std::uint64_t writtenSeq = 0;  // every change handed up to it is in the file
  FileStamp stamp;               // of the file as the writer last wrote it
  std::uint64_t outsideSeen = 0; // count of write-outs that found another writer's change
  int error = 0;                 // errno of the last write-out, 0 when it succeeded
  std::uint64_t failures = 0;    // runs of failed write-outs begun so far
};

// The worker that writes the store out. The interface thread hands it the
// changed values and goes on; the worker, under the store's lock file,
// reads the file as it is now (another process may have written it), lays
// the changes over it, and writes the result whole. It never writes a value
// that it was not handed, so nothing another process wrote is lost.
class Writer {
 public:
  explicit Writer(const QString& path) : name_(QFile::encodeName(path)), path_(path) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Writer() {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The sequence number of the change.
  std::uint64_t Hand(const QString& key, std::optional<QString> value) {
    std::uint64_t seq = 0;
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      pending_.changes.insert(key, std::move(value));
      seq = ++handedSeq_;
    }
    wake_.notify_one();
    return seq;
  }
  std::uint64_t HandReplace(const QMap<QString, QString>& values) {
    Delta d;
    d.replace = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it) d.changes.insert(it.key(), it.value());
    std::uint64_t seq = 0;
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      pending_ = std::move(d);
      seq = ++handedSeq_;
    }
    wake_.notify_one();
    return seq;
  }
  // Waits until everything handed so far was written (and is on the disk),
  // or the write-out failed; a failed write-out is tried again.
  WriterState Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t ticket = ++flushAsked_;
    wake_.notify_one();
    done_.wait(lock, [&] { return flushDone_ >= ticket; });
    return state_;
  }
  WriterState State() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return state_;
  }
  // Where a failure is announced (an object of the interface thread), or none.
  void SetNotifier(QObject* notifier, std::function<void()> announce) {
    const std::lock_guard<std::mutex> guard(mutex_);
    notifier_ = notifier;
    announce_ = std::move(announce);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !pending_.empty() || flushAsked_ > flushDone_; });
      if (stop_ && pending_.empty()) break;
      Delta delta = std::move(retained_);
      retained_ = Delta();
      delta.Add(std::move(pending_));
      pending_ = Delta();
      const std::uint64_t handed = handedSeq_;
      const std::uint64_t asked = flushAsked_;
      lock.unlock();
      FileStamp stamp;
      bool outside = false;
      const int error = delta.empty() ? 0 : WriteOut(delta, &stamp, &outside);
      lock.lock();
      if (error == 0) {
        state_.writtenSeq = handed;
        if (!delta.empty()) state_.stamp = stamp;
      } else {
        // Kept for the next write-out, under what is handed later.
        delta.Add(std::move(retained_));
        retained_ = std::move(delta);
        if (state_.error == 0) {
          ++state_.failures;
          if (notifier_ && announce_) QMetaObject::invokeMethod(notifier_, announce_, Qt::QueuedConnection);
        }
      }
      state_.error = error;
      if (outside) ++state_.outsideSeen;
      flushDone_ = asked;
      done_.notify_all();
    }
  }

  int WriteOut(const Delta& delta, FileStamp* stamp, bool* outside) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name_.toStdString()).parent_path(), ec);
    // The lock every writer of the file takes. When it cannot be made at
    // all (a folder without write permission) the write below fails with
    // the reason; when its owner does not let go in time, we write anyway.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.tryLock(5000);
    const FileText now = ReadWhole(name_);
    if (now.error != 0) return now.error;  // what we cannot read we do not overwrite
    if (now.text != lastText_ || !lastKnown_) {
      lastMap_.clear();
      ParseIniText(now.text, lastMap_);
      *outside = true;
    }
    IniMap merged;
    if (!delta.replace) merged = lastMap_;
    for (auto it = delta.changes.cbegin(); it != delta.changes.cend(); ++it) {
      if (it.value())
        merged.insert(it.key(), *it.value());
      else
        merged.remove(it.key());
    }
    const QByteArray text = WriteIniText(merged);
    lastText_ = now.text;
    lastKnown_ = true;
    if (text == now.text && now.stamp.exists) {
      *stamp = now.stamp;
      return 0;
    }
    const int error = WriteWhole(name_, text, now, stamp);
    if (error == 0) {
      lastText_ = text;
      lastMap_ = std::move(merged);
    }
    return error;
  }

  const QByteArray name_;
  const QString path_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stop_ = false;
  Delta pending_;
  Delta retained_;  // a failed write-out's changes
  std::uint64_t handedSeq_ = 0;
  std::uint64_t flushAsked_ = 0;
  std::uint64_t flushDone_ = 0;
  WriterState state_;
  QObject* notifier_ = nullptr;
  std::function<void()> announce_;
  // The worker's own: the file's text as it last read or wrote it, and its values.
  QByteArray lastText_;
  IniMap lastMap_;
  bool lastKnown_ = false;
};

// ---- The store ---------------------------------------------------------------

// The values of the store as the program sees them, kept for the whole run;
// made again when the file path changes (tests point each run to its own
// file).
struct Store {
  QString path;
  QByteArray name;
  QMap<QString, QString> values;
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
  // Values handed to the writer and not yet confirmed in the file, by the
  // sequence number of their last change; a replacement of the whole store
  // on its way; another process's values never go over them.
  QHash<QString, std::uint64_t> unwritten;
  std::uint64_t replaceSeq = 0;
  // The file as we last took it in (or as the writer last wrote it).
  FileStamp known;
  std::uint64_t outsideTaken = 0;
  std::uint64_t failuresAnnounced = 0;
  std::function<void(const QString&)> reporter;
  // Declared before the writer, which goes first.
  std::unique_ptr<QObject> notifier;
  std::unique_ptr<Writer> writer;
};

Store& S() {
  static Store s;
  return s;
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

QString FilePathText() { return QDir::toNativeSeparators(S().path); }

// The reason of the writer's last failure, in the engineer's words (the
// system's own go to the log).
QString FailureText(int error) {
  const QString path = FilePathText();
  const QString reason = SystemReason(error, QStringLiteral("Запись файла настроек ") + path);
  return QStringLiteral("файл настроек %1 не записан: %2").arg(path, reason);
}

// Told once per run of failed write-outs, at the next turn of the event loop.
void AnnounceFailure() {
  Store& s = S();
  if (!s.writer) return;
  const WriterState st = s.writer->State();
  if (st.error == 0 || st.failures <= s.failuresAnnounced) return;
  s.failuresAnnounced = st.failures;
  const QString text = QStringLiteral("Настройки не сохраняются: ") + FailureText(st.error) +
                       QStringLiteral(".\nИзмененные настройки действуют только до закрытия программы.");
  if (s.reporter) s.reporter(text);
}

// Another process has written the file: its values are what the store holds
// now, except ours on their way to the file. Under the store's lock, so that
// no writer is half-way through it.
void TakeIn(bool always) {
  Store& s = S();
  const FileStamp now = StatFile(s.name);
  if (!always && now == s.known) return;
  const WriterState st = s.writer->State();
  // Our own write-out, which found nothing of anyone else's.
  if (!always && now == st.stamp && st.outsideSeen == s.outsideTaken) {
    s.known = now;
    return;
  }
  for (auto it = s.unwritten.begin(); it != s.unwritten.end();)
    it = it.value() <= st.writtenSeq ? s.unwritten.erase(it) : std::next(it);
  if (s.replaceSeq > st.writtenSeq) return;  // our replacement stands
  FileText file;
  {
    QLockFile lock(s.path + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(1000);
    file = ReadWhole(s.name);
    if (locked) lock.unlock();
  }
  if (file.error != 0) return;  // unreadable: keep what we have, look again next time
  s.known = file.stamp;
  s.outsideTaken = st.outsideSeen;
  IniMap map;
  ParseIniText(file.text, map);
  bool changed = false;
  for (auto it = s.values.begin(); it != s.values.end();) {
    if (!map.contains(it.key()) && !s.unwritten.contains(it.key())) {
      it = s.values.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (s.unwritten.contains(it.key())) continue;
    const QString text = it.value().toString();
    auto mine = s.values.find(it.key());
    if (mine == s.values.end() || *mine != text) {
      s.values.insert(it.key(), text);
      changed = true;
    }
  }
  if (changed || always) {
    s.indexValid = false;
    NoteWholeStoreChange();
  }
}

void FlushAtExit() {
  Store& s = S();
  if (!s.writer) return;
  const WriterState st = s.writer->Flush();
  if (st.error != 0) FailureText(st.error);  // logged
  s.writer->SetNotifier(nullptr, {});
  s.notifier.reset();
}

// The store for the file of the moment; `look` takes in another process's
// writes first (once per batch).
Store& Ready(bool look) {
  Store& s = S();
  const QString path = SettingsFilePath();
  if (!s.writer || path != s.path) {
    if (s.writer) s.writer->Flush();
    s.writer.reset();
    s.notifier.reset();
    s.path = path;
    s.name = QFile::encodeName(path);
    s.values.clear();
    s.unwritten.clear();
    s.replaceSeq = 0;
    s.known = FileStamp();
    s.outsideTaken = 0;
    s.failuresAnnounced = 0;
    s.indexValid = false;
    s.writer = std::make_unique<Writer>(path);
    if (QCoreApplication::instance()) {
      s.notifier = std::make_unique<QObject>();
      s.writer->SetNotifier(s.notifier.get(), [] { AnnounceFailure(); });
      if (!s.postRoutineAdded) {
        // Written values reach the file before the application object goes.
        qAddPostRoutine(FlushAtExit);
        s.postRoutineAdded = true;
      }
    }
    TakeIn(true);
    if (s.batchDepth > 0) s.batchLooked = true;
    return s;
  }
  if (!look || s.batchLooked) return s;
  if (s.batchDepth > 0) s.batchLooked = true;
  TakeIn(false);
  return s;
}

// Every change ends here: the interface thread hands the value over.
void Hand(const QString& full, std::optional<QString> value) {
  Store& s = S();
  s.unwritten.insert(full, s.writer->Hand(full, std::move(value)));
}

// Section names use "\" for a level below ("Plugin\Bassein"); the store uses "/".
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

void BuildIndex() {
  Store& s = S();
  s.lowerIndex.clear();
  for (auto it = s.values.cbegin(); it != s.values.cend(); ++it) s.lowerIndex.insert(it.key().toLower(), it.key());
  s.indexValid = true;
}

// The stored spelling of a full key name, or false when there is none.
bool Resolve(const QString& full, QString* actual) {
  Store& s = S();
  if (s.values.contains(full)) {
    *actual = full;
    return true;
  }
  if (!s.indexValid) BuildIndex();
  const auto it = s.lowerIndex.constFind(full.toLower());
  if (it == s.lowerIndex.constEnd() || !s.values.contains(it.value())) return false;
  *actual = it.value();
  return true;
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
    if (!Resolve(full, &actual)) return false;
    it = s.values.constFind(actual);
  }
  *text = it.value();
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
  Store& s = Ready(false);
  const QString full = FullKey(section, key);
  // The exact name first: one lookup tells whether it is stored and what.
  QString actual = full;
  auto it = s.values.find(full);
  if (it == s.values.end() && Resolve(full, &actual)) it = s.values.find(actual);
  if (it != s.values.end() && *it == value) {
    // The same text: nothing changes here, but it still goes to the file,
    // where another process may have put another text since we last looked
    // (the writer leaves an unchanged file alone).
    Hand(actual, value);
    return;
  }
  s.values.insert(actual, value);
  if (s.indexValid) s.lowerIndex.insert(full.toLower(), actual);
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

namespace {

// The whole store becomes these values, in the file too.
void ReplaceStore(const QMap<QString, QString>& values) {
  Store& s = S();
  s.values = values;
  s.indexValid = false;
  s.unwritten.clear();
  s.replaceSeq = s.writer->HandReplace(values);
  NoteWholeStoreChange();
}

}  // namespace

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
  Store& s = S();
  if (!s.writer) return;
  s.writer->Flush();
  TakeIn(false);
}

bool FlushSettingsChecked(QString* error) {
  Store& s = Ready(false);
  const WriterState st = s.writer->Flush();
  TakeIn(false);
  if (st.error == 0) return true;
  if (error) *error = FailureText(st.error);
  return false;
}

void SetSettingsFailureReporter(std::function<void(const QString& message)> reporter) {
  S().reporter = std::move(reporter);
}

void SetSettingsFileObserver(std::function<void(const char* operation)> observer) {
  const std::lock_guard<std::mutex> guard(gSeamMutex);
  gFileObserver = std::move(observer);
}

void SetSettingsWriteFailure(int errnoValue) { gWriteFailure.store(errnoValue); }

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
  const Store& s = Ready(true);  // takes in another process's writes, if any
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
QString DoubleToText(double value) { return Localize(NumberCText<double>(value, 15, 15)); }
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
  // Every digit the value needs, so that it reads back as the same double.
  SaveSetting(section, key, Localize(NumberCText<double>(value, 0, 15)));
}

void SaveSettingBool(const QString& section, const QString& key, bool value) {
  SaveSetting(section, key, BoolToText(value));
}

void SaveSettingDate(const QString& section, const QString& key, double dayCount) {
  SaveSetting(section, key, DateToText(dayCount));
}
