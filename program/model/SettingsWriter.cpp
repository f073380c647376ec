#include "model/SettingsWriter.h"

#include <QFile>
#include <QLockFile>
#include <QThread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace settings_store {

namespace {

QByteArray BaseName(const QByteArray& name) {
  const int slash = name.lastIndexOf('/');
  return slash < 0 ? name : name.mid(slash + 1);
}

bool FolderExists(const QByteArray& folder) {
  struct stat st {};
  return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The deepest folder on the way to the file that is there now.
QByteArray DeepestExistingFolder(QByteArray folder) {
  while (!FolderExists(folder)) {
    const QByteArray up = FolderOf(folder);
    if (up == folder) break;
    folder = up;
  }
  return folder;
}

// A text with storage of its own. What goes between the interface thread
// and the worker is copied so: a text shared between them would have both
// threads count its references and free it, in Qt's code, whose atomics
// the thread checks do not see.
QString OwnText(const QString& text) { return QString(text.constData(), text.size()); }

QMap<QString, QString> TextsOf(const IniMap& map) {
  QMap<QString, QString> texts;
  for (auto it = map.cbegin(); it != map.cend(); ++it) texts.insert(it.key(), it.value().toString());
  return texts;
}

// What the folder's events must tell: the file written, renamed, made or
// removed, and the folder itself going.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

void Delta::Add(Delta&& later) {
  if (later.replace) {
    *this = std::move(later);
    return;
  }
  for (auto it = later.changes.begin(); it != later.changes.end(); ++it) changes.insert(it.key(), it.value());
}

bool StoreThreadAsksQtFirst() {
  static const bool asks = qEnvironmentVariableIsSet("KELVORA_TEST_STORE_THREAD_FIRST");
  return asks;
}

Writer::Writer(const QString& path)
    : name_(QFile::encodeName(path)),
      fileName_(BaseName(QFile::encodeName(path))),
      path_(OwnText(path)),
      base_(DeepestExistingFolder(FolderOf(QFile::encodeName(path)))),
      events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      serving_("kelvora-store",
               {[this] {
                  if (StoreThreadAsksQtFirst()) (void)QThread::currentThread();
                  WatchFolder();
                },
                [this] { return !pending_.empty() || flushAsked_ > flushDone_ || lookAsked_ > lookDone_; },
                [this] { return !pending_.empty(); },  // the changes handed are written first
                [this](ServingThread::Lock& lock) { Turn(lock); }}) {}

Writer::~Writer() {
  serving_.Stop();
  if (events_ >= 0) ::close(events_);
}

std::uint64_t Writer::Hand(const QString& key, const std::optional<QString>& value) {
  std::optional<QString> own;
  if (value) own = OwnText(*value);
  std::uint64_t seq = 0;
  {
    const std::lock_guard<std::mutex> guard(serving_.Mutex());
    pending_.changes.insert(OwnText(key), std::move(own));
    seq = ++handedSeq_;
  }
  serving_.Wake();
  return seq;
}

std::uint64_t Writer::HandReplace(const QMap<QString, QString>& values) {
  Delta d;
  d.replace = true;
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    d.changes.insert(OwnText(it.key()), OwnText(it.value()));
  std::uint64_t seq = 0;
  {
    const std::lock_guard<std::mutex> guard(serving_.Mutex());
    pending_ = std::move(d);
    seq = ++handedSeq_;
  }
  serving_.Wake();
  return seq;
}

WriterState Writer::Flush() {
  ObserveWait();
  ServingThread::Lock lock(serving_.Mutex());
  const std::uint64_t ticket = ++flushAsked_;
  serving_.Wake();
  serving_.WaitTurn(lock, [&] { return flushDone_ >= ticket; });
  return state_;
}

std::uint64_t Writer::Handed() {
  const std::lock_guard<std::mutex> guard(serving_.Mutex());
  return handedSeq_;
}

WriterState Writer::WaitWritten(std::uint64_t seq) {
  ServingThread::Lock lock(serving_.Mutex());
  if (triedSeq_ >= seq) return state_;
  lock.unlock();
  ObserveWait();
  lock.lock();
  // Every change handed wakes the worker, so its write-out comes.
  serving_.WaitTurn(lock, [&] { return triedSeq_ >= seq; });
  return state_;
}

WriterState Writer::State() {
  const std::lock_guard<std::mutex> guard(serving_.Mutex());
  return state_;
}

bool Writer::ShouldLook() {
  auto told = [this] {
    pollfd p{events_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  };
  if (watched_.load() && !dirty_.load() && !told()) return false;  // nothing happened in the folder
  const std::lock_guard<std::mutex> guard(serving_.Mutex());
  if (busy_ || !pending_.empty()) return false;
  // What the folder told may have been the worker's own steps, which it has
  // taken from the queue since (under this lock, before it was free): what
  // is left now is another process's.
  return !watched_.load() || dirty_.load() || told();
}

void Writer::Look(bool always) { WaitLook(AskLook(always)); }

std::uint64_t Writer::AskLook(bool always) {
  std::uint64_t ticket = 0;
  {
    const std::lock_guard<std::mutex> guard(serving_.Mutex());
    ticket = ++lookAsked_;
    if (always) lookAlways_ = true;
  }
  serving_.Wake();
  return ticket;
}

void Writer::WaitLook(std::uint64_t ticket) {
  ServingThread::Lock lock(serving_.Mutex());
  if (lookDone_ >= ticket) return;
  lock.unlock();
  ObserveWait();
  lock.lock();
  serving_.WaitTurn(lock, [&] { return lookDone_ >= ticket; });
}

bool Writer::Collect(std::uint64_t after, TakenIn* out) {
  if (takenInGeneration_.load() <= after) return false;
  const std::lock_guard<std::mutex> guard(serving_.Mutex());
  out->generation = takenIn_.generation;
  out->writtenSeq = takenIn_.writtenSeq;
  out->values.clear();
  for (auto it = takenIn_.values.cbegin(); it != takenIn_.values.cend(); ++it)
    out->values.insert(OwnText(it.key()), OwnText(it.value()));
  return true;
}

void Writer::SetFailureWake(std::function<void()> wake) {
  const std::lock_guard<std::mutex> guard(serving_.Mutex());
  failureWake_ = std::move(wake);
}

void Writer::Turn(ServingThread::Lock& lock) {
  const bool writeTurn = !pending_.empty() || flushAsked_ > flushDone_;
  Delta delta;
  if (writeTurn) {
    delta = std::move(retained_);
    retained_ = Delta();
    delta.Add(std::move(pending_));
    pending_ = Delta();
  }
  const std::uint64_t handed = handedSeq_;
  const std::uint64_t asked = flushAsked_;
  const std::uint64_t looks = lookAsked_;
  const LookMode mode =
      lookAlways_ ? LookMode::kRead : (asked > flushDone_ ? LookMode::kStat : LookMode::kIfEvents);
  lookAlways_ = false;
  busy_ = true;
  lock.unlock();

  std::optional<IniMap> found;
  const int error = delta.empty() ? 0 : WriteOut(delta, &found);
  LookAtFile(mode, &found);
  std::optional<QMap<QString, QString>> texts;
  if (found) texts = TextsOf(*found);

  lock.lock();
  if (writeTurn) {
    if (error == 0) {
      state_.writtenSeq = handed;
    } else {
      // Kept for the next write-out, under what is handed later.
      delta.Add(std::move(retained_));
      retained_ = std::move(delta);
      if (state_.error == 0) {
        ++state_.failures;
        if (failureWake_) failureWake_();
      }
    }
    state_.error = error;
    triedSeq_ = handed;
  }
  if (texts) {
    takenIn_.generation += 1;
    takenIn_.writtenSeq = state_.writtenSeq;
    takenIn_.values = std::move(*texts);
    takenInGeneration_.store(takenIn_.generation);
  }
  // Our own steps in the folder are all told by now: what the folder
  // tells from here on is another process's.
  if (DrainEventsLocked()) dirty_ = true;
  busy_ = false;
  flushDone_ = asked;
  lookDone_ = looks;
}

bool Writer::DrainEventsLocked() {
  if (events_ < 0) return false;
  bool relevant = false;
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(events_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (const char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(p);
      if (e->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) relevant = true;
      if (e->mask & IN_MOVE_SELF) ::inotify_rm_watch(events_, e->wd);  // watched again where it is now
      if (e->mask & IN_IGNORED) {
        watched_ = false;
        relevant = true;
      }
      if (e->len > 0 && fileName_ == e->name) relevant = true;
      p += sizeof(struct inotify_event) + e->len;
    }
  }
  return relevant;
}

void Writer::WatchFolder() {
  if (events_ < 0) return;
  const int watch = ::inotify_add_watch(events_, FolderOf(name_).constData(), kFolderEvents);
  if (watch >= 0) folderSeen_ = true;
  watched_ = watch >= 0;
}

bool Writer::FolderMissing() {
  const QByteArray folder = FolderOf(name_);
  if (FolderExists(folder)) {
    folderSeen_ = true;
    return false;
  }
  // A folder that was there and went (a test's folder removed after it,
  // the user's settings folder deleted) is not made again by a late write.
  if (folderSeen_ || !FolderExists(base_)) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder.toStdString(), ec);
  if (!ec) folderSeen_ = true;
  return false;  // a folder that could not be made: the write tells why
}

void Writer::LookAtFile(LookMode mode, std::optional<IniMap>* found) {
  bool relevant = false;
  {
    const std::lock_guard<std::mutex> guard(serving_.Mutex());
    relevant = DrainEventsLocked() || dirty_;
    dirty_ = false;
  }
  const bool wasWatched = watched_;
  if (!wasWatched) WatchFolder();
  if (mode == LookMode::kIfEvents && wasWatched && !relevant) return;
  const FileStamp now = StatFile(name_);
  if (mode != LookMode::kRead && now == known_) return;
  FileText file;
  if (now.exists) {
    // Under the lock of every writer of the file, so that none is half-way
    // through it. A look that a read asked for does not wait for another
    // process's write-out: the file is read at a read after it is done.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(mode == LookMode::kIfEvents ? 0 : 1000);
    if (!locked && lock.error() == QLockFile::LockFailedError && mode == LookMode::kIfEvents) {
      dirty_ = true;
      return;
    }
    file = ReadWhole(name_);
    if (locked) lock.unlock();
  }
  if (file.error != 0) return;  // unreadable: keep what we have, look again next time
  known_ = file.stamp;
  if (mode != LookMode::kRead && lastKnown_ && file.text == lastText_) return;
  lastText_ = file.text;
  lastKnown_ = true;
  lastMap_.clear();
  ParseIniText(file.text, lastMap_);
  *found = lastMap_;
}

int Writer::WriteOut(const Delta& delta, std::optional<IniMap>* found) {
  if (FolderMissing()) return ENOENT;
  // The lock every writer of the file takes. When it cannot be made at
  // all (a folder without write permission) the write below fails with
  // the reason; when its owner does not let go in time, we write anyway.
  QLockFile lock(path_ + QStringLiteral(".lock"));
  lock.tryLock(5000);
  const FileText now = ReadWhole(name_);
  if (now.error != 0) return now.error;  // what we cannot read we do not overwrite
  const bool outside = now.text != lastText_ || !lastKnown_;
  if (outside) {
    lastMap_.clear();
    ParseIniText(now.text, lastMap_);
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
  known_ = now.stamp;
  int error = 0;
  if (text != now.text || !now.stamp.exists) {
    FileStamp stamp;
    error = WriteWhole(name_, text, now, &stamp);
    if (error == 0) {
      // The new file is ours before the lock goes: no look takes it for another's.
      known_ = stamp;
      lastText_ = text;
      lastMap_ = std::move(merged);
    }
  }
  // Another process's values found on the way: the store takes them in.
  if (outside) *found = lastMap_;
  return error;
}

}  // namespace settings_store
