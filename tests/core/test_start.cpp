// Start-up: the file version read from a library file, the version check's
// boxes, the start-up picture rotation and how the splash screen ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <vector>

#include "Kelvora.h"
#include "core/frmStart.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modStart.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modRegistry.h"

namespace {

// ---- A minimal ELF file written by hand -------------------------------------------
//
// Header, a section-name table and (optionally) the version section, then
// the section header table: [0] null, [1] .shstrtab, [2] .kelvora_version.

void PutLe(std::vector<unsigned char>& b, std::size_t at, std::uint64_t v, int bytes) {
  // The buffer grows to cover the write, so a field may lie past the current end. The bytes a
  // resize adds are zero, so a gap between the old end and the field reads as zero.
  if (b.size() < at + static_cast<std::size_t>(bytes)) b.resize(at + static_cast<std::size_t>(bytes));
  // The lowest byte goes first, as the header's little-endian mark promises: 0x0102 in two bytes
  // is stored as 02 01. Bits of the value above the given width are dropped.
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Lays the parts out one after another and fills in the header last, because the place of the
// section table is known only once everything before it has been written. With four words a 64-bit
// file has the names at 64, the words at 92, the section table at 104 and ends at 296. The same
// file in 32 bits has them at 52, 80 and 88 and ends at 208.
QByteArray MakeElf(bool is64, bool withVersion, const std::vector<std::uint16_t>& words,
                   const char* sectionName = ".kelvora_version") {
  std::vector<unsigned char> b;
  // The two classes differ in the size of the header and of a section entry, and in the width and
  // place of the fields, so the class is asked for again at each of those points below.
  const std::size_t ehsize = is64 ? 64 : 52;
  const std::size_t shentsize = is64 ? 64 : 40;
  b.resize(ehsize, 0);
  b[0] = 0x7f;
  b[1] = 'E';
  b[2] = 'L';
  b[3] = 'F';
  b[4] = is64 ? 2 : 1;  // class
  b[5] = 1;             // little-endian
  b[6] = 1;             // version

  // The lengths are given because the text holds zero bytes, at which a plain C string would end.
  // The first piece is 11 bytes long, so .shstrtab starts at offset 1 and the version section's
  // name at offset 11. These are the name offsets passed to section() below.
  const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + std::string("\0", 1);
  const std::size_t namesOff = b.size();
  for (char c : names) b.push_back(static_cast<unsigned char>(c));
  const std::size_t verOff = b.size();
  // The words follow the names directly, two bytes each with the low byte first. They are written
  // whatever withVersion says; that flag decides whether a section entry points at them.
  for (std::uint16_t w : words) {
    b.push_back(static_cast<unsigned char>(w & 0xff));
    b.push_back(static_cast<unsigned char>(w >> 8));
  }
  while (b.size() % 8) b.push_back(0);
  // The padding above has brought the table to a multiple of 8: with four words in a 64-bit file,
  // 100 becomes 104.
  const std::size_t shoff = b.size();
  const int shnum = withVersion ? 3 : 2;
  // The zero fill matters: entry 0 must stay all zero as the null section, and the fields that
  // section() does not set, such as flags and address, stay zero too.
  b.resize(shoff + shentsize * static_cast<std::size_t>(shnum), 0);
  // Fills in one table entry. Name and type lie at the same offsets in both classes. The 64-bit
  // entry has 8-byte flags and address before the file offset, which moves offset and size from 16
  // and 20 to 24 and 32.
  auto section = [&](int i, std::uint32_t name, std::uint32_t type, std::uint64_t off, std::uint64_t size) {
    const std::size_t at = shoff + shentsize * static_cast<std::size_t>(i);
    PutLe(b, at + 0, name, 4);
    PutLe(b, at + 4, type, 4);
    PutLe(b, at + (is64 ? 24 : 16), off, is64 ? 8 : 4);
    PutLe(b, at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
  };
  section(1, 1, 3 /*STRTAB*/, namesOff, names.size());
  // The size follows the number of words, so a file made with three words carries a section of 6
  // bytes instead of 8.
  if (withVersion) section(2, 11, 1 /*PROGBITS*/, verOff, words.size() * 2);

  // The header fields set here are the table's offset, the size of an entry, the number of entries
  // and the index of the section that holds the names. That index is 1, so a reader can find a
  // section by its name.
  if (is64) {
    PutLe(b, 0x28, shoff, 8);
    PutLe(b, 0x3A, shentsize, 2);
    PutLe(b, 0x3C, static_cast<std::uint64_t>(shnum), 2);
    PutLe(b, 0x3E, 1, 2);
  } else {
    PutLe(b, 0x20, shoff, 4);
    PutLe(b, 0x2E, shentsize, 2);
    PutLe(b, 0x30, static_cast<std::uint64_t>(shnum), 2);
    PutLe(b, 0x32, 1, 2);
  }
  // The length is passed on because the bytes contain zeros. QByteArray copies them, so the result
  // outlives the local vector.
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Opening for writing empties an existing file, so one path can be used again with shorter
// content. The file is closed on return, so a reader that comes afterwards finds all the bytes. A
// failed ASSERT_TRUE leaves this helper but not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The words stand in the order in which they are printed: Words(3, 4, 20, 673) is expected as
// 3.4.20.673.
std::vector<std::uint16_t> Words(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  return {a, b, c, d};
}

// Points the program's library folder somewhere else for one test.
class LibDirOverride {
 public:
  // The old value and whether there was one are both read before the variable is overwritten.
  // qgetenv gives an empty array for an unset variable as well as for an empty one, so the value
  // alone could not tell the destructor what to restore.
  explicit LibDirOverride(const QString& dir)
      : old_(qgetenv("KELVORA_LIB_DIR")), had_(qEnvironmentVariableIsSet("KELVORA_LIB_DIR")) {
    qputenv("KELVORA_LIB_DIR", dir.toLocal8Bit());
  }
  // A variable that was unset before is removed again, not left behind as an empty one. In the
  // tests the object is created after the temporary folder it names, so it is destroyed first and
  // the variable does not outlive the folder.
  ~LibDirOverride() {
    if (had_)
      qputenv("KELVORA_LIB_DIR", old_);
    else
      qunsetenv("KELVORA_LIB_DIR");
  }

 private:
  QByteArray old_;
  bool had_;
};

// The boxes name the file as it lies here and the program's folder.
QString MissingText(const QString& file, const QString& folder, const QString& version) {
  // The pieces must match the box letter for letter, including the \r\n between the two sentences,
  // because the tests compare the whole text.
  return QStringLiteral("Невозможно найти файл ") + file +
         QStringLiteral("\r\nДанный файл должен находится в папке программы ") + folder +
         QStringLiteral(" и иметь версию ") + version;
}

}  // namespace

// ---- GetFileVersion ------------------------------------------------------------------

TEST(GetFileVersion, ReadsTheBuiltLibrary) {
  const QString lib = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libKelvora.so"));
  ASSERT_TRUE(QFileInfo::exists(lib)) << lib.toStdString();
  EXPECT_EQ(GetFileVersion(lib), QStringLiteral("3.4.20.674"));
  // The bare name of the original platform finds the same file in the
  // program's folder.
  EXPECT_EQ(GetFileVersion(QStringLiteral("Kelvora.dll")), QStringLiteral("3.4.20.674"));
}

TEST(GetFileVersion, ReadsTheBuiltDriver) {
  const QString drv = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libLusbapi.so"));
  if (!QFileInfo::exists(drv)) GTEST_SKIP() << "driver library not built";
  EXPECT_EQ(GetFileVersion(drv), QStringLiteral("3.4.0.2"));
}

// One row per kind of input. The signed row shows the wrap at 16 bits: 0xFFFF gives -1, 32768
// gives -32768 and 40000 gives 40000 - 65536 = -25536. The othername row has a section name that
// begins with the right one, so a comparison by prefix would wrongly accept it. The short row
// holds 6 bytes where four words need 8.
TEST(GetFileVersion, HandMadeFiles) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"elf64.so", MakeElf(true, true, Words(3, 4, 20, 673)), QStringLiteral("3.4.20.673")},
      {"elf32.so", MakeElf(false, true, Words(1, 2, 3, 4)), QStringLiteral("1.2.3.4")},
      // Each word is printed as a signed 16-bit number.
      {"signed.so", MakeElf(true, true, Words(0xFFFF, 32767, 32768, 40000)),
       QStringLiteral("-1.32767.-32768.-25536")},
      {"nosection.so", MakeElf(true, false, {}), QString()},
      {"othername.so", MakeElf(true, true, Words(1, 2, 3, 4), ".kelvora_versionX"), QString()},
      {"short.so", MakeElf(true, true, {1, 2, 3}), QString()},
      {"text.so", QByteArray("not a library at all, just text\n"), QString()},
      {"empty.so", QByteArray(), QString()},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    WriteFile(path, c.bytes);
    EXPECT_EQ(GetFileVersion(path), c.expected) << c.name;
  }
  EXPECT_EQ(GetFileVersion(dir.filePath(QStringLiteral("missing.so"))), QString());
  EXPECT_EQ(GetFileVersion(dir.path()), QString());  // a folder
  EXPECT_EQ(GetFileVersion(QString()), QString());
}

TEST(GetFileVersion, TruncatedFilesHaveNoVersion) {
  QTemporaryDir dir;
  // The file is 296 bytes long and its last 64 bytes, from 232 on, are the version section's
  // entry, so every cut damages at least that entry. The offset and size in it end at 272. Cuts
  // from 272 to 295 therefore leave all the useful fields in place, and the reader must still
  // refuse the incomplete entry.
  const QByteArray full = MakeElf(true, true, Words(3, 4, 20, 673));
  // Every cut of the file must give the empty text, never a crash or a
  // version from bytes that are not there.
  for (int len = 0; len < full.size(); ++len) {
    const QString path = dir.filePath(QStringLiteral("cut.so"));
    WriteFile(path, full.left(len));
    EXPECT_EQ(GetFileVersion(path), QString()) << "length " << len;
  }
}

// ---- CheckLibraryVersions ---------------------------------------------------------------

class VersionCheck : public ::testing::Test {
 protected:
  // The language is loaded first because the expected box texts are in it. The script then
  // collects the boxes, so a test can read them from ShownDialogs() and no one has to close them.
  void SetUp() override {
    LoadLanguage();
    dialogs::Script::Enable();
  }
  void Put(const char* name, const QByteArray& bytes) {
    WriteFile(dir.filePath(QString::fromLatin1(name)), bytes);
  }
  QTemporaryDir dir;
};

TEST_F(VersionCheck, BothPresentInTheirVersionsShowNothing) {
  // A copy of the real library, and a driver file in its version.
  const QString lib = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libKelvora.so"));
  // QFile::copy does not overwrite, so this relies on the fixture's folder being new for each
  // test.
  ASSERT_TRUE(QFile::copy(lib, dir.filePath(QStringLiteral("libKelvora.so"))));
  Put("libLusbapi.so", MakeElf(true, true, Words(3, 4, 0, 2)));
  LibDirOverride o(dir.path());
  CheckLibraryVersions();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

// The folder is empty, so both files are missing. The boxes are expected in a fixed order, the
// program's library first and the driver second.
TEST_F(VersionCheck, MissingFilesGiveErrorBoxes) {
  LibDirOverride o(dir.path());
  CheckLibraryVersions();
  const auto& shown = dialogs::Script::ShownDialogs();
  // The count is asserted, not just expected: with fewer boxes the indexing below would read past
  // the end of the list.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].icon(), vbCritical);
  EXPECT_EQ(shown[0].title, QStringLiteral("Ошибка"));
  EXPECT_EQ(shown[0].text,
            MissingText(QStringLiteral("libKelvora.so"), dir.path(), QStringLiteral("3.4.20.674")));
  EXPECT_EQ(shown[1].icon(), vbCritical);
  EXPECT_EQ(shown[1].title, QStringLiteral("Ошибка"));
  EXPECT_EQ(shown[1].text,
            MissingText(QStringLiteral("libLusbapi.so"), dir.path(), QStringLiteral("3.4.0.2")));
}

// The file exists and is a well-formed ELF file, but its version reads as the empty text. That
// leads to the same critical box as a missing file. The driver is in its right version and adds no
// box.
TEST_F(VersionCheck, AFileWithoutVersionCountsAsMissing) {
  Put("libKelvora.so", MakeElf(true, false, {}));
  Put("libLusbapi.so", MakeElf(true, true, Words(3, 4, 0, 2)));
  LibDirOverride o(dir.path());
  CheckLibraryVersions();
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            MissingText(QStringLiteral("libKelvora.so"), dir.path(), QStringLiteral("3.4.20.674")));
}

// A version that can be read but differs gives an exclamation box with both versions in it, not
// the critical one. The driver's last word 0xFFFF appears as -1, so the box shows the same signed
// form that GetFileVersion returns.
TEST_F(VersionCheck, OtherVersionsGiveWarnings) {
  Put("libKelvora.so", MakeElf(true, true, Words(3, 4, 20, 600)));
  Put("libLusbapi.so", MakeElf(true, true, Words(3, 4, 0, 0xFFFF)));
  LibDirOverride o(dir.path());
  CheckLibraryVersions();
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].icon(), vbExclamation);
  EXPECT_EQ(shown[0].title, QStringLiteral("Внимание"));
  EXPECT_EQ(shown[0].text, QStringLiteral("Несовместимая версия библиотеки libKelvora.so\r\nТекущая версия "
                                          "3.4.20.600\r\nНеобходимая версия 3.4.20.674"));
  EXPECT_EQ(shown[1].icon(), vbExclamation);
  EXPECT_EQ(shown[1].text, QStringLiteral("Несовместимая версия библиотеки libLusbapi.so\r\nТекущая версия "
                                          "3.4.0.-1\r\nНеобходимая версия 3.4.0.2"));
}

// ---- Command line -------------------------------------------------------------------------

// Under the engineers' locale, as the application takes it from the
// environment, what the C library formats or reads for the files keeps the
// point; the rest of the locale stays the user's.
TEST(NumericConvention, CNumbersUnderTheRussianLocale) {
  // The returned text belongs to the C library and a later setlocale call may change it, so it is
  // copied before the locale is switched.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr) << "scripts/setup.sh makes the locale";
  char text[16];
  std::snprintf(text, sizeof text, "%g", 0.7);
  // Shows that the locale really uses the comma. Without this check the next one could pass even
  // if UseCNumericConvention() did nothing.
  EXPECT_STREQ(text, "0,7");
  UseCNumericConvention();
  std::snprintf(text, sizeof text, "%g", 0.7);
  EXPECT_STREQ(text, "0.7");
  // Under the comma convention the reading would stop at the point and give 29. The number is 29 +
  // 91/128, which a double holds exactly, so comparing for equality is sound.
  EXPECT_EQ(std::strtod("29.7109375", nullptr), 29.7109375);
  // The character type category must still be the Russian one: the numeric convention is changed
  // alone, not the whole locale.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "ru_RU.UTF-8");
  std::setlocale(LC_ALL, saved.c_str());
}

// The program's own name is left out, the other arguments are joined with a blank and the ends are
// trimmed. A path that was split at its blank thus comes together again: "/data/my and file.klv"
// become one quoted text. Quotes are removed only as a pair around the text, so a single one stays
// part of the path.
TEST(CommandLine, QuotesAndBlanks) {
  struct Case {
    QStringList args;
    QString text;
    QString path;
  };
  const std::vector<Case> cases = {
      {{"Kelvora"}, "", ""},
      {{"Kelvora", "  /data/a.klv  "}, "/data/a.klv", "/data/a.klv"},
      {{"Kelvora", "\"/data/my file.klv\""}, "\"/data/my file.klv\"", "/data/my file.klv"},
      {{"Kelvora", "\"/data/my", "file.klv\""}, "\"/data/my file.klv\"", "/data/my file.klv"},
      {{"Kelvora", "\"\""}, "\"\"", ""},
      {{"Kelvora", "\""}, "\"", "\""},  // one quote alone is not a pair
      {{"Kelvora", "\"/data/a.klv"}, "\"/data/a.klv", "\"/data/a.klv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineText(c.args), c.text) << c.args.join(' ').toStdString();
    EXPECT_EQ(CommandLineFilePath(CommandLineText(c.args)), c.path) << c.args.join(' ').toStdString();
  }
}

TEST(HandOverFile, OnlyExistingRegularFilesAreWrittenAbsolute) {
  QTemporaryDir dir;
  WriteFile(dir.filePath(QStringLiteral("rec 1.klv")), QByteArray("x"));
  // The current folder belongs to the whole process, so it is remembered here and set back at the
  // end of the test for those that follow.
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), QStringLiteral("before"));

  // A relative name is made absolute against the folder of the start.
  const QString expected = QFileInfo(dir.filePath(QStringLiteral("rec 1.klv"))).absoluteFilePath();
  EXPECT_EQ(HandOverFile(QStringLiteral("\"rec 1.klv\"")), expected);
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen")), expected);
  // An earlier path no running copy took was waited for, then written over
  // with a line in the log.
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromLocal8Bit(log.readAll())
                  .contains(QStringLiteral("Handed-over file ignored (replaced by a later one before it was "
                                           "taken): before")));

  // The good hand-over above has replaced the value, so it is set again to show that the refused
  // ones leave it alone.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), QStringLiteral("before"));
  // The refused inputs are an empty text, a name with no file, a folder and a lone quote. The lone
  // quote is not a pair, so it is taken as a file name, and no such file exists.
  for (const QString& bad : {QString(), QStringLiteral("missing.klv"), dir.path(), QStringLiteral("\"")}) {
    EXPECT_EQ(HandOverFile(bad), QString()) << bad.toStdString();
    EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen")),
              QStringLiteral("before"));
  }
  QDir::setCurrent(old);
}

// A path handed over just before, which the running copy takes out of the
// store while this hand-over waits (its once-a-second look), is not
// written over: it is opened, and nothing is logged.
TEST(HandOverFile, AnEarlierPathIsWaitedForUntilTheRunningCopyTakesIt) {
  QTemporaryDir dir;
  WriteFile(dir.filePath(QStringLiteral("second.klv")), QByteArray("x"));
  // An earlier test may have left a log. It is removed because the last check of this test takes
  // the absence of the file as proof that nothing was logged.
  QFile::remove(LogFilePath());
  SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), QStringLiteral("/data/first.klv"));
  // The earlier path must be in the file before the wait begins. A write still pending could
  // otherwise land after the observer's and bring the path back.
  FlushSettings();
  // The running copy takes the path out of the store (writing the file as
  // another process) once the hand-over waits for it.
  int waits = 0;
  // The observer stands in for the running copy. It writes the file directly instead of calling
  // SaveSetting, so the hand-over has to notice a change made on disk. Only the first call writes;
  // a later one must not wipe the file again.
  SetHandOverWaitObserver([&] {
    if (waits++ > 0) return;
    QFile f(SettingsFilePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("[Config]\nPathFileToOpen=\n");
  });
  const QString second = QFileInfo(dir.filePath(QStringLiteral("second.klv"))).absoluteFilePath();
  EXPECT_EQ(HandOverFile(second), second);
  // The observer refers to a local variable of this test, so it has to be removed before the test
  // returns.
  SetHandOverWaitObserver({});
  // Without this check the test could pass although the hand-over had written its path at once and
  // never waited.
  EXPECT_GT(waits, 0);
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen")), second);
  EXPECT_FALSE(QFileInfo::exists(LogFilePath()));
}

// ---- Splash screen ------------------------------------------------------------------------

namespace {

// Qt deletes an object given to deleteLater() when its deferred-delete event is delivered. The
// tests run no event loop here, so those events are sent by hand.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Sends the event straight to the widget, so what lies above it or whether it is visible plays no
// part. sendEvent returns after the event has been handled, so the effect can be checked on the
// next line. For a release the left button is no longer among the held buttons; for a press it is.
void Click(QWidget* w, QEvent::Type type = QEvent::MouseButtonRelease) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent ev(type, local, w->mapToGlobal(local), Qt::LeftButton,
                 type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

}  // namespace

class Splash : public ::testing::Test {
 protected:
  // The stored picture number is removed so that each test starts the rotation from the same
  // point, whatever an earlier test has left there.
  void SetUp() override {
    LoadLanguage();
    dialogs::Script::Enable();
    DeleteSetting(QStringLiteral("Config"), QStringLiteral("StartUpPicture"));
  }
  // The window goes before the fixture does, because its programStart refers to the fixture's
  // counter.
  void TearDown() override {
    frmStart::Unload();
    FlushDeletes();
  }
  // Replaces what the end of the splash screen would start with a counter, so the tests see how
  // often it would have started the program.
  frmStart* LoadCounting() {
    frmStart* w = frmStart::Load();
    w->programStart = [this] { ++started; };
    return w;
  }
  int started = 0;
};

// A stored number from 1 to 38 is shown and its successor is stored, with 38 followed by 1. With
// no value, or with one that is out of range or no number, picture 1 is shown and 2 is stored.
TEST_F(Splash, PictureRotation) {
  EXPECT_EQ(StartUpPictureCount(), 38);
  struct Case {
    const char* stored;  // nullptr: no value
    int shown;
    const char* next;
  };
  const Case cases[] = {
      {nullptr, 1, "2"}, {"1", 1, "2"}, {"5", 5, "6"},  {"37", 37, "38"}, {"38", 38, "1"},
      {"39", 1, "2"},    {"0", 1, "2"}, {"-3", 1, "2"}, {"abc", 1, "2"},  {"", 1, "2"},
  };
  for (const Case& c : cases) {
    if (c.stored)
      SaveSetting(QStringLiteral("Config"), QStringLiteral("StartUpPicture"), QString::fromLatin1(c.stored));
    else
      DeleteSetting(QStringLiteral("Config"), QStringLiteral("StartUpPicture"));
    frmStart* w = LoadCounting();
    EXPECT_EQ(w->PictureNumber(), c.shown) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(w->lblHPE[0]->text(), StartUpPictureName(c.shown));
    EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("StartUpPicture")),
              QString::fromLatin1(c.next));
    // The window is unloaded in each round so that the next one loads it afresh and reads the
    // number stored for its case.
    frmStart::Unload();
    FlushDeletes();
  }
  // Loading and unloading alone must not start the program.
  EXPECT_EQ(started, 0);
}

TEST_F(Splash, LeavesTheClipboardAlone) {
  QGuiApplication::clipboard()->setText(QStringLiteral("данные пользователя"));
  LoadCounting();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("данные пользователя"));
}

// Picture 1 exists but has no name, so an empty name does not mean that the number is invalid.
// Numbers 0 and 39 lie just outside the range; for 39 the image is null as well.
TEST_F(Splash, PicturesAndNames) {
  EXPECT_TRUE(StartUpPictureName(1).isEmpty());
  for (int n = 2; n <= StartUpPictureCount(); ++n) EXPECT_FALSE(StartUpPictureName(n).isEmpty()) << n;
  EXPECT_TRUE(StartUpPictureName(0).isEmpty());
  EXPECT_TRUE(StartUpPictureName(39).isEmpty());
  const QImage a = StartUpPictureImage(1, QSize(500, 300));
  const QImage b = StartUpPictureImage(2, QSize(500, 300));
  ASSERT_EQ(a.size(), QSize(500, 300));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, StartUpPictureImage(1, QSize(500, 300)));  // the same number, the same picture
  EXPECT_TRUE(StartUpPictureImage(39, QSize(500, 300)).isNull());
}

TEST_F(Splash, CaptionsAndOutline) {
  frmStart* w = LoadCounting();
  EXPECT_TRUE(StartLoaded);
  // One pixel is 15 twips here: 7500 / 15 = 500 and 4500 / 15 = 300.
  EXPECT_EQ(w->size(), QSize(500, 300));  // 7500 x 4500 twips
  EXPECT_EQ(w->lblVer[0]->text(), QStringLiteral("v 1.20.674"));
  EXPECT_EQ(w->lblNameProduct[0]->text(), QStringLiteral("KELVORA"));
  EXPECT_EQ(w->lblRemark[0]->text(), QStringLiteral("Турбинный виброрегистратор ТВР-12"));
  EXPECT_EQ(w->ProgressBar1->minimum(), 1);
  EXPECT_EQ(w->ProgressBar1->maximum(), 300);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_EQ(w->Timer1->interval(), kSplashTickMs);
  // Outline copies: same text, one step above, right, below, left.
  const QRect g = w->lblRemark[0]->geometry();
  EXPECT_EQ(g, QRect(24, 64, 473, 17));
  // The index is that of the label: 0 is the text itself and 1 to 4 are its outline copies. Copy 1
  // of the remark, for example, lies at (24, 63) when the text is at (24, 64).
  const QPoint offsets[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(w->lblRemark[i]->text(), w->lblRemark[0]->text());
    EXPECT_EQ(w->lblRemark[i]->geometry(), g.translated(offsets[i])) << i;
    EXPECT_EQ(w->lblRemark[i]->palette().color(QPalette::WindowText), QColor(0, 0, 64));
    EXPECT_EQ(w->lblHPE[i]->palette().color(QPalette::WindowText), QColor(64, 64, 64));
  }
  EXPECT_EQ(w->lblRemark[0]->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_EQ(w->lblHPE[0]->palette().color(QPalette::WindowText), QColor(192, 192, 192));
  // The system's drop shadow is not opted out of.
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  // The widget starts with the hint set, so the checks show that SetDropShadow removes it and
  // leaves the frameless flag in place.
  QWidget plain(nullptr, Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  frmStart::SetDropShadow(&plain);
  EXPECT_FALSE(plain.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  EXPECT_TRUE(plain.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// Each row picks its control from a freshly loaded window. Clicks on the plant label and its
// outline leave the splash screen open; the other rows end it. The progress bar reacts to the
// press, the others to the release of the button.
TEST_F(Splash, ClicksEndItOnce) {
  // Which control is clicked, and whether that ends the splash screen.
  struct Case {
    const char* what;
    std::function<QWidget*(frmStart*)> target;
    QEvent::Type type;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"plant label", [](frmStart* w) { return w->lblHPE[0]; }, QEvent::MouseButtonRelease, false},
      {"plant label outline", [](frmStart* w) { return w->lblHPE[3]; }, QEvent::MouseButtonRelease, false},
      {"version", [](frmStart* w) { return w->lblVer[0]; }, QEvent::MouseButtonRelease, true},
      {"product outline", [](frmStart* w) { return w->lblNameProduct[2]; }, QEvent::MouseButtonRelease, true},
      {"remark", [](frmStart* w) { return w->lblRemark[0]; }, QEvent::MouseButtonRelease, true},
      {"owner line", [](frmStart* w) { return w->lblPropertyMain[0]; }, QEvent::MouseButtonRelease, true},
      {"owner line 2", [](frmStart* w) { return w->lblProperty[4]; }, QEvent::MouseButtonRelease, true},
      {"window", [](frmStart* w) { return static_cast<QWidget*>(w); }, QEvent::MouseButtonRelease, true},
      {"progress bar", [](frmStart* w) { return static_cast<QWidget*>(w->ProgressBar1); },
       QEvent::MouseButtonPress, true},
  };
  QTemporaryDir emptyLibDir;  // both library files missing: two boxes per version check
  LibDirOverride o(emptyLibDir.path());
  for (const Case& c : cases) {
    // The counter and the list of boxes are cleared in each round, so the numbers expected below
    // belong to one click.
    started = 0;
    dialogs::Script::ClearShown();
    frmStart* w = LoadCounting();
    Click(c.target(w), c.type);
    if (!c.ends) {
      EXPECT_EQ(started, 0) << c.what;
      EXPECT_EQ(frmStart::Instance(), w) << c.what;
      EXPECT_TRUE(StartLoaded) << c.what;
      EXPECT_TRUE(dialogs::Script::ShownDialogs().empty()) << c.what;
      // Here the click has not closed the window, so it is closed by hand before the next row
      // loads its own.
      frmStart::Unload();
      FlushDeletes();
      continue;
    }
    EXPECT_EQ(started, 1) << c.what;
    EXPECT_EQ(frmStart::Instance(), nullptr) << c.what;
    EXPECT_FALSE(StartLoaded) << c.what;
    // Two boxes mean that the version check ran exactly once on the way out, since each run shows
    // two in the empty folder.
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 2u) << c.what;
    // More clicks (and the last progress step) do nothing more.
    w->SpeedLoad();
    // The window is already unloaded but its deletion is deferred, so the pointer stays valid
    // until FlushDeletes() below. A late event in that time must neither start the program a
    // second time nor repeat the version check.
    Click(w->lblVer[0]);
    EXPECT_EQ(started, 1) << c.what;
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 2u) << c.what;
    FlushDeletes();
  }
}

TEST_F(Splash, ProgressRunsOutAndStartsTheProgram) {
  frmStart* w = LoadCounting();
  // Skip most of the ticks; the last one ends the splash screen.
  w->ProgressBar1->setValue(297);
  // The handler is called directly, without waiting for the timer. The bar ends at 300, so a few
  // ticks from 297 are enough, and the limit of five keeps a bar that does not advance from
  // looping forever. The loop stops as soon as the program has been started.
  for (int tick = 0; tick < 5 && started == 0; ++tick) w->Timer1_Timer();
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(StartLoaded);
  EXPECT_EQ(frmStart::Instance(), nullptr);
}

// ---- Loading the library ----------------------------------------------------------------

TEST(LibraryLoading, ExportsComeFromTheLibraryInTheProgramFolder) {
  dialogs::Script::Enable();
  // Drops what an earlier test may have loaded, so the library is looked up again with the folder
  // that applies now.
  ForgetKelvoraLibrary();
  EXPECT_EQ(KelvoraLibraryPath(),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libKelvora.so")));
  // This test links the same file, so the loaded export is that very function.
  auto* fn = KelvoraExport<decltype(AccountSignalMax)>("AccountSignalMax");
  // The dynamic loader keeps one copy of a file within a process, so linking and loading by path
  // lead to the same address.
  EXPECT_EQ(fn, &AccountSignalMax);
  EXPECT_TRUE(KelvoraLibraryLoaded());
  // A name the library does not export: nullptr and one box, once.
  EXPECT_EQ(KelvoraExport<void()>("NoSuchExport"), nullptr);
  // Asked a second time, the unknown name gives nullptr again but no further box, which the count
  // below confirms.
  EXPECT_EQ(KelvoraExport<void()>("NoSuchExport"), nullptr);
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  ForgetKelvoraLibrary();
}

TEST(LibraryLoading, AMissingLibraryIsReportedOnceNotACrash) {
  dialogs::Script::Enable();
  QTemporaryDir dir;
  LibDirOverride o(dir.path());
  // This has to come after the folder has been redirected: the next request then searches the
  // empty folder instead of using a library that is already loaded.
  ForgetKelvoraLibrary();
  EXPECT_FALSE(KelvoraLibraryLoaded());
  // The first request has already failed and shown its box. This one must return nullptr quietly,
  // so the count stays at one.
  EXPECT_EQ(KelvoraExport<decltype(AccountSignalMax)>("AccountSignalMax"), nullptr);
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon(), vbCritical);
  EXPECT_TRUE(shown[0].text.contains(dir.filePath(QStringLiteral("libKelvora.so"))))
      << shown[0].text.toStdString();
  // The remembered failure is dropped too, otherwise it could carry over into later tests that
  // need the real library.
  ForgetKelvoraLibrary();
}

TEST(LibraryLoading, AFileThatIsNoLibraryIsReported) {
  dialogs::Script::Enable();
  QTemporaryDir dir;
  // The file is found under the right name, but its content is no shared library, so the failure
  // comes from loading it and not from a missing file.
  WriteFile(dir.filePath(QStringLiteral("libKelvora.so")), QByteArray("garbage"));
  LibDirOverride o(dir.path());
  ForgetKelvoraLibrary();
  EXPECT_FALSE(KelvoraLibraryLoaded());
  // The reason for the failure stays available after the box has been shown.
  EXPECT_FALSE(KelvoraLibraryError().isEmpty());
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  ForgetKelvoraLibrary();
}
