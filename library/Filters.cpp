// Frequency-domain filters of the signal array: a channel's codes transformed in power-of-two
// windows, its lines changed, the inverse written back.
#include "Filters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "FftEngine.h"
#include "Spectrum.h"
#include "VectorClones.h"
#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;

namespace {

// Channels taken out of the signal array at a time (their copies: 2 MB a
// channel of 2^20 frames).
constexpr std::size_t kBatch = 8;

// SaturateTo<int16_t>(trunc(x)) (NaN as 0) in a form a loop runs on
// vectors: the clamp comes first, and the conversion truncates.
inline std::int16_t TruncatedCode(double x) {
  double t = x == x ? x : 0.0;
  t = t < -32768.0 ? -32768.0 : t;
  t = t > 32767.0 ? 32767.0 : t;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(t));
}

// re[i] = codes[i], im[i] = 0.
KELVORA_CLONES void CodesToParts(const std::int16_t* codes, double* re, double* im, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    re[i] = static_cast<double>(codes[i]);
    im[i] = 0.0;
  }
}

// codes[i] = the code of re[i] * inverse.
KELVORA_CLONES void PartsToCodes(const double* re, double inverse, std::int16_t* codes, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) codes[i] = TruncatedCode(re[i] * inverse);
}

// Copies of `batch` channels of `count` frames: copies[c * count + f] is
// the code of frame f of channel ch[c] (and back).
KELVORA_CLONES void TakeChannels(const std::int16_t* signal, const std::int32_t* ch, std::size_t batch,
                                 std::size_t count, std::int16_t* copies) {
  for (std::size_t f = 0; f < count; ++f) {
    const std::int16_t* frame = signal + f * kChannels;
    for (std::size_t c = 0; c < batch; ++c) copies[c * count + f] = frame[ch[c]];
  }
}

KELVORA_CLONES void PutChannels(const std::int16_t* copies, const std::int32_t* ch, std::size_t batch,
                                std::size_t count, std::int16_t* signal) {
  for (std::size_t f = 0; f < count; ++f) {
    std::int16_t* frame = signal + f * kChannels;
    for (std::size_t c = 0; c < batch; ++c) frame[ch[c]] = copies[c * count + f];
  }
}

// The windows of a record of `frames` frames for a length limit: L frames
// each, the first one (when the record is not a whole number of windows) the
// one that ends at the last frame and writes back only the frames after the
// last whole window. length = 0 when there are fewer than two frames.
struct Windows {
  std::int64_t frames = 0, length = 0, covered = 0;
  Windows(std::int64_t recordFrames, std::int64_t limit) {
    frames = std::min<std::int64_t>(recordFrames, kMaxFrames);
    const std::int64_t usable = std::min(frames, limit);
    if (usable < 2) return;
    length = static_cast<std::int64_t>(kelvora::fft::FloorPowerOfTwo(static_cast<std::size_t>(usable)));
    covered = frames - frames % length;
  }
};

// Changes the forward spectrum of one window of `length` points in place.
// Returns the divisor that brings the inverse transform back to codes (a
// power of two, so the product with its inverse is exact).
using SpectrumRule = std::function<double(double* re, double* im, std::int64_t length)>;

// Filters one channel's codes (`windows.frames` of them, `stride` apart:
// 1 in a copy, kChannels in the signal array) in place. `oneSided`: the
// rule leaves only lines below L/2 (it clears the upper half).
void FilterCodes(std::int16_t* codes, std::size_t stride, const Windows& windows, double* re, double* im,
                 const SpectrumRule& rule, bool oneSided) {
  const std::int64_t length = windows.length;
  const auto points = static_cast<std::size_t>(length);
  // A real record in; only the real part of the inverse is read back.
  kelvora::fft::Shape forward, inverse;
  forward.imaginaryZero = true;
  forward.upperHalfUnused = oneSided;
  inverse.upperHalfZero = oneSided;
  inverse.imaginaryUnused = true;
  auto window = [&](std::int64_t start, std::int64_t writeFrom) {
    if (stride == 1) {
      CodesToParts(codes + start, re, im, length);
    } else {
      for (std::int64_t i = 0; i < length; ++i) {
        re[i] = static_cast<double>(codes[(start + i) * stride]);
        im[i] = 0.0;
      }
    }
    FFT(re, im, points, 1, points);
    const double inverse = 1.0 / rule(re, im, length);
    FFT(re, im, points, -1, points);
    const std::int64_t from = writeFrom - start;
    if (stride == 1) {
      PartsToCodes(re + from, inverse, codes + writeFrom, length - from);
    } else {
      for (std::int64_t i = from; i < length; ++i)
        codes[(start + i) * stride] = TruncatedCode(re[i] * inverse);
    }
  };
  // The frames after the last whole window come from a window that ends at
  // the last frame; it runs first, on the original codes, and writes back
  // only those frames.
  if (windows.covered < windows.frames) window(windows.frames - length, windows.covered);
  for (std::int64_t start = 0; start < windows.covered; start += length) window(start, start);
}

// Runs the rule of each of `channels` (0-based) over the channel, in
// windows of the largest power of two not above min(frames, limit).
void FilterChannels(std::int16_t* signal, const std::vector<std::int32_t>& channels, std::int64_t frames,
                    std::int64_t limit, double* re, double* im,
                    const std::function<SpectrumRule(std::int32_t ch, std::int64_t length)>& ruleFor,
                    bool oneSided) {
  const Windows windows(frames, limit);
  if (windows.length == 0 || channels.empty()) return;
  const auto count = static_cast<std::size_t>(windows.frames);
  std::unique_ptr<std::int16_t[]> copies(new (std::nothrow)
                                             std::int16_t[std::min(kBatch, channels.size()) * count]);
  if (!copies) {
    // No memory for the copies: each channel filtered where it is.
    for (const std::int32_t ch : channels)
      FilterCodes(signal + ch, kChannels, windows, re, im, ruleFor(ch, windows.length), oneSided);
    return;
  }
  for (std::size_t first = 0; first < channels.size(); first += kBatch) {
    const std::size_t batch = std::min(kBatch, channels.size() - first);
    const std::int32_t* ch = channels.data() + first;
    TakeChannels(signal, ch, batch, count, copies.get());
    for (std::size_t c = 0; c < batch; ++c)
      FilterCodes(copies.get() + c * count, 1, windows, re, im, ruleFor(ch[c], windows.length), oneSided);
    PutChannels(copies.get(), ch, batch, count, signal);
  }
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
  std::vector<std::int32_t> channels;
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    const float* v = filters + 4 * ch;
    const bool unset = v[0] == -1.0f && v[1] == -1.0f && v[2] == -1.0f && v[3] == -1.0f;
    if (enabled[ch] == 1 && !unset) channels.push_back(ch);
  }
  auto ruleFor = [&](std::int32_t ch, std::int64_t length) -> SpectrumRule {
    const float* v = filters + 4 * ch;
    return [=](double* xr, double* xi, std::int64_t) {
      const bool lowSet = v[0] != -1.0f, highSet = v[1] != -1.0f, notchSet = v[2] != -1.0f,
                 lineSet = v[3] != -1.0f;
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
  FilterChannels(signal, channels, n, m, re, im, ruleFor, true);
  return 0;
}

KELVORA_API std::int32_t FilterSensorBienie(const std::int32_t* enabled, const std::int32_t* types,
                                            std::int32_t n, double* re, double* im, std::int16_t* signal,
                                            std::int32_t rate) {
  if (enabled == nullptr || types == nullptr || re == nullptr || im == nullptr || signal == nullptr) return 0;
  if (rate <= 0) return 0;  // no line has a frequency without a rate
  std::vector<std::int32_t> channels;
  for (std::int32_t ch = 0; ch < kChannels; ++ch)
    if (enabled[ch] == 1 && types[ch] == 0) channels.push_back(ch);
  auto ruleFor = [&](std::int32_t, std::int64_t length) -> SpectrumRule {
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
  FilterChannels(signal, channels, n, n, re, im, ruleFor, true);
  return 0;
}

KELVORA_API std::int32_t ConvertSignal(std::int32_t channel, std::int32_t n, std::int16_t* signal, double* re,
                                       double* im, std::int32_t rate, std::int32_t mode) {
  if (signal == nullptr || re == nullptr || im == nullptr || channel < 1 || channel > kChannels) return 0;
  // Without a rate the lines have no frequency (and w = 0 would divide by
  // zero): the channel stays as it is.
  if (rate <= 0) return 0;
  const bool changes = mode == 1 || mode == -1 || mode == 2 || mode == -2;
  auto ruleFor = [&](std::int32_t, std::int64_t length) -> SpectrumRule {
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
  FilterChannels(signal, {channel - 1}, n, n, re, im, ruleFor, false);
  return 0;
}
