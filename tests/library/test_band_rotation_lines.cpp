// The rotation's many lines fitted together through their band (library/BandRotationLines.cpp and
// what it uses, built into this test): a record of two to four revolutions holding hundreds of
// lines and a slow quadratic, every line and the quadratic read back as they were made, within
// what the band leaves out; a record of exactly two revolutions too (its lines fall on the
// record's even bins, where the weight's transform has its zeros). The chirp-z sums, in blocks too,
// and the closed-form sums a period trial takes beside the fit, against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BandRotationParts.h"
#include "LineChirp.h"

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

// The sums of a record at many lines, through blocks of the points or of the lines where both are
// many, against the closed form of a complex tone: sum over j < n of e^(2 pi i (g - k phi) j) is
// e^(i pi f (n - 1)) sin(pi f n) / sin(pi f), f = g - k phi.
std::complex<double> ToneSum(double f, std::int64_t n) {
  f -= std::floor(f + 0.5);
  if (std::fabs(f) < 1e-300) return static_cast<double>(n);
  return std::polar(std::sin(M_PI * f * static_cast<double>(n)) / std::sin(M_PI * f),
                    M_PI * f * static_cast<double>(n - 1));
}

// k phi less its whole cycles, phi's whole bits (to 2^-20) taken apart so that k phi keeps its
// fraction exactly.
double FracTimes(double phi, std::int64_t k) {
  const double q = std::floor(phi * 1048576.0);
  const double r = phi - q / 1048576.0;
  const auto whole = static_cast<std::int64_t>(q) * k;
  const double cycles = static_cast<double>(((whole % 1048576) + 1048576) % 1048576) / 1048576.0 +
                        r * static_cast<double>(k);
  return cycles - std::floor(cycles);
}

TEST(BandRotationLines, ChirpSumsInBlocksHoldTheClosedForm) {
  struct Sizes {
    std::int64_t n, from, lines;
    double phi, g;
  };
  // Many points and few lines (blocks of the points), few points and many lines (blocks of the
  // lines), and one convolution of both.
  const Sizes cases[] = {{1 << 17, 0, 5000, 3.7e-5, 0.0123456}, {3001, 0, 150000, 1.0 / 2718.3, 0.25},
                         {1 << 17, -40, 9000, 0.4123, -0.3}, {5000, 0, 3000, 1.1e-4, 0.01}};
  for (const Sizes& c : cases) {
    kelvora::bands::LineChirp chirp(c.n, c.from, c.lines, c.phi);
    std::vector<std::complex<double>> got(static_cast<std::size_t>(c.lines));
    std::int64_t last = -1;
    bool inOrder = true;
    chirp.SumsOf(
        [&](std::int64_t j) {
          inOrder = inOrder && j == last + 1;
          last = j;
          return kelvora::bands::TurnOf(c.g, j);
        },
        [&](std::int64_t i, std::complex<double> sum) { got[static_cast<std::size_t>(i)] = sum; });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(last, c.n - 1);
    double worst = 0.0;
    for (std::int64_t i = 0; i < c.lines; ++i) {
      const std::complex<double> want = ToneSum(c.g - FracTimes(c.phi, c.from + i), c.n);
      worst = std::max(worst, std::abs(got[static_cast<std::size_t>(i)] - want));
    }
    // The transforms' rounding: about 1e-16 of the points' sum of magnitudes (n) times the
    // transform's bits; a block turned by a wrong phase is off by the sums' own size.
    EXPECT_LT(worst, 1e-10 * static_cast<double>(c.n)) << c.n << " points, " << c.lines << " lines";
  }
}

// What the first fit's other lines and quadratic put into a trial's sums, in closed form, against
// the same sums point by point.
TEST(BandRotationLines, LeakOfTheFitHoldsThePointSums) {
  namespace r = kelvora::bands::rotation;
  const std::int64_t count = 3001, d = 2, lines = 300;
  const double fittedPeriod = 2.0 * count * d / 2.31, period = fittedPeriod * (1.0 + 3e-6), origin = 1234.5;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  r::Fit fit;
  fit.ok = true;
  fit.lines.assign(lines + 1, 0.0);
  for (std::int64_t k = 1; k <= lines; ++k)
    fit.lines[static_cast<std::size_t>(k)] = std::polar(10.0 * unit(gen), kTwoPi * unit(gen));
  fit.slow[0] = 3.0;
  fit.slow[1] = -2.0;
  fit.slow[2] = 1.5;
  const std::vector<std::int64_t> which = {1, 2, 57, 200, 299};
  std::vector<std::complex<double>> leak;
  r::LeakOfFit(fit, which, count, d, origin, fittedPeriod, period, leak);
  ASSERT_EQ(leak.size(), which.size());
  const double half = 0.5 * static_cast<double>(count - 1);
  for (std::size_t i = 0; i < which.size(); ++i) {
    const std::int64_t k = which[i];
    std::complex<double> want = 0.0;
    double scale = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
      const double t = static_cast<double>(j) / half - 1.0;
      const double turn0 = (static_cast<double>(j * d) - origin) / fittedPeriod;
      double y = fit.slow[0] + t * (fit.slow[1] + t * fit.slow[2]);
      for (std::int64_t m = 1; m <= lines; ++m) {
        if (std::find(which.begin(), which.end(), m) != which.end()) continue;
        double c = static_cast<double>(m) * turn0;
        y += (fit.lines[static_cast<std::size_t>(m)] * std::polar(1.0, kTwoPi * (c - std::floor(c)))).real();
      }
      double c = static_cast<double>(k) * (static_cast<double>(j * d) - origin) / period;
      want += r::HannAt(j, count) * y * std::polar(1.0, kTwoPi * (c - std::floor(c)));
      scale += r::HannAt(j, count) * std::fabs(y);
    }
    // The lines past the reach are left out (under 1e-7 of the weight's sum together).
    EXPECT_LT(std::abs(leak[i] - want), 1e-7 * scale) << "line " << k;
  }
}

// The lines made at every point of a record through the chirp's pairs of points (an odd count
// too, its last point alone), against the same lines summed at each point.
TEST(BandRotationLines, LinesAddedExactlyHoldTheirSumAtEveryPoint) {
  namespace r = kelvora::bands::rotation;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const std::int64_t count : {std::int64_t{4999}, std::int64_t{70000}}) {
    const std::int64_t lines = count == 4999 ? 700 : 3000;
    std::vector<std::complex<double>> c(static_cast<std::size_t>(lines) + 1, 0.0);
    for (std::int64_t k = 1; k <= lines; ++k)
      c[static_cast<std::size_t>(k)] = std::polar(1.0 + unit(gen), kTwoPi * unit(gen));
    const double origin = 37.25, period = 2.0 * static_cast<double>(count) / 2.37, first = -90.0, step = 2.0;
    std::vector<double> y(static_cast<std::size_t>(count), 1.0);
    r::AddLinesExactly(c, origin, period, first, step, -1.0, y);
    double worst = 0.0;
    for (std::int64_t j = 0; j < count; j += count / 997 + 1) {
      const double turn = (first + static_cast<double>(j) * step - origin) / period;
      double want = 1.0;
      for (std::int64_t k = 1; k <= lines; ++k) {
        const double cycles = static_cast<double>(k) * turn;
        want -= (c[static_cast<std::size_t>(k)] * std::polar(1.0, kTwoPi * (cycles - std::floor(cycles)))).real();
      }
      worst = std::max(worst, std::fabs(y[static_cast<std::size_t>(j)] - want));
    }
    const double last = (first + static_cast<double>(count - 1) * step - origin) / period;
    double want = 1.0;
    for (std::int64_t k = 1; k <= lines; ++k) {
      const double cycles = static_cast<double>(k) * last;
      want -= (c[static_cast<std::size_t>(k)] * std::polar(1.0, kTwoPi * (cycles - std::floor(cycles)))).real();
    }
    worst = std::max(worst, std::fabs(y.back() - want));
    // Rounding: about 1e-16 of the lines' sum of magnitudes (under 2 a line) times the
    // transforms' bits; a pair parted wrongly is off by the lines' own size.
    EXPECT_LT(worst, 1e-9 * static_cast<double>(lines)) << count << " points";
  }
}

}  // namespace
