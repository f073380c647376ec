// The weighted least-squares fits of steady components, and a short record's search for the ones
// its spectrum shows as one peak.
#include "BandTransitionFit.h"

#include "BandRooms.h"
#include "FftEngine.h"

namespace kelvora::bands::tonefit {
namespace {

// Gauss-Newton steps of the frequencies at most.
constexpr int kSteps = 8;
// A short record's search adds at most this many parts a transition, each kept where it takes
// at least kTakesMost of the power left between its ends, after kSweeps scans of every part's
// frequency; what is left is a trace under kTraceOfSwing of the record's swing or kTraceOfLargest
// of the fit's largest part.
constexpr int kMostMore = 6;
constexpr double kTakesMost = 0.2;
constexpr int kSweeps = 3;
constexpr double kTraceOfSwing = 0.003;
constexpr double kTraceOfLargest = 0.02;
// Damped Gauss-Newton steps of the evenly weighted fit at most, and its parts at most (a step
// costs the record's points times the square of three times the parts).
constexpr int kPolishSteps = 40;
constexpr std::size_t kMostPolished = 12;
// Parts a coordinate search scans at most, the nearest to what was added.
constexpr std::size_t kMostScanned = 8;
// Parts the search adds, and the evenly weighted fit, keep this share of 1 / T apart: closer
// ones are left to the split that tells whether the record holds two there.
constexpr double kApart = 0.9;
// The share of a short record its evenly weighted fit tapers at either end: the even weight
// resolves 1 / T, the taper keeps what lies far off from leaking in.
constexpr double kTaper = 0.25;
// A part the search adds within 1 / T of a rotation line is held at the line unless free it takes
// more than this share more of the record.
constexpr double kLineFavour = 1e-3;

// The strongest peak of what a fit left (room.r) under the Hann weight, transformed padded to
// `points` (into room.re and room.im), between lo and hi Hz: its frequency (Hz; 0 when none)
// and amplitude (a Hann-weighted peak of amplitude A is A n / 4); `all`: the power between them.
double StrongestLeft(Room& room, std::int64_t n, std::int64_t points, double rate, double lo, double hi,
                     double* amplitude, double* all) {
  *amplitude = 0.0;
  *all = 0.0;
  const std::int64_t half = points / 2;
  room.re.assign(static_cast<std::size_t>(half), 0.0);
  room.im.assign(static_cast<std::size_t>(half), 0.0);
  room.left.resize(static_cast<std::size_t>(n));
  Weighted(n, room.left.data(), [&](std::int64_t j) { return room.r[static_cast<std::size_t>(j)]; });
  for (std::int64_t j = 0; j < n; ++j)
    ((j & 1) == 0 ? room.re : room.im)[static_cast<std::size_t>(j / 2)] = room.left[static_cast<std::size_t>(j)];
  const auto length = static_cast<std::size_t>(points);
  fft::RealForwardStart(room.re.data(), room.im.data(), length, false);
  fft::RealForwardSplit(room.re.data(), room.im.data(), length, 1, fft::RealSplitEnd(length));
  const double binHz = rate / static_cast<double>(points);
  auto power = [&](std::int64_t k) {
    const auto i = static_cast<std::size_t>(k);
    return room.re[i] * room.re[i] + room.im[i] * room.im[i];
  };
  const std::int64_t from = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(lo / binHz)));
  const std::int64_t to = std::min<std::int64_t>(half - 2, static_cast<std::int64_t>(std::floor(hi / binHz)));
  double best = 0.0, hz = 0.0;
  for (std::int64_t k = from; k <= to; ++k) {
    const double p = power(k);
    *all += p;
    if (!(p > power(k - 1) && p >= power(k + 1) && p > best)) continue;
    const double l0 = std::log(power(k - 1)), l1 = std::log(p), l2 = std::log(power(k + 1));
    const double curve = l0 - 2.0 * l1 + l2;
    const double delta = curve < 0.0 ? std::clamp(0.5 * (l0 - l2) / curve, -0.5, 0.5) : 0.0;
    best = p;
    hz = (static_cast<double>(k) + delta) * binHz;
  }
  *amplitude = 4.0 * std::sqrt(best) / static_cast<double>(n);
  return hz;
}

// Part i's frequency within [from, to] (radians a point) at which it takes, fitted beside the
// others at their frequencies, the most of the record: trials `step` apart, then twice 8 times
// finer about the best, never within a fifth of 1 / T of another part. False when no trial fits.
bool ScanPart(const Room& room, std::int64_t n, double centre, const Kernel& kernel, std::vector<Part>& parts,
              std::size_t i, double from, double to, double step) {
  std::vector<Part> others;
  for (std::size_t k = 0; k < parts.size(); ++k)
    if (k != i) others.push_back(parts[k]);
  const HeldScan held(room, n, centre, kernel, others);
  const double least = 0.2 * kernel.Theta();
  double best = -1.0, at = parts[i].w;
  std::vector<double> ws, taken;
  auto scan = [&](double lo, double hi, double by) {
    ws.clear();
    for (double w = std::max(lo, from); w <= std::min(hi, to) + 1e-3 * by; w += by) {
      bool clash = !(w > 0.0) || !(w < kPi);
      for (const Part& q : others) clash = clash || std::fabs(q.w - w) < least;
      if (!clash) ws.push_back(w);
    }
    held.Taken(ws, taken);
    for (std::size_t k = 0; k < ws.size(); ++k)
      if (taken[k] >= 0.0 && taken[k] > best) {
        best = taken[k];
        at = ws[k];
      }
  };
  scan(from, to, step);
  if (!(best >= 0.0)) return false;
  for (int pass = 0; pass < 2; ++pass) {
    const double around = at;
    scan(around - step, around + step, step / 8.0);
    step /= 8.0;
  }
  parts[i].w = parts[i].start = at;
  return true;
}

}  // namespace

Room& RoomOfThisThread() { return RoomOf<Room>(); }

double LeftPower(Room& room, const std::vector<double>& x, std::int64_t points, double rate, double centre,
                 double constant, const std::vector<Part>& parts, double from, double to) {
  Leave(room, x, centre, constant, parts);
  double amplitude = 0.0, all = 0.0;
  StrongestLeft(room, static_cast<std::int64_t>(x.size()), points, rate, from, to, &amplitude, &all);
  return all;
}

// out[k] = sum over j < count of u_j e^(-i w_k (j - centre)): Goertzel's recurrence over blocks,
// four frequencies side by side.
void Project(const double* u, std::int64_t count, double centre, const std::vector<double>& w,
             std::vector<std::complex<double>>& out) {
  out.assign(w.size(), 0.0);
  for (std::size_t k0 = 0; k0 < w.size(); k0 += 4) {
    const std::size_t m = std::min<std::size_t>(4, w.size() - k0);
    double coef[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t q = 0; q < m; ++q) coef[q] = 2.0 * std::cos(w[k0 + q]);
    for (std::int64_t j0 = 0; j0 < count; j0 += kBlock) {
      const std::int64_t end = std::min(count, j0 + kBlock);
      double a[4] = {0.0, 0.0, 0.0, 0.0}, b[4] = {0.0, 0.0, 0.0, 0.0};
      for (std::int64_t j = j0; j < end; ++j) {
        const double x = u[j];
        for (int q = 0; q < 4; ++q) {
          const double t = (x - b[q]) + coef[q] * a[q];
          b[q] = a[q];
          a[q] = t;
        }
      }
      const auto length = static_cast<double>(end - j0);
      for (std::size_t q = 0; q < m; ++q) {
        const double wq = w[k0 + q];
        // The block's sum of u e^(+i w m), m counted from its first point.
        const std::complex<double> sum =
            a[q] * std::polar(1.0, wq * (length - 1.0)) - b[q] * std::polar(1.0, wq * length);
        out[k0 + q] += std::polar(1.0, -wq * (static_cast<double>(j0) - centre)) * std::conj(sum);
      }
    }
  }
}

// Solves g (n x n, row-major) against b in place (Gaussian elimination, partial pivoting).
bool Solve(std::vector<double>& g, std::vector<double>& b, std::size_t n) {
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(g[r * n + col]) > std::fabs(g[pivot * n + col])) pivot = r;
    if (!(std::fabs(g[pivot * n + col]) > 0.0)) return false;
    if (pivot != col) {
      for (std::size_t k = 0; k < n; ++k) std::swap(g[col * n + k], g[pivot * n + k]);
      std::swap(b[col], b[pivot]);
    }
    for (std::size_t r = col + 1; r < n; ++r) {
      const double f = g[r * n + col] / g[col * n + col];
      if (f == 0.0) continue;
      for (std::size_t k = col; k < n; ++k) g[r * n + k] -= f * g[col * n + k];
      b[r] -= f * b[col];
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= g[i * n + k] * b[k];
    b[i] = s / g[i * n + i];
    if (!std::isfinite(b[i])) return false;
  }
  return true;
}


HeldScan::HeldScan(const Room& room, std::int64_t n, double centre, const Kernel& kernel,
                   const std::vector<Part>& others)
    : room_(room), n_(n), centre_(centre), kernel_(kernel) {
  const std::size_t m = others.size(), lin = 1 + 2 * m;
  for (const Part& p : others) w_.push_back(p.w);
  std::vector<std::complex<double>> P;
  Project(room.u.data(), n, centre, w_, P);
  double sumU = 0.0;
  for (std::int64_t j = 0; j < n; ++j) sumU += room.u[static_cast<std::size_t>(j)];
  // The normal equations as Fit makes them: the constant, then each part's cosine and sine.
  std::vector<double>& g = factor_;
  g.assign(lin * lin, 0.0);
  rhs_.assign(lin, 0.0);
  double c[3];
  kernel.C(0.0, c);
  g[0] = c[0];
  rhs_[0] = sumU;
  // The largest diagonal is the constant's (|C0(2 w)| <= C0(0)): Fit's ridge, whatever is added.
  ridge_ = 1e-12 * c[0];
  for (std::size_t i = 0; i < m; ++i) {
    kernel.C(w_[i], c);
    g[1 + 2 * i] = g[(1 + 2 * i) * lin] = c[0];
    rhs_[1 + 2 * i] = P[i].real();
    rhs_[2 + 2 * i] = -P[i].imag();
    for (std::size_t k = 0; k <= i; ++k) {
      double dm[3], dp[3];
      kernel.C(w_[i] - w_[k], dm);
      kernel.C(w_[i] + w_[k], dp);
      g[(1 + 2 * i) * lin + 1 + 2 * k] = g[(1 + 2 * k) * lin + 1 + 2 * i] = 0.5 * (dm[0] + dp[0]);
      g[(2 + 2 * i) * lin + 2 + 2 * k] = g[(2 + 2 * k) * lin + 2 + 2 * i] = 0.5 * (dm[0] - dp[0]);
    }
  }
  for (std::size_t i = 0; i < lin; ++i) g[i * lin + i] += ridge_;
  // Cholesky: g = L L^T, L in the lower triangle.
  for (std::size_t col = 0; col < lin; ++col) {
    double d = g[col * lin + col];
    for (std::size_t k = 0; k < col; ++k) d -= g[col * lin + k] * g[col * lin + k];
    if (!(d > 0.0) || !std::isfinite(d)) return;
    d = std::sqrt(d);
    g[col * lin + col] = d;
    for (std::size_t r = col + 1; r < lin; ++r) {
      double v = g[r * lin + col];
      for (std::size_t k = 0; k < col; ++k) v -= g[r * lin + k] * g[col * lin + k];
      g[r * lin + col] = v / d;
    }
  }
  // The others' fit alone: L^-1 rhs, and the power it takes.
  solved_ = rhs_;
  for (std::size_t r = 0; r < lin; ++r) {
    double v = solved_[r];
    for (std::size_t k = 0; k < r; ++k) v -= g[r * lin + k] * solved_[k];
    solved_[r] = v / g[r * lin + r];
  }
  for (const double v : solved_) base_ += v * v;
  ok_ = std::isfinite(base_);
}

// The moved part's columns at w (its projection given): with y = L^-1 b for each column b, the
// Schur complement S = D - Y^T Y and e = r - Y^T z (z = L^-1 rhs), the fit takes base + e^T S^-1 e.
bool HeldScan::Columns(double w, const std::complex<double>& projected, double* taken, double* a,
                       double* b) const {
  if (!ok_) return false;
  const std::size_t m = w_.size(), lin = 1 + 2 * m;
  std::vector<double> yc(lin), ys(lin);
  double c[3];
  kernel_.C(w, c);
  yc[0] = c[0];
  ys[0] = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    double dm[3], dp[3];
    kernel_.C(w - w_[k], dm);
    kernel_.C(w + w_[k], dp);
    yc[1 + 2 * k] = 0.5 * (dm[0] + dp[0]);
    yc[2 + 2 * k] = 0.0;
    ys[1 + 2 * k] = 0.0;
    ys[2 + 2 * k] = 0.5 * (dm[0] - dp[0]);
  }
  const std::vector<double>& g = factor_;
  for (std::size_t r = 0; r < lin; ++r) {
    double u = yc[r], v = ys[r];
    for (std::size_t k = 0; k < r; ++k) {
      u -= g[r * lin + k] * yc[k];
      v -= g[r * lin + k] * ys[k];
    }
    yc[r] = u / g[r * lin + r];
    ys[r] = v / g[r * lin + r];
  }
  // D: the moved part's own cosine and sine sums (C0(0) -+ C0(2 w)) / 2, with Fit's ridge.
  double zero[3], twice[3];
  kernel_.C(0.0, zero);
  kernel_.C(2.0 * w, twice);
  double scc = 0.5 * (zero[0] + twice[0]) + ridge_, sss = 0.5 * (zero[0] - twice[0]) + ridge_, scs = 0.0;
  double ec = projected.real(), es = -projected.imag();
  for (std::size_t r = 0; r < lin; ++r) {
    scc -= yc[r] * yc[r];
    sss -= ys[r] * ys[r];
    scs -= yc[r] * ys[r];
    ec -= yc[r] * solved_[r];
    es -= ys[r] * solved_[r];
  }
  const double det = scc * sss - scs * scs;
  if (!(det > 0.0) || !(scc > 0.0)) return false;
  const double xc = (sss * ec - scs * es) / det, xs = (scc * es - scs * ec) / det;
  *taken = base_ + ec * xc + es * xs;
  if (a != nullptr) *a = xc;
  if (b != nullptr) *b = xs;
  return std::isfinite(*taken);
}

void HeldScan::Taken(const std::vector<double>& ws, std::vector<double>& taken) const {
  std::vector<std::complex<double>> P;
  Project(room_.u.data(), n_, centre_, ws, P);
  taken.assign(ws.size(), -1.0);
  for (std::size_t k = 0; k < ws.size(); ++k) {
    double t = 0.0;
    if (Columns(ws[k], P[k], &t, nullptr, nullptr)) taken[k] = t;
  }
}

bool HeldScan::Moved(double w, Part* part) const {
  std::vector<std::complex<double>> P;
  Project(room_.u.data(), n_, centre_, {w}, P);
  double t = 0.0;
  part->w = w;
  return Columns(w, P[0], &t, &part->a, &part->b);
}

// The parts of x (u = w x, v = w s x) fitted by weighted least squares with a constant, their
// frequencies by Gauss-Newton steps (at most a quarter of 1 / T each). False when the fit fails
// or a frequency leaves its peak (by more than 1 / T) or meets another's.
bool Fit(const Room& room, std::int64_t n, double centre, const Kernel& kernel, std::vector<Part>& parts,
         double* constant, double* taken) {
  const std::size_t m = parts.size(), lin = 1 + 2 * m;
  const double theta = kernel.Theta();
  std::vector<double> w(m), wf;
  std::vector<std::size_t> freeAt;
  for (std::size_t i = 0; i < m; ++i)
    if (parts[i].free) freeAt.push_back(i);
  std::vector<std::complex<double>> P, Q;
  double sumU = 0.0;
  for (std::int64_t j = 0; j < n; ++j) sumU += room.u[static_cast<std::size_t>(j)];
  double c[3];
  bool settled = freeAt.empty();
  for (int step = 0;; ++step) {
    for (std::size_t i = 0; i < m; ++i) w[i] = parts[i].w;
    Project(room.u.data(), n, centre, w, P);
    // The amplitudes at these frequencies.
    std::vector<double> g(lin * lin, 0.0), rhs(lin, 0.0);
    kernel.C(0.0, c);
    g[0] = c[0];
    rhs[0] = sumU;
    for (std::size_t i = 0; i < m; ++i) {
      kernel.C(w[i], c);
      g[1 + 2 * i] = g[(1 + 2 * i) * lin] = c[0];
      rhs[1 + 2 * i] = P[i].real();
      rhs[2 + 2 * i] = -P[i].imag();
      for (std::size_t k = 0; k <= i; ++k) {
        double dm[3], dp[3];
        kernel.C(w[i] - w[k], dm);
        kernel.C(w[i] + w[k], dp);
        const double cc = 0.5 * (dm[0] + dp[0]), ss = 0.5 * (dm[0] - dp[0]);
        g[(1 + 2 * i) * lin + 1 + 2 * k] = g[(1 + 2 * k) * lin + 1 + 2 * i] = cc;
        g[(2 + 2 * i) * lin + 2 + 2 * k] = g[(2 + 2 * k) * lin + 2 + 2 * i] = ss;
      }
    }
    double top = 0.0;
    for (std::size_t i = 0; i < lin; ++i) top = std::max(top, g[i * lin + i]);
    for (std::size_t i = 0; i < lin; ++i) g[i * lin + i] += 1e-12 * top;
    const std::vector<double> seen = rhs;
    if (!Solve(g, rhs, lin)) return false;
    if (taken != nullptr) {
      *taken = 0.0;
      for (std::size_t i = 0; i < lin; ++i) *taken += rhs[i] * seen[i];
    }
    *constant = rhs[0];
    for (std::size_t i = 0; i < m; ++i) {
      parts[i].a = rhs[1 + 2 * i];
      parts[i].b = rhs[2 + 2 * i];
    }
    if (settled || step == kSteps) break;
    // A Gauss-Newton step of the free frequencies from these amplitudes: the columns d/dw_f of
    // a_f cos(w_f s) + b_f sin(w_f s), s (-a_f sin + b_f cos), beside the linear ones.
    const std::size_t f = freeAt.size(), all = lin + f;
    wf.resize(f);
    for (std::size_t i = 0; i < f; ++i) wf[i] = w[freeAt[i]];
    Project(room.v.data(), n, centre, wf, Q);
    std::vector<double> h(all * all, 0.0), r(all, 0.0);
    // The linear block.
    {
      kernel.C(0.0, c);
      h[0] = c[0];
      for (std::size_t i = 0; i < m; ++i) {
        kernel.C(w[i], c);
        h[1 + 2 * i] = h[(1 + 2 * i) * all] = c[0];
        for (std::size_t k = 0; k <= i; ++k) {
          double dm[3], dp[3];
          kernel.C(w[i] - w[k], dm);
          kernel.C(w[i] + w[k], dp);
          h[(1 + 2 * i) * all + 1 + 2 * k] = h[(1 + 2 * k) * all + 1 + 2 * i] = 0.5 * (dm[0] + dp[0]);
          h[(2 + 2 * i) * all + 2 + 2 * k] = h[(2 + 2 * k) * all + 2 + 2 * i] = 0.5 * (dm[0] - dp[0]);
        }
      }
    }
    for (std::size_t fi = 0; fi < f; ++fi) {
      const Part& p = parts[freeAt[fi]];
      const std::size_t row = lin + fi;
      const double wi = p.w;
      kernel.C(wi, c);
      double cross = -p.a * c[1];  // <1, D>
      h[row] = h[row * all] = cross;
      double fitted = cross * *constant;
      for (std::size_t j = 0; j < m; ++j) {
        double sp[3], sm[3];
        kernel.C(wi + w[j], sp);
        kernel.C(wi - w[j], sm);
        const double withCos = -p.a * 0.5 * (sp[1] + sm[1]);
        // C1 is odd: C1(w_j - w_i) = -C1(w_i - w_j).
        const double withSin = p.b * 0.5 * (sp[1] - sm[1]);
        h[row * all + 1 + 2 * j] = h[(1 + 2 * j) * all + row] = withCos;
        h[row * all + 2 + 2 * j] = h[(2 + 2 * j) * all + row] = withSin;
        fitted += withCos * parts[j].a + withSin * parts[j].b;
      }
      for (std::size_t fk = 0; fk <= fi; ++fk) {
        const Part& q = parts[freeAt[fk]];
        double dm[3], dp[3];
        kernel.C(wi - q.w, dm);
        kernel.C(wi + q.w, dp);
        const double v = 0.5 * p.a * q.a * (dm[2] - dp[2]) + 0.5 * p.b * q.b * (dm[2] + dp[2]);
        h[row * all + lin + fk] = h[(lin + fk) * all + row] = v;
      }
      // <D, x> - <D, fitted model>; the linear rows' residuals are 0 at their optimum.
      r[row] = (p.a * Q[fi].imag() + p.b * Q[fi].real()) - fitted;
    }
    top = 0.0;
    for (std::size_t i = 0; i < all; ++i) top = std::max(top, h[i * all + i]);
    for (std::size_t i = 0; i < all; ++i) h[i * all + i] += 1e-12 * top;
    if (!Solve(h, r, all)) return false;
    double largest = 0.0;
    for (std::size_t fi = 0; fi < f; ++fi) {
      Part& p = parts[freeAt[fi]];
      const double move = std::clamp(r[lin + fi], -0.25 * theta, 0.25 * theta);
      largest = std::max(largest, std::fabs(move));
      p.w += move;
      if (std::fabs(p.w - p.start) > theta || !(p.w > 0.0) || !(p.w < kPi)) return false;
    }
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t k = 0; k < i; ++k)
        if (std::fabs(parts[i].w - parts[k].w) < kNearest * theta) return false;
    settled = largest < 1e-7 * theta;
  }
  return true;
}

// What the fit leaves of x, into room.r.
void Leave(Room& room, const std::vector<double>& x, double centre, double constant, const std::vector<Part>& parts) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<double>& r = room.r;
  r.assign(x.begin(), x.end());
  for (double& v : r) v -= constant;
  for (const Part& p : parts) {
    const std::complex<double> c(p.a, -p.b), step = std::polar(1.0, p.w);
    for (std::int64_t j0 = 0; j0 < n; j0 += kBlock) {
      std::complex<double> z = std::polar(1.0, p.w * (static_cast<double>(j0) - centre));
      for (std::int64_t j = j0; j < std::min(n, j0 + kBlock); ++j) {
        r[static_cast<std::size_t>(j)] -= (c * z).real();
        z *= step;
      }
    }
  }
}

// The parts of x fitted again by least squares over the record with every point weighted
// alike (the Hann weight halves the record a fit resolves: on a short record two components
// 1-2 / T apart, and the slow ones beside them, fit its middle almost as well a little off
// their frequencies), frequencies and amplitudes together by damped Gauss-Newton steps from
// where they are. False when the steps do not settle, a frequency leaves its start by more than
// 1 / T or comes within a fifth of 1 / T of another, or a part exceeds twice the record's swing
// `level`.
bool Polish(const std::vector<double>& x, double centre, double theta, double level, std::vector<Part>& parts,
            double* constant) {
  const auto n = static_cast<std::int64_t>(x.size());
  const std::size_t m = parts.size(), p = 1 + 3 * m;
  if (m > kMostPolished) return false;
  std::vector<double> h(p * p), g(p);
  double c = *constant, damping = 1e-3, last = -1.0;
  std::vector<Part> now = parts;
  // The weight: even over the middle, a cosine taper over kTaper of the record at either end.
  std::vector<double> weight(static_cast<std::size_t>(n), 1.0);
  const double taper = std::max(1.0, kTaper * static_cast<double>(n));
  for (std::int64_t j = 0; j < n; ++j) {
    const double from = std::min(static_cast<double>(j), static_cast<double>(n - 1 - j)) + 0.5;
    if (from < taper) weight[static_cast<std::size_t>(j)] = 0.5 - 0.5 * std::cos(kPi * from / taper);
  }
  // cos(w s) and sin(w s) at every point (s = j - centre): the rotation by w taken afresh every
  // block, so that its rounding does not grow.
  auto turns = [&](double w, double* co, double* si) {
    const std::complex<double> by = std::polar(1.0, w);
    for (std::int64_t j0 = 0; j0 < n; j0 += kBlock) {
      std::complex<double> z = std::polar(1.0, w * (static_cast<double>(j0) - centre));
      for (std::int64_t j = j0; j < std::min(n, j0 + kBlock); ++j) {
        co[j] = z.real();
        si[j] = z.imag();
        z *= by;
      }
    }
  };
  const auto points = static_cast<std::size_t>(n);
  std::vector<double> co(points), si(points), miss(points), cols(p * points);
  auto residual = [&](const std::vector<Part>& ps, double k) {
    for (std::size_t j = 0; j < points; ++j) miss[j] = x[j] - k;
    for (const Part& q : ps) {
      turns(q.w, co.data(), si.data());
      for (std::size_t j = 0; j < points; ++j) miss[j] -= q.a * co[j] + q.b * si[j];
    }
    double sum = 0.0;
    for (std::size_t j = 0; j < points; ++j) sum += weight[j] * miss[j] * miss[j];
    return sum;
  };
  last = residual(now, c);
  for (int step = 0; step < kPolishSteps; ++step) {
    // The columns at every point (the constant's, then each part's cosine, sine and the derivative
    // by its frequency), weighted into the normal equations.
    for (std::size_t j = 0; j < points; ++j) {
      miss[j] = x[j] - c;
      cols[j] = 1.0;
    }
    for (std::size_t k = 0; k < m; ++k) {
      double* cc = &cols[(1 + 3 * k) * points];
      double* ss = &cols[(2 + 3 * k) * points];
      double* dd = &cols[(3 + 3 * k) * points];
      turns(now[k].w, cc, ss);
      for (std::size_t j = 0; j < points; ++j) {
        const double sj = static_cast<double>(j) - centre;
        miss[j] -= now[k].a * cc[j] + now[k].b * ss[j];
        dd[j] = sj * (now[k].b * cc[j] - now[k].a * ss[j]);
      }
    }
    for (std::size_t j = 0; j < points; ++j) miss[j] *= weight[j];
    for (std::size_t r = 0; r < p; ++r) {
      const double* cr = &cols[r * points];
      double sum = 0.0;
      for (std::size_t j = 0; j < points; ++j) sum += cr[j] * miss[j];
      g[r] = sum;
      for (std::size_t j = 0; j < points; ++j) co[j] = weight[j] * cr[j];
      for (std::size_t q = 0; q <= r; ++q) {
        const double* cq = &cols[q * points];
        double hq = 0.0;
        for (std::size_t j = 0; j < points; ++j) hq += co[j] * cq[j];
        h[r * p + q] = hq;
      }
    }
    for (std::size_t r = 0; r < p; ++r)
      for (std::size_t q = 0; q < r; ++q) h[q * p + r] = h[r * p + q];
    // A part held at a rotation line keeps its frequency.
    for (std::size_t k = 0; k < m; ++k)
      if (now[k].line) {
        const std::size_t r = 3 + 3 * k;
        for (std::size_t q = 0; q < p; ++q) h[r * p + q] = h[q * p + r] = 0.0;
        h[r * p + r] = 1.0;
        g[r] = 0.0;
      }
    // A step that does not lower what is left is taken again more damped.
    bool lowered = false;
    for (int attempt = 0; attempt < 8 && !lowered; ++attempt) {
      std::vector<double> a = h, b = g;
      for (std::size_t r = 0; r < p; ++r) a[r * p + r] *= 1.0 + damping;
      if (!Solve(a, b, p)) return false;
      std::vector<Part> next = now;
      for (std::size_t k = 0; k < m; ++k) {
        next[k].a += b[1 + 3 * k];
        next[k].b += b[2 + 3 * k];
        next[k].w += std::clamp(b[3 + 3 * k], -0.25 * theta, 0.25 * theta);
      }
      const double nextC = c + b[0], left = residual(next, nextC);
      if (left <= last) {
        lowered = true;
        now = std::move(next);
        c = nextC;
        damping = std::max(1e-6, damping / 4.0);
        const bool settled = last - left <= 1e-12 * last;
        last = left;
        if (settled) step = kPolishSteps;
      } else {
        damping *= 8.0;
      }
    }
    if (!lowered) break;
  }
  for (std::size_t k = 0; k < m; ++k) {
    if (!(std::fabs(now[k].w - parts[k].start) <= theta) || !(now[k].w >= kLeastCycles * theta) ||
        !WithinRecord(now[k], static_cast<std::int64_t>(x.size()), centre, level))
      return false;
    for (std::size_t q = 0; q < k; ++q)
      if (std::fabs(now[k].w - now[q].w) < kApart * theta) return false;
  }
  parts = std::move(now);
  *constant = c;
  return true;
}

// A short record's parts fitted until what is left holds no more (Hann-weighted, its main lobe
// 4 / T wide, the spectrum shows two components 1-3 / T apart as one peak, fitted as one part
// between them that is not steady): a part is added at the strongest peak of what the fit leaves
// between from and to Hz, every part's frequency is then scanned in turn within 1 / T of where it
// is (the others held; kSweeps times over them all: a coordinate search, where Gauss-Newton steps
// from a merged peak fail), and the whole fitted again, frequencies free. Kept while each added
// part takes at least kTakesMost of what was left and no part exceeds the record's swing (a
// constant and sinusoids far larger than the record cancel into a curve of it); the parts within
// [lo, hi] Hz are then the inside ones.
double Pursue(Room& room, const std::vector<double>& x, std::int64_t points, double rate, double centre,
            const Kernel& kernel, double from, double to, double lo, double hi, double level, double least,
            const std::vector<double>& lineW, std::vector<Part>& fitted, double* constant) {
  const auto n = static_cast<std::int64_t>(x.size());
  const double theta = kernel.Theta(), toW = 2.0 * kPi / rate;
  double amplitude = 0.0, left = 0.0;
  Leave(room, x, centre, *constant, fitted);
  double hz = StrongestLeft(room, n, points, rate, from, to, &amplitude, &left);
  for (int more = 0; more < kMostMore; ++more) {
    double largest = 0.0;
    for (const Part& p : fitted) largest = std::max(largest, p.Amplitude());
    const double power = amplitude * static_cast<double>(n) / 4.0;
    if (!(hz > 0.0) || amplitude < std::max(kTraceOfSwing * level, kTraceOfLargest * largest) ||
        !(power * power > least))
      break;
    // The parts added: one free at the peak, or held at a rotation line within 2 / T of it, or at
    // every such line together (what the lines' joint fit over a few revolutions took of a tone
    // beside them is left at the lines nearest it).
    std::vector<std::vector<Part>> candidates;
    {
      Part part;
      part.w = part.start = hz * toW;
      candidates.push_back({part});
      const double peak = part.w;
      std::vector<Part> all;
      for (const double w : lineW)
        if (std::fabs(w - peak) < 2.0 * theta) {
          part.w = part.start = w;
          part.free = false;
          part.line = true;
          candidates.push_back({part});
          all.push_back(part);
        }
      if (all.size() > 1) candidates.push_back(all);
    }
    std::vector<Part> wider, best;
    double widerConstant = 0.0, widerTaken = -1.0, bestScore = -1.0;
    for (const std::vector<Part>& added : candidates) {
      const bool line = added.front().line;
      bool clash = false;
      for (const Part& q : added)
        for (const Part& p : fitted)
          clash = clash || std::fabs(p.w - q.w) < (line ? (p.line ? kNearest : 0.0) : 0.2) * theta;
      if (clash) continue;
      wider = fitted;
      // Held at a line, it stands for the free parts within 0.9 / T of it (the fit's reading of
      // what the lines left there).
      for (const Part& q : added)
        for (std::size_t i = wider.size(); i-- > 0;)
          if (line && !wider[i].line && std::fabs(wider[i].w - q.w) < kApart * theta)
            wider.erase(wider.begin() + static_cast<std::ptrdiff_t>(i));
      wider.insert(wider.end(), added.begin(), added.end());
      // Two ways to where the parts settle, the better kept: Gauss-Newton steps from the peaks
      // as they are, and the coordinate search first.
      for (int way = 0; way < 2; ++way) {
        std::vector<Part> trial = wider;
        if (way == 1)
          for (int sweep = 0; sweep < kSweeps; ++sweep)
            for (std::size_t i = trial.size(); i-- > 0;) {
              // The kMostScanned parts nearest what was added (the work a scan costs is bounded;
              // further ones hardly move it).
              const double from = std::fabs(trial[i].w - added.front().w);
              std::size_t nearer = 0;
              for (const Part& q : trial) nearer += std::fabs(q.w - added.front().w) < from ? 1 : 0;
              if (!trial[i].line && nearer < kMostScanned)
                ScanPart(room, n, centre, kernel, trial, i, std::max(trial[i].w - theta, kLeastCycles * theta),
                         trial[i].w + theta, theta / 8.0);
            }
        double trialConstant = 0.0, trialTaken = 0.0;
        std::vector<Part> polished = trial;
        if (Fit(room, n, centre, kernel, polished, &trialConstant, &trialTaken)) {
          trial = std::move(polished);
        } else {
          if (way == 0) continue;
          for (Part& p : trial) p.free = false;
          if (!Fit(room, n, centre, kernel, trial, &trialConstant, &trialTaken)) continue;
          for (std::size_t i = 0; i < trial.size(); ++i) trial[i].free = wider[i].free;
        }
        // Of two parts closer than the record resolves the weaker goes (a line's held part stays)
        // and the rest is fitted again: the search parts those it resolves; closer ones are left
        // to the split, which tells whether the record holds two there.
        for (int prune = 0; prune < kMostMore; ++prune) {
          std::size_t weaker = trial.size();
          for (std::size_t i = 0; i < trial.size() && weaker == trial.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
              if (std::fabs(trial[i].w - trial[k].w) < kApart * theta) {
                const bool dropK = trial[i].line || (!trial[k].line && trial[k].Amplitude() < trial[i].Amplitude());
                weaker = dropK ? k : i;
                break;
              }
          if (weaker == trial.size() || trial[weaker].line) break;
          trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(weaker));
          for (Part& p : trial) p.start = p.w;
          if (!Fit(room, n, centre, kernel, trial, &trialConstant, &trialTaken)) break;
        }
        bool beyond = false;
        for (std::size_t i = 0; i < trial.size(); ++i) {
          beyond = beyond || !WithinRecord(trial[i], n, centre, level);
          for (std::size_t k = 0; k < i; ++k)
            beyond = beyond || std::fabs(trial[i].w - trial[k].w) < kApart * theta;
        }
        // Held at a rotation line (its frequency the marks') unless free it takes clearly more.
        const double score = line ? trialTaken * (1.0 + kLineFavour) : trialTaken;
        if (beyond || !(score > bestScore)) continue;
        best = std::move(trial);
        widerConstant = trialConstant;
        widerTaken = trialTaken;
        bestScore = score;
      }
    }
    if (!(widerTaken >= 0.0)) break;
    Leave(room, x, centre, widerConstant, best);
    double widerAmplitude = 0.0, widerLeft = 0.0;
    const double widerHz = StrongestLeft(room, n, points, rate, from, to, &widerAmplitude, &widerLeft);
    if (!(widerLeft < (1.0 - kTakesMost) * left)) break;
    wider = std::move(best);
    hz = widerHz;
    amplitude = widerAmplitude;
    left = widerLeft;
    for (Part& p : wider) p.inside = p.w >= lo * toW && p.w <= hi * toW;
    fitted = std::move(wider);
    *constant = widerConstant;
  }
  return left;
}

}  // namespace kelvora::bands::tonefit
