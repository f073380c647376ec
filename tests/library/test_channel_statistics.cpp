// Channel statistics: sensor checks, deviations, physical statistics and the
// probe-frequency amplitudes, against closed-form signals and hand values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A signal array of `frames` frames, all codes 0.
struct Record {
  explicit Record(std::int32_t frames) : frames(frames), codes(static_cast<std::size_t>(frames) * 32, 0) {}
  std::int16_t& at(std::int32_t frame0, std::int32_t channel1) {
    return codes[static_cast<std::size_t>(frame0) * 32 + (channel1 - 1)];
  }
  void fill(std::int32_t channel1, std::int16_t code) {
    for (std::int32_t f = 0; f < frames; ++f) at(f, channel1) = code;
  }
  const std::int16_t* data() const { return codes.data(); }
  std::int32_t frames;
  std::vector<std::int16_t> codes;
};

std::array<std::int32_t, 32> Flags(std::initializer_list<int> onChannels) {
  std::array<std::int32_t, 32> f{};
  for (int c : onChannels) f[c - 1] = 1;
  return f;
}

}  // namespace

// ---------------------------------------------------------------- AccountSignalValue

// A whole number of periods of zeroCode + A sin: max A, min -A, mean 0 and RMS
// A / sqrt(2) in codes, then (d * 1.25 / 4^g - zero) / k in units.
TEST(AccountSignalValue, WholePeriodSineInPhysicalUnitsForEveryRange) {
  constexpr std::int32_t kPeriod = 400, kFrames = 4 * kPeriod, kZeroCode = 37;
  constexpr double kAmp = 2000.0, kSens = 2.5, kZeroMv = 10.0;
  Record rec(kFrames);
  for (std::int32_t f = 0; f < kFrames; ++f) {
    rec.at(f, 3) = static_cast<std::int16_t>(kZeroCode + std::lround(kAmp * std::sin(kTwoPi * f / kPeriod)));
  }
  for (std::int32_t g = 0; g <= 3; ++g) {
    std::array<float, 32> ku{}, zero{};
    std::array<std::int32_t, 32> gain{}, zc{};
    ku.fill(1.0f);
    ku[2] = static_cast<float>(kSens);
    zero[2] = static_cast<float>(kZeroMv);
    gain[2] = g;
    zc[2] = kZeroCode;
    float mx = 0, mn = 0;
    double mean = 0, rms = 0;
    ASSERT_EQ(AccountSignalValue(rec.data(), 3, 1, kFrames, 0, 0, ku.data(), zero.data(), gain.data(),
                                 zc.data(), &mx, &mn, &mean, &rms),
              0);
    const double step = 1.25 / std::pow(4.0, g);
    EXPECT_NEAR(mx, (kAmp * step - kZeroMv) / kSens, 1e-3) << g;
    EXPECT_NEAR(mn, (-kAmp * step - kZeroMv) / kSens, 1e-3) << g;
    EXPECT_NEAR(mean, -kZeroMv / kSens, 1e-9) << g;
    // Rounding the sine to codes moves the RMS by well under half a code.
    EXPECT_NEAR(rms, (kAmp / std::sqrt(2.0) * step - kZeroMv) / kSens, 0.3 * step / kSens) << g;
  }
}

TEST(AccountSignalValue, WindowRulesSwapAndGuards) {
  Record rec(1000);
  rec.at(49, 1) = 900;   // frame 50, outside the selection
  rec.at(149, 1) = 400;  // frame 150, inside it
  rec.at(179, 1) = -100;
  std::array<float, 32> ku{}, zero{};
  std::array<std::int32_t, 32> gain{}, zc{};
  ku.fill(1.25f);
  float mx = 0, mn = 0;
  double mean = 0, rms = 0;

  // The selection 101..200 lies after the view start: it is the window.
  AccountSignalValue(rec.data(), 1, 1, 1000, 101, 200, ku.data(), zero.data(), gain.data(), zc.data(), &mx,
                     &mn, &mean, &rms);
  EXPECT_FLOAT_EQ(mx, 400.0f);
  EXPECT_FLOAT_EQ(mn, -100.0f);
  EXPECT_DOUBLE_EQ(mean, 300.0 / 100.0);
  EXPECT_DOUBLE_EQ(rms, std::sqrt((400.0 * 400.0 + 100.0 * 100.0) / 100.0));

  // The window is the selection's part inside the view; a selection with no
  // frame in the view is no selection. Frame 50 holds 900, 150 400, 180 -100.
  const struct {
    std::int32_t viewBegin, viewEnd, selectBegin, selectEnd;
    float max, min;
    double mean;
  } windows[] = {
      {100, 1000, 20, 60, 400.0f, -100.0f, 300.0 / 901},  // before the view: the view
      {1, 100, 150, 160, 900.0f, 0.0f, 9.0},              // after the view: the view
      {1, 160, 20, 60, 900.0f, 0.0f, 900.0 / 41},         // inside, from frame 20 to 60
      {100, 1000, 20, 160, 400.0f, 0.0f, 400.0 / 61},     // across the view's start: 100..160
      {1, 160, 150, 400, 400.0f, 0.0f, 400.0 / 11},       // across the view's end: 150..160
      {150, 1000, 150, 179, 400.0f, 0.0f, 400.0 / 30},    // from the view's first frame: 150..179
      {1, 1000, 0, 0, 900.0f, -100.0f, 1200.0 / 1000},    // no selection
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(::testing::Message()
                 << w.viewBegin << ".." << w.viewEnd << " / " << w.selectBegin << ".." << w.selectEnd);
    AccountSignalValue(rec.data(), 1, w.viewBegin, w.viewEnd, w.selectBegin, w.selectEnd, ku.data(),
                       zero.data(), gain.data(), zc.data(), &mx, &mn, &mean, &rms);
    EXPECT_FLOAT_EQ(mx, w.max);
    EXPECT_FLOAT_EQ(mn, w.min);
    EXPECT_NEAR(mean, w.mean, 1e-9);
  }

  // A negative sensitivity still gives maximum >= minimum, and an RMS that
  // is a size.
  const double rmsCodes = std::sqrt((900.0 * 900.0 + 400.0 * 400.0 + 100.0 * 100.0) / 1000.0);
  ku[0] = -1.25f;
  AccountSignalValue(rec.data(), 1, 1, 1000, 0, 0, ku.data(), zero.data(), gain.data(), zc.data(), &mx, &mn,
                     &mean, &rms);
  EXPECT_FLOAT_EQ(mx, 100.0f);
  EXPECT_FLOAT_EQ(mn, -900.0f);
  EXPECT_DOUBLE_EQ(mean, -1200.0 / 1000.0);
  EXPECT_NEAR(rms, rmsCodes, 1e-9);

  // A sensitivity of 0 counts as 1 mV per unit: codes x 1.25.
  ku[0] = 0.0f;
  AccountSignalValue(rec.data(), 1, 1, 1000, 0, 0, ku.data(), zero.data(), gain.data(), zc.data(), &mx, &mn,
                     &mean, &rms);
  EXPECT_FLOAT_EQ(mx, 900.0f * 1.25f);
  EXPECT_FLOAT_EQ(mn, -100.0f * 1.25f);
  EXPECT_DOUBLE_EQ(mean, 1200.0 * 1.25 / 1000.0);
  EXPECT_NEAR(rms, rmsCodes * 1.25, 1e-9);

  // A view whose end lies before its start: the window is its first frame.
  ku[0] = 1.25f;
  AccountSignalValue(rec.data(), 1, 150, 100, 0, 0, ku.data(), zero.data(), gain.data(), zc.data(), &mx, &mn,
                     &mean, &rms);
  EXPECT_FLOAT_EQ(mx, 400.0f);
  EXPECT_FLOAT_EQ(mn, 400.0f);
  EXPECT_DOUBLE_EQ(mean, 400.0);
  EXPECT_TRUE(std::isfinite(rms));
}

// ---------------------------------------------------------------- AccountSignalMax

TEST(AccountSignalMax, DeviationMeanAndLastOfEnabledChannels) {
  Record rec(10);
  for (std::int32_t f = 0; f < 10; ++f) {
    rec.at(f, 1) = static_cast<std::int16_t>(100 + f);  // 100..109
    rec.at(f, 2) = static_cast<std::int16_t>(-50 * f);
  }
  const auto on = Flags({1, 2});
  std::array<std::int32_t, 32> zc{}, dev{}, last{};
  std::array<float, 32> mean{};
  zc[0] = 103;
  dev[2] = 77;  // channel 3 is off: kept
  ASSERT_EQ(AccountSignalMax(rec.data(), 2, 9, dev.data(), on.data(), zc.data(), mean.data(), last.data()),
            0);
  // Frames 2..9 hold 101..108: deviations from 103 reach 5; mean 104.5; last 108 - 103.
  EXPECT_EQ(dev[0], 5);
  EXPECT_FLOAT_EQ(mean[0], 104.5f);
  EXPECT_EQ(last[0], 5);
  EXPECT_EQ(dev[1], 400);
  EXPECT_FLOAT_EQ(mean[1], -225.0f);
  EXPECT_EQ(last[1], -400);
  EXPECT_EQ(dev[2], 77);

  // last < first: an empty range gives 0.
  AccountSignalMax(rec.data(), 5, 4, dev.data(), on.data(), zc.data(), mean.data(), last.data());
  EXPECT_EQ(dev[0], 0);
  EXPECT_EQ(mean[0], 0.0f);
  EXPECT_EQ(last[0], 0);
}

TEST(AccountSignalMax, ALongRangeInSharesGivesTheWholeRangesValues) {
  // 300,001 frames (five shares of 65,536 and a part): full-scale codes on
  // channel 1 whose sum passes 32 bits in every share, and one outlying code
  // on channel 2 at the places a share begins or ends, the range starting
  // at the first frame or later.
  constexpr std::int32_t kFrames = 300001;
  Record rec(kFrames);
  rec.fill(1, 32767);
  const auto on = Flags({1, 2});
  struct Case {
    std::int32_t first;
    std::int32_t peak;  // 0-based frame of channel 2's one code
  };
  for (const Case c : {Case{1, 0}, Case{1, 65535}, Case{1, 65536}, Case{3, 196610}, Case{3, kFrames - 1}}) {
    rec.at(c.peak, 2) = -20000;
    std::array<std::int32_t, 32> zc{}, dev{}, last{};
    std::array<float, 32> mean{};
    zc[1] = 7;
    ASSERT_EQ(AccountSignalMax(rec.data(), c.first, kFrames, dev.data(), on.data(), zc.data(), mean.data(),
                               last.data()),
              0);
    const double count = kFrames - c.first + 1;
    EXPECT_EQ(dev[0], 32767) << c.peak;
    EXPECT_FLOAT_EQ(mean[0], 32767.0f) << c.peak;
    EXPECT_EQ(dev[1], 20007) << c.peak;
    EXPECT_FLOAT_EQ(mean[1], static_cast<float>(-20000.0 / count)) << c.peak;
    EXPECT_EQ(last[1], c.peak == kFrames - 1 ? -20007 : -7) << c.peak;
    rec.at(c.peak, 2) = 0;
  }
}

namespace {

// The record's channels on as the file stores them (each one's codes
// little-endian, one channel after another), cut into stretches of
// `stretch` frames: each stretch's runs through AccountCodeRunExtremes, then
// AccountSignalMaxOfExtremes over frames 1..frames.
void SignalMaxOfRuns(const Record& rec, std::int32_t stretch, const std::array<std::int32_t, 32>& on,
                     const std::array<std::int32_t, 32>& zc, std::array<std::int32_t, 32>& dev,
                     std::array<float, 32>& mean, std::array<std::int32_t, 32>& last) {
  std::vector<std::int32_t> channels;
  for (int c = 1; c <= 32; ++c)
    if (on[c - 1] == 1) channels.push_back(c);
  const std::int32_t stretches = (rec.frames + stretch - 1) / stretch;
  std::vector<std::int16_t> hi(32 * static_cast<std::size_t>(stretches)), lo(hi.size());
  std::vector<std::int64_t> sums(hi.size());
  for (std::int32_t s = 0; s < stretches; ++s) {
    const std::int32_t first = s * stretch, n = std::min(stretch, rec.frames - first);
    std::vector<std::uint8_t> runs;
    for (const std::int32_t c : channels)
      for (std::int32_t f = first; f < first + n; ++f) {
        const auto code = static_cast<std::uint16_t>(rec.codes[static_cast<std::size_t>(f) * 32 + (c - 1)]);
        runs.push_back(static_cast<std::uint8_t>(code & 0xFF));
        runs.push_back(static_cast<std::uint8_t>(code >> 8));
      }
    const std::size_t at = 32 * static_cast<std::size_t>(s);
    ASSERT_EQ(AccountCodeRunExtremes(runs.data(), n, static_cast<std::int32_t>(channels.size()),
                                     2 * std::int64_t{n}, channels.data(), hi.data() + at, lo.data() + at,
                                     sums.data() + at),
              0);
  }
  const std::int16_t* lastFrame = rec.data() + static_cast<std::size_t>(rec.frames - 1) * 32;
  ASSERT_EQ(AccountSignalMaxOfExtremes(rec.frames, stretches, hi.data(), lo.data(), sums.data(), lastFrame,
                                       dev.data(), on.data(), zc.data(), mean.data(), last.data()),
            0);
}

}  // namespace

TEST(AccountSignalMax, LongRecordsOfFullScaleCodes) {
  // 100,000 frames of the largest code on channel 1 and the smallest on
  // channel 2 (sums far beyond 32 bits), one frame apart on channel 3.
  // Zero codes near 0 and far outside the code range give the same kind of
  // answer: |code - zero| and the mean of the codes, over the frame-major
  // record and gathered from its channel-major runs (AccountCodeRunExtremes
  // and AccountSignalMaxOfExtremes) alike.
  Record rec(100000);
  rec.fill(1, 32767);
  rec.fill(2, -32768);
  rec.at(54321, 3) = -32768;
  const auto on = Flags({1, 2, 3});
  for (const bool runs : {false, true})
    for (const std::int32_t zero : {0, -5, 3000000, -2000000000}) {
      SCOPED_TRACE(runs ? "run by run" : "whole record");
      std::array<std::int32_t, 32> zc{}, dev{}, last{};
      std::array<float, 32> mean{};
      zc.fill(zero);
      if (runs)
        SignalMaxOfRuns(rec, 65536, on, zc, dev, mean, last);
      else
        ASSERT_EQ(AccountSignalMax(rec.data(), 1, 100000, dev.data(), on.data(), zc.data(), mean.data(),
                                   last.data()),
                  0);
      const std::int64_t z = zero;
      EXPECT_EQ(dev[0], std::min<std::int64_t>(std::llabs(32767 - z), INT32_MAX)) << zero;
      EXPECT_EQ(dev[1], std::min<std::int64_t>(std::llabs(-32768 - z), INT32_MAX)) << zero;
      EXPECT_EQ(dev[2], std::min<std::int64_t>(std::max(std::llabs(-32768 - z), std::llabs(z)), INT32_MAX))
          << zero;
      EXPECT_FLOAT_EQ(mean[0], 32767.0f);
      EXPECT_FLOAT_EQ(mean[1], -32768.0f);
      EXPECT_FLOAT_EQ(mean[2], -0.32768f);
      EXPECT_EQ(last[0],
                static_cast<std::int32_t>(std::clamp<std::int64_t>(32767 - z, INT32_MIN, INT32_MAX)));
    }
}

TEST(AccountSignalMaxOfExtremes, ARecordGatheredRunByRunGivesTheWholeRecordsValues) {
  // The hand-worked record of the first case, in stretches that end on its
  // last frame or before (full-scale codes: LongRecordsOfFullScaleCodes).
  Record small(10);
  for (std::int32_t f = 0; f < 10; ++f) {
    small.at(f, 1) = static_cast<std::int16_t>(100 + f);  // 100..109
    small.at(f, 2) = static_cast<std::int16_t>(-50 * f);
  }
  for (const std::int32_t stretch : {1, 3, 10, 64}) {
    std::array<std::int32_t, 32> zc{}, dev{}, last{};
    std::array<float, 32> mean{};
    zc[0] = 103;
    dev[2] = 77;  // channel 3 is off: kept
    SignalMaxOfRuns(small, stretch, Flags({1, 2}), zc, dev, mean, last);
    EXPECT_EQ(dev[0], 6) << stretch;  // 109 - 103
    EXPECT_FLOAT_EQ(mean[0], 104.5f) << stretch;
    EXPECT_EQ(last[0], 6) << stretch;
    EXPECT_EQ(dev[1], 450) << stretch;
    EXPECT_FLOAT_EQ(mean[1], -225.0f) << stretch;
    EXPECT_EQ(last[1], -450) << stretch;
    EXPECT_EQ(dev[2], 77) << stretch;
  }

  // No frames: the channels on get 0, as an empty range does.
  std::array<std::int32_t, 32> zc{}, dev{}, last{};
  std::array<float, 32> mean{};
  dev.fill(9);
  const auto on = Flags({4});
  ASSERT_EQ(AccountSignalMaxOfExtremes(0, 0, nullptr, nullptr, nullptr, nullptr, dev.data(), on.data(),
                                       zc.data(), mean.data(), last.data()),
            0);
  EXPECT_EQ(dev[3], 0);
  EXPECT_EQ(dev[0], 9);
}

// ---------------------------------------------------------------- AccountChannelConnect

TEST(AccountChannelConnect, ThresholdFirstFrameAndSwitchedOffChannels) {
  Record rec(100);
  rec.fill(1, -8000);  // disconnected
  rec.fill(2, -8000);
  rec.at(50, 2) = -7999;  // one code at -7999: connected
  rec.fill(3, -8192);
  rec.at(0, 3) = 5000;  // the first frame is not examined
  rec.fill(4, -8000);   // switched off
  rec.fill(5, -8000);   // flag 2: counts as off
  std::array<std::int32_t, 32> on = Flags({1, 2, 3});
  on[4] = 2;
  on[5] = -1;
  std::array<std::int32_t, 32> disc{};
  disc.fill(1);  // stale values from an earlier call
  EXPECT_EQ(AccountChannelConnect(100, rec.data(), on.data(), disc.data()), 1);
  EXPECT_EQ(disc[0], 1);
  EXPECT_EQ(disc[1], 0);
  EXPECT_EQ(disc[2], 1);
  for (int c = 3; c < 32; ++c) EXPECT_EQ(disc[c], 0) << "channel " << c + 1;

  // Nothing disconnected: result 0.
  const auto onlyTwo = Flags({2});
  EXPECT_EQ(AccountChannelConnect(100, rec.data(), onlyTwo.data(), disc.data()), 0);
}

// Only frames 2..N are examined: a one-frame record has no code that shows a
// sensor, so every enabled channel is marked (and only those).
TEST(AccountChannelConnect, OneFrameMarksEveryEnabledChannel) {
  Record rec(4);
  rec.fill(1, 0);
  rec.fill(2, 1000);
  const auto on = Flags({1, 2});
  for (std::int32_t frames : {0, 1}) {
    std::array<std::int32_t, 32> disc{};
    EXPECT_EQ(AccountChannelConnect(frames, rec.data(), on.data(), disc.data()), 1) << frames;
    EXPECT_EQ(disc[0], 1);
    EXPECT_EQ(disc[1], 1);
    for (int c = 2; c < 32; ++c) EXPECT_EQ(disc[c], 0) << "channel " << c + 1;
  }
}

// ---------------------------------------------------------------- ControlClearance

TEST(ControlClearance, GapBandsOverloadAndPhaseMarker) {
  Record rec(20);
  std::array<std::int32_t, 32> types{};
  for (std::int32_t f = 0; f < 20; ++f) {
    rec.at(f, 1) = static_cast<std::int16_t>(3700 + 5 * f);  // 4625..4743 mV: touch
    rec.at(f, 2) = static_cast<std::int16_t>(3000 + f);      // 3750 mV: neither
    rec.at(f, 3) = static_cast<std::int16_t>(100 + f);       // 125 mV: out of range
    rec.at(f, 4) = static_cast<std::int16_t>(f - 1);         // lo = -1.25 -> -1 mV: range flag 0
  }
  rec.at(7, 2) = 8000;  // 10,000 mV: touch flag 0 and overload
  rec.fill(5, 8191);    // phase marker: never an overload
  types[4] = 3;
  const auto on = Flags({1, 2, 3, 4, 5});
  std::array<std::int32_t, 32> high{}, low{};
  high.fill(77);
  low.fill(77);
  EXPECT_EQ(ControlClearance(20, rec.data(), on.data(), types.data(), high.data(), low.data()), 1);
  EXPECT_EQ(high[0], 1);
  EXPECT_EQ(low[0], 77);  // lo above 500 mV: not written
  EXPECT_EQ(high[1], 0);
  EXPECT_EQ(low[1], 77);
  EXPECT_EQ(high[2], 77);  // hi below 4500 mV: not written
  EXPECT_EQ(low[2], 1);
  EXPECT_EQ(low[3], 0);
  EXPECT_EQ(high[4], 77);  // not a runout channel: not written
  // Switched-off channels are cleared, never flagged.
  EXPECT_EQ(high[10], 0);
  EXPECT_EQ(low[10], 0);

  // Without the overloaded runout channel, only the phase marker holds 8191.
  rec.at(7, 2) = 3000;
  EXPECT_EQ(ControlClearance(20, rec.data(), on.data(), types.data(), high.data(), low.data()), 0);

  // A switched-off channel at full scale is not an overload.
  rec.fill(6, 8191);
  EXPECT_EQ(ControlClearance(20, rec.data(), on.data(), types.data(), high.data(), low.data()), 0);
  // Exactly 4500 mV (3600 codes) is not above the touch threshold.
  Record edge(2);
  edge.fill(1, 3600);
  high.fill(77);
  ControlClearance(2, edge.data(), Flags({1}).data(), types.data(), high.data(), low.data());
  EXPECT_EQ(high[0], 77);
}

TEST(ControlClearance, ExtremesAnywhereInALongRecordCount) {
  // A record of several runs of 65,536 frames and a part of one (the check
  // shares them out): each extreme lies in a run of its own, the first,
  // a middle one or the last part, and counts as in a short record.
  constexpr std::int32_t kRun = 65536;
  constexpr std::int32_t kFrames = 3 * kRun + 5;
  std::array<std::int32_t, 32> types{};
  const auto on = Flags({1, 2, 3});
  for (const std::int32_t frame : {0, kRun - 1, kRun + 77, kFrames - 1}) {
    SCOPED_TRACE(frame);
    Record rec(kFrames);
    rec.fill(1, 3000);  // 3750 mV: neither flag
    rec.fill(2, 3000);
    rec.fill(3, 3000);
    rec.at(frame, 1) = 3700;  // 4625 mV: touch
    rec.at(frame, 2) = 100;   // 125 mV: out of range
    rec.at(frame, 3) = 8000;  // overload
    std::array<std::int32_t, 32> high{}, low{};
    high.fill(77);
    low.fill(77);
    EXPECT_EQ(ControlClearance(kFrames, rec.data(), on.data(), types.data(), high.data(), low.data()), 1);
    EXPECT_EQ(high[0], 1);
    EXPECT_EQ(low[1], 1);
    EXPECT_EQ(high[1], 77);
  }
}

// ---------------------------------------------------------------- AccountProbe

namespace {

// The spectrum arrays of a record of n frames of A cos(2 pi k t / n - phi)
// codes, from the definition of the DFT (lines 0..n-1), with the amplitude
// spectrum as single-sided amplitudes (element i = line i + 1).
struct Spectrum {
  std::vector<double> re, im, amp;
};
Spectrum CosineSpectrum(std::int32_t n, std::int32_t line, double a, double phiDeg) {
  Spectrum s;
  s.re.assign(n, 0.0);
  s.im.assign(n, 0.0);
  s.amp.assign(n / 2, 0.0);
  const double phi = phiDeg * kTwoPi / 360.0;
  for (std::int32_t k = line - 1; k <= line + 1; ++k) {
    std::complex<double> x = 0.0;
    for (std::int32_t t = 0; t < n; ++t) {
      const double v = a * std::cos(kTwoPi * line * t / n - phi);
      x += v * std::polar(1.0, -kTwoPi * k * t / n);
    }
    s.re[k] = x.real();
    s.im[k] = x.imag();
    s.amp[k - 1] = std::abs(x) * 2.0 / n;
  }
  return s;
}

struct ProbeCall {
  std::array<float, 65> amp{};
  std::array<std::int32_t, 65> phase{};
  std::vector<float> probes = std::vector<float>(32 * 64, -1.0f);
  std::vector<float> found = std::vector<float>(32 * 64, 0.0f);
  std::array<std::int32_t, 32> types{};
  std::array<std::int32_t, 32> gains{};
  int run(std::int32_t channel, std::int32_t lines, double rot, double step, const Spectrum& s,
          std::int32_t revolutions = -1) {
    return AccountProbe(channel, lines, amp.data(), phase.data(), probes.data(), found.data(), types.data(),
                        gains.data(), rot, step, s.amp.data(), s.re.data(), s.im.data(), revolutions);
  }
};

}  // namespace

// The phase of cos(wt - phi) is phi, for every quadrant.
TEST(AccountProbe, AmplitudeAndPhaseOfShiftedCosine) {
  for (double phi : {0.0, 30.0, 90.0, 135.0, 200.0, 300.0}) {
    const Spectrum s = CosineSpectrum(256, 10, 500.0, phi);
    ProbeCall p;
    p.types[1] = 1;  // vibration displacement
    ASSERT_EQ(p.run(2, 128, 10.0, 1.0, s), 0);
    EXPECT_NEAR(p.amp[0], 500.0, 1e-3) << phi;
    EXPECT_EQ(p.phase[0], static_cast<int>(phi)) << phi;
  }
}

TEST(AccountProbe, SearchBandProbesGainAndTypes) {
  // Rotation at 10 Hz, step 1 Hz: k = 10, h = 5, entries 4..14 searched.
  Spectrum s;
  s.re.assign(256, 0.0);
  s.im.assign(256, 0.0);
  s.amp.assign(128, 0.0);
  s.amp[3] = 900.0;  // entry 3: just outside
  s.amp[14] = 40.0;  // entry 14 (line 15): inside
  s.re[15] = -1.0;   // phase 180
  s.amp[40] = 12.0;  // probe at 40 Hz: entries 34..44, two equal peaks
  s.amp[42] = 12.0;
  s.re[41] = 0.0;
  s.im[41] = -1.0;  // line 41: phase 90
  s.amp[70] = 1.0;  // probe at 70 Hz: peak of exactly 1.0
  ProbeCall p;
  p.types[0] = 0;
  p.gains[0] = 1;
  p.probes[0] = 40.0f;
  p.probes[1] = 70.0f;
  p.probes[2] = 0.5f;  // k = 0: skipped
  p.phase.fill(5);
  ASSERT_EQ(p.run(1, 128, 10.0, 1.0, s), 0);
  EXPECT_FLOAT_EQ(p.amp[0], 40.0f / 4.0f);  // divided by 4^1
  EXPECT_EQ(p.phase[0], 180);
  EXPECT_FLOAT_EQ(p.amp[1], 12.0f / 4.0f);
  EXPECT_FLOAT_EQ(p.found[0], 41.0f);  // the first of equal peaks: entry 40, line 41
  EXPECT_EQ(p.phase[1], 90);
  EXPECT_FLOAT_EQ(p.amp[2], 1.0f / 4.0f);
  EXPECT_FLOAT_EQ(p.found[1], 70.0f);  // peak not above 1.0: the probe frequency stays
  EXPECT_EQ(p.phase[2], 0);
  EXPECT_EQ(p.amp[3], 0.0f);
  EXPECT_EQ(p.phase[64], 0);  // every phase was cleared

  // A strain channel (type 2) gets no peak at all.
  p.types[0] = 2;
  p.run(1, 128, 10.0, 1.0, s);
  for (float a : p.amp) EXPECT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(p.found[0], 40.0f);

  // A frequency step of 0 locates nothing.
  p.types[0] = 0;
  p.run(1, 128, 10.0, 0.0, s);
  for (float a : p.amp) EXPECT_EQ(a, 0.0f);
}
