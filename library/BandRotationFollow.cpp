// The phase a rotation fit follows as the unit's speed changes: what the marks say of it, the
// record's refinement within that, and the checks that what was refined is the unit's speed.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>

#include "BandRotation.h"
#include "BandRotationParts.h"

namespace kelvora::bands::rotation {

// Solves the symmetric positive definite g (n x n, row-major) against b in place (Cholesky).
bool SolveInPlace(std::vector<double>& g, std::vector<double>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double s = g[i * n + j];
      for (std::size_t k = 0; k < j; ++k) s -= g[i * n + k] * g[j * n + k];
      if (i == j) {
        if (!(s > 0.0)) return false;
        g[i * n + i] = std::sqrt(s);
      } else {
        g[i * n + j] = s / g[j * n + j];
      }
    }
  }
  SolveFactored(g, b.data(), n);
  return true;
}

void SolveFactored(const std::vector<double>& g, double* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= g[i * n + k] * b[k];
    b[i] = s / g[i * n + i];
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= g[k * n + i] * b[k];
    b[i] = s / g[i * n + i];
  }
}

MarkPhase::MarkPhase(const Revolution& revolution, double period, double span, std::size_t termCount)
    : terms(termCount) {
  const std::size_t marks = revolution.kept.size();
  const std::size_t n = terms + 2;
  warp.assign(terms, 0.0);
  if (marks < n + 2) return;
  const double first = std::round((static_cast<double>(revolution.kept[0]) - revolution.origin) / period);
  r.resize(marks);
  rows.assign(marks, std::vector<double>(n));
  for (std::size_t i = 0; i < marks; ++i) {
    const auto frame = static_cast<double>(revolution.kept[i]);
    r[i] = first + static_cast<double>(revolution.counts[i]) - (frame - revolution.origin) / period;
    std::vector<double>& row = rows[i];
    row[0] = 1.0;
    row[1] = 2.0 * frame / span - 1.0;
    for (std::size_t t = 0; t < terms; ++t) {
      std::vector<double> unit(terms, 0.0);
      unit[t] = 1.0;
      row[2 + t] = WarpTurns(unit, span, frame);
    }
  }
  std::vector<std::vector<double>> coef(n + 1);
  std::vector<double> rss(n + 1, -1.0);
  for (std::size_t used = 2; used <= n; ++used) rss[used] = Fit(r, used, coef[used]);
  for (std::size_t used = 2; used <= n; ++used)
    if (rss[used] < 0.0) return;
  bounded = true;
  variance = std::max(rss[n] / static_cast<double>(marks - n), 1.0 / (12.0 * period * period));
  frameTurns = 1.0 / period;
  least = rss[n] / variance;
  std::size_t keep = 2;
  double score = rss[2] / variance;
  for (std::size_t used = 3; used <= n; ++used)
    if (rss[used] / variance + 9.0 * static_cast<double>(used - 2) < score) {
      score = rss[used] / variance + 9.0 * static_cast<double>(used - 2);
      keep = used;
    }
  for (std::size_t t = 0; t + 2 < keep; ++t) warp[t] = coef[keep][2 + t];
  line[0] = coef[keep][0];
  line[1] = coef[keep][1];
  Directions(marks);
  Reach();
}

namespace {

// The misfit's rise (in scatter units) the marks allow a departure of k coefficients: a
// chi-square's mean plus six of its deviations.
double Allowance(std::size_t k) {
  const auto n = static_cast<double>(k);
  return n + 6.0 * std::sqrt(2.0 * n);
}

}  // namespace

// A departure w (the terms, then the line's slope) moves the marks' misfit by (w - w*)^T M (w - w*)
// over the least (M the marks' columns less their mean, w* the least-squares departure), and holds
// a Hann-weighted mean square of w^T H w over the record (H the columns' Hann-weighted covariance,
// the weight taken at the marks, which lie evenly over it). Within the allowance a variance^2 of
// the misfit, sqrt(w^T H w) is at most sqrt(w*^T H w*) + sqrt(a variance lambda), lambda the
// largest eigenvalue of H against M.
void MarkPhase::Reach() {
  const std::size_t marks = rows.size(), dims = terms + 1;
  if (!bounded || marks < dims + 2) return;
  auto column = [&](std::size_t i, std::size_t t) { return rows[i][t < terms ? 2 + t : 1]; };
  std::vector<double> hann(marks), mean(dims, 0.0), hannMean(dims, 0.0);
  double hannSum = 0.0, rMean = 0.0;
  for (std::size_t i = 0; i < marks; ++i) {
    hann[i] = 0.5 + 0.5 * std::cos(kPi * rows[i][1]);
    hannSum += hann[i];
    rMean += r[i];
    for (std::size_t t = 0; t < dims; ++t) {
      mean[t] += column(i, t);
      hannMean[t] += hann[i] * column(i, t);
    }
  }
  if (!(hannSum > 0.0)) return;
  rMean /= static_cast<double>(marks);
  for (std::size_t t = 0; t < dims; ++t) {
    mean[t] /= static_cast<double>(marks);
    hannMean[t] /= hannSum;
  }
  std::vector<double> m(dims * dims, 0.0), h(dims * dims, 0.0), b(dims, 0.0);
  for (std::size_t i = 0; i < marks; ++i)
    for (std::size_t a = 0; a < dims; ++a) {
      const double pa = column(i, a) - mean[a], qa = column(i, a) - hannMean[a];
      b[a] += pa * (r[i] - rMean);
      for (std::size_t c = 0; c < dims; ++c) {
        m[a * dims + c] += pa * (column(i, c) - mean[c]);
        h[a * dims + c] += hann[i] * qa * (column(i, c) - hannMean[c]) / hannSum;
      }
    }
  std::vector<double> l = m, best = b;
  if (!SolveInPlace(l, best, dims)) return;  // l holds M's Cholesky factor (lower) now
  double centre = 0.0;
  for (std::size_t a = 0; a < dims; ++a)
    for (std::size_t c = 0; c < dims; ++c) centre += best[a] * h[a * dims + c] * best[c];
  // lambda: the largest eigenvalue of L^-1 H L^-T (symmetric, at most six rows), the largest of
  // the Rayleigh quotients along its powers from a vector of ones.
  auto lower = [&](std::vector<double>& x) {  // x := L^-1 x
    for (std::size_t a = 0; a < dims; ++a) {
      for (std::size_t c = 0; c < a; ++c) x[a] -= l[a * dims + c] * x[c];
      x[a] /= l[a * dims + a];
    }
  };
  auto upper = [&](std::vector<double>& x) {  // x := L^-T x
    for (std::size_t a = dims; a-- > 0;) {
      for (std::size_t c = a + 1; c < dims; ++c) x[a] -= l[c * dims + a] * x[c];
      x[a] /= l[a * dims + a];
    }
  };
  std::vector<double> x(dims, 1.0), y(dims);
  double lambda = 0.0;
  for (int power = 0; power < 200; ++power) {
    double norm = 0.0;
    for (const double v : x) norm += v * v;
    norm = std::sqrt(norm);
    if (!(norm > 0.0)) return;
    for (double& v : x) v /= norm;
    y = x;
    upper(y);
    std::vector<double> hy(dims, 0.0);
    for (std::size_t a = 0; a < dims; ++a)
      for (std::size_t c = 0; c < dims; ++c) hy[a] += h[a * dims + c] * y[c];
    lower(hy);
    double rayleigh = 0.0;
    for (std::size_t a = 0; a < dims; ++a) rayleigh += x[a] * hy[a];
    lambda = std::max(lambda, rayleigh);
    x = hy;
  }
  middle = best;
  const double from = std::sqrt(std::max(0.0, centre)) + std::sqrt(Allowance(dims) * variance * lambda);
  reach = from * from;
}

// The terms and the line's slope made independent under the marks' misfit (its curvature H =
// L L^T, the constant taken out; direction t is L^-T e_t, scaled to a unit length), so that a move
// along one leaves the misfit's rise along the others as it was. A phase's energy curves nearly as
// the marks' misfit does (the marks lie evenly over the record), so each sweep moves nearly to it.
void MarkPhase::Directions(std::size_t marks) {
  const std::size_t dims = terms + 1;
  std::vector<std::vector<double>> p(marks, std::vector<double>(dims));
  for (std::size_t t = 0; t < dims; ++t) {
    std::vector<double> column(marks), constant;
    for (std::size_t i = 0; i < marks; ++i) column[i] = rows[i][t < terms ? 2 + t : 1];
    Fit(column, 1, constant);
    for (std::size_t i = 0; i < marks; ++i) p[i][t] = column[i] - constant[0];
  }
  std::vector<double> l(dims * dims, 0.0);
  for (std::size_t a = 0; a < dims; ++a)
    for (std::size_t b = 0; b <= a; ++b) {
      double sum = 0.0;
      for (std::size_t i = 0; i < marks; ++i) sum += p[i][a] * p[i][b];
      for (std::size_t c = 0; c < b; ++c) sum -= l[a * dims + c] * l[b * dims + c];
      if (a == b) {
        if (!(sum > 0.0)) return;
        l[a * dims + a] = std::sqrt(sum);
      } else {
        l[a * dims + b] = sum / l[b * dims + b];
      }
    }
  for (std::size_t t = 0; t < dims; ++t) {
    std::vector<double> x(dims, 0.0);
    x[t] = 1.0;
    for (std::size_t a = dims; a-- > 0;) {
      double sum = x[a];
      for (std::size_t c = a + 1; c < dims; ++c) sum -= l[c * dims + a] * x[c];
      x[a] = sum / l[a * dims + a];
    }
    double norm = 0.0;
    for (const double v : x) norm += v * v;
    norm = std::sqrt(norm);
    if (!(norm > 0.0)) {
      directions.clear();
      return;
    }
    for (double& v : x) v /= norm;
    directions.push_back(x);
  }
}

double MarkPhase::Fit(const std::vector<double>& y, std::size_t used, std::vector<double>& coef) const {
  std::vector<double> m(used * used, 0.0);
  coef.assign(used, 0.0);
  for (std::size_t i = 0; i < y.size(); ++i)
    for (std::size_t p = 0; p < used; ++p) {
      coef[p] += rows[i][p] * y[i];
      for (std::size_t q = 0; q < used; ++q) m[p * used + q] += rows[i][p] * rows[i][q];
    }
  double most = 0.0;
  for (std::size_t p = 0; p < used; ++p) most = std::max(most, m[p * used + p]);
  for (std::size_t p = 0; p < used; ++p) m[p * used + p] += 1e-12 * most;
  if (!SolveInPlace(m, coef, used)) return -1.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    double v = y[i];
    for (std::size_t p = 0; p < used; ++p) v -= coef[p] * rows[i][p];
    sum += v * v;
  }
  return sum;
}

// A frame's width in revolutions at the straight line's period, widened for a speed that departs
// from it by up to a per cent.
constexpr double kFrameSlack = 1.01;

bool MarkPhase::Allows(const std::vector<double>& w) const {
  if (!bounded) return true;
  std::vector<double> e(r.size()), coef;
  for (std::size_t i = 0; i < r.size(); ++i) {
    e[i] = r[i];
    for (std::size_t t = 0; t < w.size() && t < terms; ++t) e[i] -= w[t] * rows[i][2 + t];
    if (w.size() > terms) e[i] -= w[terms] * rows[i][1];
  }
  if (Fit(e, 1, coef) / variance - least <= Allowance(terms + 1)) return true;
  const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
  return *hi - *lo <= kFrameSlack * frameTurns;
}

MarksRate RateTheMarksAllow(const Revolution& revolution) {
  MarksRate out;
  const std::vector<std::int64_t>& f = revolution.kept;
  const std::vector<std::int64_t>& c = revolution.counts;
  const std::size_t m = f.size();
  if (m < 2 || c.size() != m) return out;
  // Revolutions c_i against frames f_i (from the first mark, for the rounding's sake).
  double mf = 0.0, mc = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    mf += static_cast<double>(f[i] - f[0]);
    mc += static_cast<double>(c[i] - c[0]);
  }
  mf /= static_cast<double>(m);
  mc /= static_cast<double>(m);
  double sff = 0.0, sfc = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double df = static_cast<double>(f[i] - f[0]) - mf, dc = static_cast<double>(c[i] - c[0]) - mc;
    sff += df * df;
    sfc += df * dc;
  }
  if (!(sff > 0.0)) return out;
  const double rate = sfc / sff;
  if (!(rate > 0.0)) return out;
  double rss = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double e = static_cast<double>(c[i] - c[0]) - mc - rate * (static_cast<double>(f[i] - f[0]) - mf);
    rss += e * e;
  }
  // The scatter in revolutions^2: the marks' own about their line, a frame's rounding at least.
  const double variance =
      std::max(m > 2 ? rss / static_cast<double>(m - 2) : 0.0, rate * rate / 12.0);
  // A rate r moves the misfit by (r - rate)^2 sff over the least.
  const double half = std::sqrt(Allowance(1) * variance / sff);
  out.bounded = true;
  out.lo = rate - half;
  out.hi = rate + half;
  return out;
}

// A departure the marks do not ask for is kept when it raises the energy by more than this share.
constexpr double kFollowEvenGain = 1e-6;
// The energy's shape takes the phase exactly every this many points, straight between.
constexpr std::int64_t kShapeBlock = 64;
// The most Newton's steps that finish the sweeps.
constexpr int kNewtonSteps = 6;

bool EnergyShape(const std::vector<double>& u, std::int64_t d, double origin, double period, double span,
                 std::size_t terms, const std::vector<std::int64_t>& top, const std::vector<double>& w,
                 std::vector<double>& gradient, std::vector<double>& hessian) {
  const std::size_t dims = terms + 1, lines = top.size();
  const auto count = static_cast<std::int64_t>(u.size());
  if (w.size() != dims || lines == 0 || count < 2 || !(period > 0.0) || !(span > 0.0)) return false;
  const std::vector<double> warp(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(terms));
  auto angle = [&](std::int64_t j) {
    const auto frame = static_cast<double>(j * d);
    return 2.0 * kPi *
           ((frame - origin) / period + WarpTurns(warp, span, frame) + w[terms] * (2.0 * frame / span - 1.0));
  };
  // Point j's columns: the terms' departures there (WarpTurns' Legendre terms less their straight
  // lines), then the slope's tau.
  std::vector<double> columns(dims);
  auto columnsAt = [&](std::int64_t j) {
    const double tau = 2.0 * static_cast<double>(j * d) / span - 1.0;
    double p0 = 1.0, p1 = tau;
    for (std::size_t t = 0; t < terms; ++t) {
      const double n = static_cast<double>(t) + 2.0;
      const double pn = ((2.0 * n - 1.0) * tau * p1 - (n - 1.0) * p0) / n;
      p0 = p1;
      p1 = pn;
      columns[t] = pn - ((t % 2) == 0 ? 1.0 : tau);
    }
    columns[terms] = tau;
  };
  // The phase is taken exactly at the ends of blocks of kShapeBlock points and straight between
  // them, as the energy's own sums take it. `each(j, z)`: z[i] = e^(i top_i theta_j).
  std::vector<std::complex<double>> z(lines), step(lines);
  auto walk = [&](const auto& each) {
    for (std::int64_t j0 = 0; j0 < count; j0 += kShapeBlock) {
      const std::int64_t to = std::min(count, j0 + kShapeBlock);
      const double a0 = angle(j0), slope = (angle(to) - a0) / static_cast<double>(to - j0);
      for (std::size_t i = 0; i < lines; ++i) {
        const auto k = static_cast<double>(top[i]);
        z[i] = std::polar(1.0, k * a0);
        step[i] = std::polar(1.0, k * slope);
      }
      for (std::int64_t j = j0; j < to; ++j) {
        each(j);
        for (std::size_t i = 0; i < lines; ++i) z[i] *= step[i];
      }
    }
  };
  // S_k = sum u_j e^(i k theta_j) first; then A_km = sum u_j b_m(j) e^(i k theta_j) and the second
  // derivatives' part through S, sum u_j b_m b_n Re(sum_k (2 pi k)^2 conj(S_k) e^(i k theta_j)).
  std::vector<std::complex<double>> sums(lines, 0.0), a(lines * dims, 0.0), turned(lines);
  walk([&](std::int64_t j) {
    const double v = u[static_cast<std::size_t>(j)];
    for (std::size_t i = 0; i < lines; ++i) sums[i] += v * z[i];
  });
  for (std::size_t i = 0; i < lines; ++i) {
    const auto k = static_cast<double>(top[i]);
    turned[i] = 4.0 * kPi * kPi * k * k * std::conj(sums[i]);
  }
  std::vector<double> c(dims * dims, 0.0);
  walk([&](std::int64_t j) {
    const double v = u[static_cast<std::size_t>(j)];
    columnsAt(j);
    double beta = 0.0;
    for (std::size_t i = 0; i < lines; ++i) {
      const std::complex<double> vz = v * z[i];
      for (std::size_t m = 0; m < dims; ++m) a[i * dims + m] += columns[m] * vz;
      beta += (turned[i] * z[i]).real();
    }
    const double vb = v * beta;
    for (std::size_t m = 0; m < dims; ++m)
      for (std::size_t n = 0; n <= m; ++n) c[m * dims + n] += vb * columns[m] * columns[n];
  });
  gradient.assign(dims, 0.0);
  hessian.assign(dims * dims, 0.0);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto k = static_cast<double>(top[i]);
    const double turn = 2.0 * kPi * k;
    for (std::size_t m = 0; m < dims; ++m) {
      const std::complex<double> am = a[i * dims + m];
      gradient[m] += 2.0 * (std::conj(sums[i]) * std::complex<double>(0.0, turn) * am).real();
      for (std::size_t n = 0; n <= m; ++n)
        hessian[m * dims + n] += 2.0 * turn * turn * (std::conj(a[i * dims + n]) * am).real();
    }
  }
  for (std::size_t m = 0; m < dims; ++m)
    for (std::size_t n = 0; n <= m; ++n) {
      hessian[m * dims + n] -= 2.0 * c[m * dims + n];
      hessian[n * dims + m] = hessian[m * dims + n];
    }
  return true;
}

Followed FollowPhase(const MarkPhase& marks, const std::vector<std::int64_t>& top,
                     const std::function<double(const std::vector<double>&)>& energy, const EnergyShapeAt& shape) {
  const std::size_t terms = marks.terms;
  // The straight line's slope is refined beside the terms (last): along the directions the marks'
  // misfit makes independent where they bound it, else along each by itself.
  const std::size_t dims = terms + 1;
  const bool independent = marks.bounded && marks.directions.size() == terms + 1;
  Followed out;
  std::vector<double> none, warp = marks.warp;
  const bool moved = std::any_of(warp.begin(), warp.end(), [](double v) { return v != 0.0; });
  if (moved) out.marks = warp;
  const double e0 = energy(none);
  if (!(e0 > 0.0) || top.empty()) {
    out.warp = out.marks;
    return out;
  }
  warp.resize(dims, 0.0);
  // A start the marks do not allow (a departure spread over terms none of which they keep by
  // itself): the sweeps start from the middle of what they allow, their least-squares departure,
  // and the straight line is not theirs to fall back to.
  const bool outside = marks.bounded && marks.middle.size() == dims && !marks.Allows(warp);
  if (outside) warp = marks.middle;
  auto allowed = [&](const std::vector<double>& w) { return marks.Allows(w) ? energy(w) : 0.0; };
  double best = moved || outside ? energy(warp) : e0;
  const auto kTop = static_cast<double>(*std::max_element(top.begin(), top.end()));
  double step = 0.08 / kTop;  // revolutions: half a radian of the top line
  for (int sweep = 0; sweep < 5; ++sweep) {
    for (std::size_t t = 0; t < dims; ++t) {
      std::vector<double> along(dims, 0.0);
      if (independent)
        along = marks.directions[t];
      else
        along[t] = 1.0;
      auto at = [&](double by) {
        std::vector<double> w = warp;
        for (std::size_t u = 0; u < dims; ++u) w[u] += by * along[u];
        return w;
      };
      // The trials within what the marks allow: the step halved (at most five times) until both are.
      double by = step;
      for (int halve = 0; halve < 5 && !(marks.Allows(at(-by)) && marks.Allows(at(by))); ++halve) by *= 0.5;
      const std::vector<double> lo = at(-by), hi = at(by);
      const double el = allowed(lo), eh = allowed(hi);
      const double curve = el - 2.0 * best + eh;
      double move = 0.0;
      if (curve < 0.0 && el > 0.0 && eh > 0.0)
        move = std::clamp(0.5 * by * (el - eh) / curve, -2.0 * by, 2.0 * by);
      else
        move = el > eh ? (el > best ? -by : 0.0) : (eh > best ? by : 0.0);
      if (move == 0.0) continue;
      const std::vector<double> next = at(move);
      const double em = allowed(next);
      if (em > best) {
        warp = next;
        best = em;
      } else if (std::max(el, eh) > best) {
        warp = el > eh ? lo : hi;
        best = std::max(el, eh);
      }
    }
    // A first sweep (half a radian of the top line each way, and the parabola's move) that finds
    // no gain where the marks ask for no departure: a steady unit, not swept further.
    if (sweep == 0 && !moved && !outside && !(best > e0 * (1.0 + kFollowEvenGain))) return out;
    step /= 3.0;
  }
  // Newton's steps on the energy where its shape is known: the sweeps' parabolas, each along
  // one direction, approach a maximum whose directions the energy couples (the record's ends weigh
  // little) only slowly. Each step is halved (at most six times) until the marks allow it and the
  // energy rises; the steps end where one moves the top line by under 1e-6 radian. Where the marks
  // are too few to bound a departure the sweeps' phase stands: the record's own maximum there may
  // bend the phase to a tone within 1 / T of a line (a rope beside the first), which the sweeps'
  // steps reach only in part.
  for (int newton = 0; shape && marks.bounded && newton < kNewtonSteps; ++newton) {
    std::vector<double> gradient, hessian;
    if (!shape(warp, gradient, hessian)) break;
    for (double& v : hessian) v = -v;
    std::vector<double> move = gradient;
    if (!SolveInPlace(hessian, move, dims)) break;
    bool taken = false;
    for (int halve = 0; halve < 6 && !taken; ++halve) {
      std::vector<double> next = warp;
      for (std::size_t t = 0; t < dims; ++t) next[t] += move[t];
      const double e = allowed(next);
      if (e > best) {
        warp = next;
        best = e;
        taken = true;
      } else {
        for (double& v : move) v *= 0.5;
      }
    }
    double shift = 0.0;  // the most the step moves the phase (revolutions): |q_n| <= 2, |tau| <= 1
    for (const double v : move) shift += 2.0 * std::fabs(v);
    if (!taken || 2.0 * kPi * kTop * shift < 1e-6) break;
  }
  if (!moved && !outside && !(best > e0 * (1.0 + kFollowEvenGain))) return out;
  out.warp = warp;
  return out;
}

// The phase (frame - origin) / period + c0 + c1 (2 frame / span - 1) as a straight line of its
// own: origin and period moved to it.
void TakeLine(double c0, double c1, double span, double& origin, double& period) {
  const double next = 1.0 / (1.0 / period + 2.0 * c1 / span);
  origin = next * (origin / period - c0 + c1);
  period = next;
}

constexpr double kSteadyShare = 0.02;
// A change of a line's amplitude between thirds counts where it exceeds this many deviations of
// the difference (a third of a few revolutions holds its close lines' amplitudes only loosely).
constexpr double kSteadyDeviations = 3.0;
// A line this many of a third's bins away leaks into a Hann-weighted sum by under
// 1 / (pi x (x^2 - 1)), 6.3e-4 of its amplitude at 8: the lines nearer than that are fitted with it.
constexpr double kSteadyLeakBins = 8.0;

double HeldNear(const std::vector<double>& v, std::int64_t d, const Track& track,
                const std::vector<std::int64_t>& lines, std::int64_t harmonics, std::int64_t from,
                std::int64_t to, std::vector<double>* amplitudes, std::vector<double>* deviations,
                double tone, std::vector<double>* left) {
  const auto count = to - from;
  // The part spans `turns` revolutions: line k's neighbours k -/+ 1 lie that many of its bins away.
  const double turns = static_cast<double>(count * d) / track.period;
  const auto beside = static_cast<std::int64_t>(std::ceil(kSteadyLeakBins / std::max(turns, 1e-9)));
  std::vector<std::int64_t> fitted;
  for (const std::int64_t k : lines)
    for (std::int64_t m = std::max<std::int64_t>(1, k - beside); m <= std::min(harmonics, k + beside); ++m)
      fitted.push_back(m);
  std::sort(fitted.begin(), fitted.end());
  fitted.erase(std::unique(fitted.begin(), fitted.end()), fitted.end());
  // The columns: a constant, then each fitted line's cosine and sine along the track.
  const std::size_t free = tone > 0.0 ? 2 : 0;
  const std::size_t n = 1 + 2 * fitted.size() + free;
  std::vector<double> column(n), g(n * n, 0.0), b(n, 0.0);
  // For the amplitudes' deviations: the squared weights' products and the weighted squares.
  const bool spread = amplitudes != nullptr && deviations != nullptr;
  std::vector<double> g2(spread ? n * n : 0, 0.0);
  double weights = 0.0, squares = 0.0;
  for (std::int64_t j = from; j < to; ++j) {
    const double w = HannAt(j - from, count);
    if (!(w > 0.0)) continue;
    const double angle = track.Angle(static_cast<double>(j * d));
    column[0] = 1.0;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
      const double a = static_cast<double>(fitted[i]) * angle;
      column[1 + 2 * i] = std::cos(a);
      column[2 + 2 * i] = std::sin(a);
    }
    if (free != 0) {
      const double a = 2.0 * kPi * tone * static_cast<double>(j * d);
      column[n - 2] = std::cos(a);
      column[n - 1] = std::sin(a);
    }
    const double wv = w * v[static_cast<std::size_t>(j)];
    for (std::size_t p = 0; p < n; ++p) {
      b[p] += wv * column[p];
      const double wp = w * column[p];
      for (std::size_t q = 0; q <= p; ++q) g[p * n + q] += wp * column[q];
    }
    if (spread) {
      weights += w;
      squares += wv * v[static_cast<std::size_t>(j)];
      for (std::size_t p = 0; p < n; ++p) {
        const double wp = w * w * column[p];
        for (std::size_t q = 0; q <= p; ++q) g2[p * n + q] += wp * column[q];
      }
    }
  }
  double most = 0.0;
  for (std::size_t p = 0; p < n; ++p) {
    most = std::max(most, g[p * n + p]);
    for (std::size_t q = 0; q < p; ++q) g[q * n + p] = g[p * n + q];
  }
  for (std::size_t p = 0; p < n; ++p) g[p * n + p] += 1e-12 * most;
  const std::vector<double> rhs = b, normal = spread ? g : std::vector<double>{};
  if (!SolveInPlace(g, b, n)) return -1.0;
  double held = 0.0;
  for (std::size_t p = 0; p < n; ++p) held += rhs[p] * b[p];
  if (left != nullptr) {
    left->assign(static_cast<std::size_t>(count), 0.0);
    for (std::int64_t j = from; j < to; ++j) {
      const double angle = track.Angle(static_cast<double>(j * d));
      double fit = b[0];
      for (std::size_t i = 0; i < fitted.size(); ++i) {
        const double a = static_cast<double>(fitted[i]) * angle;
        fit += b[1 + 2 * i] * std::cos(a) + b[2 + 2 * i] * std::sin(a);
      }
      if (free != 0) {
        const double a = 2.0 * kPi * tone * static_cast<double>(j * d);
        fit += b[n - 2] * std::cos(a) + b[n - 1] * std::sin(a);
      }
      (*left)[static_cast<std::size_t>(j - from)] = v[static_cast<std::size_t>(j)] - fit;
    }
  }
  if (amplitudes != nullptr) {
    amplitudes->resize(lines.size());
    if (spread) deviations->assign(lines.size(), 0.0);
    // The scatter of what the fit leaves a point (its weighted misfit over the weights less the
    // columns, a part's few revolutions leaving few points' worth to spare).
    const double scatter = std::max(squares - held, 0.0) / std::max(weights - static_cast<double>(n), 1.0);
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = 0; spread && q < p; ++q) g2[q * n + p] = g2[p * n + q];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto at =
          static_cast<std::size_t>(std::lower_bound(fitted.begin(), fitted.end(), lines[i]) - fitted.begin());
      const double c = b[1 + 2 * at], s = b[2 + 2 * at];
      (*amplitudes)[i] = std::hypot(c, s);
      if (!spread || !((*amplitudes)[i] > 0.0)) continue;
      // The amplitude's deviation: its gradient u = (c, s) / a through the coefficients' covariance,
      // scatter x G^-1 G2 G^-1 (G2 the squared weights' products), as u' G^-1 G2 G^-1 u.
      std::vector<double> e(n, 0.0), factor = normal;
      e[1 + 2 * at] = c / (*amplitudes)[i];
      e[2 + 2 * at] = s / (*amplitudes)[i];
      if (!SolveInPlace(factor, e, n)) continue;
      double variance = 0.0;
      for (std::size_t p = 0; p < n; ++p) {
        double row = 0.0;
        for (std::size_t q = 0; q < n; ++q) row += g2[p * n + q] * e[q];
        variance += e[p] * row;
      }
      (*deviations)[i] = std::sqrt(std::max(variance, 0.0) * scatter);
    }
  }
  return held;
}

double StrongestBeside(const std::vector<double>& v, std::int64_t d, double period,
                       const std::vector<std::int64_t>& lines, double bins) {
  const auto count = static_cast<std::int64_t>(v.size());
  if (count < 8 || lines.empty()) return 0.0;
  const double bin = 1.0 / static_cast<double>(count * d);
  std::vector<double> w;
  HannWeights(count, w);
  // The Hann-weighted power at each of fs (cycles a frame), each phasor turned point by point;
  // up to eight frequencies a pass, their sums side by side (each as it would be by itself).
  auto powers = [&](const std::vector<double>& fs, std::vector<double>& out) {
    constexpr std::size_t kSideBySide = 8;
    out.assign(fs.size(), 0.0);
    for (std::size_t from = 0; from < fs.size(); from += kSideBySide) {
      const std::size_t m = std::min(kSideBySide, fs.size() - from);
      // Real and imaginary parts apart (the product of two finite phasors as std::complex makes it).
      double tr[kSideBySide] = {}, ti[kSideBySide] = {}, ar[kSideBySide] = {}, ai[kSideBySide] = {};
      double sr[kSideBySide] = {}, si[kSideBySide] = {};
      for (std::size_t i = 0; i < m; ++i) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * kPi * fs[from + i] * static_cast<double>(d));
        tr[i] = turn.real();
        ti[i] = turn.imag();
      }
      for (std::int64_t j = 0; j < count; ++j) {
        if ((j & 1023) == 0)
          for (std::size_t i = 0; i < m; ++i) {
            const std::complex<double> at = std::polar(1.0, -2.0 * kPi * fs[from + i] * static_cast<double>(j * d));
            ar[i] = at.real();
            ai[i] = at.imag();
          }
        const double wv = w[static_cast<std::size_t>(j)] * v[static_cast<std::size_t>(j)];
        for (std::size_t i = 0; i < kSideBySide; ++i) {
          sr[i] += wv * ar[i];
          si[i] += wv * ai[i];
          const double re = ar[i] * tr[i] - ai[i] * ti[i];
          ai[i] = ar[i] * ti[i] + ai[i] * tr[i];
          ar[i] = re;
        }
      }
      for (std::size_t i = 0; i < m; ++i) out[from + i] = sr[i] * sr[i] + si[i] * si[i];
    }
  };
  // A grid of a tenth of a bin about each line, then parabolas through the best, each a fifth as wide.
  std::vector<double> grid, power;
  for (const std::int64_t k : lines) {
    const double centre = static_cast<double>(k) / period;
    for (double o = -bins; o <= bins + 1e-9; o += 0.1) {
      const double f = centre + o * bin;
      if (!(f > bin) || f >= 0.5 / static_cast<double>(d)) continue;
      grid.push_back(f);
    }
  }
  powers(grid, power);
  double best = 0.0, most = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (power[i] > most) {
      most = power[i];
      best = grid[i];
    }
  if (!(most > 0.0)) return 0.0;
  double step = 0.1 * bin;
  for (int round = 0; round < 4; ++round) {
    powers({best - step, best, best + step}, power);
    const double lo = power[0], mid = power[1], hi = power[2];
    const double curve = lo - 2.0 * mid + hi;
    if (curve < 0.0) best += std::clamp(0.5 * step * (lo - hi) / curve, -step, step);
    step *= 0.2;
  }
  return best;
}

bool SteadyAlong(const std::vector<double>& v, std::int64_t d, double origin, double period, double span,
                 const std::vector<double>& warp, const std::vector<std::int64_t>& lines,
                 std::int64_t harmonics) {
  const auto count = static_cast<std::int64_t>(v.size());
  if (count < 24 || lines.empty()) return true;
  const Track track{origin, period, span, &warp};
  std::vector<std::array<double, 3>> amplitude(lines.size()), deviation(lines.size());
  std::vector<double> amplitudes, deviations;
  for (int third = 0; third < 3; ++third) {
    const std::int64_t from = count * third / 3, to = count * (third + 1) / 3;
    // A third too short to tell leaves nothing against the phase.
    if (HeldNear(v, d, track, lines, harmonics, from, to, &amplitudes, &deviations) < 0.0) return true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      amplitude[i][static_cast<std::size_t>(third)] = amplitudes[i];
      deviation[i][static_cast<std::size_t>(third)] = deviations[i];
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& a = amplitude[i];
    const auto lo = static_cast<std::size_t>(std::min_element(a.begin(), a.end()) - a.begin());
    const auto hi = static_cast<std::size_t>(std::max_element(a.begin(), a.end()) - a.begin());
    // A change the thirds can tell: beyond kSteadyShare and beyond kSteadyDeviations of what
    // the two thirds' fits leave unsure.
    const double unsure = std::hypot(deviation[i][lo], deviation[i][hi]);
    if (a[hi] > 0.0 && a[hi] > a[lo] * (1.0 + kSteadyShare) && a[hi] - a[lo] > kSteadyDeviations * unsure)
      return false;
  }
  return true;
}

}  // namespace kelvora::bands::rotation
