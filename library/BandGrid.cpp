// A band kept on its own coarse grid and read on a finer one: the stored points are the band
// sampled above twice its highest frequency, so the finer grid's points are its windowed-sinc
// interpolation, which a peak-to-peak reads as it read a grid made that fine.
#include "BandGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Fine points a block whose extremes are made with the band.
constexpr std::int64_t kBlock = 256;
// The largest stored value's code (16 bits with room for the interpolation's overshoot).
constexpr double kTopCode = 30000.0;
// The narrowest transition of the interpolation, as a share of the stored points' rate.
constexpr double kLeastTransition = 0.04;

// The four-term Blackman-Harris window at x (|x| <= 1 the window's half-length).
double Window(double x) {
  if (std::fabs(x) >= 1.0) return 0.0;
  const double a = kPi * x;
  return 0.35875 + 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) + 0.01168 * std::cos(3.0 * a);
}

}  // namespace

bool BandGrid::Make(const std::vector<double>& values, std::int64_t lead, std::int64_t perPoint,
                    std::int64_t frames, double rate, double topHz, double fineRate) {
  try {
    const auto n = static_cast<std::int64_t>(values.size());
    lead_ = lead;
    perPoint_ = std::max<std::int64_t>(perPoint, 1);
    double largest = 0.0;
    for (const double v : values) largest = std::max(largest, std::fabs(v));
    quantum_ = largest > 0.0 ? largest / kTopCode : 1.0;
    stored_.resize(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j)
      stored_[static_cast<std::size_t>(j)] =
          static_cast<std::int16_t>(std::lround(values[static_cast<std::size_t>(j)] / quantum_));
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
      for (std::size_t k = 0; k < t.size(); ++k) h[k] = static_cast<float>(t[k] / sum);
    }
    fineCount_ = (frames - 1) * up_ / perPoint_ + 1;
    const std::int64_t blocks = (fineCount_ + kBlock - 1) / kBlock;
    blockTop_.resize(static_cast<std::size_t>(blocks));
    blockBottom_.resize(static_cast<std::size_t>(blocks));
    const std::int64_t none = std::numeric_limits<std::int64_t>::max() / 4;
    for (std::int64_t b = 0; b < blocks; ++b) {
      const Extremes e = Scan(b * kBlock, std::min(fineCount_ - 1, (b + 1) * kBlock - 1), -none, none);
      blockTop_[static_cast<std::size_t>(b)] = static_cast<float>(e.top);
      blockBottom_[static_cast<std::size_t>(b)] = static_cast<float>(e.bottom);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

double BandGrid::At(std::int64_t g) const {
  const std::int64_t i = g >= 0 ? g / up_ : -((-g + up_ - 1) / up_);
  const std::int64_t p = g - i * up_;
  const std::int16_t* s = stored_.data() + lead_ + i;
  if (p == 0) return static_cast<double>(*s) * quantum_;
  const float* h = taps_.data() + (p - 1) * 2 * reach_;
  double v = 0.0;
  for (std::int64_t k = -reach_ + 1; k <= reach_; ++k) v += static_cast<double>(h[k + reach_ - 1]) * s[k];
  return v * quantum_;
}

BandGrid::Extremes BandGrid::Scan(std::int64_t from, std::int64_t to, std::int64_t lo,
                                  std::int64_t hi) const {
  // The fine points from-1 .. to+1, a stored point's phases at a time.
  const std::int64_t first = from - 1, last = to + 1;
  const std::int64_t i0 = first >= 0 ? first / up_ : -((-first + up_ - 1) / up_);
  const std::int64_t i1 = last >= 0 ? last / up_ : -((-last + up_ - 1) / up_);
  std::vector<float> points(static_cast<std::size_t>(i1 - i0 + 2 * reach_ + 1));
  for (std::int64_t i = i0 - reach_; i <= i1 + reach_; ++i)
    points[static_cast<std::size_t>(i - i0 + reach_)] = stored_[static_cast<std::size_t>(lead_ + i)];
  std::vector<double> fine(static_cast<std::size_t>((i1 - i0 + 1) * up_));
  for (std::int64_t i = i0; i <= i1; ++i) {
    const float* s = points.data() + (i - i0 + reach_);
    double* out = fine.data() + (i - i0) * up_;
    out[0] = static_cast<double>(*s) * quantum_;
    for (std::int64_t p = 1; p < up_; ++p) {
      const float* h = taps_.data() + (p - 1) * 2 * reach_;
      const float* x = s - reach_ + 1;
      float v = 0.0f;
      for (std::int64_t k = 0; k < 2 * reach_; ++k) v += h[k] * x[k];
      out[p] = static_cast<double>(v) * quantum_;
    }
  }
  auto at = [&](std::int64_t g) { return fine[static_cast<std::size_t>(g - i0 * up_)]; };
  Extremes e{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (std::int64_t g = from; g <= to; ++g) {
    const double b = at(g);
    double top = b, bottom = b;
    if (g > lo && g < hi) {
      const double a = at(g - 1), c = at(g + 1);
      const double curve = a - 2.0 * b + c;
      if (curve != 0.0 && ((b >= a && b >= c) || (b <= a && b <= c))) {
        const double p = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
        const double vertex = b - 0.25 * (a - c) * p;
        if (b >= a && b >= c) top = vertex;
        if (b <= a && b <= c) bottom = vertex;
      }
    }
    e.top = std::max(e.top, top);
    e.bottom = std::min(e.bottom, bottom);
  }
  return e;
}

double BandGrid::Swing(std::int64_t from, std::int64_t to) const {
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, fineCount_ - 1);
  if (to <= from) return 0.0;
  double top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
  std::int64_t g = from;
  while (g <= to) {
    const std::int64_t b = g / kBlock;
    const std::int64_t begin = b * kBlock, end = begin + kBlock - 1;
    if (begin > from && end < to && end < fineCount_) {
      // A whole block with its neighbours in the range: its extremes as made.
      top = std::max(top, static_cast<double>(blockTop_[static_cast<std::size_t>(b)]));
      bottom = std::min(bottom, static_cast<double>(blockBottom_[static_cast<std::size_t>(b)]));
      g = end + 1;
      continue;
    }
    const std::int64_t stop = std::min(to, end);
    const Extremes e = Scan(g, stop, from, to);
    top = std::max(top, e.top);
    bottom = std::min(bottom, e.bottom);
    g = stop + 1;
  }
  return top - bottom;
}

std::size_t BandGrid::Bytes() const {
  return stored_.size() * sizeof(std::int16_t) + taps_.size() * sizeof(float) +
         (blockTop_.size() + blockBottom_.size()) * sizeof(float);
}

}  // namespace kelvora::bands
