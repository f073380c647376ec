// Volume field: peak-to-peak values per revolution and over the mark window,
// and the frequency bands of a vibration-displacement channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Field {
  explicit Field(std::int32_t frames)
      : n(frames),
        codes(static_cast<std::size_t>(frames) * 32, 0),
        workRe(frames, 0.0),
        workIm(frames, 0.0),
        specRe(frames, 0.0),
        specIm(frames, 0.0) {
    ku.fill(1.25f);
    list.fill(-9.0);
    maxV.fill(-9);
    meanV.fill(-9);
  }
  void set(std::int32_t frame0, std::int16_t code) { codes[static_cast<std::size_t>(frame0) * 32] = code; }
  int run(std::int32_t type, std::int32_t viewBegin, std::int32_t viewEnd,
          std::vector<std::int32_t> marks = {}, double step = 1.0, std::int32_t lines = 0,
          std::int32_t fftSize = 0) {
    types[0] = type;
    return AccountVolumeField(1, ku.data(), gain.data(), types.data(), viewBegin, viewEnd, 0, 0, codes.data(),
                              maxV.data(), meanV.data(), &sko, n, workRe.data(), workIm.data(), specRe.data(),
                              specIm.data(), step, lines, 0.0, fftSize,
                              static_cast<std::int32_t>(marks.size()), marks.empty() ? nullptr : marks.data(),
                              list.data());
  }
  std::int32_t n;
  std::vector<std::int16_t> codes;
  std::vector<double> workRe, workIm, specRe, specIm;
  std::array<float, 32> ku{};
  std::array<std::int32_t, 32> gain{}, types{};
  std::array<std::int32_t, 4> maxV{}, meanV{};
  std::array<double, 1002> list{};
  double sko = -9.0;
};

// A sine of +-500 codes with one period per 1,000 frames.
void Sine500(Field& fd) {
  for (std::int32_t f = 0; f < fd.n; ++f) {
    fd.set(f, static_cast<std::int16_t>(std::lround(500.0 * std::sin(kTwoPi * f / 1000.0))));
  }
}

}  // namespace

TEST(AccountVolumeField, RunoutWithoutMarksUsesTheWindow) {
  Field fd(4000);
  Sine500(fd);
  ASSERT_EQ(fd.run(0, 1, 4000), 0);
  EXPECT_EQ(fd.maxV[1], 1000);  // 1,000 codes x 1.25 mV / 1.25 mV per unit
  EXPECT_EQ(fd.meanV[1], 0);
  EXPECT_EQ(fd.sko, 0.0);
  EXPECT_EQ(fd.list[0], 0.0);
  EXPECT_EQ(fd.maxV[0], -9);  // index 0 is not a runout value
}

TEST(AccountVolumeField, RunoutPerRevolutionValuesWithMarks) {
  Field fd(4000);
  Sine500(fd);
  // Three marks 1,000 frames apart: two revolutions of one whole period each.
  ASSERT_EQ(fd.run(0, 1, 4000, {1000, 2000, 3000}), 0);
  EXPECT_EQ(fd.list[0], 2.0);
  EXPECT_DOUBLE_EQ(fd.list[1], 1000.0);
  EXPECT_DOUBLE_EQ(fd.list[2], 1000.0);
  EXPECT_EQ(fd.sko, 0.0);
  EXPECT_EQ(fd.maxV[1], 1000);
  EXPECT_EQ(fd.meanV[1], 1000);
  EXPECT_EQ(fd.list[3], -9.0);  // no spread entry for runout

  // Gain code 1 divides the code step by 4.
  fd.gain[0] = 1;
  fd.run(0, 1, 4000, {1000, 2000, 3000});
  EXPECT_DOUBLE_EQ(fd.list[1], 250.0);
  EXPECT_EQ(fd.maxV[1], 250);

  // A sensitivity of 0 has no unit: every value is 0, nothing is infinite.
  fd.ku[0] = 0.0f;
  fd.run(0, 1, 4000, {1000, 2000, 3000});
  EXPECT_EQ(fd.maxV[1], 0);
  EXPECT_EQ(fd.list[1], 0.0);
}

TEST(AccountVolumeField, VelocityAndAccelerationScaling) {
  Field fd(4000);
  Sine500(fd);
  fd.run(14, 1, 4000);
  EXPECT_EQ(fd.maxV[0], 353);  // 1,000 x 0.5 x 0.707 = 353.5
  EXPECT_EQ(fd.meanV[0], 353);
  fd.run(15, 1, 4000, {1000, 2000, 3000});
  EXPECT_EQ(fd.maxV[0], 500);
  EXPECT_EQ(fd.meanV[0], 500);  // per revolution: 1,000 x 0.5
  // Other types write nothing.
  fd.maxV.fill(-9);
  fd.run(2, 1, 4000);
  EXPECT_EQ(fd.maxV[0], -9);
}

// A displacement record whose spectrum holds only a 10 Hz line: the rebuilt
// band 2 (1..30 Hz) swings 2 x 400 codes, bands 1 and 3 stay flat.
TEST(AccountVolumeField, DisplacementBandsFromTheSpectrum) {
  // 4,096 frames at 512 Hz (a line step of 0.125 Hz, 8 s: long enough for
  // every band), a 5-Hz cosine of 400 codes: line 40.
  constexpr std::int32_t kN = 4096;
  Field fd(kN);
  for (std::int32_t f = 0; f < kN; ++f) {
    fd.set(f, static_cast<std::int16_t>(std::lround(400.0 * std::cos(kTwoPi * 40.0 * f / kN))));
  }
  // The spectrum as the FFT of that record leaves it: line 40 = 400 x N / 2.
  fd.specRe[40] = 400.0 * kN / 2;
  const std::vector<double> specRe = fd.specRe;
  ASSERT_EQ(fd.run(1, 1, kN, {}, 0.125, kN / 2, kN), 0);
  EXPECT_NEAR(fd.maxV[0], 800, 1);
  EXPECT_EQ(fd.meanV[0], fd.maxV[0]);  // one revolution
  EXPECT_LE(fd.maxV[1], 0.012 * 800);
  EXPECT_NEAR(fd.maxV[2], 800, 8);
  EXPECT_LE(fd.maxV[3], 0.012 * 800);
  EXPECT_EQ(fd.meanV[2], fd.maxV[2]);
  EXPECT_EQ(fd.list[0], 0.0);
  // The spectrum is only read; the work arrays get it back.
  EXPECT_EQ(fd.specRe, specRe);
  EXPECT_EQ(fd.workRe, specRe);

  // With marks: per-revolution list, its spread after the values, and the
  // band means. The spectrum is then the transform of the three
  // revolutions' 3,072 frames (6 s, a step of 1/6 Hz): 30 cycles, line 30
  // = 400 x 3,072 / 2. No revolution lies wholly inside the part read
  // (the span less 2.25 s at either end), so the mean is the maximum.
  fd.specRe[40] = 0.0;
  fd.specRe[30] = 400.0 * 3072 / 2;
  ASSERT_EQ(fd.run(1, 1, kN, {512, 1536, 2560, 3584}, 512.0 / 3072.0, kN / 2, kN), 0);
  EXPECT_EQ(fd.list[0], 3.0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(fd.list[i], 800.0, 2.0);
  EXPECT_NEAR(fd.list[4], fd.sko, 1e-12);
  EXPECT_LT(fd.sko, 1.0);
  EXPECT_NEAR(fd.meanV[2], 800, 8);
  EXPECT_EQ(fd.meanV[2], fd.maxV[2]);
  EXPECT_LE(fd.meanV[3], 0.012 * 800);
  // Views of 2 s and 0.5 s of the 8-s record: the record holds a cycle of
  // each band's lower edge, so every band has a value over every view.
  for (const std::int32_t frames : {1024, 256}) {
    ASSERT_EQ(fd.run(1, 1, frames, {}, 512.0 / frames, frames / 2, frames), 0);
    for (int b = 1; b <= 3; ++b) EXPECT_NE(fd.maxV[b], kelvora::kVolumeNoValue) << frames << " band " << b;
  }
}

// A line inside each band shows in that band only, the others holding no
// more than the declared leakage of 1.2 % (step 0.125 Hz over 4,096 frames
// at 512 Hz: 0.5 Hz, 10 Hz, 100 Hz).
TEST(AccountVolumeField, EachBandKeepsOnlyItsOwnLines) {
  constexpr std::int32_t kN = 4096;
  const struct {
    int line;  // 0.5 Hz, 10 Hz, 100 Hz
    int band;
  } cases[] = {{4, 1}, {80, 2}, {800, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Field fd(kN);
    for (std::int32_t f = 0; f < kN; ++f) {
      fd.set(f, static_cast<std::int16_t>(std::lround(400.0 * std::cos(kTwoPi * c.line * f / kN))));
    }
    fd.specRe[c.line] = 400.0 * kN / 2;
    ASSERT_EQ(fd.run(1, 1, kN, {}, 0.125, kN / 2, kN), 0);
    EXPECT_NEAR(fd.maxV[0], 800, 1);
    for (int b = 1; b <= 3; ++b) {
      if (b == c.band) {
        EXPECT_NEAR(fd.maxV[b], 800, 0.012 * 800) << "band " << b;
      } else {
        EXPECT_LE(fd.maxV[b], 0.012 * 800) << "band " << b;
      }
    }
  }
}

TEST(AccountVolumeField, MoreThanAThousandRevolutionsAreNotListed) {
  Field fd(12000);
  Sine500(fd);
  std::vector<std::int32_t> marks;
  for (std::int32_t m = 10; m <= 11000; m += 10) marks.push_back(m);  // 1,099 revolutions
  ASSERT_EQ(fd.run(1, 1, 12000, marks, 1.0, 6000, 8192), 0);
  EXPECT_EQ(fd.list[0], 0.0);
  EXPECT_EQ(fd.meanV[0], fd.maxV[0]);
  EXPECT_EQ(fd.sko, 0.0);
}

namespace {

// One case of the band table: a record of n frames at `rate` Hz, the view
// (frames from 1), the phase marks every `markEvery` frames from frame 1
// (none for 0) and the FFT block size.
struct BandCase {
  const char* name;
  std::int32_t n;
  std::int32_t rate;
  std::int32_t viewBegin;
  std::int32_t viewEnd;
  std::int32_t markEvery;
  std::int32_t fftSize = 1048576;
};

// The analysis window: from the first mark in [viewBegin, viewEnd) to the
// last in (viewBegin, viewEnd], the view itself without such a pair.
std::pair<std::int64_t, std::int64_t> WindowOf(const BandCase& c, const std::vector<std::int32_t>& marks) {
  std::int64_t first = -1, last = -1;
  for (const std::int32_t m : marks) {
    if (first < 0 && m >= c.viewBegin && m < c.viewEnd) first = m;
    if (m > c.viewBegin && m <= c.viewEnd) last = m;
  }
  if (first < 0 || last <= first) return {c.viewBegin, c.viewEnd};
  return {first, last};
}

}  // namespace

// Three sines of known peak-to-peak value, one in each band (3,000 near
// 0.5 Hz, 2,000 near 10 Hz, 4,000 near 40 Hz, each a whole number of
// cycles over the analysis window, whatever the FFT block), through the
// spectrum as the program
// takes it and the band values over the same window: the values are the
// sines' whatever the record's length, the window, the marks or the rate
// (a whole-file view decimated 1:8 runs at an eighth of the rate).
TEST(AccountVolumeField, BandValuesOfSinesOverEveryWindow) {
  constexpr std::int32_t kRate = 8192, kRev = 4096;  // 2 revolutions per second
  constexpr double kAmplitude[3] = {1500.0, 1000.0, 2000.0};
  constexpr double kHz[3] = {0.5, 10.0, 40.0};
  std::vector<BandCase> cases;
  for (const std::int32_t n : {65536, 524288, 1048576}) {
    for (const std::int32_t every : {0, kRev}) {
      cases.push_back({"whole", n, kRate, 1, n, every});
      cases.push_back({"half", n, kRate, 1, n / 2, every});
      cases.push_back({"quarter", n, kRate, n / 4 + 1, n / 2, every});
      cases.push_back({"odd", n, kRate, 1001, 1001 + 3 * (n / 8), every});
    }
    cases.push_back({"decimated 1:8", n, kRate / 8, 1, n, 0});
  }
  cases.push_back({"FFT block of N/8", 65536, kRate, 1, 65536, 0, 8192});
  std::vector<std::int16_t> codes;
  std::vector<double> re, im, reCopy, imCopy, amplitude, workRe, workIm;
  std::array<float, 32> ku{};
  ku.fill(1.25f);  // one unit per code
  std::array<std::int32_t, 32> gain{}, types{}, zero{};
  types[0] = 1;  // vibration displacement
  for (const BandCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", N = " << c.n << ", marks every " << c.markEvery);
    std::vector<std::int32_t> marks;
    for (std::int32_t m = 1; c.markEvery > 0 && m <= c.n; m += c.markEvery) marks.push_back(m);
    const auto [w0, w1] = WindowOf(c, marks);
    const double length = static_cast<double>(w1 - w0 + 1);
    codes.assign(static_cast<std::size_t>(c.n) * 32, 0);
    double cycles[3];
    for (int b = 0; b < 3; ++b) cycles[b] = std::round(kHz[b] * length / c.rate);
    for (std::int32_t f = 1; f <= c.n; ++f) {
      double x = 0.0;
      for (int b = 0; b < 3; ++b) x += kAmplitude[b] * std::sin(kTwoPi * cycles[b] * (f - w0) / length + 0.3);
      codes[static_cast<std::size_t>(f - 1) * 32] = static_cast<std::int16_t>(std::lround(x));
    }
    for (auto* v : {&re, &im, &reCopy, &imCopy, &amplitude, &workRe, &workIm}) v->assign(c.n, 0.0);
    double step = 0.0;
    std::int32_t lines = 0, maximum = 0;
    const auto markCount = static_cast<std::int32_t>(marks.size());
    const std::int32_t* markData = marks.empty() ? nullptr : marks.data();
    AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amplitude.data(), 0, 0, c.viewBegin,
                      c.viewEnd, 1048576, c.n, codes.data(), 1, zero.data(), types.data(), 1, c.fftSize,
                      &step, c.rate, &lines, &maximum, ku.data(), markCount, markData, 1, nullptr);
    std::array<std::int32_t, 4> maxV{}, meanV{};
    std::array<double, 1002> list{};
    double sko = 0.0;
    AccountVolumeField(1, ku.data(), gain.data(), types.data(), c.viewBegin, c.viewEnd, 0, 0, codes.data(),
                       maxV.data(), meanV.data(), &sko, c.n, workRe.data(), workIm.data(), reCopy.data(),
                       imCopy.data(), step, lines, 0.0, c.fftSize, markCount, markData, list.data());
    // A band has a value over a record of at least VolumeBandLeastSeconds;
    // the slow band's sine reads whole where the view holds a cycle of it,
    // and never more.
    const double seconds = static_cast<double>(c.n) / c.rate;
    for (int b = 1; b <= 3; ++b) {
      const double expected = 2.0 * kAmplitude[b - 1];
      if (seconds < VolumeBandLeastSeconds(b, c.rate) - 1e-9) {
        EXPECT_EQ(maxV[b], kelvora::kVolumeNoValue) << "band " << b;
        continue;
      }
      if (b == 1 && cycles[0] < 1.0) {
        EXPECT_LE(maxV[b], 1.015 * expected) << "band " << b;
      } else {
        EXPECT_NEAR(maxV[b], expected, 0.015 * expected) << "band " << b;
      }
      if (marks.empty()) {
        EXPECT_EQ(meanV[b], maxV[b]) << "band " << b;
      }
    }
  }
}
