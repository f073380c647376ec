// Current meter: pulse counting with hysteresis, meter and flow speed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr std::int32_t kHigh = 2800;  // 3500 mV / 1.25
constexpr std::int32_t kLow = 800;    // 1000 mV / 1.25

struct Meter {
  explicit Meter(std::int32_t frames) : frames(frames), codes(static_cast<std::size_t>(frames) * 32, 0) {
    enabled[0] = shown[0] = 1;
    types[0] = 12;
    slope.fill(2.0f);
    offset.fill(0.5f);
    intervals.fill(-7);
    rpm.fill(-7.0f);
    flow.fill(-7.0f);
  }
  void set(std::function<std::int16_t(std::int32_t)> code) {
    for (std::int32_t f = 0; f < frames; ++f) codes[static_cast<std::size_t>(f) * 32] = code(f);
  }
  int run(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selBegin = 0, std::int32_t selEnd = 0) {
    return Vertuschka(codes.data(), enabled.data(), shown.data(), types.data(), slope.data(), offset.data(),
                      1000, viewBegin, viewEnd, selBegin, selEnd, intervals.data(), rpm.data(), flow.data(),
                      kHigh, kLow);
  }
  std::int32_t frames;
  std::vector<std::int16_t> codes;
  std::array<std::int32_t, 32> enabled{}, shown{}, types{}, intervals{};
  std::array<float, 32> slope{}, offset{}, rpm{}, flow{};
};

// Square wave of period 100 frames (10 Hz at 1,000 Hz): low first when lowFirst.
std::int16_t Square(std::int32_t f, bool lowFirst) {
  const bool firstHalf = (f % 100) < 50;
  return (firstHalf == lowFirst) ? 0 : 4000;
}

}  // namespace

TEST(Vertuschka, TenHertzSquareWaveOverOneSecond) {
  Meter m(1000);
  m.set([](std::int32_t f) { return Square(f, true); });
  ASSERT_EQ(m.run(0, 1000), 0);
  // Rising edges at 50, 150, ..., 950: the first opens the count, 9 intervals
  // over 0.9 s -> 600 rpm; flow = 600 / 60 * 2 + 0.5.
  EXPECT_EQ(m.intervals[0], 9);
  EXPECT_FLOAT_EQ(m.rpm[0], 600.0f);
  EXPECT_FLOAT_EQ(m.flow[0], 20.5f);
}

TEST(Vertuschka, ArmsOnlyFromBelowTheLowThreshold) {
  Meter m(1000);
  m.set([](std::int32_t f) { return Square(f, false); });  // high at the start
  m.run(0, 1000);
  // The first high half-period is not an edge: edges at 100..900, 8 intervals over 0.8 s.
  EXPECT_EQ(m.intervals[0], 8);
  EXPECT_FLOAT_EQ(m.rpm[0], 600.0f);
}

TEST(Vertuschka, HysteresisIgnoresCodesBetweenTheThresholds) {
  Meter m(1000);
  // Pulses to 4000 whose gaps only dip to 1500 (between the thresholds) merge
  // into one pulse; a dip below 800 re-arms the detector.
  m.set([](std::int32_t f) -> std::int16_t {
    if (f < 100) return 0;
    if (f < 400) return (f / 50) % 2 == 0 ? 4000 : 1500;
    if (f < 450) return 0;
    return (f / 50) % 2 == 0 ? 4000 : 1500;
  });
  m.run(0, 1000);
  EXPECT_EQ(m.intervals[0], 1);  // edges at 100 and 500 only
  EXPECT_FLOAT_EQ(m.rpm[0], 150.0f);

  // Never above the high threshold: no pulse, both speeds 0.
  m.set([](std::int32_t f) -> std::int16_t { return f % 2 ? 0 : 2000; });
  m.run(0, 1000);
  EXPECT_EQ(m.intervals[0], 0);
  EXPECT_EQ(m.rpm[0], 0.0f);
  EXPECT_EQ(m.flow[0], 0.0f);
}

TEST(Vertuschka, SelectionRangeAndChannelsNotComputed) {
  Meter m(1000);
  m.set([](std::int32_t f) { return Square(f, true); });
  m.enabled[1] = 1;  // channel 2: type 12 but not shown
  m.types[1] = 12;
  m.enabled[2] = m.shown[2] = 1;  // channel 3: shown, other type
  // Selection 0-based frames 200..599: edges 250, 350, 450, 550 -> 3 intervals over 0.3 s.
  m.run(0, 1000, 200, 600);
  EXPECT_EQ(m.intervals[0], 3);
  EXPECT_FLOAT_EQ(m.rpm[0], 600.0f);
  EXPECT_EQ(m.intervals[1], -7);
  EXPECT_EQ(m.rpm[1], -7.0f);
  EXPECT_EQ(m.intervals[2], -7);
}
