// FFT filters and conversion on sums of cosines at exact spectral lines:
// what each filter keeps and what it removes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr int kCh = 32;

struct Tone {
  double amplitude;
  double line;  // cycles over the record
  double phase = 0.0;
};

// Value of a sum of cosines (plus a constant) at frame t of n.
double ToneValue(double constant, const std::vector<Tone>& tones, int t, int n) {
  double v = constant;
  for (const auto& tone : tones) v += tone.amplitude * std::cos(2.0 * M_PI * tone.line * t / n + tone.phase);
  return v;
}

struct Record {
  int n;
  std::vector<std::int16_t> s;
  std::vector<double> re, im;
  std::int32_t on[32] = {};
  std::int32_t types[32] = {};
  std::vector<float> filters = std::vector<float>(128, -1.0f);
  explicit Record(int frames) : n(frames), s(frames * kCh, 0), re(frames), im(frames) {}
  void Put(int ch, double constant, const std::vector<Tone>& tones) {
    for (int t = 0; t < n; ++t)
      s[t * kCh + ch - 1] = static_cast<std::int16_t>(std::lround(ToneValue(constant, tones, t, n)));
  }
  // Largest |code - expected| over the channel. The input codes are rounded
  // (0.5) and the output truncated (1), so 2 codes is the tolerance.
  int Deviation(int ch, double constant, const std::vector<Tone>& tones) const {
    double worst = 0;
    for (int t = 0; t < n; ++t)
      worst = std::max(worst, std::fabs(s[t * kCh + ch - 1] - ToneValue(constant, tones, t, n)));
    return static_cast<int>(std::ceil(worst));
  }
};

const std::vector<Tone> kTones = {{500, 5}, {300, 60}, {200, 200}};

TEST(AccountFilter, EachValueKeepsAndRemovesItsLines) {
  // 1024 frames at 1024 Hz: one line per Hz.
  struct Case {
    float values[4];
    std::vector<Tone> kept;
  } cases[] = {
      {{10, -1, -1, -1}, {{300, 60}, {200, 200}}},  // lower cut: lines 1..11 go
      {{-1, 100, -1, -1}, {{500, 5}, {300, 60}}},   // upper cut: lines 102..511 go
      {{-1, -1, 60, -1}, {{500, 5}, {200, 200}}},   // notch: lines 57..62 go
      {{-1, -1, -1, 60}, {{300, 60}}},              // single line 60 (and the constant)
      {{10, 100, -1, 60}, {{300, 60}}},             // the single line overrides the others
      {{-1, 150, 60, -1}, {{500, 5}}},              // two values together
  };
  for (const auto& c : cases) {
    Record r(1024);
    r.on[0] = 1;
    r.Put(1, 1000, kTones);
    for (int k = 0; k < 4; ++k) r.filters[k] = c.values[k];
    EXPECT_EQ(
        AccountFilter(r.on, r.filters.data(), r.re.data(), r.im.data(), r.s.data(), 1024, 1024, 1 << 20), 0);
    EXPECT_LE(r.Deviation(1, 1000, c.kept), 2)
        << c.values[0] << " " << c.values[1] << " " << c.values[2] << " " << c.values[3];
  }
}

TEST(AccountFilter, NotchEdgesFollowFivePercent) {
  // Notch at 50 Hz removes lines 47..51: 46 and 52 stay.
  Record r(1024);
  r.on[0] = 1;
  r.Put(1, 0, {{300, 46}, {300, 47}, {300, 51}, {300, 52}});
  r.filters[2] = 50;
  AccountFilter(r.on, r.filters.data(), r.re.data(), r.im.data(), r.s.data(), 1024, 1024, 1024);
  EXPECT_LE(r.Deviation(1, 0, {{300, 46}, {300, 52}}), 2);
}

TEST(AccountFilter, UnsetDisabledAndConstantChannelsKeepTheirCodes) {
  Record r(1024);
  r.on[0] = 1;  // all four values -1: untouched, even its odd codes
  r.on[1] = 2;  // only the value 1 enables
  r.on[2] = 1;  // constant channel
  for (int t = 0; t < 1024; ++t) {
    r.s[t * kCh + 0] = static_cast<std::int16_t>((t * 7919) % 2001 - 1000);
    r.s[t * kCh + 1] = static_cast<std::int16_t>(t);
    r.s[t * kCh + 2] = -321;
  }
  for (int k = 4; k < 12; ++k) r.filters[k] = 30;  // channels 2 and 3
  const auto before = r.s;
  AccountFilter(r.on, r.filters.data(), r.re.data(), r.im.data(), r.s.data(), 1024, 1024, 1024);
  for (int t = 0; t < 1024; ++t) {
    EXPECT_EQ(r.s[t * kCh + 0], before[t * kCh + 0]);
    EXPECT_EQ(r.s[t * kCh + 1], before[t * kCh + 1]);
    EXPECT_EQ(r.s[t * kCh + 2], -321);
  }
}

TEST(AccountFilter, RecordOfAnyLengthIsFilteredToItsLastFrame) {
  // 1000 frames are filtered in windows of 512 ([0, 512), and [488, 1000)
  // for the frames from 512 on); a tone of 64 cycles per 512 frames is whole
  // in both and goes entirely.
  Record r(1000);
  r.on[4] = 1;
  for (int t = 0; t < 1000; ++t)
    r.s[t * kCh + 4] = static_cast<std::int16_t>(std::lround(100 + 50 * std::cos(2 * M_PI * 64 * t / 512.0)));
  r.filters[4 * 4 + 1] = 30;  // upper cut at 30 Hz with 512 Hz
  AccountFilter(r.on, r.filters.data(), r.re.data(), r.im.data(), r.s.data(), 1000, 512, 1 << 20);
  for (int t = 0; t < 1000; ++t) EXPECT_NEAR(r.s[t * kCh + 4], 100, 1) << t;
  // No sampling rate: nothing is filtered.
  Record z(1024);
  z.on[0] = 1;
  z.Put(1, 0, kTones);
  z.filters[1] = 100;
  const auto before = z.s;
  AccountFilter(z.on, z.filters.data(), z.re.data(), z.im.data(), z.s.data(), 1024, 0, 1024);
  EXPECT_EQ(z.s, before);
}

TEST(FilterSensorBienie, KeepsZeroToTwentyHertzOfEnabledRunoutChannels) {
  Record r(1024);
  const std::vector<Tone> tones = {{500, 5}, {400, 19}, {300, 20}, {200, 300}};
  r.on[0] = 1;  // runout: filtered
  r.on[1] = 1;  // displacement: kept
  r.on[2] = 0;  // runout, disabled: kept
  r.types[1] = 1;
  for (int ch = 1; ch <= 3; ++ch) r.Put(ch, 700, tones);
  FilterSensorBienie(r.on, r.types, 1024, r.re.data(), r.im.data(), r.s.data(), 1024);
  EXPECT_LE(r.Deviation(1, 700, {{500, 5}, {400, 19}}), 2);  // lines 0..19 stay
  EXPECT_LE(r.Deviation(2, 700, tones), 2);
  EXPECT_LE(r.Deviation(3, 700, tones), 2);
}

TEST(ConvertSignal, IntegratesAndDifferentiatesCosines) {
  // 1024 frames at 1024 Hz; a tone at line 256 (f = 256 Hz) has the exact
  // codes A, 0, -A, 0, so no rounding noise is amplified; w = 2 pi 256 / 1000.
  const double w = 2 * M_PI * 256 / 1000.0;
  struct Case {
    int mode;
    double amplitude;  // of the input cosine
    Tone expect;       // the output tone
  } cases[] = {
      {0, 1000, {1000, 256}},
      {1, 1000, {1000 / w, 256, -M_PI / 2}},  // integral of cos is sin / w
      {-1, 1000, {1000 * w, 256, M_PI / 2}},  // derivative of cos is -w sin
      {2, 1000, {-1000 * w * w, 256}},
      {-2, 10000, {-10000 / (w * w), 256}},
      {5, 1000, {1000, 256}},  // not a mode: unchanged
  };
  for (const auto& c : cases) {
    Record r(1024);
    r.Put(7, 50, {{c.amplitude, 256}});
    r.Put(8, 50, {{c.amplitude, 256}});
    const auto before = r.s;
    ConvertSignal(7, 1024, r.s.data(), r.re.data(), r.im.data(), 1024, c.mode);
    EXPECT_LE(r.Deviation(7, 50, {c.expect}), 1) << c.mode;                           // the constant stays
    for (int t = 0; t < 1024; ++t) EXPECT_EQ(r.s[t * kCh + 7], before[t * kCh + 7]);  // channel 8 stays
  }
}

}  // namespace
