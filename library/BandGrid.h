// One band of a record kept on a grid no finer than the band needs (library-internal), and read
// between its points as the band-limited signal it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvora::bands {

// A band sampled every `perPoint` frames (its stored points), read on a grid `up` times finer by
// a windowed-sinc interpolation of the stored points; each block of the finer grid has its
// extremes made once, so a long view reads them, not the points. The stored points are kept in
// 16-bit codes on a scale of each run of kScaleRun points' own (a quiet stretch as finely as a
// loud one), or as floats in a run too loud for 16 bits to keep its fine points within
// kStoreError codes: what is kept moves no swing by more than 2 x kStoreError codes.
class BandGrid {
 public:
  // Stored points a scale of their own.
  static constexpr std::int64_t kScaleRun = 256;
  // The most a fine point is moved by what is kept (codes).
  static constexpr double kStoreError = 0.25;
  // `values`: the band at frames (j - lead) x perPoint for j = 0..values.size()-1, with at least
  // lead points before frame 0 and as many after the last frame (`frames` frames) as the
  // interpolation reaches. `topHz`: the highest frequency the band holds, `rate` the stored
  // points a second, `fineRate` the least points a second of the grid read. False without room.
  bool Make(const std::vector<double>& values, std::int64_t lead, std::int64_t perPoint, std::int64_t frames,
            double rate, double topHz, double fineRate);

  // Points of the finer grid a frame, and their count over the record's frames (point g at frame
  // g / FinePerFrame()).
  double FinePerFrame() const { return static_cast<double>(up_) / static_cast<double>(perPoint_); }
  std::int64_t FineCount() const { return fineCount_; }
  // Fine points a block (whose extremes are kept).
  std::int64_t BlockPoints() const { return block_; }
  // The peak-to-peak over fine points from..to (inclusive): a point above (below) both its
  // neighbours inside the range is moved to its extreme (Extreme).
  double Swing(std::int64_t from, std::int64_t to) const;
  // The peak-to-peak over fine positions from..to (not whole: point g at frame g / FinePerFrame()),
  // the ends included: the fine points between them as Swing reads them, and the band between the
  // ends and the second fine point inside them read at eighths of a fine step (the quintic through
  // the six nearest fine points), so a view reads its end frames and what lies between them and
  // the grid.
  double SwingBetween(double from, double to) const;
  // Fine points first..last (within -1..FineCount()) into `out` (a test aid for Swing's oracle).
  void FinePoints(std::int64_t first, std::int64_t last, std::vector<float>& out) const;
  // The extreme about fine point g, a point above (top) or below both its neighbours, given fine
  // points `at(i)` for i within g-3..g+3 and -1..FineCount(): the parabola through the three gives
  // its place (and its value, on a grid of 16 points a cycle of the band's top or more: within
  // 0.06 %), then the quintic through the six fine points nearest it (the band between them)
  // is followed to its top (bottom) within half a step of g by a Newton's step. Within 0.04 % of a
  // tone's amplitude at 9.5 points a cycle (the parabola alone: 0.43 %). It lies within
  // kExtremeMove x |the points' second difference| of the parabola's vertex (a tone at 9.5 points
  // a cycle moves it by half that at most), so a point whose parabola lies further below another's
  // extreme need not be followed.
  static constexpr double kExtremeMove = 0.02;
  template <typename At>
  double Extreme(std::int64_t g, bool top, At at) const;
  // Bytes kept.
  std::size_t Bytes() const;

 private:
  struct Extremes {
    double top, bottom;
  };
  Extremes ExtremesOf(std::int64_t from, std::int64_t to) const;
  // Fine points first..last (within the interpolation's reach of the record) into `fine`, from
  // fine point `base` (returned) on.
  std::int64_t FineRange(std::int64_t first, std::int64_t last, std::vector<float>& fine) const;
  // The extremes of fine points from..to of `fine` (from fine point `base` on) as Swing reads
  // them, a point's neighbours read only inside lo..hi.
  // `fine` holds the points from..to and three more on either side (within -1..FineCount()).
  Extremes Scan(const float* fine, std::int64_t base, std::int64_t from, std::int64_t to, std::int64_t lo,
                std::int64_t hi) const;

  // The fine points first..last among those last made on this thread (made anew when they are
  // not), counted from fine point *base.
  const float* Near(std::int64_t first, std::int64_t last, std::int64_t* base) const;

  std::uint64_t identity_ = 0;  // one of its own each Make
  std::vector<std::int16_t> stored_;  // the runs kept in codes, one after another
  std::vector<float> loud_;           // the runs kept as floats, one after another
  std::vector<float> scale_;          // per run of kScaleRun points: a code's value
  // Per run: its first point's place in stored_, or -1 less its place in loud_.
  std::vector<std::int32_t> runAt_;
  std::int64_t lead_ = 0;
  std::int64_t perPoint_ = 1;
  std::int64_t up_ = 1;
  std::int64_t reach_ = 0;   // stored points on either side the interpolation reads
  std::vector<float> taps_;  // phase p (1..up-1): taps 2 x reach for points i-reach+1..i+reach
  std::int64_t fineCount_ = 0;
  // Whether the fine grid holds under 16 points a cycle of the band's top, where the parabola
  // through three points reads a crest more than 0.06 % off and Extreme follows the quintic.
  bool follow_ = true;
  std::int64_t block_ = 64;                    // fine points a block
  std::vector<float> blockTop_, blockBottom_;  // per block
};

// The quintic through y[0..5] (nodes 0..5) at t: Lagrange's weights.
inline double QuinticAt(const double* y, double t) {
  const double d0 = t, d1 = t - 1.0, d2 = t - 2.0, d3 = t - 3.0, d4 = t - 4.0, d5 = t - 5.0;
  const double l1 = d0, l2 = l1 * d1, l3 = l2 * d2, l4 = l3 * d3, l5 = l4 * d4;
  const double r4 = d5, r3 = r4 * d4, r2 = r3 * d3, r1 = r2 * d2, r0 = r1 * d1;
  return r0 * (-1.0 / 120.0) * y[0] + l1 * r1 * (1.0 / 24.0) * y[1] + l2 * r2 * (-1.0 / 12.0) * y[2] +
         l3 * r3 * (1.0 / 12.0) * y[3] + l4 * r4 * (-1.0 / 24.0) * y[4] + l5 * (1.0 / 120.0) * y[5];
}

// The coefficients of the quintic through y[0..5] at nodes -2.5, -1.5, .., 2.5 (u^0 .. u^5).
void QuinticCoefficients(const double* y, double* c);

template <typename At>
double BandGrid::Extreme(std::int64_t g, bool top, At at) const {
  const double a = at(g - 1), b = at(g), c = at(g + 1);
  const double curve = a - 2.0 * b + c;
  if (curve == 0.0) return b;
  const double p = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
  const double parabola = b - 0.25 * (a - c) * p;
  // The six fine points nearest the parabola's vertex (kept among the points made).
  if (!follow_ || fineCount_ < 6) return parabola;
  const std::int64_t s = std::clamp<std::int64_t>(p >= 0.0 ? g - 2 : g - 3, -1, fineCount_ - 5);
  double y[6], k[6];
  for (int i = 0; i < 6; ++i) y[i] = at(s + i);
  QuinticCoefficients(y, k);
  // Node i at u = i - 2.5; the point g at u = g - s - 2.5.
  const double centre = static_cast<double>(g - s) - 2.5;
  double u = centre + p;
  // A Newton's step to where the quintic's slope is 0, while it bends the extreme's way (from the
  // parabola's vertex, a few hundredths of a step off at 9.5 points a cycle, to a ten-thousandth).
  const double slope = k[1] + u * (2.0 * k[2] + u * (3.0 * k[3] + u * (4.0 * k[4] + u * 5.0 * k[5])));
  const double bend = 2.0 * k[2] + u * (6.0 * k[3] + u * (12.0 * k[4] + u * 20.0 * k[5]));
  if (top ? bend < 0.0 : bend > 0.0) u = std::clamp(u - slope / bend, centre - 0.5, centre + 0.5);
  const double v = std::clamp(k[0] + u * (k[1] + u * (k[2] + u * (k[3] + u * (k[4] + u * k[5])))),
                              parabola - kExtremeMove * std::fabs(curve), parabola + kExtremeMove * std::fabs(curve));
  return top ? std::max(v, b) : std::min(v, b);
}

}  // namespace kelvora::bands
