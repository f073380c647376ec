// The volume field's bands over a whole record: the rotation-locked lines split at the band
// edges, the rest decimated, extended at the record's ends by Burg's linear prediction and passed
// through the band filters, all rebuilt on a grid fine enough to read a peak between its points.
#include "BandRecord.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>

#include "BandRooms.h"
#include "BandRotation.h"
#include "BandRotationRecord.h"
#include "BandTransitionTones.h"
#include "LineChirp.h"
#include "FftEngine.h"
#include "ShareCrew.h"
#include "SampleScale.h"

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The anti-alias low-pass of the decimation: its stop band's attenuation (dB) and Kaiser shape.
constexpr double kAliasStopDb = 80.0;

// The anti-alias taps h[0..reach] (h[-m] = h[m]) of a decimation from `rate` to `rate` / d:
// pass to `pass` Hz, stop from the decimated rate less it, taps summing to 1 (a straight line
// passes unchanged).
std::vector<double> AliasTaps(double rate, std::int64_t d, double pass) {
  const double low = rate / static_cast<double>(d);
  const double stop = low - pass;
  const double cutoff = 0.5 * (pass + stop) / rate;  // cycles a frame
  const double width = (stop - pass) / rate;
  const double beta = 0.1102 * (kAliasStopDb - 8.7);
  const auto reach =
      static_cast<std::int64_t>(std::ceil((kAliasStopDb - 7.95) / (2.285 * 2.0 * kPi * width) / 2.0));
  std::vector<double> h(static_cast<std::size_t>(reach + 1));
  const double norm = 1.0 / BesselI0(beta);
  double sum = 0.0;
  for (std::int64_t m = 0; m <= reach; ++m) {
    const double u = static_cast<double>(m) / static_cast<double>(reach + 1);
    const double w = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) * norm;
    const double s =
        m == 0 ? 2.0 * cutoff
               : std::sin(2.0 * kPi * cutoff * static_cast<double>(m)) / (kPi * static_cast<double>(m));
    h[static_cast<std::size_t>(m)] = s * w;
    sum += m == 0 ? h[0] : 2.0 * h[static_cast<std::size_t>(m)];
  }
  for (double& v : h) v /= sum;
  return h;
}

std::vector<double> Predict(const std::vector<double>& x, std::int64_t fit, std::int64_t count);

// `count` points that carry x on before its start (point s at frame -1 - s): the prediction of
// x's first `fit` points read backwards.
std::vector<double> PredictBefore(const std::vector<double>& x, std::int64_t fit, std::int64_t count) {
  const std::int64_t used = std::min<std::int64_t>(fit, static_cast<std::int64_t>(x.size()));
  std::vector<double> head(x.begin(), x.begin() + used);
  std::reverse(head.begin(), head.end());
  return Predict(head, fit, count);
}

// Every d-th point of x through the anti-alias low-pass passing to `pass` Hz (x itself when d = 1);
// beyond x's ends the low-pass reads x carried on by the prediction.
// Into `out` (its room kept by the caller), not x.
void Decimate(const std::vector<double>& x, std::int64_t d, double rate, double pass,
              std::vector<double>& out) {
  if (d == 1) {
    out = x;
    return;
  }
  const auto n = static_cast<std::int64_t>(x.size());
  const std::int64_t count = (n - 1) / d + 1;
  out.resize(static_cast<std::size_t>(count));
  const std::vector<double> h = AliasTaps(rate, d, pass);
  const auto reach = static_cast<std::int64_t>(h.size()) - 1;
  const std::int64_t fit = std::max<std::int64_t>(2 * reach, 8 * kPredictionOrder);
  const std::vector<double> after = Predict(x, fit, reach);
  const std::vector<double> before = PredictBefore(x, fit, reach);
  auto value = [&](std::int64_t i) {
    if (i < 0) return before[static_cast<std::size_t>(-1 - i)];
    if (i >= n) return after[static_cast<std::size_t>(i - n)];
    return x[static_cast<std::size_t>(i)];
  };
  // The inner points four at a time, each its own sum in the taps' order (the same bits as one
  // at a time; the four sums' additions overlap).
  const std::int64_t innerFrom = (reach + d - 1) / d, innerTo = n - reach - 1 >= 0 ? (n - reach - 1) / d : -1;
  std::int64_t j = 0;
  auto one = [&](std::int64_t i) {
    const std::int64_t at = i * d;
    double s;
    if (at - reach >= 0 && at + reach < n) {
      const double* p = x.data() + at;
      s = h[0] * p[0];
      for (std::int64_t m = 1; m <= reach; ++m) s += h[static_cast<std::size_t>(m)] * (p[m] + p[-m]);
    } else {
      // Near an end the points read run on into the prediction.
      s = h[0] * value(at);
      for (std::int64_t m = 1; m <= reach; ++m)
        s += h[static_cast<std::size_t>(m)] * (value(at + m) + value(at - m));
    }
    out[static_cast<std::size_t>(i)] = s;
  };
  // Points i..i+3, all inside.
  auto four = [&](std::int64_t i) {
    const double* p0 = x.data() + i * d;
    const double* p1 = p0 + d;
    const double* p2 = p1 + d;
    const double* p3 = p2 + d;
    double s0 = h[0] * p0[0], s1 = h[0] * p1[0], s2 = h[0] * p2[0], s3 = h[0] * p3[0];
    for (std::int64_t m = 1; m <= reach; ++m) {
      const double hm = h[static_cast<std::size_t>(m)];
      s0 += hm * (p0[m] + p0[-m]);
      s1 += hm * (p1[m] + p1[-m]);
      s2 += hm * (p2[m] + p2[-m]);
      s3 += hm * (p3[m] + p3[-m]);
    }
    out[static_cast<std::size_t>(i)] = s0;
    out[static_cast<std::size_t>(i + 1)] = s1;
    out[static_cast<std::size_t>(i + 2)] = s2;
    out[static_cast<std::size_t>(i + 3)] = s3;
  };
  for (; j < std::min(count, innerFrom); ++j) one(j);
  // The inner points in shares with the library's crew (each point made alike on any thread).
  const std::int64_t quads = innerTo >= j ? (innerTo - j + 1) / 4 : 0;
  const std::int64_t innerStart = j;
  constexpr std::int64_t kShares = 8;
  auto share = [&](std::size_t r) {
    const std::int64_t q0 = quads * static_cast<std::int64_t>(r) / kShares;
    const std::int64_t q1 = quads * static_cast<std::int64_t>(r + 1) / kShares;
    for (std::int64_t q = q0; q < q1; ++q) four(innerStart + 4 * q);
  };
  // A short tier is not worth the crew's waking.
  if (quads >= 4096)
    ShareOut(static_cast<std::size_t>(kShares), share);
  else
    for (std::size_t r = 0; r < static_cast<std::size_t>(kShares); ++r) share(r);
  j = innerStart + 4 * quads;
  for (; j < count; ++j) one(j);
}

// The work arrays a making uses, lent by the store from one channel to the next (BandRooms.h).
struct Room {
  // A band's points before the grid takes them; before the bands, the rotation fit's weighted
  // points, then the rest with its lines (a joint fit's, for the transition tones).
  std::vector<double> band;
  // The record decimated, less its locked lines and its mean; and decimated further for bands 1
  // and 2.
  std::vector<double> rest, tier[2];
};
// Transforms of at least this many points share their steps with the library's crew.
constexpr std::int64_t kSharedTransform = std::int64_t{1} << 18;
Room& RoomOfThisThread() { return RoomOf<Room>(); }

// The most points a locked table takes when the record has fewer.
constexpr std::int64_t kTableMost = std::int64_t{1} << 16;

// The rotation-locked part: one period of each band's lines (and of all of them) on a table,
// read at any frame position by the cubic through the four nearest table points.
struct Locked {
  bool any = false;
  double origin = 0.0;  // frame of the first mark
  double period = 0.0;  // frames a revolution
  std::int64_t size = 0;
  double rate = 0.0;  // frames a second
  // The table of band `tableOf`'s lines (0..2; kBands: every locked line), made when a band is
  // first read (one at a time: the bands are read in turn, each of a table as large as a record's
  // 2^19 points where its revolution holds 14,000 lines).
  std::vector<double> table;
  int tableOf = -1;
  // Lines too many for a table no larger than the record: each band's (and all) summed exactly,
  // band b's lines exact[b]..exact[b + 1] - 1 of `fitted` (kBands: all).
  bool exactly = false;
  std::size_t exact[kBands + 1] = {};
  RotationLines fitted;
  // The phase as it follows the unit's speed (RotationLines::warp; its lines not kept).
  RotationLines track;
  std::vector<double> beside;  // RotationLines::beside
  // The lines themselves (RotationLines::lines).
  std::vector<std::complex<double>> lines;
  const std::vector<std::complex<double>>& Lines() const { return exactly ? fitted.lines : lines; }
  // y[j] += sign x line k alone at frame first + j x step, along the phase.
  void AddLine(std::size_t k, double first, double step, double sign, std::vector<double>& y) const {
    const std::complex<double> c = sign * Lines()[k];
    const double turn = 2.0 * kPi * static_cast<double>(k);
    for (std::size_t j = 0; j < y.size(); ++j) {
      const double turns = track.Turns(first + static_cast<double>(j) * step);
      y[j] += (c * std::polar(1.0, turn * (turns - std::floor(turns)))).real();
    }
  }
  // y[j] += sign x (table `which` read at frame first + j x step) for every j, read by the cubic
  // through its four nearest points: the table's place walked from point to point (taken afresh every few
  // thousand points, so that the steps' rounding does not add up).
  void AddAlong(int which, double first, double step, double sign, std::vector<double>& y) {
    if (exactly) {
      const std::size_t from = which < kBands ? exact[which] : 1;
      const std::size_t to = which < kBands ? exact[which + 1] : SIZE_MAX;
      AddRotationLines(fitted, first, step, sign, y, from, to);
      return;
    }
    if (tableOf != which) MakeTable(which);
    const auto count = static_cast<std::int64_t>(y.size());
    const double n = static_cast<double>(size);
    if (track.Curved()) {
      // The table read at the phase the speed gives, point by point.
      for (std::int64_t j = 0; j < count; ++j) {
        double phase = track.Turns(first + static_cast<double>(j) * step);
        phase -= std::floor(phase);
        double u = phase * n;
        auto i = static_cast<std::int64_t>(u);
        if (i >= size) {
          u -= n;
          i = static_cast<std::int64_t>(u);
        }
        y[static_cast<std::size_t>(j)] += sign * Cubic(table, i, u - static_cast<double>(i));
      }
      return;
    }
    // The step in table points, whole periods taken off (a coarse tier steps over more than one).
    double du = step / period;
    du = (du - std::floor(du)) * n;
    for (std::int64_t j0 = 0; j0 < count; j0 += 4096) {
      const std::int64_t end = std::min(count, j0 + 4096);
      double phase = (first + static_cast<double>(j0) * step - origin) / period;
      phase -= std::floor(phase);
      double u = phase * n;
      for (std::int64_t j = j0; j < end; ++j) {
        // u lies in [0, size): its whole part is its floor.
        auto i = static_cast<std::int64_t>(u);
        if (i >= size) {
          u -= n;
          i = static_cast<std::int64_t>(u);
        }
        y[static_cast<std::size_t>(j)] += sign * Cubic(table, i, u - static_cast<double>(i));
        u += du;
        if (u >= n) u -= n;
      }
    }
  }

 private:
  // One period of band `which`'s lines on `size` points.
  void MakeTable(int which) {
    table = {};
    tableOf = -1;
    const auto harmonics = static_cast<std::int64_t>(lines.size()) - 1;
    std::vector<double> re(static_cast<std::size_t>(size), 0.0), im(static_cast<std::size_t>(size), 0.0);
    for (std::int64_t k = 1; k <= harmonics; ++k) {
      const int band = BandOfLine(static_cast<double>(k) * rate / period);
      if (which < kBands && band != which) continue;
      const std::complex<double> c = lines[static_cast<std::size_t>(k)];
      // Point m of the period: the sum of c_k e^(2 pi i k m / size), its real part.
      re[static_cast<std::size_t>(k)] = c.real();
      im[static_cast<std::size_t>(k)] = c.imag();
    }
    fft::Transform(re.data(), im.data(), static_cast<std::size_t>(size), true);
    table = std::move(re);
    tableOf = which;
  }
  // The cubic through table points j-1..j+2 (taken round the period) at j + t.
  double Cubic(const std::vector<double>& y, std::int64_t j, double t) const {
    // The table's size is a power of two: a point's place in the period is its low bits.
    const std::int64_t mask = size - 1;
    auto at = [&](std::int64_t i) { return y[static_cast<std::size_t>(i & mask)]; };
    const double p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
    return -t * (t - 1.0) * (t - 2.0) / 6.0 * p0 + (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0 * p1 -
           (t + 1.0) * t * (t - 2.0) / 2.0 * p2 + (t + 1.0) * t * (t - 1.0) / 6.0 * p3;
  }
};

// The rotation-locked part of the decimated record xd (point j at frame j x d): the rotation's
// lines over the whole record (BandRotation.h), each wholly in the band its frequency is in.
Locked LockedLines(const std::vector<double>& xd, std::int64_t d, double rate, const Revolution& revolution) {
  Locked out;
  RotationLines fitted =
      FitRotationLines(xd, d, rate, revolution, kLockedTopHz, &RoomOfThisThread().band);
  if (!fitted.any) return out;
  const auto harmonics = static_cast<std::int64_t>(fitted.lines.size()) - 1;
  if (harmonics < 1) return out;
  out.origin = fitted.origin;
  out.period = fitted.period;
  out.beside = fitted.beside;
  out.track.origin = fitted.origin;
  out.track.period = fitted.period;
  out.track.warp = fitted.warp;
  out.track.span = fitted.span;
  out.track.spline = fitted.spline;
  out.track.knot = fitted.knot;
  out.lines = std::move(fitted.lines);
  std::int64_t size = 64;
  while (size < 32 * (harmonics + 1)) size *= 2;
  out.size = size;
  if (!fitted.Curved() && size > std::max<std::int64_t>(kTableMost, static_cast<std::int64_t>(xd.size()))) {
    // A revolution of thousands of lines: no table (it would outgrow the record). A line's band
    // rises with its number, so each band's lines lie together: their range is kept, not a copy.
    out.exactly = true;
    std::size_t k = 1;
    for (int which = 0; which < kBands; ++which) {
      out.exact[which] = k;
      while (k <= static_cast<std::size_t>(harmonics) &&
             BandOfLine(static_cast<double>(k) * rate / fitted.period) <= which)
        ++k;
    }
    out.exact[kBands] = k;
    out.fitted.any = true;
    out.fitted.origin = fitted.origin;
    out.fitted.period = fitted.period;
    out.fitted.lines = std::move(out.lines);
    out.lines = {};
    out.any = true;
    return out;
  }
  out.rate = rate;
  out.any = true;
  return out;
}

// Burg's estimate of the prediction coefficients a[1..order] (a[0] = 1) of x.
// The order is the one of least final prediction error (Akaike's FPE, the error power times
// (n + m + 1) / (n - m - 1)) up to `order`: a longer model than the signal asks fits its noise,
// and its extra poles near the unit circle carry that on.
std::vector<double> BurgCoefficients(const std::vector<double>& x, int order) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
  a[0] = 1.0;
  std::vector<double> best = a;
  double power = 0.0;
  for (const double v : x) power += v * v;
  power /= static_cast<double>(std::max<std::int64_t>(n, 1));
  const auto nd = static_cast<double>(n);
  double bestError = power;  // FPE of order 0
  std::vector<double> f(x), b(x);
  for (int m = 0; m < order; ++m) {
    double num = 0.0, den = 0.0;
    for (std::int64_t i = m + 1; i < n; ++i) {
      num += f[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i - 1)];
      den += f[static_cast<std::size_t>(i)] * f[static_cast<std::size_t>(i)] +
             b[static_cast<std::size_t>(i - 1)] * b[static_cast<std::size_t>(i - 1)];
    }
    if (!(den > 0.0)) break;
    const double k = -2.0 * num / den;
    for (int i = 0; i <= (m + 1) / 2; ++i) {
      const auto lo = static_cast<std::size_t>(i), hi = static_cast<std::size_t>(m + 1 - i);
      const double t1 = a[lo] + k * a[hi], t2 = a[hi] + k * a[lo];
      a[lo] = t1;
      a[hi] = t2;
    }
    for (std::int64_t i = n - 1; i > m; --i) {
      const auto u = static_cast<std::size_t>(i);
      const double fi = f[u] + k * b[u - 1];
      const double bi = b[u - 1] + k * f[u];
      f[u] = fi;
      b[u] = bi;
    }
    power *= 1.0 - k * k;
    const double m1 = static_cast<double>(m + 1);
    if (nd - m1 - 1.0 <= 0.0) break;
    const double error = power * (nd + m1 + 1.0) / (nd - m1 - 1.0);
    if (error < bestError) {
      bestError = error;
      best = a;
    }
  }
  return best;
}

// `count` points that carry on after the end of x (its last `fit` points model the prediction).
std::vector<double> Predict(const std::vector<double>& x, std::int64_t fit, std::int64_t count) {
  const auto n = static_cast<std::int64_t>(x.size());
  fit = std::min(fit, n);
  // An order of at most a sixth of the points modelled: a longer one fits their noise.
  const int order = static_cast<int>(std::min<std::int64_t>(kPredictionOrder, fit / 6));
  std::vector<double> tail(x.end() - fit, x.end());
  std::vector<double> out(static_cast<std::size_t>(count), 0.0);
  if (order < 1) {
    std::fill(out.begin(), out.end(), n > 0 ? x.back() : 0.0);
    return out;
  }
  // The prediction carries on the departures from the modelled points' mean.
  double mean = 0.0;
  for (const double v : tail) mean += v;
  mean /= static_cast<double>(fit);
  for (double& v : tail) v -= mean;
  const std::vector<double> a = BurgCoefficients(tail, order);
  std::vector<double> run(tail.end() - order, tail.end());
  run.resize(static_cast<std::size_t>(order + count));
  for (std::int64_t s = 0; s < count; ++s) {
    double v = 0.0;
    const auto at = static_cast<std::size_t>(order + s);
    for (int i = 1; i <= order; ++i)
      v -= a[static_cast<std::size_t>(i)] * run[at - static_cast<std::size_t>(i)];
    run[at] = v;
    out[static_cast<std::size_t>(s)] = v + mean;
  }
  return out;
}

// Each band is read from the rest at a rate of its own: at least this many points a second
// (above twice the band's top: band 3's 210 Hz with its anti-alias filter's transition), passing
// to the second value (Hz). The band is kept at that rate.
constexpr double kTierRateFloor[kBands] = {12.0, 110.0, kDecimatedRateFloor};
constexpr double kTierPass[kBands] = {1.6, 36.0, kLockedTopHz};
// The least rate of a halved record (Hz): above twice the top band's 210 Hz with its anti-alias
// filter's transition (from 212 Hz to the halved rate less 212).
constexpr double kHalvedRateFloor = 440.0;
// The highest frequency each band holds (Hz): its upper edge's transition's end.
constexpr double kBandTopHz[kBands] = {1.3, 33.0, 210.0};
// The finer grid each band is read on: at least this many points a second (16 a cycle of its top
// edge and more), so a peak read between grid points by the parabola is off by under 0.1 %.
constexpr double kGridRateFloor[kBands] = {200.0, 600.0, 2000.0};

// The finer grid band b is read on when kept at `tierRate` points a second: kGridRateFloor, or
// where the tier cannot hold the band's top (a low rate), kGridPerCycle points a cycle of the
// highest frequency it holds (half its rate): never more than kGridPerCycle / 2 points a stored
// point, so the grid costs what the record's own points cost at every rate.
constexpr double kGridPerCycle = 16.0;
double GridRate(int b, double tierRate) {
  const double held = 0.5 * tierRate;
  if (held >= kBandTopHz[b]) return kGridRateFloor[b];
  return std::min(kGridRateFloor[b], kGridPerCycle * held);
}

// Band b of the rest `x` (point i at frame i x perPoint), `rate` points a second: extended at
// both ends by the prediction over the reach of the band's edges and passed through the band's
// filter; its points over the record and `*lead` more on either side into `band` (point j at
// frame (j - lead) x perPoint).
// The reach of band b's edges at `rate` points a second, past which its filter reads nothing
// (FilterBand), and the points the record is extended by at either end: the reach, then a taper
// at least as long.
std::int64_t BandReached(int b, double rate) {
  std::int64_t reach = EdgeReach(b, rate);
  if (b > 0) reach = std::max(reach, EdgeReach(b - 1, rate));
  return reach + 2;
}
// Past the reach the prediction fades to 0 over a taper at least as long, so the circle of the
// transform has no jump whose ripple would reach the record.
// The taper spreads a tone's line over about 2 / taper of the tier's rate: 256 points keep a tone
// at 0.49 of it (the top band at a low rate) below half the rate, where the finer grid's zeros
// would cut its fade off and ring back into the record (8 % over a tone's swing with 16).
std::int64_t BandExtension(int b, double rate) {
  const std::int64_t reached = BandReached(b, rate);
  return reached + std::max<std::int64_t>(reached, 256);
}

bool FilterBand(int b, const std::vector<double>& x, double rate, std::vector<double>& band,
                std::int64_t* lead) {
  const auto count = static_cast<std::int64_t>(x.size());
  const std::int64_t reached = BandReached(b, rate);
  const std::int64_t extend = BandExtension(b, rate);
  const std::int64_t taper = extend - reached;
  const std::int64_t fit = std::max<std::int64_t>(reached, 8 * kPredictionOrder);
  std::vector<double> after = Predict(x, fit, extend);
  std::vector<double> before = PredictBefore(x, fit, extend);
  for (std::int64_t s = reached; s < extend; ++s) {
    const double w =
        0.5 + 0.5 * std::cos(kPi * static_cast<double>(s - reached + 1) / static_cast<double>(taper + 1));
    after[static_cast<std::size_t>(s)] *= w;
    before[static_cast<std::size_t>(s)] *= w;
  }
  const auto points =
      static_cast<std::int64_t>(fft::CeilPowerOfTwo(static_cast<std::size_t>(count + 2 * extend)));
  // The extended record, real: transformed as its pairs (even point + i odd point) in half as
  // many points. The transform's room is kept on this thread from one channel to the next (fresh
  // pages cost more than the transforms); the store gives it back with the record.
  const std::int64_t half = points / 2;
  const std::int64_t span = count + 2 * extend;
  band.resize(static_cast<std::size_t>(span));
  for (std::int64_t s = 0; s < extend; ++s)
    band[static_cast<std::size_t>(s)] = before[static_cast<std::size_t>(extend - 1 - s)];
  std::memcpy(band.data() + extend, x.data(), static_cast<std::size_t>(count) * sizeof(double));
  for (std::int64_t s = 0; s < extend; ++s)
    band[static_cast<std::size_t>(extend + count + s)] = after[static_cast<std::size_t>(s)];
  // The chirp sums' arrays, free between their sums (one pair a making): grown, never shrunk, a
  // band of a smaller span using their first points.
  double* re = nullptr;
  double* im = nullptr;
  ChirpArrays(static_cast<std::size_t>(half), &re, &im);
  auto at = [&](std::int64_t n) { return n < span ? band[static_cast<std::size_t>(n)] : 0.0; };
  for (std::int64_t j = 0; j < half; ++j) {
    re[static_cast<std::size_t>(j)] = at(2 * j);
    im[static_cast<std::size_t>(j)] = at(2 * j + 1);
  }
  // A long tier's transforms go in shares to the library's crew (the same bits).
  const bool shared = points >= kSharedTransform;
  const auto length = static_cast<std::size_t>(points);
  fft::RealForwardStart(re, im, length, shared);
  fft::RealForwardSplit(re, im, length, 1, fft::RealSplitEnd(length));
  // Lines 1 .. points/2 - 1 times the band's response (the others, their conjugates, follow):
  // the band comes back real. Line 0 and the middle line are left out.
  const std::vector<double>* response = BandLines(b, points, rate);
  if (response == nullptr) return false;
  for (std::int64_t k = 1; k < half; ++k) {
    const auto i = static_cast<std::size_t>(k);
    re[i] *= (*response)[i];
    im[i] *= (*response)[i];
  }
  re[0] = im[0] = 0.0;
  if (!fft::RealInverse(re, im, length, 0.0, shared)) return false;
  *lead = extend;
  const double norm = 1.0 / static_cast<double>(points);
  for (std::int64_t j = 0; j < span; ++j)
    band[static_cast<std::size_t>(j)] = ((j & 1) == 0 ? re[j / 2] : im[j / 2]) * norm;
  return true;
}

std::atomic<bool> g_digestBands{false};

// The FNV-1a digest of `values`' bits, on from `digest`.
std::uint64_t DigestOf(const std::vector<double>& values, std::uint64_t digest) {
  for (const double v : values) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    digest = (digest ^ bits) * 0x100000001b3ull;
  }
  return digest;
}

std::shared_ptr<RecordBands> Make(const std::vector<double>& x, double rate, std::int32_t markCount,
                                  const std::int32_t* marks) {
  auto out = std::make_shared<RecordBands>();
  const auto frames = static_cast<std::int64_t>(x.size());
  out->rate = rate;
  out->frames = frames;
  Revolution revolution = RevolutionOfMarks(frames, markCount, marks);
  for (int b = 0; b < kBands; ++b) out->valued[b] = frames >= LeastRecordFrames(b, rate);
  if (!out->valued[0] && !out->valued[1] && !out->valued[2]) return out;

  // The rest below the top band, a few hundred points a second; a record under twice that rate
  // is halved while the halves hold the top band (kept at the record's own rate its bands would
  // be larger than its samples).
  std::int64_t d = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(rate / kTierRateFloor[2])));
  if (d == 1 && rate >= 2.0 * kHalvedRateFloor) d = 2;
  const double low = rate / static_cast<double>(d);
  Room& room = RoomOfThisThread();
  std::vector<double>& rest = room.rest;
  Decimate(x, d, rate, kTierPass[2], rest);
  // Two marks that may be a mark and a doubled pulse: the record's own harmonic family tells the
  // revolution (BandRotationRecord.h).
  std::int64_t inRecord = 0;
  for (std::int32_t i = 0; marks != nullptr && i < markCount; ++i) inRecord += marks[i] >= 0 && marks[i] < frames;
  revolution = RevolutionOfRecord(rest, d, rate, std::move(revolution), inRecord, kLockedTopHz, Decimate);
  const auto count = static_cast<std::int64_t>(rest.size());
  // One room holds in turn the rotation fit's weighted points, the rest with its lines and each
  // band's points: made once as large as the top band's (the rest extended at either end), so
  // that none of them takes fresh pages.
  room.band.reserve(static_cast<std::size_t>(count + 2 * BandExtension(kBands - 1, low)));
  Locked locked;
  // Two marks a revolution apart are enough: a steady unit's lines are fitted over the whole record.
  if (revolution.found) {
    for (std::int32_t i = 0; marks != nullptr && i < markCount; ++i)
      if (marks[i] >= 0 && marks[i] < frames) revolution.every.push_back(marks[i]);
    std::sort(revolution.every.begin(), revolution.every.end());
    locked = LockedLines(rest, d, rate, revolution);
  }
  // The rest with the rotation's lines, where tones beside them are looked for: under 16
  // revolutions the lines are fitted jointly and take in much of a tone between them. In the
  // band's room, idle between the fit's weighted points and the top band's points.
  const bool joint = locked.any && static_cast<double>(frames) < 16.0 * locked.period;
  std::vector<double>* const whole = joint ? &room.band : nullptr;
  if (joint) whole->assign(rest.begin(), rest.end());
  if (locked.any) locked.AddAlong(kBands, 0.0, static_cast<double>(d), -1.0, rest);
  // Its mean taken out. What is slow stays in the rest for the prediction to carry on: a rope is
  // a tone it carries on exactly, a rope less its record's straight line is not (on a record not
  // much longer than the rope's cycle, that cost band 2 a fifth of the rope's swing), and a drift
  // it carries on as the line it is.
  double my = 0.0;
  for (const double v : rest) my += v;
  my /= static_cast<double>(count);
  for (double& v : rest) v -= my;
  // Steady lines and tones inside the edges' transitions, each whole in the band its frequency
  // gives rather than split by the filters (BandTransitionTones.h).
  std::vector<double> lineHz;
  for (std::int64_t k = 1; locked.any && k * rate <= kLockedTopHz * locked.period; ++k)
    lineHz.push_back(static_cast<double>(k) * rate / locked.period);
  if (joint)
    for (double& v : *whole) v -= my;
  // Lines fitted each by itself (from 16 revolutions), as the transition tones may give them back.
  LineSource lines;
  if (locked.any && !joint && locked.Lines().size() > lineHz.size())
    lines = [&](std::size_t k, std::vector<double>& y) { locked.AddLine(k + 1, 0.0, static_cast<double>(d), 1.0, y); };
  const TransitionTones tones = FindTransitionTones(rest, whole, low, lineHz, lines ? &lines : nullptr,
                                                    locked.beside);
  for (const std::size_t k : tones.givenBack) locked.AddLine(k + 1, 0.0, static_cast<double>(d), 1.0, rest);
  tones.AddTo(-1, 0.0, 1.0, -1.0, rest);
  for (int b = 0; b < kBands; ++b) out->unresolved[b] = tones.unresolved[b];

  // Band 3 from the rest itself, band 2 and band 1 each from it decimated further.
  const std::vector<double>* tier = &rest;
  double tierRate = low;
  std::int64_t perPoint = d;
  for (int b = kBands - 1; b >= 0; --b) {
    if (b < kBands - 1) {
      const std::int64_t more =
          std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(tierRate / kTierRateFloor[b])));
      Decimate(*tier, more, tierRate, kTierPass[b], room.tier[b]);
      tier = &room.tier[b];
      tierRate /= static_cast<double>(more);
      perPoint *= more;
    }
    if (!out->valued[b]) continue;
    // The band's points on this thread's room: the grid keeps its codes, not them.
    std::vector<double>& y = room.band;
    std::int64_t lead = 0;
    if (!FilterBand(b, *tier, tierRate, y, &lead)) return nullptr;
    if (locked.any)
      locked.AddAlong(b, static_cast<double>(-lead * perPoint), static_cast<double>(perPoint), 1.0, y);
    // A line given back is its band's as the transition tones read it.
    for (const std::size_t k : tones.givenBack)
      if (BandOfLine(lineHz[k]) == b)
        locked.AddLine(k + 1, static_cast<double>(-lead * perPoint), static_cast<double>(perPoint), -1.0, y);
    tones.AddTo(b, static_cast<double>(-lead * perPoint) / static_cast<double>(d),
                static_cast<double>(perPoint) / static_cast<double>(d), 1.0, y);
    if (g_digestBands.load(std::memory_order_relaxed))
      out->digest = DigestOf(y, out->digest == 0 ? 0xcbf29ce484222325ull : out->digest);
    if (!out->grid[b].Make(y, lead, perPoint, frames, tierRate, kBandTopHz[b], GridRate(b, tierRate)))
      return nullptr;
  }
  return out;
}
}  // namespace

std::size_t RecordBands::Bytes() const {
  std::size_t bytes = sizeof(RecordBands);
  for (const BandGrid& g : grid) bytes += g.Bytes();
  return bytes;
}

std::int64_t LeastRecordFrames(int band, double rate) {
  const double lower = band == 0 ? kEdgeHz[0] : kEdgeHz[band - 1];
  return static_cast<std::int64_t>(std::ceil(rate / lower));
}

std::shared_ptr<const RecordBands> MakeRecordBands(const std::vector<double>& x, double rate,
                                                   std::int32_t markCount, const std::int32_t* marks) {
  const MakingRooms rooms;
  try {
    return Make(x, rate, markCount, marks);
  } catch (const std::bad_alloc&) {
    ReleaseBandRoom();
    return nullptr;
  }
}

void DigestBands(bool on) { g_digestBands = on; }

void ReleaseBandRoom() {
  GiveBackRooms();
  ReleaseLineChirpRoom();
  ReleaseLowPassLines();
  ReleaseTransitionRoom();
}

}  // namespace kelvora::bands
