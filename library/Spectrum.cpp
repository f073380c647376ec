// FFT, windows and the amplitude spectrum of a code record.
#include "Spectrum.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FftEngine.h"
#include "VectorClones.h"
#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;

KELVORA_API std::int32_t FFT(double* re, double* im, std::int32_t n, std::int32_t direction, std::int32_t m) {
  if (re == nullptr || im == nullptr) return 0;
  if (direction != 1 && direction != -1) return 0;
  // Every caller means a power of two; any other length is cut down to the
  // largest power of two below it, so nothing outside the L points is
  // touched and the result is still a true DFT (of the first points).
  const long long points = kelvora::fft::TransformPoints(n, m);
  if (points == 0) return 0;
  kelvora::fft::Transform(re, im, static_cast<std::size_t>(points), direction == -1);
  return 0;
}

KELVORA_API std::int32_t FFTAnyLength(double* re, double* im, std::int32_t n, std::int32_t direction) {
  if (re == nullptr || im == nullptr || n < 1 || (direction != 1 && direction != -1)) return -1;
  return kelvora::fft::TransformAnyLength(re, im, static_cast<std::size_t>(n), direction == -1) ? 0 : -1;
}

namespace {

// The window constants as the program has always used them (2*pi to 11
// digits), so windowed records keep their codes.
constexpr double k2Pi = 6.28318530716;
constexpr double k4Pi = 12.56637061432;
constexpr double k6Pi = 18.84955592148;
constexpr double k8Pi = 25.13274122864;

double WindowValue(std::int32_t type, std::int64_t i, std::int64_t frames) {
  const double x = static_cast<double>(i) / static_cast<double>(frames);
  switch (type) {
    case 1:
      return 0.5 * (1.0 - std::cos(k2Pi * x));
    case 2:
      return 0.53836 - 0.46164 * std::cos(k2Pi * x);
    case 3:
      return 0.42 - 0.5 * std::cos(k2Pi * x) + 0.08 * std::cos(k4Pi * x);
    case 4:
      if (i <= (frames - 1) / 2) return 2.0 * static_cast<double>(i) / static_cast<double>(frames);
      return 2.0 - 2.0 * static_cast<double>(i) / static_cast<double>(frames);
    case 5:
      return 0.35875 - 0.48829 * std::cos(k2Pi * x) + 0.14128 * std::cos(k4Pi * x) -
             0.01168 * std::cos(k6Pi * x);
    case 6:
      return 1.0 - 1.93 * std::cos(k2Pi * x) + 1.29 * std::cos(k4Pi * x) - 0.388 * std::cos(k6Pi * x) +
             0.032 * std::cos(k8Pi * x);
    case 7:
      return 0.355768 - 0.487396 * std::cos(k2Pi * x) + 0.144232 * std::cos(k4Pi * x) -
             0.012604 * std::cos(k6Pi * x);
    case 8:
      return 0.3635819 - 0.4891775 * std::cos(k2Pi * x) + 0.1365995 * std::cos(k4Pi * x) -
             0.0106411 * std::cos(k6Pi * x);
    default:
      return 1.0;
  }
}

// code * w truncated toward zero, clamped to the code range (the flat-top
// window peaks at 4.64, so its products can leave 16 bits).
inline std::int16_t ScaleCode(std::int16_t code, double w) {
  return kelvora::SaturateTo<std::int16_t>(std::trunc(static_cast<double>(code) * w));
}

void ScaleFrame(std::int16_t* signal, std::int64_t frame, double w) {
  std::int16_t* f = signal + frame * kChannels;
  for (int c = 0; c < kChannels; ++c) f[c] = ScaleCode(f[c], w);
}

}  // namespace

// Eight lines at a time.
KELVORA_CLONES double kelvora::AmplitudeLines(const double* re, const double* im, double k, double* amplitude,
                                              std::int32_t count) {
  typedef double V8 __attribute__((vector_size(64)));
  V8 largest8 = {};
  std::int32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    V8 r, i;
    std::memcpy(&r, re + j, sizeof r);
    std::memcpy(&i, im + j, sizeof i);
    const V8 s = r * r + i * i;
    V8 q;
    for (int l = 0; l < 8; ++l) q[l] = std::sqrt(s[l]);
    const V8 a = k * q;
    std::memcpy(amplitude + j, &a, sizeof a);
    largest8 = a > largest8 ? a : largest8;
  }
  double largest = 0.0;
  for (int l = 0; l < 8; ++l)
    if (largest8[l] > largest) largest = largest8[l];
  for (; j < count; ++j) {
    const double a = k * std::sqrt(re[j] * re[j] + im[j] * im[j]);
    amplitude[j] = a;
    if (a > largest) largest = a;
  }
  return largest;
}

double kelvora::AmplitudeFactor(std::int32_t m, std::int32_t half, float sensitivity, std::int32_t type) {
  // A sensitivity of 0 (or not a number) counts as 1 mV per unit: the
  // amplitudes then stay in millivolts instead of becoming infinite. An
  // amplitude is a magnitude: a negative sensitivity (a sensor wired the
  // other way round) turns the signal, not the size of its lines.
  double sens = std::fabs(static_cast<double>(sensitivity));
  if (sens == 0.0 || !std::isfinite(sens)) sens = 1.0;
  // Single-sided amplitude of a code record in mV, then in units. m / half
  // is an integer division (2 when n >= m).
  double k = (static_cast<double>(m / half) * kelvora::kCodeStepMv / static_cast<double>(m)) / sens;
  if (type == 0 || type == 1)
    k *= 2.0;  // runout, vibration displacement: peak to peak
  else if (type == 14)
    k *= 0.707;  // vibration velocity: RMS
  return k;
}

KELVORA_API std::int32_t AccountSpectrReal(const std::int16_t* signal, std::int32_t first,
                                           std::int32_t points, std::int32_t channel, float sensitivity,
                                           std::int32_t type, double* re, double* im, double* amplitude,
                                           std::int32_t* maximum) {
  if (maximum != nullptr) *maximum = 0;
  if (signal == nullptr || re == nullptr || im == nullptr || amplitude == nullptr || channel < 1 ||
      channel > kChannels || points < 4 || (points & (points - 1)) != 0)
    return 0;
  // The codes in pairs, frames outside the signal array as 0 (as CopyData).
  const std::int32_t half = points / 2;
  const std::int16_t* codes = signal + (channel - 1);
  const std::int64_t last = std::int64_t{first} + points - 1;
  if (first >= 1 && last <= kMaxFrames && half % 4 == 0) {
    // All inside: the four quarters of the block are read side by side (four streams from memory).
    const std::int16_t* block = codes + (static_cast<std::size_t>(first) - 1) * kChannels;
    const std::size_t quarter = static_cast<std::size_t>(half) / 4;
    for (std::size_t j = 0; j < quarter; ++j)
      for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t m = j + k * quarter;
        re[m] = static_cast<double>(block[2 * m * kChannels]);
        im[m] = static_cast<double>(block[(2 * m + 1) * kChannels]);
      }
  } else {
    auto code = [&](std::int64_t f) {
      return f >= 1 && f <= kMaxFrames ? static_cast<double>(codes[(f - 1) * kChannels]) : 0.0;
    };
    for (std::int32_t j = 0; j < half; ++j) {
      const std::int64_t f = std::int64_t{first} + 2 * j;
      re[j] = code(f);
      im[j] = code(f + 1);
    }
  }
  kelvora::fft::RealForward(re, im, static_cast<std::size_t>(points));
  const double largest = kelvora::AmplitudeLines(
      re + 1, im + 1, kelvora::AmplitudeFactor(points, half, sensitivity, type), amplitude, half - 1);
  if (maximum != nullptr) *maximum = kelvora::FixLng(largest);
  return 0;
}

KELVORA_API std::int32_t FillBpfWindow(std::int16_t* signal, std::int32_t frames, std::int32_t type) {
  if (signal == nullptr || frames <= 0 || type < 1 || type > 9) return 0;
  // The signal array holds at most kMaxFrames frames.
  const std::int64_t n = frames < kMaxFrames ? frames : kMaxFrames;
  if (type == 9) {
    // End tapers: the first and last tenth rise linearly from 0.
    for (std::int64_t i = 0; i < n / 10; ++i) {
      const double w = 10.0 * static_cast<double>(i) / static_cast<double>(n);
      ScaleFrame(signal, i, w);
      ScaleFrame(signal, n - 1 - i, w);
    }
    return 0;
  }
  for (std::int64_t i = 0; i < n; ++i) ScaleFrame(signal, i, WindowValue(type, i, n));
  return 0;
}

KELVORA_API std::int32_t AccountSpectr(const double* re, const double* im, double* amplitude, std::int32_t n,
                                       float sensitivity, std::int32_t type, std::int32_t* maximum,
                                       std::int32_t m) {
  const std::int32_t length = n < m ? n : m;
  const std::int32_t half = length / 2;
  if (half < 1 || re == nullptr || im == nullptr || amplitude == nullptr) {
    // Fewer than two points: no line to report.
    if (maximum != nullptr) *maximum = 0;
    return 0;
  }
  const double largest = kelvora::AmplitudeLines(
      re + 1, im + 1, kelvora::AmplitudeFactor(m, half, sensitivity, type), amplitude, half - 1);
  if (maximum != nullptr) *maximum = kelvora::FixLng(largest);
  return 0;
}

KELVORA_API std::int32_t CopyData(double* output, const std::int16_t* signal, std::int32_t first,
                                  std::int32_t last, std::int32_t channel) {
  if (output == nullptr || signal == nullptr || last < first || channel < 1 || channel > kChannels) return 0;
  // Frames outside the signal array (below 1 or above its capacity) read
  // as 0 instead of reading outside it; the others keep their places.
  for (std::int64_t f = first; f <= last; ++f) {
    double v = 0.0;
    if (f >= 1 && f <= kMaxFrames) v = static_cast<double>(signal[(f - 1) * kChannels + (channel - 1)]);
    output[f - first] = v;
  }
  return 0;
}
