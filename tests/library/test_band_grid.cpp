// The band grid (library/BandGrid.cpp, built into this test on its own): a range read from the
// kept block extremes gives what the one-by-one scan of its fine points gives, at every edge a
// range can have; a range between fine points reads the band at its ends; a quiet stretch keeps
// its points as finely as its own size asks, whatever the band holds elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "BandGrid.h"

namespace {

using kelvora::bands::BandGrid;

constexpr double kTwoPi = 6.283185307179586;
constexpr std::int64_t kLead = 300, kTrail = 300, kPerPoint = 8;
constexpr double kRate = 560.0;  // stored points a second

// A grid of band 3's shape (to 210 Hz, read at 2,000 points a second or more) over `points` stored
// points of the record, from `at(j)` for stored point j (counted from the record's first).
template <typename At>
BandGrid MakeGrid(std::int64_t points, At at) {
  std::vector<double> values(static_cast<std::size_t>(kLead + points + kTrail));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = at(static_cast<std::int64_t>(i) - kLead);
  BandGrid grid;
  EXPECT_TRUE(grid.Make(values, kLead, kPerPoint, points * kPerPoint, kRate, 210.0, 2000.0));
  return grid;
}

// The swing over fine points from..to as the contract reads it, one point at a time: every point,
// and a point above (below) both its neighbours inside the range moved to its extreme (the band
// between the fine points about it, BandGrid::Extreme).
double OneByOne(const BandGrid& grid, std::int64_t from, std::int64_t to) {
  if (to <= from) return 0.0;
  std::vector<float> fine;
  const std::int64_t first = std::max<std::int64_t>(-1, from - 3), last = std::min(grid.FineCount(), to + 3);
  grid.FinePoints(first, last, fine);
  auto v = [&](std::int64_t g) { return static_cast<double>(fine[static_cast<std::size_t>(g - first)]); };
  double top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
  for (std::int64_t g = from; g <= to; ++g) {
    double high = v(g), low = v(g);
    if (g > from && g < to) {
      const double a = v(g - 1), b = v(g), c = v(g + 1);
      if (a - 2.0 * b + c != 0.0) {
        if (b >= a && b >= c) high = grid.Extreme(g, true, v);
        if (b <= a && b <= c) low = grid.Extreme(g, false, v);
      }
    }
    top = std::max(top, high);
    bottom = std::min(bottom, low);
  }
  return top - bottom;
}

// Ranges of every kind of edge: starting and ending inside a block, on a block's first or last
// point or beside it, one point, a few points, many blocks.
std::vector<std::pair<std::int64_t, std::int64_t>> Ranges(const BandGrid& grid, std::mt19937& gen, int count) {
  const std::int64_t block = grid.BlockPoints(), last = grid.FineCount() - 1;
  std::uniform_int_distribution<std::int64_t> anywhere(0, last), blocks(0, last / block), shift(-1, 1),
      span(0, 6 * block), kind(0, 3);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (int i = 0; i < count; ++i) {
    std::int64_t from = kind(gen) == 0 ? anywhere(gen) : blocks(gen) * block + shift(gen);
    std::int64_t to = 0;
    switch (kind(gen)) {
      case 0: to = from; break;                                  // one point
      case 1: to = from + span(gen) % 5; break;                  // a few points
      case 2: to = (from / block + 1 + span(gen) / block) * block - 1 + shift(gen); break;  // at a block's edge
      default: to = from + span(gen); break;                     // anywhere
    }
    from = std::clamp<std::int64_t>(from, 0, last);
    to = std::clamp<std::int64_t>(to, from, last);
    out.emplace_back(from, to);
  }
  return out;
}

}  // namespace

// Random and sine bands: every range reads from the kept block extremes what the one-by-one scan
// of its fine points reads (to the floats the extremes are kept in).
TEST(BandGrid, BlockExtremesReadAsTheOneByOneScan) {
  std::mt19937 gen(10);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> noise(20000);
  for (double& v : noise) v = 3000.0 * unit(gen);
  const BandGrid random = MakeGrid(12000, [&](std::int64_t j) { return noise[static_cast<std::size_t>(j + kLead)]; });
  const BandGrid sine = MakeGrid(12000, [](std::int64_t j) {
    return 2500.0 * std::sin(kTwoPi * 151.3 * static_cast<double>(j) / kRate + 0.4) +
           700.0 * std::sin(kTwoPi * 47.0 * static_cast<double>(j) / kRate);
  });
  int wholeBlocks = 0;
  for (const BandGrid* grid : {&random, &sine}) {
    for (const auto& [from, to] : Ranges(*grid, gen, 6000)) {
      const double expected = OneByOne(*grid, from, to);
      wholeBlocks += to - from > 2 * grid->BlockPoints();
      ASSERT_NEAR(grid->Swing(from, to), expected, 2e-6 * 3000.0)
          << (grid == &random ? "random" : "sine") << " range " << from << ".." << to << " (blocks of "
          << grid->BlockPoints() << ")";
    }
  }
  EXPECT_GT(wholeBlocks, 1000);  // the block extremes were read
}

// A sine read over ranges between fine points (frame positions anywhere, a fraction of a fine
// step to many cycles): the peak-to-peak of the sine over exactly that span, within 0.2 % of its
// swing (the interpolation's ripple and the quintic between the fine points).
TEST(BandGrid, ARangeBetweenFinePointsReadsItsEnds) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const double hz : {0.5, 12.0, 90.0, 199.0}) {
    const double phase = kTwoPi * unit(gen);
    auto at = [&](double frame) { return 1000.0 * std::sin(kTwoPi * hz * frame / (kRate * kPerPoint) + phase); };
    const BandGrid grid = MakeGrid(4000, [&](std::int64_t j) { return at(static_cast<double>(j * kPerPoint)); });
    for (int i = 0; i < 400; ++i) {
      const double length = std::pow(2000.0, unit(gen)) - 0.9;  // frames
      const double from = unit(gen) * (4000.0 * kPerPoint - 1.0 - length), to = from + length;
      double hi = -1e300, lo = 1e300;
      for (int s = 0; s <= 4000; ++s) {
        const double v = at(from + (to - from) * s / 4000.0);
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
      const double got = grid.SwingBetween(from * grid.FinePerFrame(), to * grid.FinePerFrame());
      ASSERT_NEAR(got, hi - lo, 0.002 * 2000.0 * std::min(1.0, 0.1 + (hi - lo) / 2000.0))
          << hz << " Hz, frames " << from << ".." << to;
    }
  }
}

// A band of a few codes beside a stretch of 30,000 codes: the quiet stretch's fine points lie
// within a hundredth of a code of the same grid made without the loud stretch, and a loud point
// within the kept error (a quarter of a code).
TEST(BandGrid, AQuietStretchKeepsItsOwnResolution) {
  auto quiet = [](std::int64_t j) { return 3.0 * std::sin(kTwoPi * 80.0 * static_cast<double>(j) / kRate); };
  auto loud = [&](std::int64_t j) {
    return j < 1000 ? 30000.0 * std::sin(kTwoPi * 60.0 * static_cast<double>(j) / kRate) : quiet(j);
  };
  const BandGrid alone = MakeGrid(6000, quiet), beside = MakeGrid(6000, loud);
  std::vector<float> a, b;
  const std::int64_t from = static_cast<std::int64_t>(2000 * beside.FinePerFrame() * kPerPoint);
  alone.FinePoints(from, from + 4000, a);
  beside.FinePoints(from, from + 4000, b);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 0.01) << i;
  // The loud stretch against the sine itself at its stored points.
  beside.FinePoints(0, 800, b);
  const auto up = static_cast<std::int64_t>(std::lround(beside.FinePerFrame() * kPerPoint));
  for (std::int64_t g = 0; g <= 800; g += up)
    ASSERT_NEAR(b[static_cast<std::size_t>(g)], loud(g / up), BandGrid::kStoreError) << g;
}

// The top band's tones up to its transition's end at 2,000 fine points a second (9.5 points a cycle
// of 210 Hz: a record of 1,000 Hz halved), over ranges of 5 to 50 ms anywhere: the sine's own
// peak-to-peak over the range within 0.1 % of its amplitude and the kept error (the quintic
// between six fine points is within 0.04 % of a tone at 9.5 points a cycle at each extreme; the
// parabola through three read a crest up to 0.43 % off, and a crest beside a range's end was
// sampled at eighths of a step).
TEST(BandGrid, ATopBandCrestBetweenFinePointsReadsItsTop) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double kLowRate = 500.0, kAmp = 3000.0;
  constexpr std::int64_t kTwo = 2, kPoints = 5000;
  for (const double hz : {120.0, 150.0, 185.0, 199.0, 210.0}) {
    for (int trial = 0; trial < 4; ++trial) {
      const double phase = kTwoPi * unit(gen);
      auto at = [&](double frame) { return kAmp * std::sin(kTwoPi * hz * frame / (kLowRate * kTwo) + phase); };
      std::vector<double> values(static_cast<std::size_t>(kLead + kPoints + kTrail));
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = at(static_cast<double>((static_cast<std::int64_t>(i) - kLead) * kTwo));
      BandGrid grid;
      ASSERT_TRUE(grid.Make(values, kLead, kTwo, kPoints * kTwo, kLowRate, 210.0, 2000.0));
      ASSERT_NEAR(grid.FinePerFrame() * kLowRate * kTwo, 2000.0, 1e-9);
      for (int v = 0; v < 100; ++v) {
        const double length = (0.005 + 0.045 * unit(gen)) * kLowRate * kTwo;  // frames
        const double from = 100.0 + unit(gen) * (kPoints * kTwo - 200.0 - length), to = from + length;
        // The sine's swing over from..to: its ends and the crests and troughs between them.
        double hi = std::max(at(from), at(to)), lo = std::min(at(from), at(to));
        const double w = kTwoPi * hz / (kLowRate * kTwo);
        for (double k = std::ceil((w * from + phase - kTwoPi / 4.0) / (kTwoPi / 2.0));; k += 1.0) {
          const double crest = (kTwoPi / 4.0 + k * kTwoPi / 2.0 - phase) / w;
          if (crest > to) break;
          hi = std::max(hi, at(crest));
          lo = std::min(lo, at(crest));
        }
        const double got = grid.SwingBetween(from * grid.FinePerFrame(), to * grid.FinePerFrame());
        ASSERT_NEAR(got, hi - lo, 0.001 * kAmp + 2.0 * BandGrid::kStoreError)
            << hz << " Hz, frames " << from << ".." << to;
      }
    }
  }
}
