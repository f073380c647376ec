// The steady parts a short record's slow edge reads (library/BandTransitionTones.cpp and what it
// uses, built into this test): the first measurement's 1.8 s as its rest holds it (568 points a
// second), a draft-tube rope of 0.3-0.7 Hz or none beside crowds of tones closer than the record
// resolves from 2, 40 and 150 Hz. No part is read slower than the record holds a fifth of a cycle
// of, or at 0 Hz or below: there a sinusoid and the constant cancel into a curve of the record
// (parts of thousands of codes in a record of 40-code tones), which went whole to band 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BandTransitionTones.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

TEST(BandSlowParts, NoPartSlowerThanAFifthOfACycleBesideACrowd) {
  const double rate = 18182.0 / 32.0;
  const std::int64_t n = 1024;
  const double fifth = 0.2 * rate / static_cast<double>(n);  // Hz
  std::mt19937 gen(2002);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double slowest = 1e9;
  for (int trial = 0; trial < 12; ++trial) {
    const double apart = 0.40 + 0.10 * unit(gen);
    const double ropeHz = 0.3 + 0.4 * unit(gen), ropePhase = kTwoPi * unit(gen);
    const bool rope = trial % 2 == 0;
    std::vector<double> hz, phase;
    if (rope) {
      hz.push_back(ropeHz);
      phase.push_back(ropePhase);
    }
    for (const double from : {2.0, 40.0, 150.0})
      for (int i = 0; i < 45; ++i) {
        hz.push_back(from + apart * i);
        phase.push_back(kTwoPi * unit(gen));
      }
    std::vector<double> x(static_cast<std::size_t>(n));
    double mean = 0.0;
    for (std::int64_t j = 0; j < n; ++j) {
      double v = 0.0;
      for (std::size_t k = 0; k < hz.size(); ++k) v += 40.0 * std::sin(kTwoPi * hz[k] * j / rate + phase[k]);
      x[static_cast<std::size_t>(j)] = v;
      mean += v;
    }
    mean /= static_cast<double>(n);
    for (double& v : x) v -= mean;
    const kelvora::bands::TransitionTones got = kelvora::bands::FindTransitionTones(x, nullptr, rate, {});
    for (const kelvora::bands::TransitionTone& t : got.tones) {
      slowest = std::min(slowest, t.hz);
      EXPECT_GE(t.hz, fifth * (1.0 - 1e-9)) << "trial " << trial << (rope ? " (a rope)" : "") << ": a part at "
                                            << t.hz << " Hz of " << std::abs(t.c);
    }
  }
  kelvora::bands::ReleaseTransitionRoom();
  std::printf("crowds from 2 Hz on 1.8 s: the slowest part read at %.4f Hz (a fifth of a cycle: %.4f Hz)\n",
              slowest, fifth);
}

}  // namespace
