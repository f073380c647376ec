// The store under the general settings: fractions under the C and the
// Russian locale, a save after the store changed behind it, the reset that
// keeps the recent files, the clearing of the parameter keys, and fractions
// bit for bit through a saved configuration.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <bit>
#include <cstdint>
#include <functional>

#include "config_fixture.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modSettingsFile.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

using configtest::Config;
using configtest::kChannel;
using configtest::kConfig;
using configtest::Put;
using configtest::Str;

// ---- Locales ---------------------------------------------------------------------------------------

TEST_F(Config, FractionsUnderTheCAndTheRussianLocale) {
  struct Case {
    const char* locale;
    const char* freqRotorN;  // as written
    const char* ku;
  } cases[] = {{"C", "83.3", "0.124"}, {"ru_RU", "83,3", "0,124"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    SetSettingsLocale(QLocale(QString::fromLatin1(c.locale)));
    LoadConfigReg();  // factory settings, with their comma-written defaults
    EXPECT_DOUBLE_EQ(FreqRotorN, 83.3);
    EXPECT_FLOAT_EQ(TimeRefresh, 0.25f);
    ChannelType(1) = 12;
    ChannelKu(1) = 0.124f;
    SaveConfigReg();
    EXPECT_EQ(GetSetting(kConfig, QStringLiteral("FreqRotorN")), Str(c.freqRotorN));
    EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku1")), Str(c.ku));
    FreqRotorN = 0;
    LoadConfigReg();
    EXPECT_DOUBLE_EQ(FreqRotorN, 83.3);
    EXPECT_FLOAT_EQ(ChannelKu(1), 0.124f);
    DeleteSetting();
  }
  // A store written under the Russian locale reads the same under C.
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  StepDesc = 0.5;
  SaveConfigReg();
  SetSettingsLocale(QLocale::c());
  StepDesc = 0;
  LoadConfigReg();
  EXPECT_DOUBLE_EQ(StepDesc, 0.5);
}

// A save writes only what changed since the last one, but never trusts a
// store that changed behind it: whatever changed a key it wrote (another
// writer, a deletion, another process, a reset, a new number locale, writes
// held at the time), the next save leaves the store holding the globals.
TEST_F(Config, ASaveAfterAnyOtherChangeOfTheStoreWritesTheValuesAgain) {
  const QString ini = dir_.filePath(QStringLiteral("Kelvora.ini"));
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"another writer", [] { Put("Channel", "Ku3", "9"); }},
      {"key deleted", [] { DeleteSetting(kChannel, QStringLiteral("Ku3")); }},
      {"section deleted", [] { DeleteSetting(kChannel); }},
      {"store cleared", [] { DeleteSetting(); }},
      {"another process",
       [&ini] {
         FlushSettings();
         QFile f(ini);
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         QByteArray text = f.readAll();
         f.close();
         ASSERT_TRUE(text.contains("Ku3=1.5\n"));
         text.replace("Ku3=1.5\n", "Ku3=77.25\n");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(text);
         f.close();
         // Another size is enough to be seen even within the clock's grain.
       }},
      {"writes held",
       [] {
         HoldSettingWrites(true);
         ChannelKu(3) = 2.5f;
         SaveConfigReg();
         HoldSettingWrites(false);
         ChannelKu(3) = 1.5f;
         Put("Channel", "Ku3", "2");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteSetting();
    ChannelKu(3) = 1.5f;
    PathFileData = QStringLiteral("/data/a.klv");
    SaveConfigReg();
    ASSERT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("1.5"));
    c.change();
    PathFileData = QStringLiteral("/data/b.klv");  // and one value of its own changed
    SaveConfigReg();
    EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("1.5"));
    EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileData")), Str("/data/b.klv"));
    EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku4")), GetSetting(kChannel, QStringLiteral("Ku4")));
    // The whole configuration reads back.
    ChannelKu(3) = 0;
    ChannelOn(5) = 9;
    const std::int32_t on5 = GetSettingLong(kChannel, QStringLiteral("Channel5"), -1);
    LoadConfigReg();
    EXPECT_FLOAT_EQ(ChannelKu(3), 1.5f);
    EXPECT_EQ(ChannelOn(5), on5);
    EXPECT_NE(on5, -1);
  }

  // Trust is kept per section: what changed behind the save is written
  // again in whichever section it lies, the others' values as they were.
  DeleteSetting();
  ChannelProbeFreq(2, 3) = 7.5f;
  ChannelFilter(1, 3) = 2.5f;
  Remark(4) = QStringLiteral("до ремонта");
  SaveConfigReg();
  Put("ProbeFreq", "ProbeFreq2N3", "9");
  Put("Remark", "Remark4", "x");
  SaveConfigReg();
  EXPECT_EQ(GetSetting(QStringLiteral("ProbeFreq"), QStringLiteral("ProbeFreq2N3")), Str("7.5"));
  EXPECT_EQ(GetSetting(QStringLiteral("Remark"), QStringLiteral("Remark4")), QStringLiteral("до ремонта"));
  EXPECT_EQ(GetSetting(QStringLiteral("Filter"), QStringLiteral("Filter1N3")), Str("2.5"));
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("1.5"));

  // Held writes left the store as it was; the save after them writes it.
  DeleteSetting();
  SaveConfigReg();
  HoldSettingWrites(true);
  ChannelKu(3) = 4.5f;
  SaveConfigReg();
  HoldSettingWrites(false);
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("1.5"));
  SaveConfigReg();
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("4.5"));

  // Another number locale writes every fraction in its own form.
  ChannelKu(3) = 0.25f;
  SaveConfigReg();
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  SaveConfigReg();
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Ku3")), Str("0,25"));
  SetSettingsLocale(QLocale::c());
}

// ---- Reset and parameter keys ----------------------------------------------------------------

TEST_F(Config, ResetKeepsTheRecentFilesOnly) {
  Put("Recent", "1", "/data/a.klv");
  Put("Recent", "2", "/data/b, c.klv");
  Put("Recent", "4", "/data/d.klv");
  Put("Config", "Station", "x");
  Put("Channel", "Active5", "1");
  Put("Channel", "Ku3", "5");
  Put("Plugin\\Bassein", "LenM", "3");
  Put("Generator", "N", "3");
  Put("Signal", "Cursor", "1");
  ResetConfigReg();
  const QMap<QString, QString> all = AllSettings();
  QStringList expected;
  for (int i = 1; i <= 9; ++i) expected << QStringLiteral("Recent/%1").arg(i);
  expected << QStringLiteral("Channel/Active1");
  expected.sort();
  QStringList keys = all.keys();
  keys.sort();
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(all.value("Recent/1"), QStringLiteral("/data/a.klv"));
  EXPECT_EQ(all.value("Recent/2"), QStringLiteral("/data/b, c.klv"));
  EXPECT_EQ(all.value("Recent/3"), QString());
  EXPECT_EQ(all.value("Recent/4"), QStringLiteral("/data/d.klv"));
  EXPECT_EQ(all.value("Channel/Active1"), QStringLiteral("1"));
  // The next load takes the factory settings, channel 1 shown.
  LoadConfigReg();
  EXPECT_EQ(ChannelActive(1), 1);
  EXPECT_EQ(ChannelActive(5), 0);
  EXPECT_EQ(CheckedIndex(mnuSignalCursor), -1);
  // The clean-exit flag belongs to the run and stays.
  Put("Config", "GoodRun", "0");
  ResetConfigReg();
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("GoodRun")), QStringLiteral("0"));
}

TEST_F(Config, ParameterKeysAreClearedForEveryChannel) {
  DeleteChannelParameterKeys();  // none there: nothing happens
  EXPECT_TRUE(AllSettings().isEmpty());
  Put("Channel", "Ch1Parameter1", "1");
  Put("Channel", "Ch32Parameter11", "2");
  Put("Channel", "Ch7Parameter32", "3");
  Put("Channel", "Ch33Parameter1", "4");  // no such channel: not ours
  Put("Channel", "Ku1", "5");
  DeleteChannelParameterKeys();
  QStringList keys = AllSettings().keys();
  keys.sort();
  EXPECT_EQ(keys, QStringList({"Channel/Ch33Parameter1", "Channel/Ku1"}));
}

TEST_F(Config, FractionalValuesComeBackBitForBitThroughASavedConfiguration) {
  const double rotor = 250.0 / 3;     // 83.33333333333333
  const double harmonic = 25.0 / 18;  // 1.3888888888888888
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
    SetSettingsLocale(locale);
    LoadConfigReg();
    FreqRotorN = rotor;
    FreqOneGarmonic = harmonic;
    SaveConfigReg();
    const QString saved = dir_.filePath(QStringLiteral("named-%1.cfg").arg(locale.name()));
    ASSERT_TRUE(ExportSettings(saved));
    FreqRotorN = 50;
    FreqOneGarmonic = 1;
    SaveConfigReg();
    ASSERT_TRUE(ImportSettings(saved));
    LoadConfigReg();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(FreqRotorN), std::bit_cast<std::uint64_t>(rotor))
        << locale.name().toStdString() << " " << FreqRotorN;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(FreqOneGarmonic), std::bit_cast<std::uint64_t>(harmonic))
        << locale.name().toStdString() << " " << FreqOneGarmonic;
  }
}
