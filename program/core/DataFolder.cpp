// The data folder: the one a user starts with, and the check of the one
// set before a file dialog. User-interface thread only.
#include "core/DataFolder.h"

#include <QChar>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "model/modGlobal.h"

namespace {

bool DirSearchFails(const QString& path) {
  // A drive or network path of another system: no such drive here.
  static const QRegularExpression drive(QStringLiteral("^([A-Za-z]:|\\\\\\\\)"));
  if (drive.match(path).hasMatch() || path.contains(QChar(0))) return true;
  std::error_code ec;
  (void)std::filesystem::status(std::filesystem::path(path.toStdString()), ec);
  return ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
}

}  // namespace

QString DefaultDataFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
      .filePath(QStringLiteral("Kelvora"));
}

void ResetDirSearch() {
  if (InitDirOpen.isEmpty() || !DirSearchFails(InitDirOpen)) return;
  InitDirOpen = DefaultDataFolder();
  QDir().mkpath(InitDirOpen);
}
