// Settings export and import: a round trip of the whole store, files that
// are refused without changing anything, and failed exports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "core/modDialogs.h"
#include "core/modSettingsFile.h"
#include "model/modRegistry.h"

namespace {

// Runs settings export and import against a throwaway store, with each test getting its own
// temporary folder and the same eight starting values. SetUp points the KELVORA_SETTINGS variable
// into that folder before the first value is saved, and TearDown flushes the store, then puts the
// variable back. The tests write files by hand or through an export, import them, and compare the
// whole store with a snapshot. Failures come back in two ways: through an error string, or as a
// scripted dialog whose record is shared between tests.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_SETTINGS");
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    // The record of shown dialogs is static, so it outlives a test. Later checks expect exactly
    // one dialog and would also count those left by an earlier test.
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    // The values are awkward for a text format: commas, leading spaces, quotes, a semicolon, a
    // line break, non-Latin text and two-level section names.
    SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Северная, ГЭС"));
    SaveSetting(QStringLiteral("Config"), QStringLiteral("Mode"), QStringLiteral("  пуск; \"холостой\" ход"));
    SaveSetting(QStringLiteral("Channel"), QStringLiteral("Ku5"), QStringLiteral("0,124"));
    SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a b.klv"));
    SaveSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM"), QStringLiteral("12"));
    SaveSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("R1L2"), QStringLiteral("2,5"));
    SaveSetting(QStringLiteral("Generator"), QStringLiteral("Type"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Marker"), QStringLiteral("MarkerRemark1"), QStringLiteral("строка\nвторая"));
  }
  void TearDown() override {
    FlushSettings();  // the store's file is whole before its folder goes
    qputenv("KELVORA_SETTINGS", saved_);
  }

  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // A failed ASSERT here leaves only this helper, and the test goes on. The file is closed on
  // return, so a following import reads all the bytes.
  void Write(const char* name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that can't be opened reads as empty, the same as an empty one.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace

TEST_F(SettingsFile, ExportThenImportPutsEveryKeyBack) {
  const QMap<QString, QString> before = AllSettings();
  ASSERT_EQ(before.size(), 8);
  ASSERT_TRUE(ExportSettings(Path("saved.cfg")));
  // Channel comes first although Config was saved first, so the order is not that of saving. A
  // value with a comma is written in quotes.
  EXPECT_TRUE(Read(Path("saved.cfg")).startsWith("; Kelvora settings\n[Channel]\nKu5=\"0,124\"\n"));

  // The store changes: values, a new key, a lost section.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("другая"));
  // This key is not in the saved file, so the import has to remove it: it replaces the store and
  // does not merge.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Agregat"), QStringLiteral("7"));
  DeleteSetting(QStringLiteral("Plugin\\Bassein"));
  ASSERT_TRUE(ImportSettings(Path("saved.cfg")));
  EXPECT_EQ(AllSettings(), before);
  // Also as the file on disk and for another reader of the store.
  FlushSettings();
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM")), QStringLiteral("12"));

  // Saving twice to the same name replaces the file.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Agregat"), QStringLiteral("9"));
  ASSERT_TRUE(RegSaveKeyToFile(Path("saved.cfg")));
  EXPECT_TRUE(Read(Path("saved.cfg")).contains("Agregat=9\n"));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(SettingsFile, RefusedFilesChangeNothing) {
  const QByteArray head = "; Kelvora settings\n";
  // The start of an executable: a zero byte among the text.
  static constexpr char kJunk[] = "\x7f"
                                  "ELF\x02\x01\x01\x00 binary junk";
  // Several cases put a good Station line before the bad one, so an import that applied lines as
  // it read them would change the store. The junk's length is passed explicitly because its zero
  // byte would otherwise end it early. The oversized file is one long comment line after the
  // signature, leaving its size as the only reason to refuse it.
  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"junk", QByteArray(kJunk, sizeof kJunk - 1)},
      {"no signature", "[Config]\nStation=x\n"},
      {"a line that is nothing", head + "[Config]\nStation=x\nthis is no key\n"},
      {"an unknown section", head + "[Config]\nStation=x\n[Secrets]\nKey=1\n"},
      {"a key deeper than its section", head + "[Config]\nA\\B=1\n"},
      {"a broken section line", head + "[Config\nStation=x\n"},
      {"text that is not UTF-8", head + "[Config]\nStation=\xff\xfe\n"},
      {"a value too long",
       head + "[Config]\nStation=" + QByteArray(kSettingsFileMaxValueLength + 1, 'a') + "\n"},
      {"a file too big", head + QByteArray(kSettingsFileMaxBytes, ';')},
      {"an empty file", QByteArray()},
  };
  const QMap<QString, QString> before = AllSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.cfg", c.bytes);
    // Declared anew for each case, so a message from the previous one can't satisfy the check.
    QString error;
    EXPECT_FALSE(ImportSettings(Path("bad.cfg"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(AllSettings(), before);
  }
  QString error;
  EXPECT_FALSE(ImportSettings(Path("missing.cfg"), &error));
  EXPECT_FALSE(ImportSettings(dir_.path(), &error));  // a folder
  EXPECT_EQ(AllSettings(), before);

  // The named configurations report it.
  Write("bad.cfg", "[Config]\n");
  EXPECT_FALSE(RegRestoreKeyFromFile(Path("bad.cfg")));
  // One dialog in all: the direct ImportSettings refusals above filled in the error string and
  // showed nothing.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].icon(), vbCritical);
  EXPECT_TRUE(dialogs::Script::ShownDialogs()[0].text.contains(Path("bad.cfg")));
}

TEST_F(SettingsFile, SectionNamesAreTakenInTheStoresSpelling) {
  Write("hand.cfg",
        "; Kelvora settings\n"
        "; written by hand\n"
        "[config]\n"
        "Station = Южная, ГЭС\n"
        "[plugin\\BASSEIN]\n"
        "LenM=3\n");
  ASSERT_TRUE(ImportSettings(Path("hand.cfg")));
  const QMap<QString, QString> all = AllSettings();
  // The listing joins section and key with a slash, also where the section name has a backslash.
  // Just two keys are left of the eight from SetUp.
  EXPECT_EQ(all.keys(), QStringList({"Config/Station", "Plugin/Bassein/LenM"}));
  EXPECT_EQ(all.value("Config/Station"), QStringLiteral("Южная, ГЭС"));
  // The signature alone empties the store.
  Write("empty.cfg", "; Kelvora settings\n");
  ASSERT_TRUE(ImportSettings(Path("empty.cfg")));
  EXPECT_TRUE(AllSettings().isEmpty());
}

TEST_F(SettingsFile, AFailedExportKeepsTheOldFileAndSaysSo) {
  // Onto a folder, and into a folder that does not exist.
  QString error;
  EXPECT_FALSE(ExportSettings(dir_.path(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(ExportSettings(Path("no/such/folder/x.cfg"), &error));
  EXPECT_FALSE(RegSaveKeyToFile(Path("no/such/folder/x.cfg")));
  // Only RegSaveKeyToFile shows a dialog; the two failed ExportSettings calls before it add none.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].icon(), vbCritical);

  // Root is not held back by permission bits, so the export would succeed there.
  if (geteuid() != 0) {
    // A folder that may not be written: the older file stays as it was.
    QDir(dir_.path()).mkdir(QStringLiteral("ro"));
    Write("ro/old.cfg", "; Kelvora settings\n[Config]\nStation=old\n");
    // The execute bit stays so that the file inside can still be reached and read. The file keeps
    // its own permissions; what is denied is creating or replacing entries in the folder.
    QFile::setPermissions(Path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(ExportSettings(Path("ro/old.cfg"), &error));
    // Write permission returns before the check, so the temporary folder can be removed whatever
    // its result.
    QFile::setPermissions(Path("ro"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Read(Path("ro/old.cfg")), QByteArray("; Kelvora settings\n[Config]\nStation=old\n"));
  }
}

TEST_F(SettingsFile, SectionsTheProgramDoesNotKnowStayOut) {
  SaveSetting(QStringLiteral("Secrets"), QStringLiteral("Key"), QStringLiteral("1"));
  ASSERT_TRUE(ExportSettings(Path("saved.cfg")));
  EXPECT_FALSE(Read(Path("saved.cfg")).contains("Secrets"));
  ASSERT_TRUE(ImportSettings(Path("saved.cfg")));
  // The third argument is what a missing key yields. The export left the key out of the file, so
  // the import dropped it from the store as well.
  EXPECT_EQ(GetSetting(QStringLiteral("Secrets"), QStringLiteral("Key"), QStringLiteral("gone")),
            QStringLiteral("gone"));
}
