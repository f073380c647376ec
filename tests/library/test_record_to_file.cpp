// Recording to a data file: the file is the header then whole blocks, byte
// for byte (counter pattern: no word lost, doubled or reordered), the display
// ring's wrap counters and clear-on-wrap, the byte count, one planned block,
// a stop in mid-stream, and the header and wait failures.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <thread>

#include "Kelvora.h"
#include "e140_sim_fixture.h"
#include "support/TestNames.h"

namespace {

std::vector<std::uint8_t> Header(std::size_t bytes) {
  std::vector<std::uint8_t> h(bytes);
  for (std::size_t i = 0; i < bytes; ++i) h[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return h;
}

struct Recording {
  std::vector<std::int32_t> on = ChannelTable({{1, 1}, {2, 1}, {4, 1}});
  std::vector<std::int32_t> volume = std::vector<std::int32_t>(32, 0);
  std::vector<std::int32_t> type = std::vector<std::int32_t>(32, 0);
  std::int32_t n = 3, h = 100, bw = 256, bc = 100000, nd = 1024, clear = 1, inputMode = 0;
  char serial[16] = {};

  std::int32_t Start(const TempFile& file) {
    return ReadDataToFile(file.str().c_str(), h, bw, bc, 3.0, n, on.data(), type.data(), volume.data(),
                          inputMode, 0, 0, 0, 0, serial, 0, nd, clear);
  }
};

bool WaitEnded() {
  return PollUntil([] { return EndRDTF() == 1; });
}

// StopRDTF, given as long as a recording may take to end; one that does not
// return by then ends the test program rather than hang the run.
std::int32_t BoundedStop() {
  auto stop = std::async(std::launch::async, StopRDTF);
  if (stop.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    std::fprintf(stderr, "StopRDTF did not return\n");
    std::abort();
  }
  return stop.get();
}

// The file must be the header, then words 0, 1, 2, ... of the stream.
void ExpectHeaderThenCounter(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& header,
                             std::size_t words) {
  ASSERT_EQ(file.size(), header.size() + words * 2);
  ASSERT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint16_t v = LeU16(&file[header.size() + 2 * w]);
    ASSERT_EQ(v, static_cast<std::uint16_t>(w & 0xFFFF)) << "word " << w;
  }
}

// After a stop: the header, then at least `blocks` whole 256-word blocks of
// the stream, as many as the byte count says.
void ExpectWholeBlocksAfterStop(const TempFile& file, const std::vector<std::uint8_t>& header,
                                std::size_t blocks) {
  const auto bytes = file.Read();
  ASSERT_GE(bytes.size(), header.size() + blocks * 512);
  ASSERT_EQ((bytes.size() - header.size()) % 512, 0u);
  EXPECT_DOUBLE_EQ(InformationFileData(), static_cast<double>(bytes.size()));
  ExpectHeaderThenCounter(bytes, header, (bytes.size() - header.size()) / 2);
}

TEST(RecordToFile, PlannedBlocksFollowTheHeaderByteForByte) {
  // 256-word blocks of 3-code frames: frames straddle the block boundaries.
  SimModule sim("Pattern=counter\n");
  TempFile file("rec.klv");
  const auto header = Header(100);
  auto content = header;
  content.resize(5000, 0xEE);  // anything after the header is replaced
  file.Write(content);
  Recording r;
  r.bc = 5;
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(WaitEnded());
  EXPECT_DOUBLE_EQ(InformationFileData(), 100 + 5 * 256 * 2);
  EXPECT_EQ(StopRDTF(), 0);
  EXPECT_EQ(StopRDTF(), 0);  // nothing left to release: same result
  ExpectHeaderThenCounter(file.Read(), header, 5 * 256);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST(RecordToFile, OnePlannedBlockEndsByItself) {
  // A planned count below one records that one block too.
  for (const std::int32_t planned : {1, 0, -3}) {
    SCOPED_TRACE(planned);
    SimModule sim("Pattern=counter\n");
    TempFile file("one.klv");
    const auto header = Header(64);
    file.Write(header);
    Recording r;
    r.h = 64;
    r.bc = planned;
    ASSERT_EQ(r.Start(file), 0);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(StopRDTF(), 0);
    ExpectHeaderThenCounter(file.Read(), header, 256);
  }
}

TEST(RecordToFile, StopInMidStreamKeepsWholeBlocks) {
  // At the module's real rate the planned count takes hours: the stream
  // runs until the stop.
  SimModule sim("Clock=1\nPattern=counter\n");
  TempFile file("stop.klv");
  const auto header = Header(100);
  file.Write(header);
  Recording r;
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(PollUntil([] { return InformationFileData() >= 100 + 512; }));
  EXPECT_EQ(EndRDTF(), 0);
  EXPECT_EQ(StopRDTF(), 0);
  ExpectWholeBlocksAfterStop(file, header, 1);
}

TEST(RecordToFile, AStopGivesUpTheReadInFlightWithoutAFailure) {
  // The module stops answering at the third read: free-running, or
  // synchronised and waiting for a trigger that never comes. The stop ends
  // the wait at once; that is no failure, and the file keeps the two whole
  // blocks that came.
  for (const std::int32_t inputMode : {0, 1}) {
    SimModule sim("Pattern=counter\n[Hang]\nReadData=3\n");
    TempFile file("hang.klv");
    const auto header = Header(100);
    file.Write(header);
    Recording r;
    r.inputMode = inputMode;
    ASSERT_EQ(r.Start(file), 0);
    ASSERT_TRUE(PollUntil([] { return InformationFileData() >= 100 + 2 * 512; })) << inputMode;
    EXPECT_EQ(BoundedStop(), 0) << inputMode;
    ExpectHeaderThenCounter(file.Read(), header, 2 * 256);
    EXPECT_EQ(e140sim::LiveInstances(), 0);
  }
}

TEST(RecordToFile, StopEndsTheLargestPlannedCount) {
  // A stop sets the pass counter to the planned count, and the pass still
  // counts on from there.
  SimModule sim("Pattern=counter\n");
  TempFile file("max.klv");
  const auto header = Header(100);
  file.Write(header);
  Recording r;
  r.bc = std::numeric_limits<std::int32_t>::max();
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(PollUntil([] { return InformationFileData() >= 100 + 3 * 512; }));
  EXPECT_EQ(BoundedStop(), 0);
  ExpectWholeBlocksAfterStop(file, header, 3);
}

TEST(RecordToFile, ReadsLeftPendingByAFailedCancelOutliveTheThread) {
  // The third read never completes and cancelling fails: the thread ends
  // with reads the driver still holds, and the stop's release ends them.
  SimModule sim("Pattern=counter\n[Hang]\nReadData=3\n[Fail]\nCancelIo=1\n");
  TempFile file("cancel.klv");
  const auto header = Header(100);
  file.Write(header);
  Recording r;
  const long before = e140sim::WritesIntoEndedThreads();
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(WaitEnded());  // which stops the recording
  EXPECT_EQ(e140sim::WritesIntoEndedThreads(), before);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  EXPECT_EQ(StopRDTF(), 34);
  ExpectHeaderThenCounter(file.Read(), header, 2 * 256);
}

struct RingCase {
  int blocks;          // blocks appended before the module stops answering
  std::int32_t clear;  // clear-on-wrap
  std::int32_t wraps;  // expected wrap counters
};

class DisplayRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(DisplayRing, WrapsWhenABlockDoesNotFit) {
  // Ring of Nd * n = 128 * 2 = 256 codes = 4 blocks of 64 words.
  const RingCase c = GetParam();
  SimModule sim("Pattern=counter\n[Hang]\nReadData=" + std::to_string(c.blocks + 1) + "\n");
  TempFile file("ring.klv");
  file.Write(Header(10));
  Recording r;
  r.on = ChannelTable({{3, 1}, {5, 1}});
  r.n = 2;
  r.h = 10;
  r.bw = 64;
  r.nd = 128;
  r.clear = c.clear;
  ASSERT_EQ(r.Start(file), 0);
  std::vector<std::int16_t> signal(128 * 32, -7);
  std::int32_t a = 0, b = 0, sweep = -1;
  ASSERT_TRUE(PollUntil([&] { return InformationFileData() >= 10 + c.blocks * 128; }));
  ASSERT_EQ(InformationFileData(), 10 + c.blocks * 128);
  ASSERT_EQ(CopySignalDataDllRDTF(signal.data(), 128, &a, &b, r.on.data(), &sweep), 0);
  EXPECT_EQ(a, c.wraps);
  EXPECT_EQ(b, c.wraps);
  EXPECT_EQ(sweep, 128);  // the ring was full after block 4; a wrap keeps the sweep position
  for (int j = 0; j < 128; ++j) {
    // Word w of the stream lands at ring code w mod 256 (frame w / 2).
    std::int16_t expect3 = static_cast<std::int16_t>(2 * j), expect5 = static_cast<std::int16_t>(2 * j + 1);
    if (c.blocks == 5) {
      if (j < 32) {
        expect3 = static_cast<std::int16_t>(256 + 2 * j);
        expect5 = static_cast<std::int16_t>(256 + 2 * j + 1);
      } else if (c.clear == 1) {
        expect3 = expect5 = 0;
      }
    }
    ASSERT_EQ(signal[j * 32 + 2], expect3) << "frame " << j;
    ASSERT_EQ(signal[j * 32 + 4], expect5) << "frame " << j;
    ASSERT_EQ(signal[j * 32 + 0], -7);
  }
  // The module stopped answering: the thread ended on the read's time-out.
  ASSERT_TRUE(WaitEnded());
  EXPECT_EQ(StopRDTF(), 30);
  EXPECT_EQ(file.Read().size(), 10u + c.blocks * 128);
}

INSTANTIATE_TEST_SUITE_P(Blocks, DisplayRing,
                         ::testing::Values(RingCase{4, 1, 1}, RingCase{5, 1, 2}, RingCase{5, 0, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.blocks) + "_blocks" +
                                  (info.param.clear ? "_cleared" : "_kept");
                         });

struct RecordRateCase {
  char revision;
  double khz;
  std::int32_t n, code;
};

class RecordRates : public ::testing::TestWithParam<RecordRateCase> {};

// A recording runs at the rate its header names or does not start: above
// the module's limit it is refused as the monitoring is (18, 49), and at a
// rate the converter cannot run (its clock's whole divisors) with 50; a
// refused start leaves the file as the program wrote it. A recording that
// starts holds a 1,000-Hz input at 1,000 Hz on the header's time axis.
TEST_P(RecordRates, RunAtTheHeadersRateOrAreRefused) {
  const RecordRateCase c = GetParam();
  SimModule sim(std::string("Revision=") + c.revision + "\n[Inputs]\nIn0=sine 1 1000\n");
  TempFile file("rates.klv");
  const auto header = Header(64);
  file.Write(header);
  std::vector<std::int32_t> on(32, 0), volume(32, 0), type(32, 0);
  for (int i = 0; i < c.n; ++i) on[i] = 1;
  const std::int32_t bw = 4096 * c.n;
  char serial[16] = {};
  ASSERT_EQ(ReadDataToFile(file.str().c_str(), 64, bw, 8, c.khz, c.n, on.data(), type.data(), volume.data(),
                           0, 0, 0, 0, 0, serial, 0, 1024, 0),
            c.code);
  if (c.code != 0) {
    EXPECT_EQ(file.Read(), header);
    EXPECT_EQ(BoundedStop(), 0);
    EXPECT_EQ(e140sim::LiveInstances(), 0);
    return;
  }
  ASSERT_TRUE(WaitEnded());
  EXPECT_EQ(BoundedStop(), 0);
  const auto bytes = file.Read();
  ASSERT_EQ(bytes.size(), header.size() + 8u * bw * 2);
  std::vector<double> input;
  for (std::size_t w = 0; w + c.n <= static_cast<std::size_t>(8 * bw); w += c.n)
    input.push_back(static_cast<std::int16_t>(LeU16(&bytes[header.size() + 2 * w])));
  const double perChannelHz = std::round(c.khz * 1000.0 / c.n);
  EXPECT_NEAR(SineFrequency(input, perChannelHz), 1000.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Revisions, RecordRates,
                         ::testing::Values(RecordRateCase{'A', 200.0, 2, 18},
                                           RecordRateCase{'A', 100.0, 2, 0},
                                           RecordRateCase{'B', 250.0, 4, 49},
                                           RecordRateCase{'B', 200.0, 2, 0},
                                           RecordRateCase{'B', 198.758, 2, 50},
                                           RecordRateCase{'B', 64.0, 3, 0}, RecordRateCase{'A', 33.0, 3, 50}),
                         [](const auto& info) {
                           const RecordRateCase& c = info.param;
                           return std::string("revision_") + c.revision + "_" +
                                  std::to_string(static_cast<int>(c.khz * 1000)) + "_Hz_" +
                                  std::to_string(c.n) + "_channels";
                         });

TEST(RecordToFile, ByteCountIsTheHeaderRightAfterStart) {
  SimModule sim("[Hang]\nReadData=1\n");
  TempFile file("count.klv");
  file.Write(Header(300));
  Recording r;
  r.h = 300;
  ASSERT_EQ(r.Start(file), 0);
  EXPECT_DOUBLE_EQ(InformationFileData(), 300);
  EXPECT_EQ(StopRDTF(), 0);  // the stop gives up the silent read: no failure
}

TEST(RecordToFile, LastBlockWhoseWaitFailedIsNotWritten) {
  // Two planned blocks; the second read never completes. The first block is
  // written, the second (no data) is not.
  SimModule sim("Pattern=counter\n[Hang]\nReadData=2\n");
  TempFile file("last.klv");
  const auto header = Header(20);
  file.Write(header);
  Recording r;
  r.h = 20;
  r.bc = 2;
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(WaitEnded());
  EXPECT_EQ(StopRDTF(), 30);
  ExpectHeaderThenCounter(file.Read(), header, 256);
}

TEST(RecordToFile, AFullDiskLeavesOnlyWholeBlocks) {
  // A file-size limit in the middle of the second block stands in for a full
  // disk: that write fails part-way, and its part must not stay in the file.
  SimModule sim("Pattern=counter\n");
  TempFile file("full.klv");
  const auto header = Header(100);
  file.Write(header);
  Recording r;
  r.bw = 4096;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 100 + 8192 + 3000;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::int32_t start = r.Start(file);
  const bool ended = start == 0 && WaitEnded();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(start, 0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(StopRDTF(), 31);
  EXPECT_EQ(RecordFileWriteError(), EFBIG);
  const auto bytes = file.Read();
  ExpectHeaderThenCounter(bytes, header, 4096);
  EXPECT_DOUBLE_EQ(InformationFileData(), static_cast<double>(bytes.size()));
}

// The room a test gives the file: the write past it fails as on a full disk
// (ENOSPC), which the recording keeps for the program to tell; the file
// holds whole blocks only. The next recording starts with no failure.
TEST(RecordToFile, AFileOutOfRoomFailsAsOnAFullDisk) {
  SimModule sim("Pattern=counter\n");
  TempFile file("room.klv");
  const auto header = Header(100);
  file.Write(header);
  Recording r;
  r.bw = 4096;
  SetRecordFileRoom(100 + 8192 + 3000);
  const std::int32_t start = r.Start(file);
  const bool ended = start == 0 && WaitEnded();
  SetRecordFileRoom(-1);
  ASSERT_EQ(start, 0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(StopRDTF(), 31);
  EXPECT_EQ(RecordFileWriteError(), ENOSPC);
  ExpectHeaderThenCounter(file.Read(), header, 4096);

  file.Write(header);
  r.bc = 1;
  ASSERT_EQ(r.Start(file), 0);
  ASSERT_TRUE(WaitEnded());
  EXPECT_EQ(StopRDTF(), 0);
  EXPECT_EQ(RecordFileWriteError(), 0);
  ExpectHeaderThenCounter(file.Read(), header, 4096);
}

TEST(RecordToFile, HeaderFailuresLeaveTheFileAlone) {
  SimModule sim("");
  Recording r;
  {
    TempFile missing("missing.klv");
    EXPECT_EQ(r.Start(missing), 30);
    EXPECT_FALSE(std::filesystem::exists(missing.path()));
  }
  {
    // Shorter than the header: refused, the file stays as it was.
    TempFile shortFile("short.klv");
    const auto content = Header(99);
    shortFile.Write(content);
    EXPECT_EQ(r.Start(shortFile), 31);
    EXPECT_EQ(shortFile.Read(), content);
  }
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST(RecordToFile, ThreadFailuresComeBackAsStatusCodes) {
  struct Case {
    const char* ini;
    std::int32_t code;
  };
  for (const Case& c : {Case{"[Fail]\nSTOP_ADC=1\n", 28}, Case{"[Fail]\nReadData=1\n", 29},
                        Case{"[Fail]\nSTART_ADC=1\n", 33}, Case{"[Fail]\nCancelIo=1\n", 34},
                        Case{"[Fail]\nSET_ADC_PARS=1\n", 10}, Case{"[Fail]\nReleaseLInstance=1\n", 12}}) {
    SimModule sim(std::string("Pattern=counter\n") + c.ini);
    TempFile file("fail.klv");
    file.Write(Header(100));
    Recording r;
    r.bc = 2;
    const std::int32_t start = r.Start(file);
    if (start != 0) {
      EXPECT_EQ(start, c.code) << c.ini;
      continue;
    }
    ASSERT_TRUE(WaitEnded()) << c.ini;
    EXPECT_EQ(StopRDTF(), c.code) << c.ini;
  }
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

}  // namespace
