// The revolution a record tells where two marks may be a mark and a doubled pulse: a harmonic
// family of lines fitted jointly under the Hann weight, at the marks' frequency or half of it.
#include "BandRotationRecord.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "BandTransitionFit.h"
#include "FftEngine.h"

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The family is fitted to the record up to this frequency (Hz; band 2's tier passes as much).
constexpr double kFamilyTopHz = 36.0;
// A family at a fraction of the fundamental (or of the marks' frequency) is the rotation only
// where it leaves under this share of what the other leaves: it explains clearly more.
constexpr double kClearlyMore = 0.5;
// Points (after the rest's decimation) up to which two marks are weighed against the record (a
// few hundred sums over them).
constexpr std::int64_t kMostPoints = std::int64_t{1} << 15;
// The odd line that tells a doubled pulse lies within this share of 1 / T of its frequency.
constexpr double kSitsWithin = 0.01;
// Sums (points times lines) two marks are weighed with at most.
constexpr double kMostWork = 1 << 27;
// Lines of one family at most; of the family that refines the fundamental last.
constexpr std::int64_t kMostLines = 64;
constexpr std::int64_t kMostFineLines = 64;
// The period read from the record is good to this fraction of a frame over the record: the
// rotation's fit (which refines a period from the marks' whole frames) keeps it.
constexpr double kFramesFraction = 64.0;
// The family is weighed on copies of the rest decimated as far as their lines allow: at least this
// many points a second for each Hz of the top line (the bands' anti-alias low-pass, flat to it and
// stopping from the copy's rate less it). The verdict's lines up to 36 Hz need a fifth to a tenth
// of the rest's points, and every sum over the points costs that much less.
constexpr double kPointsPerHz = 3.0;
// Points a block of a sum's recurrence (begun afresh, so that its rounding does not grow).
constexpr std::int64_t kBlock = 1024;

// The record's points weighted by Hann's window about their middle, s = j - (n - 1) / 2:
// w(s) = 1/2 + 1/2 cos(2 pi s / n).
class Weighted {
 public:
  Weighted(const std::vector<double>& x, double dt) : n_(static_cast<std::int64_t>(x.size())), dt_(dt) {
    centre_ = 0.5 * static_cast<double>(n_ - 1);
    theta_ = 2.0 * kPi / static_cast<double>(n_);
    wx_.resize(x.size());
    for (std::int64_t j = 0; j < n_; ++j) {
      const double s = static_cast<double>(j) - centre_;
      wx_[static_cast<std::size_t>(j)] = (0.5 + 0.5 * std::cos(theta_ * s)) * x[static_cast<std::size_t>(j)];
      sum_ += wx_[static_cast<std::size_t>(j)];
    }
  }
  // Sum of w(s) cos(a s) over the points (a in radians a point), in closed form: three of the
  // Dirichlet kernel's sin(n a / 2) / sin(a / 2).
  double C(double a) const { return 0.5 * D(a) + 0.25 * (D(a + theta_) + D(a - theta_)); }
  // Sum of w(s) x e^(i a_k s) for each a_k: each line's phasor turned on point by point, its
  // real and imaginary parts in arrays of their own (the lines side by side in the vector unit).
  void Project(const std::vector<double>& a, std::vector<std::complex<double>>& out) const {
    const std::size_t m = a.size();
    std::vector<double> zr(m), zi(m), sr(m), si(m), re(m, 0.0), im(m, 0.0);
    for (std::size_t k = 0; k < m; ++k) {
      sr[k] = std::cos(a[k]);
      si[k] = std::sin(a[k]);
    }
    for (std::int64_t j0 = 0; j0 < n_; j0 += kBlock) {
      for (std::size_t k = 0; k < m; ++k) {
        const double phase = a[k] * (static_cast<double>(j0) - centre_);
        zr[k] = std::cos(phase);
        zi[k] = std::sin(phase);
      }
      for (std::int64_t j = j0; j < std::min(n_, j0 + kBlock); ++j) {
        const double v = wx_[static_cast<std::size_t>(j)];
        for (std::size_t k = 0; k < m; ++k) {
          re[k] += v * zr[k];
          im[k] += v * zi[k];
          const double r = zr[k] * sr[k] - zi[k] * si[k];
          zi[k] = zr[k] * si[k] + zi[k] * sr[k];
          zr[k] = r;
        }
      }
    }
    out.resize(m);
    for (std::size_t k = 0; k < m; ++k) out[k] = {re[k], im[k]};
  }
  double Sum() const { return sum_; }
  double Dt() const { return dt_; }
  std::int64_t Points() const { return n_; }

 private:
  double D(double a) const {
    const double h = std::sin(0.5 * a);
    if (std::fabs(h) < 1e-12) return static_cast<double>(n_);
    return std::sin(0.5 * static_cast<double>(n_) * a) / h;
  }
  std::int64_t n_ = 0;
  double dt_ = 0.0, centre_ = 0.0, theta_ = 0.0, sum_ = 0.0;
  std::vector<double> wx_;
};

// Solves g (n x n, row-major, symmetric) against b in place, its diagonal raised by 1e-12 of its
// largest (the lines' sums meet rounding, not singularity); false when singular.
bool Solve(std::vector<double>& g, std::vector<double>& b, std::size_t n) {
  double top = 0.0;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, g[i * n + i]);
  for (std::size_t i = 0; i < n; ++i) g[i * n + i] += 1e-12 * top;
  return tonefit::Solve(g, b, n);
}

// The lines k hz (k = 1.. up to `top` Hz), line `skip` left out.
std::vector<double> Family(double hz, double top, std::int64_t skip = 0) {
  std::vector<double> out;
  for (std::int64_t k = 1; static_cast<double>(k) * hz <= top; ++k)
    if (k != skip) out.push_back(static_cast<double>(k) * hz);
  return out;
}

// The frequency within `reach` (Hz) of `hz` where `taken` is largest: parabolas through three
// trials, the step shrinking, from `step` to `tolerance` of the frequency.
template <typename F>
double Refined(F taken, double hz, double step, double reach, double tolerance = 1e-7) {
  const double from = hz;
  auto at = [&](double f) { return std::fabs(f - from) <= reach ? taken(f) : -1.0; };
  double mid = at(hz);
  for (int round = 0; round < 40 && step > tolerance * from; ++round) {
    const double lo = at(hz - step), hi = at(hz + step);
    if (lo > mid && lo >= hi) {
      hz -= step;
      mid = lo;
    } else if (hi > mid) {
      hz += step;
      mid = hi;
    } else {
      const double curve = lo - 2.0 * mid + hi;
      if (curve < 0.0) {
        const double move = std::clamp(0.5 * step * (lo - hi) / curve, -step, step);
        const double there = at(hz + move);
        if (there > mid) {
          hz += move;
          mid = there;
        }
      }
      step *= 0.25;
    }
  }
  return hz;
}

// The weighted energy that a constant and lines at `hz` take of the record, fitted jointly by
// Hann-weighted least squares (the cosines with the constant, the sines by themselves: the
// weight is even about the middle). -1 when the fit fails.
// `p`: the record's weighted sums at the lines (Weighted::Project), `a` their radians a point.
// `model`, when given: the constant, then each line's cosine and sine terms about the middle.
// `harmonics`, when given: line k is harmonic h_k of `base` radians a point (the kernel's sums
// then taken once for every harmonic difference and sum).
double TakenOf(const Weighted& x, const std::vector<double>& a, const std::vector<std::complex<double>>& p,
               std::vector<double>* model = nullptr, const std::vector<std::int64_t>* harmonics = nullptr,
               double base = 0.0) {
  const std::size_t m = a.size();
  const std::size_t nc = m + 1;
  std::vector<double> table;
  if (harmonics != nullptr && !harmonics->empty()) {
    table.resize(static_cast<std::size_t>(2 * harmonics->back() + 1));
    for (std::size_t j = 0; j < table.size(); ++j) table[j] = x.C(static_cast<double>(j) * base);
  }
  // C(a_k - a_l) and C(a_k + a_l); C(a_k) as C(a_k + a_l) with l the constant.
  auto both = [&](std::size_t k, std::size_t l, double* dm, double* dp) {
    if (!table.empty()) {
      const std::int64_t hk = (*harmonics)[k], hl = (*harmonics)[l];
      *dm = table[static_cast<std::size_t>(hk > hl ? hk - hl : hl - hk)];
      *dp = table[static_cast<std::size_t>(hk + hl)];
      return;
    }
    *dm = x.C(a[k] - a[l]);
    *dp = x.C(a[k] + a[l]);
  };
  std::vector<double> gc(nc * nc), bc(nc), gs(m * m), bs(m);
  gc[0] = x.C(0.0);
  bc[0] = x.Sum();
  for (std::size_t k = 0; k < m; ++k) {
    gc[k + 1] = gc[(k + 1) * nc] =
        table.empty() ? x.C(a[k]) : table[static_cast<std::size_t>((*harmonics)[k])];
    bc[k + 1] = p[k].real();
    bs[k] = p[k].imag();
    for (std::size_t l = 0; l <= k; ++l) {
      double dm = 0.0, dp = 0.0;
      both(k, l, &dm, &dp);
      gc[(k + 1) * nc + l + 1] = gc[(l + 1) * nc + k + 1] = 0.5 * (dm + dp);
      gs[k * m + l] = gs[l * m + k] = 0.5 * (dm - dp);
    }
  }
  const std::vector<double> seenC = bc, seenS = bs;
  if (!Solve(gc, bc, nc) || (m > 0 && !Solve(gs, bs, m))) return -1.0;
  double taken = 0.0;
  for (std::size_t i = 0; i < nc; ++i) taken += bc[i] * seenC[i];
  for (std::size_t i = 0; i < m; ++i) taken += bs[i] * seenS[i];
  if (model != nullptr) {
    model->assign(1, bc[0]);
    for (std::size_t k = 0; k < m; ++k) {
      model->push_back(bc[k + 1]);
      model->push_back(bs[k]);
    }
  }
  return taken;
}
// What the family of `hz` up to `top` takes (line `skip` left out); its model when asked.
double FamilyTaken(const Weighted& x, double hz, double top, std::int64_t skip = 0,
                   std::vector<double>* model = nullptr) {
  std::vector<double> a;
  std::vector<std::int64_t> harmonics;
  const double base = 2.0 * kPi * hz * x.Dt();
  for (std::int64_t k = 1; static_cast<double>(k) * hz <= top; ++k)
    if (k != skip) {
      harmonics.push_back(k);
      a.push_back(static_cast<double>(k) * base);
    }
  std::vector<std::complex<double>> p;
  x.Project(a, p);
  return TakenOf(x, a, p, model, &harmonics, base);
}

// The frequency within `reach` (Hz) of `hz` whose family of lines up to `top` takes the most:
// trials a fifth of the family's peak width (1 / T over its top line's number) apart, then refined.
double BestFamily(const Weighted& w, double hz, double reach, double top, double seconds) {
  const double step = 0.2 * hz / (top * seconds);
  double best = -1.0, at = hz;
  for (double f = hz - reach; f <= hz + reach + 1e-3 * step; f += step) {
    const double e = f > 0.0 ? FamilyTaken(w, f, top) : -1.0;
    if (e > best) {
      best = e;
      at = f;
    }
  }
  auto within = [&](double f) { return f > 0.0 && std::fabs(f - hz) <= reach ? FamilyTaken(w, f, top) : -1.0; };
  return Refined(within, at, std::min(step, reach), 2.0 * reach, 1e-6);
}


// The record's weighted energy below `top` Hz: its points times the square root of the weight,
// transformed (padded to twice their number or more), the lines up to `top` summed (Parseval).
double EnergyBelow(const std::vector<double>& x, double dt, double top) {
  const auto n = static_cast<std::int64_t>(x.size());
  const auto length = fft::CeilPowerOfTwo(static_cast<std::size_t>(2 * n));
  std::vector<double> re(length, 0.0), im(length, 0.0);
  const double theta = 2.0 * kPi / static_cast<double>(n), centre = 0.5 * static_cast<double>(n - 1);
  for (std::int64_t j = 0; j < n; ++j)
    re[static_cast<std::size_t>(j)] =
        std::sqrt(0.5 + 0.5 * std::cos(theta * (static_cast<double>(j) - centre))) * x[static_cast<std::size_t>(j)];
  fft::Transform(re.data(), im.data(), length, false);
  const double binHz = 1.0 / (dt * static_cast<double>(length));
  double sum = re[0] * re[0];
  for (std::size_t k = 1; k < length / 2 && static_cast<double>(k) * binHz <= top; ++k)
    sum += 2.0 * (re[k] * re[k] + im[k] * im[k]);
  return sum / static_cast<double>(length);
}


// The rest `xd` (`low` points a second) decimated for lines up to `top` Hz: every d-th point, d
// the most that leaves kPointsPerHz x top points a second, into `out`; returns d.
std::int64_t CopyFor(const std::vector<double>& xd, double low, double top, Decimator decimate,
                     std::vector<double>& out) {
  const auto d = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(low / (kPointsPerHz * top))));
  decimate(xd, d, low, top, out);
  return d;
}

// The fundamental `hz` refined by its family's lines up to the rotation's top `topHz` (at most
// kMostFineLines of them): the lines in the top band tell it finest.
double Finer(const Weighted& w, double hz, double seconds, double reach, double topHz) {
  const double top = std::min({topHz, 0.45 / w.Dt(), static_cast<double>(kMostFineLines) * hz});
  if (!(top > hz)) return hz;
  const double step = 0.2 * hz / (top * seconds);
  return Refined([&](double f) { return f > 0.0 ? FamilyTaken(w, f, top) : -1.0; }, hz, step, reach, 1e-8);
}

}  // namespace

Revolution RevolutionOfRecord(const std::vector<double>& xd, std::int64_t d, double rate, Revolution marks,
                              std::int64_t markCount, double topHz, Decimator decimate) {
  // Marks that do not describe a rotation give the record none: its steady parts are then found
  // at their own frequencies, as without marks.
  if (marks.found && !DescribesARotation(marks, markCount)) return Revolution{};
  const auto n = static_cast<std::int64_t>(xd.size());
  if (n < 64 || d < 1 || !(rate > 0.0) || decimate == nullptr) return marks;
  const double dt = static_cast<double>(d) / rate;
  const double seconds = static_cast<double>(n) * dt;
  const double top = std::min(kFamilyTopHz, 0.4 / dt);
  if (marks.found && markCount == 2 && marks.kept.size() == 2 && marks.counts.size() == 2 &&
      marks.counts[1] - marks.counts[0] == 1) {
    // Two marks a revolution apart: the rotation, or half of it (a true mark and a doubled pulse).
    // Each family at the frequency that holds it best within the marks' whole frames (their gap
    // good to a frame).
    const double marked = rate / marks.period;
    if (static_cast<double>(kMostLines) * 0.5 * marked < top || seconds * 0.5 * marked < 1.0 || n > kMostPoints)
      return marks;
    const double reach = 1.5 / marks.period;
    // The trials of both families (a fifth of a peak's width apart over the marks' reach), each a
    // sum over the points at every line: bounded, else the marks' own.
    const double trials = 2.0 * (2.0 * reach * top * seconds / 0.2 + 3.0) + 120.0;
    if (trials * static_cast<double>(n) * (top / (0.5 * marked)) > kMostWork) return marks;
    // Every sum below over the rest decimated for the family's lines (CopyFor).
    const double low = rate / static_cast<double>(d);
    std::vector<double> copy;
    const double dtCopy = dt * static_cast<double>(CopyFor(xd, low, top, decimate, copy));
    const Weighted w(copy, dtCopy);
    const double hz = BestFamily(w, marked, reach * marked, top, seconds);
    const double half = BestFamily(w, 0.5 * marked, reach * 0.5 * marked, top, seconds);
    const double energy = EnergyBelow(copy, dtCopy, top);
    const double ofMarks = FamilyTaken(w, hz, top), ofHalf = FamilyTaken(w, half, top);
    if (!(ofMarks >= 0.0) || !(ofHalf >= 0.0)) return marks;
    const double leftMarks = std::max(0.0, energy - ofMarks), leftHalf = std::max(0.0, energy - ofHalf);
    if (!(leftHalf < kClearlyMore * leftMarks)) return marks;
    // The strongest odd line: the one whose leaving out loses the most.
    std::int64_t strongest = 0;
    double most = -1.0;
    {
      const std::vector<double> lines = Family(half, top);
      const double base = 2.0 * kPi * half * dtCopy;
      std::vector<double> a(lines.size());
      std::vector<std::int64_t> harmonics(lines.size());
      for (std::size_t k = 0; k < lines.size(); ++k) {
        a[k] = static_cast<double>(k + 1) * base;
        harmonics[k] = static_cast<std::int64_t>(k) + 1;
      }
      std::vector<std::complex<double>> p;
      w.Project(a, p);
      for (std::size_t k = 0; k < lines.size(); k += 2) {
        std::vector<double> ak = a;
        std::vector<std::complex<double>> pk = p;
        std::vector<std::int64_t> hk = harmonics;
        ak.erase(ak.begin() + static_cast<std::ptrdiff_t>(k));
        pk.erase(pk.begin() + static_cast<std::ptrdiff_t>(k));
        hk.erase(hk.begin() + static_cast<std::ptrdiff_t>(k));
        const double lost = ofHalf - TakenOf(w, ak, pk, nullptr, &hk, base);
        if (lost > most) {
          most = lost;
          strongest = static_cast<std::int64_t>(k) + 1;
        }
      }
    }
    if (strongest == 0) return marks;
    // It lies at its own frequency: a line fitted there beside the others takes the most of the
    // record within kSitsWithin / T of it (a tone beside the marks' lines, a rope near half their
    // frequency, does not).
    // The others' sums are taken once; a trial adds its own line's.
    std::vector<double> a;
    for (const double hz : Family(half, top, strongest)) a.push_back(2.0 * kPi * hz * dtCopy);
    std::vector<std::complex<double>> p, one;
    w.Project(a, p);
    a.push_back(0.0);
    p.emplace_back();
    auto taken = [&](double at) {
      a.back() = 2.0 * kPi * at * dtCopy;
      w.Project({a.back()}, one);
      p.back() = one[0];
      return TakenOf(w, a, p);
    };
    const double line = static_cast<double>(strongest) * half, resolution = 1.0 / seconds;
    double best = -1.0, found = line;
    for (int i = -16; i <= 16; ++i) {
      const double at = line + resolution * i / 16.0;
      const double e = at > 0.0 ? taken(at) : -1.0;
      if (e > best) {
        best = e;
        found = at;
      }
    }
    found = Refined(taken, found, resolution / 16.0, resolution / 8.0, 1e-3 * kSitsWithin * resolution / line);
    if (!(std::fabs(found - line) <= kSitsWithin * resolution)) return marks;
    Revolution out;
    out.found = true;
    out.origin = static_cast<double>(marks.kept.front());
    // The period from the family's lines up to the rotation's top, on a copy that holds them.
    const double fineTop = std::min({topHz, 0.45 / dt, static_cast<double>(kMostFineLines) * half});
    std::vector<double> fine;
    const double dtFine = dt * static_cast<double>(CopyFor(xd, low, fineTop, decimate, fine));
    out.period = rate / Finer(Weighted(fine, dtFine), half, seconds, reach * half, topHz);
    out.spanned = kFramesFraction * seconds * half;
    out.kept = {marks.kept.front()};
    out.counts = {0};
    return out;
  }
  return marks;
}

}  // namespace kelvora::bands
