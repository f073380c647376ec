// Monitoring acquisition: rate limits and control words, the history filling
// and scrolling, the first-block prefill, the ADC corrections per gain code,
// saturation, and a stop on a module that no longer answers.
//
// The simulated module's "hang" set-up makes the N-th read never complete,
// so the stream appends exactly N - 1 blocks and holds there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Kelvora.h"
#include "common/usablecores.h"
#include "e140_sim_fixture.h"
#include "poll_until.h"
#include "support/TestNames.h"

namespace {

struct Stream {
  std::vector<std::int32_t> on, volume, type = std::vector<std::int32_t>(32, 0);
  std::int32_t n = 0, nh = 512, nb = 64, rate = 1000, differential = 0, inputMode = 0;
  char serial[16] = {};

  // Channel 1 alone, 16-frame blocks, a 64-frame history.
  static Stream OneChannel() {
    Stream st;
    st.on = ChannelTable({{1, 1}});
    st.volume = std::vector<std::int32_t>(32, 0);
    st.n = 1;
    st.nb = 16;
    st.nh = 64;
    return st;
  }

  // Channels 1..n at `rate` Hz a channel.
  static Stream FirstChannels(std::int32_t n, std::int32_t rate) {
    Stream st;
    st.n = n;
    st.on = std::vector<std::int32_t>(32, 0);
    for (int i = 0; i < n; ++i) st.on[i] = 1;
    st.volume = std::vector<std::int32_t>(32, 0);
    st.rate = rate;
    return st;
  }

  std::int32_t Start() {
    return StartPotok(n, on.data(), type.data(), volume.data(), nh, &rate, nb, inputMode, 0, 0, 0, 0, serial,
                      differential);
  }
};

// Polls until the stream has reported at least `fill` frames and `scrolled`
// scrolled ones (counts that only grow), copying the history at each poll.
// Where the module holds the stream still, the last copy is of that state.
bool WaitFor(std::int32_t fill, std::int32_t scrolled, std::vector<std::int16_t>& signal) {
  return PollUntil([&] {
    std::int32_t f = -1, s = -1;
    CopySignalData(signal.data(), &f, &s);
    return f >= fill && s >= scrolled;
  });
}

struct RateCase {
  char revision;
  std::int32_t rate, n, code;
  double programmedKhz = 0;  // of a start that is not refused
};

class RateLimits : public ::testing::TestWithParam<RateCase> {};

// A start that is not refused programs the module with the total rate and
// hands the per-channel rate back as it was asked for, not truncated from
// the total in kHz (32.001 kHz x 1000 / 3 is 10,666.99...).
TEST_P(RateLimits, ApplyToTheTotalRate) {
  const RateCase c = GetParam();
  SimModule sim(std::string("Revision=") + c.revision + "\n");
  Stream st = Stream::FirstChannels(c.n, c.rate);
  EXPECT_EQ(st.Start(), c.code);
  if (c.code == 0) {
    EXPECT_EQ(st.rate, c.rate);
    EXPECT_DOUBLE_EQ(LeF64(&e140sim::LastProgrammedAdcPars()[272]), c.programmedKhz);
  }
  std::int32_t scrolled = -1;
  EXPECT_EQ(StopPotok(&scrolled), 0);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

INSTANTIATE_TEST_SUITE_P(Revisions, RateLimits,
                         ::testing::Values(RateCase{'A', 50000, 3, 18}, RateCase{'A', 50000, 2, 0, 100.0},
                                           RateCase{'B', 50000, 4, 0, 200.0}, RateCase{'B', 50000, 5, 49},
                                           RateCase{'C', 100001, 2, 49}, RateCase{'B', 10667, 3, 0, 32.001},
                                           RateCase{'B', 1, 1, 0, 0.001},
                                           // The top rates, rounded up from 100 kHz over 6 or 7 and
                                           // 200 kHz over 3 or 14: rate x channels passes the limit
                                           // by the rounding alone, and the module runs at the
                                           // limit. One hertz more is above the top.
                                           RateCase{'A', 16667, 6, 0, 100.0}, RateCase{'A', 16668, 6, 18},
                                           RateCase{'A', 14286, 7, 0, 100.0},
                                           RateCase{'B', 66667, 3, 0, 200.0}, RateCase{'B', 66668, 3, 49},
                                           RateCase{'B', 14286, 14, 0, 200.0}),
                         [](const auto& info) {
                           const RateCase& c = info.param;
                           return std::string("revision_") + c.revision + "_" + std::to_string(c.rate) +
                                  "_Hz_" + std::to_string(c.n) + "_channels";
                         });

// A per-channel rate whose total the converter cannot run (it runs at whole
// divisors of its clock) is handed back as the rate the module runs at, so
// that a 1,000-Hz input reads 1,000 Hz on the record's time axis.
TEST(Monitoring, TheRateHandedBackIsTheOneTheModuleRuns) {
  struct Case {
    char revision;
    std::int32_t rate, n;
  };
  for (const Case c : {Case{'B', 99379, 2}, Case{'A', 33000, 3}, Case{'B', 20000, 2}}) {
    SimModule sim(std::string("Revision=") + c.revision + "\n[Inputs]\nIn0=sine 1 1000\n");
    Stream st = Stream::FirstChannels(c.n, c.rate);
    st.nh = 65536;
    st.nb = 4096;
    ASSERT_EQ(st.Start(), 0) << c.rate;
    std::vector<std::int16_t> signal(static_cast<std::size_t>(st.nh) * 32, 0);
    ASSERT_TRUE(WaitFor(st.nh, 0, signal));
    EXPECT_EQ(StopPotok(nullptr), 0);
    std::vector<double> input(static_cast<std::size_t>(st.nh));
    for (std::size_t f = 0; f < input.size(); ++f) input[f] = signal[f * 32];
    EXPECT_NEAR(SineFrequency(input, st.rate), 1000.0, 0.05)
        << c.rate << " Hz asked, " << st.rate << " handed back";
  }
}

TEST(Monitoring, ProgramsControlWordsOfEnabledChannelsOnly) {
  for (std::int32_t differential : {0, 1}) {
    SimModule sim("");
    Stream st;
    // Flags 2 and -1 do not enable a channel.
    st.on = ChannelTable({{1, 1}, {3, 1}, {5, 2}, {6, -1}, {32, 1}});
    st.volume = ChannelTable({{1, 0}, {3, 1}, {5, 2}, {32, 3}});
    st.n = 3;
    st.rate = 1000;
    st.differential = differential;
    ASSERT_EQ(st.Start(), 0);
    const auto pars = e140sim::LastProgrammedAdcPars();
    const int se = differential ? 0 : 32;
    EXPECT_EQ(LeU16(&pars[14]), 3);
    EXPECT_EQ(LeU16(&pars[16]), 0 * 64 + 0 + se);
    EXPECT_EQ(LeU16(&pars[18]), 1 * 64 + 2 + se);
    EXPECT_EQ(LeU16(&pars[20]), 3 * 64 + 31 + se);
    EXPECT_EQ(LeU16(&pars[22]), 0);
    EXPECT_DOUBLE_EQ(LeF64(&pars[272]), 3.0);        // kHz, all channels
    EXPECT_DOUBLE_EQ(LeF64(&pars[280]), 1.0 / 3.0);  // ms
    EXPECT_EQ(st.rate, 1000);
    EXPECT_EQ(std::string(st.serial, 12), "E140SIM00001");
    EXPECT_EQ(StopPotok(nullptr), 0);
  }
}

// Offsets and scales per gain chosen so the corrected codes are exact.
const char* kExactCorrections = "[Corrections]\nAdcOffset=0 10 0 0\nAdcScale=1 2 1 10\n";

TEST(Monitoring, HistoryFillsThenScrollsByWholeBlocks) {
  // Counter pattern: word w of the stream is w itself, so every history
  // frame tells which stream frame it holds.
  for (int blocks : {8, 9}) {
    SimModule sim(std::string("Pattern=counter\n") + kExactCorrections +
                  "[Hang]\nReadData=" + std::to_string(blocks + 1) + "\n");
    Stream st;
    st.on = ChannelTable({{2, 1}, {7, 1}});
    st.volume = std::vector<std::int32_t>(32, 0);
    st.n = 2;
    st.nb = 64;
    st.nh = 8 * 64;
    ASSERT_EQ(st.Start(), 0);
    std::vector<std::int16_t> signal(static_cast<std::size_t>(st.nh) * 32, -1);
    const std::int32_t scrolled = blocks == 8 ? 0 : 64;
    ASSERT_TRUE(WaitFor(8 * 64, scrolled, signal)) << blocks << " blocks";
    for (int i = 0; i < st.nh; ++i) {
      const int frame = i + scrolled;
      ASSERT_EQ(signal[i * 32 + 1], frame * 2) << "frame " << i;
      ASSERT_EQ(signal[i * 32 + 6], frame * 2 + 1) << "frame " << i;
      ASSERT_EQ(signal[i * 32 + 0], -1);  // not enabled: untouched
    }
    std::int32_t total = -1;
    EXPECT_EQ(StopPotok(&total), 0);
    EXPECT_EQ(total, scrolled);
  }
}

// The threads of the library's share crew running now, by their name.
int ShareCrewThreads() { return ThreadsNamed("kelvora-share"); }

TEST(Monitoring, NoThreadOfTheShareCrewOutlivesTheStop) {
  // A history of eight shares of a copy: the crew copies it with the caller
  // and is kept while the stream runs.
  SimModule sim(kExactCorrections);
  Stream st = Stream::OneChannel();
  st.nh = 65536;
  ASSERT_EQ(st.Start(), 0);
  std::vector<std::int16_t> signal(static_cast<std::size_t>(st.nh) * 32);
  ASSERT_TRUE(WaitFor(st.nb, 0, signal));
  if (kelvora::UsableCores() > 1) {
    EXPECT_GT(ShareCrewThreads(), 0);
  }
  // The crew's threads, told to end, live on until they are joined: a stop
  // that only told them would return with them still there, however soon
  // they would have ended.
  // They are counted by the crew itself as they leave their loop: a thread
  // that was joined may still be listed by the system for a moment.
  HoldShareCrewExits(1);
  EXPECT_EQ(StopPotok(nullptr), 0);
  const int left = ShareCrewThreadsRunning();
  HoldShareCrewExits(0);
  // The stop ends the crew and waits for its threads: none is left the
  // moment it returns (the quiet second would end them only later).
  EXPECT_EQ(left, 0);
}

TEST(Monitoring, TheHistoryIsTheNewestFramesHoweverTheBlocksFallOnIt) {
  // Many scrolls, a history that is not a whole number of blocks (the
  // block that overflows it while filling scrolls by the overflow only) and
  // a block longer than the history: the copy is always the stream's newest
  // frames, oldest first. Then histories of several of the copy's shares
  // (8,192 frames each, which the library's threads copy beside the
  // caller), none a whole number of them: every channel on with the oldest
  // frame at ring position 0 and in the middle, a run of channels with it
  // in the middle, channels anywhere with it at the ring's last position.
  const std::vector<int> all = [] {
    std::vector<int> c;
    for (int ch = 1; ch <= 32; ++ch) c.push_back(ch);
    return c;
  }();
  const std::vector<int> two{2, 7}, run{5, 6, 7, 8, 9, 10, 11, 12}, scattered{1, 3, 4, 9, 17, 30, 32};
  const struct {
    const std::vector<int>& channels;  // 1..32, ascending
    std::int32_t nb, nh, blocks;
    std::int32_t oldest;  // the oldest frame's ring position
  } cases[] = {{two, 64, 8 * 64, 21, 320},  {two, 48, 200, 7, 136},      {two, 48, 200, 4, 0},
               {two, 300, 200, 3, 0},       {two, 64, 64, 5, 0},         {all, 4346, 17384, 4, 0},
               {all, 4000, 17384, 6, 6616}, {run, 4000, 17384, 6, 6616}, {scattered, 4999, 12498, 5, 12497}};
  for (const auto& c : cases) {
    const auto n = static_cast<std::int32_t>(c.channels.size());
    SCOPED_TRACE(testing::Message() << n << " channels, " << c.nb << " x " << c.blocks << " into " << c.nh);
    SimModule sim(std::string("Pattern=counter\n") + kExactCorrections +
                  "[Hang]\nReadData=" + std::to_string(c.blocks + 1) + "\n");
    Stream st;
    st.on = std::vector<std::int32_t>(32, 0);
    for (int ch : c.channels) st.on[ch - 1] = 1;
    st.volume = std::vector<std::int32_t>(32, 0);
    st.n = n;
    st.nb = c.nb;
    st.nh = c.nh;
    ASSERT_EQ(st.Start(), 0);
    std::vector<std::int16_t> signal(static_cast<std::size_t>(st.nh) * 32, -1);
    const std::int32_t streamed = c.nb * c.blocks;
    const std::int32_t scrolled = std::max(streamed - c.nh, 0);
    // Stream frame t lies at ring position t mod nh once the ring has come
    // round (a block longer than the history keeps its newest frames).
    if (c.nb <= c.nh) {
      ASSERT_EQ(streamed <= c.nh ? 0 : streamed % c.nh, c.oldest);
    }
    ASSERT_TRUE(WaitFor(std::min(streamed, c.nh), scrolled, signal));
    for (int i = 0; i < std::min(streamed, c.nh); ++i) {
      // Counter pattern, exact corrections: channel k of stream frame t
      // holds word t * n + k, modulo 2^16.
      const std::int64_t frame = i + scrolled;
      const std::int16_t* out = signal.data() + static_cast<std::size_t>(i) * 32;
      std::size_t k = 0;
      for (int ch = 1; ch <= 32; ++ch) {
        const bool on = k < c.channels.size() && c.channels[k] == ch;
        const std::int16_t expect = on ? static_cast<std::int16_t>((frame * n + k) & 0xFFFF) : -1;
        ASSERT_EQ(out[ch - 1], expect) << "frame " << i << ", channel " << ch;
        k += on;
      }
    }
    std::int32_t total = -1;
    EXPECT_EQ(StopPotok(&total), 0);
    EXPECT_EQ(total, scrolled);
  }
}

TEST(Monitoring, FirstBlockMeanPrefillsAndGainCorrectionsApply) {
  // Input 1 at 0.125 V reads 100 codes at gain 0 and 400 at gain 1; the
  // module's raw codes are 400 / 2 - 10 = 190 at gain 1, which only the
  // second correction entry turns back into 400.
  SimModule sim(std::string(kExactCorrections) +
                "[Inputs]\nIn1=dc 0.125\nIn2=dc 0.125\nIn3=dc 1\nIn4=dc -1\n[Hang]\nReadData=2\n");
  Stream st;
  st.on = ChannelTable({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
  st.volume = ChannelTable({{2, 0}, {3, 1}, {4, 3}, {5, 3}});
  st.n = 4;
  st.nb = 32;
  st.nh = 256;
  ASSERT_EQ(st.Start(), 0);
  std::vector<std::int16_t> signal(static_cast<std::size_t>(st.nh) * 32, 0);
  ASSERT_TRUE(WaitFor(32, 0, signal));
  for (int i = 0; i < st.nh; ++i) {  // the streamed block and the prefilled rest alike
    ASSERT_EQ(signal[i * 32 + 1], 100) << i;
    ASSERT_EQ(signal[i * 32 + 2], 400) << i;
    // ±1 V at gain 3 is ±51,200 corrected codes: saturated, not wrapped.
    ASSERT_EQ(signal[i * 32 + 3], 32767) << i;
    ASSERT_EQ(signal[i * 32 + 4], -32768) << i;
  }
  EXPECT_EQ(StopPotok(nullptr), 0);
}

TEST(Monitoring, StopEndsOnAModuleThatStoppedAnswering) {
  // The module never completes the third read. Free-running, the thread
  // gives up after the block's time-out; synchronised (it might be waiting
  // for its trigger), it waits until the stop and then gives up. Either way
  // the stop returns instead of hanging.
  for (std::int32_t inputMode : {0, 1}) {
    SimModule sim("[Hang]\nReadData=3\n[Fail]\nReleaseLInstance=1\n");
    Stream st = Stream::OneChannel();
    st.inputMode = inputMode;
    ASSERT_EQ(st.Start(), 0);
    std::vector<std::int16_t> signal(64 * 32);
    ASSERT_TRUE(WaitFor(16, 0, signal));
    std::int32_t scrolled = -1;
    EXPECT_EQ(StopPotok(&scrolled), 12);  // the failing release still shows
    EXPECT_EQ(scrolled, 0);
    EXPECT_EQ(e140sim::LiveInstances(), 0);
  }
}

TEST(Monitoring, CopyReportsAThreadThatEndedByAFailure) {
  // The counters-only copy is how the program learns that the stream died:
  // 0 while it runs, the thread's status + 27 once it has ended by a
  // failure (29 a read request failed, 30 a read never completed).
  struct Case {
    const char* ini;
    std::int32_t code;
  };
  for (const Case c : {Case{"[Fail]\nReadData=3\n", 29}, Case{"[Hang]\nReadData=3\n", 30}}) {
    SimModule sim(c.ini);
    Stream st = Stream::OneChannel();
    ASSERT_EQ(st.Start(), 0);
    std::int32_t fill = -1, scrolled = -1, rc = 0;
    // A failure, once the thread has ended by it, is reported from then on.
    EXPECT_TRUE(PollUntil([&] { return (rc = CopySignalData(nullptr, &fill, &scrolled)) != 0; })) << c.ini;
    EXPECT_EQ(rc, c.code) << c.ini;
    EXPECT_GT(fill, 0) << c.ini;  // the blocks before the failure stay
    EXPECT_EQ(StopPotok(nullptr), 0);
  }
  // A stream that runs, and one that ended on request, report nothing.
  SimModule sim("");
  Stream st = Stream::OneChannel();
  ASSERT_EQ(st.Start(), 0);
  std::vector<std::int16_t> signal(64 * 32);
  ASSERT_TRUE(WaitFor(64, 16, signal));
  std::int32_t fill = -1, scrolled = -1;
  EXPECT_EQ(CopySignalData(nullptr, &fill, &scrolled), 0);
  EXPECT_EQ(StopPotok(nullptr), 0);
  EXPECT_EQ(CopySignalData(nullptr, &fill, &scrolled), 0);
}

TEST(Monitoring, BadArgumentsFailCleanly) {
  SimModule sim("");
  Stream st = Stream::OneChannel();
  st.nb = 0;
  EXPECT_EQ(st.Start(), 11);
  st.nb = 16;
  st.nh = 0;
  EXPECT_EQ(st.Start(), 14);
  // CopySignalData fills the program's signal array with the whole history:
  // a history longer than that array is refused.
  st.nh = kelvora::kMaxFrames + 1;
  EXPECT_EQ(st.Start(), 14);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  std::int32_t fill = -1, scrolled = -1;
  EXPECT_EQ(CopySignalData(nullptr, &fill, &scrolled), 0);  // nothing to copy after a failed start
  st.nh = kelvora::kMaxFrames;
  EXPECT_EQ(st.Start(), 0);
  EXPECT_EQ(StopPotok(nullptr), 0);
}

TEST(Monitoring, ReadsLeftPendingByAFailedCancelOutliveTheThread) {
  // The second read never completes and cancelling fails, so the thread
  // ends with reads the driver still holds. The stop releases the
  // connection, which ends them: their records must still be ours to write.
  SimModule sim("[Hang]\nReadData=2\n[Fail]\nCancelIo=1\n");
  Stream st = Stream::OneChannel();
  ASSERT_EQ(st.Start(), 0);
  std::vector<std::int16_t> signal(64 * 32);
  ASSERT_TRUE(WaitFor(16, 0, signal));
  const long before = e140sim::WritesIntoEndedThreads();
  EXPECT_EQ(StopPotok(nullptr), 0);  // the thread's status is not reported
  EXPECT_EQ(e140sim::WritesIntoEndedThreads(), before);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

}  // namespace
