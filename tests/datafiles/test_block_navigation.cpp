// Block navigation of continuous recordings: block counts and the last
// view block, decimation, 64-bit positions in a sparse file above 4 GiB,
// the parameter channels and differential inputs, and failed reads.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "core/modServices.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modSolidBlock.h"
#include "files_fixture.h"

namespace {

using filestest::FilesTest;
constexpr std::int64_t kBlock = 1048576;

// The header of a continuous recording with the given channels on.
std::vector<std::uint8_t> ContinuousHeader(const std::vector<int>& on,
                                           const std::function<void(fx::Values&)>& edit = {}) {
  fx::Values x = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    bool enabled = false;
    for (int o : on) enabled = enabled || o == c + 1;
    x.num["ChannelOn"][static_cast<std::size_t>(c)] = enabled ? 1 : 0;
    x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
  }
  x.num["ModeRec"] = {0};
  x.num["FreqADC"] = {32000};
  x.num["FirstChannelActive"] = {static_cast<double>(on.front())};
  x.num["Imposition"] = {0};
  if (edit) edit(x);
  return fx::Header(20, x);
}

void PutCode(int fd, std::int64_t frame, int channels, int slot, std::int16_t code) {
  const std::int64_t at = 23100 + ((frame - 1) * channels + slot) * 2;
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(code & 0xFF),
                             static_cast<std::uint8_t>((code >> 8) & 0xFF)};
  ASSERT_EQ(::pwrite(fd, b, 2, static_cast<off_t>(at)), 2);
}

TEST_F(FilesTest, LastViewBlockAndWholeFileDecimation) {
  const struct {
    std::int32_t count, view, last;
  } cases[] = {{4, 1, 4}, {4, 2, 2}, {4, 4, 1}, {4, 8, 1}, {3, 2, 2}, {2301, 2, 1151}, {1, 1, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    SolidBlockCount = c.count;
    SolidBlockView = c.view;
    EXPECT_EQ(LastSolidBlock(), c.last) << c.count << "/" << c.view;
  }
  EXPECT_EQ(WholeFileDecimation(4), 8);  // a power of two itself: twice
  EXPECT_EQ(WholeFileDecimation(3), 4);
  EXPECT_EQ(WholeFileDecimation(1), 2);
  EXPECT_EQ(WholeFileDecimation(2301), 4096);
}

// Browsing the blocks of a recording as its file holds it asks nothing;
// work on a block that no file holds is asked about before the next block
// replaces it.
TEST_F(FilesTest, ABlockStepAsksOnlyAboutUnsavedWork) {
  const QString path = Write("two.klv", ContinuousHeader({1}));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(23100 + (kBlock + 10) * 2));
  }
  DataSave = false;  // the record before: unsaved, dropped by the open's caller
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_TRUE(DataSave);  // the recording is its file's
  dialogs::Script::ClearShown();
  mnuViewBlockNext_Click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(SolidBlockCurrent, 2);

  SignalData(1, 1) = 77;
  RecordChanged(1, 1, DataSaveAfter::Unsaved);  // an edit of the block
  dialogs::Script::Push(vbNo);
  mnuViewBlockPrevious_Click();
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, MessageText(6));
  EXPECT_EQ(SolidBlockCurrent, 2);
  EXPECT_EQ(SignalData(1, 1), 77);
  dialogs::Script::Push(vbYes);
  mnuViewBlockPrevious_Click();
  EXPECT_EQ(SolidBlockCurrent, 1);
  EXPECT_TRUE(DataSave);
  dialogs::Script::ClearShown();
  mnuViewBlockNext_Click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(FilesTest, CommandsMoveAndDecimateAFileAbove4GiB) {
  // One channel, 2,300 whole blocks and 123 frames more: 4.9 GB, sparse.
  const std::int64_t frames = 2300 * kBlock + 123;
  const QString path = Write("long.klv", ContinuousHeader({1}));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(23100 + frames * 2));
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::int64_t base = 2300 * kBlock;  // frames before the last block
  PutCode(fd, base + 1, 1, 0, 1111);
  PutCode(fd, base + 2, 1, 0, 2222);  // skipped at decimation 2
  PutCode(fd, base + 3, 1, 0, 3333);
  PutCode(fd, base + 123, 1, 0, 4444);
  PutCode(fd, 2299 * kBlock + 1, 1, 0, 5555);  // first frame of file block 2,300
  PutCode(fd, 2298 * kBlock + 1, 1, 0, 6666);  // first frame of file block 2,299
  ::close(fd);

  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(SolidBlockCount, 2301);
  EXPECT_EQ(SignalDataN, kBlock);
  EXPECT_EQ(SolidBlockCurrent, 1);
  EXPECT_EQ(SolidBlockView, 1);
  EXPECT_EQ(FreqDesc, 32000);

  mnuViewBlockLast_Click();
  EXPECT_EQ(SolidBlockCurrent, 2301);
  EXPECT_EQ(SignalData(1, 1), 1111);
  EXPECT_EQ(SignalData(1, 2), 2222);
  EXPECT_EQ(SignalData(1, 123), 4444);
  EXPECT_EQ(SignalData(1, 124), 0);  // beyond the end of the file
  EXPECT_EQ(SignalData(1, kBlock), 0);
  mnuViewBlockPrevious_Click();
  EXPECT_EQ(SolidBlockCurrent, 2300);
  EXPECT_EQ(SignalData(1, 1), 5555);

  // Twice the decimation: view blocks of two file blocks, every second frame.
  mnuViewBlockMinus_Click();
  EXPECT_EQ(SolidBlockView, 2);
  EXPECT_EQ(SolidBlockCurrent, 1);
  EXPECT_EQ(FreqDesc, 16000);
  EXPECT_EQ(FreqDescR, 16000);
  mnuViewBlockLast_Click();
  EXPECT_EQ(SolidBlockCurrent, 1151);  // file blocks 2,301 and 2,302
  EXPECT_EQ(SignalData(1, 1), 1111);
  EXPECT_EQ(SignalData(1, 2), 3333);
  EXPECT_EQ(SignalData(1, 62), 4444);  // file frame base + 123 = base + 2 x 61 + 1
  EXPECT_EQ(SignalData(1, 63), 0);
  mnuViewBlockPrevious_Click();  // file blocks 2,299 and 2,300
  EXPECT_EQ(SignalData(1, 1), 6666);
  EXPECT_EQ(SignalData(1, kBlock / 2 + 1), 5555);

  mnuViewBlockPlus_Click();
  EXPECT_EQ(SolidBlockView, 1);
  EXPECT_EQ(SolidBlockCurrent, 1);
  EXPECT_EQ(FreqDesc, 32000);
  mnuViewBlockNext_Click();
  EXPECT_EQ(SolidBlockCurrent, 2);
  mnuViewBlockMax_Click();
  EXPECT_EQ(SolidBlockCurrent, 1);
  EXPECT_EQ(SolidBlockView, 1);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

// A block read gives the channels the file's table: a parameter channel
// made in memory (channel 5, which the file has not) goes off and gives the
// active channel up; a channel the file records stays on whatever its type
// (channel 2, stored as parameters), and every channel keeps its own samples.
TEST_F(FilesTest, ParameterChannelsMadeInMemoryGoOffAndTheRecordedOnesKeepTheirOwnSamples) {
  // Channels 1, 2 (parameters, type 13) and 3 recorded; 5,000 frames.
  auto b = ContinuousHeader({1, 2, 3}, [](fx::Values& x) {
    x.num["ChannelType"][1] = 13;
    x.num["FirstChannelActive"] = {2};
  });
  fx::AppendInterleaved(b, {1, 2, 3}, 5000);
  PathFileData = Write("param.klv", b);
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(ChannelOn(2), 1);
  ASSERT_EQ(ActiveChannel, 2);
  // A parameter channel computed into channel 5, now the active one.
  ChannelOn(5) = 1;
  ChannelType(5) = 13;
  ChannelActive(2) = 0;
  ChannelActive(5) = 1;
  ActiveChannel = 5;
  CountChannelsOn();
  host.calls.clear();
  mnuViewBlockFirst_Click();
  EXPECT_EQ(ChannelOn(5), 0);
  EXPECT_EQ(ChannelOn(2), 1);
  EXPECT_EQ(ChannelType(2), 13);
  EXPECT_EQ(ActiveChannel, 1);
  EXPECT_EQ(ChannelActive(1), 1);
  EXPECT_EQ(ChannelsOnCount, 3);  // the frame width of the file
  EXPECT_EQ(FreqDesc, 10667);     // 32,000 / 3 rounded
  for (int f = 1; f <= 5000; ++f) {
    ASSERT_EQ(SignalData(1, f), fx::Code(1, f)) << f;
    ASSERT_EQ(SignalData(2, f), fx::Code(2, f)) << f;
    ASSERT_EQ(SignalData(3, f), fx::Code(3, f)) << f;
  }
  // The block group before the read; the channel toolbar, the status bar
  // and the commands after it.
  ASSERT_GE(host.calls.size(), 4u);
  EXPECT_EQ(host.calls[0], "RefreshToolbarMainMenu");
  EXPECT_EQ(host.calls[1], "RefreshToolbarChannels");
  EXPECT_EQ(host.calls[2], "RefreshStatusBar");
  EXPECT_EQ(host.calls[3], "RefreshToolbarMainMenu");
}

TEST_F(FilesTest, DifferentialChannelsAbove16ReadZeroNotTheLastRecord) {
  auto b = ContinuousHeader({1, 2, 20}, [](fx::Values& x) { x.num["ChannelDifferential"] = {1}; });
  fx::AppendInterleaved(b, {1, 2, 20}, 3000);
  for (int f = 1; f <= 4096; ++f) SignalData(20, f) = 555;
  PathFileData = Write("diff.klv", b);
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(ChannelOn(20), 1);
  for (int f = 1; f <= 4096; ++f) ASSERT_EQ(SignalData(20, f), 0) << f;
  for (int f = 1; f <= 3000; ++f) ASSERT_EQ(SignalData(2, f), fx::Code(2, f));
  for (int f = 1; f <= 4096; ++f) SignalData(20, f) = 555;
  mnuViewBlockFirst_Click();
  for (int f = 1; f <= 4096; ++f) ASSERT_EQ(SignalData(20, f), 0) << f;
}

TEST_F(FilesTest, AFailedBlockReadIsReportedAndLeavesTheSamples) {
  auto b = ContinuousHeader({1, 2});
  fx::AppendInterleaved(b, {1, 2}, 3000);
  const QString path = Write("gone.klv", b);
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  const RecordSnapshot before = RecordSnapshot::Take(4096);
  // The file is now something else: not read.
  Write("gone.klv", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
  mnuViewBlockFirst_Click();
  EXPECT_TRUE(LastText().contains("не файл данных Kelvora")) << LastText().toStdString();
  EXPECT_TRUE(before.samples == RecordSnapshot::Take(4096).samples);
}

TEST_F(FilesTest, BlockReadsUseTheRecordsFileAfterARefusedOpen) {
  auto b = ContinuousHeader({1});
  fx::AppendInterleaved(b, {1}, 3000);
  const QString path = Write("rec.klv", b);
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  PathFileData = Write("other.txt", {1, 2, 3});
  EXPECT_FALSE(OpenFile());
  EXPECT_EQ(PathFileData, path);
  dialogs::Script::ClearShown();
  mnuViewBlockFirst_Click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(SignalData(1, 7), fx::Code(1, 7));
}

// A recording of 2.4 file blocks: the blocks it fills whole are recorded
// throughout; of the last one only what the file holds, at every
// decimation (frame j of a view block is file frame first + j x decimation),
// and the window kept by a block read comes back inside those frames.
TEST_F(FilesTest, BlockReadsCountTheFramesTheFileHolds) {
  const std::int64_t frames = 2 * kBlock + 402848;  // 2,500,000
  const QString path = Write("partial.klv", ContinuousHeader({1}));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(23100 + frames * 2 + 1));  // and half a frame more
  }
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(SolidBlockCount, 3);
  EXPECT_EQ(RecordedFrameCount(), kBlock);
  EXPECT_EQ(ViewEnd, kBlock);
  const struct {
    void (*command)();
    std::int32_t view, current, recorded;
  } steps[] = {
      {mnuViewBlockLast_Click, 1, 3, 402848},      // file block 3
      {mnuViewBlockPrevious_Click, 1, 2, kBlock},  // file block 2
      {mnuViewBlockMinus_Click, 2, 1, kBlock},     // file blocks 1 and 2, every 2nd frame
      {mnuViewBlockLast_Click, 2, 2, 201424},      // file blocks 3 and 4: 402,848 / 2
      {mnuViewBlockMin_Click, 4, 1, 625000},       // the whole file, every 4th frame
      {mnuViewBlockMax_Click, 1, 1, kBlock},
  };
  ViewBegin = kBlock - 9999;
  ViewEnd = kBlock;
  for (const auto& st : steps) {
    st.command();
    EXPECT_EQ(SolidBlockView, st.view);
    EXPECT_EQ(SolidBlockCurrent, st.current);
    EXPECT_EQ(RecordedFrameCount(), st.recorded) << st.current << "/" << st.view;
    // The window ends in the recorded frames and keeps its length.
    EXPECT_LE(ViewEnd, st.recorded);
    EXPECT_EQ(ViewEnd - ViewBegin, 9999);
  }
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

// The frames a recording's display already holds are named to the block
// read, which reads only the stretches of 8,192 frames behind them; what it
// names of another block, of a buffer written since or nothing at all
// leaves the whole block to be read.
TEST_F(FilesTest, ABlockReadSkipsOnlyTheFramesItIsToldTheBufferHolds) {
  const std::int64_t frames = kBlock + 20000;  // block 2 holds 20,000 frames
  const QString path = Write("held.klv", ContinuousHeader({1}));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(23100 + frames * 2));
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  PutCode(fd, kBlock + 1, 1, 0, 11);
  PutCode(fd, kBlock + 8193, 1, 0, 22);
  PutCode(fd, kBlock + 16385, 1, 0, 33);
  ::close(fd);
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(SignalDataN, kBlock);

  enum class Named { Held, Nothing, OtherBlock, WrittenSince };
  const struct {
    Named named;
    std::int16_t first, second;  // frames 1 and 8,193 after the read
  } cases[] = {
      {Named::Held, -1, -2},
      {Named::Nothing, 11, 22},
      {Named::OtherBlock, 11, 22},
      {Named::WrittenSince, 11, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.named));
    SignalData(1, 1) = -1;
    SignalData(1, 8193) = -2;
    SignalData(1, 16385) = -3;
    SignalData.MarkAllChanged();
    // Frames 1..16,484 as the display left them: two whole stretches.
    RecordedFramesHeld inMemory{kBlock, 16484, SignalData.Revision()};
    if (c.named == Named::Nothing) inMemory = {};
    if (c.named == Named::OtherBlock) inMemory.firstFileFrame = 0;
    if (c.named == Named::WrittenSince) SignalData.MarkAllChanged();
    ASSERT_EQ(LoadSolidBlock(path, 2, 1, inMemory), 0);
    EXPECT_EQ(SignalData(1, 1), c.first);
    EXPECT_EQ(SignalData(1, 8193), c.second);
    EXPECT_EQ(SignalData(1, 16385), 33);  // behind them, read
    EXPECT_EQ(SignalData(1, 20001), 0);   // behind the file's end
    EXPECT_EQ(RecordedFrameCount(), 20000);
  }
}

}  // namespace
