// A steady part beside the rotation's strongest lines (a rope, a tone a bin or two off a line):
// the lines' fit along one phase made once, and a part of any frequency fitted beside it at the
// cost of a pass over the points.
#include <algorithm>
#include <cmath>
#include <complex>

#include "BandRotationParts.h"

namespace kelvora::bands::rotation {
namespace {

// The lines nearer than this many of the record's bins to a given one are fitted with it (as
// HeldNear fits them: a line that far leaks under 6.3e-4 of its amplitude into a Hann-weighted sum).
constexpr double kLeakBins = 8.0;
// Points between the phasors taken afresh as the columns are walked along a straight track.
constexpr std::int64_t kWalkBlock = 1024;

// a b for finite phasors (std::complex's product, without its checks for infinities).
std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

template <typename Each>
void BesideScan::Walk(Each each) const {
  const auto count = static_cast<std::int64_t>(v_.size());
  std::vector<double> column(n_);
  column[0] = 1.0;
  HannWalk hann(count);
  // A run's first line's phasor, and its turn from one point to the next on a straight track.
  std::vector<std::complex<double>> first(fitted_.size()), step(fitted_.size());
  const bool straight = !track_.Warped();
  const double turn = 2.0 * kPi * static_cast<double>(d_) / track_.period;
  for (std::size_t i = 0; i < fitted_.size(); ++i) step[i] = std::polar(1.0, static_cast<double>(fitted_[i]) * turn);
  const std::complex<double> by = std::polar(1.0, turn);
  std::complex<double> one;
  for (std::int64_t j = 0; j < count; ++j) {
    if (!straight || j % kWalkBlock == 0) {
      const double angle = track_.Angle(static_cast<double>(j * d_));
      one = std::polar(1.0, angle);
      for (std::size_t i = 0; i < fitted_.size(); ++i)
        if (i == 0 || fitted_[i] != fitted_[i - 1] + 1) first[i] = std::polar(1.0, static_cast<double>(fitted_[i]) * angle);
    }
    // Runs of neighbouring lines by powers of the phase's phasor.
    std::complex<double> z;
    for (std::size_t i = 0; i < fitted_.size(); ++i) {
      z = i > 0 && fitted_[i] == fitted_[i - 1] + 1 ? Times(z, one) : first[i];
      column[1 + 2 * i] = z.real();
      column[2 + 2 * i] = z.imag();
    }
    each(j, hann.Next(), static_cast<const double*>(column.data()));
    if (straight) {
      one = Times(one, by);
      for (std::size_t i = 0; i < fitted_.size(); ++i)
        if (i == 0 || fitted_[i] != fitted_[i - 1] + 1) first[i] = Times(first[i], step[i]);
    }
  }
}

BesideScan::BesideScan(const std::vector<double>& v, std::int64_t d, const Track& track,
                       const std::vector<std::int64_t>& lines, std::int64_t harmonics)
    : v_(v), d_(d), track_(track) {
  const auto count = static_cast<std::int64_t>(v.size());
  const double turns = static_cast<double>(count * d) / track.period;
  const auto beside = static_cast<std::int64_t>(std::ceil(kLeakBins / std::max(turns, 1e-9)));
  for (const std::int64_t k : lines)
    for (std::int64_t m = std::max<std::int64_t>(1, k - beside); m <= std::min(harmonics, k + beside); ++m)
      fitted_.push_back(m);
  std::sort(fitted_.begin(), fitted_.end());
  fitted_.erase(std::unique(fitted_.begin(), fitted_.end()), fitted_.end());
  n_ = 1 + 2 * fitted_.size();
  if (count < 8 || fitted_.empty()) return;
  factor_.assign(n_ * n_, 0.0);
  rhs_.assign(n_, 0.0);
  Walk([&](std::int64_t j, double w, const double* column) {
    if (!(w > 0.0)) return;
    const double wv = w * v[static_cast<std::size_t>(j)];
    for (std::size_t p = 0; p < n_; ++p) {
      rhs_[p] += wv * column[p];
      const double wp = w * column[p];
      for (std::size_t q = 0; q <= p; ++q) factor_[p * n_ + q] += wp * column[q];
    }
  });
  for (std::size_t p = 0; p < n_; ++p) {
    ridge_ = std::max(ridge_, factor_[p * n_ + p]);
    for (std::size_t q = 0; q < p; ++q) factor_[q * n_ + p] = factor_[p * n_ + q];
  }
  ridge_ *= 1e-12;
  for (std::size_t p = 0; p < n_; ++p) factor_[p * n_ + p] += ridge_;
  solved_ = rhs_;
  if (!SolveInPlace(factor_, solved_, n_)) return;
  for (std::size_t p = 0; p < n_; ++p) base_ += rhs_[p] * solved_[p];
  ok_ = true;
}

double BesideScan::Held(double f, double part[2]) const {
  if (!ok_) return -1.0;
  // The part's columns against the lines' (C), against themselves (D), and against v (b).
  std::vector<double> c0(n_, 0.0), c1(n_, 0.0);
  double dd[3] = {0.0, 0.0, 0.0}, b[2] = {0.0, 0.0};
  const double turn = 2.0 * kPi * f * static_cast<double>(d_);
  std::complex<double> z, step = std::polar(1.0, turn);
  Walk([&](std::int64_t j, double w, const double* column) {
    if ((j & 1023) == 0) z = std::polar(1.0, turn * static_cast<double>(j));
    const double co = z.real(), si = z.imag();
    z = Times(z, step);
    if (!(w > 0.0)) return;
    const double wc = w * co, ws = w * si;
    for (std::size_t p = 0; p < n_; ++p) {
      c0[p] += wc * column[p];
      c1[p] += ws * column[p];
    }
    dd[0] += wc * co;
    dd[1] += wc * si;
    dd[2] += ws * si;
    const double vv = v_[static_cast<std::size_t>(j)];
    b[0] += wc * vv;
    b[1] += ws * vv;
  });
  // The Schur complement S = D - C' G^-1 C and s = b - C' G^-1 a.
  std::vector<double> g0 = c0, g1 = c1;
  SolveFactored(factor_, g0.data(), n_);
  SolveFactored(factor_, g1.data(), n_);
  double s00 = dd[0] + ridge_, s01 = dd[1], s11 = dd[2] + ridge_, s0 = b[0], s1 = b[1];
  for (std::size_t p = 0; p < n_; ++p) {
    s00 -= c0[p] * g0[p];
    s01 -= c0[p] * g1[p];
    s11 -= c1[p] * g1[p];
    s0 -= c0[p] * solved_[p];
    s1 -= c1[p] * solved_[p];
  }
  const double det = s00 * s11 - s01 * s01;
  if (!(s00 > 0.0) || !(det > 0.0)) return -1.0;
  const double beta0 = (s11 * s0 - s01 * s1) / det, beta1 = (s00 * s1 - s01 * s0) / det;
  if (part != nullptr) {
    part[0] = beta0;
    part[1] = beta1;
  }
  return base_ + s0 * beta0 + s1 * beta1;
}

void BesideScan::Left(std::vector<double>& left) const {
  const auto count = static_cast<std::int64_t>(v_.size());
  left.assign(static_cast<std::size_t>(count), 0.0);
  if (!ok_) return;
  Walk([&](std::int64_t j, double, const double* column) {
    double fit = 0.0;
    for (std::size_t p = 0; p < n_; ++p) fit += solved_[p] * column[p];
    left[static_cast<std::size_t>(j)] = v_[static_cast<std::size_t>(j)] - fit;
  });
}

double RefinedBeside(const BesideScan& scan, double tone, double bin, double* held) {
  // The residual's peak lies up to a bin or so from the part where the line beside took most of
  // it: a grid of a quarter bin over 1.5 bins either side, then parabolas through three trials,
  // each round a fifth as wide.
  auto with = [&](double f) { return scan.Held(f); };
  double t0 = with(tone);
  const double start = tone;
  for (int i = -6; i <= 6; ++i) {
    const double f = start + 0.25 * static_cast<double>(i) * bin;
    if (i == 0 || !(f > 0.0)) continue;
    const double e = with(f);
    if (e > t0) {
      t0 = e;
      tone = f;
    }
  }
  double step = 0.25 * bin;
  for (int round = 0; round < 4 && t0 > 0.0; ++round) {
    const double lo = with(tone - step), hi = with(tone + step);
    const double curve = lo - 2.0 * t0 + hi;
    const double move = curve < 0.0 ? std::clamp(0.5 * step * (lo - hi) / curve, -step, step)
                                     : (lo > hi ? -step : step);
    if (!(lo > t0 || hi > t0) && curve >= 0.0) break;
    const double next = with(tone + move);
    if (next > t0) {
      tone += move;
      t0 = next;
    }
    step *= 0.2;
  }
  if (held != nullptr) *held = t0;
  return tone;
}

}  // namespace kelvora::bands::rotation
