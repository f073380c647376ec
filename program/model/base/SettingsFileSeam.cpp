/*
 * Reads, stamps and replaces whole files by plain POSIX calls. Each operation first tells the
 * observer, if one is set, and reports failure by value: an empty stamp or an errno. What a read
 * returns, its stamp and permissions, goes back in as `old` when the file is replaced. The
 * observer sits behind a mutex and the injected error is atomic, so tests can set them from
 * another thread.
 */
#include "model/base/SettingsFileSeam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>

namespace settings_store {

namespace {

std::mutex gSeamMutex;
std::function<void(const char*)> gFileObserver;
std::atomic<int> gWriteFailure{0};

// Every file operation of the store passes here first, on its own thread.
void Observe(const char* operation) {
  // Called from a copy, with the mutex released, so an observer may itself replace the observer
  // without a deadlock.
  std::function<void(const char*)> observer;
  {
    const std::lock_guard<std::mutex> guard(gSeamMutex);
    observer = gFileObserver;
  }
  if (observer) observer(operation);
}

FileStamp StampOf(const struct stat& st) {
  // Times are joined into nanoseconds: 2 s and 5 ns give 2000000005.
  return {true,
          st.st_dev,
          st.st_ino,
          st.st_size,
          std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
          std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace

FileStamp StatFile(const QByteArray& name) {
  Observe("stat");
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return {};
  return StampOf(st);
}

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

int WriteWhole(const QByteArray& name, const QByteArray& text, const FileText& old, FileStamp* stamp) {
  Observe("write");
  const QByteArray temporary = name + ".new" + QByteArray::number(static_cast<qint64>(::getpid()));
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // The errno is passed in by value before close and unlink can change it.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.constData());
    return error;
  };
  if (old.stamp.exists) ::fchmod(fd, old.mode);  // the file keeps its permissions
  const char* p = text.constData();
  std::size_t left = static_cast<std::size_t>(text.size());
  // The body runs at least once, so an injected failure is met even when the text is empty. A
  // short write goes on from where it stopped.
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
  // Stamped after the rename, which may itself move the file's change time; an earlier stamp could
  // then look like another writer's change.
  struct stat st {};
  *stamp = ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp{};
  ::close(fd);
  // Syncing the folder makes the new name last through a crash. The text is already in place, so a
  // failure here is not reported.
  const int folder = ::open(FolderOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

void ObserveWait() { Observe("wait"); }

}  // namespace settings_store

void SetSettingsFileObserver(std::function<void(const char* operation)> observer) {
  const std::lock_guard<std::mutex> guard(settings_store::gSeamMutex);
  settings_store::gFileObserver = std::move(observer);
}

void SetSettingsWriteFailure(int errnoValue) { settings_store::gWriteFailure.store(errnoValue); }
