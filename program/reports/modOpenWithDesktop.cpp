/*
 * Opens a file in the program the desktop associates with its type, once such a program is known
 * to be installed. The type comes from the file name; association lists in the config and data
 * folders are then searched in order for the first entry whose desktop file exists. If there is
 * none, the system opener is not called and the user is asked to open the file by hand. A handler
 * set beforehand replaces both the search and the opening.
 */
#include "reports/modOpenWithDesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

#include "core/modDialogs.h"
#include "model/base/modClock.h"
#include "model/modLog.h"

namespace {

std::function<bool(const QString&)>& Handler() {
  static std::function<bool(const QString&)> handler;
  return handler;
}

// The desktop entries an association file lists for one of the types, in
// its order; the [Removed Associations] group names none.
QStringList EntriesIn(const QString& file, const QStringList& types) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList found;
  bool removed = false;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      removed = line == QLatin1String("[Removed Associations]");
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (removed || eq <= 0 || !types.contains(line.left(eq).trimmed())) continue;
    // A line such as application/pdf=a.desktop;b.desktop; gives two ids in that order; the empty
    // piece after the last semicolon is skipped.
    for (const QString& id : line.mid(eq + 1).split(u';', Qt::SkipEmptyParts)) found << id.trimmed();
  }
  return found;
}

bool Installed(const QString& id, const QStringList& dataDirs) {
  for (const QString& dir : dataDirs)
    if (QFileInfo(QDir(dir).filePath(QStringLiteral("applications/") + id)).isFile()) return true;
  return false;
}

}  // namespace

QString DesktopApplicationFor(const QString& path) {
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  // An unknown extension yields the default type, application/octet-stream, which points to no
  // particular program.
  if (!mime.isValid() || mime.isDefault()) return QString();
  const QStringList types = QStringList{mime.name()} + mime.aliases();
  const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  // The order of this list is the priority: mimeapps.list files hold explicit choices, while
  // mimeinfo.cache, added last, lists the programs that declare the type.
  QStringList files;
  for (const QString& dir : configDirs) files << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
  for (const QString& dir : dataDirs)
    files << QDir(dir).filePath(QStringLiteral("applications/mimeapps.list"))
          << QDir(dir).filePath(QStringLiteral("applications/defaults.list"));
  for (const QString& dir : dataDirs)
    files << QDir(dir).filePath(QStringLiteral("applications/mimeinfo.cache"));
  for (const QString& file : files)
    for (const QString& id : EntriesIn(file, types))
      if (Installed(id, dataDirs)) return id;
  return QString();
}

bool OpenWithDesktop(const QString& path) {
  bool taken = false;
  if (Handler()) {
    taken = Handler()(path);
  } else if (!DesktopApplicationFor(path).isEmpty()) {
    taken = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
  WriteLog(LogStamp(Now()) + QStringLiteral(", Open report: ") + path +
           (taken ? QString() : QStringLiteral(" (no program opens it)")));
  if (!taken)
    MsgBox(QStringLiteral("Не найдена программа для открытия файла %1: откройте его вручную.")
               .arg(QDir::toNativeSeparators(path)),
           vbExclamation);
  return taken;
}

void SetOpenWithDesktopHandler(std::function<bool(const QString& path)> handler) {
  // An empty function makes OpenWithDesktop use the desktop again.
  Handler() = std::move(handler);
}
