// The volume field's bands over a whole record: the rotation-locked lines split at the band
// edges, the rest decimated, extended at the record's ends by Burg's linear prediction and passed
// through the band filters, all rebuilt on a grid fine enough to read a peak between its points.
#include "BandRecord.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>

#include "BandRotation.h"
#include "FftEngine.h"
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
std::vector<double> Decimate(const std::vector<double>& x, std::int64_t d, double rate, double pass) {
  if (d == 1) return x;
  const auto n = static_cast<std::int64_t>(x.size());
  const std::int64_t count = (n - 1) / d + 1;
  std::vector<double> out(static_cast<std::size_t>(count));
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
  for (std::int64_t j = 0; j < count; ++j) {
    const std::int64_t at = j * d;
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
    out[static_cast<std::size_t>(j)] = s;
  }
  return out;
}

// The rotation-locked part: one period of each band's lines (and of all of them) on a table,
// read at any frame position by the cubic through the four nearest table points.
struct Locked {
  bool any = false;
  double origin = 0.0;  // frame of the first mark
  double period = 0.0;  // frames a revolution
  std::int64_t size = 0;
  std::vector<double> table[kBands + 1];  // bands 0..2, then every locked line
  double At(int which, double frame) const {
    double phase = (frame - origin) / period;
    phase -= std::floor(phase);
    const double u = phase * static_cast<double>(size);
    auto j = static_cast<std::int64_t>(std::floor(u));
    const double t = u - static_cast<double>(j);
    const std::vector<double>& y = table[which];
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
  const RotationLines fitted = FitRotationLines(xd, d, rate, revolution, kLockedTopHz);
  if (!fitted.any) return out;
  const auto harmonics = static_cast<std::int64_t>(fitted.lines.size()) - 1;
  if (harmonics < 1) return out;
  out.origin = fitted.origin;
  out.period = fitted.period;
  std::int64_t size = 64;
  while (size < 32 * (harmonics + 1)) size *= 2;
  out.size = size;
  std::vector<double> re(static_cast<std::size_t>(size)), im(static_cast<std::size_t>(size));
  for (int which = 0; which <= kBands; ++which) {
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    for (std::int64_t k = 1; k <= harmonics; ++k) {
      const int band = BandOfLine(static_cast<double>(k) * rate / fitted.period);
      if (which < kBands && band != which) continue;
      const std::complex<double> c = fitted.lines[static_cast<std::size_t>(k)];
      // Point m of the period: the sum of c_k e^(2 pi i k m / size), its real part.
      re[static_cast<std::size_t>(k)] = c.real();
      im[static_cast<std::size_t>(k)] = c.imag();
    }
    fft::Transform(re.data(), im.data(), static_cast<std::size_t>(size), true);
    out.table[which] = re;
  }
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

struct Room {
  std::vector<double> re, im;
};
// Transforms of at least this many points share their steps with the library's crew.
constexpr std::int64_t kSharedTransform = std::int64_t{1} << 18;
Room& RoomOfThisThread() {
  thread_local Room room;
  return room;
}

// Band b of the rest `x` (point i at frame i x perPoint), `rate` points a second: extended at
// both ends by the prediction over the reach of the band's edges and passed through the band's
// filter; its points over the record and `*lead` more on either side into `band` (point j at
// frame (j - lead) x perPoint).
bool FilterBand(int b, const std::vector<double>& x, double rate, std::vector<double>& band,
                std::int64_t* lead) {
  const auto count = static_cast<std::int64_t>(x.size());
  std::int64_t reach = EdgeReach(b, rate);
  if (b > 0) reach = std::max(reach, EdgeReach(b - 1, rate));
  const std::int64_t reached = reach + 2;
  // Past the reach the prediction fades to 0 over a taper at least as long, so the circle of the
  // transform has no jump whose ripple would reach the record.
  // The taper spreads a tone's line over about 2 / taper of the tier's rate: 256 points keep a tone
  // at 0.49 of it (the top band at a low rate) below half the rate, where the finer grid's zeros
  // would cut its fade off and ring back into the record (8 % over a tone's swing with 16).
  const std::int64_t taper = std::max<std::int64_t>(reached, 256);
  const std::int64_t extend = reached + taper;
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
  // The transform's room is kept on this thread from one channel to the next (fresh pages cost
  // more than the transforms); the store gives it back with the record.
  Room& room = RoomOfThisThread();
  // Grown, never shrunk: a band of a smaller span uses its first points.
  if (room.re.size() < static_cast<std::size_t>(points)) {
    room.re.resize(static_cast<std::size_t>(points));
    room.im.resize(static_cast<std::size_t>(points));
  }
  double* re = room.re.data();
  double* im = room.im.data();
  std::fill(im, im + points, 0.0);
  std::fill(re + extend + count + extend, re + points, 0.0);
  for (std::int64_t s = 0; s < extend; ++s)
    re[static_cast<std::size_t>(s)] = before[static_cast<std::size_t>(extend - 1 - s)];
  std::memcpy(re + extend, x.data(), static_cast<std::size_t>(count) * sizeof(double));
  for (std::int64_t s = 0; s < extend; ++s)
    re[static_cast<std::size_t>(extend + count + s)] = after[static_cast<std::size_t>(s)];
  // A long tier's transforms go in shares to the library's crew (the same bits).
  fft::Shape forward;
  forward.imaginaryZero = true;
  forward.shared = points >= kSharedTransform;
  fft::Transform(re, im, static_cast<std::size_t>(points), false, forward);
  const std::vector<double>* high = LowPassLines(b, points, rate);
  if (high == nullptr) return false;
  const std::vector<double>* low = nullptr;
  if (b > 0) {
    // Both edges' lines stay in place: they are kept for the same points and rate.
    const std::vector<double>& upper = *high;
    low = LowPassLines(b - 1, points, rate);
    if (low == nullptr) return false;
    // Lines 1 .. points/2 - 1 times the band's response, with their conjugates: the band comes
    // back real. Line 0 and the middle line are left out.
    for (std::int64_t k = 1; k < points / 2; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const double r = upper[i] - (*low)[i];
      re[i] *= r;
      im[i] *= r;
    }
  } else {
    for (std::int64_t k = 1; k < points / 2; ++k) {
      const auto i = static_cast<std::size_t>(k);
      re[i] *= (*high)[i];
      im[i] *= (*high)[i];
    }
  }
  re[0] = im[0] = 0.0;
  re[static_cast<std::size_t>(points / 2)] = im[static_cast<std::size_t>(points / 2)] = 0.0;
  for (std::int64_t k = 1; k < points / 2; ++k) {
    re[static_cast<std::size_t>(points - k)] = re[static_cast<std::size_t>(k)];
    im[static_cast<std::size_t>(points - k)] = -im[static_cast<std::size_t>(k)];
  }
  fft::Shape inverse;
  inverse.imaginaryUnused = true;
  inverse.shared = points >= kSharedTransform;
  fft::Transform(re, im, static_cast<std::size_t>(points), true, inverse);
  *lead = extend;
  band.resize(static_cast<std::size_t>(count + 2 * extend));
  const double norm = 1.0 / static_cast<double>(points);
  for (std::size_t j = 0; j < band.size(); ++j) band[j] = re[j] * norm;
  return true;
}

std::shared_ptr<RecordBands> Make(const std::vector<double>& x, double rate, std::int32_t markCount,
                                  const std::int32_t* marks) {
  auto out = std::make_shared<RecordBands>();
  const auto frames = static_cast<std::int64_t>(x.size());
  out->rate = rate;
  out->frames = frames;
  const Revolution revolution = RevolutionOfMarks(frames, markCount, marks);
  for (int b = 0; b < kBands; ++b) out->valued[b] = frames >= LeastRecordFrames(b, rate);
  if (!out->valued[0] && !out->valued[1] && !out->valued[2]) return out;

  // The rest below the top band, a few hundred points a second; a record under twice that rate
  // is halved while the halves hold the top band (kept at the record's own rate its bands would
  // be larger than its samples).
  std::int64_t d = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(rate / kTierRateFloor[2])));
  if (d == 1 && rate >= 2.0 * kHalvedRateFloor) d = 2;
  const double low = rate / static_cast<double>(d);
  std::vector<double> rest = Decimate(x, d, rate, kTierPass[2]);
  const auto count = static_cast<std::int64_t>(rest.size());
  Locked locked;
  // Two marks a revolution apart are enough: a steady unit's lines are fitted over the whole record.
  if (revolution.found) locked = LockedLines(rest, d, rate, revolution);
  if (locked.any)
    for (std::int64_t j = 0; j < count; ++j)
      rest[static_cast<std::size_t>(j)] -= locked.At(kBands, static_cast<double>(j * d));
  // Its mean taken out. What is slow stays in the rest for the prediction to carry on: a rope is
  // a tone it carries on exactly, a rope less its record's straight line is not (on a record not
  // much longer than the rope's cycle, that cost band 2 a fifth of the rope's swing), and a drift
  // it carries on as the line it is.
  double my = 0.0;
  for (const double v : rest) my += v;
  my /= static_cast<double>(count);
  for (double& v : rest) v -= my;

  // Band 3 from the rest itself, band 2 and band 1 each from it decimated further.
  std::vector<double> tier = std::move(rest);
  double tierRate = low;
  std::int64_t perPoint = d;
  for (int b = kBands - 1; b >= 0; --b) {
    if (b < kBands - 1) {
      const std::int64_t more =
          std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(tierRate / kTierRateFloor[b])));
      tier = Decimate(tier, more, tierRate, kTierPass[b]);
      tierRate /= static_cast<double>(more);
      perPoint *= more;
    }
    if (!out->valued[b]) continue;
    std::vector<double> y;
    std::int64_t lead = 0;
    if (!FilterBand(b, tier, tierRate, y, &lead)) return nullptr;
    for (std::size_t j = 0; j < y.size(); ++j) {
      const double frame = static_cast<double>((static_cast<std::int64_t>(j) - lead) * perPoint);
      double v = y[j];
      if (locked.any) v += locked.At(b, frame);
      y[j] = v;
    }
    if (!out->grid[b].Make(y, lead, perPoint, frames, tierRate, kBandTopHz[b], kGridRateFloor[b]))
      return nullptr;
  }
  return out;
}
}  // namespace

std::int64_t RecordBands::PointAtOrBefore(int b, double frame) const {
  return static_cast<std::int64_t>(std::floor(frame * grid[b].FinePerFrame() + 1e-9));
}
std::int64_t RecordBands::PointAtOrAfter(int b, double frame) const {
  return static_cast<std::int64_t>(std::ceil(frame * grid[b].FinePerFrame() - 1e-9));
}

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
  try {
    return Make(x, rate, markCount, marks);
  } catch (const std::bad_alloc&) {
    ReleaseBandRoom();
    return nullptr;
  }
}

void ReleaseBandRoom() {
  RoomOfThisThread() = Room{};
  ReleaseLowPassLines();
}

}  // namespace kelvora::bands
