// The common message table: both built-in tables, the choice by
// Config|Language and the fall-back for values that choose neither.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/modLanguage.h"
#include "model/modRegistry.h"

namespace {

// Checks how LoadLanguage fills the shared MessageText table from the stored Config|Language
// value. The fixture points KELVORA_SETTINGS at a file in a temporary folder and puts a stale text
// into the table, so a test has to call LoadLanguage before it reads any entry. Tests that want a
// particular value store it with SaveSetting first, load, and then compare entries with texts
// written out by hand. The table is global and outlives a test, which is why it is spoiled anew
// each time.
class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_SETTINGS");
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    for (auto& t : MessageText) t = QStringLiteral("stale");
  }
  void TearDown() override {
    FlushSettings();  // the store's file is whole before its folder goes
    // This follows the flush because the variable decides which file the store uses. A variable
    // that was unset before comes back as an empty one.
    qputenv("KELVORA_SETTINGS", saved_);
  }
  QTemporaryDir dir_;
  QByteArray saved_;
};

// A sample of the Russian table, written out by hand.
const struct {
  int n;
  const char* text;
} kRussianSample[] = {
    {1,
     "Измерительный блок не подключен!\r\nПодключите с помощью кабеля USB измерительный блок к компьютеру "
     "и включите питание измерительного блока."},
    {2, "Данные не сохранены, закончить работу с программой?"},
    {5, "Внимание"},
    {6, "Данные не сохранены, продолжить?"},
    {7, "Экспорт"},
    {12, "Файл по указанному Вами пути отсутствует."},
    {30, "Выбранный опорный канал отключен,\r\nвыберите другой."},
    {36, "Фазовый сдвиг должен находится в диапазоне от 0° до 360°."},
    {42, "Файл неизвестного формата"},
    {44,
     "Невозможно найти файл libKelvora.so\r\nДанный файл должен находится в папке программы и иметь версию "},
    {45, "Искусственный отметчик успешно сформирован."},
};

void ExpectRussian() {
  EXPECT_TRUE(MessageText[0].isEmpty());
  // Every entry from 1 to 45 has to hold some text, while the exact wording is compared only for
  // the eleven sampled entries.
  for (int i = 1; i <= 45; ++i) EXPECT_FALSE(MessageText[i].isEmpty()) << i;
  for (const auto& s : kRussianSample) EXPECT_EQ(MessageText[s.n], QString::fromUtf8(s.text)) << s.n;
}

}  // namespace

TEST_F(Language, NoKeyGivesTheRussianTable) {
  LoadLanguage();
  ExpectRussian();
}

TEST_F(Language, OneGivesEnglishForTheFirstSixOnly) {
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Language"), QStringLiteral("1"));
  LoadLanguage();
  EXPECT_EQ(MessageText[1],
            QStringLiteral("The Measuring block is not connected!\r\nConnect by means of cable "
                           "USB measuring block to computer and include feeding the measuring "
                           "block."));
  EXPECT_EQ(MessageText[2], QStringLiteral("Given are not saved, finish the work with program?"));
  EXPECT_EQ(MessageText[3], QStringLiteral("The File with such name already exists. Change?"));
  EXPECT_EQ(MessageText[4], QStringLiteral("No open file!"));
  EXPECT_EQ(MessageText[5], QStringLiteral("Attention"));
  EXPECT_EQ(MessageText[6], QStringLiteral("Given are not preserved, continue?"));
  // Entry 7 is the first one past the English texts and 45 the last one checked, so both ends of
  // the remaining range must still be Russian.
  EXPECT_EQ(MessageText[7], QStringLiteral("Экспорт"));
  EXPECT_EQ(MessageText[45], QStringLiteral("Искусственный отметчик успешно сформирован."));
  EXPECT_TRUE(MessageText[0].isEmpty());
}

TEST_F(Language, ValuesThatChooseNeitherTableFallBackToRussian) {
  // A neighbouring number, a negative one, a word and an empty text are all tried, since only the
  // exact value 1 may switch the table.
  for (const char* v : {"0", "2", "-1", "English", ""}) {
    SaveSetting(QStringLiteral("Config"), QStringLiteral("Language"), QString::fromLatin1(v));
    LoadLanguage();
    SCOPED_TRACE(v);
    ExpectRussian();
  }
}

TEST_F(Language, EntriesThatAreShownTogetherJoinUp) {
  LoadLanguage();
  // Comparing the joined text also checks the line breaks and blanks at the seams, which a caller
  // that puts a path between two entries depends on.
  EXPECT_EQ(MessageText[9] + QStringLiteral("/data/a.klv") + MessageText[10],
            QStringLiteral("Имеется файл:\r\n/data/a.klv\r\nЗаменить файл?"));
  EXPECT_EQ(MessageText[40] + QStringLiteral("Kelvora") + MessageText[41],
            QStringLiteral("Последний раз программа Kelvora была завершена не корректно.\r\n"
                           "Запустить программу в защищенном режиме?"));
  EXPECT_EQ(MessageText[39], QStringLiteral("Ошибка: "));
}
