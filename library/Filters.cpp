// Frequency-domain filters of the signal array.
//
// A channel is transformed, lines are set to zero (or changed), and the
// inverse transform replaces its codes. The forward transform of a real
// record is reduced to its positive half (lines 1..H-1 kept, the upper half
// cleared, line 0 halved); the inverse of that one-sided spectrum, divided
// by H = L / 2, is the filtered real record again.
//
// Transform length: the FFT works on powers of two. When the record (or
// the length limit) is not one, the channel is processed in consecutive
// windows of L frames, L the largest power of two within the record and the
// limit; the frames after the last whole window are taken from a window
// that ends at the record's last frame (it overlaps the one before and is
// computed from the original codes). A record of a power-of-two length
// within the limit is one window. So every frame is filtered and no
// transform runs on a length it cannot handle.
#include "Filters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "FftEngine.h"
#include "Spectrum.h"
#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;

namespace {

// Changes the forward spectrum of one window of `length` points in place.
// Returns the divisor that brings the inverse transform back to codes.
using SpectrumRule = std::function<double(double* re, double* im, std::int64_t length)>;

// Transforms frames start..start+length-1 of channel ch and writes back the
// frames from writeFrom on.
void TransformWindow(std::int16_t* signal, std::int32_t ch, std::int64_t start, std::int64_t length,
                     std::int64_t writeFrom, double* re, double* im, const SpectrumRule& rule) {
  for (std::int64_t i = 0; i < length; ++i) {
    re[i] = static_cast<double>(signal[(start + i) * kChannels + ch]);
    im[i] = 0.0;
  }
  const auto points = static_cast<std::int32_t>(length);
  FFT(re, im, points, 1, points);
  const double divisor = rule(re, im, length);
  FFT(re, im, points, -1, points);
  for (std::int64_t i = writeFrom - start; i < length; ++i)
    signal[(start + i) * kChannels + ch] = kelvora::SaturateTo<std::int16_t>(std::trunc(re[i] / divisor));
}

// Runs `rule` over channel ch (0-based) of a record of `frames` frames, in
// windows of the largest power of two not above min(frames, limit).
// Returns false (nothing changed) when there are fewer than two frames.
bool TransformChannel(std::int16_t* signal, std::int32_t ch, std::int64_t frames, std::int64_t limit,
                      double* re, double* im, const std::function<SpectrumRule(std::int64_t)>& ruleFor) {
  frames = std::min<std::int64_t>(frames, kMaxFrames);
  const std::int64_t usable = std::min(frames, limit);
  if (usable < 2) return false;
  const auto length =
      static_cast<std::int64_t>(kelvora::fft::FloorPowerOfTwo(static_cast<std::size_t>(usable)));
  const SpectrumRule rule = ruleFor(length);
  // The frames after the last whole window come from a window that ends at
  // the last frame; it runs first, on the original codes, and writes back
  // only those frames.
  const std::int64_t covered = frames - frames % length;
  if (covered < frames) TransformWindow(signal, ch, frames - length, length, covered, re, im, rule);
  for (std::int64_t start = 0; start < covered; start += length)
    TransformWindow(signal, ch, start, length, start, re, im, rule);
  return true;
}

void ZeroLines(double* re, double* im, std::int64_t from, std::int64_t to) {
  for (std::int64_t k = from; k <= to; ++k) {
    re[k] = 0.0;
    im[k] = 0.0;
  }
}

}  // namespace

KELVORA_API std::int32_t AccountFilter(const std::int32_t* enabled, const float* filters, double* re,
                                       double* im, std::int16_t* signal, std::int32_t n, std::int32_t rate,
                                       std::int32_t m) {
  if (enabled == nullptr || filters == nullptr || re == nullptr || im == nullptr || signal == nullptr)
    return 0;
  // Without a sampling rate no line has a frequency: nothing is filtered.
  if (rate <= 0) return 0;
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    if (enabled[ch] != 1) continue;
    const float* v = filters + 4 * ch;
    const bool lowSet = v[0] != -1.0f, highSet = v[1] != -1.0f, notchSet = v[2] != -1.0f,
               lineSet = v[3] != -1.0f;
    if (!lowSet && !highSet && !notchSet && !lineSet) continue;
    auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
      return [=](double* xr, double* xi, std::int64_t) {
        const std::int64_t half = length / 2;
        // Line step in Hz, in single precision as the settings are.
        const float s = static_cast<float>(rate) / static_cast<float>(length);
        auto lineOf = [](double hz) { return static_cast<std::int64_t>(std::trunc(hz)); };
        ZeroLines(xr, xi, half, 2 * half - 1);
        if (!lineSet) {
          if (lowSet) {
            const std::int64_t k = lineOf(static_cast<double>(v[0] / s + 1.0f));
            if (k > 0 && k < half) ZeroLines(xr, xi, 1, k);
          }
          if (highSet) {
            const std::int64_t k = lineOf(static_cast<double>(v[1] / s + 2.0f));
            if (k > 0 && k < half) ZeroLines(xr, xi, k, half - 1);
          }
          if (notchSet) {
            const std::int64_t k1 = lineOf(0.95 * static_cast<double>(v[2]) / static_cast<double>(s));
            const std::int64_t k2 = lineOf(1.05 * static_cast<double>(v[2]) / static_cast<double>(s));
            if (k1 > 0 && k1 < half && k2 > 0 && k2 < half) ZeroLines(xr, xi, k1, k2 - 1);
          }
        } else {
          const std::int64_t k = lineOf(static_cast<double>(v[3] / s));
          if (k > 0 && k < half) {
            ZeroLines(xr, xi, 1, k - 1);
            ZeroLines(xr, xi, k + 1, half - 1);
          }
        }
        xr[0] *= 0.5;
        return static_cast<double>(half);
      };
    };
    TransformChannel(signal, ch, n, m, re, im, ruleFor);
  }
  return 0;
}

KELVORA_API std::int32_t FilterSensorBienie(const std::int32_t* enabled, const std::int32_t* types,
                                            std::int32_t n, double* re, double* im, std::int16_t* signal,
                                            std::int32_t rate) {
  if (enabled == nullptr || types == nullptr || re == nullptr || im == nullptr || signal == nullptr) return 0;
  if (rate <= 0) return 0;  // no line has a frequency without a rate
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    if (enabled[ch] != 1 || types[ch] != 0) continue;
    auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
      return [=](double* xr, double* xi, std::int64_t) {
        // The line of 20 Hz; at a rate of 40 Hz or less the whole band lies
        // below it, and the cut stops at the upper half, which always goes.
        const double step = static_cast<double>(rate) / static_cast<double>(length);
        std::int64_t k = static_cast<std::int64_t>(std::min(std::trunc(20.0 / step), 1e15));
        k = std::min(k, length / 2);
        ZeroLines(xr, xi, k, length - 1);
        xr[0] *= 0.5;
        return static_cast<double>(length / 2);
      };
    };
    TransformChannel(signal, ch, n, n, re, im, ruleFor);
  }
  return 0;
}

KELVORA_API std::int32_t ConvertSignal(std::int32_t channel, std::int32_t n, std::int16_t* signal, double* re,
                                       double* im, std::int32_t rate, std::int32_t mode) {
  if (signal == nullptr || re == nullptr || im == nullptr || channel < 1 || channel > kChannels) return 0;
  // Without a rate the lines have no frequency (and w = 0 would divide by
  // zero): the channel stays as it is.
  if (rate <= 0) return 0;
  const bool changes = mode == 1 || mode == -1 || mode == 2 || mode == -2;
  auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
    return [=](double* xr, double* xi, std::int64_t) {
      if (!changes) return static_cast<double>(length);
      // Calculus on the two-sided spectrum of a real record: line i has the
      // frequency i * step for i < L/2 and (i - L) * step above, and each
      // line is multiplied by H(w), w = 2 pi f / 1000, with
      //   mode  1: 1 / (i w)  (integrate once: a quarter period later),
      //   mode -1: i w        (differentiate once),
      //   mode  2: -w^2       (differentiate twice),
      //   mode -2: -1 / w^2   (integrate twice).
      // H(-w) is the conjugate of H(w), so the result stays real. Line 0 is
      // never changed; the Nyquist line has no sign and is removed.
      const double g = (static_cast<double>(rate) / static_cast<double>(length)) * 6.28318530716 / 1000.0;
      const std::int64_t half = length / 2;
      for (std::int64_t i = 1; i < length; ++i) {
        if (i == half) {
          xr[i] = 0.0;
          xi[i] = 0.0;
          continue;
        }
        const double w = static_cast<double>(i < half ? i : i - length) * g;
        const double r = xr[i], q = xi[i];
        switch (mode) {
          case 1:  // (r + iq) * (-i / w)
            xr[i] = q / w;
            xi[i] = -r / w;
            break;
          case -1:  // (r + iq) * (i w)
            xr[i] = -q * w;
            xi[i] = r * w;
            break;
          case 2:
            xr[i] = -r * w * w;
            xi[i] = -q * w * w;
            break;
          default:  // -2
            xr[i] = -r / (w * w);
            xi[i] = -q / (w * w);
            break;
        }
      }
      return static_cast<double>(length);
    };
  };
  TransformChannel(signal, channel - 1, n, n, re, im, ruleFor);
  return 0;
}
