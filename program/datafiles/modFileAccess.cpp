// Whether the engineer may write a file, by its permission bits and the
// system's answer.
#include "datafiles/modFileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

#include "model/modSystemReason.h"

namespace {

bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Whether the permission bits grant `user`, `group` or `other` (the class
// the program's user falls into) for the file `st` describes. The
// superuser is judged by the bits too: a write-protected file is protected
// from the program whoever runs it.
bool BitsGrant(const struct stat& st, mode_t user, mode_t group, mode_t other) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & user) == user;
  if (InGroup(st.st_gid)) return (st.st_mode & group) == group;
  return (st.st_mode & other) == other;
}

}  // namespace

QString WriteRefusal(const QString& path, FileWrite how) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  const bool exists = ::stat(name.constData(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return QStringLiteral("это папка, а не файл");
    if (!BitsGrant(st, S_IWUSR, S_IWGRP, S_IWOTH))
      return QStringLiteral("файл защищен от записи (только для чтения)");
    if (::access(name.constData(), W_OK) != 0) return SystemReason(errno, path);
  }
  // A new file is made in the folder; a replaced one is written beside it
  // and renamed over it.
  if (!exists || how == FileWrite::Replace) {
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray dir = QFile::encodeName(folder);
    struct stat ds {};
    if (::stat(dir.constData(), &ds) != 0) return SystemReason(errno, folder);
    if (!S_ISDIR(ds.st_mode))
      return QStringLiteral("папка %1 не найдена").arg(QDir::toNativeSeparators(folder));
    const QString denied =
        QStringLiteral("нет прав на запись в папку %1").arg(QDir::toNativeSeparators(folder));
    if (::access(dir.constData(), W_OK | X_OK) != 0) {
      const int error = errno;
      return error == EACCES || error == EPERM ? denied : SystemReason(error, folder);
    }
    if (!BitsGrant(ds, S_IWUSR | S_IXUSR, S_IWGRP | S_IXGRP, S_IWOTH | S_IXOTH)) return denied;
  }
  return QString();
}
