// Steady components inside the band edges' transitions: found by the record's spectrum, fitted at
// their own frequencies over the whole record, kept when steady.
#include "BandTransitionTones.h"

#include <algorithm>
#include <cmath>

#include "BandRotation.h"
#include "BandTransitionFit.h"
#include "FftEngine.h"

namespace kelvora::bands {
namespace {

using namespace tonefit;

// Peaks inside a transition (the strongest) and beside it that one fit takes at most: inside, every
// peak of a crowd the record resolves (components 2 / T apart, the Hann weight's lobe) across the
// top edge's transition (20 Hz) on a record searched as a short one (under 6 s). A fit's step
// solves three equations a part (a cube of them): 72 parts, 209 equations.
constexpr std::size_t kMostInside = 64;
constexpr std::size_t kMostBeside = 8;
// A short record's fit leaving under this share of the power about a transition leaves a trace:
// its parts (amplitudes within 1 %) explain it.
constexpr double kResolvedTrace = 1e-3;
// A peak's power above the median of the spectrum's powers under the top band: a tone, not noise.
constexpr double kAboveFloor = 100.0;
// A peak under this share of the spectrum's strongest power (an amplitude of 3e-3 of its line) is
// left to the filters: what they would split of it is too little to count.
constexpr double kLeast = 1e-5;
// A peak under this share of the power of the strongest one within 8 / T is taken for its
// sidelobe (the Hann weight's first is 7e-4 of its line).
constexpr double kSidelobeShare = 2e-3;
// An amplitude under this share of the record's swing is rounding, not a component.
constexpr double kRounding = 1e-9;
// A component is steady when what is left of the record at its frequency over either half is
// under this share of its amplitude.
constexpr double kSteady = 0.015;
// A slow part found on a short record that takes less of it than a part of this share of the
// record's swing would is a trace of what the others leave, not a tone.
constexpr double kSlowTrace = 0.01;
// A part not steady that is there over each third of the record at least this share of its
// strongest third's (Throughout).
constexpr double kThroughout = 0.1;
// Parts not steady a transition reads again as two at most (the strongest first): each is a fit.
constexpr int kMostSplits = 4;
// A record shorter than this (s; the slow edge's low-pass reaches 2.25 s either way) is short: its
// spectrum is read between finer lines, kPadShort a line of 1 / T, and its slow edge's span reaches
// down to kLeastCycles of a cycle in the record (BandTransitionFit.h).
constexpr double kShortSeconds = 4.5;
constexpr std::int64_t kPadShort = 8;
// A record under kPursuedSeconds (the 5-s record included) of at most kMostPursued points is read
// as a short one between finer lines and searched for the parts its peaks merge (two components
// 1-3 / T apart); its slow edge stays as a long record's. (The search's cost grows with the
// points: the bound keeps a crowded record's first read as a short record's.)
constexpr double kPursuedSeconds = 13.0;
constexpr std::int64_t kMostPursued = std::int64_t{1} << 15;
// A rotation line fitted by itself with a peak this near it (parts of 1 / T) is given back to the
// record searched as a short one: a steady tone beside it that the record resolves from it (a
// closer one is read beside the line held at its frequency).
constexpr double kGivenBackNearest = 0.8;
constexpr double kGivenBackFarthest = 3.0;
// A steady part within kNearEdge / T of the slow edge's tolerance on a short record: the edge is
// searched again reaching kSlowReach times the peaks' margin (4 / T) beyond its span (the first
// search twice), to the unit's harmonics a few hertz up, whose pull on the parts beside the span
// moves the slow part's frequency by up to a few hundredths of 1 / T.
constexpr double kNearEdge = 0.05;
constexpr double kSlowReach = 3.0;


// The largest of what the fit leaves of x over the whole record. (The Hann weight's fit is loose
// at the record's ends, where two large parts that cancel in between may leave a burst for the
// filters.)
double LargestLeft(const std::vector<double>& x, double centre, double constant, const std::vector<Part>& parts) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<std::complex<double>> c, step, z(parts.size());
  for (const Part& p : parts) {
    c.emplace_back(p.a, -p.b);
    step.push_back(std::polar(1.0, p.w));
  }
  double sum = 0.0;
  for (std::int64_t j0 = 0; j0 < n; j0 += kBlock) {
    for (std::size_t k = 0; k < parts.size(); ++k) z[k] = std::polar(1.0, parts[k].w * (static_cast<double>(j0) - centre));
    for (std::int64_t j = j0; j < std::min(n, j0 + kBlock); ++j) {
      double v = x[static_cast<std::size_t>(j)] - constant;
      for (std::size_t k = 0; k < parts.size(); ++k) {
        v -= (c[k] * z[k]).real();
        z[k] *= step[k];
      }
      sum = std::max(sum, std::fabs(v));
    }
  }
  return sum;
}

// Whether each inside part is steady: what the fit leaves of x at its frequency over either half
// of the record (each under a Hann weight of its own) is under kSteady of its amplitude.
std::vector<bool> Steady(Room& room, const std::vector<double>& x, double centre, double constant,
                         const std::vector<Part>& parts) {
  const auto n = static_cast<std::int64_t>(x.size());
  Leave(room, x, centre, constant, parts);
  const std::vector<double>& r = room.r;
  std::vector<double> w;
  for (const Part& p : parts) w.push_back(p.w);
  std::vector<bool> out(parts.size(), true);
  const std::int64_t half = n / 2;
  std::vector<double>& weighted = room.half;
  weighted.resize(static_cast<std::size_t>(n - half));
  for (int h = 0; h < 2; ++h) {
    const std::int64_t from = h == 0 ? 0 : half, count = h == 0 ? half : n - half;
    Weighted(count, weighted.data(), [&](std::int64_t j) { return r[static_cast<std::size_t>(from + j)]; });
    std::vector<std::complex<double>> sums;
    Project(weighted.data(), count, centre - static_cast<double>(from), w, sums);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const double left = 2.0 * std::abs(sums[i]) / (0.5 * static_cast<double>(count));
      if (!(left <= kSteady * parts[i].Amplitude())) out[i] = false;
    }
  }
  return out;
}

// Whether the record holds something at w (radians a point) over its whole length: a sinusoid
// at w fitted beside a constant to its points over each third (by least squares under a Hann
// weight of the third's own), the weakest's amplitude at least kThroughout of the strongest's. A
// burst or a run-up does not (what the filters give it is its reading); components closer than
// the record resolves do, however they beat.
bool Throughout(const std::vector<double>& x, double w) {
  const auto n = static_cast<std::int64_t>(x.size());
  double weakest = 0.0, strongest = 0.0;
  for (int third = 0; third < 3; ++third) {
    const std::int64_t from = n * third / 3, count = n * (third + 1) / 3 - from;
    // The normal equations of 1, cos(w j), sin(w j) under the weight.
    double g[9] = {}, b[3] = {};
    const std::complex<double> by = std::polar(1.0, w);
    const double turn = 2.0 * kPi / static_cast<double>(count);
    std::complex<double> z = 1.0;
    for (std::int64_t j = 0; j < count; ++j) {
      if (j % kBlock == 0) z = std::polar(1.0, w * static_cast<double>(j));
      const double weight = 0.5 - 0.5 * std::cos(turn * (static_cast<double>(j) + 0.5));
      const double col[3] = {1.0, z.real(), z.imag()}, v = x[static_cast<std::size_t>(from + j)];
      for (int r = 0; r < 3; ++r) {
        b[r] += weight * col[r] * v;
        for (int q = 0; q < 3; ++q) g[r * 3 + q] += weight * col[r] * col[q];
      }
      z *= by;
    }
    std::vector<double> gv(g, g + 9), bv(b, b + 3);
    const double amplitude = Solve(gv, bv, 3) ? std::hypot(bv[1], bv[2]) : 0.0;
    weakest = third == 0 ? amplitude : std::min(weakest, amplitude);
    strongest = std::max(strongest, amplitude);
  }
  return strongest > 0.0 && weakest >= kThroughout * strongest;
}

// The frequency in [from, to] (radians a point) at which one more part fitted beside `parts` (at
// their frequencies) by weighted least squares takes the most of the record: where a slow tone
// lies, however little of a cycle the record holds (its spectrum's peak does not show it there, and
// Gauss-Newton steps from it wander where the record holds under a cycle). Trials `step` apart,
// then twice 1/8 as far apart about the best, never beyond [from, to]; the part is fitted at that
// frequency. False when the most lies at `to` (what is taken there is the lobe of a part above), at
// `from` (a curve of the record the others leave, which a part of so little of a cycle and the
// constant take in: no tone the record locates) or no trial fits.
bool SlowestPart(const Room& room, std::int64_t n, double centre, const Kernel& kernel,
                 const std::vector<Part>& parts, double from, double to, double step, Part* out) {
  const HeldScan held(room, n, centre, kernel, parts);
  double best = -1.0, at = from;
  std::vector<double> ws, taken;
  auto scan = [&](double lo, double hi, double by) {
    ws.clear();
    for (double w = lo; w <= hi + 1e-3 * by; w += by)
      if (w > 0.0 && w >= from) ws.push_back(w);
    held.Taken(ws, taken);
    for (std::size_t k = 0; k < ws.size(); ++k)
      if (taken[k] >= 0.0 && taken[k] > best) {
        best = taken[k];
        at = ws[k];
      }
  };
  scan(from, to, step);
  if (!(best >= 0.0) || at + step > to || at < from + 0.5 * step) return false;
  for (int pass = 0; pass < 2; ++pass) {
    const double centreAt = at;
    scan(std::max(centreAt - step, from), std::min(centreAt + step, to), step / 8.0);
    step /= 8.0;
  }
  *out = Part{};
  if (!held.Moved(at, out)) return false;
  out->free = false;
  out->start = out->w;
  return true;
}

// Part i of `parts` held at a rotation line's frequency wl, and one more part beside it: a tone
// closer to the line than a peak of the record's spectrum shows (it shows one peak between them).
// The other's frequency is the one (kNearest-1 / T from the line, on either side) at which it takes
// the most of the record beside the parts as they are, trials 1/16 / T apart then twice 8 times
// finer; then it is fitted free (or, where it would meet the line, held there; where another free
// part would meet a line, every part held, each then within the record, whose swing is 2 `level`).
// False when no trial fits.
bool BesideLine(const Room& room, std::int64_t n, double centre, const Kernel& kernel, std::vector<Part>& parts,
                std::size_t i, double wl, double level, double* constant, double* taken = nullptr) {
  const double theta = kernel.Theta();
  parts[i].w = parts[i].start = wl;
  parts[i].free = false;
  const HeldScan held(room, n, centre, kernel, parts);
  double best = -1.0, at = 0.0;
  std::vector<double> ws, takes;
  auto scan = [&](double lo, double hi, double by) {
    ws.clear();
    for (double w = lo; w <= hi + 1e-3 * by; w += by) {
      if (!(w > 0.0) || !(w < kPi) || std::fabs(w - wl) < kNearest * theta || std::fabs(w - wl) > theta) continue;
      bool clash = false;
      for (const Part& q : parts) clash = clash || std::fabs(q.w - w) < kNearest * theta;
      if (!clash) ws.push_back(w);
    }
    held.Taken(ws, takes);
    for (std::size_t k = 0; k < ws.size(); ++k)
      if (takes[k] >= 0.0 && takes[k] > best) {
        best = takes[k];
        at = ws[k];
      }
  };
  double step = theta / 16.0;
  scan(wl - theta, wl + theta, step);
  if (!(best >= 0.0)) return false;
  for (int pass = 0; pass < 2; ++pass) {
    const double around = at;
    scan(around - step, around + step, step / 8.0);
    step /= 8.0;
  }
  Part other;
  other.w = other.start = at;
  other.free = false;
  parts.push_back(other);
  // Then the other fitted free (or, where it would meet the line, held where it was found).
  std::vector<Part> fitted = parts;
  fitted.back().free = true;
  if (Fit(room, n, centre, kernel, fitted, constant, taken)) {
    parts = std::move(fitted);
    return true;
  }
  if (Fit(room, n, centre, kernel, parts, constant, taken)) return true;
  // A free part beside them that the steps take onto a line: every part held where it is. Held
  // so, free parts a fraction of 1 / T apart (what a joint fit left of a crowd of lines about an
  // edge) may take amplitudes far beyond the record that cancel between them, each steady and
  // the sum the record's, read into the bands on either side of the edge (parts of 5-15 codes
  // became 400-640 beside 190-210-Hz lines 1.04 Hz apart on 1.8 s): then there is no reading.
  for (Part& p : parts) p.free = false;
  return Fit(room, n, centre, kernel, parts, constant, taken) &&
         std::all_of(parts.begin(), parts.end(), [&](const Part& p) { return WithinRecord(p, n, centre, level); });
}

// A spectral peak: its frequency (Hz) and power.
struct Peak {
  double hz = 0.0, power = 0.0;
};

}  // namespace

void TransitionTones::AddTo(int band, double first, double step, double sign, std::vector<double>& y) const {
  const auto count = static_cast<std::int64_t>(y.size());
  for (const TransitionTone& t : tones) {
    if (band >= 0 && t.band != band) continue;
    const double w = 2.0 * kPi * t.hz / rate;
    const std::complex<double> c = sign * t.c, turn = std::polar(1.0, w * step);
    for (std::int64_t j0 = 0; j0 < count; j0 += kBlock) {
      std::complex<double> z =
          std::polar(1.0, w * (first + static_cast<double>(j0) * step - centre));
      for (std::int64_t j = j0; j < std::min(count, j0 + kBlock); ++j) {
        y[static_cast<std::size_t>(j)] += (c * z).real();
        z *= turn;
      }
    }
  }
}

namespace {

// One edge's reading: the steady components it keeps and the bands it leaves unresolved.
struct EdgeRead {
  std::vector<TransitionTone> tones;
  bool unresolved[kBands] = {false, false, false};
};
struct Reading {
  EdgeRead edge[kBands];
  // The rotation's lines (indices into lineHz) inside each edge's span with a peak 0.8-3 / T beside
  // them, on a record searched as a short one.
  std::vector<std::size_t> beside[kBands];
};

// The steady components of x in every edge's transition (`only`: that edge's alone, -1 every one).
Reading ReadEdges(const std::vector<double>& x, const std::vector<double>* whole, double rate,
                  const std::vector<double>& lineHz, const std::vector<double>& besideHz, int only) {
  Reading read;
  const auto n = static_cast<std::int64_t>(x.size());
  const double centre = 0.5 * static_cast<double>(n - 1);
  if (n < 64 || !(rate > 0.0)) return read;
  const double resolution = rate / static_cast<double>(n);  // 1 / T (Hz)
  Room& room = RoomOfThisThread();
  const std::vector<double>* before = whole != nullptr && whole->size() == x.size() ? whole : nullptr;
  const std::vector<double>& seen = before != nullptr ? *before : x;
  const auto [least, most] = std::minmax_element(seen.begin(), seen.end());
  const double level = 0.5 * (*most - *least);
  // Half the swing of what is fitted itself (the rest, where the rotation's lines were taken out).
  const auto [restLeast, restMost] = std::minmax_element(x.begin(), x.end());
  const double rest = 0.5 * (*restMost - *restLeast);
  // A record that stays at one value holds no tone: what its transform shows is rounding.
  if (!(level > 0.0)) return read;
  room.u.resize(static_cast<std::size_t>(n));
  // A short record (under the slow edge's whole filter) and one searched as it is are transformed
  // padded to kPadShort times their length: their peaks lie within a line of 1 / T, and two
  // components 2 / T apart show as two only between finer lines.
  const bool shortRecord = static_cast<double>(n) < kShortSeconds * rate;
  const bool pursued =
      shortRecord || (static_cast<double>(n) < kPursuedSeconds * rate && n <= kMostPursued);
  const auto points = static_cast<std::int64_t>(fft::CeilPowerOfTwo(
      static_cast<std::size_t>(std::max<std::int64_t>(n * (pursued ? kPadShort : 1), 4))));
  const std::int64_t halfPoints = points / 2;
  const double binHz = rate / static_cast<double>(points);
  const auto binAt = [&](double hz) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(hz / binHz)), 0, halfPoints - 1);
  };
  const double beside = 8.0 * resolution;  // Hz: a peak's sidelobes are looked for within it
  // The edges' searched spans: the transition widened by 1 / T (a cycle in the record at least),
  // and 4 / T on either side of it for the peaks fitted beside.
  double spanLo[kBands], spanHi[kBands];
  const double margin = 4.0 * resolution;
  for (int e = 0; e < kBands; ++e) {
    spanLo[e] = kEdgeHz[e] - 0.5 * kTransitionHz[e] - resolution;
    spanHi[e] = std::min(kEdgeHz[e] + 0.5 * kTransitionHz[e] + resolution, 0.5 * rate);
    // On a short record the slow edge's span reaches down to a fraction of a cycle in the record:
    // the prediction that extends it carries a slow tone (a rope) on poorly over the filter's reach,
    // and what it misses the band above takes.
    if (e == 0) spanLo[e] = shortRecord ? kLeastCycles * resolution : std::max(spanLo[e], resolution);
  }
  std::vector<Peak> found[kBands][2];  // inside, beside
  double noise = 0.0;                  // the median power of x's spectrum (the floor below)
  // The peaks of the Hann-weighted spectrum of `src`; of those off the rotation's lines only
  // when `offLines`.
  auto look = [&](const std::vector<double>& src, bool offLines) {
    Weighted(n, room.u.data(), [&](std::int64_t j) { return src[static_cast<std::size_t>(j)]; });
    room.re.assign(static_cast<std::size_t>(halfPoints), 0.0);
    room.im.assign(static_cast<std::size_t>(halfPoints), 0.0);
    for (std::int64_t j = 0; j < n; ++j)
      ((j & 1) == 0 ? room.re : room.im)[static_cast<std::size_t>(j / 2)] = room.u[static_cast<std::size_t>(j)];
    const auto length = static_cast<std::size_t>(points);
    fft::RealForwardStart(room.re.data(), room.im.data(), length, points >= (std::int64_t{1} << 18));
    fft::RealForwardSplit(room.re.data(), room.im.data(), length, 1, fft::RealSplitEnd(length));
    std::vector<double>& power = room.re;
    for (std::int64_t k = 0; k < halfPoints; ++k) {
      const auto i = static_cast<std::size_t>(k);
      power[i] = power[i] * power[i] + room.im[i] * room.im[i];
    }
    double strongestOfAll = 0.0;
    for (std::int64_t k = 1; k < halfPoints; ++k)
      strongestOfAll = std::max(strongestOfAll, power[static_cast<std::size_t>(k)]);
    // The floor: the median power under the top band's transition's end.
    const std::int64_t topBin = binAt(std::min(0.5 * rate, 215.0));
    std::vector<double>& sorted = room.im;
    sorted.assign(power.begin(), power.begin() + topBin + 1);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double floor = sorted[sorted.size() / 2];
    if (!offLines) noise = floor;
    // A peak of an amplitude under kRounding of the record's swing is what the sums' rounding
    // leaves (a quiet record's lines taken out), not a tone: its Hann-weighted power is
    // (A n / 4)^2 for amplitude A.
    const double roundingAmplitude = kRounding * level * static_cast<double>(n) / 4.0;
    const double roundingPower = roundingAmplitude * roundingAmplitude;
    for (int e = 0; e < kBands; ++e) {
      // An edge below half the rate: where the rate holds its transition the filters split a tone
      // in it, and where it does not they pass it to the band below, beyond its edge or not.
      if (!(kEdgeHz[e] < 0.5 * rate)) continue;
      const double lo = spanLo[e], hi = spanHi[e];
      for (std::int64_t k = std::max<std::int64_t>(binAt(lo - margin), 1);
           k <= std::min(binAt(hi + margin) + 1, halfPoints - 2); ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double p = power[i];
        if (!(p > power[i - 1] && p >= power[i + 1] && p > kAboveFloor * floor && p > kLeast * strongestOfAll &&
              p > roundingPower))
          continue;
        // Not a sidelobe of a stronger line near it.
        double strongest = 0.0;
        for (std::int64_t q = binAt(k * binHz - beside); q <= binAt(k * binHz + beside); ++q)
          strongest = std::max(strongest, power[static_cast<std::size_t>(q)]);
        if (p < kSidelobeShare * strongest) continue;
        // The peak's place between lines: the parabola through the logarithms of its three.
        const double l0 = std::log(power[i - 1]), l1 = std::log(p), l2 = std::log(power[i + 1]);
        const double curve = l0 - 2.0 * l1 + l2;
        const double delta = curve < 0.0 ? std::clamp(0.5 * (l0 - l2) / curve, -0.5, 0.5) : 0.0;
        const Peak peak{(static_cast<double>(k) + delta) * binHz, p};
        if (peak.hz < lo - margin || peak.hz > hi + margin || peak.hz <= std::min(lo, 0.5 * resolution)) continue;
        bool onLine = false;
        for (const double hz : lineHz) onLine = onLine || std::fabs(peak.hz - hz) < 0.25 * resolution;
        if (offLines && onLine) continue;
        found[e][peak.hz >= lo && peak.hz <= hi ? 0 : 1].push_back(peak);
      }
    }
  };
  // What is left once the rotation's lines are out, and the record before (a tone beside a line
  // may have gone into the line's fit).
  look(x, false);
  if (before != nullptr) look(*before, true);
  // The parts the rotation's fit found beside its lines, first among their span's peaks.
  for (const double hz : besideHz)
    for (int e = 0; e < kBands; ++e) {
      if (!(kEdgeHz[e] < 0.5 * rate) || hz < spanLo[e] || hz > spanHi[e]) continue;
      double strongest = 0.0;
      for (const Peak& p : found[e][0]) strongest = std::max(strongest, p.power);
      found[e][0].push_back(Peak{hz, 2.0 * strongest + 1.0});
    }
  // A rotation line inside a transition with a peak 0.8-3 / T beside it (a steady tone the record
  // resolves from it; a closer one is read beside the line held at its frequency).
  if (pursued)
    for (std::size_t k = 0; k < lineHz.size(); ++k)
      for (int e = 0; e < kBands; ++e) {
        const double hz = lineHz[k];
        if (!(kEdgeHz[e] < 0.5 * rate) || hz < spanLo[e] || hz > spanHi[e]) continue;
        bool beside = false;
        for (const Peak& p : found[e][0]) {
          const double apart = std::fabs(p.hz - hz);
          beside = beside || (apart >= kGivenBackNearest * resolution && apart <= kGivenBackFarthest * resolution);
        }
        if (beside) read.beside[e].push_back(k);
      }
  bool timed = false;  // u = w x and v = w s x made (for the first fit)
  const Kernel kernel(n);
  const double theta = kernel.Theta();

  for (int e = 0; e < kBands; ++e) {
    const double lo = spanLo[e], hi = spanHi[e];
    if (only >= 0 && e != only) continue;
    std::vector<Peak>& inside = found[e][0];
    std::vector<Peak>& besides = found[e][1];
    // A short record's slow edge is fitted even without a peak there: a slow tone's lies at 0.
    const bool slow = e == 0 && shortRecord && static_cast<double>(n) >= rate / kEdgeHz[0];
    if (inside.empty() && !slow) continue;
    if (!timed) {
      Weighted(n, room.u.data(), [&](std::int64_t j) { return x[static_cast<std::size_t>(j)]; });
      room.v.resize(static_cast<std::size_t>(n));
      for (std::int64_t j = 0; j < n; ++j)
        room.v[static_cast<std::size_t>(j)] =
            room.u[static_cast<std::size_t>(j)] * (static_cast<double>(j) - centre);
      timed = true;
    }
    auto stronger = [](const Peak& a, const Peak& b) { return a.power > b.power; };
    std::sort(inside.begin(), inside.end(), stronger);
    std::sort(besides.begin(), besides.end(), stronger);
    if (inside.size() > kMostInside) inside.resize(kMostInside);
    if (besides.size() > kMostBeside) besides.resize(kMostBeside);
    std::vector<Part> parts;
    // The rotation's lines near a peak, at their own frequencies; a peak on one is read as it.
    for (const double hz : lineHz) {
      if (hz < lo || hz > hi) continue;
      bool near = false;
      for (const Peak& p : inside) near = near || std::fabs(p.hz - hz) < 2.0 * resolution;
      if (!near) continue;
      Part part;
      part.w = part.start = 2.0 * kPi * hz / rate;
      parts.push_back(part);
    }
    const std::size_t lines = parts.size();
    auto add = [&](const std::vector<Peak>& peaks, bool in) {
      for (const Peak& p : peaks) {
        const double w = 2.0 * kPi * p.hz / rate;
        bool taken = false;
        for (std::size_t i = 0; i < parts.size(); ++i)
          taken = taken || std::fabs(parts[i].w - w) < (i < lines ? 0.25 : 0.5) * theta;
        if (taken) continue;
        Part part;
        part.w = part.start = w;
        part.inside = in;
        parts.push_back(part);
      }
    };
    add(inside, true);
    add(besides, false);
    double slowW = -1.0;  // the slow part's frequency (radians a point), where one is fitted
    if (slow) {
      // Below the transition only the frequency that takes the most of the record is fitted, from
      // there: the peaks a tone of under a cycle or two shows lie well off it.
      // A part the rotation's fit found there (beside its lines) is that frequency.
      const double below = 2.0 * kPi * (kEdgeHz[0] - 0.5 * kTransitionHz[0]) / rate;
      bool known = false;
      for (std::size_t i = parts.size(); i-- > lines;) {
        bool beside = false;
        for (const double hz : besideHz) beside = beside || parts[i].w == 2.0 * kPi * hz / rate;
        known = known || (beside && parts[i].w < below);
        if (parts[i].w < below && !beside) parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
      }
      // Such a tone lies anywhere up to the span's top: its peak, pulled down by its image at the
      // negative frequency, shows below the transition for a tone inside it (a rope of 0.81 Hz on
      // 1.8 s peaks at 0.69 Hz). The trials reach up to 1 / T below the lowest peak kept inside
      // (its lobe is not taken for a tone), or to the span's top where none is.
      double to = 2.0 * kPi * hi / rate;
      for (std::size_t i = lines; i < parts.size(); ++i)
        if (parts[i].inside) to = std::min(to, std::max(below, parts[i].w - theta));
      Part part;
      // A part larger than the record allows is no tone of it (WithinRecord): under a cycle, a
      // constant and a sinusoid far larger than the record cancel into a curve of it.
      if (!known && SlowestPart(room, n, centre, kernel, parts, kLeastCycles * theta, to, theta / 16.0, &part) &&
          WithinRecord(part, n, centre, level)) {
        slowW = part.w;
        parts.push_back(part);  // at the frequency found: not moved by the fit
      }
      if (parts.empty()) continue;
    }
    double constant = 0.0;
    std::vector<Part> fitted = parts;
    // A fit that fails drops its weakest free peak and tries again.
    bool ok = Fit(room, n, centre, kernel, fitted, &constant);
    // A rotation line already taken out may leave too little at its frequency for a free step:
    // the peaks are fitted without the lines before one of them is dropped.
    if (!ok && lines > 0 && parts.size() > lines) {
      std::vector<Part> peaks(parts.begin() + static_cast<std::ptrdiff_t>(lines), parts.end());
      fitted = peaks;
      ok = Fit(room, n, centre, kernel, fitted, &constant);
      if (ok) parts = std::move(peaks);
    }
    while (!ok) {
      std::size_t weakest = parts.size();
      for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].free) {
          weakest = i;  // the peaks are in falling power, the besides after
        }
      if (weakest == parts.size()) break;
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(weakest));
      fitted = parts;
      ok = !parts.empty() && Fit(room, n, centre, kernel, fitted, &constant);
      // The peaks left are fitted without the lines too before the next is dropped: a line taken
      // out leaves too little beside the strongest peak as well.
      if (!ok && lines > 0 && parts.size() > lines) {
        std::vector<Part> peaks(parts.begin() + static_cast<std::ptrdiff_t>(lines), parts.end());
        fitted = peaks;
        ok = Fit(room, n, centre, kernel, fitted, &constant);
        if (ok) parts = std::move(peaks);
      }
      if (parts.empty()) break;
    }
    // The slow part is held where it took the most beside the others at their peaks; fitted
    // with them moved to their own frequencies it may grow far beyond the record's swing, it and
    // the constant cancelling into a curve of the record (beside a line of a cycle and a half
    // whose peak lay off it): then it is no tone (WithinRecord), and the others are fitted without it.
    const auto slowPart = [&](const Part& p) { return slowW > 0.0 && !p.free && p.w == slowW; };
    if (ok && std::any_of(fitted.begin(), fitted.end(),
                          [&](const Part& p) { return slowPart(p) && !WithinRecord(p, n, centre, level); })) {
      parts.erase(std::remove_if(parts.begin(), parts.end(), slowPart), parts.end());
      fitted = parts;
      ok = !parts.empty() && Fit(room, n, centre, kernel, fitted, &constant);
    }
    // Nor is one that takes no more of the record than a trace would (a part of kSlowTrace of the
    // record's swing, whose Hann-weighted power is its amplitude squared n / 4): beside lines fitted
    // from their peaks, a slow part found takes what the peaks' offsets leave, and fitted with them
    // it pulls them off their frequencies (a unit of 1.7 revolutions on 1.2 s and a part of 0.49 Hz
    // and 270 codes beside its lines, which without it read within 1e-4 of their frequencies).
    if (ok && std::any_of(fitted.begin(), fitted.end(), slowPart)) {
      std::vector<Part> with = parts, without = parts;
      without.erase(std::remove_if(without.begin(), without.end(), slowPart), without.end());
      double withConstant = 0.0, withTaken = 0.0, withoutConstant = 0.0, withoutTaken = 0.0;
      const double trace = kSlowTrace * level;
      if (!without.empty() && Fit(room, n, centre, kernel, with, &withConstant, &withTaken) &&
          Fit(room, n, centre, kernel, without, &withoutConstant, &withoutTaken) &&
          withTaken - withoutTaken < trace * trace * static_cast<double>(n) / 4.0) {
        parts.erase(std::remove_if(parts.begin(), parts.end(), slowPart), parts.end());
        fitted = std::move(without);
        constant = withoutConstant;
      }
    }
    // A slow part below the transition was found beside the others at their peaks, which a tone of
    // a cycle or so shows off its frequency (pulled down by its image): what they leave there is a
    // curve of the record, which the slow part and the constant take in. Where the others fitted
    // without it, at their own frequencies, leave a trace only about the edge, they are what the
    // record holds there. (Inside the transition the slow part is a rope the peaks showed as one
    // with a line beside it; without it the others straddle it.)
    const double foot = 2.0 * kPi * (kEdgeHz[0] - 0.5 * kTransitionHz[0]) / rate;
    if (ok && slowW > 0.0 && slowW < foot && shortRecord &&
        std::any_of(parts.begin(), parts.end(), slowPart)) {
      std::vector<Part> bare;
      for (const Part& p : parts)
        if (!slowPart(p)) bare.push_back(p);
      double bareConstant = 0.0;
      const double edgeFrom = std::min(lo, 0.5 * resolution), edgeTo = hi + margin;
      if (!bare.empty() && Fit(room, n, centre, kernel, bare, &bareConstant) &&
          LeftPower(room, x, points, rate, centre, bareConstant, bare, edgeFrom, edgeTo) <
              kResolvedTrace * LeftPower(room, x, points, rate, centre, 0.0, {}, edgeFrom, edgeTo)) {
        parts.erase(std::remove_if(parts.begin(), parts.end(), slowPart), parts.end());
        fitted = std::move(bare);
        constant = bareConstant;
      }
    }
    if (!ok) continue;
    if (pursued) {
      const std::vector<Part> unsought = fitted;
      const double unsoughtConstant = constant;
      // The search over `reach` beyond the span (Hz) either side.
      const auto search = [&](double reach) {
        std::vector<double> lineW;
        for (const double hz : lineHz)
          if (hz >= lo - 2.0 * margin && hz <= hi + 2.0 * margin) lineW.push_back(2.0 * kPi * hz / rate);
        const double from = std::max(lo - reach, std::min(lo, 0.5 * resolution)), to = hi + reach;
        // The search from the fit as it is, and from it thinned to the parts the record resolves
        // (those closer than 0.9 / T to another dropped: a tone and what a line's joint fit left
        // beside it, read as parts between them): the one that leaves less kept, or the thinned
        // one where both leave a trace only.
        std::vector<Part> thin;
        for (std::size_t i = 0; i < fitted.size(); ++i) {
          bool close = false;
          for (std::size_t k = 0; k < fitted.size(); ++k)
            close = close || (k != i && std::fabs(fitted[k].w - fitted[i].w) < 0.9 * theta);
          if (!close) thin.push_back(fitted[i]);
        }
        for (Part& p : thin) p.start = p.w;
        const bool thinned = thin.size() < fitted.size();
        const double left = Pursue(room, x, points, rate, centre, kernel, from, to, lo, hi, level,
                                   kAboveFloor * noise, lineW, fitted, &constant);
        double thinConstant = 0.0;
        if (thinned && Fit(room, n, centre, kernel, thin, &thinConstant)) {
          const double thinLeft = Pursue(room, x, points, rate, centre, kernel, from, to, lo, hi, level,
                                         kAboveFloor * noise, lineW, thin, &thinConstant);
          // Where both leave a trace only, the parts the record resolves are its reading.
          const double trace = kResolvedTrace * LeftPower(room, x, points, rate, centre, 0.0, {}, from, to);
          if (thinLeft < left || (thinLeft < trace && left < trace)) {
            fitted = std::move(thin);
            constant = thinConstant;
          }
        }
        std::vector<Part> even = fitted;
        for (Part& p : even) p.start = p.w;
        double evenConstant = constant;
        // The evenly weighted fit takes in more of what lies beside the parts (its weight's lobes fall
        // slowly: a crowd beyond them): where the Hann-weighted parts leave a trace only about the
        // transition and the evenly weighted ones more, the former are what the record holds there.
        bool polished = Polish(x, centre, theta, level, even, &evenConstant);
        if (polished) {
          const double around = kResolvedTrace * LeftPower(room, x, points, rate, centre, 0.0, {}, from, to);
          polished = !(LeftPower(room, x, points, rate, centre, constant, fitted, from, to) < around &&
                       !(LeftPower(room, x, points, rate, centre, evenConstant, even, from, to) < around));
        }
        if (polished) {
          for (Part& p : even) p.inside = p.w >= 2.0 * kPi * lo / rate && p.w <= 2.0 * kPi * hi / rate;
          fitted = std::move(even);
          constant = evenConstant;
        }
        // The slow edge's filters reach past both ends of a short record, and the prediction that
        // extends it carries on a line beside their transition poorly (what it misses band 1 takes):
        // where the parts leave a trace only (they are what the record holds there), every steady
        // one goes whole to its band.
        // What the record holds there is read over the span and the peaks beside it (4 / T either
        // side): farther on, a line the fit does not take (a harmonic above them) reaches in by its
        // lobe alone, which is no sign that the parts misread the record about the edge.
        const double about = std::min(to, hi + margin);
        if (e == 0 && shortRecord &&
            LeftPower(room, x, points, rate, centre, constant, fitted, from, about) <
                kResolvedTrace * LeftPower(room, x, points, rate, centre, 0.0, {}, from, about))
          for (Part& p : fitted) p.inside = true;
      };
      search(2.0 * margin);
      // A steady part this near the slow edge's tolerance on a short record rests on a few
      // thousandths of 1 / T: a harmonic the search does not take pulls the parts beside the span,
      // and they it (a first line 3e-4 Hz above 1 Hz read 3.6e-4 Hz low on 1.8 s, across the
      // tolerance, its fifth to seventh harmonics 4-10 / T above the span left out). The edge is
      // searched again from the fit as it was, reaching farther up.
      const double edgeW = 2.0 * kPi * kEdgeHz[0] * (1.0 + kEdgeTolerance) / rate;
      bool onEdge = false;
      for (const Part& p : fitted)
        onEdge = onEdge || (p.inside && std::fabs(p.w - edgeW) < kNearEdge * theta);
      if (e == 0 && shortRecord && onEdge) {
        fitted = unsought;
        constant = unsoughtConstant;
        search(kSlowReach * margin);
      }
    }
    std::vector<bool> steady = Steady(room, x, centre, constant, fitted);
    // Parts within 1 / T of a rotation line may be the line and a tone closer to it than the
    // record resolves, fitted as two parts wider apart than they are (each steady enough, their sum
    // not the record's): the line held at its own frequency and one part beside it is read too,
    // and kept where it takes more of the record, both steady. A part not steady is so read up to
    // 1.5 / T from the line: what the lines' joint fit left of a tone closer to it than the record
    // resolves lies about 1 / T off (a rope 0.05 / T from a slow unit's first line left one 1.03 / T
    // below it, which the filters split).
    for (const double hz : lineHz) {
      if (hz < lo || hz > hi) continue;
      const double wl = 2.0 * kPi * hz / rate;
      std::size_t nearest = fitted.size();
      for (std::size_t i = 0; i < fitted.size(); ++i)
        if (fitted[i].inside && fitted[i].free &&
            std::fabs(fitted[i].w - wl) < (steady[i] ? 1.0 : 1.5) * theta &&
            (nearest == fitted.size() || std::fabs(fitted[i].w - wl) < std::fabs(fitted[nearest].w - wl)))
          nearest = i;
      if (nearest == fitted.size()) continue;
      std::vector<Part> held;
      std::size_t at = 0;
      for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (i != nearest && fitted[i].inside && fitted[i].free && std::fabs(fitted[i].w - wl) < theta) continue;
        if (i == nearest) at = held.size();
        held.push_back(fitted[i]);
      }
      // The other rotation lines within 8 / T of it (farther, a line leaks under 6.3e-4 of itself
      // into a Hann-weighted sum) held at their own frequencies too, each standing for the free
      // parts within half of 1 / T of it (what their joint fit left there).
      for (const double other : lineHz) {
        const double wo = 2.0 * kPi * other / rate;
        if (other == hz || !(std::fabs(other - hz) < beside)) continue;
        for (std::size_t i = held.size(); i-- > 0;)
          if (i != at && held[i].free && std::fabs(held[i].w - wo) < 0.5 * theta) {
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < at) --at;
          }
        bool clash = false;
        for (const Part& q : held) clash = clash || std::fabs(q.w - wo) < kNearest * theta;
        if (clash) continue;
        Part line;
        line.w = line.start = wo;
        line.free = false;
        line.line = true;
        line.inside = wo >= 2.0 * kPi * lo / rate && wo <= 2.0 * kPi * hi / rate;
        held.push_back(line);
      }
      std::vector<Part> now = fitted;
      for (Part& p : now) p.free = false;
      double nowConstant = 0.0, nowTaken = 0.0, heldConstant = 0.0, heldTaken = 0.0;
      if (!Fit(room, n, centre, kernel, now, &nowConstant, &nowTaken)) continue;
      // Where the free parts about the line lie in more than the line's band, the record cannot
      // tell them apart from it: a reading with the line where the marks put it that leaves no
      // larger sample anywhere is kept though it takes a little less.
      bool splits = false;
      for (const Part& p : fitted)
        splits = splits || (p.inside && p.free && std::fabs(p.w - wl) < theta &&
                            BandOfLine(p.w * rate / (2.0 * kPi)) != BandOfLine(hz));
      if (!BesideLine(room, n, centre, kernel, held, at, wl, rest, &heldConstant, &heldTaken) ||
          !(heldTaken > nowTaken || splits) ||
          !(LargestLeft(x, centre, heldConstant, held) < LargestLeft(x, centre, nowConstant, now)))
        continue;
      const std::vector<bool> heldSteady = Steady(room, x, centre, heldConstant, held);
      if (!heldSteady[at] || !heldSteady.back()) continue;
      fitted = std::move(held);
      steady = heldSteady;
      constant = heldConstant;
    }
    // A part under 2 % of the fit's largest or 1 % of the record's swing is a trace: what
    // the filters split of it is too little to count.
    double trace = 0.01 * level;
    for (const Part& p : fitted) trace = std::max(trace, 0.02 * p.Amplitude());
    // A part that is not steady may be two closer than a peak shows (a beat over the record):
    // read as two, kept as two when both are then steady.
    int splits = 0;
    for (std::size_t i = 0; i < fitted.size() && splits < kMostSplits; ++i) {
      if (steady[i] || !fitted[i].inside || fitted[i].Amplitude() < trace) continue;
      ++splits;
      // Within 1 / T of a rotation line (marks give its frequency) it is that line and a tone
      // beside it: the line held at its own frequency, the tone's found beside it.
      double wl = -1.0;
      for (const double hz : lineHz) {
        const double w = 2.0 * kPi * hz / rate;
        if (std::fabs(w - fitted[i].w) < theta && (wl < 0.0 || std::fabs(w - fitted[i].w) < std::fabs(wl - fitted[i].w)))
          wl = w;
      }
      std::vector<Part> two;
      double twoConstant = 0.0;
      std::vector<bool> twoSteady;
      if (wl > 0.0) {
        two = fitted;
        if (BesideLine(room, n, centre, kernel, two, i, wl, rest, &twoConstant)) {
          twoSteady = Steady(room, x, centre, twoConstant, two);
          if (!twoSteady[i] || !twoSteady.back()) twoSteady.clear();
        }
      }
      if (twoSteady.empty()) {
        // A rotation line up to 3 / T away, taken out with part of the tone beside it (the lines
        // fitted jointly over a few revolutions), leaves a part at its own frequency: fitted beside.
        double far = -1.0;
        for (const double hz : lineHz) {
          const double w = 2.0 * kPi * hz / rate;
          bool held = false;
          for (const Part& p : fitted) held = held || std::fabs(p.w - w) < kNearest * theta;
          if (!held && std::fabs(w - fitted[i].w) >= theta && std::fabs(w - fitted[i].w) < 3.0 * theta &&
              (far < 0.0 || std::fabs(w - fitted[i].w) < std::fabs(far - fitted[i].w)))
            far = w;
        }
        if (far > 0.0) {
          two = fitted;
          Part line;
          line.w = line.start = far;
          line.free = false;
          two.push_back(line);
          if (Fit(room, n, centre, kernel, two, &twoConstant)) {
            twoSteady = Steady(room, x, centre, twoConstant, two);
            // Kept when the part is then steady (the line's part, steady or not, goes with it).
            if (twoSteady[i]) {
              fitted = std::move(two);
              steady = twoSteady;
              constant = twoConstant;
              continue;
            }
            twoSteady.clear();
          }
        }
      }
      // Read as two 0.7 / T apart only where the lower keeps a fifth of a cycle in the record, as
      // every part does (under it a sinusoid and the constant cancel into a curve of the record).
      if (twoSteady.empty() && fitted[i].w - 0.35 * theta < kLeastCycles * theta) continue;
      if (twoSteady.empty()) {
        two = fitted;
        Part other = two[i];
        two[i].w = two[i].start = fitted[i].w - 0.35 * theta;
        other.w = other.start = fitted[i].w + 0.35 * theta;
        two.push_back(other);
        // Unless it splits into two steady ones it is left to the filters (a burst, a rope that
        // wanders: no steady component of the record).
        if (!Fit(room, n, centre, kernel, two, &twoConstant)) continue;
        twoSteady = Steady(room, x, centre, twoConstant, two);
        // Two steady ones closer than the record resolves give their sum, not where each lies:
        // within 1 / T of the edge the record cannot tell what of it lies across (a tone there
        // beside them, more than two of them), and the bands on both sides rest on it (where the one
        // they were read from stands above the spectrum's floor as a peak does, and neither is
        // past 0 Hz or twice the record's swing: noise is read by the filters).
        const Part &p = two[i], &q = two.back();
        const double edgeW = 2.0 * kPi * kEdgeHz[e] / rate;
        const double one = fitted[i].Amplitude() * static_cast<double>(n) / 4.0;
        if (twoSteady[i] && twoSteady.back() && one * one > kAboveFloor * noise && p.w > 0.0 && q.w > 0.0 &&
            std::max(p.Amplitude(), q.Amplitude()) <= 2.0 * level &&
            std::min(p.Amplitude(), q.Amplitude()) >= std::max(trace, 1.0) &&
            std::min(std::fabs(p.w - edgeW), std::fabs(q.w - edgeW)) < theta) {
          read.edge[e].unresolved[e] = true;
          if (e + 1 < kBands) read.edge[e].unresolved[e + 1] = true;
        }
      }
      if (!twoSteady[i] || !twoSteady.back()) {
        // Two on either side of the edge, closer than 1 / T, one of them steady: the record
        // holds two there but cannot tell them apart well enough to read either.
        const Part &p = two[i], &q = two.back();
        const int bp = BandOfLine(p.w * rate / (2.0 * kPi)), bq = BandOfLine(q.w * rate / (2.0 * kPi));
        if ((twoSteady[i] || twoSteady.back()) && bp != bq && std::fabs(p.w - q.w) < theta &&
            std::min(p.Amplitude(), q.Amplitude()) >= trace) {
          if (bp < kBands) read.edge[e].unresolved[bp] = true;
          if (bq < kBands) read.edge[e].unresolved[bq] = true;
        }
        continue;
      }
      // Two that cancel into a curve of the record, one larger than the record allows, are no
      // reading of it (WithinRecord: a slow part of 0.3 of a cycle and 46,000 codes beside one of
      // 6,400 read a 2,500-code rope of 0.37 Hz, and band 1 took twice its swing).
      if (!WithinRecord(two[i], n, centre, level) || !WithinRecord(two.back(), n, centre, level)) continue;
      fitted = std::move(two);
      steady = twoSteady;
      constant = twoConstant;
    }
    // A part inside the transition that is not steady even read as two, and is there over the whole
    // record (not a burst or a run-up), is components closer than the record resolves: the
    // filters would split it by where it lies in the transition, which the record cannot tell.
    // Both bands rest on it where the lesser share of that split is more than a trace of the
    // transition's parts (2 % of the largest inside it: a band there may be no larger than they
    // are), and more than a code (less moves no band's value: the record's rounding is no
    // component).
    double within = 1.0;
    for (const Part& p : fitted)
      if (p.inside) within = std::max(within, 0.02 * p.Amplitude());
    for (std::size_t i = 0; i < fitted.size(); ++i) {
      const Part& p = fitted[i];
      if (steady[i] || !p.inside) continue;
      const double hz = p.w * rate / (2.0 * kPi);
      const double below = std::clamp(0.5 - (hz - kEdgeHz[e]) / kTransitionHz[e], 0.0, 1.0);
      if (std::min(below, 1.0 - below) * p.Amplitude() < within) continue;
      // It stands above the spectrum's floor as a peak does (noise is read by the filters).
      const double peak = p.Amplitude() * static_cast<double>(n) / 4.0;
      if (!(peak * peak > kAboveFloor * noise)) continue;
      // Near a rotation line it is what the line's fit left (a speed that wanders; a tone beside
      // the line, read with it above).
      bool nearLine = false;
      for (const double line : lineHz) nearLine = nearLine || std::fabs(line - hz) < 3.0 * resolution;
      if (nearLine || !Throughout(x, p.w)) continue;
      read.edge[e].unresolved[e] = true;
      if (e + 1 < kBands) read.edge[e].unresolved[e + 1] = true;
    }
    // A steady part closer to a rotation line than the record resolves a second component from it
    // (kNearest / T), yet in another band than the line: the marks give the line's frequency more
    // closely than a short record does, so it is fitted again held there. Steady so, it is the line
    // (pulled off by its neighbours' fit) and goes to the line's band; not, it is read as it was.
    for (const double hz : lineHz) {
      const double wl = 2.0 * kPi * hz / rate;
      const int bl = BandOfLine(hz);
      for (std::size_t i = 0; i < fitted.size(); ++i) {
        const Part& p = fitted[i];
        if (!p.inside || !steady[i] || !(std::fabs(p.w - wl) < kNearest * theta)) continue;
        const int bp = BandOfLine(p.w * rate / (2.0 * kPi));
        if (bp == bl) continue;
        std::vector<Part> held = fitted;
        for (Part& q : held) q.start = q.w;
        held[i].w = held[i].start = wl;
        held[i].free = false;
        // A slow tone's part was found beside the line where the fit had it: found again beside
        // the line held.
        const double belowW = 2.0 * kPi * (kEdgeHz[0] - 0.5 * kTransitionHz[0]) / rate;
        if (slow)
          for (std::size_t k = held.size(); k-- > 0;) {
            if (k == i || held[k].free || held[k].line || !(held[k].w < belowW)) continue;
            std::vector<Part> others = held;
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
            Part again;
            if (SlowestPart(room, n, centre, kernel, others, kLeastCycles * theta, belowW, theta / 16.0, &again) &&
                WithinRecord(again, n, centre, level))
              held[k].w = held[k].start = again.w;
          }
        double heldConstant = 0.0;
        if (Fit(room, n, centre, kernel, held, &heldConstant)) {
          std::vector<bool> heldSteady = Steady(room, x, centre, heldConstant, held);
          if (heldSteady[i]) {
            fitted = std::move(held);
            steady = std::move(heldSteady);
            constant = heldConstant;
            continue;
          }
        }
      }
    }
    // Two parts the record cannot tell apart (closer than 1 / T) on either side of an edge: the
    // bands they fall in rest on how the record splits them (unless the weaker is a trace, under
    // 2 % of the fit's largest part or 1 % of the record's swing: too little to count either way).
    double largest = 0.0;
    for (const Part& p : fitted) largest = std::max(largest, p.Amplitude());
    for (std::size_t i = 0; i < fitted.size(); ++i)
      for (std::size_t k = 0; k < i; ++k) {
        const Part &p = fitted[i], &q = fitted[k];
        if (!p.inside || !q.inside || std::fabs(p.w - q.w) >= theta) continue;
        if (std::min(p.Amplitude(), q.Amplitude()) < std::max(0.02 * largest, 0.01 * level)) continue;
        const int bp = BandOfLine(p.w * rate / (2.0 * kPi)), bq = BandOfLine(q.w * rate / (2.0 * kPi));
        if (bp == bq) continue;
        if (bp < kBands) read.edge[e].unresolved[bp] = true;
        if (bq < kBands) read.edge[e].unresolved[bq] = true;
      }
    for (std::size_t i = 0; i < fitted.size(); ++i) {
      const Part& p = fitted[i];
      if (!p.inside || !steady[i]) continue;
      TransitionTone tone;
      tone.hz = p.w * rate / (2.0 * kPi);
      tone.c = std::complex<double>(p.a, -p.b);
      tone.band = BandOfLine(tone.hz);
      read.edge[e].tones.push_back(tone);
    }
  }
  return read;
}

}  // namespace

TransitionTones FindTransitionTones(const std::vector<double>& x, const std::vector<double>* whole, double rate,
                                    const std::vector<double>& lineHz, const LineSource* lines,
                                    const std::vector<double>& besideHz) {
  TransitionTones out;
  out.rate = rate;
  const auto n = static_cast<std::int64_t>(x.size());
  out.centre = 0.5 * static_cast<double>(n - 1);
  Reading read = ReadEdges(x, whole, rate, lineHz, besideHz, -1);
  const double resolution = rate / static_cast<double>(std::max<std::int64_t>(n, 1));
  for (int e = 0; e < kBands; ++e) {
    // Each line fitted by itself took in part of a steady tone beside it, and the period the
    // strongest lines' energy refined was pulled towards the tone: what the line left beside it is
    // two sinusoids closer than the record resolves, which no steady part reads. The lines are
    // given back to the record and the edge read again; kept where it reads each line as a steady
    // part of its own (within half of 1 / T of it) beside a steady tone (0.8-3 / T from it: what the
    // peak showed; a line at another speed than the marks' leaves such peaks too, and is theirs)
    // and leaves no band unresolved that was not.
    const EdgeRead* use = &read.edge[e];
    Reading again;
    if (lines != nullptr && *lines && !read.beside[e].empty()) {
      std::vector<double> back = x;
      for (const std::size_t k : read.beside[e]) (*lines)(k, back);
      again = ReadEdges(back, whole, rate, lineHz, besideHz, e);
      bool reads = true;
      for (const std::size_t k : read.beside[e]) {
        bool part = false, tone = false;
        for (const TransitionTone& t : again.edge[e].tones) {
          const double apart = std::fabs(t.hz - lineHz[k]);
          part = part || apart < 0.5 * resolution;
          tone = tone || (apart >= kGivenBackNearest * resolution && apart <= kGivenBackFarthest * resolution);
        }
        reads = reads && part && tone;
      }
      for (int b = 0; b < kBands; ++b) reads = reads && (!again.edge[e].unresolved[b] || read.edge[e].unresolved[b]);
      if (reads) {
        use = &again.edge[e];
        out.givenBack.insert(out.givenBack.end(), read.beside[e].begin(), read.beside[e].end());
      }
    }
    out.tones.insert(out.tones.end(), use->tones.begin(), use->tones.end());
    for (int b = 0; b < kBands; ++b) out.unresolved[b] = out.unresolved[b] || use->unresolved[b];
  }
  return out;
}

void ReleaseTransitionRoom() { RoomOfThisThread() = Room{}; }

}  // namespace kelvora::bands
