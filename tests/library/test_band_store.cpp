// The record bands kept for each channel: known again only by everything they were made from
// (the codes, the rate, the length and the marks), no larger than the channel's own samples, and
// given back when another record is read.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Kelvora.h"
#include "volume_field_read.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// `n` frames at `rate` of a unit turning at `hz` with harmonics 1..3 on channel `channel` (a
// phase of `salt`'s own), the other channels at rest.
void Unit(std::vector<std::int16_t>& codes, std::int32_t n, std::int32_t rate, double hz, int channel,
          double salt) {
  codes.resize(static_cast<std::size_t>(n) * 32, 0);
  for (std::int32_t f = 0; f < n; ++f) {
    const double t = static_cast<double>(f) / rate;
    double v = 0.0;
    for (int h = 1; h <= 3; ++h) v += 1500.0 / h * std::sin(kTwoPi * h * hz * t + salt * h);
    codes[static_cast<std::size_t>(f) * 32 + static_cast<std::size_t>(channel - 1)] =
        static_cast<std::int16_t>(std::lround(v));
  }
}

std::vector<std::int32_t> Marks(std::int32_t n, std::int32_t rate, double hz, double first) {
  std::vector<std::int32_t> out;
  for (double m = first; m < n; m += rate / hz) out.push_back(static_cast<std::int32_t>(std::lround(m)));
  return out;
}

volumeread::Field Read(const std::vector<std::int16_t>& codes, std::int32_t n, std::int32_t rate,
                       const std::vector<std::int32_t>& marks, std::int32_t channel = 1) {
  return volumeread::Read(codes.data(), n, rate, marks, 1, n, 1 << 20, channel);
}

// Another record (another length): whatever was kept is of it after this.
void ReadAnother() {
  std::vector<std::int16_t> other;
  Unit(other, 20000, 5000, 7.0, 1, 0.3);
  Read(other, 20000, 5000, {});
}

}  // namespace

// A slow unit's lines (61 rpm: its fundamental at 1.02 Hz, inside band 1's transition) on 2.2 s
// of the first measurement's rate, with marks of 0.99 Hz a revolution or none: with the marks the
// fundamental is read as the rotation's line at 0.99 Hz (7 % of 1 / T from it), band 1's; without
// them at its own 1.02 Hz, band 2's. Read one way and then the other on the same codes, each
// reads as it reads first (fresh), so the marks are of the key.
TEST(BandStore, TheSameCodesWithOtherMarksAreReadAfresh) {
  const std::int32_t rate = 18182, n = 40000;
  const double hz = 1.02;
  std::vector<std::int16_t> codes;
  Unit(codes, n, rate, hz, 1, 0.7);
  const std::vector<std::int32_t> marks = Marks(n, rate, 0.99, 1000.0), none;
  ASSERT_GE(marks.size(), 3u);
  ReadAnother();
  const volumeread::Field withMarks = Read(codes, n, rate, marks);
  ReadAnother();
  const volumeread::Field without = Read(codes, n, rate, none);
  // The two differ in band 1 by much (the fundamental's share of it), or the test tells nothing.
  ASSERT_GT(std::abs(without.maxV[1] - withMarks.maxV[1]), 100)
      << without.maxV[1] << " " << withMarks.maxV[1];
  // One after the other, no other record between.
  const volumeread::Field a = Read(codes, n, rate, marks);
  const volumeread::Field b = Read(codes, n, rate, none);
  const volumeread::Field c = Read(codes, n, rate, marks);
  for (int band = 1; band <= 3; ++band) {
    EXPECT_EQ(a.maxV[band], withMarks.maxV[band]) << "band " << band;
    EXPECT_EQ(b.maxV[band], without.maxV[band]) << "band " << band;
    EXPECT_EQ(c.maxV[band], withMarks.maxV[band]) << "band " << band;
  }
}

// What is kept for a channel is no larger than its samples, and goes when another record (of the
// same shape, other codes) is read: its bytes are then that record's channel's alone.
TEST(BandStore, WhatIsKeptGoesWithItsRecord) {
  struct Case {
    std::int32_t rate, n;
  };
  for (const Case k : {Case{1000, 1 << 16}, Case{2677, 32768}, Case{6250, 1 << 16}, Case{18182, 32768}}) {
    SCOPED_TRACE(k.rate);
    const double samples = 2.0 * k.n;  // one channel's 16-bit codes
    std::vector<std::int16_t> first, second;
    Unit(first, k.n, k.rate, 8.0, 1, 0.1);
    Unit(first, k.n, k.rate, 5.0, 2, 0.9);
    Unit(second, k.n, k.rate, 8.0, 1, 1.7);
    Unit(second, k.n, k.rate, 5.0, 2, 2.5);
    const std::vector<std::int32_t> marks = Marks(k.n, k.rate, 8.0, 10.0);
    ReadAnother();
    Read(first, k.n, k.rate, marks, 1);
    const std::int64_t one = VolumeBandBytesKept();
    EXPECT_GT(one, 0);
    EXPECT_LE(static_cast<double>(one), samples);
    Read(first, k.n, k.rate, marks, 2);
    const std::int64_t two = VolumeBandBytesKept();
    EXPECT_GT(two, one);
    EXPECT_LE(static_cast<double>(two), 2.0 * samples);
    // Another record's channel 1: both channels of the first record go.
    Read(second, k.n, k.rate, marks, 1);
    const std::int64_t after = VolumeBandBytesKept();
    EXPECT_LE(static_cast<double>(after), samples);
    EXPECT_LT(after, two);
    // A record of another length or rate likewise.
    ReadAnother();
    EXPECT_LE(static_cast<double>(VolumeBandBytesKept()), 2.0 * 20000);
  }
}

// The rooms the making keeps between channels belong to the store: four threads make a record's
// bands side by side, and once another record is read (on another thread) only the rooms of that
// one making are kept, none of the four threads'.
TEST(BandStore, TheMakingsRoomsOfEveryThreadGoWithTheRecord) {
  constexpr std::int32_t kRate = 1000, kN = 1 << 17;
  std::vector<std::int16_t> codes;
  for (int c = 1; c <= 4; ++c) Unit(codes, kN, kRate, 8.0, c, 0.3 * c);
  const std::vector<std::int32_t> marks = Marks(kN, kRate, 8.0, 10.0);
  // The kinds of room a making borrows: the codes, the pipeline's arrays, the filters' lines, the
  // transition tones' arrays, the transforms' arrays (the chirp sums', the filters' between them).
  constexpr std::int64_t kKinds = 5;
  std::vector<std::thread> threads;
  for (int c = 1; c <= 4; ++c) threads.emplace_back([&, c] { Read(codes, kN, kRate, marks, c); });
  for (std::thread& t : threads) t.join();
  EXPECT_GE(VolumeBandRoomsKept(), kKinds);
  EXPECT_LE(VolumeBandRoomsKept(), 4 * kKinds);
  std::thread([] { ReadAnother(); }).join();
  EXPECT_GT(VolumeBandRoomsKept(), 0);
  EXPECT_LE(VolumeBandRoomsKept(), kKinds);
  // A run's end gives them all back.
  VolumeBandRoomsGiveBack();
  EXPECT_EQ(VolumeBandRoomsKept(), 0);
}

// A run's end gives back the threads' work too: the library crew that took shares of a long
// record's transforms ends at once with its threads' arrays, rather than after its quiet spell.
TEST(BandStore, ARunsEndEndsTheCrewThatSharedItsTransforms) {
  constexpr std::int32_t kRate = 1000, kN = 1 << 19;
  std::vector<std::int16_t> codes;
  Unit(codes, kN, kRate, 8.0, 1, 0.4);
  const std::vector<std::int32_t> marks = Marks(kN, kRate, 8.0, 10.0);
  const volumeread::Field field = Read(codes, kN, kRate, marks);
  EXPECT_GT(field.maxV[2], 0);
  VolumeBandRoomsGiveBack();
  EXPECT_EQ(ShareCrewThreadsRunning(), 0);
  EXPECT_EQ(VolumeBandRoomsKept(), 0);
}

// Marks far apart (a revolution of 70 s, a few marks on the record): the rotation's thousands of
// lines are fitted through the chirp sums, whose arrays are of the transforms' size. Every room
// such a making uses is the store's: while its thread stays (a kept worker, idle), giving the
// rooms back on another thread leaves the allocator no more in use than the bands kept and that
// thread's transform scratch (two arrays of the longest transform it ran and a few blocks); nothing
// of the making stays on it. A making's kinds of room: the codes, the pipeline's arrays, the
// filters' lines, the transition tones' arrays and the chirp sums' arrays.
TEST(BandStore, AFarMarksMakingLeavesNoRoomOnItsThread) {
  constexpr std::int32_t kRate = 1000, kN = 1 << 18;
  std::vector<std::int16_t> codes;
  Unit(codes, kN, kRate, 1.0 / 70.0, 1, 0.3);
  Unit(codes, kN, kRate, 1.0 / 70.0, 2, 1.3);
  const std::vector<std::int32_t> marks = Marks(kN, kRate, 1.0 / 70.0, 3.0);
  ASSERT_GE(marks.size(), 2u);
  const auto markCount = static_cast<std::int32_t>(marks.size());
  // The bands alone (no spectrum, whose own scratch stays with its thread), the digest on.
  auto make = [&](std::int32_t channel) {
    return VolumeBandsDigest(1, codes.data(), channel, kN, kRate, markCount, marks.data());
  };
  // Once here first: the process's tables of the transforms' sizes are made, kept for its life.
  EXPECT_NE(make(1), 0u);
  ReadAnother();
  VolumeBandRoomsGiveBack();
  auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  const double before = inUse();
  std::mutex lock;
  std::condition_variable changed;
  bool made = false, end = false;
  std::thread worker([&] {
    EXPECT_NE(make(1), 0u);
    EXPECT_NE(make(2), 0u);  // the same record: the first channel's rooms serve it
    std::unique_lock<std::mutex> hold(lock);
    made = true;
    changed.notify_all();
    changed.wait(hold, [&] { return end; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return made; });
  }
  EXPECT_EQ(VolumeBandRoomsKept(), 5);
  VolumeBandRoomsGiveBack();
  EXPECT_EQ(VolumeBandRoomsKept(), 0);
  // The longest transform of the making: the chirp sums' (the record halved plus four times the
  // lines, 212 Hz x 70 s of them, to a power of two); its scratch two arrays of it and eight blocks
  // of 2^14 points; and the grid's arrays of a few blocks' points on each thread of the crew (under
  // 1 MiB in all).
  const double scratch = sizeof(double) * (2.0 * (1 << 18) + 8.0 * (1 << 14)) + 1024.0 * 1024.0;
  const double held = inUse() - before - static_cast<double>(VolumeBandBytesKept());
  EXPECT_LE(held, scratch) << held / 1048576.0 << " MiB";
  {
    std::lock_guard<std::mutex> hold(lock);
    end = true;
  }
  changed.notify_all();
  worker.join();
  VolumeBandsDigest(0, nullptr, 0, 0, 0.0, 0, nullptr);
}

// The bands' points are the same bits whatever number of threads the library's crew runs with
// (1, 2, 4 and 8 threads in all): every share of their making is the same work on any thread,
// and the shares' sums are added in their own order.
TEST(BandStore, TheSameRecordMakesTheSameBitsOnAnyNumberOfThreads) {
  constexpr std::int32_t kRate = 1000, kN = 1 << 18;
  std::vector<std::int16_t> codes;
  Unit(codes, kN, kRate, 8.0, 1, 0.4);
  Unit(codes, kN, kRate, 2.3, 2, 1.1);
  // Channel 2: a unit whose lines lie off the marks' (a rope beside a tone) over noise.
  std::uint32_t seed = 12345;
  for (std::int32_t f = 0; f < kN; ++f) {
    seed = seed * 1664525u + 1013904223u;
    codes[static_cast<std::size_t>(f) * 32 + 1] =
        static_cast<std::int16_t>(codes[static_cast<std::size_t>(f) * 32 + 1] + static_cast<int>(seed >> 28) - 8);
  }
  const std::vector<std::int32_t> marks = Marks(kN, kRate, 8.0, 10.0);
  std::vector<std::uint64_t> first;
  for (const std::int32_t threads : {0, 1, 3, 7}) {
    SCOPED_TRACE(threads + 1);
    ShareCrewThreadsSet(threads);
    std::vector<std::uint64_t> digests;
    for (std::int32_t channel = 1; channel <= 2; ++channel) {
      ReadAnother();  // the record's bands made afresh
      digests.push_back(VolumeBandsDigest(1, codes.data(), channel, kN, kRate,
                                          static_cast<std::int32_t>(marks.size()), marks.data()));
      EXPECT_NE(digests.back(), 0u);
    }
    if (first.empty())
      first = digests;
    else
      EXPECT_TRUE(digests == first);
  }
  ShareCrewThreadsSet(-1);
  VolumeBandsDigest(0, nullptr, 0, 0, 0.0, 0, nullptr);
}
