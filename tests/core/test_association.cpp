// The data-file association: the desktop entry, the mime type and the icon
// in the folder XDG_DATA_HOME names, the quoting of the program path, and
// silent failure.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/ProgramIcons.h"
#include "core/modAssociation.h"
#include "support/DrawingKit.h"

namespace {

class Association : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace

TEST_F(Association, FilesGoWhereTheXdgFolderSays) {
  RegisterFileType(false);
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Kelvora");
  EXPECT_EQ(DesktopEntryPath(), dir_.filePath(QStringLiteral("applications/kelvora.desktop")));
  const QString entry = Read(DesktopEntryPath());
  EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" %f\n")))
      << entry.toStdString();
  EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-kelvora;\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Kelvora\n")));

  const QString mime = Read(dir_.filePath(QStringLiteral("mime/packages/kelvora.xml")));
  EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-kelvora\">")));
  EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.klv\"/>")));
  EXPECT_TRUE(mime.contains(QStringLiteral("<comment>Файл данных Kelvora</comment>")));

  const QImage icon(dir_.filePath(QStringLiteral("icons/hicolor/48x48/apps/kelvora.png")));
  EXPECT_EQ(icon.size(), QSize(48, 48));

  // The next start finds them as they should be and leaves them alone.
  const QDateTime written = QFileInfo(DesktopEntryPath()).lastModified();
  QFile::remove(MimePackagePath());
  RegisterFileType(false);
  EXPECT_EQ(QFileInfo(DesktopEntryPath()).lastModified(), written);
  EXPECT_TRUE(QFileInfo::exists(MimePackagePath()));
}

TEST_F(Association, TheDataFolderDefaultsToTheHomeFolder) {
  qputenv("XDG_DATA_HOME", QByteArray());
  EXPECT_EQ(XdgDataHome(), QDir::homePath() + QStringLiteral("/.local/share"));
  qputenv("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
  EXPECT_EQ(XdgDataHome(), QDir::homePath() + QStringLiteral("/.local/share"));
}

TEST_F(Association, FailuresAreSilent) {
  // The data folder is a file: nothing can be written, nothing is reported.
  const QString file = dir_.filePath(QStringLiteral("not-a-folder"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  qputenv("XDG_DATA_HOME", file.toLocal8Bit());
  RegisterFileType(false);
  EXPECT_TRUE(QFileInfo(file).isFile());
  EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));
}

TEST(DesktopExecQuote, OneArgumentWhateverThePathHolds) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/Kelvora/Kelvora", "\"/opt/Kelvora/Kelvora\""},
      {"/a b/Kelvora", "\"/a b/Kelvora\""},
      {"/a$HOME/K", "\"/a\\\\$HOME/K\""},
      {"/a`id`/K", "\"/a\\\\`id\\\\`/K\""},
      {"/a\"b/K", "\"/a\\\\\"b/K\""},
      {"/a\\b/K", "\"/a\\\\\\\\b/K\""},
      {"/50%f/K", "\"/50%%f/K\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopExecQuote(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(ProgramIcons, Screenshot) {
  // The program icon and the 15 tray images side by side, tray images twice their size.
  QImage sheet(48 + 15 * 36, 48, QImage::Format_ARGB32);
  sheet.fill(QColor(230, 230, 230));
  QPainter p(&sheet);
  p.drawImage(0, 0, ProgramIconImage(48));
  for (int i = 1; i <= kTrayIconImages; ++i) {
    const QImage tray = TrayIconImage(i);
    EXPECT_EQ(tray.size(), QSize(16, 16)) << i;
    p.drawImage(QRect(48 + (i - 1) * 36 + 2, 8, 32, 32), tray);
  }
  p.end();
  // Resting and moving images differ, and the frames differ from each other.
  EXPECT_NE(TrayIconImage(1), TrayIconImage(2));
  EXPECT_NE(TrayIconImage(2), TrayIconImage(3));
  EXPECT_EQ(TrayIconImage(16), TrayIconImage(1));
  EXPECT_FALSE(drawing::SaveScreenshot(sheet, QStringLiteral("ProgramIcons")).isEmpty());
}
