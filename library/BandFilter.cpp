// The band filters of the volume field: windowed-sinc low-passes and their
// responses at the lines of a span.
#include "BandFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BandRooms.h"
#include "FftEngine.h"

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;

// True when the rate holds edge e's whole transition up to half the rate (at twice its end the
// response falls to its stop band at half the rate, its image rising from there).
bool Holds(int edge, double rate) { return kEdgeHz[edge] + 0.5 * kTransitionHz[edge] <= 0.5 * rate; }

// Half-length of edge e's impulse response in frames (not rounded).
double HalfLength(int edge, double rate) { return kHalfLengthTimesWidth / kTransitionHz[edge] * rate; }

// Edge e's impulse response h[0..reach] at `rate` (h[-n] = h[n]).
void Taps(int edge, double rate, std::int64_t reach, double* out) {
  const double fc = kEdgeHz[edge] / rate;  // cycles per frame
  const double half = HalfLength(edge, rate);
  const double norm = 1.0 / BesselI0(kKaiserBeta);
  for (std::int64_t n = 0; n <= reach; ++n) {
    const double u = static_cast<double>(n) / half;
    const double w = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - u * u))) * norm;
    const double sinc =
        n == 0 ? 2.0 * fc
               : std::sin(2.0 * kPi * fc * static_cast<double>(n)) / (kPi * static_cast<double>(n));
    out[n] = sinc * w;
  }
}

// The responses kept for the last span on this thread.
struct Kept {
  std::int64_t points = 0;
  double rate = 0.0;
  bool made[kBands] = {false, false, false};
  std::vector<double> lines[kBands];
  // Each band's response (its upper edge's less its lower edge's), made without the edges' own
  // lines where both are read from their finer transforms (fine[e], edge e's).
  bool bandMade[kBands] = {false, false, false};
  std::vector<double> band[kBands], fine[kBands];
  // Room for the transforms, kept for the next span (fresh pages cost more
  // than the transforms themselves).
  std::vector<double> re, im, fineRe, fineIm;
};
// The responses of the last spans on this thread, one a band's rate (a record's bands are read
// at three rates, each the same for every channel of the record), the last used first.
constexpr int kKeptSpans = kBands;
struct KeptSpans {
  Kept span[kKeptSpans];
  int order[kKeptSpans] = {0, 1, 2};  // most recently used first
};
KeptSpans& KeptOfThisThread() { return RoomOf<KeptSpans>(); }

// A low-pass's response sampled this many times finer than its 2 x reach + 1 taps ask is read
// between samples by the cubic through the four nearest: a step under 0.2 rad of its fastest term,
// an error under 1e-4 of the taps' sum of magnitudes.
constexpr std::int64_t kFineSampling = 16;

// Edge e's response at lines k = 0..count-1 of the circle of `points`,
// read from its transform over `fine` points (a power of two of at least
// kFineSampling x (2 x reach + 1)): line k lies at k x fine / points there.
// Edge e's transform over its finer points into re (the response, real and even; kept.fineIm
// the transform's other half).
bool FineTransform(Kept& kept, int e, std::int64_t reach, std::vector<double>& re) {
  const std::int64_t fine = static_cast<std::int64_t>(
      fft::CeilPowerOfTwo(static_cast<std::size_t>(kFineSampling * (2 * reach + 1))));
  std::vector<double>& im = kept.fineIm;
  try {
    re.assign(static_cast<std::size_t>(fine), 0.0);
    im.assign(static_cast<std::size_t>(fine), 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Taps(e, kept.rate, reach, re.data());
  for (std::int64_t n = 1; n <= reach; ++n)
    re[static_cast<std::size_t>(fine - n)] = re[static_cast<std::size_t>(n)];
  fft::Transform(re.data(), im.data(), static_cast<std::size_t>(fine), false);
  return true;
}

// The response at line k of the circle of `points` from its finer transform `re`.
double FineAt(const std::vector<double>& re, std::int64_t points, std::size_t k) {
  const auto fine = static_cast<std::int64_t>(re.size());
  // The response is real and even: sample j is sample |j| mod fine.
  auto at = [&](std::int64_t j) {
    j %= fine;
    if (j < 0) j += fine;
    return re[static_cast<std::size_t>(j)];
  };
  const double scale = static_cast<double>(fine) / static_cast<double>(points);
  const double u = static_cast<double>(k) * scale;
  const auto j = static_cast<std::int64_t>(std::floor(u));
  const double t = u - static_cast<double>(j);
  const double p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
  // Lagrange's cubic through samples j - 1 .. j + 2 at j + t.
  return -t * (t - 1.0) * (t - 2.0) / 6.0 * p0 + (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0 * p1 -
         (t + 1.0) * t * (t - 2.0) / 2.0 * p2 + (t + 1.0) * t * (t - 1.0) / 6.0 * p3;
}

bool FineLines(Kept& kept, int e, std::int64_t reach, std::size_t count) {
  if (!FineTransform(kept, e, reach, kept.fineRe)) return false;
  std::vector<double>& lines = kept.lines[e];
  for (std::size_t k = 0; k < count; ++k) lines[k] = FineAt(kept.fineRe, kept.points, k);
  return true;
}

// Edges a and b (b < 0: none) made in one transform of the circle of
// `points`: their responses are real and even, so a's lines come back in
// the real parts and b's in the imaginary ones.
bool MakeLines(Kept& kept, int a, int b) {
  const std::int64_t points = kept.points;
  const auto size = static_cast<std::size_t>(points);
  const std::size_t count = size / 2 + 1;
  // Whether edge e's response is read from a finer transform of its taps.
  auto fine = [&](int e) { return 2 * kFineSampling * (2 * EdgeReach(e, kept.rate) + 1) <= points; };
  bool exact = false;
  for (const int e : {a, b}) exact = exact || (e >= 0 && Holds(e, kept.rate) && !fine(e));
  try {
    if (exact) {
      kept.re.assign(size, 0.0);
      kept.im.assign(size, 0.0);
    }
    kept.lines[a].assign(count, 1.0);
    if (b >= 0) kept.lines[b].assign(count, 1.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A span much longer than a low-pass's taps reads its response from a
  // finer transform of the taps alone; a shorter one transforms them at
  // its own length, the response at its lines exactly.
  bool any = false;
  for (const int e : {a, b}) {
    if (e < 0 || !Holds(e, kept.rate)) continue;  // a low-pass the rate cannot hold passes all
    const std::int64_t reach = EdgeReach(e, kept.rate);
    if (2 * reach + 1 > points) return false;
    if (fine(e)) {
      if (!FineLines(kept, e, reach, count)) return false;
      continue;
    }
    double* taps = e == a ? kept.re.data() : kept.im.data();
    Taps(e, kept.rate, reach, taps);
    for (std::int64_t n = 1; n <= reach; ++n) taps[points - n] = taps[n];
    any = true;
  }
  if (any) {
    if (!fft::TransformAnyLength(kept.re.data(), kept.im.data(), size, false)) return false;
    for (const int e : {a, b}) {
      if (e < 0 || !Holds(e, kept.rate)) continue;
      if (fine(e)) continue;
      const double* from = e == a ? kept.re.data() : kept.im.data();
      std::memcpy(kept.lines[e].data(), from, count * sizeof(double));
    }
  }
  kept.made[a] = true;
  if (b >= 0) kept.made[b] = true;
  return true;
}

}  // namespace

// The modified Bessel function I0 by its power series (x up to a few tens).
double BesselI0(double x) {
  const double q = 0.25 * x * x;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 300 && term > 1e-17 * sum; ++k) {
    term *= q / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

std::int64_t EdgeReach(int edge, double rate) {
  if (!Holds(edge, rate)) return 0;
  return static_cast<std::int64_t>(std::floor(HalfLength(edge, rate)));
}

namespace {

// The kept span of `points` at `rate` (the one used least recently made it, unless one is of it).
Kept& SpanOf(std::int64_t points, double rate) {
  KeptSpans& spans = KeptOfThisThread();
  int at = kKeptSpans - 1;  // the one used least recently, unless one is of this span
  for (int i = 0; i < kKeptSpans; ++i) {
    const Kept& k = spans.span[spans.order[i]];
    if (k.points == points && k.rate == rate) {
      at = i;
      break;
    }
  }
  const int slot = spans.order[at];
  std::rotate(spans.order, spans.order + at, spans.order + at + 1);
  Kept& kept = spans.span[slot];
  if (kept.points != points || kept.rate != rate) {
    kept.points = points;
    kept.rate = rate;
    for (bool& m : kept.made) m = false;
    for (bool& m : kept.bandMade) m = false;
  }
  return kept;
}

// Whether edge e's response at a span of `points` is read from its finer transform.
bool ReadFine(int e, std::int64_t points, double rate) {
  return 2 * kFineSampling * (2 * EdgeReach(e, rate) + 1) <= points;
}

}  // namespace

const std::vector<double>* BandLines(int b, std::int64_t points, double rate) {
  if (b < 0 || b >= kBands || points < 2 || !(rate > 0.0)) return nullptr;
  Kept& kept = SpanOf(points, rate);
  std::vector<double>& out = kept.band[b];
  if (kept.bandMade[b]) return &out;
  const auto count = static_cast<std::size_t>(points) / 2 + 1;
  const int edges[2] = {b, b - 1};
  bool fine = true;
  for (const int e : edges)
    if (e >= 0 && Holds(e, rate) && !ReadFine(e, points, rate)) fine = false;
  if (!fine) {
    // A span short beside the taps: the edges' lines exactly, then their difference.
    const std::vector<double>* upper = LowPassLines(b, points, rate);
    const std::vector<double>* lower = b > 0 ? LowPassLines(b - 1, points, rate) : nullptr;
    if (upper == nullptr || (b > 0 && lower == nullptr)) return nullptr;
    try {
      out.resize(count);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    for (std::size_t k = 0; k < count; ++k) out[k] = b > 0 ? (*upper)[k] - (*lower)[k] : (*upper)[k];
    kept.bandMade[b] = true;
    return &out;
  }
  // Each edge's finer transform (an edge the rate cannot hold passes all: 1 at every line).
  for (const int e : edges)
    if (e >= 0 && Holds(e, rate) && !FineTransform(kept, e, EdgeReach(e, rate), kept.fine[e])) return nullptr;
  auto edgeAt = [&](int e, std::size_t k) { return Holds(e, rate) ? FineAt(kept.fine[e], points, k) : 1.0; };
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (std::size_t k = 0; k < count; ++k) out[k] = b > 0 ? edgeAt(b, k) - edgeAt(b - 1, k) : edgeAt(b, k);
  kept.bandMade[b] = true;
  return &out;
}

const std::vector<double>* LowPassLines(int edge, std::int64_t points, double rate) {
  if (edge < 0 || edge >= kBands || points < 2 || !(rate > 0.0)) return nullptr;
  Kept& kept = SpanOf(points, rate);
  if (!kept.made[edge]) {
    // The 30-Hz and 200-Hz edges go together (band 3 needs both), the 1-Hz
    // edge on its own.
    const bool made = edge == 0 ? MakeLines(kept, 0, -1) : MakeLines(kept, 1, 2);
    if (!made) {
      kept.points = 0;
      return nullptr;
    }
  }
  return &kept.lines[edge];
}

void ReleaseLowPassLines() { KeptOfThisThread() = KeptSpans{}; }

}  // namespace kelvora::bands
