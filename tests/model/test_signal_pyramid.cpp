// The min/max pyramid of the signal buffer against the library's column
// extremes (AccountDataBuildSignal) over a table of windows, record lengths
// and steps, after edits, appends and replacements; closed-form columns and
// hand-worked rows.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DrawingData.h"
#include "model/SignalPyramid.h"
#include "model/modGlobal.h"

namespace {

constexpr std::int32_t kFull = DataNGlobal;

// Channel 1 climbs and channel 2 falls by one code a frame, so every frame
// moved between columns changes a column's extremes; the others are random
// over the whole code range.
std::int16_t Ramp(std::int64_t frame0) { return static_cast<std::int16_t>(frame0 % 65536 - 32768); }

void FillRandom(std::int64_t begin0, std::int64_t end0, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> code(std::numeric_limits<std::int16_t>::min(),
                                          std::numeric_limits<std::int16_t>::max());
  for (std::int64_t f = begin0; f < end0; ++f) {
    std::int16_t* p = SignalData.data() + f * 32;
    p[0] = Ramp(f);
    p[1] = static_cast<std::int16_t>(-1 - Ramp(f));
    for (int n = 2; n < 32; ++n) p[n] = static_cast<std::int16_t>(code(rng));
  }
}

// Channel table with every kind of row mapping: channel 1 a current meter,
// channel 7 without a sensitivity, gains 0..3, zeros of both signs.
void SetChannelTable() {
  for (int n = 1; n <= 32; ++n) {
    ChannelType(n) = n == 1 ? 12 : n % 5;
    ChannelKu(n) = n == 7 ? 0.0f : 0.5f + 0.25f * static_cast<float>(n);
    ChannelZero(n) = -3.7f + 0.6f * static_cast<float>(n);
    ChannelVolume(n) = n % 4;
    ChannelZeroCode(n) = 13 * n - 200;
  }
}

// A scale that gives each code more than one pixel row, so equal rows
// mean equal codes.
double ScaleOf(int n) {
  const double k = ChannelType(n) == 12 || ChannelKu(n) == 0.0f ? 1.0 : ChannelKu(n);
  return (n % 2 == 0 ? -1.0 : 1.0) * k * (1.0 + n / 32.0);
}
std::int32_t BaseRowOf(int n) { return 20 + 15 * n; }

std::vector<std::int32_t> LibraryRows(const SignalColumns& w, int n) {
  std::vector<std::int32_t> rows(2 * static_cast<std::size_t>(w.width), 7);
  AccountDataBuildSignal(w.width, BaseRowOf(n), w.columnsPerFrame, ScaleOf(n), n - 1, SignalData.data(),
                         SignalDataN, w.first - 1, w.last - 1, ChannelType.data(), ChannelKu.data(),
                         ChannelZero.data(), ChannelVolume.data(), ChannelZeroCode.data(), rows.data());
  return rows;
}

// The first column where two pair arrays differ, or -1.
int FirstDifference(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<int>(i / 2);
  }
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()) / 2);
}

// The pyramid's rows of the given channels (one sweep for all of them, and
// channel by channel) equal the library's.
void ExpectLibraryRows(SignalPyramid& pyramid, const SignalColumns& w, const std::vector<int>& channels) {
  ASSERT_TRUE(pyramid.Current());
  std::array<std::vector<std::int32_t>, 32> codes;
  std::array<std::int32_t*, 32> out{};
  for (int n : channels) {
    codes[n - 1].assign(2 * static_cast<std::size_t>(w.width), 0);
    out[n - 1] = codes[n - 1].data();
  }
  pyramid.ColumnCodes(w, out);
  for (int n : channels) {
    std::vector<std::int32_t>& rows = codes[n - 1];
    ColumnCodesToRows(rows.data(), w.width, BaseRowOf(n), ScaleOf(n), RowScaleOfChannel(n));
    const std::vector<std::int32_t> expected = LibraryRows(w, n);
    const int at = FirstDifference(rows, expected);
    EXPECT_EQ(at, -1) << "channel " << n << " column " << at << ": " << rows[2 * at] << "/"
                      << rows[2 * at + 1] << " instead of " << expected[2 * at] << "/"
                      << expected[2 * at + 1];
    std::vector<std::int32_t> single(2 * static_cast<std::size_t>(w.width), 0);
    pyramid.ColumnRows(w, n, BaseRowOf(n), ScaleOf(n), single.data());
    EXPECT_EQ(FirstDifference(single, expected), -1) << "channel " << n << " alone";
  }
}

const std::vector<int> kSomeChannels{1, 2, 7, 12, 17, 32};
std::vector<int> AllChannels() {
  std::vector<int> all;
  for (int n = 1; n <= 32; ++n) all.push_back(n);
  return all;
}

class SignalPyramidTest : public ::testing::Test {
 protected:
  void SetUp() override { SetChannelTable(); }
  // A new random record of `frames` frames, and a few thousand more behind
  // it that a window past the end reads.
  void NewRecord(std::int32_t frames, std::uint32_t seed) {
    FillRandom(0, std::min<std::int64_t>(std::int64_t{frames} + 4096, kFull), seed);
    SignalDataN = frames;
    SignalData.MarkAllChanged();
  }
};

// A window as the signal view sets it: frames viewBegin..viewBegin - 1 +
// N / 2^zoom, columns per frame 2^zoom * width / N.
SignalColumns ZoomWindow(std::int32_t frames, int zoom, std::int32_t viewBegin, std::int32_t width) {
  SignalColumns w;
  w.first = viewBegin;
  w.last = viewBegin - 1 + static_cast<std::int32_t>(frames >> zoom);
  w.width = width;
  w.columnsPerFrame = std::ldexp(1.0, zoom) * width / frames;
  return w;
}

struct ZoomCase {
  std::int32_t frames;
  int zoom;
  std::int32_t viewBegin;
  std::int32_t width;
};

TEST_F(SignalPyramidTest, ZoomWindowsMatchTheLibrary) {
  const ZoomCase cases[] = {
      {1, 0, 1, 1600},            // one frame: columns per frame 1,600
      {2, 0, 1, 1600},            // 800 columns per frame
      {2, 0, 1, 1},               // two frames in one column
      {1000, 0, 1, 1600},         // more columns than frames
      {1000, 1, 251, 7},          // a few wide columns
      {1000, 3, 13, 7},           //
      {100003, 0, 1, 1600},       // not a power of two: an inexact step
      {100003, 2, 777, 1600},     //
      {100003, 5, 50001, 1600},   //
      {100003, 9, 99000, 1600},   // a few frames a column
      {65541, 3, 4099, 1000},     // just over 2^16 frames
      {kFull, 0, 1, 1600},        // the whole buffer
      {kFull, 4, 12345, 1600},    //
      {kFull, 8, 1000001, 1600},  //
      {kFull, 0, 1, 1},           // the whole buffer in one column
  };
  std::int32_t filled = -1;
  for (const ZoomCase& c : cases) {
    if (c.frames != filled) NewRecord(c.frames, 17u + static_cast<std::uint32_t>(c.frames));
    filled = c.frames;
    SignalPyramid pyramid(SignalData);
    pyramid.Update();
    const SignalColumns w = ZoomWindow(c.frames, c.zoom, c.viewBegin, c.width);
    SCOPED_TRACE(::testing::Message() << "frames " << c.frames << " zoom " << c.zoom << " from "
                                      << c.viewBegin << " width " << c.width);
    ExpectLibraryRows(pyramid, w, c.frames >= kFull ? kSomeChannels : AllChannels());
  }
}

// Steps and windows the zoom never gives: steps whose sum drifts from j * d,
// steps that tie in the rounding, steps of 1 or more, no step, a backward
// step, windows past the record's end, before its start, empty.
TEST_F(SignalPyramidTest, OddStepsAndWindowsMatchTheLibrary) {
  constexpr std::int32_t kFrames = 200003;
  NewRecord(kFrames, 5);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const SignalColumns windows[] = {
      {1, kFrames, 1600, 0.1},                     // drifts over 16,000 columns' worth
      {3, 190000, 1600, 1.0 / 3.0},                //
      {1, kFrames, 1000, 0.7},                     //
      {10, 60000, 1600, 0x1p-10 + 0x1p-54},        // ties below 1
      {1, 100, 50, 1.0 + 0x1p-52},                 // ties above 2
      {1, 200, 13, 0x1.cccccccccccdp-3},           // a tie entering a binade at an odd x
      {7, 900, 38, 0x1.5c28f5c28f5c4p+0},          //
      {1, 3000, 700, 0.9999999999999999},          //
      {17, 900, 1600, 3.25},                       // several columns a frame
      {1, 10, 100, 10.0},                          // 90 columns left at their start codes
      {1, 10000, 100, 0.01},                       // every column filled
      {5, 40000, 300, 1e-9},                       // everything in column 0
      {5, 40000, 300, 0.0},                        //
      {5, 40000, 300, -0.5},                       // backward, infinite, not a number:
      {5, 40000, 300, inf},                        //
      {5, 40000, 300, nan},                        // only the first frame
      {kFrames - 100, kFrames + 3000, 800, 0.26},  // past the valid frames
      {-9, 5000, 400, 0.08},                       // before the first frame
      {kFull - 50, kFull + 70, 200, 1.5},          // past the buffer's end
      {500, 499, 100, 0.5},                        // empty window
  };
  for (const SignalColumns& w : windows) {
    SCOPED_TRACE(::testing::Message() << "frames " << w.first << ".." << w.last << " width " << w.width
                                      << " step " << w.columnsPerFrame);
    ExpectLibraryRows(pyramid, w, kSomeChannels);
  }
}

TEST_F(SignalPyramidTest, RampColumnsAreTheirFirstAndLastFrames) {
  // Channel 1 holds frame - 32768 (0-based): with 16 frames a column,
  // column c of a window from frame 101 holds frames 100 + 16c .. + 15.
  NewRecord(30000, 1);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  const SignalColumns w{101, 100 + 16000, 1000, 1.0 / 16};
  std::vector<std::int32_t> pairs(2000);
  pyramid.ColumnCodes(w, 1, pairs.data());
  for (int c = 0; c < 1000; ++c) {
    ASSERT_EQ(pairs[2 * c], 100 + 16 * c + 15 - 32768) << c;
    ASSERT_EQ(pairs[2 * c + 1], 100 + 16 * c - 32768) << c;
  }
}

TEST_F(SignalPyramidTest, WideColumnsLeaveGapsAtTheStartCodes) {
  // Four columns a frame: frame j in column 4j, the three after it empty.
  NewRecord(100, 2);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  const SignalColumns w{21, 30, 100, 4.0};
  std::vector<std::int32_t> pairs(200);
  pyramid.ColumnCodes(w, 2, pairs.data());
  for (int c = 0; c < 100; ++c) {
    if (c % 4 == 0 && c < 40) {
      const std::int32_t code = -1 - Ramp(20 + c / 4);
      EXPECT_EQ(pairs[2 * c], code) << c;
      EXPECT_EQ(pairs[2 * c + 1], code) << c;
    } else {
      EXPECT_EQ(pairs[2 * c], kColumnStartLargest) << c;
      EXPECT_EQ(pairs[2 * c + 1], kColumnStartSmallest) << c;
    }
  }
}

TEST(SignalPyramidRows, HandWorkedRows) {
  // Sensitivity 2, zero 3.7 mV (cut to 3) at gain 4: offset 12; zero code
  // 10; scale 0.5; base row 100: y0 = 100 + 10 * 1.25 * 0.5 / 2 = 103.125,
  // s = 0.25.
  const ChannelRowScale sensor{0, 2.0f, 3.7f, 1, 10};
  std::vector<std::int32_t> pairs{100, -100, kColumnStartLargest, kColumnStartSmallest};
  ColumnCodesToRows(pairs.data(), 2, 100, 0.5, sensor);
  EXPECT_EQ(pairs[0], 74);         // 103.125 - (125 - 12) * 0.25 = 74.875
  EXPECT_EQ(pairs[1], 137);        // 103.125 + 137 * 0.25 = 137.375
  EXPECT_EQ(pairs[2], 31250106);   // 103.125 + (125000000 + 12) * 0.25
  EXPECT_EQ(pairs[3], -31249893);  // 103.125 - (125000000 - 12) * 0.25, cut toward 0
  // A current meter ignores sensitivity, zero and zero code.
  const ChannelRowScale meter{12, 2.0f, 3.7f, 1, 10};
  std::vector<std::int32_t> m{100, -3};
  ColumnCodesToRows(m.data(), 1, 100, 0.5, meter);
  EXPECT_EQ(m[0], 37);   // 100 - 62.5
  EXPECT_EQ(m[1], 101);  // 100 + 1.875
  // No sensitivity: divided by 1.
  const ChannelRowScale bare{0, 0.0f, 0.0f, 0, 0};
  std::vector<std::int32_t> b{8, 8};
  ColumnCodesToRows(b.data(), 1, 0, 1.0, bare);
  EXPECT_EQ(b[0], -10);
}

TEST_F(SignalPyramidTest, NothingToDoWhileTheRevisionStands) {
  NewRecord(5000, 3);
  SignalPyramid pyramid(SignalData);
  EXPECT_TRUE(pyramid.Update());
  EXPECT_FALSE(pyramid.Update());
  EXPECT_EQ(pyramid.Frames(), 5000);
  SignalData.MarkChanged(10, 20);
  EXPECT_FALSE(pyramid.Current());
  EXPECT_TRUE(pyramid.Update());
  EXPECT_TRUE(pyramid.Current());
}

TEST_F(SignalPyramidTest, EditedRangesFollow) {
  constexpr std::int32_t kFrames = 300007;
  NewRecord(kFrames, 4);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  const SignalColumns whole = ZoomWindow(kFrames, 0, 1, 1600);
  const SignalColumns near = ZoomWindow(kFrames, 6, 69001, 1600);
  // Two edits between updates, not joining: one range covering both.
  FillRandom(70003 - 1, 70500, 99);
  SignalData.MarkChanged(70003, 70500);
  FillRandom(150000 - 1, 150000, 98);
  SignalData(9, 150000) = 32767;
  SignalData.MarkChanged(150000, 150000);
  pyramid.Update();
  ExpectLibraryRows(pyramid, whole, kSomeChannels);
  ExpectLibraryRows(pyramid, near, kSomeChannels);
  // Only what was marked is rebuilt: a write left unmarked stays unseen
  // until it is marked.
  for (std::int32_t f = 149001; f <= 151000; ++f) SignalData(9, f) = 0;
  SignalData.MarkChanged(149001, 151000);
  pyramid.Update();
  const SignalColumns around{149001, 151000, 1, 0.0001};
  std::int32_t pair[2];
  SignalData(9, 150000) = -5;
  pyramid.Update();
  pyramid.ColumnCodes(around, 9, pair);
  EXPECT_EQ(pair[1], 0);
  SignalData.MarkChanged(150000, 150000);
  pyramid.Update();
  pyramid.ColumnCodes(around, 9, pair);
  EXPECT_EQ(pair[1], -5);
  ExpectLibraryRows(pyramid, around, kSomeChannels);
}

TEST_F(SignalPyramidTest, AppendedBlocksFollow) {
  // An acquisition appending blocks of 5,000 frames (not a block multiple)
  // to a record that starts in the middle of a block.
  std::int32_t frames = 40009;
  NewRecord(frames, 6);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  for (int block = 0; block < 6; ++block) {
    FillRandom(frames, frames + 5000, 200u + static_cast<std::uint32_t>(block));
    SignalDataN = frames + 5000;
    SignalData.MarkChanged(frames + 1, frames + 5000);
    frames += 5000;
    pyramid.Update();
    ASSERT_EQ(pyramid.Frames(), frames);
    SCOPED_TRACE(::testing::Message() << "after block " << block);
    ExpectLibraryRows(pyramid, ZoomWindow(frames, 0, 1, 1600), kSomeChannels);
    ExpectLibraryRows(pyramid, ZoomWindow(frames, 3, frames - (frames >> 3) - 99, 1000), kSomeChannels);
  }
}

TEST_F(SignalPyramidTest, ShorterRecordAndWholeReplacementFollow) {
  NewRecord(250000, 7);
  SignalPyramid pyramid(SignalData);
  pyramid.Update();
  // A shorter record without a mark: the frames past it are read raw.
  SignalDataN = 123457;
  pyramid.Update();
  ExpectLibraryRows(pyramid, ZoomWindow(123457, 0, 1, 1600), kSomeChannels);
  ExpectLibraryRows(pyramid, {100001, 200000, 900, 0.009}, kSomeChannels);
  // Longer again, without a mark either.
  FillRandom(123457, 240000, 8);
  SignalDataN = 240000;
  pyramid.Update();
  ExpectLibraryRows(pyramid, ZoomWindow(240000, 0, 1, 1600), kSomeChannels);
  // A new record over the old one.
  NewRecord(180001, 9);
  pyramid.Update();
  ExpectLibraryRows(pyramid, ZoomWindow(180001, 0, 1, 1600), AllChannels());
  ExpectLibraryRows(pyramid, ZoomWindow(180001, 5, 33333, 1600), kSomeChannels);
}

// A monitoring history scrolling under a pyramid that follows it: frame f
// takes what frame f + shift held and new frames come behind. After scrolls
// of whole blocks of several levels and of odd counts (two of them, and an
// edit, between two updates), the pyramid's columns equal those of one built
// afresh over the same frames, and the library's.
TEST_F(SignalPyramidTest, ScrolledHistoryEqualsOneBuiltAfresh) {
  struct Step {
    std::vector<std::int32_t> shifts;  // scrolls before the update
    bool edit;                         // and an edit in the middle
  };
  const Step steps[] = {{{1}, false},          {{16}, false},    {{4096}, false},   {{4101}, true},
                        {{5000, 3000}, false}, {{65536}, false}, {{196625}, false}, {{999}, true}};
  for (const std::int32_t frames : {kFull, 200003}) {
    SCOPED_TRACE(::testing::Message() << frames << " frames");
    NewRecord(frames, 11);
    SignalPyramid pyramid(SignalData);
    pyramid.Update();
    std::uint32_t seed = 300;
    for (const Step& step : steps) {
      for (const std::int32_t shift : step.shifts) {
        std::int16_t* data = SignalData.data();
        std::memmove(data, data + std::size_t{32} * shift, std::size_t{64} * (frames - shift));
        FillRandom(frames - shift, frames, ++seed);
        SignalData.MarkScrolled(shift, frames - shift + 1, frames);
      }
      if (step.edit) {
        FillRandom(frames / 2, frames / 2 + 333, ++seed);
        SignalData.MarkChanged(frames / 2 + 1, frames / 2 + 333);
      }
      ASSERT_TRUE(pyramid.Update());
      SCOPED_TRACE(::testing::Message() << "after scrolling " << step.shifts.front());
      EXPECT_TRUE(pyramid.Scrolled());
      SignalPyramid fresh(SignalData);
      fresh.Update();
      EXPECT_FALSE(fresh.Scrolled());
      const SignalColumns windows[] = {ZoomWindow(frames, 0, 1, 1600),
                                       ZoomWindow(frames, 4, frames / 3 + 7, 1600),
                                       ZoomWindow(frames, 9, frames - (frames >> 9) - 3, 777),
                                       {1, frames, 3, 2.5 / frames}};
      for (const SignalColumns& w : windows) {
        std::vector<std::int32_t> scrolled(2 * static_cast<std::size_t>(w.width) * 32);
        std::vector<std::int32_t> afresh(scrolled.size());
        std::array<std::int32_t*, 32> a{}, b{};
        for (std::size_t n = 0; n < 32; ++n) {
          a[n] = scrolled.data() + n * 2 * static_cast<std::size_t>(w.width);
          b[n] = afresh.data() + n * 2 * static_cast<std::size_t>(w.width);
        }
        pyramid.ColumnCodes(w, a);
        fresh.ColumnCodes(w, b);
        const int at = FirstDifference(scrolled, afresh);
        EXPECT_EQ(at, -1) << "window from " << w.first << ", pair " << at;
        // The query prepared once and gathered in parts of uneven lengths,
        // as the strips of a picture gather theirs.
        SignalPyramid::Query query;
        pyramid.Prepare(w, query);
        std::vector<std::int32_t> parts(scrolled.size(), 12345);
        for (std::int32_t from = 0, k = 0; from < w.width; ++k) {
          const std::int32_t count = std::min(w.width - from, 1 + (k * 37) % 70);
          std::array<std::int32_t*, 32> part{};
          for (std::size_t n = 0; n < 32; ++n)
            part[n] =
                parts.data() + n * 2 * static_cast<std::size_t>(w.width) + 2 * static_cast<std::size_t>(from);
          query.Codes(from, count, part);
          from += count;
        }
        const int inParts = FirstDifference(parts, afresh);
        EXPECT_EQ(inParts, -1) << "window from " << w.first << " in parts, pair " << inParts;
      }
      ExpectLibraryRows(pyramid, windows[1], kSomeChannels);
    }
  }
}

// The crew that shares a long rebuild: every item runs once in every run,
// however many items there are against its threads.
TEST(WorkCrew, EveryItemRunsOnce) {
  DrawingCrew crew(3);
  EXPECT_EQ(crew.Helpers(), 3);
  for (const std::int64_t count : {0, 1, 2, 3, 4, 5, 64, 1000}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    for (int run = 0; run < 20; ++run)
      crew.Run(count, [&](std::int64_t i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
    for (std::int64_t i = 0; i < count; ++i)
      ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 20) << "item " << i << " of " << count;
  }
}

// On a busy machine a run's end can be held up (a thread stopped by the
// system), and the crew then leaves helpers out for a while: quick runs
// take them all back.
bool TakeEveryHelperBack(DrawingCrew& crew) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (crew.Taking() < crew.Helpers() && std::chrono::steady_clock::now() < until)
    crew.Run(64, [](std::int64_t) {});
  return crew.Taking() == crew.Helpers();
}

// Every helper takes part in a run: the first, and one after the helpers
// have gone to sleep (one is woken, and wakes the others). Each item waits
// until every thread holds one, so a helper that stays away leaves its item
// to a thread that is waiting already.
TEST(WorkCrew, EveryHelperTakesPartInARun) {
  DrawingCrew crew(3);
  ASSERT_EQ(crew.Helpers(), 3);
  for (int run = 0; run < 3; ++run) {
    ASSERT_TRUE(TakeEveryHelperBack(crew)) << "run " << run;
    if (run > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<int> holding{0};
    bool together = true;
    std::mutex m;
    crew.Run(4, [&](std::int64_t) {
      holding.fetch_add(1);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (holding.load() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard<std::mutex> lock(m);
      together = together && holding.load() == 4;
    });
    EXPECT_TRUE(together) << "run " << run;
  }
}

// A thread held up inside one item (as the system holds back a thread on
// a busy machine) does not hold up the items after it: the other threads
// take them all while it waits.
TEST(WorkCrew, HeldUpThreadLeavesTheOtherItemsToTheRest) {
  DrawingCrew crew(3);
  constexpr std::int64_t kItems = 256;
  for (const std::int64_t held : {std::int64_t{0}, std::int64_t{1}, kItems / 2}) {
    ASSERT_TRUE(TakeEveryHelperBack(crew)) << "held item " << held;
    std::atomic<std::int64_t> done{0};
    bool othersDone = false;
    crew.Run(kItems, [&](std::int64_t i) {
      if (i == held) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (done.load() < kItems - 1 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        othersDone = done.load() == kItems - 1;
      }
      done.fetch_add(1);
    });
    EXPECT_TRUE(othersDone) << "held item " << held;
    EXPECT_EQ(done.load(), kItems);
  }
}

// A helper the system stops while it holds an item holds up the whole run:
// the runs after such a wait are shared with fewer helpers (none after a few),
// and with more again once runs go by without one.
TEST(WorkCrew, HeldUpHelpersAreLeftOutOfTheNextRunsForAWhile) {
  DrawingCrew crew(3);
  const std::thread::id caller = std::this_thread::get_id();
  auto run = [&](bool holdUp) {
    std::atomic<int> byHelpers{0};
    crew.Run(32, [&](std::int64_t) {
      const bool helper = std::this_thread::get_id() != caller;
      if (helper) byHelpers.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(helper && holdUp ? 20000 : 100));
    });
    return byHelpers.load();
  };
  // A run in which no helper came in time (a busy machine) holds nothing
  // up: the held-up runs go on until every helper is left out.
  using std::chrono::steady_clock;
  auto until = steady_clock::now() + std::chrono::seconds(60);
  while (crew.Taking() > 0 && steady_clock::now() < until) run(true);
  ASSERT_EQ(crew.Taking(), 0) << "the helpers kept taking items";
  EXPECT_EQ(run(false), 0);
  until = steady_clock::now() + std::chrono::seconds(60);
  bool back = false;
  while (!back && steady_clock::now() < until) back = run(false) > 0;
  EXPECT_TRUE(back) << "no helper came back";
}

// An item that throws, on the caller's thread or on a helper's, ends its
// run: the exception reaches the run's caller, the next run is shared with
// the helpers again, and the crew stops when it goes. Each side's items
// wait (two minutes at most) until the other side holds one, so that both
// take part in the runs.
TEST(WorkCrew, AThrowingItemEndsItsRunAndTheNextRunsAreSharedAgain) {
  auto crew = std::make_unique<DrawingCrew>(3);
  ASSERT_EQ(crew->Helpers(), 3);
  const std::thread::id caller = std::this_thread::get_id();
  auto waitFor = [](const std::atomic<bool>& state, std::chrono::steady_clock::time_point until) {
    while (!state.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  for (const bool onHelper : {false, true}) {
    ASSERT_TRUE(TakeEveryHelperBack(*crew)) << "thrown on a helper: " << onHelper;
    std::atomic<bool> callerHolds{false}, helperHolds{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    EXPECT_THROW(crew->Run(64,
                           [&](std::int64_t) {
                             const bool mine = std::this_thread::get_id() == caller;
                             (mine ? callerHolds : helperHolds) = true;
                             waitFor(mine ? helperHolds : callerHolds, until);
                             if (mine != onHelper) throw std::runtime_error("item");
                           }),
                 std::runtime_error)
        << "thrown on a helper: " << onHelper;
    // The next run: its caller's items wait for a helper to take one.
    std::atomic<bool> helperCame{false};
    std::atomic<std::int64_t> ran{0};
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    crew->Run(64, [&](std::int64_t) {
      if (std::this_thread::get_id() != caller) helperCame = true;
      waitFor(helperCame, next);
      ran.fetch_add(1);
    });
    EXPECT_TRUE(helperCame.load()) << "thrown on a helper: " << onHelper;
    EXPECT_EQ(ran.load(), 64);
  }
  crew.reset();  // returns: every helper has left
}

// One crew serves every pyramid and the painter: runs asked for from two
// threads at once, some announced ahead, each run every item once.
TEST(WorkCrew, RunsFromTwoThreadsAtOnceRunEveryItemOnce) {
  DrawingCrew crew(3);
  constexpr std::size_t kItems = 64;
  constexpr int kRuns = 300;
  auto runs = [&](std::vector<std::atomic<int>>& counts) {
    for (int run = 0; run < kRuns; ++run) {
      if (run % 3 == 0) crew.Expect();
      crew.Run(kItems, [&](std::int64_t i) { counts[static_cast<std::size_t>(i)].fetch_add(1); });
    }
  };
  std::vector<std::atomic<int>> mine(kItems), theirs(kItems);
  std::thread other([&] { runs(theirs); });
  runs(mine);
  other.join();
  for (std::size_t i = 0; i < kItems; ++i) {
    EXPECT_EQ(mine[i].load(), kRuns) << "item " << i;
    EXPECT_EQ(theirs[i].load(), kRuns) << "item " << i;
  }
}

}  // namespace
