// The record's file changed on disk by another program between reads: a
// block read and the header rewrite of Save find the file replaced, cut,
// rewritten or removed, say so, and leave both the record in memory and the
// file as they were; a file that grew under the same header is the same
// recording, longer, and is said to be. A file the engineer may not write
// (mode 0444, also for the superuser) is refused with its reason before the
// question about replacing it; a header rewrite that the file-size limit
// would cut writes nothing.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>

#include "datafiles/modFileCommands.h"
#include "datafiles/modSolidBlock.h"
#include "files_fixture.h"

namespace {

using filestest::FilesTest;
constexpr std::int64_t kBlock = 1048576;

// A continuous recording of channel 1 at 32,000 Hz, `frames` frames (codes
// fx::Code(1, f) + `shift`), with its own station and `markers` markers.
std::vector<std::uint8_t> Recording(std::int64_t frames, const char* station, int markers, int shift = 0) {
  fx::Values x = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    x.num["ChannelOn"][static_cast<std::size_t>(c)] = c == 0 ? 1 : 0;
    x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
  }
  x.num["ModeRec"] = {0};
  x.num["FreqADC"] = {32000};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  x.num["SignalDuration"] = {0};
  x.num["MarkerN"] = {static_cast<double>(markers)};
  x.text["Station"] = {station};
  auto b = fx::Header(20, x);
  b.reserve(b.size() + static_cast<std::size_t>(frames) * 2);
  for (std::int64_t f = 1; f <= frames; ++f) {
    const auto code = static_cast<std::uint16_t>(fx::Code(1, static_cast<int>(f)) + shift);
    b.push_back(static_cast<std::uint8_t>(code & 0xFF));
    b.push_back(static_cast<std::uint8_t>(code >> 8));
  }
  return b;
}

QByteArray Digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// The record in memory, as far as a refused read or write must keep it.
QStringList RecordState() {
  QStringList s;
  s << QStringLiteral("block %1 / %2 of %3").arg(SolidBlockCurrent).arg(SolidBlockView).arg(SolidBlockCount);
  s << QStringLiteral("station %1, markers %2, file %3").arg(Station).arg(MarkerN).arg(RecordFilePath);
  std::int64_t sum = 0;
  for (std::int32_t f = 1; f <= SignalDataN; f += 997) sum += SignalData(1, f) * static_cast<std::int64_t>(f);
  s << QStringLiteral("samples %1, recorded %2").arg(sum).arg(RecordedFrameCount());
  return s;
}

// A file put at the record's name, cut below the next block, rewritten in
// place with another recording, or removed: every block command and the
// header rewrite say so in one box each and change nothing of the record
// or the file; the other recording's station, date, remarks and markers
// stay its own.
TEST_F(FilesTest, AFileReplacedCutOrRemovedOnDiskIsSaidAndNothingIsReadOrWritten) {
  const std::int64_t frames = 2 * kBlock + 1000;  // 3 blocks
  const auto mine = Recording(frames, "Моя станция", 1);
  const auto other = Recording(frames, "Чужая станция", 2, 5);
  const struct {
    const char* what;
    const char* said;
    std::function<void(const QString&)> change;
  } cases[] = {
      {"another recording renamed over it", "заменен другим файлом",
       [&](const QString& path) {
         fx::WriteFile((path + ".new").toStdString(), other);
         ASSERT_EQ(
             ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       }},
      {"another recording written into it", "изменен другой программой",
       [&](const QString& path) { fx::WriteFile(path.toStdString(), other); }},
      {"cut below the next block", "укорочен",
       [](const QString& path) {
         ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 23100 + 5000 * 2), 0);
       }},
      {"removed", "не найден", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
  };
  const struct {
    const char* name;
    void (*command)();
  } commands[] = {{"next", mnuViewBlockNext_Click},   {"last", mnuViewBlockLast_Click},
                  {"first", mnuViewBlockFirst_Click}, {"minus", mnuViewBlockMinus_Click},
                  {"min", mnuViewBlockMin_Click},     {"max", mnuViewBlockMax_Click}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Write("rec.klv", mine);
    PathFileData = path;
    ASSERT_TRUE(OpenFile());
    ASSERT_EQ(SolidBlockCount, 3);
    c.change(path);
    const QByteArray onDisk = ReadAll(path);
    const QStringList before = RecordState();
    for (const auto& command : commands) {
      SCOPED_TRACE(command.name);
      dialogs::Script::ClearShown();
      command.command();
      ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u) << "no box";
      EXPECT_TRUE(LastText().contains(QString::fromUtf8(c.said))) << LastText().toStdString();
      EXPECT_TRUE(LastText().contains(path)) << LastText().toStdString();
      EXPECT_EQ(RecordState(), before);
      EXPECT_TRUE(DataSave);
    }
    // An edit of the record (a marker, a station) and Save: nothing of it
    // goes into the file at the name.
    Station = "Правка";
    MarkerN = 1;
    DataSave = false;
    const bool existed = QFileInfo::exists(path);
    dialogs::Script::ClearShown();
    mnuFileSave_Click();
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_TRUE(LastText().contains(QString::fromUtf8(c.said))) << LastText().toStdString();
    EXPECT_TRUE(LastText().contains(QStringLiteral("Заголовок в файл не записан")))
        << LastText().toStdString();
    EXPECT_EQ(Digest(ReadAll(path)), Digest(onDisk)) << "the file at the name was written";
    EXPECT_EQ(QFileInfo::exists(path), existed);
    EXPECT_FALSE(DataSave);
    DataSave = true;
    QFile::remove(path);
  }
}

// A file that grew behind the same header (a recording still being written,
// or appended to) is the same recording, longer: the block read says so,
// counts its new blocks and reads them; Save says so too and writes the
// header of the longer file, the samples untouched.
TEST_F(FilesTest, AFileThatGrewUnderTheSameHeaderIsTheSameRecordingLonger) {
  const std::int64_t total = 3 * kBlock + 777;
  const auto whole = Recording(total, "Станция", 1);
  const std::size_t header = 23100;
  const auto bytesOf = [&](std::int64_t frames) { return header + static_cast<std::size_t>(frames) * 2; };
  const QString path = Write(
      "grow.klv", std::vector<std::uint8_t>(
                      whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(bytesOf(kBlock + 10))));
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(SolidBlockCount, 2);
  auto growTo = [&](std::int64_t frames) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    const std::size_t from = static_cast<std::size_t>(f.size());
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(whole.data()) + from,
                      static_cast<qint64>(bytesOf(frames) - from)),
              static_cast<qint64>(bytesOf(frames) - from));
  };
  growTo(2 * kBlock + 20);
  dialogs::Script::ClearShown();
  mnuViewBlockNext_Click();
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(LastText().contains(QStringLiteral("дописан"))) << LastText().toStdString();
  EXPECT_EQ(SolidBlockCount, 3);
  EXPECT_EQ(SolidBlockCurrent, 2);
  EXPECT_EQ(RecordedFrameCount(), kBlock);
  EXPECT_EQ(SignalData(1, 1), fx::Code(1, static_cast<int>(kBlock + 1)));
  // The new block, read as the file's, asks nothing more.
  dialogs::Script::ClearShown();
  mnuViewBlockNext_Click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty()) << LastText().toStdString();
  EXPECT_EQ(SolidBlockCurrent, 3);
  EXPECT_EQ(RecordedFrameCount(), 20);
  EXPECT_EQ(SignalData(1, 20), fx::Code(1, static_cast<int>(2 * kBlock + 20)));

  // Save after it grew again: said, and the header of the longer file.
  growTo(total);
  Station = "Новая";
  DataSave = false;
  dialogs::Script::ClearShown();
  mnuFileSave_Click();
  ASSERT_GE(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(dialogs::Script::ShownDialogs()[0].text.contains(QStringLiteral("дописан")));
  EXPECT_EQ(SolidBlockCount, 4);
  const QByteArray after = ReadAll(path);
  ASSERT_EQ(after.size(), static_cast<qsizetype>(whole.size()));
  EXPECT_EQ(Digest(after.mid(23100)), Digest(QByteArray(reinterpret_cast<const char*>(whole.data()) + 23100,
                                                        static_cast<qsizetype>(whole.size()) - 23100)));
  float stored = 0;
  std::memcpy(&stored, after.constData() + fx::OffsetOf(20, "SignalDuration"), 4);
  EXPECT_FLOAT_EQ(stored, static_cast<float>(static_cast<double>(total) / 32000));
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(Station, "Новая");
}

// A write-protected file (mode 0444; the superuser included, whose override
// would let the write through) is refused with its reason before the
// question about replacing it, by Save of a record in memory, by Export and
// by the header rewrite of a continuous recording; the file stays as it was.
TEST_F(FilesTest, AWriteProtectedFileIsRefusedWithItsReasonBeforeAnyQuestion) {
  PathFileData = WriteKlv("record.klv");
  ASSERT_TRUE(OpenFile());
  const QString klv = Write("protected.klv", std::vector<std::uint8_t>(100, 7));
  const QString wav = Write("protected.wav", std::vector<std::uint8_t>(100, 9));
  for (const QString& p : {klv, wav}) ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
  const struct {
    const char* what;
    QString target;
    void (*command)();
  } cases[] = {{"save", klv, mnuFileSave_Click}, {"export", wav, mnuFileExport_Click}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray before = ReadAll(c.target);
    DataSave = false;
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    dialogs::Script::PushText(c.target);
    dialogs::Script::Push(vbOK);  // were "Заменить?" asked, it would be answered OK
    c.command();
    int boxes = 0;
    for (const dialogs::Shown& s : dialogs::Script::ShownDialogs()) {
      if (s.kind != dialogs::Kind::MessageBox) continue;
      ++boxes;
      EXPECT_NE(s.text, MessageText(3)) << "asked before the refusal";
      EXPECT_TRUE(s.text.contains(QStringLiteral("защищен от записи"))) << s.text.toStdString();
      EXPECT_EQ(s.icon(), vbCritical);
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ReadAll(c.target), before);
    EXPECT_FALSE(QFileInfo(c.target).permissions().testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(DataSave);
  }
  DataSave = true;

  // The header rewrite of a continuous recording in a write-protected file.
  const QString cont = Write("cont.klv", Recording(5000, "Станция", 0));
  PathFileData = cont;
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(::chmod(QFile::encodeName(cont).constData(), 0444), 0);
  const QByteArray before = ReadAll(cont);
  Station = "Правка";
  dialogs::Script::ClearShown();
  mnuFileSave_Click();
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(LastText().contains(QStringLiteral("защищен от записи"))) << LastText().toStdString();
  EXPECT_EQ(ReadAll(cont), before);
}

// A header rewrite that the system's file-size limit would cut part way
// (SIGXFSZ ignored) writes nothing and says why.
TEST_F(FilesTest, AHeaderRewriteUnderAFileSizeLimitWritesNothingAndSaysWhy) {
  const QString path = Write("limit.klv", Recording(5000, "Станция", 0));
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  const QByteArray before = ReadAll(path);
  Station = "Правка";
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 10000;  // within the header
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  dialogs::Script::ClearShown();
  mnuFileSave_Click();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(LastText().contains(QStringLiteral("превышен допустимый размер файла")))
      << LastText().toStdString();
  EXPECT_FALSE(LastText().contains(QStringLiteral("Unknown"))) << LastText().toStdString();
  EXPECT_EQ(ReadAll(path), before);
}

}  // namespace
