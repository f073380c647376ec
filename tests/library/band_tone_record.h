// A record of steady tones on channel 1 for the band tests, with the closed-form swing of each
// band's tones over any span: the reference the band values are checked against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "volume_field_read.h"

namespace bandtones {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEdges[3] = {1.0, 30.0, 200.0};
constexpr double kWidths[3] = {0.6, 6.0, 20.0};

// A steady component: amp sin(2 pi hz t + phase).
struct Tone {
  double hz = 0.0, amp = 0.0, phase = 0.0;
};

// Band 1..3 of a frequency as the spectrum's lines give it (an edge is the lower band's, a tone
// within `onEdge` of an edge's frequency counting as on it); 0 above the top edge.
inline int BandOf(double hz, double onEdge = 0.0) {
  for (int b = 0; b < 3; ++b)
    if (hz <= kEdges[b] * (1.0 + onEdge)) return b + 1;
  return 0;
}

struct Record {
  std::int32_t rate = 0, n = 0;
  std::vector<Tone> tones;
  std::vector<std::int32_t> marks;
  std::vector<std::int16_t> codes;
  double onEdge = 0.0;  // as BandOf's
  int BandOfTone(const Tone& s) const { return BandOf(s.hz, onEdge); }
  void Fill() {
    codes.assign(static_cast<std::size_t>(n) * 32, 0);
    for (std::int32_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(f) / rate;
      double v = 0.0;
      for (const Tone& s : tones) v += s.amp * std::sin(kTwoPi * s.hz * t + s.phase);
      codes[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  // Peak-to-peak of the tones `of` picks over t0..t1 (s), from 20,000 points a second and at least
  // 64 a cycle of the fastest (a peak between two points is missed by at most 1 - cos(pi / 64),
  // 0.12 %, and by 0.05 % up to 200 Hz).
  template <typename Of>
  double SwingOf(Of of, double t0, double t1) const {
    double fastest = 0.0;
    for (const Tone& s : tones) fastest = std::max(fastest, s.hz);
    const double perSecond = std::max(20000.0, 64.0 * fastest);
    const auto steps = static_cast<std::int64_t>(std::ceil((t1 - t0) * perSecond)) + 2;
    double hi = -1e300, lo = 1e300;
    bool any = false;
    for (std::int64_t i = 0; i <= steps; ++i) {
      const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(steps);
      double v = 0.0;
      for (const Tone& s : tones)
        if (of(s)) {
          v += s.amp * std::sin(kTwoPi * s.hz * t + s.phase);
          any = true;
        }
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    return any ? hi - lo : 0.0;
  }
  double Swing(int b, double t0, double t1) const {
    return SwingOf([&](const Tone& s) { return BandOfTone(s) == b; }, t0, t1);
  }
  // Whether two of band b's tones and another band's lie closer than the record's resolution (1 / T;
  // `within` times it) on either side of an edge, each of 2 % of the other's amplitude or more.
  bool Unresolved(int b, double within = 1.0) const {
    const double resolution = within * static_cast<double>(rate) / n;
    for (const Tone& p : tones)
      for (const Tone& q : tones)
        if (BandOfTone(p) == b && BandOfTone(q) != b && std::fabs(p.hz - q.hz) < resolution &&
            std::min(p.amp, q.amp) >= 0.02 * std::max(p.amp, q.amp))
          return true;
    return false;
  }
  volumeread::Field Read(std::int32_t b0, std::int32_t b1) const {
    return volumeread::Read(codes.data(), n, rate, marks, b0, b1, 1 << 20);
  }
};

// The largest error a sweep met, in parts of its bound's scale, and where.
struct Worst {
  double share = 0.0;
  std::string where;
  void Note(double v, const std::string& at) {
    if (v > share) {
      share = v;
      where = at;
    }
  }
};

// Marks of a unit turning at `hz`: none, its first revolution's only, or one a revolution.
inline void Mark(Record& r, double hz, int marks, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double period = r.rate / hz;
  double m = period * unit(gen);
  if (marks == 1) {
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
    return;
  }
  for (; marks > 1 && m < r.n; m += period) r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
}

// A unit whose k-th harmonic is `line` at `edge` (0: the slow edge, k = 1; else k drawn so that the
// unit turns at 1-12.5 Hz), its first three harmonics and the line itself; returns k.
inline int AddUnitAtLine(Record& r, double line, int edge, std::mt19937& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int k = 1;
  if (edge > 0) {
    const int least = static_cast<int>(std::ceil(line / 12.5)), most = static_cast<int>(std::floor(line));
    k = least + static_cast<int>(unit(gen) * (most - least + 1));
  }
  const double hz = line / k;
  for (int h = 1; h <= 3; ++h)
    if (h != k) r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
  r.tones.push_back({line, 1200.0 * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
  return k;
}

// The crowd the benchmark reads: a 0.55-Hz rope and 45 tones 0.45 Hz apart from 0.1, 20.1 and
// 190 Hz, 40 codes each, their phases from a seed of their own; returns their frequencies.
inline std::vector<double> AddBenchmarkCrowd(Record& r) {
  std::vector<double> hz = {0.55};
  for (const double from : {0.1, 20.1, 190.0})
    for (int i = 0; i < 45; ++i) hz.push_back(from + 0.45 * i);
  std::uint32_t seed = 2024;
  for (const double f : hz) {
    seed = seed * 1664525u + 1013904223u;
    r.tones.push_back({f, 40.0, kTwoPi * static_cast<double>(seed >> 8) / 16777216.0});
  }
  return hz;
}

}  // namespace bandtones
