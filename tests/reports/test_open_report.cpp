// Opening a finished report: the program the desktop associates with a
// workbook is found in the desktop's association files; without one the
// user is told to open the file by hand and the log says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/modDialogs.h"
#include "model/modLog.h"
#include "reports/modOpenWithDesktop.h"

namespace {

// The desktop's folders pointed at a temporary folder for one test.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) saved_.push_back(qgetenv(name));
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", dir_.filePath(QStringLiteral("etc")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("home")).toLocal8Bit());
    // The system's type database stays in sight; its programs do not.
    QDir().mkpath(dir_.filePath(QStringLiteral("types")));
    QFile::link(QStringLiteral("/usr/share/mime"), dir_.filePath(QStringLiteral("types/mime")));
    qputenv("XDG_DATA_DIRS",
            (dir_.filePath(QStringLiteral("share")) + u':' + dir_.filePath(QStringLiteral("types")))
                .toLocal8Bit());
    dialogs::Script::ClearShown();
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) qputenv(kNames[i], saved_[i]);
  }
  void Write(const QString& relative, const QByteArray& text) {
    const QString path = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString Report() const { return dir_.filePath(QStringLiteral("Отчет.xlsx")); }

  static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                           "XDG_DATA_DIRS"};
  QTemporaryDir dir_;
  std::vector<QByteArray> saved_;
};

constexpr const char* kSheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

}  // namespace

TEST_F(Desktop, TheAssociatedProgramIsFoundInPrecedence) {
  EXPECT_EQ(DesktopApplicationFor(Report()), QString());
  // The cache names one installed program and one that is gone.
  Write(QStringLiteral("share/applications/calc.desktop"), "[Desktop Entry]\nName=Calc\n");
  Write(QStringLiteral("share/applications/sheets.desktop"), "[Desktop Entry]\nName=Sheets\n");
  Write(QStringLiteral("share/applications/mimeinfo.cache"),
        QByteArray("[MIME Cache]\n") + kSheet + "=gone.desktop;calc.desktop;\n");
  EXPECT_EQ(DesktopApplicationFor(Report()), QStringLiteral("calc.desktop"));
  // The user's own choice comes first; a removed association names nothing.
  Write(QStringLiteral("config/mimeapps.list"), QByteArray("[Removed Associations]\n") + kSheet +
                                                    "=calc.desktop;\n[Default Applications]\n" + kSheet +
                                                    "=sheets.desktop\n");
  EXPECT_EQ(DesktopApplicationFor(Report()), QStringLiteral("sheets.desktop"));
  // Another type is not a workbook's.
  EXPECT_EQ(DesktopApplicationFor(dir_.filePath(QStringLiteral("a.klv"))), QString());
}

TEST_F(Desktop, NoProgramForWorkbooksIsSaid) {
  SetOpenWithDesktopHandler({});
  QFile::remove(LogFilePath());
  EXPECT_FALSE(OpenWithDesktop(Report()));
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0].text,
      QStringLiteral("Не найдена программа для открытия файла %1: откройте его вручную.").arg(Report()));
  EXPECT_EQ(shown[0].icon(), vbExclamation);
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains(", Open report: ")) << text.constData();
  EXPECT_TRUE(text.contains("(no program opens it)")) << text.constData();
}
