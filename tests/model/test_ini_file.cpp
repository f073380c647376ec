// The store's file layout: values read whole (commas, semicolons, quotes),
// files of Qt's own INI writer read the same, and our files read the same
// by Qt's reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "model/modIniFile.h"
#include "model/modRegistry.h"

namespace {

// Values that test every rule of the layout.
const QStringList& TrickyValues() {
  // Built once, because callers get a reference. They number the values by position to form the
  // keys. The text with a zero character needs its length of 6, or reading would stop at the zero.
  // Its literal is split so that the digit after \0 does not become part of the escape; the one
  // with \x01 is split for the same reason.
  static const QStringList v = {
      QStringLiteral("Северная, ГЭС"),
      QStringLiteral("a;b"),
      QStringLiteral("x=y"),
      QStringLiteral("  two leading blanks"),
      QStringLiteral("trailing blank "),
      QStringLiteral("say \"hi\""),
      QStringLiteral("\"quoted\""),
      QStringLiteral("C:\\data\\new"),
      QStringLiteral("line\nbreak\r\ttab"),
      QStringLiteral("@at sign"),
      QStringLiteral("@@two"),
      QString(),
      QString::fromUtf8("nul\0"
                        "1f",
                        6),
      QStringLiteral("\x01"
                     "a"),
      QStringLiteral("0,124"),
      QStringLiteral("# not a comment"),
      QStringLiteral("[not a section]"),
      QStringLiteral("€ and ß"),
      QString::fromUcs4(U"emo\U0001F600/rec.klv, \U0001D11E"),
  };
  return v;
}

// Parses into a fresh map, so nothing carries over between calls. The count of bad lines is
// optional and may be left null.
IniMap Parse(const QByteArray& text, int* bad = nullptr) {
  IniMap m;
  ParseIniText(text, m, bad);
  return m;
}

}  // namespace

TEST(IniFile, HandTypedValuesReadWhole) {
  // Starting at -1 shows that the parser itself sets the count to 0.
  int bad = -1;
  const IniMap m = Parse(
      "[Config]\n"
      "Station=Северная, ГЭС\n"
      "Mode = Холостой ход; 50 Гц \n"
      "InitDirOpen=C:\\data\\x.klv\n"
      "Quoted=\"  a, b  \"\n"
      "HalfQuoted=\"a\" b\n"
      "; a comment\n"
      "# another\n"
      "Empty=\n"
      "[Plugin\\Bassein]\n"
      "LenM=12\n",
      &bad);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(m.value("Config/Station").toString(), QStringLiteral("Северная, ГЭС"));
  // Blanks around the equals sign and at the end are dropped, but a semicolon inside a value does
  // not start a comment.
  EXPECT_EQ(m.value("Config/Mode").toString(), QStringLiteral("Холостой ход; 50 Гц"));
  // A single backslash in a hand-typed path stays as it is, even before x, which could otherwise
  // begin a hex escape.
  EXPECT_EQ(m.value("Config/InitDirOpen").toString(), QStringLiteral("C:\\data\\x.klv"));
  EXPECT_EQ(m.value("Config/Quoted").toString(), QStringLiteral("  a, b  "));
  // Quotes are removed only when they enclose the whole value; here they belong to the text. In
  // the value above they protect the outer blanks.
  EXPECT_EQ(m.value("Config/HalfQuoted").toString(), QStringLiteral("\"a\" b"));
  EXPECT_EQ(m.value("Config/Empty").toString(), QString());
  // A missing key would also read as an empty string, so the key itself has to be looked for.
  EXPECT_TRUE(m.contains("Config/Empty"));
  // The backslash in the section name becomes a slash, the separator between levels in the map's
  // keys.
  EXPECT_EQ(m.value("Plugin/Bassein/LenM").toString(), QStringLiteral("12"));
  EXPECT_EQ(m.size(), 7);
}

TEST(IniFile, LinesThatAreNothingAreCountedAndSkipped) {
  int bad = 0;
  // Mixes a byte order mark with CRLF and lone CR line ends. The three bad lines are the one
  // without an equals sign, the one without a key and the section without its closing bracket.
  // That broken section does not replace the current one, so A still lands in Config.
  const IniMap m = Parse("\xEF\xBB\xBF[Config]\r\njunk line\r\n=no key\r\n[broken\rA=1\r", &bad);
  EXPECT_EQ(bad, 3);
  EXPECT_EQ(m.size(), 1);
  EXPECT_EQ(m.value("Config/A").toString(), QStringLiteral("1"));
}

TEST(IniFile, TrickyValuesRoundTrip) {
  IniMap in;
  int i = 0;
  for (const QString& v : TrickyValues()) in.insert(QStringLiteral("Remark/Remark%1").arg(i++), v);
  in.insert(QStringLiteral("Plugin/Vodovod/R1L2"), QStringLiteral("2,5"));
  in.insert(QStringLiteral("Config/Key with blank"), QStringLiteral("v"));
  in.insert(QStringLiteral("Config/Ключ"), QStringLiteral("w"));
  // In Qt's INI layout, [General] is the section for keys without a group. A real group of that
  // name must therefore be written so that it stays apart from the top-level key that follows.
  in.insert(QStringLiteral("General/x"), QStringLiteral("group named General"));
  in.insert(QStringLiteral("Top"), QStringLiteral("top-level"));
  // A UTF-16 unit without its other half, alone and before a hex digit.
  in.insert(QStringLiteral("Remark/Lone"), QString(QChar(0xD83D)) + QStringLiteral("a") + QChar(0xDE00));
  // Names with an empty level, as a hand-edited file may hold them.
  for (const char* key : {"Top/", "/Lead", "Config//", "Config/A//B", "/"})
    in.insert(QString::fromLatin1(key), QString::fromLatin1(key));
  int bad = -1;
  const IniMap out = Parse(WriteIniText(in), &bad);
  EXPECT_EQ(bad, 0);
  // The keys are compared first, because a lost key would read as an empty string and could pass
  // for the empty value in the list.
  ASSERT_EQ(out.keys(), in.keys());
  for (auto it = in.constBegin(); it != in.constEnd(); ++it)
    EXPECT_EQ(out.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

TEST(IniFile, QtIniFilesReadTheSame) {
  // Files written by Qt's own INI writer (earlier stores) read back with
  // every value as Qt wrote it.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("qt.ini"));
  {
    // QSettings writes its file at the latest when it is destroyed, so it lives in a block that
    // ends before the file is opened for reading.
    QSettings qt(path, QSettings::IniFormat);
    int i = 0;
    for (const QString& v : TrickyValues()) qt.setValue(QStringLiteral("Remark/Remark%1").arg(i++), v);
    qt.setValue(QStringLiteral("Plugin/Bassein/On1"), QStringLiteral("1"));
    qt.setValue(QStringLiteral("Config/Key with blank"), QStringLiteral("v"));
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const IniMap m = Parse(f.readAll());
  int i = 0;
  for (const QString& v : TrickyValues())
    EXPECT_EQ(m.value(QStringLiteral("Remark/Remark%1").arg(i++)).toString(), v) << i;
  EXPECT_EQ(m.value(QStringLiteral("Plugin/Bassein/On1")).toString(), QStringLiteral("1"));
  EXPECT_EQ(m.value(QStringLiteral("Config/Key with blank")).toString(), QStringLiteral("v"));
}

TEST(IniFile, OurFilesReadTheSameInQt) {
  IniMap in;
  int i = 0;
  for (const QString& v : TrickyValues()) in.insert(QStringLiteral("Remark/Remark%1").arg(i++), v);
  in.insert(QStringLiteral("Plugin/Bassein/LenM"), QStringLiteral("12"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ours.ini"));
  {
    // The block closes the file, so all the text is on disk before QSettings opens it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteIniText(in));
  }
  // Qt splits an unquoted value at its commas into a list, and toString on a list of several items
  // gives an empty string. The writer must therefore quote values such as 0,124 for this
  // comparison to hold.
  QSettings qt(path, QSettings::IniFormat);
  for (auto it = in.constBegin(); it != in.constEnd(); ++it)
    EXPECT_EQ(qt.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

TEST(IniFile, FileLayout) {
  IniMap in;
  in.insert(QStringLiteral("Config/Station"), QStringLiteral("Северная, ГЭС"));
  in.insert(QStringLiteral("Config/InitDirOpen"), QStringLiteral("/data/a b.klv"));
  in.insert(QStringLiteral("Plugin/Bassein/LenM"), QStringLiteral("12"));
  // InitDirOpen comes out before Station although it was inserted later: the order is that of the
  // keys. Only the first level of a key becomes the section; further levels stay in the name,
  // joined by a backslash. A comma makes the writer add quotes, a blank inside a path does not.
  EXPECT_EQ(QString::fromUtf8(WriteIniText(in)), QStringLiteral("[Config]\n"
                                                                "InitDirOpen=/data/a b.klv\n"
                                                                "Station=\"Северная, ГЭС\"\n"
                                                                "\n"
                                                                "[Plugin]\n"
                                                                "Bassein\\LenM=12\n"));
}

// ---- Through the store ----------------------------------------------------------------

TEST(IniStore, HandEditedFileReadsWholeThroughTheStore) {
  QTemporaryDir dir;
  // The variable picks the settings file for the whole process, so its former value is kept here
  // and put back at the end for the tests that follow.
  const QByteArray saved = qgetenv("KELVORA_SETTINGS");
  const QString path = dir.filePath(QStringLiteral("Kelvora.ini"));
  qputenv("KELVORA_SETTINGS", path.toLocal8Bit());
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Config]\nStation=Северная, ГЭС\nMode=Пуск; нагрузка\nFreqRotorN=83,3\n");
  }
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Station")), QStringLiteral("Северная, ГЭС"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Mode")), QStringLiteral("Пуск; нагрузка"));
  // The decimal comma is accepted: 83,3 reads as 83.3.
  EXPECT_DOUBLE_EQ(GetSettingDouble(QStringLiteral("Config"), QStringLiteral("FreqRotorN"), 0), 83.3);
  // Written back, the file keeps them (quoted) and reads the same again.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Agregat"), QStringLiteral("2"));
  // The saved value must reach the disk before the test reads the file itself.
  FlushSettings();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // Station was never saved by this test, so its new quotes show that the entries read from the
  // file are written back along with the new one.
  EXPECT_TRUE(text.contains(QStringLiteral("Station=\"Северная, ГЭС\""))) << text.toStdString();
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Station")), QStringLiteral("Северная, ГЭС"));
  qputenv("KELVORA_SETTINGS", saved);
}
