// A band kept on its own coarse grid and read on a finer one: the stored points are the band
// sampled above twice its highest frequency, so the finer grid's points are its windowed-sinc
// interpolation, which a peak-to-peak reads as it read a grid made that fine.
#include "BandGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <atomic>
#include <limits>
#include <new>

#include "ShareCrew.h"
#include "common/rounding.h"

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A block of fine points, whose extremes are made with the band, spans this many seconds (at
// least kLeastBlock fine points): a read of a revolution (80 ms and more) makes the points of the
// blocks its ends cut and reads the blocks between; the extremes cost 8 bytes a block.
constexpr double kBlockSeconds = 0.032;
constexpr std::int64_t kLeastBlock = 32;
// The largest stored value's code (16 bits with room for the interpolation's overshoot).
constexpr double kTopCode = 30000.0;
// Every grid made gets an identity of its own (the fine points a thread keeps are known by it).
std::atomic<std::uint64_t> g_gridIdentities{0};
// The narrowest transition of the interpolation, as a share of the stored points' rate.
constexpr double kLeastTransition = 0.04;

// The four-term Blackman-Harris window at x (|x| <= 1 the window's half-length).
double Window(double x) {
  if (std::fabs(x) >= 1.0) return 0.0;
  const double a = kPi * x;
  return 0.35875 + 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) + 0.01168 * std::cos(3.0 * a);
}

}  // namespace

void QuinticCoefficients(const double* y, double* c) {
  // The even part (c0, c2, c4) through the pairs' means and the odd part over u (c1, c3, c5)
  // through their half differences over u, each a quadratic in v = u^2 through v = 0.25, 2.25,
  // 6.25: Lagrange's weights of those three.
  constexpr double v0 = 0.25, v1 = 2.25, v2 = 6.25;
  constexpr double d0 = (v0 - v1) * (v0 - v2), d1 = (v1 - v0) * (v1 - v2), d2 = (v2 - v0) * (v2 - v1);
  auto quadratic = [&](double e0, double e1, double e2, double* out) {
    const double w0 = e0 / d0, w1 = e1 / d1, w2 = e2 / d2;
    out[0] = w0 * v1 * v2 + w1 * v0 * v2 + w2 * v0 * v1;
    out[1] = -(w0 * (v1 + v2) + w1 * (v0 + v2) + w2 * (v0 + v1));
    out[2] = w0 + w1 + w2;
  };
  double even[3], odd[3];
  quadratic(0.5 * (y[2] + y[3]), 0.5 * (y[1] + y[4]), 0.5 * (y[0] + y[5]), even);
  quadratic((y[3] - y[2]) / 1.0, (y[4] - y[1]) / 3.0, (y[5] - y[0]) / 5.0, odd);
  c[0] = even[0];
  c[2] = even[1];
  c[4] = even[2];
  c[1] = odd[0];
  c[3] = odd[1];
  c[5] = odd[2];
}

bool BandGrid::Make(const std::vector<double>& values, std::int64_t lead, std::int64_t perPoint,
                    std::int64_t frames, double rate, double topHz, double fineRate) {
  try {
    const auto n = static_cast<std::int64_t>(values.size());
    lead_ = lead;
    perPoint_ = std::max<std::int64_t>(perPoint, 1);
    up_ = 1;
    while (rate * static_cast<double>(up_) < fineRate) up_ *= 2;
    // A windowed sinc whose transition (4 / reach of the stored rate, centred on its half) lies
    // above the band's top frequency and below that frequency's first image.
    const double transition = std::max(kLeastTransition, 1.0 - 2.0 * topHz / rate);
    const std::int64_t trail = n - lead - ((frames - 1) / perPoint_ + 1);
    reach_ = std::min<std::int64_t>(
        {static_cast<std::int64_t>(std::ceil(4.0 / transition)) + 1, lead - 1, trail - 2});
    if (up_ > 1 && reach_ < 2) return false;
    taps_.assign(static_cast<std::size_t>(up_ > 1 ? (up_ - 1) * 2 * reach_ : 0), 0.0f);
    // The largest sum of a phase's taps' magnitudes: a fine point moves by at most that times the
    // largest error of the stored points it reads.
    double gain = 1.0;
    for (std::int64_t p = 1; p < up_; ++p) {
      float* h = taps_.data() + (p - 1) * 2 * reach_;
      double sum = 0.0;
      std::vector<double> t(static_cast<std::size_t>(2 * reach_));
      for (std::int64_t k = -reach_ + 1; k <= reach_; ++k) {
        const double x = static_cast<double>(k) - static_cast<double>(p) / static_cast<double>(up_);
        const double v = std::sin(kPi * x) / (kPi * x) * Window(x / static_cast<double>(reach_));
        t[static_cast<std::size_t>(k + reach_ - 1)] = v;
        sum += v;
      }
      // Each phase passes a constant unchanged.
      double magnitude = 0.0;
      for (std::size_t k = 0; k < t.size(); ++k) {
        h[k] = static_cast<float>(t[k] / sum);
        magnitude += std::fabs(static_cast<double>(h[k]));
      }
      gain = std::max(gain, magnitude);
    }
    // Each run of points in codes of its own size (a code: its largest value / kTopCode; a
    // point off by at most half a code), unless that code would move a fine point by more than
    // kStoreError: such a run is kept as floats.
    const double coarsest = 2.0 * kStoreError / gain;
    const std::int64_t scaleRuns = (n + kScaleRun - 1) / kScaleRun;
    scale_.assign(static_cast<std::size_t>(scaleRuns), 1.0f);
    runAt_.assign(static_cast<std::size_t>(scaleRuns), 0);
    std::vector<bool> loud(static_cast<std::size_t>(scaleRuns), false);
    std::int64_t loudPoints = 0;
    for (std::int64_t r = 0; r < scaleRuns; ++r) {
      const std::int64_t j0 = r * kScaleRun, j1 = std::min(n, j0 + kScaleRun);
      double largest = 0.0;
      for (std::int64_t j = j0; j < j1; ++j) largest = std::max(largest, std::fabs(values[static_cast<std::size_t>(j)]));
      const double code = largest / kTopCode;
      if (code > coarsest) {
        loud[static_cast<std::size_t>(r)] = true;
        loudPoints += j1 - j0;
      } else if (code > 0.0) {
        scale_[static_cast<std::size_t>(r)] = static_cast<float>(code);
      }
    }
    stored_.clear();
    loud_.clear();
    stored_.reserve(static_cast<std::size_t>(n - loudPoints));
    loud_.reserve(static_cast<std::size_t>(loudPoints));
    for (std::int64_t r = 0; r < scaleRuns; ++r) {
      const std::int64_t j0 = r * kScaleRun, j1 = std::min(n, j0 + kScaleRun);
      if (loud[static_cast<std::size_t>(r)]) {
        runAt_[static_cast<std::size_t>(r)] = -1 - static_cast<std::int32_t>(loud_.size());
        for (std::int64_t j = j0; j < j1; ++j) loud_.push_back(static_cast<float>(values[static_cast<std::size_t>(j)]));
        continue;
      }
      runAt_[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(stored_.size());
      const double step = static_cast<double>(scale_[static_cast<std::size_t>(r)]);
      for (std::int64_t j = j0; j < j1; ++j)
        stored_.push_back(static_cast<std::int16_t>(CLng(values[static_cast<std::size_t>(j)] / step)));
    }
    fineCount_ = (frames - 1) * up_ / perPoint_ + 1;
    follow_ = rate * static_cast<double>(up_) < 16.0 * topHz;
    identity_ = ++g_gridIdentities;
    // At least 32 frames a block: where the stored points are the record's own (a low rate) 32 ms
    // may be a point or two, whose extremes would cost more than the points.
    const std::int64_t leastBlock = std::max(kLeastBlock, 32 * up_ / perPoint_);
    block_ = std::max(leastBlock,
                      static_cast<std::int64_t>(std::ceil(kBlockSeconds * rate * static_cast<double>(up_))));
    const std::int64_t blocks = (fineCount_ + block_ - 1) / block_;
    blockTop_.resize(static_cast<std::size_t>(blocks));
    blockBottom_.resize(static_cast<std::size_t>(blocks));
    // The blocks' extremes, a run of blocks' fine points at a time, the runs in shares with the
    // library's crew (each block's extremes are made alike on any thread).
    const std::int64_t run = std::max<std::int64_t>(1, 16384 / block_);
    const std::int64_t runs = (blocks + run - 1) / run;
    std::atomic<bool> outOfRoom{false};
    auto share = [&](std::size_t r) {
      try {
        thread_local std::vector<float> fine;
        const auto b0 = static_cast<std::int64_t>(r) * run;
        const std::int64_t b1 = std::min(blocks, b0 + run) - 1;
        const std::int64_t first = b0 * block_ - 1,
                           last = std::min(fineCount_ - 1, (b1 + 1) * block_ - 1) + 1;
        // Three points more on either side: the quintic about a range's end point.
        const std::int64_t base = FineRange(std::max<std::int64_t>(-1, first - 2),
                                            std::min(fineCount_, last + 2), fine);
        for (std::int64_t b = b0; b <= b1; ++b) {
          const Extremes e = Scan(fine.data(), base, b * block_,
                                  std::min(fineCount_ - 1, (b + 1) * block_ - 1), first, last);
          blockTop_[static_cast<std::size_t>(b)] = static_cast<float>(e.top);
          blockBottom_[static_cast<std::size_t>(b)] = static_cast<float>(e.bottom);
        }
      } catch (const std::bad_alloc&) {
        outOfRoom = true;
      }
    };
    ShareOut(static_cast<std::size_t>(runs), share);
    if (outOfRoom) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {
// Four floats side by side (the compiler's vector type), read from anywhere.
typedef float Four __attribute__((vector_size(16)));
Four LoadFour(const float* p) {
  Four v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Stored point (counted from frame 0) of fine point g, rounded down.
std::int64_t Below(std::int64_t g, std::int64_t up) { return g >= 0 ? g / up : -((-g + up - 1) / up); }
}  // namespace

std::int64_t BandGrid::FineRange(std::int64_t first, std::int64_t last, std::vector<float>& fine) const {
  const std::int64_t i0 = Below(first, up_), i1 = Below(last, up_);
  const std::int64_t m = i1 - i0 + 1;
  fine.resize(static_cast<std::size_t>(m * up_));
  // Stored points j0..j0+count-1 as numbers into out, a run of one scale at a time.
  auto numbers = [&](std::int64_t j0, std::int64_t count, float* out) {
    std::int64_t j = j0;
    const std::int64_t end = j0 + count;
    while (j < end) {
      const std::int64_t r = j / kScaleRun;
      const std::int64_t stop = std::min(end, (r + 1) * kScaleRun);
      const std::int64_t at = runAt_[static_cast<std::size_t>(r)] + (j - r * kScaleRun);
      if (runAt_[static_cast<std::size_t>(r)] < 0) {
        // A run kept as floats: runAt_ is -1 less its first point's place in loud_.
        std::memcpy(out + (j - j0), loud_.data() + (-1 - runAt_[static_cast<std::size_t>(r)]) + (j - r * kScaleRun),
                    static_cast<std::size_t>(stop - j) * sizeof(float));
      } else {
        const float q = scale_[static_cast<std::size_t>(r)];
        const std::int16_t* codes = stored_.data() + at;
        for (std::int64_t i = 0; i < stop - j; ++i) out[j - j0 + i] = static_cast<float>(codes[i]) * q;
      }
      j = stop;
    }
  };
  if (up_ == 1) {
    numbers(lead_ + i0, m, fine.data());
    return i0;
  }
  // The stored points the phases read, and each phase's sums over them (a tap at a time, so the
  // sums run side by side).
  // Kept on the thread from call to call (a read of a revolution makes a few dozen points).
  thread_local std::vector<float> points, sum;
  points.resize(static_cast<std::size_t>(m + 2 * reach_));
  numbers(lead_ + i0 - reach_ + 1, static_cast<std::int64_t>(points.size()), points.data());
  sum.resize(static_cast<std::size_t>(m));
  for (std::int64_t j = 0; j < m; ++j)
    fine[static_cast<std::size_t>(j * up_)] = points[static_cast<std::size_t>(j + reach_ - 1)];
  const std::int64_t taps = 2 * reach_;
  for (std::int64_t p = 1; p < up_; ++p) {
    const float* h = taps_.data() + (p - 1) * taps;
    float* out = sum.data();
    // Sixteen sums at a time kept in registers over all the taps, each added to in the taps' order.
    constexpr std::int64_t kLanes = 16;
    std::int64_t j0 = 0;
    for (; j0 + kLanes <= m; j0 += kLanes) {
      Four a0{}, a1{}, a2{}, a3{};
      const float* x = points.data() + j0;
      for (std::int64_t k = 0; k < taps; ++k) {
        const float hk = h[k];
        const Four w = {hk, hk, hk, hk};
        a0 += w * LoadFour(x + k);
        a1 += w * LoadFour(x + k + 4);
        a2 += w * LoadFour(x + k + 8);
        a3 += w * LoadFour(x + k + 12);
      }
      std::memcpy(out + j0, &a0, sizeof a0);
      std::memcpy(out + j0 + 4, &a1, sizeof a1);
      std::memcpy(out + j0 + 8, &a2, sizeof a2);
      std::memcpy(out + j0 + 12, &a3, sizeof a3);
    }
    for (std::int64_t j = j0; j < m; ++j) {
      float acc = 0.0f;
      for (std::int64_t k = 0; k < taps; ++k) acc += h[k] * points[static_cast<std::size_t>(j + k)];
      out[j] = acc;
    }
    for (std::int64_t j = 0; j < m; ++j) fine[static_cast<std::size_t>(j * up_ + p)] = out[j];
  }
  return i0 * up_;
}

BandGrid::Extremes BandGrid::Scan(const float* fine, std::int64_t base, std::int64_t from, std::int64_t to,
                                  std::int64_t lo, std::int64_t hi) const {
  auto at = [&](std::int64_t g) { return static_cast<double>(fine[g - base]); };
  Extremes e{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  // The points with both neighbours in the range read the parabola through them; the others
  // (the range's ends) read as they are.
  const std::int64_t first = std::max(from, lo + 1), last = std::min(to, hi - 1);
  for (std::int64_t g = from; g <= to && g < first; ++g) {
    e.top = std::max(e.top, at(g));
    e.bottom = std::min(e.bottom, at(g));
  }
  if (first <= last) {
    // The parabola's vertex lies within an eighth of |a - c| of its point (|p| <= 1/2), the band's
    // extreme there within twice that: a point further than a quarter of it below the points'
    // highest (above their lowest) cannot give the top (the bottom). The points' highest and
    // lowest and the largest |a - c| first, four at a time; then the extremes about the points
    // near them, each as the one-by-one scan makes it.
    float most = fine[first - base], least = most, steep = 0.0f;
    std::int64_t g = first;
    if (last - first + 1 >= 8) {
      Four hi4 = LoadFour(fine + (g - base)), lo4 = hi4, d4 = {0.0f, 0.0f, 0.0f, 0.0f};
      for (; g + 3 <= last; g += 4) {
        const Four b4 = LoadFour(fine + (g - base));
        const Four diff = LoadFour(fine + (g - 1 - base)) - LoadFour(fine + (g + 1 - base));
        const Four size = diff < 0.0f ? -diff : diff;
        hi4 = b4 > hi4 ? b4 : hi4;
        lo4 = b4 < lo4 ? b4 : lo4;
        d4 = size > d4 ? size : d4;
      }
      for (int i = 0; i < 4; ++i) {
        most = std::max(most, hi4[i]);
        least = std::min(least, lo4[i]);
        steep = std::max(steep, d4[i]);
      }
    }
    for (; g <= last; ++g) {
      const float v = fine[g - base];
      most = std::max(most, v);
      least = std::min(least, v);
      steep = std::max(steep, std::fabs(fine[g - 1 - base] - fine[g + 1 - base]));
    }
    // The reach with room for the rounding of the floats' difference and of the vertex.
    const double reach =
        0.25 * static_cast<double>(steep) * (1.0 + 1e-5) +
        1e-12 * std::max(std::fabs(static_cast<double>(most)), std::fabs(static_cast<double>(least)));
    const double topFrom = static_cast<double>(most) - reach, bottomTo = static_cast<double>(least) + reach;
    double top = e.top, bottom = e.bottom;
    // The peaks and troughs near the extremes, each with its parabola's vertex and how far its
    // extreme may lie from it (Extreme); only those whose extreme may reach past every other's
    // least are followed (the first kTurns of each kept for that, any more followed at once).
    struct Turn {
      std::int64_t g;
      double vertex, move;
    };
    constexpr int kTurns = 32;
    Turn peaks[kTurns], troughs[kTurns];
    int peakCount = 0, troughCount = 0;
    for (g = first; g <= last; ++g) {
      const double b = at(g);
      if (b < topFrom && b > bottomTo) continue;
      const double a = at(g - 1), c = at(g + 1);
      const double curve = a - 2.0 * b + c;
      const bool peak = b >= a && b >= c, trough = b <= a && b <= c;
      double high = b, low = b;
      if (curve != 0.0 && (peak || trough)) {
        const double p = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
        const double vertex = b - 0.25 * (a - c) * p;
        if (!follow_) {
          if (peak) high = vertex;
          if (trough) low = vertex;
        } else {
          const double move = kExtremeMove * std::fabs(curve);
          if (peak && b >= topFrom) {
            high = vertex - move;
            if (peakCount < kTurns)
              peaks[peakCount++] = {g, vertex, move};
            else
              high = Extreme(g, true, at);
          }
          if (trough && b <= bottomTo) {
            low = vertex + move;
            if (troughCount < kTurns)
              troughs[troughCount++] = {g, vertex, move};
            else
              low = Extreme(g, false, at);
          }
        }
      }
      top = std::max(top, high);
      bottom = std::min(bottom, low);
    }
    const double topLeast = top, bottomMost = bottom;
    for (int i = 0; i < peakCount; ++i)
      if (peaks[i].vertex + peaks[i].move >= topLeast) top = std::max(top, Extreme(peaks[i].g, true, at));
    for (int i = 0; i < troughCount; ++i)
      if (troughs[i].vertex - troughs[i].move <= bottomMost) bottom = std::min(bottom, Extreme(troughs[i].g, false, at));
    e.top = top;
    e.bottom = bottom;
  }
  for (std::int64_t g = std::max(from, last + 1); g <= to; ++g) {
    e.top = std::max(e.top, at(g));
    e.bottom = std::min(e.bottom, at(g));
  }
  return e;
}

double BandGrid::Swing(std::int64_t from, std::int64_t to) const {
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, fineCount_ - 1);
  if (to <= from) return 0.0;
  const Extremes e = ExtremesOf(from, to);
  return e.top - e.bottom;
}

BandGrid::Extremes BandGrid::ExtremesOf(std::int64_t from, std::int64_t to) const {
  double top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
  std::int64_t g = from;
  while (g <= to) {
    const std::int64_t b = g / block_;
    const std::int64_t begin = b * block_, end = begin + block_ - 1;
    if (begin > from && end < to && end < fineCount_) {
      // A whole block with its neighbours in the range: its extremes as made.
      top = std::max(top, static_cast<double>(blockTop_[static_cast<std::size_t>(b)]));
      bottom = std::min(bottom, static_cast<double>(blockBottom_[static_cast<std::size_t>(b)]));
      g = end + 1;
      continue;
    }
    const std::int64_t stop = std::min(to, end);
    std::int64_t base = 0;
    const float* fine = Near(std::max<std::int64_t>(-1, g - 3), std::min(fineCount_, stop + 3), &base);
    const Extremes e = Scan(fine, base, g, stop, from, to);
    top = std::max(top, e.top);
    bottom = std::min(bottom, e.bottom);
    g = stop + 1;
  }
  return Extremes{top, bottom};
}

double BandGrid::SwingBetween(double from, double to) const {
  const double last = static_cast<double>(fineCount_ - 1);
  if (!(last >= 0.0)) return 0.0;
  from = std::clamp(from, 0.0, last);
  to = std::clamp(to, from, last);
  // Positions within a billionth of a point of a fine point are on it.
  const auto g0 = static_cast<std::int64_t>(std::ceil(from - 1e-9));
  const auto g1 = static_cast<std::int64_t>(std::floor(to + 1e-9));
  double top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
  // The band at positions a..b, eight a fine step: the quintic through the six fine points
  // nearest each, its highest and lowest samples followed to the band's extremes between a and b.
  auto sample = [&](double a, double b) {
    const auto lo = static_cast<std::int64_t>(std::floor(a)), hi = static_cast<std::int64_t>(std::floor(b));
    // The stencils stay among the points made: -1 .. FineCount().
    const std::int64_t most = fineCount_ - 5;
    auto stencil = [&](std::int64_t i) { return std::clamp<std::int64_t>(i - 2, -1, std::max<std::int64_t>(most, -1)); };
    std::int64_t base = 0;
    const std::int64_t first = stencil(lo), needed = std::min(fineCount_, stencil(hi) + 5);
    const float* fine = Near(first, needed, &base);
    auto valueAt = [&](double x) {
      const std::int64_t s = stencil(static_cast<std::int64_t>(std::floor(x)));
      const float* y = fine + (s - base);
      if (s + 5 <= fineCount_) {
        const double six[6] = {y[0], y[1], y[2], y[3], y[4], y[5]};
        return QuinticAt(six, x - static_cast<double>(s));
      }
      // A grid of fewer than six points: the line through the two about x.
      const std::int64_t i = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(x)), -1,
                                                      std::max<std::int64_t>(fineCount_ - 1, -1));
      const double t = x - static_cast<double>(i);
      const double at = static_cast<double>(fine[i - base]);
      return i + 1 <= fineCount_ ? at + t * (static_cast<double>(fine[i + 1 - base]) - at) : at;
    };
    const auto pieces = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((b - a) * 8.0)));
    double high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity();
    double xHigh = a, xLow = a;
    for (std::int64_t i = 0; i <= pieces; ++i) {
      const double x = i == pieces ? b : a + (b - a) * static_cast<double>(i) / static_cast<double>(pieces);
      const double v = valueAt(x);
      if (v > high) {
        high = v;
        xHigh = x;
      }
      if (v < low) {
        low = v;
        xLow = x;
      }
    }
    // The highest (lowest) sample followed to the band's extreme between a and b: twice the
    // parabola through it at sixteenths of a step.
    auto follow = [&](double x, double sign) {
      constexpr double kStep = 1.0 / 16.0;
      double best = sign * valueAt(x);
      for (int i = 0; i < 2 && x - kStep >= a && x + kStep <= b; ++i) {
        const double m = sign * valueAt(x - kStep), q = sign * valueAt(x + kStep);
        const double bend = m - 2.0 * best + q;
        if (!(bend < 0.0)) break;
        x = std::clamp(x + 0.5 * kStep * (m - q) / bend, a, b);
        best = std::max(best, sign * valueAt(x));
      }
      return sign * best;
    };
    // The band between two samples an eighth of a step apart lies within an eighth of a step's
    // square times half its bend (under the second difference of the fine points about them,
    // |curve|) of the higher: under |curve| / 128 with room to spare. A sample further than that
    // below what is read already cannot give the top (the bottom), and is not followed.
    auto bend = [&](double x) {
      const std::int64_t i = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(x + 0.5)), first + 1, needed - 1);
      return std::fabs(static_cast<double>(fine[i - 1 - base]) - 2.0 * static_cast<double>(fine[i - base]) +
                       static_cast<double>(fine[i + 1 - base]));
    };
    top = std::max(top, high);
    bottom = std::min(bottom, low);
    if (needed - first >= 2) {
      if (high + bend(xHigh) / 128.0 >= top) top = std::max(top, follow(xHigh, 1.0));
      if (low - bend(xLow) / 128.0 <= bottom) bottom = std::min(bottom, follow(xLow, -1.0));
    } else {
      top = std::max(top, follow(xHigh, 1.0));
      bottom = std::min(bottom, follow(xLow, -1.0));
    }
  };
  if (g1 - g0 >= 2) {
    // The points g0..g1, each between two of them moved to its extreme (which lies within half a
    // step of it); the rest, from the ends to the second point inside, sampled.
    const Extremes e = ExtremesOf(g0, g1);
    top = e.top;
    bottom = e.bottom;
    sample(from, static_cast<double>(g0 + 1));
    sample(static_cast<double>(g1 - 1), to);
  } else {
    sample(from, to);
  }
  return top - bottom;
}

void BandGrid::FinePoints(std::int64_t first, std::int64_t last, std::vector<float>& out) const {
  first = std::max<std::int64_t>(first, -1);
  last = std::min(last, fineCount_);
  out.clear();
  if (last < first) return;
  std::vector<float> fine;
  const std::int64_t base = FineRange(first, last, fine);
  out.assign(fine.begin() + (first - base), fine.begin() + (last - base + 1));
}

namespace {
// The fine points last made on this thread for reads of parts of blocks: a view's two ends, and
// views read one after another (a view's revolutions in turn), find theirs made.
struct NearRun {
  std::uint64_t grid = 0;  // the grid's identity (0: none)
  std::int64_t base = 0, last = -1;
  std::vector<float> fine;
};
struct NearRuns {
  NearRun run[2];
  int recent = 0;  // the one used last
};
NearRuns& NearOfThisThread() {
  thread_local NearRuns runs;
  return runs;
}
// A run is made this many points beyond what is asked on either side (a view's end is read
// about a point and sampled between the points about it).
constexpr std::int64_t kNearMargin = 4;
}  // namespace

const float* BandGrid::Near(std::int64_t first, std::int64_t last, std::int64_t* base) const {
  NearRuns& runs = NearOfThisThread();
  int use = -1;
  for (int i = 0; i < 2; ++i) {
    const NearRun& r = runs.run[i];
    if (r.grid == identity_ && first >= r.base && last <= r.last) use = i;
  }
  if (use < 0) {
    use = 1 - runs.recent;
    NearRun& run = runs.run[use];
    // The points from `first` to `last` and on over a block (as far as the grid's points reach):
    // to the end of the block a read's end cuts and the three points past it (a read asks three
    // on either side of its points, `first` three before its block's), where the next
    // revolution's read begins.
    const std::int64_t from = std::max<std::int64_t>(-1, first - kNearMargin);
    const std::int64_t end =
        std::min(fineCount_, std::max(last + kNearMargin, first + block_ + 6));
    run.base = FineRange(from, std::max(end, last), run.fine);
    run.last = run.base + static_cast<std::int64_t>(run.fine.size()) - 1;
    run.grid = identity_;
  }
  runs.recent = use;
  *base = runs.run[use].base;
  return runs.run[use].fine.data();
}

std::size_t BandGrid::Bytes() const {
  return stored_.size() * sizeof(std::int16_t) + scale_.size() * sizeof(float) +
         runAt_.size() * sizeof(std::int32_t) + loud_.size() * sizeof(float) + taps_.size() * sizeof(float) +
         (blockTop_.size() + blockBottom_.size()) * sizeof(float);
}

}  // namespace kelvora::bands
