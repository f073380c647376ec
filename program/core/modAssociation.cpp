/*
 * Registers the data file type with the user's desktop by writing a MIME package, a desktop entry
 * and an icon under one data folder. RegisterFileType drives the work: the path functions build on
 * XdgDataHome, the text functions supply the contents, and WriteIfChanged tells which file was
 * replaced. That result decides which database tool is started. A process-wide switch, which has
 * to be set before registration, can hold the tools back.
 */
#include "core/modAssociation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/ProgramIcons.h"

namespace {

// Writes the bytes unless the file holds them already; true when written.
bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
  // A missing or unreadable file falls through to the write. False stands for both unchanged and
  // failed, so the caller starts no database tool in either case.
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return false;
  existing.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile collects the bytes in a temporary file and replaces the target only on commit, so a
  // failed write leaves the old file whole.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool& DatabaseUpdatesOn() {
  static bool on = true;
  return on;
}

void UpdateDatabase(const char* tool, const QString& folder) {
  const QString exe = QStandardPaths::findExecutable(QLatin1String(tool));
  if (exe.isEmpty()) return;
  // Detached, so the program's start does not wait for the tool, and its result is not seen.
  QProcess::startDetached(exe, {folder});
}

}  // namespace

QString XdgDataHome() {
  const QString env = qEnvironmentVariable("XDG_DATA_HOME");
  if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
  return QDir::homePath() + QStringLiteral("/.local/share");
}

QString DesktopEntryPath() { return XdgDataHome() + QStringLiteral("/applications/kelvora.desktop"); }
QString MimePackagePath() { return XdgDataHome() + QStringLiteral("/mime/packages/kelvora.xml"); }
QString AssociationIconPath() {
  return XdgDataHome() + QStringLiteral("/icons/hicolor/48x48/apps/kelvora.png");
}

QString AssociationProgramPath() {
  // The program file's name is fixed, whatever the running file is called.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kelvora"));
}

QString DesktopExecQuote(const QString& program) {
  QString quoted;
  for (QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  // Runs after the escaping so that the backslashes added above are doubled too: a$b becomes a\$b,
  // then "a\\$b" with its quotes; a backslash in the path itself ends up as four.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return quoted;
}

// The %f stays outside DesktopExecQuote, which would double its percent sign and turn the field
// code into plain text.
QString DesktopEntryText() {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Version=1.0\n"
             "Name=Kelvora\n"
             "GenericName=Турбинный виброрегистратор ТВР-12\n"
             "Comment=Файл данных Kelvora\n"
             "Exec=") +
         DesktopExecQuote(AssociationProgramPath()) +
         QStringLiteral(
             " %f\n"
             "Icon=kelvora\n"
             "MimeType=") +
         kDataFileMimeType +
         QStringLiteral(
             ";\n"
             "Terminal=false\n"
             "Categories=Science;Engineering;\n");
}

QString MimePackageText() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kDataFileMimeType +
         QStringLiteral(
             "\">\n"
             "    <comment>Файл данных Kelvora</comment>\n"
             "    <icon name=\"kelvora\"/>\n"
             "    <glob pattern=\"*.klv\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n");
}

void RegisterFileType(bool updateDatabases) {
  // A program path that cannot stand on one line of the entry is not
  // registered at all.
  const QString program = AssociationProgramPath();
  if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) return;

  const bool mimeChanged = WriteIfChanged(MimePackagePath(), MimePackageText().toUtf8());
  const bool entryChanged = WriteIfChanged(DesktopEntryPath(), DesktopEntryText().toUtf8());
  // The icon is written only when absent, so a changed program picture does not replace one
  // already there.
  if (!QFileInfo::exists(AssociationIconPath()) &&
      QDir().mkpath(QFileInfo(AssociationIconPath()).absolutePath()))
    ProgramIconImage(48).save(AssociationIconPath(), "PNG");

  if (!updateDatabases || !DatabaseUpdatesOn()) return;
  if (mimeChanged) UpdateDatabase("update-mime-database", XdgDataHome() + QStringLiteral("/mime"));
  if (entryChanged)
    UpdateDatabase("update-desktop-database", XdgDataHome() + QStringLiteral("/applications"));
}

void SetDesktopDatabaseUpdates(bool on) { DatabaseUpdatesOn() = on; }
