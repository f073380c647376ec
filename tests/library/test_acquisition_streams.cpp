// The library's two streams, the monitoring and the recording, end by the
// same rules: a failure of the module comes back as the same code from
// both, a stop is no failure, and each keeps exactly the whole blocks that
// came before its end.
#include <gtest/gtest.h>

#include <string>

#include "Kelvora.h"
#include "e140_sim_fixture.h"

namespace {

constexpr std::int32_t kBlockCodes = 16;  // a block: 16 frames of channel 1 alone
constexpr std::int32_t kHeaderBytes = 64;

// One of the two streams, driven the same way: channel 1 at 1,000 Hz in
// blocks of 16 codes, running until it is stopped or fails.
struct Mode {
  const char* name;
  // 0, or the code that refused the start (the recording writes `file`).
  std::int32_t (*start)(const std::string& file, std::int32_t inputMode);
  // The thread has ended by itself.
  bool (*ended)();
  // Stops the stream; the code it reports for how its thread ended.
  std::int32_t (*stop)();
  // Whole blocks the stream kept (the history's frames, the file's blocks).
  std::int64_t (*blocks)();
};

const std::vector<std::int32_t> kOn = ChannelTable({{1, 1}});
const std::vector<std::int32_t> kZeros(32, 0);

const Mode kModes[] = {
    {"monitoring",
     [](const std::string&, std::int32_t inputMode) {
       std::int32_t rate = 1000;
       return StartPotok(1, kOn.data(), kZeros.data(), kZeros.data(), 64, &rate, kBlockCodes, inputMode, 0, 0,
                         0, 0, nullptr, 0);
     },
     [] { return CopySignalData(nullptr, nullptr, nullptr) != 0; },
     [] {
       EXPECT_EQ(StopPotok(nullptr), 0);
       return CopySignalData(nullptr, nullptr, nullptr);
     },
     [] {
       std::int32_t fill = -1;
       CopySignalData(nullptr, &fill, nullptr);
       return std::int64_t{fill} / kBlockCodes;
     }},
    {"recording",
     [](const std::string& file, std::int32_t inputMode) {
       return ReadDataToFile(file.c_str(), kHeaderBytes, kBlockCodes, 1 << 30, 1.0, 1, kOn.data(),
                             kZeros.data(), kZeros.data(), inputMode, 0, 0, 0, 0, nullptr, 0, 64, 0);
     },
     [] { return EndRDTF() == 1; }, [] { return StopRDTF(); },
     [] { return static_cast<std::int64_t>(InformationFileData() - kHeaderBytes) / (kBlockCodes * 2); }},
};

TEST(AcquisitionStreams, BothStreamsEndByTheSameRules) {
  const struct {
    const char* ini;
    std::int32_t inputMode;
    bool stopped;         // ended by a stop once its blocks came, else by itself
    std::int32_t code;    // what the stream reports for its end
    std::int64_t blocks;  // whole blocks kept
  } cases[] = {
      {"[Fail]\nSTOP_ADC=1\n", 0, false, 28, 0},
      {"[Fail]\nReadData=1\n", 0, false, 29, 0},
      {"[Fail]\nReadData=3\n", 0, false, 29, 1},
      {"[Hang]\nReadData=3\n", 0, false, 30, 2},  // a free-running module falls silent
      {"[Fail]\nSTART_ADC=1\n", 0, false, 33, 0},
      // A stop while a synchronised module waits for a trigger that never
      // comes: the read in flight is given up, and that is no failure.
      {"[Hang]\nReadData=3\n", 1, true, 0, 2},
      {"[Hang]\nReadData=3\n[Fail]\nCancelIo=1\n", 1, true, 34, 2},
  };
  for (const auto& c : cases) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(testing::Message() << mode.name << ", " << c.ini << "input mode " << c.inputMode);
      SimModule sim(c.ini);
      TempFile file("streams.klv");
      file.Write(std::vector<std::uint8_t>(kHeaderBytes, 0x5A));
      ASSERT_EQ(mode.start(file.str(), c.inputMode), 0);
      if (c.stopped) {
        ASSERT_TRUE(PollUntil([&] { return mode.blocks() >= c.blocks; }));
      } else {
        ASSERT_TRUE(PollUntil(mode.ended));
      }
      EXPECT_EQ(mode.stop(), c.code);
      EXPECT_EQ(mode.blocks(), c.blocks);
      EXPECT_EQ(e140sim::LiveInstances(), 0);
    }
  }
}

}  // namespace
