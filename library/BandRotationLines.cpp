// The rotation fit's many lines: the joint system through its band, and the sums of every line at
// once, through the chirp-z transform.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "BandRotation.h"
#include "BandRotationParts.h"
#include "LineChirp.h"

namespace kelvora::bands::rotation {

// The joint fit's system (as Joint's) with many lines, solved through its band. Line j's row of
// the matrix holds D[j - k] and D[j + k], D[m] = sum w e^(i m theta): the Hann weight's transform
// at (j -/+ k) revolutions' lines, which falls as the cube of the distance, so the entries of a
// row farther than a distance past which they sum to under kBandFloor of D[0] are left out (at
// most kBandMost lines either side kept; the entries past them are under 1.5e-7 of D[0] from one
// revolution on) and the rest is solved by conjugate gradients, preconditioned by its diagonal,
// to the rounding of the right side. A record of nearly whole revolutions, whose couplings are
// all small, keeps a narrow band. The
// weight's sums (D, and Q1, Q2 of w t, w t^2) are read in closed form up to kWeightLines lines
// (beyond them they are under 1e-7 of D[0], as the entries the band leaves out), the
// record's (B, of w x) by one chirp-z transform of about the record's length and the lines'.
// A periodic signal is its lines as in Joint.
constexpr double kBandFloor = 1e-7;
constexpr std::int64_t kBandMost = 128;
constexpr std::int64_t kWeightLines = 2 * kBandMost;
constexpr int kMostIterations = 400;

namespace {

// The Hann weight's sums over points 0..count - 1 at lines 0..lines - 1: sum of w t^p e^(2 pi i m
// phi j) for p = 0, 1, 2 (t = j / half - 1) into s[p][m]. The weight is three exponentials and t^p
// a polynomial, so each sum is made of those of u^r z^j (u = j / half, r <= 2) over the points,
// which are built by doubling: the sums over 0..2L - 1 are those over 0..L - 1 and, times z^L,
// those again with u moved by L / half. A few dozen steps a line whatever the record's length,
// each z^L taken exactly (phi's whole bits apart).
void WeightSums(std::int64_t count, double half, double phi, std::int64_t lines,
                std::vector<std::complex<double>> s[kSlowTerms]) {
  for (int p = 0; p < kSlowTerms; ++p) s[p].assign(static_cast<std::size_t>(lines), 0.0);
  const double shift[3] = {0.0, 1.0, -1.0};  // the weight's exponentials (cycles over the record)
  const std::complex<double> scale[3] = {0.5, -0.25 * std::polar(1.0, kPi / static_cast<double>(count)),
                                         -0.25 * std::polar(1.0, -kPi / static_cast<double>(count))};
  int top = 0;
  while ((count >> (top + 1)) > 0) ++top;
  for (std::int64_t m = 0; m < lines; ++m) {
    for (int e = 0; e < 3; ++e) {
      // z^j exactly: line m's cycles a point times j, and the exponential's j / count.
      auto power = [&](std::int64_t j) {
        double c = CyclesOf(phi, m * j) + shift[e] * static_cast<double>(j) / static_cast<double>(count);
        return std::polar(1.0, 2.0 * kPi * (c - std::floor(c)));
      };
      // S_r over 0..L - 1, L walked through count's bits from the top.
      std::complex<double> u0 = 0.0, u1 = 0.0, u2 = 0.0;
      std::int64_t length = 0;
      for (int bit = top; bit >= 0; --bit) {
        if (length > 0) {
          const std::complex<double> zl = power(length);
          const double c = static_cast<double>(length) / half;
          const std::complex<double> n0 = u0, n1 = u1 + c * u0, n2 = u2 + 2.0 * c * u1 + c * c * u0;
          u0 += zl * n0;
          u1 += zl * n1;
          u2 += zl * n2;
          length *= 2;
        }
        if (((count >> bit) & 1) != 0) {
          const std::complex<double> zl = power(length);
          const double c = static_cast<double>(length) / half;
          u0 += zl;
          u1 += c * zl;
          u2 += c * c * zl;
          ++length;
        }
      }
      // t = u - 1.
      const std::complex<double> t[3] = {u0, u1 - u0, u2 - 2.0 * u1 + u0};
      for (int p = 0; p < kSlowTerms; ++p) s[p][static_cast<std::size_t>(m)] += scale[e] * t[p];
    }
  }
}

// sum over j < n of e^(2 pi i g j): e^(i pi g (n - 1)) sin(pi g n) / sin(pi g), n where g is whole.
std::complex<double> Geometric(double g, std::int64_t n) {
  g -= std::floor(g + 0.5);
  const double s = std::sin(kPi * g);
  if (std::fabs(s) < 1e-300) return static_cast<double>(n);
  const double cycles = 0.5 * g * static_cast<double>(n - 1);
  return std::polar(std::sin(kPi * g * static_cast<double>(n)) / s, 2.0 * kPi * (cycles - std::floor(cycles)));
}

// sum over j < n of w_j e^(2 pi i f j), w the Hann weight (HannAt): three geometric sums.
std::complex<double> HannSum(double f, std::int64_t n) {
  const double step = 1.0 / static_cast<double>(n);
  return 0.5 * Geometric(f, n) - 0.25 * std::polar(1.0, kPi * step) * Geometric(f + step, n) -
         0.25 * std::polar(1.0, -kPi * step) * Geometric(f - step, n);
}

}  // namespace

void LeakOfFit(const Fit& fitted, const std::vector<std::int64_t>& which, std::int64_t count, std::int64_t d,
               double origin, double fittedPeriod, double period, std::vector<std::complex<double>>& leak) {
  leak.assign(which.size(), 0.0);
  const auto h = static_cast<std::int64_t>(fitted.lines.size()) - 1;
  const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(count - 1, 1));
  std::vector<bool> taken(static_cast<std::size_t>(std::max<std::int64_t>(h, 0)) + 1, false);
  for (const std::int64_t k : which)
    if (k >= 0 && k <= h) taken[static_cast<std::size_t>(k)] = true;
  const auto dd = static_cast<double>(d);
  // Lines m apart lie m R of the record's bins apart (R its revolutions), where the Hann weight's
  // sum is under 1 / (pi (m R)^3) of its own: past M lines they add to under 1 / (pi R^3 M^2),
  // under 1e-7 from M = 1784 / R^1.5 (at most kWeightLines).
  const double revolutions = static_cast<double>(count * d) / fittedPeriod;
  const auto near = static_cast<std::int64_t>(
      std::min(static_cast<double>(kWeightLines), std::ceil(1784.0 / std::pow(revolutions, 1.5))));
  const double reach = static_cast<double>(near) * dd / fittedPeriod;  // cycles a point
  for (std::size_t i = 0; i < which.size(); ++i) {
    const std::int64_t k = which[i];
    const double nu = static_cast<double>(k) / period;  // line k's cycles a frame on the trial
    // The quadratic: sum of w t^p e^(i k theta), theta = 2 pi (j d - origin) / period.
    std::vector<std::complex<double>> slow[kSlowTerms];
    WeightSums(count, half, dd * nu, 2, slow);
    std::complex<double> sum = 0.0;
    for (int p = 0; p < kSlowTerms; ++p) sum += fitted.slow[p] * slow[p][1];
    sum *= Turn(-static_cast<double>(k) * origin / period);
    // The other lines nearby: Re(c e^(i k' theta0)) e^(i k theta) = (c e^(i (k theta + k' theta0)) +
    // conj(c) e^(i (k theta - k' theta0))) / 2, each a Hann sum at its frequency.
    const std::int64_t from = std::max<std::int64_t>(1, k - near), to = std::min(h, k + near);
    for (std::int64_t other = from; other <= to; ++other) {
      const auto o = static_cast<std::size_t>(other);
      if (taken[o] || fitted.lines[o] == std::complex<double>(0.0)) continue;
      const double apart = nu - static_cast<double>(other) / fittedPeriod;
      const double beside = nu + static_cast<double>(other) / fittedPeriod;
      sum += 0.5 * std::conj(fitted.lines[o]) * Turn(-origin * apart) * HannSum(dd * apart, count);
      // The mirror's term lies k + k' lines off (less whole cycles a point): taken within the same
      // reach only.
      double folded = dd * beside;
      folded -= std::floor(folded + 0.5);
      if (std::fabs(folded) <= reach)
        sum += 0.5 * fitted.lines[o] * Turn(-origin * beside) * HannSum(dd * beside, count);
    }
    leak[i] = sum;
  }
}

Fit Banded(const std::vector<double>& x, std::int64_t d, double origin, double period, std::int64_t harmonics,
           const Track* along) {
  Fit out;
  const auto count = static_cast<std::int64_t>(x.size());
  const auto h = static_cast<std::size_t>(harmonics);
  const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(count - 1, 1));
  // The weighted points w t, w t^2 and w x are kept only for a phase that departs from the
  // straight line (summed point by point); the chirp-z sum makes w x as it reads it.
  // The weights themselves are kept only there too: walked afresh for each pass.
  std::vector<double> w, wt, wt2, wx;
  if (along != nullptr) {
    w.resize(static_cast<std::size_t>(count));
    wt.resize(w.size());
    wt2.resize(w.size());
    wx.resize(w.size());
  }
  auto tAt = [half](std::int64_t j) { return static_cast<double>(j) / half - 1.0; };
  double moments[2 * kSlowDegree + 1] = {}, slow[kSlowTerms] = {};
  HannWalk weights(count);
  for (std::int64_t j = 0; j < count; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const double t = tAt(j);
    const double wi = weights.Next();
    const double wxi = wi * x[i];
    if (along != nullptr) {
      w[i] = wi;
      wt[i] = wi * t;
      wt2[i] = wt[i] * t;
      wx[i] = wxi;
    }
    double power = wi;
    for (double& m : moments) {
      m += power;
      power *= t;
    }
    slow[0] += wxi;
    slow[1] += wxi * t;
    slow[2] += wxi * t * t;
  }
  // D is read to line min(2h, kWeightLines), Q1 and Q2 to min(h, kWeightLines) (zero beyond), B to h.
  const auto dLines = static_cast<std::size_t>(std::min<std::int64_t>(2 * harmonics, kWeightLines)) + 1;
  const std::size_t qLines = std::min(h, dLines - 1) + 1;
  std::vector<std::complex<double>> D(dLines), Q1(qLines), Q2(qLines), B;
  const double turn = origin / period;
  // Unknowns: the quadratic's 3, then a_k (cos), then s_k (sin), k = 1..h.
  const std::size_t n = kSlowTerms + 2 * h;
  // The solution's six arrays of n (the diagonal, the right side, the solution, the residual, the
  // direction and its product) lie in the chirp's arrays of the making, idle once the sums are
  // made: no fresh memory for them in each fit. The chirp's own room is made that large first, so
  // that the straight phase's sums go into the right side as they come (no array of them).
  const std::size_t stride = (n + 7) / 8 * 8;
  double* two[2] = {nullptr, nullptr};
  double* one[2] = {nullptr, nullptr};
  ChirpArrays(2 * stride, &two[0], &two[1]);
  if (along != nullptr) {
    // A phase that departs from the straight line: the sums point by point.
    B.resize(h + 1);
    PointSums(w.data(), count, d, *along, static_cast<std::int64_t>(dLines), D.data());
    PointSums(wt.data(), count, d, *along, static_cast<std::int64_t>(qLines), Q1.data());
    PointSums(wt2.data(), count, d, *along, static_cast<std::int64_t>(qLines), Q2.data());
    PointSums(wx.data(), count, d, *along, harmonics + 1, B.data());
  } else {
    // Sums over e^(i k theta_j) = e^(-i k 2 pi origin / period) e^(2 pi i k (d / period) j).
    const double phi = static_cast<double>(d) / period;
    std::vector<std::complex<double>> weight[kSlowTerms];
    WeightSums(count, half, phi, static_cast<std::int64_t>(dLines), weight);
    for (std::size_t m = 0; m < dLines; ++m) {
      const std::complex<double> r = Turn(-static_cast<double>(m) * turn);
      D[m] = weight[0][m] * r;
      if (m < qLines) {
        Q1[m] = weight[1][m] * r;
        Q2[m] = weight[2][m] * r;
      }
    }
    // B: the conjugates of the chirp-z sums, turned, into the right side (its cos and sin halves).
    // They come once the chirp's convolution is done, its arrays idle; taken afresh then, as the
    // sums may have grown them.
    double* rhsAt = nullptr;
    HannWalk walk(count);  // the points are read in their order
    RealLineSums(
        count, harmonics + 1, phi, [&](std::int64_t j) { return walk.Next() * x[static_cast<std::size_t>(j)]; },
        [&](std::int64_t m, std::complex<double> sum) {
          if (rhsAt == nullptr) {
            ChirpArrays(2 * stride, &two[0], &two[1]);
            rhsAt = two[0] + stride;
          }
          const std::complex<double> b = std::conj(sum) * Turn(-static_cast<double>(m) * turn);
          if (m < 1) return;
          const auto k = static_cast<std::size_t>(m);
          rhsAt[kSlowTerms + k - 1] = b.real();
          rhsAt[kSlowTerms + h + k - 1] = b.imag();
        });
  }
  w = {};
  D[0] = moments[0];
  // The band: the lines nearer than the first distance past which the couplings left out of a row
  // sum to under kBandFloor of its diagonal (at most kBandMost).
  const auto dTop = static_cast<std::int64_t>(dLines) - 1;
  std::int64_t band = 0;
  double beyond = 0.0;  // |D[m]| summed over m past the band
  for (std::int64_t m = dTop; m >= 1; --m) {
    beyond += std::abs(D[static_cast<std::size_t>(m)]);
    if (beyond > kBandFloor * moments[0]) {
      band = m;
      break;
    }
  }
  band = std::min<std::int64_t>(band, kBandMost);
  auto reD = [&](std::int64_t m) {
    m = m < 0 ? -m : m;
    return m <= dTop ? D[static_cast<std::size_t>(m)].real() : 0.0;
  };
  auto imD = [&](std::int64_t m) {
    const double sign = m < 0 ? -1.0 : 1.0;
    m = m < 0 ? -m : m;
    return m <= dTop ? sign * D[static_cast<std::size_t>(m)].imag() : 0.0;
  };
  const std::complex<double>* Q[kSlowTerms] = {D.data(), Q1.data(), Q2.data()};
  ChirpArrays(2 * stride, &two[0], &two[1]);
  PairArrays(stride, &one[0], &one[1]);
  double* const diag = two[0];
  double* const rhs = two[0] + stride;
  double* const sol = two[1];
  double* const r = two[1] + stride;
  double* const dir = one[0];
  double* const q = one[1];
  for (std::size_t p = 0; p < kSlowTerms; ++p) diag[p] = moments[2 * p];
  for (std::size_t k = 1; k <= h; ++k) {
    const auto kk = static_cast<std::int64_t>(2 * k);
    diag[kSlowTerms + k - 1] = 0.5 * (reD(0) + reD(kk));
    diag[kSlowTerms + h + k - 1] = 0.5 * (reD(0) - reD(kk));
  }
  double top = 0.0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, diag[i]);
  const double ridge = 1e-12 * top;
  // The band's halves of D by the lines' distance (index band + j - k): D[j - k] / 2, the Toeplitz
  // part of every row; the Hankel part, D[j + k] / 2, lies only where j + k is within D's lines.
  std::vector<double> tr(static_cast<std::size_t>(2 * band + 1)), ti(tr.size());
  for (std::int64_t m = -band; m <= band; ++m) {
    tr[static_cast<std::size_t>(m + band)] = 0.5 * reD(m);
    ti[static_cast<std::size_t>(m + band)] = 0.5 * imD(m);
  }
  const std::size_t qTop = qLines - 1;
  auto apply = [&](const double* v, double* y) {
    const double* a = v + kSlowTerms;
    const double* s = v + kSlowTerms + h;
    for (std::size_t p = 0; p < kSlowTerms; ++p) {
      double sum = 0.0;
      for (std::size_t q = 0; q < kSlowTerms; ++q) sum += moments[p + q] * v[q];
      for (std::size_t k = 1; k <= qTop; ++k) sum += Q[p][k].real() * a[k - 1] + Q[p][k].imag() * s[k - 1];
      y[p] = sum;
    }
    for (std::size_t j = 1; j <= h; ++j) {
      double ya = 0.0, ys = 0.0;
      if (j <= qTop)
        for (std::size_t p = 0; p < kSlowTerms; ++p) {
          ya += Q[p][j].real() * v[p];
          ys += Q[p][j].imag() * v[p];
        }
      const auto jj = static_cast<std::int64_t>(j);
      const std::int64_t from = std::max<std::int64_t>(1, jj - band);
      const std::int64_t to = std::min<std::int64_t>(harmonics, jj + band);
      const double* r = tr.data() + band + jj;  // r[-k]: D[j - k] / 2
      const double* i = ti.data() + band + jj;
      // Four sums side by side (their additions overlap), then the rest.
      double pa[4] = {0.0, 0.0, 0.0, 0.0}, ps[4] = {0.0, 0.0, 0.0, 0.0};
      std::int64_t k = from;
      for (; k + 3 <= to; k += 4)
        for (int u = 0; u < 4; ++u) {
          const double ak = a[k + u - 1], sk = s[k + u - 1], rk = r[-(k + u)], ik = i[-(k + u)];
          pa[u] += rk * ak - ik * sk;
          ps[u] += ik * ak + rk * sk;
        }
      for (; k <= to; ++k) {
        const double ak = a[k - 1], sk = s[k - 1];
        ya += r[-k] * ak - i[-k] * sk;
        ys += i[-k] * ak + r[-k] * sk;
      }
      ya += (pa[0] + pa[1]) + (pa[2] + pa[3]);
      ys += (ps[0] + ps[1]) + (ps[2] + ps[3]);
      for (std::int64_t k = from; k <= std::min(to, dTop - jj); ++k) {
        const double dp = 0.5 * D[static_cast<std::size_t>(jj + k)].real();
        const double ip = 0.5 * D[static_cast<std::size_t>(jj + k)].imag();
        const double ak = a[k - 1], sk = s[k - 1];
        ya += dp * ak + ip * sk;
        ys += ip * ak - dp * sk;
      }
      y[kSlowTerms + j - 1] = ya + ridge * a[j - 1];
      y[kSlowTerms + h + j - 1] = ys + ridge * s[j - 1];
    }
    for (std::size_t p = 0; p < kSlowTerms; ++p) y[p] += ridge * v[p];
  };
  for (std::size_t p = 0; p < kSlowTerms; ++p) rhs[p] = slow[p];
  for (std::size_t k = 1; k < B.size(); ++k) {
    rhs[kSlowTerms + k - 1] = B[k].real();
    rhs[kSlowTerms + h + k - 1] = B[k].imag();
  }
  B = {};
  // The preconditioner: the diagonal's inverse, in its place.
  for (std::size_t i = 0; i < n; ++i) diag[i] = 1.0 / (diag[i] + ridge);
  // Conjugate gradients from the lines read one by one (the diagonal's solution).
  for (std::size_t i = 0; i < n; ++i) sol[i] = rhs[i] * diag[i];
  apply(sol, q);
  double rhsNorm = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = rhs[i] - q[i];
    rhsNorm += rhs[i] * rhs[i];
  }
  double rz = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    dir[i] = r[i] * diag[i];
    rz += r[i] * dir[i];
  }
  for (int it = 0; it < kMostIterations; ++it) {
    double rr = 0.0;
    for (std::size_t i = 0; i < n; ++i) rr += r[i] * r[i];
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
      next += r[i] * r[i] * diag[i];
    }
    const double beta = next / rz;
    rz = next;
    for (std::size_t i = 0; i < n; ++i) dir[i] = r[i] * diag[i] + beta * dir[i];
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
// by the chirp-z transform: exact however many lines, at a few transforms of count / 2 + 2 lines points.
void AddLinesExactly(const std::vector<std::complex<double>>& lines, double origin, double period,
                     double first, double step, double sign, std::vector<double>& y, std::size_t from,
                     std::size_t to) {
  const auto count = static_cast<std::int64_t>(y.size());
  auto line = [&](std::size_t i) {
    return i >= from && i < to ? lines[i] : std::complex<double>(0.0);
  };
  // The lines past the last that is not zero (a band's, the others taken out) are not summed.
  auto k = static_cast<std::int64_t>(std::min(lines.size(), to));
  while (k > 1 && line(static_cast<std::size_t>(k - 1)) == std::complex<double>(0.0)) --k;
  if (count < 1 || k < 2) return;
  // sum c_k e^(i k a) e^(2 pi i k phi j), a wave of real points.
  std::vector<std::complex<double>> turned(static_cast<std::size_t>(k), 0.0);
  const double a = (first - origin) / period;
  for (std::int64_t i = 1; i < k; ++i)
    turned[static_cast<std::size_t>(i)] =
        line(static_cast<std::size_t>(i)) * Turn(static_cast<double>(i) * a);
  AddRealWave(turned, step / period, sign, y);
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
