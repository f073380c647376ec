// The rotation's many lines fitted together through their band (library/BandRotationLines.cpp and
// what it uses, built into this test): a record of two to four revolutions holding hundreds of
// lines and a slow quadratic, every line and the quadratic read back as they were made, within
// what the band leaves out; a record of exactly two revolutions too (its lines fall on the
// record's even bins, where the weight's transform has its zeros).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BandRotationParts.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Case {
  std::int64_t count;  // points
  std::int64_t d;      // frames a point
  double turns;        // revolutions over the record
  std::int64_t lines;
};

TEST(BandRotationLines, ManyLinesOverFewRevolutionsReadBackExactly) {
  const Case cases[] = {{20000, 1, 2.37, 600}, {30011, 2, 3.61, 900}, {16384, 1, 2.0, 300}, {40000, 1, 2.0049, 1500}};
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Case& c : cases) {
    const double period = static_cast<double>(c.count * c.d) / c.turns;  // frames
    const double origin = period * unit(gen);
    std::vector<std::complex<double>> truth(static_cast<std::size_t>(c.lines) + 1, 0.0);
    for (std::int64_t k = 1; k <= c.lines; ++k)
      truth[static_cast<std::size_t>(k)] = std::polar(100.0 * (0.05 + unit(gen)) / std::sqrt(static_cast<double>(k)),
                                                      kTwoPi * unit(gen));
    const double slow[3] = {30.0 * unit(gen), -20.0 * unit(gen), 10.0 * unit(gen)};
    std::vector<double> x(static_cast<std::size_t>(c.count));
    const double half = 0.5 * static_cast<double>(c.count - 1);
    for (std::int64_t j = 0; j < c.count; ++j) {
      const double t = static_cast<double>(j) / half - 1.0;
      const double turn = (static_cast<double>(j * c.d) - origin) / period;
      double v = slow[0] + t * (slow[1] + t * slow[2]);
      // e^(i k theta) as powers of e^(i theta), taken afresh every 64 lines.
      const std::complex<double> z1 = std::polar(1.0, kTwoPi * (turn - std::floor(turn)));
      std::complex<double> z = 1.0;
      for (std::int64_t k = 1; k <= c.lines; ++k) {
        if (k % 64 == 0) {
          double cycles = static_cast<double>(k) * turn;
          z = std::polar(1.0, kTwoPi * (cycles - std::floor(cycles)));
        } else {
          z *= z1;
        }
        v += (truth[static_cast<std::size_t>(k)] * z).real();
      }
      x[static_cast<std::size_t>(j)] = v;
    }
    const kelvora::bands::rotation::Fit fit =
        kelvora::bands::rotation::Banded(x, c.d, origin, period, c.lines);
    ASSERT_TRUE(fit.ok);
    ASSERT_EQ(fit.lines.size(), truth.size());
    double worst = 0.0;
    std::int64_t where = 0;
    for (std::int64_t k = 1; k <= c.lines; ++k) {
      const double off = std::abs(fit.lines[static_cast<std::size_t>(k)] - truth[static_cast<std::size_t>(k)]);
      if (off > worst) {
        worst = off;
        where = k;
      }
    }
    char what[120];
    std::snprintf(what, sizeof what, "%lld points, %.4f revolutions, %lld lines",
                  static_cast<long long>(c.count), c.turns, static_cast<long long>(c.lines));
    // The band leaves out the couplings past 128 lines, each under 1 / (pi m^3 R^3) of the
    // diagonal at m lines' distance over R revolutions: over lines of at most 105 that is under
    // 2 x 105 x sum over m > 128 of 1 / (pi m^3 8) = 2.6e-4 for R = 2. A wrong coupling
    // leaves errors of the lines' own size.
    constexpr double kLeftOut = 2.6e-4;
    EXPECT_LT(worst, kLeftOut) << what << ", line " << where;
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(fit.slow[p], slow[p], kLeftOut) << what << ", slow term " << p;
    std::printf("%s: largest line error %.3g (line %lld)\n", what, worst, static_cast<long long>(where));
  }
}

}  // namespace
