// The weighted least-squares fits of steady components (library-internal, for
// BandTransitionTones): sinusoids of free or held frequency and a constant fitted to a record
// under the Hann weight, the model's weighted sums in closed form; and, on a short record, the
// search for the components its spectrum shows as one peak, with their fit over the record
// weighted evenly but for its ends.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace kelvora::bands::tonefit {

constexpr double kPi = 3.14159265358979323846;
// Points a block of a projection's recurrence (begun afresh, so that its rounding does not grow).
constexpr std::int64_t kBlock = 1024;
// A short record's slow edge is searched down to this share of a cycle in the record.
constexpr double kLeastCycles = 0.2;
// Two parts of a fit closer than this share of 1 / T are one: their fit is singular.
constexpr double kNearest = 0.15;

// A thread's rooms for the fits (BandRooms.h: lent for a making, given back with the record).
struct Room {
  std::vector<double> re, im, u, v, r, half, left;
};
Room& RoomOfThisThread();

// The Hann weight of `count` points, w_j = 1/2 - 1/2 cos(2 pi (j + 1/2) / count), times f(j), into
// out[0..count): the cosine rotated from point to point, taken afresh every block.
template <typename F>
void Weighted(std::int64_t count, double* out, F f) {
  const double angle = 2.0 * kPi / static_cast<double>(count);
  const std::complex<double> step = std::polar(1.0, angle);
  for (std::int64_t j0 = 0; j0 < count; j0 += kBlock) {
    std::complex<double> z = std::polar(1.0, angle * (static_cast<double>(j0) + 0.5));
    for (std::int64_t j = j0; j < std::min(count, j0 + kBlock); ++j) {
      out[j] = (0.5 - 0.5 * z.real()) * f(j);
      z *= step;
    }
  }
}

// Sums of the Hann weight over n points about their middle (s = j - (n - 1) / 2):
// C0(x) = sum w cos(x s), C1(x) = sum w s sin(x s), C2(x) = sum w s^2 cos(x s), in closed form.
// w = 1/2 + 1/4 e^(i theta s) + 1/4 e^(-i theta s), theta = 2 pi / n, so each is three of the
// Dirichlet kernel's sum_s e^(i x s) = g(x / 2), g(y) = sin(n y) / sin(y), or its derivatives.
class Kernel {
 public:
  explicit Kernel(std::int64_t points) : n_(static_cast<double>(points)), theta_(2.0 * kPi / n_) {
    const double n2 = n_ * n_;
    m2_ = n_ * (n2 - 1.0) / 12.0;
    m4_ = n_ * (n2 - 1.0) * (3.0 * n2 - 7.0) / 240.0;
    m6_ = n_ * (n2 - 1.0) * (3.0 * n2 * n2 - 18.0 * n2 + 31.0) / 1344.0;
  }
  double Theta() const { return theta_; }
  void C(double x, double out[3]) const {
    double a[3], b[3], c[3];
    G(0.5 * x, a);
    G(0.5 * (x + theta_), b);
    G(0.5 * (x - theta_), c);
    out[0] = 0.5 * a[0] + 0.25 * (b[0] + c[0]);
    out[1] = -0.5 * (0.5 * a[1] + 0.25 * (b[1] + c[1]));
    out[2] = -0.25 * (0.5 * a[2] + 0.25 * (b[2] + c[2]));
  }

 private:
  // g, g', g'' at y: near 0 by the series of sum_s cos(2 y s) (the moments of s), where the
  // closed form's terms would cancel.
  void G(double y, double out[3]) const {
    if (std::fabs(n_ * y) < 0.2) {
      const double y2 = y * y;
      out[0] = n_ - 2.0 * y2 * m2_ + (2.0 / 3.0) * y2 * y2 * m4_ - (4.0 / 45.0) * y2 * y2 * y2 * m6_;
      out[1] = -4.0 * y * m2_ + (8.0 / 3.0) * y2 * y * m4_ - (8.0 / 15.0) * y2 * y2 * y * m6_;
      out[2] = -4.0 * m2_ + 8.0 * y2 * m4_ - (8.0 / 3.0) * y2 * y2 * m6_;
      return;
    }
    const double u = std::sin(n_ * y), up = n_ * std::cos(n_ * y), upp = -n_ * n_ * u;
    const double v = std::sin(y), vp = std::cos(y), vpp = -v;
    const double q = up * v - u * vp;
    out[0] = u / v;
    out[1] = q / (v * v);
    out[2] = (upp * v - u * vpp) / (v * v) - 2.0 * vp * q / (v * v * v);
  }
  double n_, theta_, m2_ = 0.0, m4_ = 0.0, m6_ = 0.0;
};

// A component of a fit: w radians a point; a cos(w s) + b sin(w s) about the record's middle.
struct Part {
  double w = 0.0, start = 0.0;
  bool free = true;    // its frequency fitted
  bool inside = true;  // in the transition (moved), or a peak beside it (fitted only)
  bool line = false;   // held at a rotation line's frequency (by a short record's search)
  double a = 0.0, b = 0.0;
  double Amplitude() const { return std::hypot(a, b); }
};

// The part's own swing (its largest less its least) over n points about `centre`: twice its
// amplitude over a cycle or more, less over under one.
inline double SwingOver(const Part& p, std::int64_t n, double centre) {
  const double a = p.Amplitude();
  if (!(a > 0.0)) return 0.0;
  // a cos(w s) + b sin(w s) = A cos(w s - phi), over s in [-centre, n - 1 - centre].
  const double phi = std::atan2(p.b, p.a);
  const double t0 = -p.w * centre - phi, t1 = p.w * (static_cast<double>(n - 1) - centre) - phi;
  const double lo = std::min(t0, t1), hi = std::max(t0, t1);
  if (hi - lo >= 2.0 * kPi) return 2.0 * a;
  const bool top = std::floor(hi / (2.0 * kPi)) * 2.0 * kPi >= lo;
  const bool bottom = std::floor((hi - kPi) / (2.0 * kPi)) * 2.0 * kPi + kPi >= lo;
  const double most = top ? 1.0 : std::max(std::cos(lo), std::cos(hi));
  const double least = bottom ? -1.0 : std::min(std::cos(lo), std::cos(hi));
  return a * (most - least);
}

// Whether a part may be a tone of a record of n points whose swing is 2 `level`: its amplitude at
// most twice `level` (a constant and a sinusoid far larger than the record cancel into a curve of
// it), or, where the record holds kShapeCycles of its cycle or more (too much of it to pass for a
// curve), its own swing over the record at most twice the record's: a slow tone under a cycle
// shows only part of its swing there, and its amplitude may exceed the record's.
constexpr double kShapeCycles = 0.4;
inline bool WithinRecord(const Part& p, std::int64_t n, double centre, double level) {
  if (p.Amplitude() <= 2.0 * level) return true;
  return p.w * static_cast<double>(n) >= kShapeCycles * 2.0 * kPi && SwingOver(p, n, centre) <= 4.0 * level;
}

// out[k] = sum over j < count of u_j e^(-i w_k (j - centre)): Goertzel's recurrence over blocks,
// four frequencies side by side.
void Project(const double* u, std::int64_t count, double centre, const std::vector<double>& w,
             std::vector<std::complex<double>>& out);

// Solves g (n x n, row-major) against b in place (Gaussian elimination, partial pivoting).
bool Solve(std::vector<double>& g, std::vector<double>& b, std::size_t n);

// The fit of x (room.u = w x) at held frequencies with one more part whose frequency moves from
// trial to trial (a scan): the others' normal equations are made and factored once, and each
// trial adds the moved part's two columns (their Schur complement), its projection made for a
// pass's trials at once. So a trial costs a projection and the others' count squared, not a fit.
class HeldScan {
 public:
  HeldScan(const Room& room, std::int64_t n, double centre, const Kernel& kernel,
           const std::vector<Part>& others);
  // The weighted power of x the fit takes with the moved part at each of ws (as Fit's `taken`),
  // or -1 where that fit fails.
  void Taken(const std::vector<double>& ws, std::vector<double>& taken) const;
  // The fit with the moved part at w: its amplitudes into *part (w set), false where it fails.
  bool Moved(double w, Part* part) const;

 private:
  bool Columns(double w, const std::complex<double>& projected, double* taken, double* a, double* b) const;
  const Room& room_;
  std::int64_t n_;
  double centre_;
  const Kernel& kernel_;
  std::vector<double> w_;       // the others' frequencies
  std::vector<double> factor_;  // the others' normal matrix (with the constant), its Cholesky factor
  std::vector<double> rhs_, solved_;
  double base_ = 0.0, ridge_ = 0.0;
  bool ok_ = false;
};

// The parts of x (room.u = w x, room.v = w s x) fitted by weighted least squares with a constant,
// their free frequencies by Gauss-Newton steps (at most a quarter of 1 / T each); `taken`: the
// weighted power of x the fit takes. False when the fit fails or a frequency leaves its peak (by
// more than 1 / T) or meets another's.
bool Fit(const Room& room, std::int64_t n, double centre, const Kernel& kernel, std::vector<Part>& parts,
         double* constant, double* taken = nullptr);

// What the fit leaves of x, into room.r.
void Leave(Room& room, const std::vector<double>& x, double centre, double constant, const std::vector<Part>& parts);

// The power (Hann-weighted, transformed padded to `points`) between from and to Hz of what the
// fit leaves of x.
double LeftPower(Room& room, const std::vector<double>& x, std::int64_t points, double rate, double centre,
                 double constant, const std::vector<Part>& parts, double from, double to);

// The parts of x fitted again with every point weighted alike but for a taper at the record's
// ends, frequencies and amplitudes together, from where they are (Part::start set there). False
// (the parts untouched) when they are over 12, the fit does not settle near them, parts come
// closer than 0.9 / T, one exceeds twice the record's swing `level`, or one falls under
// kLeastCycles of a cycle in the record.
bool Polish(const std::vector<double>& x, double centre, double theta, double level, std::vector<Part>& parts,
            double* constant);

// A short record's parts fitted until what is left between from and to Hz holds no more
// components (a part added free, or held at the rotation line `lineW` (radians a point) nearest
// it) while what is left shows a peak of over `least` power (a tone, not noise: the transform's
// floor); the parts within [lo, hi] Hz are then the inside ones. Returns the power (Hann-weighted,
// between from and to) the fit leaves. `points`: the padded
// transform's length. At most 6 parts added, each with a few dozen fits.
double Pursue(Room& room, const std::vector<double>& x, std::int64_t points, double rate, double centre,
            const Kernel& kernel, double from, double to, double lo, double hi, double level, double least,
            const std::vector<double>& lineW, std::vector<Part>& fitted, double* constant);

}  // namespace kelvora::bands::tonefit
