// FFT, windows, amplitude spectrum, channel copy and the spectrum over the
// mark window, checked against direct evaluations and hand-worked values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr int kCh = 32;
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

// Direct evaluation of X[k] = sum_j x[j] e^(-+2 pi i j k / L) for the bins
// asked for, in long double, with the angle reduced exactly (j k mod L).
std::vector<std::complex<long double>> DirectDft(const std::vector<double>& re, const std::vector<double>& im,
                                                 std::size_t length, int direction,
                                                 const std::vector<std::size_t>& bins) {
  std::vector<std::complex<long double>> kernel(length);
  for (std::size_t t = 0; t < length; ++t) {
    const long double a = -direction * 2.0L * kPiL * static_cast<long double>(t) / length;
    kernel[t] = {std::cos(a), std::sin(a)};
  }
  std::vector<std::complex<long double>> out;
  for (std::size_t k : bins) {
    std::complex<long double> sum = 0;
    for (std::size_t j = 0; j < length; ++j)
      sum += std::complex<long double>(re[j], im[j]) * kernel[(j * k) % length];
    out.push_back(sum);
  }
  return out;
}

struct Complexes {
  std::vector<double> re, im;
};

Complexes RandomVector(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1000.0, 1000.0);
  Complexes c{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    c.re[i] = d(gen);
    c.im[i] = d(gen);
  }
  return c;
}

// Largest |FFT - direct| over the bins, relative to the largest magnitude.
double RelativeError(const Complexes& in, const Complexes& out, std::size_t length, int direction,
                     const std::vector<std::size_t>& bins) {
  const auto ref = DirectDft(in.re, in.im, length, direction, bins);
  long double largest = 0, err = 0;
  for (std::size_t b = 0; b < bins.size(); ++b) {
    largest = std::max(largest, std::abs(ref[b]));
    err = std::max(err, std::abs(ref[b] - std::complex<long double>(out.re[bins[b]], out.im[bins[b]])));
  }
  return static_cast<double>(err / largest);
}

TEST(Fft, ImpulseConstantAndHandWorkedVector) {
  std::vector<double> re(8, 0.0), im(8, 0.0);
  re[0] = 1.0;
  EXPECT_EQ(FFT(re.data(), im.data(), 8, 1, 8), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(re[i], 1.0, 1e-15);
    EXPECT_NEAR(im[i], 0.0, 1e-15);
  }
  std::fill(re.begin(), re.end(), 1.0);
  std::fill(im.begin(), im.end(), 0.0);
  FFT(re.data(), im.data(), 8, 1, 8);
  EXPECT_NEAR(re[0], 8.0, 1e-15);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(std::hypot(re[i], im[i]), 0.0, 1e-15);

  // x = 1, 2, 3, 4: X = 10, -2 + 2i, -2, -2 - 2i (kernel e^(-2 pi i jk/4)).
  std::vector<double> r4{1, 2, 3, 4}, i4(4, 0.0);
  FFT(r4.data(), i4.data(), 4, 1, 4);
  const double wantRe[] = {10, -2, -2, -2}, wantIm[] = {0, 2, 0, -2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r4[k], wantRe[k], 1e-14) << k;
    EXPECT_NEAR(i4[k], wantIm[k], 1e-14) << k;
  }
  // The inverse uses e^(+2 pi i jk/4) and no scaling: back to 4 x.
  FFT(r4.data(), i4.data(), 4, -1, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r4[k], 4.0 * (k + 1), 1e-14);
    EXPECT_NEAR(i4[k], 0.0, 1e-14);
  }
}

TEST(Fft, EveryPowerOfTwoUpTo4096MatchesTheDefinition) {
  for (std::size_t n = 2; n <= 4096; n *= 2) {
    for (int direction : {1, -1}) {
      const Complexes in = RandomVector(n, static_cast<unsigned>(n));
      Complexes out = in;
      FFT(out.re.data(), out.im.data(), static_cast<std::int32_t>(n), direction,
          static_cast<std::int32_t>(n));
      std::vector<std::size_t> bins(n);
      for (std::size_t k = 0; k < n; ++k) bins[k] = k;
      if (n > 512) bins = {0, 1, 2, 3, n / 4 - 1, n / 3, n / 2, n / 2 + 1, n - 2, n - 1, 12345 % n};
      EXPECT_LT(RelativeError(in, out, n, direction, bins), 1e-12) << n << " dir " << direction;
    }
  }
}

TEST(Fft, LargeRecordsMatchTheDefinitionOnSampledBins) {
  // 2^16 and 2^17 go through the cache-blocked passes and the blocked
  // reordering; 2^17 has an odd exponent (one radix-2 step).
  for (std::size_t n : {std::size_t{1} << 16, std::size_t{1} << 17}) {
    const Complexes in = RandomVector(n, 7);
    Complexes out = in;
    FFT(out.re.data(), out.im.data(), static_cast<std::int32_t>(n), 1, static_cast<std::int32_t>(n));
    std::vector<std::size_t> bins;
    std::mt19937 gen(3);
    for (int b = 0; b < 48; ++b) bins.push_back(gen() % n);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, n / 2, n - 1}) bins.push_back(k);
    EXPECT_LT(RelativeError(in, out, n, 1, bins), 1e-9) << n;
  }
}

TEST(Fft, ForwardThenInverseGivesLTimesTheInput) {
  for (std::size_t n : {std::size_t{1} << 11, std::size_t{1} << 14, std::size_t{1} << 15}) {
    const Complexes in = RandomVector(n, 11);
    Complexes x = in;
    FFT(x.re.data(), x.im.data(), static_cast<std::int32_t>(n), 1, static_cast<std::int32_t>(n));
    FFT(x.re.data(), x.im.data(), static_cast<std::int32_t>(n), -1, static_cast<std::int32_t>(n));
    double err = 0;
    for (std::size_t i = 0; i < n; ++i)
      err = std::max({err, std::fabs(x.re[i] - n * in.re[i]), std::fabs(x.im[i] - n * in.im[i])});
    EXPECT_LT(err, 1e-9 * 1000.0 * n) << n;
  }
}

TEST(Fft, LengthIsTheSmallerOfNAndMAndZeroChangesNothing) {
  const Complexes in = RandomVector(1024, 5);
  Complexes x = in;
  EXPECT_EQ(FFT(x.re.data(), x.im.data(), 1024, 1, 0), 0);
  EXPECT_EQ(x.re, in.re);
  EXPECT_EQ(x.im, in.im);

  FFT(x.re.data(), x.im.data(), 1024, 1, 512);
  std::vector<std::size_t> bins{0, 1, 100, 255, 256, 511};
  EXPECT_LT(RelativeError(in, x, 512, 1, bins), 1e-12);
  for (std::size_t i = 512; i < 1024; ++i) {
    EXPECT_EQ(x.re[i], in.re[i]);
    EXPECT_EQ(x.im[i], in.im[i]);
  }
  // A direction other than 1 or -1 changes nothing.
  Complexes y = in;
  FFT(y.re.data(), y.im.data(), 1024, 0, 1024);
  EXPECT_EQ(y.re, in.re);
}

TEST(Fft, LengthNotAPowerOfTwoTransformsTheLargestPowerOfTwoBelowIt) {
  const Complexes in = RandomVector(12, 9);
  Complexes x = in;
  FFT(x.re.data(), x.im.data(), 12, 1, 100);
  EXPECT_LT(RelativeError(in, x, 8, 1, {0, 1, 2, 3, 4, 5, 6, 7}), 1e-12);
  for (std::size_t i = 8; i < 12; ++i) EXPECT_EQ(x.re[i], in.re[i]);
}

// The any-length transform over exactly n points: seeded lengths of every
// kind (primes, odd, small factors, powers of two) against the definition,
// both directions; n = 1 is the identity; what it cannot take it refuses
// with the arrays as they were.
TEST(Fft, AnyLengthTransformsExactlyTheGivenPoints) {
  std::vector<std::size_t> lengths = {1, 2, 3, 5, 100, 1000, 1025, 2000, 3000, 4093, 4095, 4096};
  std::mt19937 gen(41);
  for (int i = 0; i < 8; ++i) lengths.push_back(64 + gen() % 4033);
  for (const std::size_t n : lengths)
    for (const int direction : {1, -1}) {
      const Complexes in = RandomVector(n + 3, static_cast<unsigned>(n));
      Complexes out = in;
      ASSERT_EQ(FFTAnyLength(out.re.data(), out.im.data(), static_cast<std::int32_t>(n), direction), 0) << n;
      std::vector<std::size_t> bins;
      for (std::size_t k = 0; k < n; k += std::max<std::size_t>(1, n / 37)) bins.push_back(k);
      bins.push_back(n - 1);
      EXPECT_LT(RelativeError(in, out, n, direction, bins), 1e-11) << n << " dir " << direction;
      for (std::size_t i = n; i < n + 3; ++i) {  // nothing past the n points
        EXPECT_EQ(out.re[i], in.re[i]);
        EXPECT_EQ(out.im[i], in.im[i]);
      }
    }
  const Complexes in = RandomVector(16, 2);
  for (const auto& [n, direction] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{16, 0}, std::pair{16, 2}}) {
    Complexes x = in;
    EXPECT_EQ(FFTAnyLength(x.re.data(), x.im.data(), n, direction), -1) << n << " " << direction;
    EXPECT_EQ(x.re, in.re);
    EXPECT_EQ(x.im, in.im);
  }
  Complexes x = in;
  EXPECT_EQ(FFTAnyLength(nullptr, x.im.data(), 16, 1), -1);
  EXPECT_EQ(x.im, in.im);
}

std::vector<std::int16_t> Frames(int n, std::int16_t code) {
  return std::vector<std::int16_t>(n * kCh, code);
}

TEST(Window, HannAndTriangleAndEndTapersAsWorkedByHand) {
  auto hann = Frames(8, 1000);
  FillBpfWindow(hann.data(), 8, 1);
  for (int c = 0; c < kCh; ++c) EXPECT_EQ(hann[c], 0);
  EXPECT_EQ(hann[4 * kCh + 7], 1000);  // x = 1/2: w = 1

  // Triangle, N = 8: 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25.
  auto tri = Frames(8, 1000);
  tri[3 * kCh + 5] = -999;
  FillBpfWindow(tri.data(), 8, 4);
  const int want[] = {0, 250, 500, 750, 1000, 750, 500, 250};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(tri[f * kCh + 31], want[f]) << f;
  EXPECT_EQ(tri[3 * kCh + 5], -749);  // truncated toward zero

  // End tapers, N = 25: frames 0, 1 and 24, 23 by 0 and 0.4, the rest kept.
  auto taper = Frames(25, 1000);
  FillBpfWindow(taper.data(), 25, 9);
  for (int f = 0; f < 25; ++f) {
    int expect = 1000;
    if (f == 0 || f == 24) expect = 0;
    if (f == 1 || f == 23) expect = 400;
    EXPECT_EQ(taper[f * kCh + 2], expect) << f;
  }
}

TEST(Window, OtherTypesAtTheirEndsAndCentres) {
  struct Case {
    int type;
    int atStart;  // code 30000 at frame 0 of N = 16
  } cases[] = {
      {2, 2301},  // 0.07672
      {3, 0},     // 0.42 - 0.5 + 0.08
      {5, 1},     // 0.00006
      {7, 0},     // 0.355768 - 0.487396 + 0.144232 - 0.012604
      {8, 10},    // 0.0003628
  };
  for (const auto& c : cases) {
    auto s = Frames(16, 30000);
    FillBpfWindow(s.data(), 16, c.type);
    EXPECT_EQ(s[0], c.atStart) << c.type;
    EXPECT_NEAR(s[8 * kCh], 30000, 1) << c.type;  // every one of these peaks at 1
  }
  // Types outside 1..9 change nothing.
  for (int type : {0, 10, -1}) {
    auto s = Frames(16, 1234);
    FillBpfWindow(s.data(), 16, type);
    EXPECT_EQ(s, Frames(16, 1234));
  }
}

TEST(Window, FlatTopProductsSaturateToTheCodeRange) {
  // Flat top at x = 1/2: 1 + 1.93 + 1.29 + 0.388 + 0.032 = 4.64.
  auto s = Frames(16, 0);
  s[8 * kCh + 0] = 30000;
  s[8 * kCh + 1] = -30000;
  s[8 * kCh + 2] = 1000;
  FillBpfWindow(s.data(), 16, 6);
  EXPECT_EQ(s[8 * kCh + 0], 32767);
  EXPECT_EQ(s[8 * kCh + 1], -32768);
  EXPECT_NEAR(s[8 * kCh + 2], 4640, 1);
}

// Forward FFT of a cosine of `amplitude` codes at line `line` of n points.
Complexes CosineSpectrum(int n, double amplitude, int line) {
  Complexes c{std::vector<double>(n), std::vector<double>(n, 0.0)};
  for (int t = 0; t < n; ++t) c.re[t] = amplitude * std::cos(2.0 * M_PI * line * t / n);
  FFT(c.re.data(), c.im.data(), n, 1, n);
  return c;
}

TEST(AmplitudeSpectrum, ScalingPerChannelType) {
  const Complexes x = CosineSpectrum(1024, 1000.0, 10);
  struct Case {
    int type;
    double expect;  // sensitivity 1.25: 1000 codes = 1000 units
  } cases[] = {{2, 1000.0}, {0, 2000.0}, {1, 2000.0}, {14, 707.0}, {15, 1000.0}};
  for (const auto& c : cases) {
    std::vector<double> amp(1024, -7.0);
    std::int32_t maximum = -1;
    AccountSpectr(x.re.data(), x.im.data(), amp.data(), 1024, 1.25f, c.type, &maximum, 1024);
    EXPECT_NEAR(amp[9], c.expect, 1e-9) << c.type;
    EXPECT_NEAR(amp[8], 0.0, 1e-9);
    EXPECT_NEAR(maximum, c.expect, 1.0);
    EXPECT_NE(amp[510], -7.0);  // 511 amplitudes written
    EXPECT_EQ(amp[511], -7.0);
  }
  // m below n: H = m / 2 lines; a sensitivity of 0 counts as 1.
  std::vector<double> amp(1024, -7.0);
  std::int32_t maximum = 0;
  AccountSpectr(x.re.data(), x.im.data(), amp.data(), 1024, 0.0f, 2, &maximum, 512);
  EXPECT_NE(amp[254], -7.0);
  EXPECT_EQ(amp[255], -7.0);
  EXPECT_TRUE(std::isfinite(amp[9]));
  EXPECT_NEAR(amp[9], 1000.0 * 1.25 * 2.0, 1e-6);  // K = 2 * 1.25 / 512, |X| = 512000
}

TEST(AmplitudeSpectrum, RealInputSpectrumGivesTheLinesOfTheComplexPath) {
  // Channel 3 of a record of 70,000 frames: a cosine of 1000 codes on line
  // 40 of a 4096-point block and noise. Blocks of 4 .. 65536 points from
  // frame 101, and blocks that start before frame 1 (those frames read as
  // 0), against CopyData, FFT and AccountSpectr.
  constexpr std::int32_t kFrames = 70000;
  std::vector<std::int16_t> signal(static_cast<std::size_t>(kFrames) * 32);
  std::mt19937 random(5);
  for (std::int32_t f = 0; f < kFrames; ++f)
    signal[static_cast<std::size_t>(f) * 32 + 2] =
        static_cast<std::int16_t>(std::lround(1000.0 * std::cos(2.0 * M_PI * 40.0 * f / 4096.0)) +
                                  static_cast<int>(random() % 201) - 100);
  const std::pair<std::int32_t, std::int32_t> blocks[] = {{4, 101},     {8, 101},  {64, 101}, {4096, 101},
                                                          {65536, 101}, {64, -20}, {8, -3}};
  for (const auto& [points, first] : blocks) {
    for (const int type : {1, 2, 14}) {
      std::vector<double> re(static_cast<std::size_t>(points)), im(static_cast<std::size_t>(points), 0.0);
      std::vector<double> expected(static_cast<std::size_t>(points / 2), -7.0);
      CopyData(re.data(), signal.data(), first, first + points - 1, 3);
      FFT(re.data(), im.data(), points, 1, points);
      std::int32_t expectedMax = -1;
      AccountSpectr(re.data(), im.data(), expected.data(), points, 0.8f, type, &expectedMax, points);

      std::vector<double> workRe(static_cast<std::size_t>(points / 2)), workIm(workRe.size());
      std::vector<double> amplitude(static_cast<std::size_t>(points / 2), -7.0);
      std::int32_t maximum = -1;
      AccountSpectrReal(signal.data(), first, points, 3, 0.8f, type, workRe.data(), workIm.data(),
                        amplitude.data(), &maximum);
      double largest = 0;
      for (double a : expected) largest = std::max(largest, a);
      for (std::size_t k = 0; k + 1 < amplitude.size(); ++k)
        ASSERT_NEAR(amplitude[k], expected[k], 1e-11 * largest)
            << points << " from " << first << " line " << k + 1;
      EXPECT_EQ(amplitude.back(), -7.0);  // lines 1 .. points / 2 - 1 only
      EXPECT_EQ(maximum, expectedMax) << points << " from " << first;
    }
  }
  // The cosine itself: 1000 codes at 0.8 mV a unit, displacement (peak to
  // peak): 2 * 1.25 * 1000 / 0.8 = 3125 on line 40.
  std::vector<double> workRe(2048), workIm(2048), amplitude(2048);
  std::int32_t maximum = 0;
  AccountSpectrReal(signal.data(), 1, 4096, 3, 0.8f, 1, workRe.data(), workIm.data(), amplitude.data(),
                    &maximum);
  EXPECT_NEAR(amplitude[39], 3125.0, 20.0);
  EXPECT_EQ(maximum, static_cast<std::int32_t>(amplitude[39]));
  // No power of two of at least 4, or no channel: nothing written.
  for (const auto& [points, channel] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 3}, {96, 3}, {64, 0}, {64, 33}}) {
    std::fill(amplitude.begin(), amplitude.end(), -7.0);
    maximum = -1;
    AccountSpectrReal(signal.data(), 1, points, channel, 1.0f, 1, workRe.data(), workIm.data(),
                      amplitude.data(), &maximum);
    EXPECT_EQ(amplitude[0], -7.0);
    EXPECT_EQ(maximum, 0);
  }
}

TEST(CopyData, CopiesOneChannelFromFirstToLast) {
  std::vector<std::int16_t> s(10 * kCh, 0);
  for (int f = 1; f <= 10; ++f) s[(f - 1) * kCh + 4] = static_cast<std::int16_t>(f * 11);
  std::vector<double> out(10, -1.0);
  CopyData(out.data(), s.data(), 3, 6, 5);
  EXPECT_EQ(out[0], 33.0);
  EXPECT_EQ(out[3], 66.0);
  EXPECT_EQ(out[4], -1.0);
  std::vector<double> none(4, -1.0);
  CopyData(none.data(), s.data(), 6, 3, 5);
  EXPECT_EQ(none[0], -1.0);
  // Frame 0 does not exist: it reads as 0 and frame 1 keeps its place.
  CopyData(none.data(), s.data(), 0, 1, 5);
  EXPECT_EQ(none[0], 0.0);
  EXPECT_EQ(none[1], 11.0);
}

// Arguments of AccountSpectrFull gathered for the tests.
struct FullCall {
  int n;
  std::vector<std::int16_t> signal;
  std::vector<double> re, im, reCopy, imCopy, amp;
  std::int32_t zero[32] = {};
  std::int32_t types[32] = {};
  float sens[32];
  std::vector<std::int32_t> marks;
  double step = -1.0;
  std::int32_t lines = -1, maximum = -1, revolutions = -2;
  explicit FullCall(int frames) : n(frames), signal(frames * kCh, 0) {
    const int room = std::max(frames, 1048576 / 2);
    re.assign(room, 0.0);
    im.assign(room, 0.0);
    reCopy.assign(room, 0.0);
    imCopy.assign(room, 0.0);
    amp.assign(room / 2, 0.0);
    for (float& v : sens) v = 1.25f;
    for (auto& t : types) t = 2;
  }
  void Run(int selB, int selE, int viewB, int viewE, int fft, bool compute, int channel = 1,
           bool removeMean = true) {
    AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amp.data(), selB, selE, viewB,
                      viewE, 1048576, n, signal.data(), channel, zero, types, removeMean ? 1 : 0, fft, &step,
                      10000, &lines, &maximum, sens, static_cast<std::int32_t>(marks.size()), marks.data(),
                      compute ? 1 : 0, &revolutions);
  }
  std::int16_t& At(int frameFrom1, int channel = 1) { return signal[(frameFrom1 - 1) * kCh + channel - 1]; }
};

TEST(SpectrumOverMarks, SpectrumIsTheRevolutionsBetweenTheMarksFrameForFrame) {
  FullCall call(10000);
  for (int f = 1; f <= 10000; ++f) call.At(f) = static_cast<std::int16_t>(1 + f % 7000);
  call.marks = {1000, 2000, 3000, 4000};
  call.Run(0, 0, 1, 10000, 4096, false);
  // Window [1000, 4000]: its three revolutions are frames 1000..3999, 3,000
  // of them, copied one for one (the ramp 1 + frame).
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 3000.0);
  EXPECT_EQ(call.lines, 1500);
  EXPECT_EQ(call.revolutions, 3);
  for (int i : {0, 1, 2000, 2999}) EXPECT_EQ(call.re[i], 1001.0 + i) << i;
  EXPECT_EQ(call.re[3000], 0.0);
  // A block shorter than the window takes the whole revolutions from its
  // first mark that it holds: with 2,048, two, frames 1000..2999; the zero
  // code stays the whole window's (the mean of 1 + f over frames
  // 1,001..4,001).
  call.Run(0, 0, 1, 10000, 2048, false);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 2000.0);
  EXPECT_EQ(call.lines, 1000);
  EXPECT_EQ(call.revolutions, 2);
  EXPECT_EQ(call.zero[0], 2502);
  for (int i : {0, 1024, 1999}) EXPECT_EQ(call.re[i], 1001.0 + i) << i;
  EXPECT_EQ(call.re[2000], 0.0);
  // 512 holds not one revolution (1,000 frames): the window's first 512
  // frames, and no revolution to go by.
  call.Run(0, 0, 1, 10000, 512, false);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 512.0);
  EXPECT_EQ(call.lines, 256);
  EXPECT_EQ(call.revolutions, 0);
  // With the selection 1500..3500 the window is [2000, 3000].
  call.Run(1500, 3500, 1, 10000, 4096, false);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 1000.0);
  EXPECT_EQ(call.lines, 500);
  EXPECT_EQ(call.revolutions, 1);
  EXPECT_EQ(call.re[0], 1 + 2000 % 7000);
  // The view 2001..10000: a selection before it or after it is no
  // selection (the marks 3000..4000 of the view: one revolution); one
  // across its start gives its part in the view (no pair of marks in
  // 2001..3500: the whole part, 1500 frames); one from its first frame is
  // a selection.
  const struct {
    int viewBegin, viewEnd, selectBegin, selectEnd, frames;
  } windows[] = {
      {2001, 10000, 100, 900, 1000},
      {2001, 5000, 6000, 9000, 1000},
      {2001, 10000, 1500, 3500, 1500},
      {2001, 10000, 2001, 3001, 1001},
  };
  for (const auto& w : windows) {
    call.step = -1.0;  // written only when the window holds a spectrum
    call.Run(w.selectBegin, w.selectEnd, w.viewBegin, w.viewEnd, 1 << 20, false);
    EXPECT_DOUBLE_EQ(call.step, 10000.0 / w.frames) << w.selectBegin;
  }
  // No mark inside the bounds: the window is the view, [1, 10000].
  call.marks = {20000, 30000};
  call.Run(0, 0, 1, 10000, 1 << 20, false);
  EXPECT_DOUBLE_EQ(call.step, 1.0);
  EXPECT_EQ(call.lines, 5000);
  EXPECT_EQ(call.revolutions, -1);
  // FFT size below the window: the window's first 4,096 frames.
  call.Run(0, 0, 1, 10000, 4096, false);
  EXPECT_EQ(call.lines, 2048);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 4096.0);
  EXPECT_EQ(call.re[4095], 4097.0);
  EXPECT_EQ(call.re[4096], 0.0);
  call.Run(0, 0, 1, 8192, 4096, false);
  EXPECT_EQ(call.lines, 2048);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 4096.0);
}

// Spectra taken at once on two threads (the refresh step's worker beside
// the interface thread) each keep their own mark window: one over the marks
// 1000..4000 (3,000 frames), one without marks (the view's 8,192 frames,
// 4,096 of them a block).
TEST(SpectrumOverMarks, SpectraOnTwoThreadsKeepTheirOwnMarkWindows) {
  const auto run = [](bool marked, int& wrong) {
    FullCall call(10000);
    if (marked) call.marks = {1000, 2000, 3000, 4000};
    const double expected = marked ? 10000.0 / 3000.0 : 10000.0 / 4096.0;
    for (int i = 0; i < 400; ++i) {
      call.step = -1.0;
      call.Run(0, 0, 1, 8192, 4096, false);
      if (call.step != expected || call.revolutions != (marked ? 3 : -1)) ++wrong;
    }
  };
  int wrongMarked = 0, wrongPlain = 0;
  std::thread other([&] { run(false, wrongPlain); });
  run(true, wrongMarked);
  other.join();
  EXPECT_EQ(wrongMarked, 0);
  EXPECT_EQ(wrongPlain, 0);
}

TEST(SpectrumOverMarks, ZeroCodeIsTheMeanOverTheWindowShiftedByOneFrame) {
  FullCall call(10000);
  call.marks = {1000, 2000, 3000, 4000};
  call.At(1000) = 30000;  // frame 1000 (from 1) lies outside the shifted window
  call.At(4001) = 30010;  // frame 4001 (from 1) lies inside it
  call.Run(0, 0, 1, 10000, 4096, false);
  EXPECT_EQ(call.zero[0], 10);  // 30010 / 3001
  call.types[0] = 3;            // phase marker: never a zero code
  call.Run(0, 0, 1, 10000, 4096, false);
  EXPECT_EQ(call.zero[0], 0);
  call.types[0] = 2;
  call.Run(0, 0, 1, 10000, 4096, false, 1, false);  // remove mean off
  EXPECT_EQ(call.zero[0], 0);
  // A window that ends at the last frame: the shifted read is clamped.
  FullCall flat(100);
  for (int f = 1; f <= 100; ++f) flat.At(f, 3) = -40;
  flat.Run(0, 0, 1, 100, 128, true, 3);
  EXPECT_EQ(flat.zero[2], -40);
}

TEST(SpectrumOverMarks, ShortWindowStopsAfterTheZeroCode) {
  FullCall call(1000);
  for (int f = 1; f <= 1000; ++f) call.At(f) = 5;
  call.marks = {100, 115};  // 16 frames
  call.Run(0, 0, 1, 1000, 4096, true);
  EXPECT_EQ(call.zero[0], 5);
  EXPECT_EQ(call.lines, -1);
  EXPECT_EQ(call.step, -1.0);
}

TEST(SpectrumOverMarks, LongWindowIsTransformedAtItsOwnLength) {
  FullCall call(700001);
  for (int f = 1; f <= 700001; ++f) call.At(f) = static_cast<std::int16_t>(1 + f % 9000);
  call.Run(0, 0, 1, 700000, 1 << 20, false);
  EXPECT_EQ(call.re[699999], 1.0 + 700000 % 9000);
  EXPECT_EQ(call.re[700000], 0.0);
  EXPECT_EQ(call.lines, 350000);
  EXPECT_DOUBLE_EQ(call.step, 10000.0 / 700000.0);
}

TEST(SpectrumOverMarks, CosineOverWholeRevolutionsPeaksAtItsLine) {
  // Three revolutions of 1000 frames at 10 kHz carrying 6 cycles per window
  // (2 per revolution): the peak is line 6 with the cosine's amplitude.
  FullCall call(10000);
  for (int f = 1; f <= 10000; ++f)
    call.At(f, 2) =
        static_cast<std::int16_t>(std::lround(800.0 * std::cos(2.0 * M_PI * 6.0 * (f - 1000) / 3000.0)));
  call.marks = {1000, 2000, 3000, 4000};
  call.Run(0, 0, 1, 10000, 1 << 20, true, 2);
  EXPECT_EQ(call.lines, 1500);
  const auto peak = std::max_element(call.amp.begin(), call.amp.begin() + 2047) - call.amp.begin();
  EXPECT_EQ(peak, 5);  // element 5 = line 6
  EXPECT_NEAR(call.amp[5], 800.0, 1.0);
  EXPECT_NEAR(call.maximum, 800, 1);
  EXPECT_NE(call.reCopy[6], 0.0);
  EXPECT_EQ(call.reCopy[1500], 0.0);  // only the first `lines` copied
  // Without compute the spectrum arrays come back cleared.
  call.Run(0, 0, 1, 10000, 1 << 20, false, 2);
  EXPECT_EQ(call.amp[5], 0.0);
  EXPECT_EQ(call.reCopy[6], 0.0);
}

// The whole record in view, no marks, one FFT block over it, the window
// ending on the record's last frame (the refresh step's usual call), at
// lengths whose lines are finished in one and in many parts. Channel 4:
// 100 + 1000 cos(line 3) + 300 sin(line N/8 + 5), rounded; its amplitudes
// (type 2, 1.25 mV a unit: 2 |X[k]| / N) are the two waves' on their lines
// and nearly 0 elsewhere (the rounding of the codes), and its zero code is the mean of frames 2..N and
// N again. Channel 5: random codes, whose lines (at the ends of the parts
// and of the halves) are the direct DFT's; the upper half holds the
// conjugates, the copies the first N / 2 lines and zeros after them.
TEST(SpectrumOverMarks, WholeRecordSpectrumMatchesTheDefinition) {
  std::mt19937 gen(23);
  std::uniform_int_distribution<int> code(-3000, 3000);
  for (const int n : {2048, 16384, 65536}) {
    SCOPED_TRACE(n);
    FullCall call(n);
    const int high = n / 8 + 5;
    std::int64_t shifted = 0;
    for (int f = 1; f <= n; ++f) {
      const double t = f - 1;
      call.At(f, 4) = static_cast<std::int16_t>(std::lround(
          100.0 + 1000.0 * std::cos(2.0 * M_PI * 3.0 * t / n) + 300.0 * std::sin(2.0 * M_PI * high * t / n)));
      call.At(f, 5) = static_cast<std::int16_t>(code(gen));
      if (f >= 2) shifted += call.At(f, 4);
    }
    shifted += call.At(n, 4);

    call.Run(0, 0, 1, n, n, true, 4);
    EXPECT_EQ(call.lines, n / 2);
    EXPECT_DOUBLE_EQ(call.step, 10000.0 / n);
    EXPECT_EQ(call.zero[3], shifted / n);
    double floor = 0.0;
    for (int k = 1; k < n / 2; ++k) {
      if (k == 3 || k == high) continue;
      floor = std::max(floor, call.amp[static_cast<std::size_t>(k - 1)]);
    }
    EXPECT_NEAR(call.amp[2], 1000.0, 0.1);
    EXPECT_NEAR(call.amp[static_cast<std::size_t>(high - 1)], 300.0, 0.1);
    EXPECT_LT(floor, 0.1);  // the rounding of the codes
    EXPECT_EQ(call.maximum, static_cast<std::int32_t>(call.amp[2]));

    call.Run(0, 0, 1, n, n, true, 5);
    std::vector<double> codes(static_cast<std::size_t>(n)), zeros(static_cast<std::size_t>(n), 0.0);
    for (int f = 1; f <= n; ++f) codes[static_cast<std::size_t>(f - 1)] = call.At(f, 5);
    const std::vector<std::size_t> bins = {1,
                                           2,
                                           255,
                                           256,
                                           257,
                                           258,
                                           static_cast<std::size_t>(n / 4 - 1),
                                           static_cast<std::size_t>(n / 4),
                                           static_cast<std::size_t>(n / 4 + 1),
                                           static_cast<std::size_t>(n / 2 - 257),
                                           static_cast<std::size_t>(n / 2 - 256),
                                           static_cast<std::size_t>(n / 2 - 1),
                                           static_cast<std::size_t>(n / 2)};
    const auto direct = DirectDft(codes, zeros, static_cast<std::size_t>(n), 1, bins);
    long double largest = 0;
    for (const auto& x : direct) largest = std::max(largest, std::abs(x));
    for (std::size_t b = 0; b < bins.size(); ++b) {
      const std::size_t k = bins[b];
      SCOPED_TRACE(k);
      EXPECT_NEAR(call.re[k], static_cast<double>(direct[b].real()), 1e-12 * static_cast<double>(largest));
      EXPECT_NEAR(call.im[k], static_cast<double>(direct[b].imag()), 1e-12 * static_cast<double>(largest));
      EXPECT_EQ(call.re[static_cast<std::size_t>(n) - k], call.re[k]);
      EXPECT_EQ(call.im[static_cast<std::size_t>(n) - k], -call.im[k]);
      if (k < static_cast<std::size_t>(n / 2)) {
        EXPECT_EQ(call.reCopy[k], call.re[k]);
        EXPECT_EQ(call.imCopy[k], call.im[k]);
        EXPECT_NEAR(call.amp[k - 1], 2.0 * static_cast<double>(std::abs(direct[b])) / n,
                    1e-12 * static_cast<double>(largest));
      }
    }
    for (const int k : {n / 2, n / 2 + 1, n - 1}) {
      EXPECT_EQ(call.reCopy[static_cast<std::size_t>(k)], 0.0) << k;
      EXPECT_EQ(call.imCopy[static_cast<std::size_t>(k)], 0.0) << k;
    }
    EXPECT_EQ(call.amp[static_cast<std::size_t>(n / 2 - 1)], 0.0);
  }
}

TEST(SpectrumOverMarks, MarkAtFrameZeroCopiesOneForOne) {
  FullCall call(100);
  for (int f = 1; f <= 100; ++f) call.At(f) = static_cast<std::int16_t>(f);
  call.marks = {0, 49};
  call.Run(0, 0, 0, 100, 128, false);
  // Window [0, 49], its revolution frames 0..48: frame 0 reads as frame 1,
  // then frames 1..48.
  EXPECT_EQ(call.re[0], 1.0);
  EXPECT_EQ(call.re[1], 1.0);
  EXPECT_EQ(call.re[48], 48.0);
  EXPECT_EQ(call.re[49], 0.0);
  EXPECT_EQ(call.lines, 24);
}

}  // namespace
