// The configuration store: names, text forms of every type, defaults, bad
// stored values, locales, deletions and the values another process wrote.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/modIniFile.h"
#include "model/modRegistry.h"
#include "registry_fixture.h"

// Exercises the settings store, which keeps values as text under a section and a key, converts
// them when they are read and writes them to an INI file. Tests go in through SaveSetting and its
// typed forms and look at the result from two sides: through the reading functions, and in the
// file itself. A test that parses the file directly calls FlushSettings first or waits, since
// changes reach the disk later than the call that made them. KELVORA_SETTINGS chooses the file,
// and changing it during a run moves the store to another one. Writes by a second process are
// imitated by replacing the file directly.
TEST_F(Registry, FileLocationFollowsTheEnvironment) {
  EXPECT_EQ(SettingsFilePath(), path_);
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("x"));
  EXPECT_TRUE(FileText().contains(QStringLiteral("Station=x")));
  // An empty variable counts as no choice, and the path falls back to the usual place, which ends
  // in /Kelvora/Kelvora.ini.
  qputenv("KELVORA_SETTINGS", QByteArray());
  EXPECT_TRUE(SettingsFilePath().endsWith(QStringLiteral("/Kelvora/Kelvora.ini")));
}

TEST_F(Registry, MissingKeysReadTheirDefaults) {
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station"), QStringLiteral("dflt")), QStringLiteral("dflt"));
  // Without a third argument the default is an empty text.
  EXPECT_EQ(GetSetting(QStringLiteral("Recent"), QStringLiteral("1")), QString());
  EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("SignalDataN"), 32768), 32768);
  EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 83.3), 83.3);
  EXPECT_TRUE(GetSettingBool(kConfig, QStringLiteral("Advice"), true));
  EXPECT_EQ(GetSettingValLong(QStringLiteral("Channel"), QStringLiteral("ChannelColor1"), 255), 255);
}

TEST_F(Registry, TextRoundTripsKeepNamesAndNesting) {
  // Comma, quotation marks and equals sign all have a meaning in an INI file, so this text comes
  // back whole only if the writer protects them and the reader undoes that.
  SaveSetting(QStringLiteral("Remark"), QStringLiteral("Remark0"),
              QStringLiteral("Станция, \"Верхняя\" = 1"));
  SaveSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM"), QStringLiteral("12"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ku5"), QStringLiteral("3"));
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a b.klv"));
  EXPECT_EQ(GetSetting(QStringLiteral("Recent"), QStringLiteral("1")), QStringLiteral("/data/a b.klv"));
  EXPECT_EQ(GetSetting(QStringLiteral("Remark"), QStringLiteral("Remark0")),
            QStringLiteral("Станция, \"Верхняя\" = 1"));
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM")), QStringLiteral("12"));
  // "Ku05" does not find "Ku5": names are compared as text, and the digits in them are not read as
  // numbers.
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ku05"), QStringLiteral("none")),
            QStringLiteral("none"));
  // The plug-in section lies one level below "Plugin" in the file.
  FlushSettings();
  // A separate QSettings object reads the file without the store's help, so the flush has to come
  // first. It puts "/" between levels where the section name passed to the store has a backslash.
  QSettings raw(path_, QSettings::IniFormat);
  EXPECT_EQ(raw.value(QStringLiteral("Plugin/Bassein/LenM")).toString(), QStringLiteral("12"));
  EXPECT_EQ(raw.value(QStringLiteral("Channel/Ku5")).toString(), QStringLiteral("3"));
  // A later write replaces the value.
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ku5"), QStringLiteral("4"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ku5")), QStringLiteral("4"));
}

TEST_F(Registry, NamesMatchRegardlessOfLetterCase) {
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("ScaleYall"), QStringLiteral("True"));
  EXPECT_EQ(GetSetting(QStringLiteral("signal"), QStringLiteral("SCALEYALL")), QStringLiteral("True"));
  // Writing under another spelling changes the existing entry instead of adding a second one, and
  // the file keeps the spelling that was stored first, as the single key below shows.
  SaveSetting(QStringLiteral("SIGNAL"), QStringLiteral("scaleyall"), QStringLiteral("False"));
  EXPECT_EQ(GetSetting(QStringLiteral("Signal"), QStringLiteral("ScaleYall")), QStringLiteral("False"));
  FlushSettings();
  QSettings raw(path_, QSettings::IniFormat);
  EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("Signal/ScaleYall")});
}

TEST_F(Registry, ANameIsFoundWhateverTheCaseOfItsLettersAndAMissingOneIsNot) {
  // Stored spellings, then names asked for: the same letters in another
  // case find the stored value (Latin, Cyrillic, a Kelvin sign that reads
  // as a k in lower case), names that differ otherwise read the default.
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("ScaleYall"), QStringLiteral("1"));
  SaveSetting(QStringLiteral("Канал"), QStringLiteral("Усиление"), QStringLiteral("2"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("\u212Aelvin"), QStringLiteral("3"));
  // An expected "-" is the default passed to GetSetting and means that the name was not found.
  // "Signa" with "lScaleYall" runs together into the same letters as "Signal" with "ScaleYall" and
  // must still miss, so the border between section and key counts.
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {{"signal", "SCALEYALL", "1"},  {"SIGNAL", "scaleyall", "1"},  {"Signal", "ScaleYal", "-"},
               {"Signal", "ScaleYall2", "-"}, {"Signa", "lScaleYall", "-"},  {"КАНАЛ", "усиление", "2"},
               {"канал", "УСИЛЕНИЕ", "2"},    {"Канал", "Усилени", "-"},     {"config", "kelvin", "3"},
               {"CONFIG", "KELVIN", "3"},     {"Config", "\u212Aelvi", "-"}, {"Config", "GoodRun", "-"}};
  // The second pass asks for the same names after a write has gone through a differently spelled
  // name. Answers that were right only until the first change would show up here.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases)
      EXPECT_EQ(GetSetting(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("-")),
                QString::fromUtf8(c.expected))
          << c.section << "/" << c.key << " pass " << pass;
    // A change after the first lookups keeps every answer.
    SaveSetting(QStringLiteral("signal"), QStringLiteral("scaleyall"), QStringLiteral("1"));
  }
}

TEST_F(Registry, BooleansAreStoredAsTrueFalseAndReadFromNumbers) {
  // Any number other than zero reads as true, including -1 and 2, and "0,0" is recognised as zero
  // although it has a decimal comma.
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {{"True", true}, {"False", false}, {"true", true}, {"1", true},     {"0", false},
               {"-1", true},   {"2", true},      {"0,0", false}, {"junk", false}, {"", false}};
  for (const auto& c : cases) {
    SaveSetting(kConfig, QStringLiteral("SaveProbe"), QString::fromLatin1(c.stored));
    // "junk" and "" are not Booleans: they read as the default (false here).
    EXPECT_EQ(GetSettingBool(kConfig, QStringLiteral("SaveProbe"), false), c.expected) << c.stored;
  }
  // With true as the default, the same "junk" now reads as true, which shows that the false in the
  // table above was the default and not a conversion.
  SaveSetting(kConfig, QStringLiteral("Advice"), QStringLiteral("junk"));
  EXPECT_TRUE(GetSettingBool(kConfig, QStringLiteral("Advice"), true));
  SaveSettingBool(kConfig, QStringLiteral("SaveProbe"), true);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("SaveProbe")), QStringLiteral("True"));
  SaveSettingBool(kConfig, QStringLiteral("SaveProbe"), false);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("SaveProbe")), QStringLiteral("False"));
}

TEST_F(Registry, CommaDefaultsReadUnderEveryLocale) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"83,3", 83.3}, {"1,38", 1.38}, {"0,082", 0.082}, {"0,25", 0.25},  {"0,124", 0.124},
               {"0,04", 0.04}, {"4,3", 4.3},   {"4,6", 4.6},     {"1,4", 1.4},    {"1,9", 1.9},
               {"83.3", 83.3}, {"-0,5", -0.5}, {" 10 ", 10.0},   {"1E-05", 1e-5}, {"1,5E+20", 1.5e20}};
  for (const QLocale& loc :
       {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    SetSettingsLocale(loc);
    for (const auto& c : cases) {
      // The default of -7 is not among the expected values, so a text that fails to convert cannot
      // pass by accident.
      SaveSetting(kConfig, QStringLiteral("StepDesc"), QString::fromLatin1(c.text));
      EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("StepDesc"), -7), c.value)
          << c.text << " under " << loc.name().toStdString();
    }
    // Group separators are never taken: "1,380" is 1.38, "1 000" is not a number.
    SaveSetting(kConfig, QStringLiteral("StepDesc"), QStringLiteral("1,380"));
    EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("StepDesc"), -7), 1.38);
    // A comma and a point in one text could only mean a grouped number. The whole text is refused
    // and gives the default -7; it is not read as 1000.5 or cut down to 1.
    SaveSetting(kConfig, QStringLiteral("StepDesc"), QStringLiteral("1,000.5"));
    EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("StepDesc"), -7), -7);
  }
}

TEST_F(Registry, NumbersAreWrittenInTheLocale) {
  SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 83.3);
  // The factor is turned into text as a float. Widened to a double first, 0.124f would show the
  // digits of its rounding error instead of "0.124".
  SaveSettingSingle(QStringLiteral("Channel"), QStringLiteral("Ku1"), 0.124f);
  SaveSettingLong(kConfig, QStringLiteral("Agregat"), -1);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("FreqRotorN")), QStringLiteral("83.3"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ku1")), QStringLiteral("0.124"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Agregat")), QStringLiteral("-1"));

  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 83.3);
  SaveSettingSingle(QStringLiteral("Channel"), QStringLiteral("Ku1"), -0.124f);
  // Russian number formatting normally puts blanks between groups of three digits. The store must
  // leave them out, because a text such as "1 000" does not read back as a number.
  SaveSettingLong(kConfig, QStringLiteral("SignalDataN"), 1048576);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("FreqRotorN")), QStringLiteral("83,3"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ku1")), QStringLiteral("-0,124"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("SignalDataN")), QStringLiteral("1048576"));
  EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 0), 83.3);
  EXPECT_FLOAT_EQ(GetSettingSingle(QStringLiteral("Channel"), QStringLiteral("Ku1"), 0), -0.124f);
  // Written under the Russian locale, read back under C (the locale changed).
  SetSettingsLocale(QLocale::c());
  EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 0), 83.3);
  // Unless told otherwise the store follows the user's locale.
  ResetSettingsLocale();
  // The expected text is built from the system's own decimal sign, since the machine that runs the
  // test may use either a point or a comma.
  EXPECT_EQ(DoubleToText(0.5), QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("5"));
}

TEST_F(Registry, NumberTextsAreShortestAndSwitchToExponentLikeThePlatform) {
  // DoubleToText keeps at most 15 significant digits, so 0.1 + 0.2 gives "0.3" and not
  // 0.30000000000000004. The exponent form begins where plain digits no longer fit:
  // 123456789012345 has 15 digits and stays plain, 1e15 has 16 and becomes "1E+15". On the small
  // side the change lies between 0.0001 and 1E-05.
  struct D {
    double v;
    const char* text;
  } doubles[] = {{0, "0"},
                 {1048576, "1048576"},
                 {0.1 + 0.2, "0.3"},
                 {1.0 / 3, "0.333333333333333"},
                 {1e-4, "0.0001"},
                 {1e-5, "1E-05"},
                 {1.5e20, "1.5E+20"},
                 {-2.5, "-2.5"},
                 {123456789012345.0, "123456789012345"},
                 {1e15, "1E+15"}};
  for (const auto& c : doubles) EXPECT_EQ(DoubleToText(c.v), QString::fromLatin1(c.text)) << c.v;
  // Floats get at most seven significant digits. 1234567 just fits, while 16777216 has eight and
  // is rounded to "1.677722E+07".
  struct S {
    float v;
    const char* text;
  } singles[] = {{0.1f, "0.1"}, {1.0f / 3, "0.3333333"}, {83.3f, "83.3"}, {16777216.0f, "1.677722E+07"},
                 {-1.0f, "-1"}, {1234567.0f, "1234567"}};
  for (const auto& c : singles) EXPECT_EQ(SingleToText(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST_F(Registry, WholeNumbersRoundHalfToEven) {
  // A half goes to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2. The word
  // "True" counts as -1 when a whole number is asked for, and 2147483647 is the largest value that
  // still fits.
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"1,5", 2}, {"True", -1}, {"2147483647", 2147483647}};
  for (const auto& c : cases) {
    SaveSetting(kConfig, QStringLiteral("Polus"), QString::fromLatin1(c.text));
    EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("Polus"), 72), c.value) << c.text;
  }
}

TEST_F(Registry, ValuesThatDoNotConvertReadAsTheDefault) {
  // The whole text has to be a number, so "12abc" gives the default here, although
  // GetSettingValLong would take the 12 from it. "1e400" is well formed but too large for a
  // double, and "nan" and "inf" are not accepted as numbers.
  for (const char* bad : {"", "abc", "12abc", "1.2.3", "nan", "inf", "1e400", "--1"}) {
    SaveSetting(kConfig, QStringLiteral("Polus"), QString::fromLatin1(bad));
    EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("Polus"), 72), 72) << bad;
    EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("Polus"), 83.3), 83.3) << bad;
  }
  // One more than the largest 32-bit value: the result is the default 72, not a wrapped or cut
  // number.
  SaveSetting(kConfig, QStringLiteral("Polus"), QStringLiteral("2147483648"));
  EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("Polus"), 72), 72);
  // GetSettingInteger has the narrower 16-bit range, which ends at 32767, so 40000 gives the
  // default although GetSettingLong could return it.
  SaveSetting(QStringLiteral("Synchro"), QStringLiteral("SynchroAdPorog"), QStringLiteral("40000"));
  EXPECT_EQ(GetSettingInteger(QStringLiteral("Synchro"), QStringLiteral("SynchroAdPorog"), 1000), 1000);
  // 1e40 is an ordinary double but lies beyond the largest float, about 3.4e38, so the range is
  // checked for the type that is asked for.
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ku1"), QStringLiteral("1e40"));
  EXPECT_FLOAT_EQ(GetSettingSingle(QStringLiteral("Channel"), QStringLiteral("Ku1"), 10.0f), 10.0f);
  SaveSetting(QStringLiteral("Marker"), QStringLiteral("MarkerDate1"), QStringLiteral("32.13.2020"));
  EXPECT_DOUBLE_EQ(GetSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate1"), 5.0), 5.0);
}

TEST_F(Registry, TableIndexesOutOfRangeAreDefaultedOrClamped) {
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("Cursor"), QStringLiteral("7"));
  // After the default come the lowest and the highest allowed value. For a stored 7 and the range
  // -1 to 1, the InRange form drops the value and returns the default -1, while the Clamped form
  // moves it to the nearer end, 1.
  EXPECT_EQ(GetSettingLongInRange(QStringLiteral("Signal"), QStringLiteral("Cursor"), -1, -1, 1), -1);
  EXPECT_EQ(GetSettingLongClamped(QStringLiteral("Signal"), QStringLiteral("Cursor"), -1, -1, 1), 1);
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("Cursor"), QStringLiteral("-3"));
  EXPECT_EQ(GetSettingLongClamped(QStringLiteral("Signal"), QStringLiteral("Cursor"), -1, -1, 1), -1);
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("Cursor"), QStringLiteral("1"));
  EXPECT_EQ(GetSettingLongInRange(QStringLiteral("Signal"), QStringLiteral("Cursor"), -1, -1, 1), 1);
  // The same two rules without the store: 101 lies outside 0 to 100 and becomes the default 0 in
  // one function and the upper end 100 in the other.
  EXPECT_EQ(IndexOrDefault(101, 0, 100, 0), 0);
  EXPECT_EQ(ClampIndex(101, 0, 100), 100);
}

TEST_F(Registry, LeadingNumberReadsIgnoreTheLocale) {
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  // GetSettingValLong takes the number at the start of the text and ignores what follows. Blanks
  // are skipped, so "1 2 3" is 123, and "&HFF" is read as hexadecimal. Only a point is a decimal
  // sign, even under the Russian locale set above: "1,9" stops at the comma and gives 1, while
  // "3.5" is read whole and rounds to 4. A text without a leading number gives the default 99.
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {{"16711680", 16711680}, {"  12abc", 12}, {"1 2 3", 123}, {"2.5", 2}, {"3.5", 4}, {"1,9", 1},
               {"&HFF", 255},          {"-7", -7},      {"1e3", 1000},  {"abc", 99}};
  for (const auto& c : cases) {
    SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelColor3"), QString::fromLatin1(c.text));
    EXPECT_EQ(GetSettingValLong(QStringLiteral("Channel"), QStringLiteral("ChannelColor3"), 99), c.value)
        << c.text;
  }
}

TEST_F(Registry, DatesRoundTripAsDayCounts) {
  // 1 January 2000 is day 36526; noon adds one half.
  SaveSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate1"), 36526.5);
  EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerDate1")),
            QStringLiteral("01.01.2000 12:00:00"));
  // The tolerance of 1e-9 of a day is less than a tenth of a millisecond, enough for rounding but
  // far below the one second that the stored text resolves.
  EXPECT_NEAR(GetSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate1"), 0), 36526.5, 1e-9);
  // Day 0 is 30 December 1899, so 2 January 1900 is day 3. A time alone is a part of day 0:
  // 18:00:00 is 18/24, or 0.75. The ISO form with a T is accepted as well, and six in the morning
  // adds 0.25.
  struct Case {
    const char* text;
    double days;
  } cases[] = {{"0", 0.0}, {"02.01.1900", 3.0}, {"2000-01-01T06:00:00", 36526.25}, {"18:00:00", 0.75}};
  for (const auto& c : cases) {
    SaveSetting(QStringLiteral("Marker"), QStringLiteral("MarkerDate2"), QString::fromLatin1(c.text));
    EXPECT_NEAR(GetSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate2"), -1), c.days, 1e-9)
        << c.text;
  }
  // A day count outside the calendar is no date: written as day 0, never read.
  SaveSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate3"), 1e300);
  EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerDate3")),
            QStringLiteral("30.12.1899 00:00:00"));
  // "1e300" and "-1e9" do convert to numbers, but no calendar date belongs to them, so a bare
  // number also has to pass the range check before it counts as a date.
  for (const char* text : {"1e300", "-1e9", "nan"}) {
    SaveSetting(QStringLiteral("Marker"), QStringLiteral("MarkerDate4"), QString::fromLatin1(text));
    EXPECT_EQ(GetSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate4"), -1), -1) << text;
  }
}

TEST_F(Registry, DeletionsReportWhetherAnythingWasThere) {
  SaveSetting(QStringLiteral("Generator"), QStringLiteral("N"), QStringLiteral("1"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1"), QStringLiteral("5"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ku1"), QStringLiteral("5"));
  SaveSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("VD"), QStringLiteral("2"));
  SaveSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM"), QStringLiteral("3"));

  EXPECT_TRUE(DeleteSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1")));
  // The second call finds nothing left to remove and says so; the neighbouring key Ku1 is
  // untouched by either call.
  EXPECT_FALSE(DeleteSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1")));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ku1")), QStringLiteral("5"));

  EXPECT_FALSE(DeleteSetting(QStringLiteral("Lineka")));
  // With a section name alone the whole section goes. Only the named level is removed, so
  // Plugin\Bassein survives beside the deleted Plugin\Vodovod.
  EXPECT_TRUE(DeleteSetting(QStringLiteral("Plugin\\Vodovod")));
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("VD"), QStringLiteral("-")),
            QStringLiteral("-"));
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM")), QStringLiteral("3"));

  // Without arguments everything in the store is deleted, and a repeat on the empty store reports
  // false.
  EXPECT_TRUE(DeleteSetting());
  EXPECT_FALSE(DeleteSetting());
  EXPECT_EQ(GetSetting(QStringLiteral("Generator"), QStringLiteral("N"), QStringLiteral("-")),
            QStringLiteral("-"));
}

TEST_F(Registry, AnotherProcessSeesFlushedWritesAndViceVersa) {
  SaveSetting(kConfig, QStringLiteral("PathFileToOpen"), QStringLiteral("/data/Запись.klv"));
  EXPECT_TRUE(FileText().contains(QStringLiteral("PathFileToOpen=/data/Запись.klv")));

  // The other copy rewrites the file; the next read takes its value in, and
  // a hand-edited number with an unquoted comma is still one text.
  WriteFileBehindOurBack("[Config]\nPathFileToOpen=/data/other-file.klv\nFreqRotorN=83,3\n");
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileToOpen")), QStringLiteral("/data/other-file.klv"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("FreqRotorN")), QStringLiteral("83,3"));
  EXPECT_DOUBLE_EQ(GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 0), 83.3);
}

// Values and names read back exactly at the next start (a store made anew
// over the file): a character beyond U+FFFF in a path and in a text, and a
// key a hand-edited file gave an empty level, which a later write keeps.
TEST_F(Registry, EveryCharacterAndEveryKeyReadsBackAfterAWrite) {
  // In a QString this character takes two UTF-16 units. Code that escapes or converts unit by unit
  // would split the pair, and the text would not read back the same.
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const QString folder = QStringLiteral("/data/emo") + emoji + QStringLiteral("/rec.klv");
  const QString station = QStringLiteral("ГЭС ") + emoji + QStringLiteral(" №2");
  // Nothing has been saved yet, so the folder may not exist, and the file below is written
  // directly and not by the store.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).path()));
  // A backslash in a key separates levels, so one at the start or end of a key, or two in a row,
  // makes an empty level. Keys under [General] belong to no section. The four lines must therefore
  // appear as "Top/", "/Lead", "Config//" and "Config/A//B".
  WriteFileBehindOurBack("[General]\nTop\\=t\n\\Lead=l\n[Config]\n\\=e\nA\\\\B=ab\n");
  SaveSetting(kConfig, QStringLiteral("PathFileData"), folder);
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), folder);
  SaveSetting(kConfig, QStringLiteral("Station"), station);
  FlushSettings();
  const QString text = FileText();
  EXPECT_TRUE(text.contains(QStringLiteral("PathFileData=") + folder)) << text.toStdString();

  // The next start: another file, then this one again, read anew.
  const QString other = dir_.filePath(QStringLiteral("other.ini"));
  qputenv("KELVORA_SETTINGS", other.toLocal8Bit());
  // This read makes the store turn to the other file, where the key does not exist. Without it the
  // values checked below could still be those kept in memory.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileData")), QString());
  qputenv("KELVORA_SETTINGS", path_.toLocal8Bit());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileData")), folder);
  EXPECT_EQ(GetSetting(QStringLiteral("Recent"), QStringLiteral("1")), folder);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), station);
  // AllSettings returns full names with "/" between the levels, so an empty level shows as a
  // doubled, leading or trailing slash.
  const QMap<QString, QString> all = AllSettings();
  for (const char* key : {"Top/", "/Lead", "Config//", "Config/A//B"})
    EXPECT_TRUE(all.contains(QString::fromLatin1(key))) << key << "\n" << text.toStdString();
  EXPECT_EQ(all.value(QStringLiteral("Top/")), QStringLiteral("t"));
  EXPECT_EQ(all.value(QStringLiteral("/Lead")), QStringLiteral("l"));
  EXPECT_EQ(all.value(QStringLiteral("Config//")), QStringLiteral("e"));
  EXPECT_EQ(all.value(QStringLiteral("Config/A//B")), QStringLiteral("ab"));
}

TEST_F(Registry, ChangesReachTheFileWithoutAFlushAndAnotherWritersStay) {
  // Without a flush the worker writes the changes out by itself; a value
  // another process wrote in the meantime stays in the file.
  auto onDisk = [this] {
    IniMap map;
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) ParseIniText(f.readAll(), map);
    return map;
  };
  SaveSetting(kConfig, QStringLiteral("First"), QStringLiteral("1"));
  // Waits for the background write in steps of one millisecond, 2000 at most, and goes on as soon
  // as the key appears. A flush here would hide whether the worker writes by itself.
  for (int i = 0; i < 2000 && !onDisk().contains(QStringLiteral("Config/First")); ++i) QThread::msleep(1);
  EXPECT_EQ(onDisk().value(QStringLiteral("Config/First")).toString(), QStringLiteral("1"));
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  SaveSetting(kConfig, QStringLiteral("Unit"), QStringLiteral("2"));
  FlushSettings();
  IniMap file = onDisk();
  EXPECT_EQ(file.value(QStringLiteral("Config/Station")).toString(), QStringLiteral("1"));
  EXPECT_EQ(file.value(QStringLiteral("Config/Unit")).toString(), QStringLiteral("2"));

  // From here the file holds a key this process has never written. The write-out that follows must
  // carry over just the changed Station and the deleted Unit; writing the store's older picture of
  // the whole file would lose Outside.
  file.insert(QStringLiteral("Config/Outside"), QStringLiteral("x"));
  WriteFileBehindOurBack(WriteIniText(file));
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("3"));
  DeleteSetting(kConfig, QStringLiteral("Unit"));
  FlushSettings();
  file = onDisk();
  EXPECT_EQ(file.value(QStringLiteral("Config/Station")).toString(), QStringLiteral("3"));
  EXPECT_FALSE(file.contains(QStringLiteral("Config/Unit")));
  EXPECT_EQ(file.value(QStringLiteral("Config/Outside")).toString(), QStringLiteral("x"));

  // A value that changes at every turn: the file follows it.
  for (int i = 0; i < 20; ++i) {
    SaveSetting(kConfig, QStringLiteral("Counter"), QString::number(i));
    FlushSettings();
    ASSERT_EQ(onDisk().value(QStringLiteral("Config/Counter")).toString(), QString::number(i));
  }
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Outside")), QStringLiteral("x"));

  // A value this process wrote turns ago, changed by another process (the
  // file handed over by a second copy): the other process's value stands,
  // also after our next write-out and a flush.
  SaveSetting(kConfig, QStringLiteral("PathFileToOpen"), QString());
  FlushSettings();
  file = onDisk();
  file.insert(QStringLiteral("Config/PathFileToOpen"), QStringLiteral("/data/next.klv"));
  WriteFileBehindOurBack(WriteIniText(file));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileToOpen")), QStringLiteral("/data/next.klv"));
  // Changing an unrelated key forces a new write-out. The empty PathFileToOpen written earlier
  // must not be treated as a pending change and put back over the other process's path.
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("4"));
  FlushSettings();
  EXPECT_EQ(onDisk().value(QStringLiteral("Config/PathFileToOpen")).toString(),
            QStringLiteral("/data/next.klv"));
  // A flush with no new change must leave the other process's value in place as well.
  FlushSettings();
  file = onDisk();
  EXPECT_EQ(file.value(QStringLiteral("Config/PathFileToOpen")).toString(), QStringLiteral("/data/next.klv"));
  EXPECT_EQ(file.value(QStringLiteral("Config/Station")).toString(), QStringLiteral("4"));

  // Everything deleted after such write-outs stays deleted, on disk too.
  EXPECT_TRUE(DeleteSetting());
  FlushSettings();
  EXPECT_TRUE(onDisk().isEmpty());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Counter"), QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_TRUE(AllSettings().isEmpty());
}

TEST_F(Registry, HeldWritesStoreNothingButTheCleanExitMark) {
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Active1"), QStringLiteral("1"));
  // While writes are held, saved values are dropped and not queued: after the release below,
  // ChannelY1 and ScaleXY still read as missing.
  HoldSettingWrites(true);
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY1"), QStringLiteral("120"));
  SaveSettingLong(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), 4);
  // The one write that gets through is Config|GoodRun, and it is recognised in any letter case,
  // like other names.
  SaveSetting(QStringLiteral("config"), QStringLiteral("goodrun"), QStringLiteral("1"));
  // Deletions are not held back. Active1 really goes, which is why one entry, the mark, is all
  // that is left when the settings are counted.
  EXPECT_TRUE(DeleteSetting(QStringLiteral("Channel"), QStringLiteral("Active1")));
  HoldSettingWrites(false);
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY1"), QStringLiteral("-")),
            QStringLiteral("-"));
  EXPECT_EQ(GetSetting(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), QStringLiteral("-")),
            QStringLiteral("-"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("GoodRun")), QStringLiteral("1"));
  EXPECT_EQ(AllSettings().size(), 1);
  // The same write that was dropped before is stored now, so the hold has no effect after its
  // release.
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY1"), QStringLiteral("120"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY1")), QStringLiteral("120"));
}

namespace {

// The file's identity and stamp: a rewrite (through a temporary file renamed
// over it) changes at least one of them.
struct FileStamp {
  ino_t inode = 0;
  // Modification time in nanoseconds, so that two rewrites within one second still differ.
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file that cannot be examined gives a stamp of zeros. Two such stamps compare equal, so a
// caller has to rule out inode 0 before it takes equality to mean "not rewritten".
FileStamp StampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  // Seconds and nanoseconds are joined into one number: 2 s and 5 ns become 2000000005. The
  // seconds are widened to 64 bits before the multiplication so that the product fits.
  return {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

TEST_F(Registry, BatchedWritesKeepTheLayoutAndAnUnchangedValueDoesNotRewriteTheFile) {
  const QString kChannel = QStringLiteral("Channel");
  auto writeAll = [&] {
    // The batch lasts until the closing brace. It needs a name, because an unnamed temporary would
    // end on this very line and the calls below would run outside any batch.
    const SettingsBatch batch;
    SaveSettingLong(kConfig, QStringLiteral("Polus"), 72);
    SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 83.3);
    SaveSettingBool(kConfig, QStringLiteral("Imposition"), true);
    SaveSettingSingle(kChannel, QStringLiteral("Ku1"), 0.125f);
    SaveSetting(kChannel, QStringLiteral("Place1"), QStringLiteral("A; B"));
    SaveSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM"), QStringLiteral("12"));
  };
  writeAll();
  // Sections and keys come out in alphabetical order, whatever the order of the calls: Polus was
  // saved first and stands last in its section. The value with a semicolon is put in quotation
  // marks, and the nested section appears as a backslash inside the key.
  const QString expected = QStringLiteral(
      "[Channel]\n"
      "Ku1=0.125\n"
      "Place1=\"A; B\"\n"
      "\n"
      "[Config]\n"
      "FreqRotorN=83.3\n"
      "Imposition=True\n"
      "Polus=72\n"
      "\n"
      "[Plugin]\n"
      "Bassein\\LenM=12\n");
  EXPECT_EQ(FileText(), expected);

  // The same values again: nothing to write, the file stays as it was.
  const FileStamp before = StampOf(path_);
  // Makes sure that the first stamp belongs to a real file; otherwise two failed lookups would
  // count as an unchanged file.
  ASSERT_NE(before.inode, 0u);
  writeAll();
  FlushSettings();
  EXPECT_TRUE(StampOf(path_) == before);

  // One value changed: the file is written again, with the same layout.
  {
    const SettingsBatch batch;
    SaveSettingLong(kConfig, QStringLiteral("Polus"), 36);
  }
  QString changed = expected;
  // The new expectation is the old text with one line altered, so a moved section, a lost key or
  // different quoting would fail as well.
  changed.replace(QStringLiteral("Polus=72"), QStringLiteral("Polus=36"));
  EXPECT_EQ(FileText(), changed);
}

TEST_F(Registry, AnotherWritersChangeBetweenBatchesIsSeen) {
  {
    const SettingsBatch batch;
    SaveSettingLong(kConfig, QStringLiteral("Polus"), 72);
    SaveSettingLong(kConfig, QStringLiteral("FreqSety"), 50);
  }
  FlushSettings();
  // Both values differ from what the store wrote last, and Station is new to it.
  WriteFileBehindOurBack("[Config]\nFreqSety=60\nPolus=6\nStation=X\n");
  {
    const SettingsBatch batch;
    // The batch must not freeze what the store knew before: reads inside it return the other
    // writer's 6 and not the earlier 72.
    EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("Polus"), 0), 6);
    EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("X"));
    // Writing back the value we had before the other writer changed it is a change.
    SaveSettingLong(kConfig, QStringLiteral("FreqSety"), 50);
    SaveSettingLong(kConfig, QStringLiteral("Polus"), 6);
  }
  EXPECT_EQ(FileText(), QStringLiteral("[Config]\nFreqSety=50\nPolus=6\nStation=X\n"));
}

TEST_F(Registry, AFileThatCannotBeWrittenIsReportedAfterABatch) {
  // The settings path lies under a plain file: no folder can be made there.
  const QString blocker = dir_.filePath(QStringLiteral("blocker"));
  {
    // Opening for writing creates the plain file, and the end of this block closes it before the
    // settings path is laid beneath it.
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  qputenv("KELVORA_SETTINGS", (blocker + QStringLiteral("/Kelvora.ini")).toLocal8Bit());
  {
    const SettingsBatch batch;
    SaveSettingLong(kConfig, QStringLiteral("Polus"), 72);
    SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("Y"));
  }
  QString error;
  // The batch itself returns nothing, so the failed write is learned from this call: it returns
  // false and puts a message naming the file into the given text.
  EXPECT_FALSE(FlushSettingsChecked(&error));
  EXPECT_EQ(error, QStringLiteral("файл настроек %1 не записан: файл или папка не найдены")
                       .arg(QDir::toNativeSeparators(blocker + QStringLiteral("/Kelvora.ini"))));
  // The values stay in the store for this run.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("Y"));
}

TEST_F(Registry, DoublesReadBackAsTheSameDouble) {
  // Besides everyday values the list holds the extremes: the largest double, the smallest normal
  // one and several subnormal ones, which have fewer significant bits. 9007199254740993 is 2^53 +
  // 1 and has no double of its own; the literal is already rounded to a neighbour, and that
  // neighbour must come back.
  const double values[] = {83.33333333333333,
                           250.0 / 3,
                           1.3888888888888888,
                           25.0 / 18,
                           0.1,
                           0.1 + 0.2,
                           1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           2.5e-320,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           123456789012345678.0,
                           9007199254740993.0,
                           6.02214076e23,
                           -83.33333333333333,
                           -1e-300,
                           -std::numeric_limits<double>::denorm_min(),
                           -0.0001234567890123456};
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
    SetSettingsLocale(locale);
    for (const double v : values) {
      SaveSettingDouble(kConfig, QStringLiteral("Value"), v);
      const double back = GetSettingDouble(kConfig, QStringLiteral("Value"), 0);
      // Comparing the bits allows no tolerance at all, so an error in the last binary digit fails.
      // The 0 used as default above is not in the list, so a value that could not be read fails
      // too.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v))
          << locale.name().toStdString() << " " << GetSetting(kConfig, QStringLiteral("Value")).toStdString();
    }
  }
  // The file holds the same texts: a store that reads it again gets the same doubles.
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 250.0 / 3);
  // The stored text has 16 digits, one more than DoubleToText gives, because 15 would read back as
  // a slightly different double. In the file this text is quoted because of its comma.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("FreqRotorN")), QStringLiteral("83,33333333333333"));
  EXPECT_TRUE(FileText().contains(QStringLiteral("FreqRotorN=\"83,33333333333333\"")));

  // Texts that older stores wrote read as they always did.
  struct Old {
    const char* text;
    double value;
  } old[] = {{"83.3333333333333", 83.3333333333333},
             {"83,3333333333333", 83.3333333333333},
             {"1.38888888888889", 1.38888888888889},
             {"83,3", 83.3},
             {"1E-05", 1e-5},
             {"1,5E+20", 1.5e20}};
  // Each text is read under both locales, so a decimal point has to work under the Russian one and
  // a decimal comma under C.
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
    SetSettingsLocale(locale);
    for (const auto& c : old) {
      double v = 0;
      EXPECT_TRUE(TextToDouble(QString::fromLatin1(c.text), &v)) << c.text;
      // The comparison is exact: an old text with 15 digits must give the double nearest to those
      // digits, not the longer value it may once have been rounded from.
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}
