// The computations given a record of n frames read those n frames only:
// whatever the buffer holds after them (the signal going on, its mean,
// zeros or noise), the band values, the spectrum, the zero codes and the
// phase marks are those of a buffer holding exactly the n frames. Seeded
// records of steady units at the program's rates, views inside the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kelvora.h"
#include "volume_field_read.h"

namespace {

constexpr int kCh = 32;
constexpr double kTwoPi = 6.283185307179586;

// A steady unit on 32 channels: channel 1 displacement (an offset and three
// of the rotation's harmonics), channel 2 the phase marker (a pulse of 4
// frames each `period` frames from frame 0).
std::int16_t UnitCode(int c, std::int64_t f, int period) {
  if (c == 1) return static_cast<std::int16_t>(f % period < 4 ? 4000 : 0);
  if (c != 0) return static_cast<std::int16_t>(7 * c);
  const double t = kTwoPi * static_cast<double>(f) / period;
  return static_cast<std::int16_t>(std::lround(300.0 + 1000.0 * std::sin(t + 0.3) +
                                               400.0 * std::sin(11.0 * t + 1.0) +
                                               250.0 * std::sin(40.0 * t + 0.5)));
}

enum class Tail { GoingOn, Mean, Zeros, Noise };

// n frames of the unit, then `after` frames of the tail.
std::vector<std::int16_t> Record(std::int64_t n, std::int64_t after, Tail tail, int period,
                                 std::mt19937& random) {
  std::vector<std::int16_t> s(static_cast<std::size_t>((n + after) * kCh));
  std::uniform_int_distribution<int> noise(-6000, 6000);
  for (std::int64_t f = 0; f < n + after; ++f)
    for (int c = 0; c < kCh; ++c) {
      std::int16_t v = UnitCode(c, f, period);
      if (f >= n && tail == Tail::Mean) v = static_cast<std::int16_t>(c == 0 ? 300 : c == 1 ? 2 : 7 * c);
      if (f >= n && tail == Tail::Zeros) v = 0;
      if (f >= n && tail == Tail::Noise) v = static_cast<std::int16_t>(noise(random));
      s[static_cast<std::size_t>(f * kCh + c)] = v;
    }
  return s;
}

struct Read {
  volumeread::Field field;
  std::vector<double> amplitudes;
  std::array<std::int32_t, kCh> zeroCodes{};
  std::int32_t markCount = 0, markCode = 0;
  std::vector<std::int32_t> marks;
  double firstRpm = 0.0, lastRpm = 0.0;
};

// Everything the program reads of the record's n frames over the view
// 1..viewEnd, the marks found by the library itself.
Read ReadRecord(const std::vector<std::int16_t>& s, std::int32_t n, std::int32_t rate, std::int32_t viewBegin,
                std::int32_t viewEnd) {
  Read r;
  std::array<std::int32_t, kCh> on{}, types{};
  on[0] = on[1] = on[2] = 1;
  types[0] = 1;
  types[1] = 3;
  types[2] = 5;
  std::vector<std::int32_t> marks(10000);
  std::vector<double> rpm(10000);
  std::int32_t level = 2000, polarity = 1, firstPct = 0, lastPct = 0;
  const double nominal = 60.0 * rate / 10000.0;
  r.markCode = Otmetchick(s.data(), n, on.data(), types.data(), &r.markCount, marks.data(), rpm.data(), rate,
                          nominal * 1.5, &r.firstRpm, &r.lastRpm, &firstPct, &lastPct, 0, &level, &polarity,
                          viewBegin, viewEnd, 0, 0, 10, 0, 0);
  r.marks.assign(marks.begin(), marks.begin() + std::max(r.markCount, 0));
  r.field = volumeread::Read(s.data(), n, rate, r.marks, viewBegin, viewEnd, 1 << 17);
  AccountZeroCodes(0, 0, viewBegin, viewEnd, n, s.data(), on.data(), types.data(), 1, r.markCount,
                   r.marks.data(), r.zeroCodes.data());
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1 << 16));
  std::vector<double> re(room), im(room), reCopy(room), imCopy(room);
  r.amplitudes.assign(room / 2, 0.0);
  std::array<float, kCh> ku{};
  ku.fill(1.25f);
  std::array<std::int32_t, kCh> zero{};
  double step = 0.0;
  std::int32_t lines = 0, maximum = 0, revolutions = 0;
  AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), r.amplitudes.data(), 0, 0, viewBegin,
                    viewEnd, 1 << 20, n, s.data(), 1, zero.data(), types.data(), 1, 1 << 17, &step, rate,
                    &lines, &maximum, ku.data(), r.markCount, r.marks.data(), 1, &revolutions);
  r.amplitudes.resize(static_cast<std::size_t>(std::max(lines, 0)));
  return r;
}

}  // namespace

TEST(RecordLength, WhatTheBufferHoldsAfterTheRecordIsNeverRead) {
  std::mt19937 random(20261217);
  const std::int32_t rates[] = {1000, 6250, 18182};
  const Tail tails[] = {Tail::GoingOn, Tail::Mean, Tail::Zeros, Tail::Noise};
  int cases = 0;
  for (const std::int32_t rate : rates)
    for (int trial = 0; trial < 2; ++trial) {
      // 2.5 to 5 s, a revolution of 0.4 to 1.2 s on whole frames.
      const auto n =
          static_cast<std::int32_t>(std::uniform_int_distribution<int>(rate * 5 / 2, rate * 5)(random));
      const int period = std::uniform_int_distribution<int>(rate * 2 / 5, rate * 6 / 5)(random);
      const auto after = std::uniform_int_distribution<std::int64_t>(1, n)(random);
      const std::int32_t viewBegin = trial == 0 ? 1 : std::uniform_int_distribution<int>(1, n / 3)(random);
      const std::int32_t viewEnd = trial == 0 ? n : std::uniform_int_distribution<int>(2 * n / 3, n)(random);
      const std::vector<std::int16_t> exact = Record(n, 0, Tail::Zeros, period, random);
      for (const Tail tail : tails) {
        SCOPED_TRACE(::testing::Message()
                     << rate << " Hz, " << n << " frames + " << after << ", revolution " << period
                     << ", view " << viewBegin << ".." << viewEnd << ", tail " << static_cast<int>(tail));
        const std::vector<std::int16_t> buffer = Record(n, after, tail, period, random);
        const Read withTail = ReadRecord(buffer, n, rate, viewBegin, viewEnd);
        // Another record in between: the band record of the exact buffer is made anew.
        ReadRecord(Record(n / 2, 0, Tail::Zeros, period / 2, random), n / 2, rate, 1, n / 2);
        const Read own = ReadRecord(exact, n, rate, viewBegin, viewEnd);
        ASSERT_GE(own.markCount, 2);
        ASSERT_GT(own.field.step, 0.0);
        EXPECT_EQ(withTail.markCount, own.markCount);
        EXPECT_EQ(withTail.marks, own.marks);
        EXPECT_EQ(withTail.field.maxV, own.field.maxV);
        EXPECT_EQ(withTail.field.meanV, own.field.meanV);
        EXPECT_EQ(withTail.zeroCodes, own.zeroCodes);
        EXPECT_EQ(withTail.field.step, own.field.step);
        EXPECT_EQ(withTail.amplitudes, own.amplitudes);
        EXPECT_EQ(withTail.markCode, own.markCode);
        EXPECT_EQ(withTail.firstRpm, own.firstRpm);
        EXPECT_EQ(withTail.lastRpm, own.lastRpm);
        ++cases;
      }
    }
  EXPECT_EQ(cases, 24);
}
