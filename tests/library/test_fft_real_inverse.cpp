// The inverse transform of a real record's one-sided spectrum (library/FftEngine.cpp and its
// passes, built into this test on their own): against the inverse DFT summed directly at small
// sizes, and as the round trip of the forward real transform at every power of two to 2^18, alone
// and in shares with the library's crew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "FftEngine.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// A random one-sided spectrum of a real record (line 0 and line L/2 real) of L = 4 .. 1,024
// points: the inverse gives the record the direct sum x[n] = sum over k of X[k] e^(2 pi i kn / L)
// gives (X[L - k] = conj X[k]), as its pairs of points, within 1e-12 of the spectrum's size.
TEST(FftRealInverse, MatchesTheDirectInverseAtSmallSizes) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (std::size_t length = 4; length <= 1024; length *= 2) {
    SCOPED_TRACE(length);
    const std::size_t half = length / 2;
    std::vector<double> xr(half + 1), xi(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
      xr[k] = unit(gen);
      xi[k] = k == 0 || k == half ? 0.0 : unit(gen);
    }
    // The direct sum, the angles of kn taken modulo L.
    std::vector<double> direct(length);
    for (std::size_t n = 0; n < length; ++n) {
      double s = xr[0] + xr[half] * ((n % 2) == 0 ? 1.0 : -1.0);
      for (std::size_t k = 1; k < half; ++k) {
        const double a = kTwoPi * static_cast<double>((k * n) % length) / static_cast<double>(length);
        s += 2.0 * (xr[k] * std::cos(a) - xi[k] * std::sin(a));
      }
      direct[n] = s;
    }
    std::vector<double> re(xr.begin(), xr.begin() + static_cast<std::ptrdiff_t>(half)),
        im(xi.begin(), xi.begin() + static_cast<std::ptrdiff_t>(half));
    ASSERT_TRUE(kelvora::fft::RealInverse(re.data(), im.data(), length, xr[half]));
    for (std::size_t j = 0; j < half; ++j) {
      EXPECT_NEAR(re[j], direct[2 * j], 1e-12 * static_cast<double>(length)) << "point " << 2 * j;
      EXPECT_NEAR(im[j], direct[2 * j + 1], 1e-12 * static_cast<double>(length)) << "point " << 2 * j + 1;
    }
  }
}

// Every power of two from 4 to 2^18 points: a random record through RealForward and back through
// RealInverse is the record times its length, within 1e-14 of that (with and without the crew).
TEST(FftRealInverse, RoundTripsEveryPowerOfTwo) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (std::size_t length = 4; length <= (std::size_t{1} << 18); length *= 2) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(testing::Message() << length << (shared ? " shared" : ""));
      const std::size_t half = length / 2;
      std::vector<double> x(length), re(half), im(half);
      for (double& v : x) v = unit(gen);
      for (std::size_t j = 0; j < half; ++j) {
        re[j] = x[2 * j];
        im[j] = x[2 * j + 1];
      }
      const double nyquist = kelvora::fft::RealForward(re.data(), im.data(), length);
      ASSERT_TRUE(kelvora::fft::RealInverse(re.data(), im.data(), length, nyquist, shared));
      double worst = 0.0;
      const double scale = static_cast<double>(length);
      for (std::size_t j = 0; j < half; ++j)
        worst = std::max({worst, std::fabs(re[j] / scale - x[2 * j]), std::fabs(im[j] / scale - x[2 * j + 1])});
      EXPECT_LT(worst, 1e-14 * std::log2(scale) + 1e-15);
    }
  }
}

// Lengths the inverse does not take (not a power of two, or under 4) leave the arrays as they were.
TEST(FftRealInverse, OtherLengthsAreRefused) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{6}, std::size_t{12}}) {
    std::vector<double> re(8, 1.5), im(8, -0.5);
    EXPECT_FALSE(kelvora::fft::RealInverse(re.data(), im.data(), length, 0.0)) << length;
    EXPECT_EQ(re, std::vector<double>(8, 1.5));
    EXPECT_EQ(im, std::vector<double>(8, -0.5));
  }
}
