// Band values against the closed form (each band's own component's
// peak-to-peak over the span) by seeded sweeps over random signals: rates
// 511 Hz to 200 kHz, spans under one revolution, of one, two and many
// revolutions and without marks; noise against the ideal band filter. The
// bands' declared response: edges at 1, 30 and 200 Hz, each a transition
// of 0.6, 6 and 20 Hz centred on it, within 1.2 % of 1 in a band and of 0
// outside it beyond the transitions. A band reads every frame of the view
// and has a value exactly when a spectrum was taken and the record lasts
// VolumeBandLeastSeconds (a cycle of the band's lower edge).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "Kelvora.h"
#include "volume_field_read.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEdges[4] = {0.0, 1.0, 30.0, 200.0};
constexpr double kTransition[4] = {0.0, 0.6, 6.0, 20.0};  // around edges 1..3
constexpr double kLeakage = 0.012;
constexpr double kNoValue = kelvora::kVolumeNoValue;

struct Tone {
  double hz, swing, phase;  // swing: peak to peak (codes)
};

// The band (1..3) a frequency lies in, its edges counted as the spectrum's
// lines count them (1 Hz in band 1, 30 Hz in band 2, 200 Hz in band 3).
int BandOf(double hz) {
  for (int b = 1; b <= 3; ++b)
    if (hz <= kEdges[b]) return b;
  return 0;
}

// True when hz lies within the transition of one of band b's edges.
bool InTransitionOf(double hz, int b) {
  const bool lower = b > 1 && std::fabs(hz - kEdges[b - 1]) < 0.5 * kTransition[b - 1];
  return lower || std::fabs(hz - kEdges[b]) < 0.5 * kTransition[b];
}

// One record and what the program reads from it.
struct Scene {
  std::int32_t rate = 1000, n = 0, viewBegin = 1, viewEnd = 0, block = 1 << 20;
  std::vector<std::int32_t> marks;
};

struct Reading {
  std::array<std::int32_t, 4> maxV{}, meanV{};
  double step = 0.0;
  std::int64_t first = 1, points = 0;          // the view read: frames first .. first + points - 1
  std::int64_t spanFirst = 1, spanPoints = 0;  // the spectrum's span, likewise
};

// Codes of channel 1 (of 32): the tones at frame f (counted from 1) at
// time (f - 1) / rate, plus `extra(f)`, rounded.
template <typename Extra>
std::vector<std::int16_t> Codes(const Scene& s, const std::vector<Tone>& tones, Extra extra) {
  std::vector<std::int16_t> codes(static_cast<std::size_t>(s.n) * 32, 0);
  for (std::int32_t f = 1; f <= s.n; ++f) {
    const double t = static_cast<double>(f - 1) / s.rate;
    double v = extra(f);
    for (const Tone& tone : tones) v += 0.5 * tone.swing * std::sin(kTwoPi * tone.hz * t + tone.phase);
    codes[static_cast<std::size_t>(f - 1) * 32] = static_cast<std::int16_t>(std::lround(v));
  }
  return codes;
}
std::vector<std::int16_t> Codes(const Scene& s, const std::vector<Tone>& tones) {
  return Codes(s, tones, [](std::int32_t) { return 0.0; });
}

Reading Read(const Scene& s, const std::vector<std::int16_t>& codes) {
  const std::int32_t viewEnd = s.viewEnd > 0 ? s.viewEnd : s.n;
  const volumeread::Field field =
      volumeread::Read(codes.data(), s.n, s.rate, s.marks, s.viewBegin, viewEnd, s.block);
  Reading r;
  r.maxV = field.maxV;
  r.meanV = field.meanV;
  r.step = field.step;
  // The spectrum's span: from the window's first mark (or the view's start)
  // over the points the step is the rate over; the bands read the view.
  r.spanFirst = s.viewBegin;
  for (const std::int32_t m : s.marks)
    if (m >= s.viewBegin && m < viewEnd) {
      r.spanFirst = m;
      break;
    }
  r.spanPoints = r.step > 0.0 ? std::llround(s.rate / r.step) : 0;
  r.first = s.viewBegin;
  r.points = r.step > 0.0 ? viewEnd - s.viewBegin + 1 : 0;
  return r;
}

// Whether band b has a value by the stated rule: a spectrum, and a record
// of the least length.
bool RuleGivesValue(int b, const Scene& s, const Reading& r) {
  return r.step > 0.0 && static_cast<double>(s.n) >= VolumeBandLeastSeconds(b, s.rate) * s.rate - 1e-6;
}

// Peak-to-peak of one tone over times t0..t1: its whole swing once they
// hold a cycle, else the extremes among the ends and the peaks between.
double ToneSwing(const Tone& tone, double t0, double t1) {
  const double w = kTwoPi * tone.hz;
  if (w * (t1 - t0) >= kTwoPi) return tone.swing;
  const double a0 = w * t0 + tone.phase, a1 = w * t1 + tone.phase;
  double hi = std::max(std::sin(a0), std::sin(a1)), lo = std::min(std::sin(a0), std::sin(a1));
  for (double k = std::ceil((a0 - kTwoPi / 4) / (kTwoPi / 2)); kTwoPi / 4 + k * kTwoPi / 2 <= a1; k += 1.0) {
    const double v = std::sin(kTwoPi / 4 + k * kTwoPi / 2);
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return 0.5 * tone.swing * (hi - lo);
}

// Peak-to-peak over the span of the sum of the tones, from a grid of at
// least 64 points a cycle of the fastest.
double ClosedSwing(const std::vector<Tone>& tones, const Scene& s, const Reading& r) {
  if (tones.empty()) return 0.0;
  const double t0 = static_cast<double>(r.first - 1) / s.rate;
  const double t1 = static_cast<double>(r.first - 1 + r.points - 1) / s.rate;
  if (tones.size() == 1) return ToneSwing(tones[0], t0, t1);
  double fastest = 0.0;
  for (const Tone& tone : tones) fastest = std::max(fastest, tone.hz);
  const auto steps = static_cast<std::int64_t>(std::ceil((t1 - t0) * fastest * 64.0)) + 2;
  double hi = -1e300, lo = 1e300;
  for (std::int64_t i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(steps);
    double v = 0.0;
    for (const Tone& tone : tones) v += 0.5 * tone.swing * std::sin(kTwoPi * tone.hz * t + tone.phase);
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return hi - lo;
}

// The view reads every frame; the margins below only keep a view inside
// the record.
std::int64_t MarginOf(int, std::int32_t) { return 0; }

// The reach of band b's filter (its edges' windowed sincs: 1.35 / transition
// width) in frames: 2.25 s for bands 1 and 2, 0.225 s for band 3.
std::int64_t ReachOf(int b, std::int32_t rate) {
  return static_cast<std::int64_t>(std::ceil((b == 3 ? 0.225 : 2.25) * rate));
}

// The scene with its view inside the record by band b's reach at either
// end (the record around it is the band filter's whole context there), where
// that view still holds a cycle of the band's lower edge; false otherwise.
bool Inside(Scene& s, int b) {
  const std::int64_t reach = ReachOf(b, s.rate);
  const double cycle = std::ceil(s.rate / (b == 3 ? 30.0 : 1.0));
  if (static_cast<double>(s.n - 2 * reach) < cycle) return false;
  s.viewBegin = static_cast<std::int32_t>(1 + reach);
  s.viewEnd = static_cast<std::int32_t>(s.n - reach);
  return true;
}

// A band's mean for one tone as its reading takes it: band 1 the mean
// swing of the three thirds of the part read, the others the mean swing of
// the revolutions within it (the whole swing over the part read when none
// is, or with fewer than two marks in the view).
double ExpectedMean(const Tone& tone, int b, const Scene& s, const Reading& r) {
  const std::int64_t margin = MarginOf(b, s.rate);
  const double from = static_cast<double>(r.first - 1 + margin),
               to = static_cast<double>(r.first - 1 + r.points - 1 - margin);
  const double whole = ToneSwing(tone, from / s.rate, to / s.rate);
  std::vector<std::int32_t> marks;
  const std::int32_t viewEnd = s.viewEnd > 0 ? s.viewEnd : s.n;
  for (const std::int32_t m : s.marks)
    if (m >= s.viewBegin && m <= viewEnd) marks.push_back(m);
  if (marks.size() < 2) return whole;
  double sum = 0.0;
  int counted = 0;
  if (b == 1) {
    const double third = (to - from) / 3.0;
    for (int k = 0; k < 3; ++k)
      sum += ToneSwing(tone, (from + k * third) / s.rate, (from + (k + 1) * third) / s.rate);
    return sum / 3.0;
  }
  for (std::size_t m = 0; m + 1 < marks.size(); ++m) {
    const double begin = marks[m] - 1.0, end = marks[m + 1] - 1.0;  // times in frames from frame 1
    if (begin < from || end > to + 1.0) continue;
    sum += ToneSwing(tone, begin / s.rate, end / s.rate);
    ++counted;
  }
  return counted > 0 ? sum / counted : whole;
}

// Phase marks every `period` frames from `first` on.
std::vector<std::int32_t> MarksEvery(double period, double first, std::int32_t n) {
  std::vector<std::int32_t> marks;
  for (double m = first; m <= n; m += period) marks.push_back(static_cast<std::int32_t>(std::lround(m)));
  return marks;
}

constexpr std::int32_t kRates[] = {511, 1000, 2677, 5000, 10000, 25000, 200000};

// A random scene: a rate, a kind of span (0 under one revolution, 1 one,
// 2 two, 3 many, 4 no marks) and a record around it, of at most 2^19 frames.
Scene RandomScene(std::mt19937& gen, double longestSeconds) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (;;) {
    Scene s;
    s.rate = kRates[gen() % 7];
    const int kind = static_cast<int>(gen() % 5);
    const double rotationHz = 1.0 + 9.0 * unit(gen);
    const double period = s.rate / rotationHz;
    const int revolutions = kind == 1 ? 1 : kind == 2 ? 2 : 3 + static_cast<int>(gen() % 80);
    s.n = static_cast<std::int32_t>(period * (revolutions + 0.5)) + 20;
    if (kind == 4) s.n = static_cast<std::int32_t>(s.rate * longestSeconds * unit(gen)) + 64;
    if (kind == 0)
      s.block = static_cast<std::int32_t>(std::bit_floor(static_cast<std::size_t>(period * 0.9)));
    if (s.n > (1 << 19) || s.block < 32 || s.n / s.rate > longestSeconds + 1.0) continue;
    if (kind != 4) s.marks = MarksEvery(period, 1.0 + 0.3 * period * unit(gen), s.n);
    return s;
  }
}

// A product of complex numbers as written (without std::complex's checks
// for infinities, which take most of a transform's time).
std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The test's own transform of a power-of-two length, in place: element k
// becomes the sum of a[n] e^(-2 pi i kn / size) (e^(+...) when inverse,
// unscaled), radix 2, each twiddle from its own angle (those of the stage
// of half-length h at h .. 2h - 1 of the table).
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const std::size_t size = a.size();
  for (std::size_t i = 1, j = 0; i < size; ++i) {
    std::size_t bit = size >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  std::vector<std::complex<double>> twiddle(std::max<std::size_t>(size, 1));
  for (std::size_t half = 1; half < size; half <<= 1)
    for (std::size_t k = 0; k < half; ++k)
      twiddle[half + k] = std::polar(
          1.0, (inverse ? kTwoPi : -kTwoPi) * static_cast<double>(k) / static_cast<double>(2 * half));
  for (std::size_t half = 1; half < size; half <<= 1) {
    const std::complex<double>* w = twiddle.data() + half;
    for (std::size_t i = 0; i < size; i += 2 * half)
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<double> u = a[i + k], v = Times(a[i + k + half], w[k]);
        a[i + k] = u + v;
        a[i + k + half] = u - v;
      }
  }
}

// The same sums for any length N, by Bluestein's chirp (kn = (k^2 + n^2 -
// (k - n)^2) / 2): a convolution with the chirp e^(i pi n^2 / N) through
// three power-of-two transforms (n^2 taken modulo 2N, so that the chirp's
// angles stay exact).
std::vector<std::complex<double>> Dft(const std::vector<std::complex<double>>& x, bool inverse) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out = x;
  if (std::has_single_bit(n)) {
    Fft(out, inverse);
    return out;
  }
  const std::size_t size = std::bit_ceil(2 * n - 1);
  const double sign = inverse ? 1.0 : -1.0;
  std::vector<std::complex<double>> chirp(n), a(size), b(size);
  for (std::size_t k = 0; k < n; ++k) {
    const auto square = static_cast<std::uint64_t>(k) * k % (2 * static_cast<std::uint64_t>(n));
    chirp[k] = std::polar(1.0, sign * kTwoPi / 2 * static_cast<double>(square) / static_cast<double>(n));
  }
  for (std::size_t k = 0; k < n; ++k) {
    a[k] = x[k] * chirp[k];
    b[k] = std::conj(chirp[k]);
    if (k > 0) b[size - k] = b[k];
  }
  Fft(a, false);
  Fft(b, false);
  for (std::size_t k = 0; k < size; ++k) a[k] = Times(a[k], b[k]);
  Fft(a, true);
  for (std::size_t k = 0; k < n; ++k) out[k] = chirp[k] * a[k] / static_cast<double>(size);
  return out;
}

// The ideal band b (1..3) of a span of N frames at `rate`, as a circle:
// the lines of its transform `lines` with lo < k x rate / N <= hi kept
// whole, all others (the constant line too) left out, rebuilt on a grid of
// at least 64 points a cycle of its highest line (a peak read between two
// grid points is low by at most 1 - cos(pi / 64) = 0.12 %), and its
// peak-to-peak over the frames margin .. N - 1 - margin of the span.
double IdealSwing(const std::vector<std::complex<double>>& lines, int b, double rate, std::int64_t margin) {
  const auto n = static_cast<std::int64_t>(lines.size());
  // Line k lies in the band when lo x N < k x rate <= hi x N (whole numbers,
  // exact in doubles).
  const auto top = static_cast<std::int64_t>(std::floor(kEdges[b] * n / rate));
  const std::size_t size =
      std::bit_ceil(static_cast<std::size_t>(std::max<std::int64_t>(64 * (top + 1), 256)));
  std::vector<std::complex<double>> grid(size);
  for (std::int64_t k = 1; k <= top && k < (n + 1) / 2; ++k)
    if (static_cast<double>(k) * rate > kEdges[b - 1] * n)
      grid[static_cast<std::size_t>(k)] = lines[static_cast<std::size_t>(k)];
  Fft(grid, true);
  // Grid point j lies at frame j x N / size of the span; a real band is
  // twice the real part of its positive lines, over N.
  const double perFrame = static_cast<double>(size) / static_cast<double>(n);
  const auto from = static_cast<std::size_t>(std::ceil(static_cast<double>(margin) * perFrame));
  const auto to = static_cast<std::size_t>(std::floor(static_cast<double>(n - 1 - margin) * perFrame));
  double hi = -1e300, lo = 1e300;
  for (std::size_t j = from; j <= to; ++j) {
    const double v = 2.0 * grid[j].real() / static_cast<double>(n);
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return hi - lo;
}

}  // namespace

// A steady tone further than half a transition from every edge reads
// within 3 % of its swing in its own band and under 5 % of it in the
// others (maxima and means alike), or has no value, exactly where the
// record is shorter than the rule asks. The slow band's tone makes a whole
// cycle over the view.
TEST(BandBounds, SteadyTonesReadInTheirBandOnly) {
  std::mt19937 gen(20261216);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int shown[4] = {}, cases = 0;
  while (cases < 120) {
    const Scene s = RandomScene(gen, 24.0);
    const std::vector<std::int16_t> silent(static_cast<std::size_t>(s.n) * 32, 0);
    const Reading base = Read(s, silent);
    if (base.points <= 0) continue;
    const int band = 1 + static_cast<int>(gen() % 3);
    double lo = kEdges[band - 1] + 0.5 * kTransition[band - 1], hi = kEdges[band] - 0.5 * kTransition[band];
    if (band == 1) lo = std::max(0.05, s.rate / std::max(1.0, base.points - 4.5 * s.rate));
    hi = std::min(hi, 0.45 * s.rate);
    if (hi <= lo) continue;
    const Tone tone{lo + (hi - lo) * unit(gen), 200.0 + 5000.0 * unit(gen), kTwoPi * unit(gen)};
    const auto codes = Codes(s, {tone});
    const Reading whole = Read(s, codes);
    for (int b = 1; b <= 3; ++b) {
      EXPECT_EQ(whole.maxV[b] != kNoValue, RuleGivesValue(b, s, whole)) << "band " << b;
      Scene in = s;
      if (!Inside(in, b)) continue;
      const Reading r = Read(in, codes);
      SCOPED_TRACE(testing::Message() << "rate " << s.rate << ", " << s.n << " frames, block " << s.block
                                      << ", " << s.marks.size() << " marks, view " << in.viewBegin << ".."
                                      << in.viewEnd << ", tone " << tone.hz << " Hz of " << tone.swing);
      if (r.maxV[b] == kNoValue) {
        EXPECT_EQ(r.meanV[b], kNoValue);
        continue;
      }
      ++shown[b];
      if (b == band) {
        EXPECT_NEAR(r.maxV[b], tone.swing, 0.03 * tone.swing + 1.0) << "band " << b;
        EXPECT_NEAR(r.meanV[b], ExpectedMean(tone, b, in, r), 0.03 * tone.swing + 1.0)
            << "band " << b << " mean";
      } else {
        EXPECT_LT(r.maxV[b], 0.05 * tone.swing + 1.0) << "band " << b;
        EXPECT_LT(r.meanV[b], 0.05 * tone.swing + 1.0) << "band " << b << " mean";
      }
    }
    ++cases;
  }
  // The sweep reaches every band's values.
  EXPECT_GT(shown[1], 15);
  EXPECT_GT(shown[2], 15);
  EXPECT_GT(shown[3], 60);
}

// A tone within an edge's transition: no band reads more than its swing,
// and the two bands beside the edge together (the root of their sum of
// squares) do not either. A tone the record cannot tell from a line of the
// rotation (within two lines of one over the record's whole revolutions,
// the main lobe of the window they are estimated under) is read as that
// line, split at the edge as the spectrum's lines are: it reads within 5 %
// of its swing.
TEST(BandBounds, TonesInATransitionNeverReadMoreThanTheirSwing) {
  std::mt19937 gen(1630);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int cases = 0, pairs = 0;
  while (cases < 120) {
    const Scene s = RandomScene(gen, 24.0);
    const int edge = 1 + static_cast<int>(gen() % 3);
    const double hz = kEdges[edge] + (unit(gen) - 0.5) * kTransition[edge];
    if (hz >= 0.45 * s.rate) continue;
    const Tone tone{hz, 200.0 + 5000.0 * unit(gen), kTwoPi * unit(gen)};
    // Inside the record by the reach of the bands beside the edge.
    Scene in = s;
    if (!Inside(in, edge == 3 ? 3 : 2)) continue;
    const Reading r = Read(in, Codes(s, {tone}));
    SCOPED_TRACE(testing::Message() << "rate " << s.rate << ", " << s.n << " frames, block " << s.block
                                    << ", span " << r.points << " points, tone " << hz << " Hz of "
                                    << tone.swing);
    double limit = 1.01 * tone.swing + 1.0;
    if (s.marks.size() >= 3) {
      const double length = s.marks.back() - s.marks.front();
      const double revolutions = static_cast<double>(s.marks.size() - 1);
      const double line = hz * length / s.rate;  // in lines of the record's revolutions
      if (std::fabs(line - revolutions * std::round(line / revolutions)) < 2.0)
        limit = 1.05 * tone.swing + 1.0;
    }
    for (int b = 1; b <= 3; ++b) {
      if (r.maxV[b] != kNoValue) {
        EXPECT_LE(r.maxV[b], limit) << "band " << b;
      }
    }
    if (edge < 3 && r.maxV[edge] != kNoValue && r.maxV[edge + 1] != kNoValue) {
      EXPECT_LE(std::hypot(r.maxV[edge], r.maxV[edge + 1]), limit);
      ++pairs;
    }
    ++cases;
  }
  EXPECT_GT(pairs, 8);
}

// Sums of two to four tones anywhere from 0.05 Hz to 0.45 of the rate:
// no band reads more than 5 % above its own tones' peak-to-peak over the
// span plus the declared leakage of the others (all of a tone within one
// of the band's transitions, 1.2 % of one beyond them).
TEST(BandBounds, SumsOfTonesReadNoMoreThanTheirOwnPartAndTheLeakage) {
  std::mt19937 gen(4242);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0, cases = 0;
  while (cases < 100) {
    const Scene s = RandomScene(gen, 16.0);
    std::vector<Tone> tones(2 + gen() % 3);
    for (Tone& t : tones) {
      const double top = std::min(260.0, 0.45 * s.rate);
      t = {std::exp(std::log(0.05) + (std::log(top) - std::log(0.05)) * unit(gen)),
           100.0 + 3000.0 * unit(gen), kTwoPi * unit(gen)};
    }
    const auto codes = Codes(s, tones);
    for (int b = 1; b <= 3; ++b) {
      Scene in = s;
      if (!Inside(in, b)) continue;
      const Reading r = Read(in, codes);
      SCOPED_TRACE(testing::Message()
                   << "rate " << s.rate << ", " << s.n << " frames, view " << in.viewBegin << ".."
                   << in.viewEnd << ", tones " << tones[0].hz << ", " << tones[1].hz << " Hz ...");
      if (r.maxV[b] == kNoValue) continue;
      std::vector<Tone> own;
      double leak = 0.0;
      for (const Tone& t : tones) {
        if (BandOf(t.hz) == b)
          own.push_back(t);
        else
          leak += t.swing * (InTransitionOf(t.hz, b) ? 1.0 : kLeakage);
      }
      const double closed = ClosedSwing(own, in, r);
      EXPECT_LE(r.maxV[b], 1.05 * closed + leak + 2.0) << "band " << b << ", own part " << closed;
      ++checked;
    }
    ++cases;
  }
  EXPECT_GT(checked, 80);
}

// A change of 1 % of the swing (a second tone, noise, the amplitude) or of
// the span's end by a hundredth of the view changes no reading by more
// than 3 % of the signal's swing.
TEST(BandBounds, SmallChangesMoveReadingsLittle) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  int compared = 0, cases = 0;
  while (cases < 60) {
    Scene s = RandomScene(gen, 16.0);
    std::vector<Tone> tones(1 + gen() % 2);
    double swing = 0.0;
    for (Tone& t : tones) {
      const double top = std::min(260.0, 0.45 * s.rate);
      t = {std::exp(std::log(0.2) + (std::log(top) - std::log(0.2)) * unit(gen)), 1000.0 + 4000.0 * unit(gen),
           kTwoPi * unit(gen)};
      swing += t.swing;
    }
    const Reading base = Read(s, Codes(s, tones));
    const int change = static_cast<int>(gen() % 4);
    Reading moved;
    if (change == 0) {
      std::vector<Tone> more = tones;
      more.push_back({0.3 + 250.0 * unit(gen), 0.01 * swing, kTwoPi * unit(gen)});
      moved = Read(s, Codes(s, more));
    } else if (change == 1) {
      std::mt19937 noise(static_cast<unsigned>(gen()));
      moved = Read(s, Codes(s, tones, [&](std::int32_t) { return 0.005 * swing * normal(noise); }));
    } else if (change == 2) {
      std::vector<Tone> louder = tones;
      for (Tone& t : louder) t.swing *= 1.01;
      moved = Read(s, Codes(s, louder));
    } else {
      s.marks.clear();  // the span follows the view's end
      s.block = 1 << 20;
      const Reading before = Read(s, Codes(s, tones));
      Scene shorter = s;
      shorter.viewEnd = s.n - std::max(1, s.n / 100);
      moved = Read(shorter, Codes(s, tones));
      for (int b = 1; b <= 3; ++b) {
        if (before.maxV[b] == kNoValue || moved.maxV[b] == kNoValue) continue;
        EXPECT_LE(std::abs(before.maxV[b] - moved.maxV[b]), 0.03 * swing) << "band " << b << ", end moved";
        ++compared;
      }
      ++cases;
      continue;
    }
    SCOPED_TRACE(testing::Message() << "rate " << s.rate << ", " << s.n << " frames, span " << base.points
                                    << " points, change " << change);
    for (int b = 1; b <= 3; ++b) {
      ASSERT_EQ(base.maxV[b] == kNoValue, moved.maxV[b] == kNoValue) << "band " << b;
      if (base.maxV[b] == kNoValue) continue;
      EXPECT_LE(std::abs(base.maxV[b] - moved.maxV[b]), 0.03 * swing) << "band " << b;
      EXPECT_LE(std::abs(base.meanV[b] - moved.meanV[b]), 0.03 * swing) << "band " << b << " mean";
      ++compared;
    }
    ++cases;
  }
  EXPECT_GT(compared, 40);
}

// "No value" is a rule of the record's length alone: a band has a value
// over every view of a record of VolumeBandLeastSeconds or more (a cycle
// of its lower edge: 1 s for bands 1 and 2, 1/30 s for band 3, at every
// rate) and over none of a shorter one; lengthening the record or widening
// the view never takes a value away.
TEST(BandBounds, NoValueOnlyBelowALeastRecord) {
  for (int band = 1; band <= 3; ++band) {
    for (const std::int32_t rate : kRates) {
      const double least = VolumeBandLeastSeconds(band, rate);
      EXPECT_NEAR(least, band == 3 ? 1.0 / 30.0 : 1.0, 1.0 / rate);
    }
  }
  EXPECT_EQ(VolumeBandLeastSeconds(0, 1000), 0.0);
  EXPECT_EQ(VolumeBandLeastSeconds(4, 1000), 0.0);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    Scene s;
    s.rate = kRates[trial % 5];
    const std::vector<Tone> tones = {{0.2 + 0.7 * unit(gen), 1000.0, 1.0},
                                     {1.5 + 25.0 * unit(gen), 3000.0 * unit(gen), 2.0},
                                     {35.0 + 150.0 * unit(gen), 2000.0 * unit(gen), 0.5}};
    bool had[4] = {};
    for (double seconds = 0.02; seconds <= 3.0; seconds *= 1.4) {
      s.n = static_cast<std::int32_t>(seconds * s.rate);
      if (s.n < 16) continue;
      const auto codes = Codes(s, tones);
      bool widened[4] = {};
      for (std::int32_t begin = s.n / 2; begin >= 1; begin = begin / 2) {
        s.viewBegin = begin;
        const Reading r = Read(s, codes);
        for (int b = 1; b <= 3; ++b) {
          const bool has = r.maxV[b] != kNoValue;
          EXPECT_EQ(has, RuleGivesValue(b, s, r)) << "band " << b << " at " << seconds << " s";
          // (A view of 16 frames or fewer has no spectrum at all.)
          if ((had[b] && begin == 1) || widened[b]) {
            EXPECT_TRUE(has) << "band " << b << " lost its value at " << seconds << " s";
          }
          widened[b] = widened[b] || has;
        }
        if (begin == 1) break;
      }
      s.viewBegin = 1;
      for (int b = 1; b <= 3; ++b) had[b] = had[b] || widened[b];
    }
    for (int b = 1; b <= 3; ++b) EXPECT_TRUE(had[b]) << "band " << b;
  }
}

// Readings from the field that went wrong (one unit a code): a steady
// 200.0 Hz or 200.2 Hz tone of 4,000 without marks is no shock (on band 3's
// top edge it is band 3's whole, 0.2 Hz above it in no band); 201 Hz with
// marks does not jump with 30 of 12.3 Hz or noise of 4 codes beside it;
// 30.25 Hz of 4,000 over 2 s at 10 kHz reads at most 4,000 in bands 2 and
// 3 together; a slow unit (1.39 Hz of 4,000 with 800 of 2.78 Hz) reads its
// middle band over a 2-s view and over 12 s, and nothing in the slow band;
// 0.4 Hz of 1,000 beside 12.3 Hz of 3,000 keeps band 2 within 3 % of 3,000,
// the view's end moved by 0.07 s or not.
TEST(BandBounds, CasesFromTheField) {
  for (const double hz : {200.0, 200.2}) {
    for (const std::int32_t rate : {2000, 10000, 25000}) {
      Scene s;
      s.rate = rate;
      s.n = 3 * rate;
      const Reading r = Read(s, Codes(s, {{hz, 4000.0, 0.4}}));
      ASSERT_NE(r.maxV[3], kNoValue);
      EXPECT_LE(r.maxV[3], 4040) << hz << " Hz at " << rate;
      // A steady tone goes whole to the band its frequency gives: on the edge band 3's, 0.2 Hz
      // above it (0.6 / T, far more than its frequency's precision) none.
      if (hz == 200.0)
        EXPECT_GT(r.maxV[3], 0.98 * 4000) << hz << " Hz at " << rate;
      else
        EXPECT_LT(r.maxV[3], 0.02 * 4000) << hz << " Hz at " << rate;
    }
  }
  {
    Scene s;
    s.rate = 10000;
    s.n = 40000;
    s.marks = MarksEvery(s.rate / 8.3, 17.0, s.n);
    const Tone tone{201.0, 4000.0, 0.9};
    const Reading plain = Read(s, Codes(s, {tone}));
    const Reading beside = Read(s, Codes(s, {tone, {12.3, 30.0, 0.1}}));
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 4.0);
    const Reading noisy = Read(s, Codes(s, {tone}, [&](std::int32_t) { return noise(gen); }));
    ASSERT_NE(plain.maxV[3], kNoValue);
    EXPECT_LE(plain.maxV[3], 4040);
    EXPECT_NEAR(beside.maxV[3], plain.maxV[3], 60);
    EXPECT_NEAR(noisy.maxV[3], plain.maxV[3], 60);
  }
  {
    Scene s;
    s.rate = 10000;
    s.n = 20000;
    const Reading r = Read(s, Codes(s, {{30.25, 4000.0, 0.2}}));
    ASSERT_NE(r.maxV[2], kNoValue);
    ASSERT_NE(r.maxV[3], kNoValue);
    EXPECT_LE(std::hypot(r.maxV[2], r.maxV[3]), 4040);
  }
  {
    Scene s;
    s.rate = 2000;
    s.n = 24000;
    const std::vector<Tone> unit = {{1.39, 4000.0, 0.0}, {2.78, 800.0, 1.0}};
    const auto codes = Codes(s, unit);
    s.viewEnd = 4000;
    const Reading two = Read(s, codes);
    ASSERT_NE(two.maxV[2], kNoValue);
    EXPECT_NEAR(two.maxV[2], ClosedSwing(unit, s, two), 0.03 * 4800.0);
    EXPECT_LT(two.maxV[1], 0.05 * 4800.0);
    s.viewEnd = 0;
    const Reading twelve = Read(s, codes);
    ASSERT_NE(twelve.maxV[2], kNoValue);
    EXPECT_NEAR(twelve.maxV[2], ClosedSwing(unit, s, twelve), 0.03 * 4800.0);
    EXPECT_LT(twelve.maxV[1], 0.05 * 4800.0);
  }
  {
    Scene s;
    s.rate = 5000;
    s.n = 5000 * 12;
    const auto codes = Codes(s, {{0.4, 1000.0, 0.3}, {12.3, 3000.0, 1.3}});
    for (double seconds = 1.9; seconds <= 12.0; seconds += 0.07) {
      s.viewEnd = static_cast<std::int32_t>(seconds * s.rate);
      const Reading r = Read(s, codes);
      ASSERT_NE(r.maxV[2], kNoValue);
      EXPECT_NEAR(r.maxV[2], 3000.0, 90.0) << seconds << " s";
      if (r.maxV[1] != kNoValue) {
        EXPECT_LE(r.maxV[1], 1000.0 * 1.03 + 0.012 * 3000.0) << seconds << " s";
      }
    }
  }
}

// Noise against the ideal band filter: white Gaussian noise (as good
// noise over the span as a circle as over a line), and Gaussian noise flat
// from 0 to 260 Hz (0.45 of the rate below 578 Hz) made periodic over the
// span (so that the ideal filter of the span as a circle has no jump at
// the wrap to spread), over spans of 0.5 to 1.5 s (band 3) or 5 to 15 s and
// at most 2^17 frames (bands 1 and 2 up to 10 kHz, band 3 up to 200 kHz).
// The reference is the ideal band of the span's own transform
// (IdealSwing, the test's own), read over the same frames as the band (the
// view is the span; the record around it repeats the noise). Bands 2 and 3 read within
// 10 % of the ideal's peak-to-peak (and one unit: the reading is
// truncated); band 1 is not held to it.
//
// Why 10 %: a band reads x + e, x the ideal band and e the noise through
// the difference of the two responses, which lies in the edges'
// transitions only. For a flat spectrum e's energy against x's is the
// integral of (response - ideal)^2 over the transitions over the band's
// width: 0.0557 of each transition's width for these low-passes (a
// straight fall would give 1/12), so eps = sigma_e / sigma_x is
// sqrt(0.0557 (0.6 + 6) / 29) = 11.3 % for band 2, sqrt(0.0557 (6 + 20) /
// 170) = 9.2 % for band 3 and sqrt(0.0557 x 0.6 / 1) = 18 % for band 1. A
// peak-to-peak moves by at most e's own, |pp(x + e) - pp(x)| <= pp(e), and
// pp(e) / pp(x) = eps x m_e / m_x, m = sqrt(2 ln n) the extreme of n
// independent values (2 x bandwidth x seconds read) in sigmas: e is
// narrow (6 Hz about 30 Hz for band 2; 20 and 6 Hz for band 3) and x wide
// (29 Hz, 170 Hz), so m_e / m_x is 0.78 over the 1 s band 2 reads at its
// least span and 0.84 over 15 s: about 9 % for band 2, under 9.2 % for
// band 3. Band 1 has eps 18 % and an e as wide as its own band, over a
// part read of one to a few of its cycles: 10 % does not bound it (in
// sweeps like this one it reads 0.65 to 1.3 of the ideal, a fifth of the
// spans more than 10 % off), so it is left out. Typically a band reads
// less: e's part along x is the integral of (1 - response) over the
// transitions' halves within the band over its width (0.091 of each
// transition's width: -2.1 % for band 2, -1.4 % for band 3), and the rest
// moves each extreme by about eps sigma_x, the peak-to-peak by about
// eps / (sqrt(2) m_x), 2 to 3 %. The ideal is read on a grid low by at
// most 0.12 %.
TEST(BandBounds, NoiseReadsWithinATenthOfTheIdealBand) {
  std::mt19937 gen(8811);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  constexpr double kSigma = 5000.0;
  int compared[4] = {};
  for (int trial = 0; trial < 24; ++trial) {
    Scene s;
    double seconds = 0.0;
    do {
      s.rate = kRates[gen() % 7];
      const int aimed = 1 + static_cast<int>(gen() % 3);
      seconds = (aimed == 3 ? 0.5 : 5.0) * (1.02 + 2.0 * unit(gen));
    } while (seconds * s.rate > (1 << 17));
    const bool marked = gen() % 2 == 0;
    const double period = s.rate / (1.0 + 9.0 * unit(gen));
    s.n = static_cast<std::int32_t>(seconds * s.rate + (marked ? 2.0 * period : 0.0)) + 16;
    if (marked) s.marks = MarksEvery(period, 1.0 + 0.9 * period * unit(gen), s.n);
    // The span the bands are read over, and noise of the chosen kind on it.
    Reading span = Read(s, std::vector<std::int16_t>(static_cast<std::size_t>(s.n) * 32, 0));
    const std::int64_t n = span.spanPoints;
    span.first = span.spanFirst;
    // The view is the span itself.
    s.viewBegin = static_cast<std::int32_t>(span.first);
    s.viewEnd = static_cast<std::int32_t>(span.first + n - 1);
    ASSERT_GT(n, 0);
    const bool white = gen() % 2 == 0;
    std::vector<double> noise(static_cast<std::size_t>(n));
    if (white) {
      for (double& v : noise) v = kSigma * normal(gen);
    } else {
      const double top = std::min(260.0, 0.45 * s.rate);
      std::vector<std::complex<double>> lines(static_cast<std::size_t>(n));
      for (std::int64_t k = 1; static_cast<double>(k) * s.rate <= top * n && k < (n + 1) / 2; ++k)
        lines[static_cast<std::size_t>(k)] = {normal(gen), normal(gen)};
      const auto rebuilt = Dft(lines, true);
      double sum = 0.0;
      for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = rebuilt[i].real();
        sum += noise[i] * noise[i];
      }
      const double scale = kSigma / std::sqrt(sum / static_cast<double>(n));
      for (double& v : noise) v *= scale;
    }
    const auto codes = Codes(s, {}, [&](std::int32_t f) {
      std::int64_t i = (f - span.first) % n;
      if (i < 0) i += n;
      return std::clamp(noise[static_cast<std::size_t>(i)], -32767.0, 32767.0);
    });
    const Reading r = Read(s, codes);
    ASSERT_EQ(r.points, n);
    std::vector<std::complex<double>> frames(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
      frames[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(span.first - 1 + i) * 32];
    const auto lines = Dft(frames, false);
    SCOPED_TRACE(testing::Message() << "rate " << s.rate << ", " << s.n << " frames, " << s.marks.size()
                                    << " marks, span " << n << " points, " << (white ? "white" : "0-260 Hz"));
    for (int b = 2; b <= 3; ++b) {
      if (r.maxV[b] == kNoValue) continue;
      const double ideal = IdealSwing(lines, b, s.rate, MarginOf(b, s.rate));
      EXPECT_NEAR(r.maxV[b], ideal, 0.1 * ideal + 1.0) << "band " << b;
      ++compared[b];
    }
  }
  EXPECT_GT(compared[2], 8);
  EXPECT_GT(compared[3], 20);
}
