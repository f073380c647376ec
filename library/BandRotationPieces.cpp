// A long record's phase followed piece by piece: the marks' departure from the straight line as a
// cubic B-spline on knots a few seconds apart, refined by the record (BandRotationParts.h).
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "BandRotation.h"
#include "BandRotationParts.h"
#include "FftEngine.h"

namespace kelvora::bands::rotation {

namespace {

// The four uniform cubic B-spline weights at t (0..1) of coefficients s..s+3 of segment s.
void Basis(double t, double b[4]) {
  const double u = 1.0 - t, t2 = t * t, t3 = t2 * t;
  b[0] = u * u * u / 6.0;
  b[1] = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
  b[2] = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
  b[3] = t3 / 6.0;
}

// The segment of `frame` (clamped to the spline's) and its place t in it (0..1 inside).
std::size_t Segment(std::size_t coefficients, double knot, double frame, double& t) {
  const auto segments = static_cast<std::int64_t>(coefficients) - 3;
  const double u = frame / knot;
  const auto s = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(u)), 0, segments - 1);
  t = u - static_cast<double>(s);
  return static_cast<std::size_t>(s);
}

// Symmetric banded systems (half-bandwidth 3: coefficients s..s+3 share a segment), row i's
// entries i..i+3 kept.
struct Banded4 {
  std::size_t n = 0;
  std::vector<double> a;  // n x 4: a[i * 4 + k] is entry (i, i + k)
  std::vector<double> b;
  explicit Banded4(std::size_t size) : n(size), a(size * 4, 0.0), b(size, 0.0) {}
  void Add(std::size_t i, std::size_t j, double v) {  // i <= j <= i + 3
    a[i * 4 + (j - i)] += v;
  }
  // A segment's outer product w b b' (coefficients s..s+3) and its right side w y b.
  void AddSegment(std::size_t s, const double bs[4], double w, double y) {
    for (std::size_t p = 0; p < 4; ++p) {
      b[s + p] += w * y * bs[p];
      for (std::size_t q = p; q < 4; ++q) a[(s + p) * 4 + (q - p)] += w * bs[p] * bs[q];
    }
  }
  // A point's Gauss-Newton row: the misfit e moves by -g times the segment's weights.
  void AddStep(std::size_t s, const double bs[4], double g, double e) {
    for (std::size_t p = 0; p < 4; ++p) {
      b[s + p] += g * e * bs[p];
      for (std::size_t q = p; q < 4; ++q) a[(s + p) * 4 + (q - p)] += g * g * bs[p] * bs[q];
    }
  }
  // lambda times the second differences' sum of squares (c_(i-1) - 2 c_i + c_(i+1))^2, and a ridge
  // of `ridge` times the largest diagonal entry.
  void Smooth(double lambda, double ridge) {
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const std::size_t i0 = i - 1;
      Add(i0, i0, lambda);
      Add(i0, i0 + 1, -2.0 * lambda);
      Add(i0, i0 + 2, lambda);
      Add(i0 + 1, i0 + 1, 4.0 * lambda);
      Add(i0 + 1, i0 + 2, -2.0 * lambda);
      Add(i0 + 2, i0 + 2, lambda);
    }
    double most = 0.0;
    for (std::size_t i = 0; i < n; ++i) most = std::max(most, a[i * 4]);
    for (std::size_t i = 0; i < n; ++i) a[i * 4] += ridge * most;
  }
  // Cholesky over the band; the solution into b. False where the system is not positive.
  bool Solve() {
    std::vector<double> l(n * 4, 0.0);  // l[i * 4 + k]: entry (i, i - k) of the factor
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = std::min<std::size_t>(3, i) + 1; k-- > 0;) {
        const std::size_t j = i - k;  // entry (i, j), j <= i
        double s = a[j * 4 + k];
        for (std::size_t m = 1; m + k <= 3 && m <= j; ++m) s -= l[i * 4 + k + m] * l[j * 4 + m];
        if (k == 0) {
          if (!(s > 0.0)) return false;
          l[i * 4] = std::sqrt(s);
        } else {
          l[i * 4 + k] = s / l[j * 4];
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      double s = b[i];
      for (std::size_t k = 1; k <= std::min<std::size_t>(3, i); ++k) s -= l[i * 4 + k] * b[i - k];
      b[i] = s / l[i * 4];
    }
    for (std::size_t i = n; i-- > 0;) {
      double s = b[i];
      for (std::size_t k = 1; k <= 3 && i + k < n; ++k) s -= l[(i + k) * 4 + k] * b[i + k];
      b[i] = s / l[i * 4];
    }
    return true;
  }
};

// The misfit's rise (in scatter units) the marks allow a departure of k coefficients: a
// chi-square's mean plus six of its deviations.
double Allowance(std::size_t k) {
  const auto n = static_cast<double>(k);
  return n + 6.0 * std::sqrt(2.0 * n);
}

// A knot's spacing: at least this many seconds and this many revolutions (a grid's speed wanders
// over tens of seconds: a cubic piece of 2.5 s follows a sine of a 10-s time constant to 5e-5 of
// its departure; four revolutions give each piece marks enough to bound it).
constexpr double kKnotSeconds = 2.5;
constexpr double kKnotRevolutions = 4.0;
// The second differences' weight beside the marks' (each of weight 1, their departures in
// revolutions): enough to keep the system solvable, too little to move a piece they bound.
constexpr double kSmoothing = 1e-3;
// A mark further than this share of a revolution from a whole number of the walk's revolutions
// is not the unit's; the walk's speed follows each gap by this share.
constexpr double kStrayTurns = 0.1;
constexpr double kWalkFollows = 0.25;
// The Gauss-Newton passes over the record, the lines fitted again before each round.
constexpr int kRounds = 2;
// The most a line's phase may be off (radians) for the steps to reach it.
constexpr double kReachRadians = 0.5;
// The most the last steps may move the top line (radians) for the lines fitted before them to stand.
constexpr double kReuseRadians = 1e-4;
constexpr int kPasses = 4;

// One revolution of the lines (their sum and its derivative in revolutions), read by the cubic
// through the four nearest of `size` points (a power of two, 32 points a cycle of the top line).
struct Revolve {
  std::int64_t size = 64;
  std::vector<double> sum, slope;
  Revolve(const std::vector<std::complex<double>>& lines, std::int64_t upTo) {
    while (size < 32 * (upTo + 1)) size *= 2;
    sum.assign(static_cast<std::size_t>(size), 0.0);
    slope.assign(static_cast<std::size_t>(size), 0.0);
    for (std::int64_t k = 1; k <= upTo && k < static_cast<std::int64_t>(lines.size()); ++k) {
      const std::complex<double> c = lines[static_cast<std::size_t>(k)];
      if (std::abs(c) == 0.0) continue;
      const double turn = 2.0 * kPi * static_cast<double>(k);
      for (std::int64_t m = 0; m < size; ++m) {
        // e^(i 2 pi k m / size), its whole turns taken off exactly.
        const std::complex<double> z = Turn(static_cast<double>((k * m) % size) / static_cast<double>(size));
        const std::complex<double> v = c * z;
        sum[static_cast<std::size_t>(m)] += v.real();
        slope[static_cast<std::size_t>(m)] -= turn * v.imag();
      }
    }
  }
  static double Cubic(const std::vector<double>& y, std::int64_t mask, std::int64_t j, double t) {
    auto at = [&](std::int64_t i) { return y[static_cast<std::size_t>(i & mask)]; };
    const double p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
    return -t * (t - 1.0) * (t - 2.0) / 6.0 * p0 + (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0 * p1 -
           (t + 1.0) * t * (t - 2.0) / 2.0 * p2 + (t + 1.0) * t * (t - 1.0) / 6.0 * p3;
  }
  // The sum and its slope at `turns` revolutions.
  void At(double turns, double& value, double& derivative) const {
    const double u = (turns - std::floor(turns)) * static_cast<double>(size);
    auto j = static_cast<std::int64_t>(u);
    if (j >= size) j = size - 1;
    const double t = u - static_cast<double>(j);
    value = Cubic(sum, size - 1, j, t);
    derivative = Cubic(slope, size - 1, j, t);
  }
};

// A steady tone beside the strongest lines, within the reach of the phase's pieces (a beat of
// it with a line is slower than a piece or two), that the steps would bend the phase towards:
// the strongest peak of what the lines leave `r` (Hann-weighted) between kToneFrom / T and
// 1 / `piece` of a line of weight a tenth of the top one's or more, standing kToneAbove times over
// the spectrum's median power and held over both halves of the record (its phasor there within a
// tenth of its amplitude). Its frequency (cycles a point) and phasor into `hz` and `c` (r's part
// Re(c e^(i 2 pi hz j))); false where there is none.
constexpr double kToneFrom = 8.0;
constexpr double kToneAbove = 1e4;
bool SteadyToneBeside(const std::vector<double>& r, const std::vector<std::complex<double>>& lines,
                      double linesPerPoint, double piece, double* hz, std::complex<double>* c) {
  const auto count = static_cast<std::int64_t>(r.size());
  const std::size_t length = std::max<std::size_t>(fft::CeilPowerOfTwo(static_cast<std::size_t>(count)), 4);
  const std::size_t half = length / 2;
  // The real transform's pairs (even + i odd points), the Hann weight's cosine turned point by point.
  std::vector<double> power(half, 0.0), im(half, 0.0);
  {
    const std::complex<double> step = std::polar(1.0, 2.0 * kPi / static_cast<double>(count));
    std::complex<double> z = 1.0;
    for (std::int64_t j = 0; j < count; ++j) {
      if ((j & 1023) == 0) z = std::polar(1.0, 2.0 * kPi * static_cast<double>(j) / static_cast<double>(count));
      const double v = 0.5 * (1.0 - z.real()) * r[static_cast<std::size_t>(j)];
      ((j & 1) == 0 ? power : im)[static_cast<std::size_t>(j / 2)] = v;
      z *= step;
    }
  }
  fft::RealForward(power.data(), im.data(), length);
  for (std::size_t i = 0; i < half; ++i) power[i] = power[i] * power[i] + im[i] * im[i];
  im.assign(power.begin(), power.end());
  std::nth_element(im.begin(), im.begin() + static_cast<std::ptrdiff_t>(half / 2), im.end());
  const double floor = im[half / 2];
  im = {};
  double top = 0.0;
  for (std::size_t k = 1; k < lines.size(); ++k)
    top = std::max(top, std::norm(lines[k]) * static_cast<double>(k * k));
  const double bin = 1.0 / static_cast<double>(length), near = kToneFrom / static_cast<double>(count);
  if (!(near < 1.0 / piece)) return false;
  double best = 0.0;
  std::size_t at = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (!(std::norm(lines[k]) * static_cast<double>(k * k) >= 0.1 * top) || !(top > 0.0)) continue;
    const double f = static_cast<double>(k) * linesPerPoint;
    for (const double side : {-1.0, 1.0}) {
      const double a = f + side * near, z = f + side * 1.0 / piece;
      const auto lo = static_cast<std::int64_t>(std::ceil(std::min(a, z) / bin));
      const auto hi = static_cast<std::int64_t>(std::floor(std::max(a, z) / bin));
      for (std::int64_t i = std::max<std::int64_t>(lo, 1); i <= hi && i + 1 < static_cast<std::int64_t>(half); ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (power[u] > best && power[u] >= power[u - 1] && power[u] >= power[u + 1]) {
          best = power[u];
          at = u;
        }
      }
    }
  }
  if (at == 0 || !(best > kToneAbove * floor)) return false;
  // Its place between bins: the parabola through the logarithms of its three.
  const double l0 = std::log(power[at - 1]), l1 = std::log(power[at]), l2 = std::log(power[at + 1]);
  const double curve = l0 - 2.0 * l1 + l2;
  const double f = (static_cast<double>(at) + (curve < 0.0 ? std::clamp(0.5 * (l0 - l2) / curve, -0.5, 0.5) : 0.0)) * bin;
  // Its phasor over the whole record and over each half, each under a Hann weight of its own.
  auto phasor = [&](std::int64_t from, std::int64_t to) {
    std::complex<double> sum = 0.0, z, u;
    const double span = static_cast<double>(to - from);
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f), hannStep = std::polar(1.0, 2.0 * kPi / span);
    double weights = 0.0;
    for (std::int64_t j = from; j < to; ++j) {
      if (((j - from) & 1023) == 0) {
        z = std::polar(1.0, -2.0 * kPi * f * static_cast<double>(j));
        u = std::polar(1.0, 2.0 * kPi * static_cast<double>(j - from) / span);
      }
      const double h = 0.5 * (1.0 - u.real());
      sum += h * r[static_cast<std::size_t>(j)] * z;
      weights += h;
      z *= step;
      u *= hannStep;
    }
    return 2.0 * sum / weights;
  };
  const std::complex<double> whole = phasor(0, count), a = phasor(0, count / 2), b = phasor(count / 2, count);
  if (!(std::abs(a - whole) < 0.1 * std::abs(whole)) || !(std::abs(b - whole) < 0.1 * std::abs(whole))) return false;
  *hz = f;
  *c = whole;
  return true;
}

}  // namespace

double SplineTurns(const std::vector<double>& spline, double knot, double frame) {
  if (spline.size() < 4 || !(knot > 0.0)) return 0.0;
  const double span = knot * static_cast<double>(spline.size() - 3);
  // Past an end, the end's value and slope carried on.
  const double at = std::clamp(frame, 0.0, span);
  double t = 0.0, b[4];
  const std::size_t s = Segment(spline.size(), knot, at, t);
  Basis(t, b);
  double v = 0.0;
  for (std::size_t p = 0; p < 4; ++p) v += b[p] * spline[s + p];
  if (at != frame) {
    // The slope at t: the basis' derivatives.
    const double u = 1.0 - t;
    const double db[4] = {-0.5 * u * u, 1.5 * t * t - 2.0 * t, -1.5 * t * t + t + 0.5, 0.5 * t * t};
    double slope = 0.0;
    for (std::size_t p = 0; p < 4; ++p) slope += db[p] * spline[s + p];
    v += slope * (frame - at) / knot;
  }
  return v;
}

PiecesSay FollowPieces(const std::vector<double>& x, std::int64_t d, double rate, const Revolution& revolution,
                       double origin, double period, std::int64_t harmonics,
                       const std::function<Fit(const Track&)>& fit, Pieces& out) {
  const auto count = static_cast<std::int64_t>(x.size());
  const double span = static_cast<double>((count - 1) * d);
  if (count < 8 || !(period > 0.0) || span / rate < kPiecesFromSeconds) return PiecesSay::NotTheirs;
  const auto segments =
      static_cast<std::int64_t>(std::floor(span / std::max(kKnotSeconds * rate, kKnotRevolutions * period)));
  if (segments < 8) return PiecesSay::NotTheirs;
  const double knot = span / static_cast<double>(segments);
  const std::size_t n = static_cast<std::size_t>(segments) + 3;
  // The marks walked from the first kept one (the revolution's) both ways, each gap counted in
  // whole revolutions of the speed the last gaps give: a speed that wanders moves a long record's
  // marks off any one straight line by more than a tenth of a revolution, which the revolution's
  // own walk drops (at the record's start too: its first kept mark may lie tens of seconds in). A
  // mark off a whole number of the walk's revolutions by more than a tenth of one is a stray
  // pulse (or a doubled one), left out.
  std::vector<std::int64_t> at = revolution.kept, counts = revolution.counts;
  std::size_t anchor = 0;
  if (!revolution.every.empty() && !revolution.kept.empty()) {
    const std::int64_t start = revolution.kept.front();
    // Backwards from it, then on from it; counts from it.
    std::vector<std::int64_t> before, beforeCounts;
    double local = period;
    std::int64_t last = start, count = 0;
    for (auto it = revolution.every.rbegin(); it != revolution.every.rend(); ++it) {
      const std::int64_t mark = *it;
      if (mark >= last) continue;
      const double gap = static_cast<double>(last - mark), turns = gap / local;
      const double whole = std::round(turns);
      if (whole < 1.0 || std::fabs(turns - whole) > kStrayTurns) continue;
      last = mark;
      count -= static_cast<std::int64_t>(whole);
      before.push_back(mark);
      beforeCounts.push_back(count);
      local += kWalkFollows * (gap / whole - local);
    }
    at.assign(before.rbegin(), before.rend());
    counts.assign(beforeCounts.rbegin(), beforeCounts.rend());
    anchor = at.size();
    at.push_back(start);
    counts.push_back(0);
    local = period;
    for (const std::int64_t mark : revolution.every) {
      if (mark <= at.back()) continue;
      const double gap = static_cast<double>(mark - at.back()), turns = gap / local;
      const double whole = std::round(turns);
      if (whole < 1.0 || std::fabs(turns - whole) > kStrayTurns) continue;
      at.push_back(mark);
      counts.push_back(counts.back() + static_cast<std::int64_t>(whole));
      local += kWalkFollows * (gap / whole - local);
    }
  }
  // Every piece holds a mark, the first and last pieces included.
  const std::size_t marks = at.size();
  if (marks < 2 * n || counts.size() != marks) return PiecesSay::NotTheirs;
  if (static_cast<double>(at.front()) > knot || static_cast<double>(at.back()) < span - knot)
    return PiecesSay::NotTheirs;
  for (std::size_t i = 1; i < marks; ++i)
    if (static_cast<double>(at[i] - at[i - 1]) > knot) return PiecesSay::NotTheirs;

  // Each mark's departure from the straight line (revolutions).
  // The revolution counted at the walk's start is the straight line's nearest there.
  const double first = std::round((static_cast<double>(at[anchor]) - origin) / period);
  std::vector<double> r(marks);
  for (std::size_t i = 0; i < marks; ++i)
    r[i] = first + static_cast<double>(counts[i]) - (static_cast<double>(at[i]) - origin) / period;
  // Their straight line's misfit, and the spline's.
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < marks; ++i) {
    const auto f = static_cast<double>(at[i]) / span;
    sx += f;
    sy += r[i];
    sxx += f * f;
    sxy += f * r[i];
  }
  const auto m = static_cast<double>(marks);
  const double det = m * sxx - sx * sx;
  if (!(det > 0.0)) return PiecesSay::NotTheirs;
  const double slope = (m * sxy - sx * sy) / det, constant = (sy - slope * sx) / m;
  double lineMisfit = 0.0;
  for (std::size_t i = 0; i < marks; ++i) {
    const double e = r[i] - constant - slope * static_cast<double>(at[i]) / span;
    lineMisfit += e * e;
  }
  // A frame's rounding is the least scatter the marks have (1 / 12 frame^2).
  const double rounding = 1.0 / (12.0 * period * period);
  Banded4 system(n);
  for (std::size_t i = 0; i < marks; ++i) {
    double t = 0.0, b[4];
    const std::size_t s = Segment(n, knot, static_cast<double>(at[i]), t);
    Basis(t, b);
    system.AddSegment(s, b, 1.0, r[i]);
  }
  system.Smooth(kSmoothing, 1e-12);
  if (!system.Solve()) return PiecesSay::NotTheirs;
  std::vector<double> spline = system.b;
  double misfit = 0.0;
  for (std::size_t i = 0; i < marks; ++i) {
    const double e = r[i] - SplineTurns(spline, knot, static_cast<double>(at[i]));
    misfit += e * e;
  }
  const double variance = std::max(misfit / static_cast<double>(marks - n), rounding);
  if (!((lineMisfit - misfit) / variance > Allowance(n - 2))) return PiecesSay::Straight;

  // The record refines it: Gauss-Newton steps on the lines' misfit along the phase. A point's
  // misfit x - L(theta) moves with the departure's coefficients as -L'(theta) times their weights
  // there, so the normal equations are banded as the spline is.
  double mean = 0.0;
  for (const double v : x) mean += v;
  mean /= static_cast<double>(count);
  // A steady tone beside the strongest lines (SteadyToneBeside), taken out of what the steps read.
  std::vector<double> beside;
  // The phase in turns at point j along the spline `at`, with the point's piece and its weights.
  auto turnsAt = [&](std::int64_t j, const std::vector<double>& at, std::size_t& s, double* b) {
    const auto frame = static_cast<double>(j * d);
    double t = 0.0;
    s = Segment(n, knot, frame, t);
    Basis(t, b);
    double turns = (frame - origin) / period;
    for (std::size_t p = 0; p < 4; ++p) turns += b[p] * at[s + p];
    return turns;
  };
  auto pass = [&](const Revolve& lines, const std::vector<double>& at, Banded4* into) {
    double squares = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
      std::size_t s = 0;
      double b[4];
      const double turns = turnsAt(j, at, s, b);
      double value = 0.0, derivative = 0.0;
      lines.At(turns, value, derivative);
      double e = x[static_cast<std::size_t>(j)] - mean - value;
      if (!beside.empty()) e -= beside[static_cast<std::size_t>(j)];
      squares += e * e;
      if (into != nullptr) into->AddStep(s, b, derivative, e);
    }
    return squares;
  };
  // The top line's phase moved by under 1e-6 radian: settled.
  const double settled = 1e-6 / (2.0 * kPi * static_cast<double>(harmonics));
  // The marks' spline is good to about its coefficients' scatter, a few marks' worth each: lines
  // turned by more than half a radian there are beyond the steps' reach (their misfit no longer
  // near its linear part). A first round reads the lines within it; the record's phase, far finer,
  // then reaches them all.
  const double unsure = std::sqrt(variance * static_cast<double>(n) / static_cast<double>(marks));
  const auto reach = static_cast<std::int64_t>(std::floor(kReachRadians / (2.0 * kPi * std::max(unsure, 1e-300))));
  const int rounds = reach < harmonics ? kRounds + 1 : kRounds;
  Fit latest;
  std::vector<double> fittedAt;
  for (int round = 0; round < rounds; ++round) {
    const std::int64_t upTo = round == 0 && rounds > kRounds ? std::max<std::int64_t>(1, reach) : harmonics;
    const Track track{origin, period, span, nullptr, &spline, knot};
    Fit f = fit(track);
    if (!f.ok) break;
    fittedAt = spline;
    if (round == 0) {
      // What the lines leave along the marks' phase: a steady tone beside them beats with a line
      // as slowly as the pieces follow, and the steps would bend the phase to take part of it in.
      const Revolve all(f.lines, harmonics);
      std::vector<double> left(static_cast<std::size_t>(count));
      for (std::int64_t j = 0; j < count; ++j) {
        std::size_t s = 0;
        double b[4];
        double value = 0.0, derivative = 0.0;
        all.At(turnsAt(j, spline, s, b), value, derivative);
        left[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)] - mean - value;
      }
      double hz = 0.0;
      std::complex<double> c;
      if (SteadyToneBeside(left, f.lines, static_cast<double>(d) / period, knot / static_cast<double>(d), &hz, &c)) {
        beside.resize(static_cast<std::size_t>(count));
        const std::complex<double> step = std::polar(1.0, 2.0 * kPi * hz);
        std::complex<double> z;
        for (std::int64_t j = 0; j < count; ++j) {
          if ((j & 1023) == 0) z = std::polar(1.0, 2.0 * kPi * hz * static_cast<double>(j));
          beside[static_cast<std::size_t>(j)] = (c * z).real();
          z *= step;
        }
      }
    }
    const Revolve lines(f.lines, upTo);
    double best = std::numeric_limits<double>::infinity();
    std::vector<double> kept = spline, step(n, 0.0);
    for (int p = 0; p < kPasses; ++p) {
      Banded4 next(n);
      const double squares = pass(lines, spline, &next);
      if (!(squares < best)) {
        // Worse: half the step back.
        for (std::size_t i = 0; i < n; ++i) {
          step[i] *= 0.5;
          spline[i] = kept[i] + step[i];
        }
        continue;
      }
      best = squares;
      kept = spline;
      next.Smooth(0.0, 1e-12);
      if (!next.Solve()) break;
      double most = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        step[i] = next.b[i];
        spline[i] = kept[i] + step[i];
        most = std::max(most, std::fabs(step[i]));
      }
      if (most < settled) break;
    }
    // The last step is kept where a pass over it took the misfit down; else the best before it.
    if (!(pass(lines, spline, nullptr) < best)) spline = kept;
    latest = std::move(f);
  }
  // The last fit's lines stand where the steps since moved the phase by under kReuseRadians of the
  // top line (a spline's weights sum to 1: no point moves by more than its largest coefficient's
  // move); the straight line taken out below leaves the phase itself as it is.
  double moved = std::numeric_limits<double>::infinity();
  if (latest.ok && fittedAt.size() == n) {
    moved = 0.0;
    for (std::size_t i = 0; i < n; ++i) moved = std::max(moved, std::fabs(spline[i] - fittedAt[i]));
  }
  if (2.0 * kPi * static_cast<double>(harmonics) * moved < kReuseRadians) out.along = std::move(latest);
  for (const double v : spline)
    if (!std::isfinite(v)) return PiecesSay::NotTheirs;
  // Its straight line through its ends goes to the straight line's: zero at both ends, the period
  // is the record's mean.
  const double a0 = SplineTurns(spline, knot, 0.0), a1 = SplineTurns(spline, knot, span);
  const double rise = (a1 - a0) / span;  // revolutions a frame
  // The B-spline holds a straight line exactly: 1 at every coefficient, and u = frame / knot as
  // coefficient i at i - 1.
  for (std::size_t i = 0; i < n; ++i) spline[i] -= a0 + rise * knot * (static_cast<double>(i) - 1.0);
  const double next = 1.0 / (1.0 / period + rise);
  out.origin = next * (origin / period - a0);
  out.period = next;
  out.knot = knot;
  out.spline = std::move(spline);
  return PiecesSay::Followed;
}

}  // namespace kelvora::bands::rotation
