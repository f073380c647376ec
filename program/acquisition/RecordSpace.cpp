/*
 * Builds recording paths from the data folder setting and answers free-space queries through one
 * replaceable function shared by the whole process, with QStorageInfo as the fallback.
 */
#include "acquisition/RecordSpace.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <utility>

namespace {

FreeSpaceProvider& Provider() {
  static FreeSpaceProvider p;
  return p;
}

}  // namespace

QString RecordFolder(const QString& initDirOpen) {
  const QFileInfo info(initDirOpen);
  if (!initDirOpen.isEmpty() && info.isFile()) return info.absolutePath();
  return initDirOpen;
}

QString RecordingFilePath(const QString& initDirOpen, const QString& solidFileName) {
  QString path = RecordFolder(initDirOpen);
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  // Folder "/data" and name " run1 " give "/data/run1.klv".
  return path + solidFileName.trimmed() + QStringLiteral(".klv");
}

void SetFreeSpaceProvider(FreeSpaceProvider provider) { Provider() = std::move(provider); }

double QueryFreeSpace(const QString& path) {
  if (Provider()) return Provider()(path);
  const QStorageInfo storage(path);
  // Negative, since 0 is a real answer: a full drive.
  if (!storage.isValid() || !storage.isReady()) return -1;
  return static_cast<double>(storage.bytesAvailable());
}
