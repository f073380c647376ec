// One band of a record kept on a grid no finer than the band needs (library-internal), and read
// between its points as the band-limited signal it is.
#pragma once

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
  // neighbours inside the range is moved to the top of the parabola through the three.
  double Swing(std::int64_t from, std::int64_t to) const;
  // The peak-to-peak over fine positions from..to (not whole: point g at frame g / FinePerFrame()),
  // the ends included: the fine points between them as Swing reads them, and the band between the
  // ends and the second fine point inside them read at eighths of a fine step (the quintic through
  // the six nearest fine points), so a view reads its end frames and what lies between them and
  // the grid.
  double SwingBetween(double from, double to) const;
  // Fine points first..last (within -1..FineCount()) into `out` (a test aid for Swing's oracle).
  void FinePoints(std::int64_t first, std::int64_t last, std::vector<float>& out) const;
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
  static Extremes Scan(const float* fine, std::int64_t base, std::int64_t from, std::int64_t to,
                       std::int64_t lo, std::int64_t hi);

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
  std::int64_t block_ = 64;                    // fine points a block
  std::vector<float> blockTop_, blockBottom_;  // per block
};

}  // namespace kelvora::bands
