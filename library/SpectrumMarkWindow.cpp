// Spectrum of one channel over a whole number of revolutions.
//
// The window runs from the first phase mark to the last one inside the view
// (or the selection); it is stretched onto a power-of-two number of points
// so that the FFT covers exactly those revolutions.
#include "SpectrumMarkWindow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PhaseMarks.h"
#include "Spectrum.h"
#include "FftEngine.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;

namespace kelvora {
namespace {

MarkWindow g_markWindow;  // left by the last FindMarkWindow call

// Channel types whose mean is never removed: phase marker, pressure,
// displacement, power, parameters, accelerometer model.
bool KeepsMean(std::int32_t type) {
  return type == 3 || type == 6 || type == 8 || type == 9 || type == 13 || type == 16;
}

}  // namespace

std::int32_t FindMarkWindow(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                            std::int32_t selectEnd, std::int32_t markCount, const std::int32_t* marks) {
  std::int32_t lo = viewBegin;
  if (selectBegin > 0 && selectBegin > lo) lo = selectBegin;
  std::int32_t hi = viewEnd;
  if (selectEnd > 0 && selectEnd < hi) hi = selectEnd;
  const std::int32_t count = marks == nullptr ? 0 : std::clamp<std::int32_t>(markCount, 0, kMaxMarks);

  bool paired = false;
  for (std::int32_t i = 0; i < count && !paired; ++i) {
    if (marks[i] < lo || marks[i] >= hi) continue;
    for (std::int32_t j = count - 1; j >= 0; --j) {
      if (marks[j] <= hi && marks[j] > lo) {
        g_markWindow.begin = marks[i];
        g_markWindow.end = marks[j];
        g_markWindow.revolutions = j - i;
        g_markWindow.firstMark = i;
        g_markWindow.lastMark = j;
        paired = true;
        break;
      }
    }
  }
  if (!paired || g_markWindow.begin >= g_markWindow.end || g_markWindow.revolutions < 1) {
    g_markWindow.begin = lo;
    g_markWindow.end = hi;
    g_markWindow.revolutions = 1;
  }
  return 0;
}

const MarkWindow& CurrentMarkWindow() { return g_markWindow; }

}  // namespace kelvora

KELVORA_API std::int32_t AccountSpectrFull(
    double* re, double* im, double* reCopy, double* imCopy, double* amplitude, std::int32_t selectBegin,
    std::int32_t selectEnd, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t maxLength,
    std::int32_t n, const std::int16_t* signal, std::int32_t channel, std::int32_t* zeroCodes,
    const std::int32_t* types, std::uint8_t removeMean, std::int32_t fftSize, double* freqStep,
    std::int32_t rate, std::int32_t* lines, std::int32_t* maximum, const float* sensitivities,
    std::int32_t markCount, const std::int32_t* marks, std::uint8_t compute) {
  if (re == nullptr || im == nullptr || reCopy == nullptr || imCopy == nullptr || amplitude == nullptr)
    return 0;
  // n is both the number of frames in the record and the declared length of
  // the four work arrays; the resampled window may use up to maxLength / 2
  // points, so the arrays hold at least max(n, maxLength / 2) elements and
  // the amplitudes half of that. Nothing is written beyond that room.
  const std::int64_t room = std::max<std::int64_t>({std::int64_t{n}, std::int64_t{maxLength} / 2, 0});
  if (n > 0) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    std::memset(re, 0, bytes);
    std::memset(im, 0, bytes);
    std::memset(reCopy, 0, bytes);
    std::memset(imCopy, 0, bytes);
    std::memset(amplitude, 0, static_cast<std::size_t>(n / 2) * sizeof(double));
  }

  kelvora::FindMarkWindow(viewBegin, viewEnd, selectBegin, selectEnd, markCount, marks);
  const std::int64_t w0 = kelvora::CurrentMarkWindow().begin;
  const std::int64_t w1 = kelvora::CurrentMarkWindow().end;

  if (signal == nullptr || channel < 1 || channel > kChannels) return 0;
  const std::int32_t ch = channel - 1;
  // Frames that exist: 1..frames (counted from 1).
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  auto code = [&](std::int64_t frameFrom1) {
    const std::int64_t f = std::clamp<std::int64_t>(frameFrom1, 1, frames);
    return signal[(f - 1) * kChannels + ch];
  };

  // Zero code: the mean code over frames W0..W1 counted from 0 (that is,
  // the window shifted on by one frame), reads clamped to the record, the
  // sum kept in 64 bits. An empty window or record gives 0.
  std::int32_t zero = 0;
  const std::int32_t type = types != nullptr ? types[ch] : 0;
  if (removeMean != 0 && !kelvora::KeepsMean(type) && frames >= 1 && w1 >= w0) {
    std::int64_t sum = 0;
    for (std::int64_t f = w0; f <= w1; ++f) sum += code(f + 1);
    zero = static_cast<std::int32_t>(sum / (w1 - w0 + 1));
  }
  if (zeroCodes != nullptr) zeroCodes[ch] = zero;

  if (fftSize <= 0 || frames < 1) return 0;

  const std::int64_t windowLength = w1 - w0 + 1;
  std::int64_t resampled = 0;
  if (w0 >= 1) {
    if (windowLength <= 16) return 0;
    const std::int64_t pow2 =
        static_cast<std::int64_t>(kelvora::fft::CeilPowerOfTwo(static_cast<std::size_t>(windowLength)));
    resampled = std::min<std::int64_t>(pow2, maxLength / 2);
    resampled = std::clamp<std::int64_t>(resampled, 0, room);
    // Stretch the window onto `resampled` points covering the same time.
    const double step = static_cast<double>(windowLength) / static_cast<double>(resampled);
    double p = static_cast<double>(w0);
    for (std::int64_t i = 0; i < resampled; ++i) {
      re[i] = static_cast<double>(code(static_cast<std::int64_t>(p)));
      p += step;
    }
  } else {
    // A window from frame 0 (a mark at the very first frame): copied one for
    // one; frame 0, which does not exist when counting from 1, reads as
    // frame 1.
    if (windowLength < 1) return 0;
    resampled = std::min<std::int64_t>(windowLength, room);
    for (std::int64_t i = 0; i < resampled; ++i) re[i] = static_cast<double>(code(w0 + i));
  }

  std::int64_t lineCount;
  if (fftSize < windowLength) {
    lineCount = fftSize / 2;
    if (freqStep != nullptr) *freqStep = static_cast<double>(rate) / static_cast<double>(fftSize);
  } else {
    // The step follows the window's true duration, not the resampled length.
    lineCount = windowLength / 2;
    if (freqStep != nullptr) *freqStep = static_cast<double>(rate) / static_cast<double>(windowLength);
  }
  if (lines != nullptr) *lines = static_cast<std::int32_t>(lineCount);

  if (compute != 0) {
    const std::int32_t points = static_cast<std::int32_t>(resampled);
    FFT(re, im, points, 1, fftSize);
    const std::int64_t copies = std::min(lineCount, room);
    std::memcpy(reCopy, re, static_cast<std::size_t>(copies) * sizeof(double));
    std::memcpy(imCopy, im, static_cast<std::size_t>(copies) * sizeof(double));
    const float sensitivity = sensitivities != nullptr ? sensitivities[ch] : 1.0f;
    AccountSpectr(re, im, amplitude, fftSize, sensitivity, type, maximum, points);
  }
  return 0;
}
