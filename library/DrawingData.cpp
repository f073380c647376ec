// Drawing data: per-column extremes of a signal range and per-column rows of
// an amplitude spectrum on the piecewise frequency axis.
#include "DrawingData.h"

#include <algorithm>
#include <cmath>

#include "SampleScale.h"
#include "common/rounding.h"

using kelvora::FixLng;
using kelvora::kChannels;
using kelvora::kCodeStepMv;
using kelvora::kMaxFrames;
using namespace kelvora::scale;

namespace {
constexpr std::int32_t kStartLargest = -100000000;  // a column no frame reached
constexpr std::int32_t kStartSmallest = 100000000;
}  // namespace

KELVORA_API std::int32_t AccountDataBuildSignal(std::int32_t width, std::int32_t baseRow,
                                                double columnsPerFrame, double scale, std::int32_t channel,
                                                const std::int16_t* signal, std::int32_t /*notUsed*/,
                                                std::int32_t first, std::int32_t last,
                                                const std::int32_t* types, const float* sensitivities,
                                                const float* zeros, const std::int32_t* gainCodes,
                                                const std::int32_t* zeroCodes, std::int32_t* rows) {
  if (width <= 0 || channel < 0 || channel >= kChannels) return 0;

  // The output pairs hold the column's codes while the frames are scanned and
  // are converted to rows afterwards, so no working storage is needed.
  for (std::int32_t i = 0; i < width; ++i) {
    rows[2 * i] = kStartLargest;
    rows[2 * i + 1] = kStartSmallest;
  }

  // x of frame first + j is the sum of j steps, accumulated frame by frame as
  // the views place their samples. Frames before the array's start only
  // advance x.
  double x = 0.0;
  std::int64_t f = first;
  for (; f < 0 && f <= last; ++f) x += columnsPerFrame;
  const std::int64_t f1 = std::min<std::int64_t>(last, kMaxFrames - 1);
  const double w = width;
  const bool forward = columnsPerFrame >= 0.0;

  std::int32_t cur = -1;  // column held in hi/lo
  std::int32_t hi = 0;
  std::int32_t lo = 0;
  const std::int16_t* p = f <= f1 ? signal + f * kChannels + channel : signal;
  for (; f <= f1; ++f, p += kChannels) {
    if (x >= 0.0 && x < w) {
      const auto col = static_cast<std::int32_t>(x);
      const std::int32_t v = *p;
      if (col != cur) {
        if (cur >= 0) {
          rows[2 * cur] = hi;
          rows[2 * cur + 1] = lo;
        }
        cur = col;
        hi = rows[2 * col];
        lo = rows[2 * col + 1];
      }
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    } else if (forward && x >= w) {
      break;  // x only grows: no later frame lands inside the picture
    }
    x += columnsPerFrame;
  }
  if (cur >= 0) {
    rows[2 * cur] = hi;
    rows[2 * cur + 1] = lo;
  }

  // Codes to rows.
  double y0 = baseRow;
  double s = scale;
  double offset = 0.0;
  if (types[channel] != kTypeCurrentMeter) {
    // The drawing divides by 1 where no sensitivity is set.
    const double k = sensitivities[channel] != 0.0f ? sensitivities[channel] : 1.0;
    y0 = baseRow + zeroCodes[channel] * kCodeStepMv * scale / k;
    s = scale / k;
    offset = std::trunc(static_cast<double>(zeros[channel])) * GainFactor(gainCodes[channel]);
  }
  for (std::int32_t i = 0; i < 2 * width; ++i) {
    rows[i] = FixLng(y0 - (rows[i] * kCodeStepMv - offset) * s);
  }
  return 0;
}

namespace {

// Draws amplitude lines i (from *line on, while below `end`) into the columns
// x, x + step, ... (x from *pos); a column keeps its smallest row. Lines whose
// column falls outside 0..width are skipped.
void DrawLines(const double* amplitudes, std::int64_t end, std::int32_t width, double baseRow, double scale,
               double step, std::int64_t* line, double* pos, std::int32_t* rows) {
  std::int64_t i = *line;
  double x = *pos;
  for (; i < end; ++i, x += step) {
    if (!(x >= 0.0 && x < static_cast<double>(width) + 1.0)) continue;
    const auto col = static_cast<std::int32_t>(x);
    const std::int32_t r = FixLng(baseRow - amplitudes[i] / scale);
    if (r < rows[col]) rows[col] = r;
  }
  *line = i;
  *pos = x;
}

// min(lines, e) as a line bound (lines are whole numbers, e need not be).
std::int64_t LineEnd(std::int32_t lines, double e) {
  if (!(e < lines)) return lines;
  if (!(e > 0.0)) return 0;
  return static_cast<std::int64_t>(std::ceil(e));  // i < e  <=>  i < ceil(e) for whole i
}

}  // namespace

KELVORA_API std::int32_t AccountDataBuildSpectr(
    std::int32_t /*notUsed1*/, std::int32_t width, std::int32_t baseRow, double scale,
    std::int32_t /*notUsed5*/, const double* amplitudes, std::int32_t lines, std::int32_t /*notUsed8*/,
    std::int32_t /*notUsed9*/, double freqStep, std::int32_t* rows, double* pixelsPerLine1,
    double* pixelsPerLine2, double* pixelsPerLine3, double* pixelsPerLine4, const std::int32_t* divisions1,
    const std::int32_t* divisions2, const std::int32_t* divisions3, const std::int32_t* divisions4,
    const std::int32_t* divisionsTotal) {
  for (std::int32_t i = 0; i <= width; ++i) rows[i] = baseRow;
  if (width <= 0 || baseRow <= 0) return 0;
  const std::int32_t n = *divisionsTotal;
  // No axis, no spacing or no amplitude scale: nothing can be placed.
  if (n <= 0 || !(freqStep > 0.0) || !std::isfinite(freqStep) || !(scale != 0.0) || !std::isfinite(scale)) {
    return 0;
  }
  const std::int32_t d1 = *divisions1, d2 = *divisions2, d3 = *divisions3, d4 = *divisions4;
  // Pixels of a segment: width * divisions / N, a whole-number division.
  auto segmentPixels = [&](std::int32_t d) {
    return static_cast<double>(static_cast<std::int64_t>(width) * d / n);
  };
  const double base = baseRow;
  lines = std::max(lines, 0);

  // Segment 1: 1 Hz per division.
  double l1 = std::min(static_cast<double>(lines), d1 / freqStep);
  if (l1 == 0.0) l1 = 1.0;
  const double p1 = segmentPixels(d1) / l1;
  *pixelsPerLine1 = p1;
  std::int64_t i = 0;
  double x = p1;
  DrawLines(amplitudes, LineEnd(lines, l1), width, base, scale, p1, &i, &x, rows);

  // Segment 2: 10 Hz per division.
  if (n < 11) return 0;
  const double e2 = (d2 * 10.0 + 10.0) / freqStep - 1.0;
  const double p2 = segmentPixels(d2) / (e2 - l1);
  *pixelsPerLine2 = p2;
  const std::int64_t end2 = LineEnd(lines, e2);
  DrawLines(amplitudes, end2, width, base, scale, p2, &i, &x, rows);

  // Segment 3: 100 Hz per division.
  if (n < 20) return 0;
  const double e2Used = std::min(static_cast<double>(lines), e2);
  const double e3 = (d3 * 100.0 + 100.0) / freqStep;
  const double p3 = segmentPixels(d3) / (e3 - e2Used);
  *pixelsPerLine3 = p3;
  DrawLines(amplitudes, LineEnd(lines, e3), width, base, scale, p3, &i, &x, rows);

  // Segment 4: 1,000 Hz per division.
  if (n <= 28) return 0;
  const double e3Used = std::min(static_cast<double>(lines), e3);
  const double e4 = (d4 * 1000.0 + 1000.0) / freqStep;
  const double p4 = segmentPixels(d4) / (e4 - e3Used);
  *pixelsPerLine4 = p4;
  DrawLines(amplitudes, LineEnd(lines, e4), width, base, scale, p4, &i, &x, rows);
  return 0;
}
