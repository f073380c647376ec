#include "acquisition/RecordingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QFileInfo>

namespace {

// The kernel's path of an open descriptor: it follows the file through
// renames and opens it even when it has been deleted.
QString DescriptorPath(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

}  // namespace

RecordingFile::~RecordingFile() { Let(); }

bool RecordingFile::Keep(const QString& path) {
  Let();
  name_ = path;
  const QByteArray encoded = QFile::encodeName(path);
  const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

void RecordingFile::Let() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

RecordingFile::Where RecordingFile::Locate() const {
  if (fd_ < 0) return QFileInfo::exists(name_) ? Where::AtItsName : Where::Gone;
  struct stat own {};
  if (::fstat(fd_, &own) != 0 || own.st_nlink == 0) return Where::Gone;
  struct stat named {};
  const QByteArray encoded = QFile::encodeName(name_);
  if (::stat(encoded.constData(), &named) == 0 && static_cast<std::uint64_t>(named.st_dev) == device_ &&
      static_cast<std::uint64_t>(named.st_ino) == inode_)
    return Where::AtItsName;
  return Where::Moved;
}

QString RecordingFile::MovedTo() const {
  if (fd_ < 0) return QString();
  const QByteArray link = QFile::encodeName(DescriptorPath(fd_));
  char target[4096];
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  if (n <= 0) return QString();
  target[n] = '\0';
  // The name is the file's only when it still names it (a deleted file's
  // link ends in " (deleted)", and names nothing of the kind).
  if (IsThisFile(QFile::decodeName(QByteArray(target, static_cast<int>(n)))))
    return QFile::decodeName(QByteArray(target, static_cast<int>(n)));
  // The kernel keeps the name the file was opened by, removed or not:
  // another name of it may stand in its folder (a link made before).
  const QDir folder = QFileInfo(name_).absoluteDir();
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& entry : names) {
    const QString path = folder.filePath(entry);
    if (IsThisFile(path)) return path;
  }
  return QString();
}

bool RecordingFile::IsThisFile(const QString& path) const {
  struct stat named {};
  const QByteArray encoded = QFile::encodeName(path);
  return ::lstat(encoded.constData(), &named) == 0 && S_ISREG(named.st_mode) &&
         static_cast<std::uint64_t>(named.st_dev) == device_ &&
         static_cast<std::uint64_t>(named.st_ino) == inode_;
}

std::int64_t RecordingFile::Size() const {
  if (fd_ < 0) {
    const QFileInfo info(name_);
    return info.isFile() ? info.size() : -1;
  }
  struct stat own {};
  return ::fstat(fd_, &own) == 0 ? static_cast<std::int64_t>(own.st_size) : -1;
}

QString RecordingFile::Access() const { return fd_ >= 0 ? DescriptorPath(fd_) : name_; }
