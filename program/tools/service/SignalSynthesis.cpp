#include "tools/service/SignalSynthesis.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"

namespace marker {

std::vector<std::int32_t> PulseFrames(std::int32_t n, std::int32_t periodN, std::int32_t shiftF) {
  std::vector<std::int32_t> frames;
  if (n <= 0 || periodN <= 0) return frames;
  const double step = static_cast<double>(n) / periodN;
  double x = step / 360.0 * shiftF + 1.0;
  if (x > n) return frames;
  if (step >= 1.0) {
    // A negative shift puts the first positions before the record: they
    // give no pulse, so the walk starts at the first one that can.
    if (x < 0.5) x += std::ceil((0.5 - x) / step) * step;
    frames.reserve(static_cast<std::size_t>(periodN) + 1);
    for (; x <= n; x += step) {
      const std::int32_t k = kelvora::CLng(x);
      // Two positions that round to the same frame give one pulse.
      if (k >= 1 && k <= n && (frames.empty() || frames.back() != k)) frames.push_back(k);
    }
    return frames;
  }
  // A period shorter than a frame: one position after the other rounds to
  // the same frame or the next, so the pulses fill every frame from the
  // first position to the last one within the record.
  const double last = x + std::floor((n - x) / step) * step;
  const std::int32_t first = std::max(1, kelvora::CLng(x));
  const std::int32_t end = std::min(n, kelvora::CLng(last));
  for (std::int32_t k = first; k <= end; ++k) frames.push_back(k);
  return frames;
}

}  // namespace marker

namespace generator {

void AddWave(std::int16_t* codes, double* doubles, std::ptrdiff_t stride, std::int32_t n, std::int32_t fs,
             const Wave& w) {
  if (n <= 0 || fs <= 0) return;
  const double f = w.F2 / 100.0 + w.F1;
  const double constant = w.Const / 1.25;
  const auto put = [&](std::ptrdiff_t at, double v) {
    const std::int32_t k = std::clamp(kelvora::CLng(v), -kLimit, kLimit);
    codes[at] = static_cast<std::int16_t>(k);
    doubles[at] = k;
  };
  if (w.Type == 0) {
    // The constants as the generator has always used them, not the full
    // double-precision pi.
    double phase = w.S * 3.14159265358 / 180.0;
    const double delta = f * 6.28318530716 / fs;
    const double amplitude = w.A / 1.25;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::ptrdiff_t at = i * stride;
      put(at, amplitude * std::sin(phase) + codes[at] + constant);
      phase += delta;
    }
  } else if (w.Type == 1) {
    // High for the first half of each period, 0 for the second, from a
    // phase of S degrees at the first frame; a change takes effect from the
    // frame after the one where a whole half period is reached.
    const std::int32_t high = kelvora::CLng(w.A / 1.25);
    std::int32_t level = w.S < 180 ? high : 0;
    double r = w.S / 180.0;
    if (r >= 1) r -= 1;
    const double delta = 2.0 * f / fs;  // half periods per frame
    for (std::int32_t i = 0; i < n; ++i) {
      const std::ptrdiff_t at = i * stride;
      put(at, static_cast<double>(codes[at] + level) + constant);
      r += delta;
      if (r >= 1) {
        // Several half periods in one frame flip the level as often
        // (r - 1, repeated, is exact: the same as taking the whole part).
        const double halves = std::floor(r);
        r -= halves;
        if (std::fmod(halves, 2.0) == 1.0) level = level != 0 ? 0 : high;
      }
    }
  }
}

}  // namespace generator
