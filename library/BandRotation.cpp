// The rotation of a record: the revolution from the marks' spacing, refined by the record, and
// the rotation's lines fitted over the whole record.
#include "BandRotation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "BandFilter.h"
#include "BandRotationParts.h"
#include "LineChirp.h"
#include "ShareCrew.h"

namespace kelvora::bands {
namespace rotation {

double WarpTurns(const std::vector<double>& warp, double span, double frame) {
  const double tau = 2.0 * frame / span - 1.0;
  double p0 = 1.0, p1 = tau, sum = 0.0;
  for (std::size_t i = 0; i < warp.size(); ++i) {
    const double n = static_cast<double>(i) + 2.0;
    const double pn = ((2.0 * n - 1.0) * tau * p1 - (n - 1.0) * p0) / n;
    p0 = p1;
    p1 = pn;
    sum += warp[i] * (pn - ((i % 2) == 0 ? 1.0 : tau));
  }
  return sum;
}

void PointSums(const double* u, std::int64_t count, std::int64_t d, const Track& track, std::int64_t lines,
               std::complex<double>* out) {
  for (std::int64_t k = 0; k < lines; ++k) out[k] = 0.0;
  for (std::int64_t j = 0; j < count; ++j) {
    const std::complex<double> z1 = std::polar(1.0, track.Angle(static_cast<double>(j * d)));
    const double v = u[j];
    double pr = 1.0, pi = 0.0;
    const double zr = z1.real(), zi = z1.imag();
    out[0] += v;
    for (std::int64_t k = 1; k < lines; ++k) {
      const double nr = pr * zr - pi * zi;
      pi = pr * zi + pi * zr;
      pr = nr;
      out[k] = std::complex<double>(out[k].real() + v * pr, out[k].imag() + v * pi);
    }
  }
}

double HannAt(std::int64_t j, std::int64_t count) {
  return 0.5 - 0.5 * std::cos(2.0 * kPi * (static_cast<double>(j) + 0.5) / static_cast<double>(count));
}

HannWalk::HannWalk(std::int64_t count)
    : angle_(2.0 * kPi / static_cast<double>(count)), step_(std::polar(1.0, angle_)) {}

void HannWalk::Start() { z_ = std::polar(1.0, angle_ * (static_cast<double>(j_) + 0.5)); }

// The Hann weights of points 0..count-1 into w (as HannAt), walked.
void HannWeights(std::int64_t count, std::vector<double>& w) {
  w.resize(static_cast<std::size_t>(count));
  HannWalk walk(count);
  for (double& v : w) v = walk.Next();
}

// e^(2 pi i cycles), the whole cycles taken off first.
std::complex<double> Turn(double cycles) {
  return std::polar(1.0, 2.0 * kPi * (cycles - std::floor(cycles)));
}

}  // namespace rotation

using namespace rotation;

namespace {

// Lines `which` of the track each by itself under the Hann weight, as Separate, for a phase that
// departs from the straight line: the sums point by point.
Fit SeparateAlong(const std::vector<double>& wx, double weights, std::int64_t d, const Track& track,
                  std::int64_t harmonics, const std::vector<std::int64_t>& which);

// A record of this many revolutions or more has its lines read one by one under the Hann weight
// (a neighbour line lies 16 of its lines away, where the weight's leakage is under 1e-4); a shorter
// one has them fitted all at once.
constexpr double kJointBelowRevolutions = 16.0;
// A short record with more lines than this has them fitted through their banded system
// (`Banded`) rather than the whole matrix: the joint fit's matrix grows as the square of the
// lines and its solution as the cube, while the lines grow with the revolution's length.
constexpr std::int64_t kJointMostLines = 64;
// Lines read one by one are summed by the chirp-z transform when there are more than this many
// (a recurrence a line a point costs the points times the lines).
constexpr std::int64_t kChirpAboveLines = 256;
// The period is refined by the lines holding the most of the record's energy: this many of them.
constexpr std::size_t kRefiningLines = 8;

// Two doubles side by side (the compiler's vector type), read from and written to anywhere.
typedef double Two __attribute__((vector_size(16)));
Two LoadTwo(const double* p) {
  Two v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreTwo(double* p, Two v) { std::memcpy(p, &v, sizeof v); }

// Points a block of the lines' sums: each block's recurrences start afresh, so that their
// rounding does not grow over the record.
constexpr std::int64_t kBlockPoints = 4096;
// The shares a record's blocks go in (fewer when it has fewer blocks).
constexpr std::int64_t kSeparateShares = 8;

// The sums of wx e^(i k theta) of lines ks, each by itself (wx: the points less their weighted
// mean, times their weight). Each block's sum of a line is Goertzel's: the recurrence
// s_j = v_j + 2 cos(w) s_(j-1) - s_(j-2) gives sum over the block of v_j e^(i w j) =
// e^(i w (L-1)) s_(L-1) - e^(i w L) s_(L-2), a multiply-add a point in place of a rotation.
std::vector<std::complex<double>> SeparateSums(const std::vector<double>& wx, std::int64_t d, double origin,
                                               double period, const std::vector<std::int64_t>& ks) {
  const auto count = static_cast<std::int64_t>(wx.size());
  const std::size_t h = ks.size();
  // Eight lines at a time, their recurrences side by side in registers over a block (a line's
  // recurrence is its own: the lines' order changes nothing). Lines past h have a coefficient of
  // 0 and are not read.
  const std::size_t groups = (h + 7) / 8;
  std::vector<double> coef(8 * groups, 0.0);
  const double cyclesAPoint = static_cast<double>(d) / period;  // of line 1
  for (std::size_t i = 0; i < h; ++i)
    coef[i] = 2.0 * std::cos(2.0 * kPi * static_cast<double>(ks[i]) * cyclesAPoint);
  // The blocks in shares with the library's crew, each share's sums its own, added in the
  // shares' order: the same bits on any number of threads.
  const std::int64_t blocks = (count + kBlockPoints - 1) / kBlockPoints;
  const auto shares = static_cast<std::size_t>(std::min<std::int64_t>(blocks, kSeparateShares));
  // Every share's room made here: a share on the crew allocates nothing.
  std::vector<std::vector<std::complex<double>>> partial(shares, std::vector<std::complex<double>>(h, 0.0));
  std::vector<std::vector<double>> lasts(shares, std::vector<double>(8 * groups, 0.0)), befores = lasts;
  auto share = [&](std::size_t r) {
    std::vector<double>& last = lasts[r];
    std::vector<double>& before = befores[r];
    std::vector<std::complex<double>>& sum = partial[r];
    const std::int64_t from = blocks * static_cast<std::int64_t>(r) / static_cast<std::int64_t>(shares);
    const std::int64_t to = blocks * static_cast<std::int64_t>(r + 1) / static_cast<std::int64_t>(shares);
    for (std::int64_t j0 = from * kBlockPoints; j0 < std::min(count, to * kBlockPoints); j0 += kBlockPoints) {
      const std::int64_t end = std::min(count, j0 + kBlockPoints);
      for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t at = 8 * g;
        const Two c0 = LoadTwo(&coef[at]), c1 = LoadTwo(&coef[at + 2]), c2 = LoadTwo(&coef[at + 4]),
                  c3 = LoadTwo(&coef[at + 6]);
        Two a0 = {0.0, 0.0}, a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        for (std::int64_t j = j0; j < end; ++j) {
          const double x = wx[static_cast<std::size_t>(j)];
          const Two v = {x, x};
          // v - s_(j-2) is ready before c s_(j-1): one multiply and one add on each recurrence's path.
          const Two t0 = (v - b0) + c0 * a0, t1 = (v - b1) + c1 * a1, t2 = (v - b2) + c2 * a2,
                    t3 = (v - b3) + c3 * a3;
          b0 = a0;
          b1 = a1;
          b2 = a2;
          b3 = a3;
          a0 = t0;
          a1 = t1;
          a2 = t2;
          a3 = t3;
        }
        StoreTwo(&last[at], a0);
        StoreTwo(&last[at + 2], a1);
        StoreTwo(&last[at + 4], a2);
        StoreTwo(&last[at + 6], a3);
        StoreTwo(&before[at], b0);
        StoreTwo(&before[at + 2], b1);
        StoreTwo(&before[at + 4], b2);
        StoreTwo(&before[at + 6], b3);
      }
      // The block's first point lies `start` revolutions from the origin.
      double start = (static_cast<double>(j0 * d) - origin) / period;
      start -= std::floor(start);
      const auto points = static_cast<double>(end - j0);
      for (std::size_t i = 0; i < h; ++i) {
        const auto k = static_cast<double>(ks[i]);
        sum[i] += last[i] * Turn(k * (start + (points - 1.0) * cyclesAPoint)) -
                  before[i] * Turn(k * (start + points * cyclesAPoint));
      }
    }
  };
  ShareOut(shares, share);
  std::vector<std::complex<double>> sum(h, 0.0);
  for (const auto& p : partial)
    for (std::size_t i = 0; i < h; ++i) sum[i] += p[i];
  return sum;
}

// Lines `which` (all 1..harmonics when empty) of period `period`, each by itself under the Hann
// weight: 2 conj(sum of w x e^(i k theta)) / sum of w, the energy the sum of their |sums|^2.
// wx: the points less their weighted mean, times their weight; weights: the weights' sum.
Fit Separate(const std::vector<double>& wx, double weights, std::int64_t d, double origin, double period,
             std::int64_t harmonics, const std::vector<std::int64_t>& which) {
  Fit out;
  const auto count = static_cast<std::int64_t>(wx.size());
  std::vector<std::int64_t> ks = which;
  if (ks.empty())
    for (std::int64_t k = 1; k <= harmonics; ++k) ks.push_back(k);
  const std::size_t h = ks.size();
  if (!(weights > 0.0)) return out;
  if (which.empty() && harmonics > kChirpAboveLines) {
    // Every line at once: sum of wx e^(i k theta) = e^(-i k 2 pi origin / period) times the conjugate
    // of the chirp-z sum at k d / period cycles a point.
    std::vector<std::complex<double>> sums(static_cast<std::size_t>(harmonics) + 1);
    RealLineSums(
        count, harmonics + 1, static_cast<double>(d) / period,
        [&](std::int64_t j) { return wx[static_cast<std::size_t>(j)]; },
        [&](std::int64_t m, std::complex<double> sum) { sums[static_cast<std::size_t>(m)] = sum; });
    out.lines.assign(static_cast<std::size_t>(harmonics) + 1, 0.0);
    for (std::int64_t k = 1; k <= harmonics; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const std::complex<double> sum = std::conj(sums[i]) * Turn(-static_cast<double>(k) * origin / period);
      out.energy += std::norm(sum);
      out.lines[i] = 2.0 * std::conj(sum) / weights;
    }
    out.ok = true;
    return out;
  }
  const std::vector<std::complex<double>> sum = SeparateSums(wx, d, origin, period, ks);
  out.lines.assign(static_cast<std::size_t>(harmonics) + 1, 0.0);
  for (std::size_t i = 0; i < h; ++i) {
    out.energy += std::norm(sum[i]);
    out.lines[static_cast<std::size_t>(ks[i])] = 2.0 * std::conj(sum[i]) / weights;
  }
  out.ok = true;
  return out;
}

constexpr std::int64_t kAlongBlock = 64;

Fit SeparateAlong(const std::vector<double>& wx, double weights, std::int64_t d, const Track& track,
                  std::int64_t harmonics, const std::vector<std::int64_t>& which) {
  Fit out;
  if (!(weights > 0.0)) return out;
  std::int64_t top = harmonics;
  if (!which.empty()) top = *std::max_element(which.begin(), which.end());
  std::vector<std::complex<double>> sums(static_cast<std::size_t>(top) + 1);
  const auto count = static_cast<std::int64_t>(wx.size());
  if (which.empty()) {
    PointSums(wx.data(), count, d, track, top + 1, sums.data());
  } else {
    // A few lines: each rotated along a straight phase over blocks of kAlongBlock points, the
    // phase taken exactly at every block's ends (the speed's change within a block is far below
    // a line's resolution).
    for (std::int64_t j0 = 0; j0 < count; j0 += kAlongBlock) {
      const std::int64_t end = std::min(count, j0 + kAlongBlock);
      const double a0 = track.Angle(static_cast<double>(j0 * d));
      const double a1 = track.Angle(static_cast<double>(end * d));
      const double slope = (a1 - a0) / static_cast<double>(end - j0);
      for (const std::int64_t k : which) {
        const auto kk = static_cast<double>(k);
        std::complex<double> z = std::polar(1.0, kk * a0), step = std::polar(1.0, kk * slope), sum = 0.0;
        for (std::int64_t j = j0; j < end; ++j) {
          sum += wx[static_cast<std::size_t>(j)] * z;
          z *= step;
        }
        sums[static_cast<std::size_t>(k)] += sum;
      }
    }
  }
  out.lines.assign(static_cast<std::size_t>(harmonics) + 1, 0.0);
  auto take = [&](std::int64_t k) {
    const std::complex<double> sum = sums[static_cast<std::size_t>(k)];
    out.energy += std::norm(sum);
    out.lines[static_cast<std::size_t>(k)] = 2.0 * std::conj(sum) / weights;
  };
  if (which.empty())
    for (std::int64_t k = 1; k <= harmonics; ++k) take(k);
  else
    for (const std::int64_t k : which) take(k);
  out.ok = true;
  return out;
}

// Lines 1..harmonics of period `period` and a quadratic, fitted at once by weighted least squares
// over every point (Hann weight): a periodic signal is its lines exactly. The energy is the part of
// the weighted sum of squares the fit holds.
Fit Joint(const std::vector<double>& x, std::int64_t d, double origin, double period, std::int64_t harmonics,
          const Track* along = nullptr) {
  Fit out;
  const auto count = static_cast<std::int64_t>(x.size());
  const auto h = static_cast<std::size_t>(harmonics);
  // D[m] = sum w e^(i m theta), m = 0..2h; Q[p][k] = sum w t^p e^(i k theta); B[k] = sum w x e^(i k theta).
  std::vector<std::complex<double>> D(2 * h + 1, 0.0), Q1(h + 1, 0.0), Q2(h + 1, 0.0), B(h + 1, 0.0);
  double moments[2 * kSlowDegree + 1] = {}, slow[kSlowTerms] = {};
  const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(count - 1, 1));
  for (std::int64_t j = 0; j < count; ++j) {
    const double w = HannAt(j, count), t = static_cast<double>(j) / half - 1.0;
    const double xv = x[static_cast<std::size_t>(j)];
    const double wx = w * xv, w1 = w * t, w2 = w1 * t;
    double power = w;
    for (double& m : moments) {
      m += power;
      power *= t;
    }
    slow[0] += wx;
    slow[1] += wx * t;
    slow[2] += wx * t * t;
    const std::complex<double> z1 =
        along != nullptr ? std::polar(1.0, along->Angle(static_cast<double>(j * d)))
                         : std::polar(1.0, 2.0 * kPi * (static_cast<double>(j * d) - origin) / period);
    double pr = 1.0, pi = 0.0;
    const double zr = z1.real(), zi = z1.imag();
    for (std::size_t k = 1; k <= 2 * h; ++k) {
      const double nr = pr * zr - pi * zi;
      pi = pr * zi + pi * zr;
      pr = nr;
      D[k] = std::complex<double>(D[k].real() + w * pr, D[k].imag() + w * pi);
      if (k <= h) {
        Q1[k] = std::complex<double>(Q1[k].real() + w1 * pr, Q1[k].imag() + w1 * pi);
        Q2[k] = std::complex<double>(Q2[k].real() + w2 * pr, Q2[k].imag() + w2 * pi);
        B[k] = std::complex<double>(B[k].real() + wx * pr, B[k].imag() + wx * pi);
      }
    }
  }
  D[0] = moments[0];
  const std::size_t n = kSlowTerms + 2 * h;
  std::vector<double> g(n * n, 0.0), b(n, 0.0);
  auto a = [&](std::size_t k) { return kSlowTerms + k - 1; };      // cos k theta
  auto s = [&](std::size_t k) { return kSlowTerms + h + k - 1; };  // sin k theta
  auto set = [&](std::size_t i, std::size_t j, double v) { g[i * n + j] = g[j * n + i] = v; };
  for (std::size_t p = 0; p < kSlowTerms; ++p) {
    for (std::size_t q = 0; q < kSlowTerms; ++q) set(p, q, moments[p + q]);
    for (std::size_t k = 1; k <= h; ++k) {
      const std::complex<double> c = p == 0 ? D[k] : p == 1 ? Q1[k] : Q2[k];
      set(p, a(k), c.real());
      set(p, s(k), c.imag());
    }
    b[p] = slow[p];
  }
  auto imD = [&](std::int64_t m) {
    return m >= 0 ? D[static_cast<std::size_t>(m)].imag() : -D[static_cast<std::size_t>(-m)].imag();
  };
  for (std::size_t j = 1; j <= h; ++j) {
    for (std::size_t k = 1; k <= j; ++k) {
      const double dm = D[j - k].real(), dp = D[j + k].real();
      set(a(j), a(k), 0.5 * (dm + dp));
      set(s(j), s(k), 0.5 * (dm - dp));
    }
    for (std::size_t k = 1; k <= h; ++k)
      set(a(j), s(k),
          0.5 * (D[j + k].imag() - imD(static_cast<std::int64_t>(j) - static_cast<std::int64_t>(k))));
    b[a(j)] = B[j].real();
    b[s(j)] = B[j].imag();
  }
  // A touch of ridge keeps a record of barely one revolution solvable.
  double top = 0.0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, g[i * n + i]);
  for (std::size_t i = 0; i < n; ++i) g[i * n + i] += 1e-12 * top;
  const std::vector<double> rhs = b;
  if (!SolveInPlace(g, b, n)) return out;
  out.lines.assign(h + 1, 0.0);
  for (std::size_t k = 1; k <= h; ++k) out.lines[k] = std::complex<double>(b[a(k)], -b[s(k)]);
  for (std::size_t i = 0; i < n; ++i) out.energy += rhs[i] * b[i];
  out.ok = true;
  return out;
}

// Half sums of line k over the record's two halves, each under a Hann weight of its own: the
// sum of w v e^(-i k theta) of v = x less its mean, less `lessAll` (the fitted lines) and plus line k
// when that is given.
void HalfSums(const std::vector<double>& x, double mean, std::int64_t d, const RotationLines& fitted,
              std::size_t k, const std::vector<double>* lessAll, std::complex<double> sums[2]) {
  const auto count = static_cast<std::int64_t>(x.size());
  const std::int64_t half = count / 2;
  const double angle = -2.0 * kPi * static_cast<double>(k) * static_cast<double>(d) / fitted.period;
  const std::complex<double> c = fitted.lines[k];
  for (int h = 0; h < 2; ++h) {
    const std::int64_t from = h * half, to = h == 0 ? half : count;
    std::complex<double> sum = 0.0, z, step = std::polar(1.0, angle);
    for (std::int64_t j = from; j < to; ++j) {
      if (fitted.Curved())  // a phase that follows the speed: point by point
        z = std::polar(1.0, -2.0 * kPi * static_cast<double>(k) * fitted.Turns(static_cast<double>(j * d)));
      else if ((j - from) % 4096 == 0)  // a fresh start, so the rotation does not drift
        z = std::polar(1.0, -2.0 * kPi * static_cast<double>(k) *
                                (static_cast<double>(j * d) - fitted.origin) / fitted.period);
      double v = x[static_cast<std::size_t>(j)] - mean;
      if (lessAll != nullptr) v += (c * std::conj(z)).real() - (*lessAll)[static_cast<std::size_t>(j)];
      sum += HannAt(j - from, to - from) * v * z;
      z *= step;
    }
    sums[h] = sum;
  }
}

// Lines in the transitions up to this many are checked one by one (a pass over the record each).
constexpr std::size_t kFewStrayChecks = 16;

// A tone that is not the rotation's, close to a line inside an edge's transition, is fitted as
// that line and would go wholly to one band while what is left of it goes through the filters:
// its bands would then read more than its swing. A line in a transition whose phase moves
// between the record's halves by more than a quarter of the record's resolution (a tone a
// quarter of 1 / T or more off the line) is left to the filters, which split it as they split any
// tone; a line of the rotation keeps its phase.
void LeaveStrayLines(const std::vector<double>& x, std::int64_t d, double rate, bool joint,
                     RotationLines& fitted) {
  const auto count = static_cast<std::int64_t>(x.size());
  const double seconds = static_cast<double>(count * d) / rate;
  // Lines of 1 % of the largest or more: a smaller one's phase is the rest's noise.
  double largest = 0.0;
  for (const std::complex<double>& c : fitted.lines) largest = std::max(largest, std::abs(c));
  std::vector<std::size_t> inside;
  for (std::size_t k = 1; k < fitted.lines.size(); ++k) {
    const double hz = static_cast<double>(k) * rate / fitted.period;
    for (int b = 0; b < kBands; ++b)
      if (std::fabs(hz - kEdgeHz[b]) < 0.5 * kTransitionHz[b] &&
          std::abs(fitted.lines[k]) >= 0.01 * largest && largest > 0.0)
        inside.push_back(k);
  }
  if (inside.empty() || count < 8) return;
  // In a short record the other lines are taken out first (their leakage into a half is not small).
  std::vector<double> all;
  const auto lineCount = static_cast<std::int64_t>(fitted.lines.size()) - 1;
  if (joint && lineCount > kJointMostLines && !fitted.Curved()) {
    all.assign(static_cast<std::size_t>(count), 0.0);
    AddLinesExactly(fitted.lines, fitted.origin, fitted.period, 0.0, static_cast<double>(d), 1.0, all);
  } else if (joint) {
    all.assign(static_cast<std::size_t>(count), 0.0);
    for (std::int64_t j = 0; j < count; ++j) {
      const double theta = !fitted.Curved()
                               ? 2.0 * kPi * (static_cast<double>(j * d) - fitted.origin) / fitted.period
                               : 2.0 * kPi * fitted.Turns(static_cast<double>(j * d));
      double v = 0.0;
      for (std::size_t k = 1; k < fitted.lines.size(); ++k)
        if (std::abs(fitted.lines[k]) > 0.0)
          v += (fitted.lines[k] * std::polar(1.0, static_cast<double>(k) * theta)).real();
      all[static_cast<std::size_t>(j)] = v;
    }
  }
  double mean = 0.0;
  for (const double v : x) mean += v;
  mean /= static_cast<double>(count);
  // Many lines in the transitions: every line's half sums at once.
  std::vector<std::complex<double>> many[2];
  const bool every = inside.size() > kFewStrayChecks && !fitted.Curved();
  if (every) HalfSumsOfEvery(x, joint ? 0.0 : mean, d, fitted, joint ? &all : nullptr, many);
  std::vector<std::size_t> stray;
  for (const std::size_t k : inside) {
    std::complex<double> sums[2];
    if (every) {
      sums[0] = many[0][k];
      sums[1] = many[1][k];
    } else {
      HalfSums(x, joint ? 0.0 : mean, d, fitted, k, joint ? &all : nullptr, sums);
    }
    if (!(std::abs(sums[0]) > 0.0) || !(std::abs(sums[1]) > 0.0)) continue;
    const double off = std::arg(sums[1] * std::conj(sums[0])) / (2.0 * kPi * 0.5 * seconds);  // Hz
    if (std::fabs(off) > 0.25 / seconds) stray.push_back(k);
  }
  for (const std::size_t k : stray) fitted.lines[k] = 0.0;
}

// Points times lines up to which the phase is followed (its sums point by point).
constexpr std::int64_t kFollowMostWork = std::int64_t{1} << 23;
// A departure the marks do not ask for is kept when it raises what the strongest lines and their
// neighbours hold under the Hann weight, fitted together, by more than this share: a periodic
// record holds the most along its own phase, so what a steady unit's departure raises it by is
// rounding (its Hann-weighted sums alone favoured one through their leakage into each other).
constexpr double kFollowGain = 1e-6;
// A steady part beside a line is looked for within this many of the record's bins of it.
constexpr double kToneBins = 4.0;

}  // namespace

namespace {

// The kRefiningLines heaviest lines by k^2 |c_k|^2, the heaviest first (of equal weights the
// higher line first), with their weights: kept as the lines are read, no array of every line's.
std::vector<std::pair<double, std::int64_t>> HeaviestLines(const std::vector<std::complex<double>>& lines) {
  std::vector<std::pair<double, std::int64_t>> kept;
  kept.reserve(kRefiningLines + 1);
  for (std::int64_t k = 1; k < static_cast<std::int64_t>(lines.size()); ++k) {
    const std::pair<double, std::int64_t> one(
        std::norm(lines[static_cast<std::size_t>(k)]) * static_cast<double>(k * k), k);
    if (kept.size() == kRefiningLines && !(one > kept.back())) continue;
    kept.insert(std::upper_bound(kept.begin(), kept.end(), one, std::greater<>()), one);
    if (kept.size() > kRefiningLines) kept.pop_back();
  }
  return kept;
}

// The strongest lines of a fit, by k^2 |c_k|^2 (the period's and the phase's trials weigh them so).
std::vector<std::int64_t> StrongestLines(const std::vector<std::complex<double>>& lines) {
  std::vector<std::int64_t> out;
  for (const auto& [weight, k] : HeaviestLines(lines))
    if (weight > 0.0) out.push_back(k);
  return out;
}

// FitRotationLines over x as it is. Under 16 revolutions, where `part` is given, the strongest
// steady part beside the strongest lines (StrongestBeside in what their fit at the marks' period
// leaves, its frequency refined to the one they hold the most with; cycles a frame, 0 for none)
// into *part, and fitted beside them at each of the period's trials.
RotationLines FitLinesOf(const std::vector<double>& x, std::int64_t d, double rate, Revolution revolution,
                         double topHz, std::vector<double>* room, double* part) {
  RotationLines out;
  const auto count = static_cast<std::int64_t>(x.size());
  if (!revolution.found || count < 2) return out;
  const double top = std::min(topHz, 0.5 * rate / static_cast<double>(d) * (1.0 - 1e-9));
  const double p0 = revolution.period;
  const auto harmonics = static_cast<std::int64_t>(std::floor(top * p0 / rate));
  if (harmonics < 1) return out;
  const double revolutions = static_cast<double>(count * d) / p0;
  const bool joint = revolutions < kJointBelowRevolutions;
  // A short record with many lines: the joint fit through its band, its period refined by the
  // strongest lines of what the other lines leave.
  const bool banded = joint && harmonics > kJointMostLines;
  // A long record's points weighted once for every trial.
  std::vector<double> fresh;
  std::vector<double>& wx = room != nullptr ? *room : fresh;
  double weights = 0.0;
  if (!joint) {
    double mean = 0.0;
    HannWeights(count, wx);
    for (std::int64_t j = 0; j < count; ++j) {
      const double w = wx[static_cast<std::size_t>(j)];
      weights += w;
      mean += w * x[static_cast<std::size_t>(j)];
    }
    mean /= weights;
    for (std::int64_t j = 0; j < count; ++j)
      wx[static_cast<std::size_t>(j)] *= x[static_cast<std::size_t>(j)] - mean;
  }
  auto whole = [&](double period, const Track* along = nullptr) {
    if (along != nullptr && !joint) {
      // A long record's lines along the track: its own weighted points (wx may hold a residual).
      std::vector<double> wy;
      HannWeights(count, wy);
      double sum = 0.0, mean = 0.0;
      for (std::int64_t j = 0; j < count; ++j) {
        sum += wy[static_cast<std::size_t>(j)];
        mean += wy[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
      }
      mean /= sum;
      for (std::int64_t j = 0; j < count; ++j)
        wy[static_cast<std::size_t>(j)] *= x[static_cast<std::size_t>(j)] - mean;
      return SeparateAlong(wy, sum, d, *along, harmonics, {});
    }
    return banded  ? Banded(x, d, revolution.origin, period, harmonics, along)
           : joint ? Joint(x, d, revolution.origin, period, harmonics, along)
                   : Separate(wx, weights, d, revolution.origin, period, harmonics, {});
  };
  // The marks sit on whole frames: their period is good to about a frame over the revolutions
  // they span. Refined to the period whose lines hold the most energy: a parabola through three
  // trials about the best so far, twice, the second a quarter as wide.
  Fit first = whole(p0);
  if (!first.ok) return out;
  std::vector<std::int64_t> strongest;
  if (!joint || banded)
    for (const auto& heavy : HeaviestLines(first.lines)) strongest.push_back(heavy.second);
  std::vector<double> rest;  // a banded fit's record less its other lines
  // With more lines than are followed (no use for the rest beyond the trials), a trial's sums are
  // the record's own less what the first fit's quadratic and other lines put into them, in
  // closed form: no pass that sums every line over the record.
  const bool besideFit = banded && harmonics > kChirpAboveLines;
  if (besideFit) {
    HannWeights(count, wx);
    weights = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
      weights += wx[static_cast<std::size_t>(j)];
      wx[static_cast<std::size_t>(j)] *= x[static_cast<std::size_t>(j)];
    }
  } else if (banded) {
    // The trials read the strongest lines alone from what the first fit's other lines and
    // quadratic leave, each under the Hann weight.
    std::vector<std::complex<double>> others = first.lines;
    for (const std::int64_t k : strongest) others[static_cast<std::size_t>(k)] = 0.0;
    rest = x;
    const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(count - 1, 1));
    for (std::int64_t j = 0; j < count; ++j) {
      const double t = static_cast<double>(j) / half - 1.0;
      rest[static_cast<std::size_t>(j)] -= first.slow[0] + t * (first.slow[1] + t * first.slow[2]);
    }
    AddLinesExactly(others, revolution.origin, p0, 0.0, static_cast<double>(d), -1.0, rest);
    HannWeights(count, wx);
    weights = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
      weights += wx[static_cast<std::size_t>(j)];
      wx[static_cast<std::size_t>(j)] *= rest[static_cast<std::size_t>(j)];
    }
  }
  auto trial = [&](double period) {
    if (joint && !banded) return Joint(x, d, revolution.origin, period, harmonics);
    if (strongest.empty()) return Separate(wx, weights, d, revolution.origin, period, harmonics, strongest);
    // A trial gives its energy alone: the strongest lines' sums, no array of every line.
    Fit f;
    if (!(weights > 0.0)) return f;
    const std::vector<std::complex<double>> sums = SeparateSums(wx, d, revolution.origin, period, strongest);
    f.ok = true;
    if (!besideFit) {
      for (const std::complex<double>& sum : sums) f.energy += std::norm(sum);
      return f;
    }
    std::vector<std::complex<double>> leak;
    LeakOfFit(first, strongest, count, d, revolution.origin, p0, period, leak);
    for (std::size_t i = 0; i < strongest.size(); ++i) {
      const std::complex<double> line = 2.0 * std::conj(sums[i]) / weights;
      f.energy += std::norm(std::conj(line) * (0.5 * weights) - leak[i]);
    }
    return f;
  };
  // A parabola through three trials about the best so far, twice, the second a quarter as wide.
  auto refine = [&](const std::function<Fit(double)>& at, bool firstKnown) {
    double nu = 1.0 / p0, step = nu / (std::max(1.0, revolution.spanned) * p0);
    for (int round = 0; round < 2; ++round) {
      // The first round's middle is the marks' period, where the first fit read every line: its
      // energy (a joint fit's is the whole fit's; separate lines' the strongest lines' alone).
      Fit mid;
      if (round == 0 && !banded && firstKnown) {
        mid.ok = true;
        mid.energy = first.energy;
        if (!joint) {
          const double half = 0.5 * weights;
          mid.energy = 0.0;
          for (const std::int64_t k : strongest)
            mid.energy += std::norm(first.lines[static_cast<std::size_t>(k)] * half);
        }
      } else {
        mid = at(1.0 / nu);
      }
      const Fit lo = at(1.0 / (nu - step)), hi = at(1.0 / (nu + step));
      if (!lo.ok || !mid.ok || !hi.ok) break;
      const double curve = lo.energy - 2.0 * mid.energy + hi.energy;
      double move = 0.0;
      if (curve < 0.0)
        move = std::clamp(0.5 * step * (lo.energy - hi.energy) / curve, -2.0 * step, 2.0 * step);
      else
        move = lo.energy > hi.energy ? (lo.energy > mid.energy ? -step : 0.0)
                                     : (hi.energy > mid.energy ? step : 0.0);
      nu += move;
      step *= 0.25;
    }
    return nu;
  };
  // The marks bound the period where they are two or more on a steady line: the strongest lines'
  // energy may pull it towards a steady part beside them (a tone a bin or two off a line, a rope
  // beside the first), which the marks never ask for.
  const MarksRate allowed = RateTheMarksAllow(revolution);
  double nu = allowed.Held(refine(trial, true));
  // Over few revolutions the lines lie a bin or two of the record apart: a steady part beside a
  // line (a rope, a tone 1-3 / T off it) lies within the Hann weight's main lobe of some of them,
  // and the period that holds the most in the lines alone moves towards it (a 1.2-s record of two
  // revolutions: by 2.5 frames, the refinement's reach, a 117 x line then 0.05 / T off). So the
  // strongest steady part beside the strongest lines is also looked for where the marks put the
  // period, and the period refined with it fitted beside them and their neighbours at each trial;
  // of that and the lines' own period with the part beside them there, the one where the lines and
  // their part hold the most is kept (a period a frame off leaves a strong line's misfit beside it,
  // which the part then takes for its own).
  // So wherever the lines are fitted jointly (under 16 revolutions): a tone 1-3 / T from a strong
  // line lies within the line's main lobe however many lines the revolution holds, and leans on
  // its energy (a 176 x of a 13.6-revolution unit, the tone 1.99 / T below, pulled 0.03 / T off
  // within the marks' allowance); the line's misfit then grew over the record beside the tone,
  // which the transition tones' search read as no steady part, and the filters split the tone.
  const std::vector<double> none;
  // Where the phase is followed (the record small enough for its sums point by point: the part's
  // fits cost the points times the strongest lines' neighbourhood squared).
  const bool followed = count > 8 && harmonics <= kChirpAboveLines && count * (harmonics + 1) <= kFollowMostWork;
  const std::vector<std::int64_t> heaviest = joint && followed && part != nullptr && count >= 24
                                                 ? StrongestLines(first.lines)
                                                 : std::vector<std::int64_t>{};
  if (part != nullptr) *part = 0.0;
  if (!heaviest.empty()) {
    const double bin = 1.0 / static_cast<double>(count * d);
    // The part beside the lines at a period (its frequency, 0 for none), what they hold with it.
    auto partAt = [&](double period, double* held) {
      const BesideScan scan(x, d, Track{revolution.origin, period, 0.0, &none}, heaviest, harmonics);
      std::vector<double> left;
      scan.Left(left);
      const double f = scan.Alone() > 0.0 ? StrongestBeside(left, d, period, heaviest, kToneBins) : 0.0;
      return f > 0.0 ? RefinedBeside(scan, f, bin, held) : 0.0;
    };
    double ownHeld = -1.0, marksHeld = -1.0;
    const double own = partAt(1.0 / nu, &ownHeld);
    double beside = partAt(p0, &marksHeld);
    if (beside > 0.0) {
      const double withRefined = refine(
          [&](double period) {
            Fit held;
            held.energy =
                BesideScan(x, d, Track{revolution.origin, period, 0.0, &none}, heaviest, harmonics).Held(beside);
            held.ok = held.energy >= 0.0;
            return held;
          },
          false);
      const double with = allowed.Held(withRefined);
      marksHeld = -1.0;
      const BesideScan scan(x, d, Track{revolution.origin, 1.0 / with, 0.0, &none}, heaviest, harmonics);
      beside = RefinedBeside(scan, beside, bin, &marksHeld);
      if (marksHeld > ownHeld) {
        nu = with;
        *part = beside;
      }
    }
    if (*part == 0.0 && own > 0.0) *part = own;
  }
  double period = 1.0 / nu;
  // The phase followed between the marks where the record is small enough to be read point by
  // point along it (the lines' sums then cost the points times the lines).
  std::vector<double> warp;
  const double span = static_cast<double>((count - 1) * d);
  // A long record's phase, piece by piece (its cost a few passes of the points, and the lines
  // fitted along it twice).
  std::vector<double> spline;
  double knot = 0.0;
  PiecesSay pieces = PiecesSay::NotTheirs;
  Pieces got;
  if (!joint && harmonics <= kChirpAboveLines) {
    pieces = FollowPieces(
        x, d, rate, revolution, revolution.origin, period, harmonics,
        [&](const Track& along) { return whole(along.period, &along); }, got);
    if (pieces == PiecesSay::Followed) {
      revolution.origin = got.origin;
      period = got.period;
      spline = std::move(got.spline);
      knot = got.knot;
    }
  }
  if (pieces == PiecesSay::NotTheirs && count > 8 && harmonics <= kChirpAboveLines &&
      count * (harmonics + 1) <= kFollowMostWork) {
    // The strongest lines (by k^2 |c_k|^2).
    std::vector<std::int64_t> top;
    for (const auto& heavy : HeaviestLines(first.lines)) top.push_back(heavy.second);
    // The trials weigh the record evenly but for a taper of an eighth at either end (the Hann
    // weight would leave the phase at the record's ends to what the middle asks of it).
    const std::vector<double>& base = banded ? rest : x;
    double mean = 0.0;
    for (const double v : base) mean += v;
    mean /= static_cast<double>(count);
    std::vector<double> wf(static_cast<std::size_t>(count));
    const double taper = std::max(1.0, static_cast<double>(count) / 8.0);
    double wsum = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
      const double edge = std::min(static_cast<double>(j) + 0.5, static_cast<double>(count - j) - 0.5);
      const double w = edge >= taper ? 1.0 : 0.5 - 0.5 * std::cos(kPi * edge / taper);
      wsum += w;
      wf[static_cast<std::size_t>(j)] = w * (base[static_cast<std::size_t>(j)] - (banded ? 0.0 : mean));
    }
    // Terms: one for every 3 s of the record (a grid's speed wanders over tens of seconds), at most 5.
    const double seconds = static_cast<double>(count * d) / rate;
    const auto terms = static_cast<std::size_t>(std::clamp(1.0 + std::floor(seconds / 3.0), 1.0, 5.0));
    // A trial's energy: its terms, and past them the straight line's slope where it has one.
    auto energy = [&](const std::vector<double>& along) {
      double o = revolution.origin, p = period;
      std::vector<double> w = along;
      if (w.size() > terms) {
        TakeLine(0.0, w[terms], span, o, p);
        w.resize(terms);
      }
      const Track track{o, p, span, &w};
      const Fit f = SeparateAlong(wf, wsum, d, track, harmonics, top);
      return f.ok ? f.energy : 0.0;
    };
    MarkPhase marks(revolution, period, span, terms);
    if (std::any_of(marks.warp.begin(), marks.warp.end(), [](double v) { return v != 0.0; })) {
      // A speed the marks see change: the straight line is theirs too (the record's refined period
      // is the one that best holds the lines on a straight phase, which a changing speed bends).
      // (frame - o) / p + c0 + c1 (2 frame / span - 1) is (frame - o') / p'.
      TakeLine(marks.line[0], marks.line[1], span, revolution.origin, period);
      marks = MarkPhase(revolution, period, span, terms);
    }
    // Where the marks see no departure, the most a departure they allow can give the strongest
    // lines' energy: the straight line loses (2 pi k)^2 times the phase's mean square departure of
    // line k's share. Below the gain a departure must show under the Hann weight, the record
    // cannot find one worth keeping: the straight line stays, unswept.
    double reachable = -1.0;
    if (marks.bounded && marks.reach > 0.0 &&
        std::all_of(marks.warp.begin(), marks.warp.end(), [](double v) { return v == 0.0; })) {
      double held = 0.0, turned = 0.0;
      for (const std::int64_t k : top) {
        const double e = std::norm(first.lines[static_cast<std::size_t>(k)]);
        held += e;
        turned += e * static_cast<double>(k * k);
      }
      if (held > 0.0) reachable = 4.0 * kPi * kPi * turned / held * marks.reach;
    }
    Followed followed;
    auto shape = [&](const std::vector<double>& along, std::vector<double>& gradient, std::vector<double>& hessian) {
      return EnergyShape(wf, d, revolution.origin, period, span, terms, top, along, gradient, hessian);
    };
    if (!(reachable >= 0.0 && reachable <= kFollowGain)) followed = FollowPhase(marks, top, energy, shape);
    warp = followed.warp;
    double origin = revolution.origin, refined = period;
    if (warp.size() > terms) {
      TakeLine(0.0, warp[terms], span, origin, refined);
      warp.resize(terms);
    }
    std::vector<double> centred;
    if (!warp.empty()) {
      centred = base;
      if (!banded)
        for (double& v : centred) v -= mean;
    }
    if (!warp.empty() && followed.marks.empty()) {
      // One the marks do not ask for is kept only where it raises what the same lines and their
      // neighbours hold under the Hann weight (kFollowGain).
      const std::vector<double> none;
      const Track straight{revolution.origin, period, span, &none}, along{origin, refined, span, &warp};
      // The straight phase's fit made once: the part beside is scanned against it.
      const BesideScan scan(centred, d, straight, top, harmonics);
      std::vector<double> left;
      const double e0 = scan.Alone();
      scan.Left(left);
      const double e1 = HeldNear(centred, d, along, top, harmonics, 0, count, nullptr);
      bool keep = e0 > 0.0 && e1 > e0 * (1.0 + kFollowGain);
      if (keep) {
        // A steady part beside a line (a rope, a tone a fraction of 1 / T off) raises the line's
        // energy along a phase bent towards it, as a change of speed does: the bend must still
        // gain with the strongest steady part of what the straight phase leaves fitted beside.
        double tone = StrongestBeside(left, d, period, top, kToneBins), t0 = 0.0;
        // Its frequency refined to the one the straight phase's lines and it hold the most with
        // (the residual's peak lies up to a bin or so from the part where the line beside took most
        // of it); or the part the period's trials fitted beside (a slow one, under a bin from 0 Hz,
        // shows no peak there), where they hold more with that.
        const double bin = 1.0 / static_cast<double>(count * d);
        if (tone > 0.0) tone = RefinedBeside(scan, tone, bin, &t0);
        if (part != nullptr && *part > 0.0) {
          double held = 0.0;
          const double other = RefinedBeside(scan, *part, bin, &held);
          if (held > t0) {
            tone = other;
            t0 = held;
          }
        }
        if (tone > 0.0) {
          const double t1 = HeldNear(centred, d, along, top, harmonics, 0, count, nullptr, nullptr, tone);
          keep = t0 > 0.0 && t1 > t0 * (1.0 + kFollowGain);
        }
      }
      if (!keep) {
        warp.clear();
        origin = revolution.origin;
        refined = period;
      }
    }
    if (!warp.empty() && (warp != followed.marks || refined != period)) {
      // What the record refined must be the unit's speed, not a beat: the strongest lines (of a
      // tenth of the top one's weight or more, at most three) steady along it; else the marks' own.
      std::vector<std::int64_t> strong;
      const double topWeight =
          std::norm(first.lines[static_cast<std::size_t>(top[0])]) * static_cast<double>(top[0] * top[0]);
      for (std::size_t i = 0; i < top.size() && strong.size() < 3; ++i) {
        const auto k = static_cast<std::size_t>(top[i]);
        if (std::norm(first.lines[k]) * static_cast<double>(top[i] * top[i]) >= 0.1 * topWeight)
          strong.push_back(top[i]);
      }
      if (!SteadyAlong(centred, d, origin, refined, span, warp, strong, harmonics)) {
        warp = followed.marks;
        origin = revolution.origin;
        refined = period;
      }
    }
    revolution.origin = origin;
    period = refined;
  }
  Track track{revolution.origin, period, span, &warp, &spline, knot};
  Fit last = !track.Warped()                                   ? whole(period)
             : pieces == PiecesSay::Followed && got.along.ok ? std::move(got.along)
                                                             : whole(period, &track);
  out.period = period;
  out.warp = warp;
  out.span = span;
  out.spline = spline;
  out.knot = knot;
  if (!last.ok) {
    last = std::move(first);
    out.period = p0;
  }
  // Lines above the top at the refined period are dropped (the count was set by the marks').
  out.origin = revolution.origin;
  out.lines = std::move(last.lines);
  for (std::size_t k = 1; k < out.lines.size(); ++k)
    if (static_cast<double>(k) * rate / out.period > top) out.lines[k] = 0.0;
  LeaveStrayLines(x, d, rate, joint, out);
  out.any = true;
  return out;
}

}  // namespace

RotationLines FitRotationLines(const std::vector<double>& x, std::int64_t d, double rate,
                               Revolution revolution, double topHz, std::vector<double>* room) {
  double part = 0.0;
  RotationLines out = FitLinesOf(x, d, rate, revolution, topHz, room, &part);
  // Where the phase stays straight (a bend the record kept is the unit's speed, kept only where it
  // gains beside that part) and the part lies a quarter of 1 / T or more from every line (nearer,
  // the record reads the two as one), it is fitted beside the strongest lines and their neighbours
  // at the period found and taken out of the points before the lines are fitted again: they are
  // then the rotation's alone, and the part stays whole in what they leave, for the transition
  // tones' search (RotationLines::beside).
  const auto count = static_cast<std::int64_t>(x.size());
  if (!out.any || !out.warp.empty() || !(part > 0.0) || out.lines.size() < 2) return out;
  const double bin = 1.0 / static_cast<double>(count * d);
  const double turns = part * out.period;
  if (std::fabs(turns - std::round(turns)) / (out.period * bin) < 0.25) return out;
  const std::vector<double> none;
  const BesideScan scan(x, d, Track{out.origin, out.period, 0.0, &none}, StrongestLines(out.lines),
                        static_cast<std::int64_t>(out.lines.size()) - 1);
  double c[2] = {0.0, 0.0};
  if (!(scan.Held(part, c) > 0.0)) return out;
  std::vector<double> less = x;
  const double turn = 2.0 * kPi * part * static_cast<double>(d);
  std::complex<double> z, by = std::polar(1.0, turn);
  for (std::int64_t j = 0; j < count; ++j) {
    if ((j & 1023) == 0) z = std::polar(1.0, turn * static_cast<double>(j));
    less[static_cast<std::size_t>(j)] -= c[0] * z.real() + c[1] * z.imag();
    z *= by;
  }
  // The lines again at the straight phase found (its period refined with the part beside).
  const auto harmonics = static_cast<std::int64_t>(out.lines.size()) - 1;
  const Fit again = harmonics > kJointMostLines ? Banded(less, d, out.origin, out.period, harmonics)
                                                : Joint(less, d, out.origin, out.period, harmonics);
  if (!again.ok) return out;
  const double top = std::min(topHz, 0.5 * rate / static_cast<double>(d) * (1.0 - 1e-9));
  out.lines = again.lines;
  for (std::size_t k = 1; k < out.lines.size(); ++k)
    if (static_cast<double>(k) * rate / out.period > top) out.lines[k] = 0.0;
  LeaveStrayLines(less, d, rate, true, out);
  out.beside.push_back(part * rate);
  return out;
}

void AddRotationLines(const RotationLines& fitted, double first, double step, double sign,
                      std::vector<double>& y, std::size_t from, std::size_t to) {
  if (fitted.any) AddLinesExactly(fitted.lines, fitted.origin, fitted.period, first, step, sign, y, from, to);
}

double RotationLines::Turns(double frame) const {
  double turns = (frame - origin) / period;
  if (!warp.empty()) turns += rotation::WarpTurns(warp, span, frame);
  if (!spline.empty()) turns += rotation::SplineTurns(spline, knot, frame);
  return turns;
}

int BandOfLine(double hz) {
  for (int b = 0; b < kBands; ++b)
    if (hz <= kEdgeHz[b] * (1.0 + kEdgeTolerance)) return b;
  return kBands;
}

}  // namespace kelvora::bands
