// The rate of a block of a continuous recording is the file's: its FreqADC
// over the channels its frames hold. A parameter channel made in memory
// (a channel switched on that no frame of the file holds) neither changes
// the rate of the next block nor the frame width it is read with.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <vector>

#include "datafiles/files_fixture.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modSolidBlock.h"
#include "model/modFormat.h"
#include "signalview/modSignalEdit.h"

namespace {

using filestest::FilesTest;
constexpr std::int64_t kBlock = 1048576;
constexpr std::int64_t kHeader = 23100;

void PutFrameCode(int fd, std::int64_t frame, int slot, std::int16_t code) {
  // Two channels a frame.
  const std::int64_t at = kHeader + ((frame - 1) * 2 + slot) * 2;
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(code & 0xFF),
                             static_cast<std::uint8_t>((code >> 8) & 0xFF)};
  ASSERT_EQ(::pwrite(fd, b, 2, static_cast<off_t>(at)), 2);
}

class BlockLabels : public FilesTest {
 protected:
  // A continuous recording of the given channels at `freqADC`, `frames`
  // frames of zero codes long (a sparse file).
  QString WriteContinuous(const QString& name, const std::vector<int>& channels, std::int32_t freqADC,
                          std::int64_t frames) const {
    fx::Values x = fx::Distinct(20);
    for (int c = 0; c < 32; ++c) {
      x.num["ChannelOn"][static_cast<std::size_t>(c)] =
          std::find(channels.begin(), channels.end(), c + 1) != channels.end() ? 1 : 0;
      x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
    }
    x.num["ModeRec"] = {0};
    x.num["FreqADC"] = {static_cast<double>(freqADC)};
    x.num["FirstChannelActive"] = {static_cast<double>(channels.front())};
    x.num["Imposition"] = {0};
    const QString path = Write(name, fx::Header(20, x));
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.resize(kHeader + frames * static_cast<std::int64_t>(channels.size()) * 2))
      return QString();
    return path;
  }
};

// Frame 1 of a block is labelled with the time the block starts in the
// recording: its frames before it at the rate the module ran at, FreqADC
// over the file's own frame width.
TEST_F(BlockLabels, ABlockIsLabelledWithTheTimeItStartsInTheRecording) {
  ModeRec = 0;
  // Channels 1 and 3 at 32,000 Hz: block 2 starts at 1,048,576 / 16,000 =
  // 65.536 s; a parameter channel built into channel 2 leaves it there.
  PathFileData = WriteContinuous(QStringLiteral("two.klv"), {1, 3}, 32000, kBlock + 100);
  ASSERT_FALSE(PathFileData.isEmpty());
  ASSERT_TRUE(OpenFile());
  mnuViewBlockNext_Click();
  ASSERT_EQ(SolidBlockCurrent, 2);
  EXPECT_EQ(TimeLabelBySample(1, false).toStdString(), "0:01:05.536");
  ParameterCodes p;
  p.codes.assign(100, 500);
  p.pulses = 2;
  p.dimension = QStringLiteral("об/мин");
  WriteParameterChannel(2, 1, p);
  ASSERT_EQ(ChannelsOnCount, 3);
  EXPECT_EQ(TimeLabelBySample(1, false).toStdString(), "0:01:05.536");

  // 7 channels at 100,000 Hz: 14,285.71 Hz a channel (14,286 rounded).
  // Block 41 starts at 40 x 1,048,576 x 7 / 100,000 = 2,936.0128 s
  // (2,935.960 s at the rounded rate).
  DataSave = true;
  PathFileData =
      WriteContinuous(QStringLiteral("seven.klv"), {1, 2, 3, 4, 5, 6, 7}, 100000, 40 * kBlock + 100);
  ASSERT_FALSE(PathFileData.isEmpty());
  ASSERT_TRUE(OpenFile());
  mnuViewBlockLast_Click();
  ASSERT_EQ(SolidBlockCurrent, 41);
  EXPECT_EQ(TimeLabelBySample(1, false).toStdString(), "0:48:56.013");
}

TEST_F(FilesTest, AParameterChannelDoesNotChangeTheRateOfTheNextBlock) {
  // Channels 1 and 3 at 32,000 Hz: 16,000 Hz a channel; two blocks.
  fx::Values x = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    x.num["ChannelOn"][static_cast<std::size_t>(c)] = c == 0 || c == 2 ? 1 : 0;
    x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
  }
  x.num["ModeRec"] = {0};
  x.num["FreqADC"] = {32000};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  const QString path = Write("two.klv", fx::Header(20, x));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(kHeader + (kBlock + 100) * 2 * 2));
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  PutFrameCode(fd, kBlock + 1, 0, 1111);  // channel 1, first frame of block 2
  PutFrameCode(fd, kBlock + 1, 1, 3333);  // channel 3
  ::close(fd);

  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(FreqDesc, 16000);
  ASSERT_EQ(ChannelsOnCount, 2);

  // "Построение параметров" into channel 2: three channels on in memory.
  ParameterCodes p;
  p.codes.assign(100, 500);
  p.pulses = 2;
  p.dimension = QStringLiteral("об/мин");
  WriteParameterChannel(2, 1, p);
  ASSERT_EQ(ChannelOn(2), 1);
  ASSERT_EQ(ChannelsOnCount, 3);

  // "Следующий блок": the parameter channel (unsaved work) goes.
  dialogs::Script::Push(vbYes);
  mnuViewBlockNext_Click();
  EXPECT_EQ(SolidBlockCurrent, 2);
  EXPECT_EQ(ChannelOn(2), 0);
  EXPECT_EQ(ChannelsOnCount, 2);
  EXPECT_EQ(FreqDesc, 16000);
  EXPECT_EQ(FreqDescR, 16000);
  EXPECT_EQ(SignalData(1, 1), 1111);
  EXPECT_EQ(SignalData(3, 1), 3333);
  // Every second frame: 8,000 Hz.
  mnuViewBlockMinus_Click();
  EXPECT_EQ(SolidBlockView, 2);
  EXPECT_EQ(FreqDesc, 8000);
}

}  // namespace
