// A unit whose speed follows the grid, on channel 1 of a record, for the band tests: its rotation
// lines along the unit's own revolution count (a drift and a wander of slow sines), its marks, and
// the closed-form swing of each band's lines over any span: the reference the bands are checked
// against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Kelvora.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace bandtracked {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEdges[4] = {0.0, 1.0, 30.0, 200.0};
// A line within this share of an edge counts as on it (the precision a record's rotation is read to).
constexpr double kOnEdge = 2e-4;

inline int BandOf(double hz) {
  for (int b = 1; b <= 3; ++b)
    if (hz <= kEdges[b] * (1.0 + kOnEdge)) return b;
  return 0;
}

// A unit's revolution count at time t is n(t) = f0 t + drift(t): the speed f0 (1 + slope (t / T -
// 1/2)) changing evenly over the record, plus a wander of slow sines (share of f0, angular rate,
// phase).
struct Speed {
  double f0 = 1.0, seconds = 1.0, slope = 0.0;
  std::vector<std::array<double, 3>> sines;
  mutable std::vector<double> starts;
  double Turns(double t) const {
    double n = f0 * (t + slope * (0.5 * t * t / seconds - 0.5 * t));
    if (starts.size() != sines.size()) {  // each sine's cosine at t = 0, taken once
      starts.clear();
      for (const auto& s : sines) starts.push_back(std::cos(s[2]));
    }
    const double* s = sines.empty() ? nullptr : sines[0].data();
    for (std::size_t i = 0, m = sines.size(); i < m; ++i, s += 3)
      n += f0 * s[0] / s[1] * (starts[i] - std::cos(s[1] * t + s[2]));
    return n;
  }
  double Hz(double t) const {
    double f = f0 * (1.0 + slope * (t / seconds - 0.5));
    for (const auto& s : sines) f += f0 * s[0] * std::sin(s[1] * t + s[2]);
    return f;
  }
  // The mean speed over the record: its revolutions over its length.
  double MeanHz() const { return (Turns(seconds) - Turns(0.0)) / seconds; }
};

// The speed's range over the record.
inline void Range(const Speed& s, double& lo, double& hi) {
  lo = 1e300;
  hi = 0.0;
  for (int i = 0; i <= 400; ++i) {
    const double f = s.Hz(s.seconds * i / 400.0);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
}

// A component: amp sin(2 pi (k n(t) + hz t) + phase), a rotation line k (hz 0) or a steady tone
// (k 0), in band `band` (1..3; 0 none).
struct Part {
  int k = 0;
  double hz = 0.0, amp = 0.0, phase = 0.0;
  int band = 0;
};

struct Record {
  std::int32_t rate = 0, n = 0;
  Speed speed;
  std::vector<Part> parts;
  std::vector<std::int32_t> marks;
  std::vector<std::int16_t> codes;
  // A rotation line goes to the band of its mean frequency over the record.
  void Line(int k, double amp, double phase) {
    parts.push_back({k, 0.0, amp, phase, BandOf(k * speed.MeanHz())});
  }
  // The marks: the frames nearest the times at which n(t) - offset is whole (Newton from the mean speed).
  void Mark(double offset) {
    for (int turn = 0;; ++turn) {
      const double target = turn + offset;
      double t = target / speed.f0;
      for (int i = 0; i < 30; ++i) t -= (speed.Turns(t) - target) / speed.Hz(t);
      const double frame = t * rate;
      if (frame < 0.0) continue;
      if (frame > n - 1.0) break;
      marks.push_back(static_cast<std::int32_t>(std::lround(frame)));
    }
  }
  // The parts of band b (every part for b < 0) at t, the revolution count taken once (plain
  // indices: the tests are built unoptimised, and the long records' closed forms take millions).
  double Sum(int b, double t) const {
    const double turns = speed.Turns(t);
    double v = 0.0;
    const Part* p = parts.data();
    for (std::size_t i = 0, n = parts.size(); i < n; ++i)
      if (b < 0 || p[i].band == b) v += p[i].amp * std::sin(kTwoPi * (p[i].k * turns + p[i].hz * t) + p[i].phase);
    return v;
  }
  // The highest frequency of band b's parts over the record (Hz).
  double TopHz(int b) const {
    double lo = 0.0, hi = 0.0, top = 0.0;
    Range(speed, lo, hi);
    for (const Part& p : parts)
      if (p.band == b) top = std::max(top, p.k * hi + p.hz);
    return top;
  }
  void Fill() {
    codes.assign(static_cast<std::size_t>(n) * 32, 0);
    for (std::int32_t f = 0; f < n; ++f) {
      const double v = Sum(-1, static_cast<double>(f) / rate);
      codes[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  // Peak-to-peak of band b's parts over t0..t1 (s), from 20,000 points a second (a peak between
  // points is missed by at most 1 - cos(pi / 100) of a 200-Hz line, 0.05 %).
  // Over a span of more than 20 s, at ten points a cycle of the band's highest part first, then at
  // 20,000 points a second about each peak of that scan within a quarter of the scan's swing of
  // its extremes: the parts fall from a peak to the scan's nearest point (a twentieth of a cycle
  // of the highest away) by at most (pi / 10)^2 / 2, 4.9 % of their amplitudes' sum.
  double Swing(int b, double t0, double t1) const {
    bool any = false;
    for (const Part& p : parts) any = any || p.band == b;
    if (!any) return 0.0;
    auto value = [&](double t) { return Sum(b, t); };
    double hi = -1e300, lo = 1e300;
    auto fine = [&](double a, double z) {
      const auto steps = static_cast<std::int64_t>(std::ceil((z - a) * 20000.0)) + 2;
      for (std::int64_t i = 0; i <= steps; ++i) {
        const double v = value(a + (z - a) * static_cast<double>(i) / static_cast<double>(steps));
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
    };
    if (t1 - t0 <= 20.0) {
      fine(t0, t1);
      return hi - lo;
    }
    const auto steps = static_cast<std::int64_t>(std::ceil((t1 - t0) * 10.0 * std::max(TopHz(b), 1.0))) + 2;
    const double dt = (t1 - t0) / static_cast<double>(steps);
    std::vector<double> scan(static_cast<std::size_t>(steps) + 1);
    for (std::int64_t i = 0; i <= steps; ++i) scan[static_cast<std::size_t>(i)] = value(t0 + dt * static_cast<double>(i));
    const auto [mn, mx] = std::minmax_element(scan.begin(), scan.end());
    const double top = *mx, bottom = *mn, near = 0.25 * (top - bottom);
    const double* v = scan.data();
    for (std::int64_t i = 0; i <= steps; ++i) {
      const bool first = i == 0, last = i == steps;
      const bool peak = (first || v[i] >= v[i - 1]) && (last || v[i] >= v[i + 1]) && v[i] >= top - near;
      const bool trough = (first || v[i] <= v[i - 1]) && (last || v[i] <= v[i + 1]) && v[i] <= bottom + near;
      if (peak || trough)
        fine(std::max(t0, t0 + dt * static_cast<double>(i - 1)), std::min(t1, t0 + dt * static_cast<double>(i + 1)));
    }
    return hi - lo;
  }
};

using bandtones::Worst;

// Every band over frames b0..b1 (counted from 1) within `rel` of its closed swing over the view
// (of the largest band's where it has none) and one unit of truncation.
inline void ExpectBands(const Record& r, std::int32_t b0, std::int32_t b1, double rel, Worst& worst,
                 const std::string& what) {
  const volumeread::Field got = volumeread::Read(r.codes.data(), r.n, r.rate, r.marks, b0, b1, 1 << 20);
  const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
  std::array<double, 4> closed{};
  double largest = 0.0;
  for (int b = 1; b <= 3; ++b) largest = std::max(largest, closed[b] = r.Swing(b, t0, t1));
  for (int b = 1; b <= 3; ++b) {
    const std::string at =
        what + ", band " + std::to_string(b) + ", view " + std::to_string(b0) + ".." + std::to_string(b1);
    ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
    ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << at;
    const double scale = closed[b] > 0.0 ? closed[b] : largest;
    worst.Note(std::fabs(got.maxV[b] - closed[b]) / scale, at);
    EXPECT_NEAR(got.maxV[b], closed[b], rel * scale + 1.0) << at;
  }
}

}  // namespace bandtracked
