// The usage log: record texts against hand-written lines, appending, the
// Windows-1251 file text and a log folder that cannot be written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/cp1251.h"
#include "model/modGlobal.h"
#include "model/base/modClock.h"
#include "model/modLog.h"
#include "model/modLogRecord.h"
#include "model/modRegistry.h"

namespace {

// Checks the text that the logging functions append to Kelvora.log. The fixture sends the log to a
// temporary folder through KELVORA_LOG_DIR, stops the clock at one moment and fixes the number
// locale, so whole records can be compared letter by letter. The functions take file names,
// station data and channel settings from global variables, so a test sets those first, logs, and
// reads the file back. Bytes gives the raw content and Text the same content decoded from
// Windows-1251.
class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_LOG_DIR");
    qputenv("KELVORA_LOG_DIR", dir_.path().toLocal8Bit());
    // With the clock fixed, a stamped record starts with "12.12.2026, 09:41:07", however long the
    // test runs.
    SetClock([] { return QDateTime(QDate(2026, 12, 12), QTime(9, 41, 7)); });
    SetSettingsLocale(QLocale::c());
    // The channel tables are globals that keep what an earlier test left in them. Type 1 is not
    // the runout type (that is 0), so a test sees only the runout channels it sets up itself.
    for (int n = 1; n <= 32; ++n) {
      ChannelOn(n) = 0;
      ChannelType(n) = 1;
      ChannelPlace(n).clear();
      ChannelDirect(n).clear();
      ChannelKu(n) = 10;
    }
  }
  void TearDown() override {
    SetClock({});
    ResetSettingsLocale();
    qputenv("KELVORA_LOG_DIR", saved_);
  }
  QByteArray Bytes() {
    QFile f(dir_.filePath(QStringLiteral("Kelvora.log")));
    // A log that was not created reads as empty, which lets a test check for "nothing written"
    // without looking for the file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Text() {
    const QByteArray b = Bytes();
    return QString::fromStdString(kelvora::Cp1251ToUtf8(std::string_view(b.constData(), b.size())));
  }
  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace

TEST_F(Log, FilePlaceFollowsTheEnvironment) {
  EXPECT_EQ(LogFilePath(), dir_.filePath(QStringLiteral("Kelvora.log")));
}

TEST_F(Log, StartAndEndRecordsAreAppended) {
  LogProgramOn();
  LogProgramOff();
  // The second record follows the first instead of replacing it, and each one ends with a carriage
  // return and a line feed.
  EXPECT_EQ(Bytes(), QByteArray("12.12.2026, 09:41:07, On\r\n12.12.2026, 09:41:07, Off\r\n"));
  WriteLog(QStringLiteral("free text"));
  EXPECT_TRUE(Bytes().startsWith("12.12.2026, 09:41:07, On\r\n"));
  EXPECT_TRUE(Bytes().endsWith("free text\r\n"));
}

TEST_F(Log, FileAndRecordEventsCarryTheModel) {
  PathFileData = QStringLiteral("/data/Запись 1.klv");
  LogOpenFile();
  LogSaveFile();
  Station = QStringLiteral("Саяно-Шушенская ГЭС");
  Agregat = 3;
  Mode = QStringLiteral("Холостой ход");
  LogRecord();
  EXPECT_EQ(Text(), QStringLiteral("12.12.2026, 09:41:07, Open file: /data/Запись 1.klv\r\n"
                                   "12.12.2026, 09:41:07, Save file: /data/Запись 1.klv\r\n"
                                   "12.12.2026, 09:41:07, Record: Станция (Саяно-Шушенская ГЭС), "
                                   "Агрегат (3), Режим (Холостой ход)\r\n"));
  // One byte per character: the file is in Windows-1251, not UTF-8.
  EXPECT_EQ(Bytes().size(), Text().size());
}

TEST_F(Log, SetupChannelsLinesUpTheRunoutChannels) {
  // Channels 3 and 12 are switched-on runout channels; 5 is on but of
  // another type, 7 is runout but off.
  ChannelOn(3) = 1, ChannelType(3) = 0, ChannelPlace(3) = QStringLiteral("ВБ1"), ChannelDirect(3) = "X";
  // Channel 12 is given no factor of its own and keeps the 10 from SetUp, so the expected lines
  // show both "2.5" and "10".
  ChannelKu(3) = 2.5f;
  ChannelOn(12) = 1, ChannelType(12) = 0, ChannelPlace(12) = QStringLiteral("НБ12"), ChannelDirect(12) = "Y";
  ChannelOn(5) = 1, ChannelType(5) = 1;
  ChannelOn(7) = 0, ChannelType(7) = 0;
  LogSetupChannels();
  // Shorter numbers and places get extra blanks after their comma: "№3," takes two blanks where
  // "№12," takes one, and likewise "ВБ1," beside "НБ12,".
  EXPECT_EQ(Text(), QStringLiteral("12.12.2026, 09:41:07, SetupChannels:"
                                   "\r\n\t\t\tКанал №3,  Место: ВБ1,  Направление: X, Кпр = 2.5"
                                   "\r\n\t\t\tКанал №12, Место: НБ12, Направление: Y, Кпр = 10\r\n"));
}

TEST_F(Log, SetupChannelsWithoutRunoutChannelsIsOneLine) {
  // Channel 1 is on but still has type 1, so it is not listed and only the heading remains, with
  // its line end.
  ChannelOn(1) = 1;
  LogSetupChannels();
  EXPECT_EQ(Bytes(), QByteArray("12.12.2026, 09:41:07, SetupChannels:\r\n"));
}

TEST_F(Log, SetupChannelWritesOnlyChannelsOneToThirtyTwo) {
  ChannelPlace(32) = QStringLiteral("Верх");
  ChannelDirect(32) = QStringLiteral("+X");
  ChannelKu(32) = 0.124f;
  LogSetupChannel(0);
  LogSetupChannel(33);
  LogSetupChannel(-1);
  // Looked at before the valid call below, because the file must still be empty after the three
  // numbers outside 1 to 32.
  EXPECT_TRUE(Bytes().isEmpty());
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  // Channel 32 is still off and of type 1 here: unlike the list of all channels, the record for a
  // single channel does not depend on either.
  LogSetupChannel(32);
  EXPECT_EQ(Text(), QStringLiteral("12.12.2026, 09:41:07, SetupChannel: Канал №32, Место: Верх, "
                                   "Направление: +X, Кпр = 0,124\r\n"));
}

TEST_F(Log, AnUnwritableFolderIsSkippedSilently) {
  // A folder below a plain file can never be created or written.
  QFile blocker(dir_.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // This replaces the folder chosen in SetUp for the rest of the test; TearDown puts the outer
  // value back.
  qputenv("KELVORA_LOG_DIR", dir_.filePath(QStringLiteral("plain/sub")).toLocal8Bit());
  LogProgramOn();
  WriteLog(QStringLiteral("x"));
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("plain/sub/Kelvora.log"))));
}
