// The rotation fit's many lines: the joint system through its band, and the sums of every line at
// once, through the chirp-z transform.
#include <algorithm>
#include <cmath>
#include <optional>

#include "BandRotation.h"
#include "BandRotationParts.h"
#include "LineChirp.h"

namespace kelvora::bands::rotation {

// The joint fit's system (as Joint's) with many lines, solved through its band. The weighted sums
// at the lines (D[m] = sum w e^(i m theta), m = 0..2h; Q1, Q2; B) come from the chirp-z transform
// of w, w t, w t^2 and w x, a few transforms of about the record's length. Line j's row of the
// matrix holds D[j - k] and D[j + k]: the Hann weight's transform at (j -/+ k) revolutions' lines,
// which falls as the cube of the distance, so entries below kBandFloor of D[0] are left out (at
// most kBandMost lines either side) and the rest is solved by conjugate gradients, preconditioned by
// its diagonal, to the rounding of the right side. A periodic signal is its lines as in Joint.
constexpr double kBandFloor = 1e-9;
constexpr std::int64_t kBandMost = 128;
constexpr int kMostIterations = 400;

Fit Banded(const std::vector<double>& x, std::int64_t d, double origin, double period, std::int64_t harmonics,
           const Track* along) {
  Fit out;
  const auto count = static_cast<std::int64_t>(x.size());
  const auto h = static_cast<std::size_t>(harmonics);
  const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(count - 1, 1));
  // The weighted points w t, w t^2 and w x are kept only for a phase that departs from the
  // straight line (summed point by point); the chirp-z sums make them as they read them.
  std::vector<double> w, wt, wt2, wx;
  HannWeights(count, w);
  if (along != nullptr) {
    wt.resize(static_cast<std::size_t>(count));
    wt2.resize(wt.size());
    wx.resize(wt.size());
  }
  auto tAt = [half](std::int64_t j) { return static_cast<double>(j) / half - 1.0; };
  double moments[2 * kSlowDegree + 1] = {}, slow[kSlowTerms] = {};
  for (std::int64_t j = 0; j < count; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const double t = tAt(j);
    const double wxi = w[i] * x[i];
    if (along != nullptr) {
      wt[i] = w[i] * t;
      wt2[i] = wt[i] * t;
      wx[i] = wxi;
    }
    double power = w[i];
    for (double& m : moments) {
      m += power;
      power *= t;
    }
    slow[0] += wxi;
    slow[1] += wxi * t;
    slow[2] += wxi * t * t;
  }
  // Sums over e^(i k theta_j) = e^(-i k 2 pi origin / period) e^(2 pi i k (d / period) j): the
  // conjugates of the chirp-z sums, turned.
  // Two real records at once, as u + i v: over lines -2h..2h, U_k = (S_k + conj(S_-k)) / 2 and
  // V_k = (S_k - conj(S_-k)) / 2i.
  std::optional<LineChirp> chirp;
  if (along == nullptr) chirp.emplace(count, -2 * harmonics, 4 * harmonics + 1, static_cast<double>(d) / period);
  // D is read to line 2h, the others to line h.
  std::vector<std::complex<double>> D(2 * h + 1), Q1(h + 1), Q2(h + 1), B(h + 1), both;
  auto split = [&](auto point, std::vector<std::complex<double>>& U, std::vector<std::complex<double>>& V) {
    both.resize(4 * h + 1);
    chirp->SumsOf(point, [&](std::int64_t i, std::complex<double> sum) { both[static_cast<std::size_t>(i)] = sum; });
    for (std::size_t m = 0; m <= 2 * h; ++m) {
      const std::complex<double> plus = both[2 * h + m], minus = std::conj(both[2 * h - m]);
      if (m < U.size()) U[m] = 0.5 * (plus + minus);
      if (m < V.size()) V[m] = std::complex<double>(0.0, -0.5) * (plus - minus);
    }
  };
  const double turn = origin / period;
  if (along != nullptr) {
    // A phase that departs from the straight line: the sums point by point.
    PointSums(w.data(), count, d, *along, 2 * harmonics + 1, D.data());
    PointSums(wt.data(), count, d, *along, harmonics + 1, Q1.data());
    PointSums(wt2.data(), count, d, *along, harmonics + 1, Q2.data());
    PointSums(wx.data(), count, d, *along, harmonics + 1, B.data());
  } else {
    split(
        [&](std::int64_t j) {
          const auto i = static_cast<std::size_t>(j);
          return std::complex<double>(w[i], w[i] * tAt(j));
        },
        D, Q1);
    split(
        [&](std::int64_t j) {
          const auto i = static_cast<std::size_t>(j);
          const double t = tAt(j);
          return std::complex<double>(w[i] * t * t, w[i] * x[i]);
        },
        Q2, B);
  }
  for (std::size_t m = 0; m <= 2 * h && along == nullptr; ++m) {
    const std::complex<double> r = Turn(-static_cast<double>(m) * turn);
    D[m] = std::conj(D[m]) * r;
    if (m <= h) {
      Q1[m] = std::conj(Q1[m]) * r;
      Q2[m] = std::conj(Q2[m]) * r;
      B[m] = std::conj(B[m]) * r;
    }
  }
  D[0] = moments[0];
  // The band: the lines whose coupling stays above the floor.
  std::int64_t band = 0;
  for (std::int64_t m = 1; m <= std::min<std::int64_t>(2 * harmonics, 4 * kBandMost); ++m)
    if (std::abs(D[static_cast<std::size_t>(m)]) > kBandFloor * moments[0]) band = m;
  band = std::min<std::int64_t>(band, kBandMost);
  // Unknowns: the quadratic's 3, then a_k (cos), then s_k (sin), k = 1..h.
  const std::size_t n = kSlowTerms + 2 * h;
  auto reD = [&](std::int64_t m) { return D[static_cast<std::size_t>(m < 0 ? -m : m)].real(); };
  auto imD = [&](std::int64_t m) {
    return m >= 0 ? D[static_cast<std::size_t>(m)].imag() : -D[static_cast<std::size_t>(-m)].imag();
  };
  const std::complex<double>* Q[kSlowTerms] = {D.data(), Q1.data(), Q2.data()};
  std::vector<double> diag(n);
  for (std::size_t p = 0; p < kSlowTerms; ++p) diag[p] = moments[2 * p];
  for (std::size_t k = 1; k <= h; ++k) {
    const auto kk = static_cast<std::int64_t>(2 * k);
    diag[kSlowTerms + k - 1] = 0.5 * (reD(0) + reD(kk));
    diag[kSlowTerms + h + k - 1] = 0.5 * (reD(0) - reD(kk));
  }
  double top = 0.0;
  for (const double v : diag) top = std::max(top, v);
  const double ridge = 1e-12 * top;
  auto apply = [&](const std::vector<double>& v, std::vector<double>& y) {
    const double* a = v.data() + kSlowTerms;
    const double* s = v.data() + kSlowTerms + h;
    for (std::size_t p = 0; p < kSlowTerms; ++p) {
      double sum = 0.0;
      for (std::size_t q = 0; q < kSlowTerms; ++q) sum += moments[p + q] * v[q];
      for (std::size_t k = 1; k <= h; ++k) sum += Q[p][k].real() * a[k - 1] + Q[p][k].imag() * s[k - 1];
      y[p] = sum;
    }
    for (std::size_t j = 1; j <= h; ++j) {
      double ya = 0.0, ys = 0.0;
      for (std::size_t p = 0; p < kSlowTerms; ++p) {
        ya += Q[p][j].real() * v[p];
        ys += Q[p][j].imag() * v[p];
      }
      const auto jj = static_cast<std::int64_t>(j);
      const std::int64_t from = std::max<std::int64_t>(1, jj - band);
      const std::int64_t to = std::min<std::int64_t>(harmonics, jj + band);
      for (std::int64_t k = from; k <= to; ++k) {
        const double dm = reD(jj - k), dp = reD(jj + k), ip = imD(jj + k);
        const double ak = a[k - 1], sk = s[k - 1];
        ya += 0.5 * (dm + dp) * ak + 0.5 * (ip - imD(jj - k)) * sk;
        ys += 0.5 * (ip - imD(k - jj)) * ak + 0.5 * (dm - dp) * sk;
      }
      y[kSlowTerms + j - 1] = ya + ridge * a[j - 1];
      y[kSlowTerms + h + j - 1] = ys + ridge * s[j - 1];
    }
    for (std::size_t p = 0; p < kSlowTerms; ++p) y[p] += ridge * v[p];
  };
  std::vector<double> rhs(n);
  for (std::size_t p = 0; p < kSlowTerms; ++p) rhs[p] = slow[p];
  for (std::size_t k = 1; k <= h; ++k) {
    rhs[kSlowTerms + k - 1] = B[k].real();
    rhs[kSlowTerms + h + k - 1] = B[k].imag();
  }
  // Conjugate gradients from the lines read one by one (the diagonal's solution).
  std::vector<double> sol(n), r(n), z(n), dir(n), q(n);
  for (std::size_t i = 0; i < n; ++i) sol[i] = rhs[i] / (diag[i] + ridge);
  apply(sol, q);
  double rhsNorm = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = rhs[i] - q[i];
    rhsNorm += rhs[i] * rhs[i];
  }
  double rz = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    z[i] = r[i] / (diag[i] + ridge);
    dir[i] = z[i];
    rz += r[i] * z[i];
  }
  for (int it = 0; it < kMostIterations; ++it) {
    double rr = 0.0;
    for (const double v : r) rr += v * v;
    if (!(rr > 1e-28 * rhsNorm)) break;
    apply(dir, q);
    double dq = 0.0;
    for (std::size_t i = 0; i < n; ++i) dq += dir[i] * q[i];
    if (!(dq > 0.0)) break;
    const double alpha = rz / dq;
    double next = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      sol[i] += alpha * dir[i];
      r[i] -= alpha * q[i];
      z[i] = r[i] / (diag[i] + ridge);
      next += r[i] * z[i];
    }
    const double beta = next / rz;
    rz = next;
    for (std::size_t i = 0; i < n; ++i) dir[i] = z[i] + beta * dir[i];
  }
  out.lines.assign(h + 1, 0.0);
  for (std::size_t k = 1; k <= h; ++k)
    out.lines[k] = std::complex<double>(sol[kSlowTerms + k - 1], -sol[kSlowTerms + h + k - 1]);
  for (std::size_t i = 0; i < n; ++i) out.energy += rhs[i] * sol[i];
  for (std::size_t p = 0; p < kSlowTerms; ++p) out.slow[p] = sol[p];
  out.ok = true;
  return out;
}

// The lines `lines` (k = 1..) of `period` at points j = 0..count - 1 (frame first + j step):
// sum of Re(lines[k] e^(i 2 pi k (first + j step - origin) / period)) into y (y[j] += sign x it),
// by the chirp-z transform: exact however many lines, at a few transforms of count + lines points.
void AddLinesExactly(const std::vector<std::complex<double>>& lines, double origin, double period,
                     double first, double step, double sign, std::vector<double>& y) {
  const auto count = static_cast<std::int64_t>(y.size());
  const auto k = static_cast<std::int64_t>(lines.size());
  if (count < 1 || k < 2) return;
  // sum c_k e^(i k a) e^(2 pi i k phi j) = conj(sum conj(c_k e^(i k a)) e^(-2 pi i phi k j)).
  std::vector<double> re(static_cast<std::size_t>(k), 0.0), im(re.size(), 0.0);
  const double a = (first - origin) / period;
  for (std::int64_t i = 1; i < k; ++i) {
    const std::complex<double> c = std::conj(lines[static_cast<std::size_t>(i)] * Turn(static_cast<double>(i) * a));
    re[static_cast<std::size_t>(i)] = c.real();
    im[static_cast<std::size_t>(i)] = c.imag();
  }
  LineChirp chirp(k, 0, count, step / period);
  chirp.SumsOf(
      [&](std::int64_t i) {
        const auto at = static_cast<std::size_t>(i);
        return std::complex<double>(re[at], im[at]);
      },
      [&](std::int64_t j, std::complex<double> sum) { y[static_cast<std::size_t>(j)] += sign * sum.real(); });
}

// HalfSums of every line k = 1..h at once (sums[h][k]), through the chirp-z transform of each half.
void HalfSumsOfEvery(const std::vector<double>& x, double mean, std::int64_t d, const RotationLines& fitted,
                     const std::vector<double>* lessAll, std::vector<std::complex<double>> sums[2]) {
  const auto count = static_cast<std::int64_t>(x.size());
  const std::int64_t half = count / 2;
  const auto h = static_cast<std::int64_t>(fitted.lines.size()) - 1;
  const double phi = static_cast<double>(d) / fitted.period;
  for (int part = 0; part < 2; ++part) {
    const std::int64_t from = part * half, to = part == 0 ? half : count, length = to - from;
    std::vector<double> w(static_cast<std::size_t>(length)), u(w.size());
    for (std::int64_t i = 0; i < length; ++i) {
      const auto j = static_cast<std::size_t>(from + i);
      w[static_cast<std::size_t>(i)] = HannAt(i, length);
      const double v = x[j] - mean - (lessAll != nullptr ? (*lessAll)[j] : 0.0);
      u[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i)] * v;
    }
    // e^(-i k theta_j) = e^(2 pi i k (origin - from d) / period) e^(-2 pi i k phi (j - from)).
    const std::int64_t lines = lessAll != nullptr ? 2 * h + 1 : h + 1;
    LineChirp chirp(length, 0, lines, phi);
    std::vector<std::complex<double>> su(static_cast<std::size_t>(lines)), sw;
    chirp.Sums(u.data(), nullptr, su.data());
    double weights = 0.0;
    if (lessAll != nullptr) {
      sw.resize(static_cast<std::size_t>(lines));
      chirp.Sums(w.data(), nullptr, sw.data());
      for (const double v : w) weights += v;
    }
    const double a = (fitted.origin - static_cast<double>(from * d)) / fitted.period;
    sums[part].assign(static_cast<std::size_t>(h) + 1, 0.0);
    for (std::int64_t k = 1; k <= h; ++k) {
      const auto i = static_cast<std::size_t>(k);
      std::complex<double> sum = Turn(static_cast<double>(k) * a) * su[i];
      if (lessAll != nullptr) {
        // Line k itself put back: sum of w Re(c e^(i k theta)) e^(-i k theta).
        const std::complex<double> c = fitted.lines[i];
        sum += 0.5 * c * weights + 0.5 * std::conj(c) * Turn(2.0 * static_cast<double>(k) * a) * sw[2 * i];
      }
      sums[part][i] = sum;
    }
  }
}

}  // namespace kelvora::bands::rotation
