// The program on a user's desktop: Qt's own Russian texts in the standard
// boxes, the platform chosen under a Wayland session, the common system
// reasons said in Russian (the system's own words kept in the log), where
// the log goes, and the default data folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "common/cp1251.h"
#include "core/DataFolder.h"
#include "core/modDialogs.h"
#include "core/modSettingsFile.h"
#include "core/modStart.h"
#include "model/modLog.h"
#include "model/modSystemReason.h"

namespace {

QStringList ButtonTexts(const QMessageBox& box) {
  QStringList texts;
  for (const QAbstractButton* b : box.buttons()) texts << b->text().remove(u'&');
  texts.sort();
  return texts;
}

QByteArray LogText() {
  QFile f(LogFilePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Desktop, QuestionBoxesSpeakRussian) {
  ASSERT_TRUE(LoadQtTranslations());
  struct Case {
    int style;
    QStringList texts;  // sorted
  } cases[] = {
      {vbYesNo + vbQuestion, {QStringLiteral("Да"), QStringLiteral("Нет")}},
      {vbYesNoCancel, {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}},
      {vbOKCancel, {QStringLiteral("OK"), QStringLiteral("Отмена")}},
      {vbRetryCancel, {QStringLiteral("Отмена"), QStringLiteral("Повторить")}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<QMessageBox> box =
        dialogs::BuildMessageBox(QStringLiteral("Данные не сохранены, продолжить?"), c.style);
    EXPECT_EQ(ButtonTexts(*box), c.texts) << c.style << ": " << qPrintable(ButtonTexts(*box).join(u'|'));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Kelvora"));
  }
  // Each button answers as the box's style numbers it.
  const std::unique_ptr<QMessageBox> box =
      dialogs::BuildMessageBox(QStringLiteral("?"), vbYesNo + vbDefaultButton2);
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->property("vbAnswer").toInt(), vbNo);
}

TEST(Desktop, XWaylandIsChosenUnderWaylandUnlessTheUserChose) {
  struct Case {
    const char* wayland;
    const char* display;
    const char* platform;
    const char* chosen;
  } cases[] = {
      {"wayland-0", ":0", "", "xcb"},        // Wayland with XWayland
      {"wayland-0", "", "", ""},             // no X display: Qt's own choice
      {"", ":0", "", ""},                    // an X11 session
      {"wayland-0", ":0", "wayland", ""},    // the user's choice stands
      {"wayland-0", ":0", "offscreen", ""},  // so does any other
      {"", "", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePlatform(c.wayland, c.display, c.platform), QByteArray(c.chosen))
        << c.wayland << "|" << c.display << "|" << c.platform;
}

TEST(Desktop, CommonSystemReasonsAreSaidInRussian) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {EACCES, "нет прав доступа"},
      {EPERM, "нет прав доступа"},
      {ENOSPC, "нет места на диске"},
      {ENOENT, "файл или папка не найдены"},
      {EROFS, "диск доступен только для чтения"},
      {EBUSY, "файл занят другой программой"},
      {ETXTBSY, "файл занят другой программой"},
  };
  for (const Case& c : cases) {
    const QString system = QString::fromLocal8Bit(std::strerror(c.code));
    EXPECT_EQ(SystemReason(c.code), QString::fromUtf8(c.text)) << c.code;
    // As Qt gives it (QFileDevice::errorString is the system's text).
    EXPECT_EQ(SystemReason(system), QString::fromUtf8(c.text)) << qPrintable(system);
  }
  // Anything else keeps the system's words.
  EXPECT_EQ(SystemReason(EIO), QString::fromLocal8Bit(std::strerror(EIO)));
  EXPECT_EQ(SystemReason(QStringLiteral("Файл настроек поврежден")),
            QStringLiteral("Файл настроек поврежден"));
  // The log keeps what the system said, with what was being done.
  QFile::remove(LogFilePath());
  (void)SystemReason(EACCES, QStringLiteral("/data/a.klv"));
  // The log is written in Windows-1251; the system's words are in the
  // current language (Russian under ru_RU.UTF-8).
  const QString log = QString::fromStdString(kelvora::Cp1251ToUtf8(LogText().toStdString()));
  EXPECT_TRUE(
      log.contains(QStringLiteral(", Error: /data/a.klv: ") + QString::fromLocal8Bit(std::strerror(EACCES))))
      << qPrintable(log);
}

TEST(Desktop, ASavedConfigurationThatCannotBeWrittenSaysWhyInRussian) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(ExportSettings(dir.filePath(QStringLiteral("missing/Настройка.kcfg")), &error));
  EXPECT_EQ(error, QStringLiteral("файл или папка не найдены"));
}

TEST(Desktop, TheLogGoesWhereItCanBeWritten) {
  QTemporaryDir dir;
  const QString user = dir.filePath(QStringLiteral("user"));
  EXPECT_EQ(LogFolder(dir.path(), user), dir.path());
  // A program folder that is not there (or cannot be written): the user's.
  EXPECT_EQ(LogFolder(dir.filePath(QStringLiteral("gone")), user), user);
  EXPECT_EQ(LogFolder(QString(), user), user);
}

TEST(Desktop, TheDefaultDataFolderIsKelvoraInTheDocuments) {
  EXPECT_EQ(DefaultDataFolder(), QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                     .filePath(QStringLiteral("Kelvora")));
}
