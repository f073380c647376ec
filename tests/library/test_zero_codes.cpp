// The zero codes of every channel at once: each the value the channel's own
// spectrum gives it, over random records, views, selections, marks, types
// and the mean switch, and a hand-worked record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr int kCh = 32;

// A channel's zero code as its own spectrum computes it (without lines).
std::int32_t SpectrumZeroCode(const std::vector<std::int16_t>& signal, int frames, int channel,
                              const std::int32_t* types, bool removeMean, int selB, int selE, int viewB,
                              int viewE, const std::vector<std::int32_t>& marks) {
  const int room = std::max(frames, 64);
  std::vector<double> re(room), im(room), reCopy(room), imCopy(room), amp(room / 2);
  std::int32_t zero[kCh] = {};
  std::fill(zero, zero + kCh, -777);
  float sens[kCh];
  std::fill(sens, sens + kCh, 1.25f);
  double step = 0.0;
  std::int32_t lines = 0, maximum = 0, revolutions = 0;
  AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amp.data(), selB, selE, viewB, viewE,
                    room, frames, signal.data(), channel, zero, types, removeMean ? 1 : 0, 0, &step, 1000,
                    &lines, &maximum, sens, static_cast<std::int32_t>(marks.size()), marks.data(), 0,
                    &revolutions);
  return zero[channel - 1];
}

}  // namespace

// Channel c holds 100 c + the frame's parity; the view 1..10 holds five
// odd and five even frames once shifted on by one (frames 2..11): the mean
// 100 c + 0.5 truncates to 100 c. A type that keeps its mean (3, the
// phase marker), a channel that is off and the mean switched off.
TEST(ZeroCodes, HandWorkedRecord) {
  constexpr int kFrames = 20;
  std::vector<std::int16_t> signal(kFrames * kCh);
  for (int f = 1; f <= kFrames; ++f)
    for (int c = 1; c <= kCh; ++c) signal[(f - 1) * kCh + c - 1] = static_cast<std::int16_t>(100 * c + f % 2);
  std::int32_t enabled[kCh], types[kCh], zero[kCh];
  std::fill(enabled, enabled + kCh, 1);
  std::fill(types, types + kCh, 1);
  enabled[4] = 0;
  types[2] = 3;
  std::fill(zero, zero + kCh, -5);
  AccountZeroCodes(0, 0, 1, 10, kFrames, signal.data(), enabled, types, 1, 0, nullptr, zero);
  for (int c = 1; c <= kCh; ++c) {
    const std::int32_t want = c == 5 ? -5 : c == 3 ? 0 : 100 * c;
    EXPECT_EQ(zero[c - 1], want) << "channel " << c;
  }
  AccountZeroCodes(0, 0, 1, 10, kFrames, signal.data(), enabled, types, 0, 0, nullptr, zero);
  for (int c = 1; c <= kCh; ++c) EXPECT_EQ(zero[c - 1], c == 5 ? -5 : 0) << "channel " << c;
  // A view running past the record's end reads its last frame there:
  // frames 12..21 read 12..20 and 20 again, six even frames of four odd.
  AccountZeroCodes(0, 0, 11, 20, kFrames, signal.data(), enabled, types, 1, 0, nullptr, zero);
  EXPECT_EQ(zero[0], 100);
}

// Every channel's zero code from the one pass is the one its own spectrum
// gives, over random records (levels about random offsets), views and
// selections (inside, across the record's ends and empty), marks and types.
TEST(ZeroCodes, EveryChannelsIsItsOwnSpectrumsOverRandomWindows) {
  std::mt19937 gen(9402);
  auto uniform = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  int wrong = 0;
  for (int round = 0; round < 60 && wrong < 10; ++round) {
    const int frames = uniform(1, 3000);
    std::vector<std::int16_t> signal(static_cast<std::size_t>(frames) * kCh);
    std::int32_t enabled[kCh], types[kCh];
    for (int c = 0; c < kCh; ++c) {
      const int offset = uniform(-6000, 6000), swing = uniform(0, 1500);
      for (int f = 0; f < frames; ++f)
        signal[static_cast<std::size_t>(f) * kCh + c] =
            static_cast<std::int16_t>(std::clamp(offset + uniform(-swing, swing), -8000, 8000));
      enabled[c] = uniform(0, 3) == 0 ? 0 : 1;
      types[c] = uniform(0, 16);
    }
    std::vector<std::int32_t> marks;
    for (int f = uniform(1, 400); f < frames && marks.size() < 40; f += uniform(50, 400)) marks.push_back(f);
    if (uniform(0, 3) == 0) marks.clear();
    int viewB = uniform(-50, frames), viewE = viewB + uniform(-5, frames);
    int selB = 0, selE = 0;
    if (uniform(0, 1) == 1) {
      selB = uniform(viewB - 20, viewE + 20);
      selE = selB + uniform(-5, frames / 2 + 1);
    }
    const bool removeMean = uniform(0, 4) != 0;
    std::int32_t zero[kCh];
    std::fill(zero, zero + kCh, -777);
    AccountZeroCodes(selB, selE, viewB, viewE, frames, signal.data(), enabled, types, removeMean ? 1 : 0,
                     static_cast<std::int32_t>(marks.size()), marks.data(), zero);
    for (int c = 1; c <= kCh; ++c) {
      const std::int32_t want = enabled[c - 1] == 0 ? -777
                                                    : SpectrumZeroCode(signal, frames, c, types, removeMean,
                                                                       selB, selE, viewB, viewE, marks);
      if (zero[c - 1] != want) ++wrong;
      EXPECT_EQ(zero[c - 1], want) << "round " << round << ", channel " << c << ", frames " << frames
                                   << ", view " << viewB << ".." << viewE << ", selection " << selB << ".."
                                   << selE << ", marks " << marks.size() << ", type " << types[c - 1];
    }
  }
}
