#include "views/cascade/CascadeState.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "model/modNumberText.h"

namespace cascade {

QString CaptionText(std::int32_t n, std::int32_t laidOut) {
  if (n < laidOut)
    return QStringLiteral("Каскад спектров (Спектров: %1 из %2: только целые измеренные блоки)")
        .arg(n)
        .arg(laidOut);
  return QStringLiteral("Каскад спектров (Спектров: ") + QString::number(n) + QLatin1Char(')');
}

double OriginRatio(const QString& text, double defaultValue) {
  double v = 0;
  if (!TextToDouble(text, &v) || !(v > 1.0)) return defaultValue;
  return v;
}

void PlaceOrigin(CascadeState& s, double xc, double yc) {
  s.OriginX = kelvora::CLng(s.PictureWidth / xc);
  s.OriginY = kelvora::CLng(s.PictureHeight / yc);
}

bool InOriginArea(const CascadeState& s, double x, double y) {
  return x > kMargin && x < s.PictureWidth - kMargin && y > kMargin && y < s.PictureHeight - kMargin;
}

std::int32_t BlockLengthOf(std::int32_t frames, std::int32_t n) {
  return n < 1 ? 0 : kelvora::CLng(static_cast<double>(frames) / n);
}

std::int32_t RecordedBlocksOf(std::int32_t recorded, std::int32_t blockLength, std::int32_t points,
                              std::int32_t n) {
  if (n < 1 || blockLength < 1 || points < 1 || recorded < points) return 0;
  // Block j (from 0) takes frames j L + 1 .. j L + P.
  const std::int64_t blocks = (std::int64_t{recorded} - points) / blockLength + 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(blocks, n));
}

std::int32_t BlockPoints(std::int32_t blockLength, std::int32_t blockSizeFFT) {
  const std::int32_t m = std::min(blockLength, blockSizeFFT);
  if (m < 2) return 0;
  std::int32_t p = 1;
  while (p <= m / 2) p *= 2;
  return p;
}

LineOffsets LineOffsetsOf(double stepDesc, std::int32_t lines, double cell) {
  LineOffsets out;
  if (!(stepDesc > 0.0) || !std::isfinite(stepDesc) || lines < 1 || !(cell > 0.0)) return out;
  // Segment 1, 0..10 Hz: lines 1..a−1, the first at s1, s1 apart.
  std::int32_t a = std::min(kelvora::CLng(10.0 / stepDesc), lines);
  if (a < 1) a = 1;
  // Segment 2, 10..100 Hz: lines a..b−1 from 10 cells on; its step is
  // taken before b is held to the line count.
  const std::int32_t b0 = kelvora::CLng(100.0 / stepDesc - 1.0);
  const std::int32_t b = std::min(b0, lines);
  // Segment 3, 100..1000 Hz: from the line after segment 2 (from a when it
  // had none) up to d inclusive, from 19 cells on.
  const std::int32_t d0 = kelvora::CLng(1000.0 / stepDesc);
  const std::int32_t d = std::min(d0, lines - 1);
  const std::int32_t first3 = std::max(a, b);
  out.a = a;
  out.b = b;
  out.d = d;

  // The segments follow one another without a gap.
  const std::int32_t last = d >= first3 ? d : std::max(a, b) - 1;
  if (last < 1) return out;
  out.offset.resize(static_cast<std::size_t>(last));
  const double s1 = 10.0 * cell / a;
  for (std::int32_t k = 1; k <= a - 1; ++k) out.offset[k - 1] = k * s1;
  if (b > a) {
    const double s2 = 9.0 * cell / (b0 - a);
    for (std::int32_t k = a; k <= b - 1; ++k) out.offset[k - 1] = 10.0 * cell + (k - a) * s2;
  }
  if (d >= first3) {
    const double s3 = d0 > b ? 9.0 * cell / (d0 - b) : 0.0;
    for (std::int32_t k = first3; k <= d; ++k) out.offset[k - 1] = 19.0 * cell + (k - first3) * s3;
  }
  return out;
}

}  // namespace cascade
