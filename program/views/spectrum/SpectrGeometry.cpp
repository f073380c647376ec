/*
 * Converts between hertz, spectral line numbers and pixel columns for the spectrum plot, and
 * builds the assessment curves on the same axis. The line layout yields a pixel step per decade,
 * which SnapCursor takes back to turn a mouse column into a frequency interval; FindBoundLine then
 * looks for the highest line in that interval. Most functions work from their arguments alone,
 * while AxisCells, ScaleAbove and FindBoundLine also use the program's global scale or spectrum
 * data.
 */
#include "views/spectrum/SpectrGeometry.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"

namespace spectr {

using kelvora::CLng;

std::int32_t AxisCells() {
  // The clamped value is written back to the global before the caption call, and ScaleSpectrN is
  // read after it; this order must stay.
  ScaleSpectr = std::clamp<std::int32_t>(ScaleSpectr, 0, 3);
  ScaleSpectrCaption();
  return ScaleSpectrN;
}

bool FrequencyColumn(double f, std::int32_t W, std::int32_t N, double* column) {
  // The negated comparison also turns away NaN. On false, *column is left untouched.
  if (!(f >= 0.0) || f > 10000.0 || N <= 0) return false;
  const double d1 = FirstDecadePixels(W, N);
  const double d = DecadePixels(W, N);
  if (f <= 10.0)
    *column = d1 * f / 10.0;
  else if (f <= 100.0)
    *column = d * (f - 10.0) / 90.0 + d1;
  else if (f <= 1000.0)
    *column = d1 + d + d * (f - 100.0) / 900.0;
  else
    *column = d1 + d + d + d * (f - 1000.0) / 9000.0;
  return true;
}

std::int32_t ScaleAbove(std::int32_t m) {
  // The first match wins, so the steps must ascend. A maximum equal to a step moves on to the next
  // one.
  for (std::int32_t i = 0; i <= ScaleStepsN; ++i)
    if (m < ScaleSteps(i)) return ScaleSteps(i);
  return 0;
}

std::vector<std::int32_t> FrequencyLabels(std::int32_t N) {
  std::vector<std::int32_t> labels;
  std::int32_t label = 0, step = 1;
  for (std::int32_t i = 0; i <= N; ++i) {
    labels.push_back(label);
    label += step;
    // On reaching 10 the step becomes 10, so 20 follows; at 100 and 1000 it grows likewise.
    if (label == 10 || label == 100 || label == 1000) step = label;
  }
  return labels;
}

LineDecades PerLineDecades(std::int32_t W, std::int32_t N, double stepDesc, std::int32_t lines) {
  LineDecades out;
  // The default result has first = 1 and last = 0 in its runs, so a caller looping over them draws
  // nothing.
  if (!(stepDesc > 0.0) || !std::isfinite(stepDesc) || N <= 0) return out;
  const double d1 = FirstDecadePixels(W, N);
  const double d = DecadePixels(W, N);
  // The last line at or below a frequency.
  auto lastBelow = [&](double hz) {
    // The limit is applied while the quotient is still a double, so a tiny stepDesc cannot
    // overflow the cast.
    return static_cast<std::int32_t>(std::min<double>(std::floor(hz / stepDesc), std::max(lines, 0)));
  };
  struct Decade {
    std::int32_t minCells;  // drawn when the axis has at least so many cells
    double top;             // upper frequency
    double base;            // lower frequency
    double width;           // hertz the decade spans
    double offset;          // column of its lower frequency
  };
  const Decade decades[5] = {{},
                             {0, 10.0, 0.0, 10.0, 0.0},
                             {19, 100.0, 10.0, 90.0, d1},
                             {28, 1000.0, 100.0, 900.0, d1 + d},
                             {37, 10000.0, 1000.0, 9000.0, d1 + d + d}};
  std::int32_t line = 0;  // the last line placed
  for (int k = 1; k <= 4; ++k) {
    const Decade& dec = decades[k];
    // Decades beyond the axis keep their zero step and empty run.
    if (N < dec.minCells) break;
    const double pixels = k == 1 ? d1 : d;
    const double step = stepDesc * pixels / dec.width;
    out.pixelsPerLine[static_cast<std::size_t>(k)] = step;
    const std::int32_t last = lastBelow(dec.top);
    out.lastLine[static_cast<std::size_t>(k)] = last;
    const std::int32_t first = line + 1;
    DecadeLines& run = out.decade[static_cast<std::size_t>(k)];
    run.first = first;
    run.last = last;
    run.step = step;
    run.firstColumn = k == 1 ? step : (first * stepDesc - dec.base) * pixels / dec.width + dec.offset;
    line = std::max(line, last);
  }
  return out;
}

LineColumns PerLineColumns(std::int32_t W, std::int32_t N, double stepDesc, std::int32_t lines) {
  const LineDecades decades = PerLineDecades(W, N, stepDesc, lines);
  LineColumns out;
  out.pixelsPerLine = decades.pixelsPerLine;
  out.lastLine = decades.lastLine;
  for (int k = 1; k <= 4; ++k) {
    const DecadeLines& dec = decades.decade[static_cast<std::size_t>(k)];
    for (std::int32_t i = dec.first; i <= dec.last; ++i) out.column.push_back(dec.Column(i));
  }
  return out;
}

std::vector<QPoint> BuildLineAssessment(std::int32_t W, std::int32_t H, std::int32_t N, std::int32_t scale,
                                        const std::array<std::int32_t, 13>& values) {
  static constexpr double kHz[7] = {1, 1.5, 2, 2.5, 3, 4, 5};
  static constexpr double kCells[5] = {1.03, 1.05, 1.1, 1.15, 1.2};
  const double d1 = FirstDecadePixels(W, N);
  std::array<double, 13> column{};
  for (int j = 0; j < 7; ++j) column[static_cast<std::size_t>(j)] = d1 / 10.0 * kHz[j];
  column[7] = d1;
  // Above 10 Hz the factors are columns relative to the first decade's width: 13 Hz is 3/90 of a
  // decade 9 cells wide, or 0.3 cell, giving 10.3 cells = 10 · 1.03.
  for (int j = 0; j < 5; ++j) column[static_cast<std::size_t>(8 + j)] = 10.0 * W * kCells[j] / N;
  // Rows grow downward: v = 0 gives H, v = scale gives 0, and a larger v gives a negative row
  // above the plot.
  auto row = [&](double v) { return CLng(H - v * H / scale); };
  std::vector<QPoint> points;
  points.emplace_back(CLng(column[0]), H);
  for (std::size_t j = 0; j < 13; ++j) points.emplace_back(CLng(column[j]), row(values[j]));
  points.emplace_back(W, row(values[12]));
  return points;
}

std::vector<AssessmentLine> AssessmentCurves(std::int32_t W, std::int32_t H, std::int32_t N,
                                             std::int32_t scale) {
  static const std::array<std::int32_t, 13> kCurves[4] = {
      {171, 169, 167, 163, 159, 147, 137, 91, 77, 70, 55, 46, 40},
      {149, 147, 142, 138, 131, 119, 109, 73, 59, 52, 43, 37, 32},
      {100, 99, 98, 95, 93, 85, 78, 46, 39, 37, 31, 24, 20},
      {49, 48, 45, 42, 39, 32, 27, 7, 0, 0, 0, 0, 0}};
  static constexpr std::int32_t kColors[4] = {255, 65535, 16711680, 65280};
  constexpr std::int32_t kRed = 255;
  std::vector<AssessmentLine> lines;
  // Checked before the divisions by N and scale below.
  if (W <= 0 || H <= 0 || N <= 0 || scale <= 0) return lines;
  const double d1 = FirstDecadePixels(W, N);
  const std::int32_t x1 = CLng(d1 / 10.0);
  const std::int32_t r180 = CLng(H - 180.0 * H / scale);
  lines.push_back({kRed, {{0, r180}, {x1, r180}, {x1, H}}});
  for (int c = 0; c < 4; ++c) lines.push_back({kColors[c], BuildLineAssessment(W, H, N, scale, kCurves[c])});
  // 30 Hz lies (30 − 10) / 90 = 2/9 into the second decade.
  const std::int32_t x30 = CLng(2.0 * DecadePixels(W, N) / 9.0 + d1);
  const std::int32_t r40 = CLng(H - 40.0 * H / scale);
  lines.push_back({kRed, {{x30, r40}, {W, r40}}});
  return lines;
}

CursorSnap SnapCursor(double X, std::int32_t W, std::int32_t N, const std::array<double, 5>& pixelsPerLine) {
  CursorSnap s;
  s.x = X;
  if (N <= 0 || X < 1) return s;
  const double d1 = FirstDecadePixels(W, N);
  const double d = DecadePixels(W, N);
  const double p10 = CLng(10.0 * W / N), p19 = CLng(19.0 * W / N), p28 = CLng(28.0 * W / N);
  auto snap = [&](int decade) {
    const double step = pixelsPerLine[static_cast<std::size_t>(decade)];
    if (step > 0.0 && std::isfinite(step)) s.x = std::floor(X / step) * step;
  };
  // The decade is chosen from X before snapping, so moving the column cannot change the formula
  // used.
  if (X <= p10) {
    snap(1);
    // Half a pixel to either side: with d1 = 100 and the column at 50, the interval is 4.95 to
    // 5.05 Hz.
    s.fLo = (s.x - 0.5) * 10.0 / d1;
    s.fHi = (s.x + 0.5) * 10.0 / d1;
  } else if (X <= p19) {
    snap(2);
    s.fLo = (s.x - 0.5 - p10) * 90.0 / d + 10.0;
    s.fHi = (s.x + 0.5 - p10) * 90.0 / d + 10.0;
  } else if (X <= p28) {
    snap(3);
    s.fLo = (s.x - 0.5 - p19) * 900.0 / d + 100.0;
    s.fHi = (s.x + 0.5 - p19) * 900.0 / d + 100.0;
  } else if (X <= W) {
    snap(4);
    s.fLo = (s.x - 0.5 - p28) * 9000.0 / d + 1000.0;
    s.fHi = (s.x + 0.5 - p28) * 9000.0 / d + 1000.0;
  }
  return s;
}

double LinePhase(double re, double im) {
  // Exact π: a purely real line reads 0 or 180, not 179.999…
  const double kPi = std::acos(-1.0);
  const double magnitude = std::hypot(re, im);
  // A zero or NaN magnitude has no direction and would spoil the division below.
  if (!(magnitude > 0.0)) return 0.0;
  // Rounding can push the ratio just past ±1, where acos gives NaN.
  const double phi = std::acos(std::clamp(re / magnitude, -1.0, 1.0)) * 180.0 / kPi;
  // acos covers 0 to 180, so the sign of im picks the half: re = 0 gives 270 for im = 1 and 90 for
  // im = −1. With im = 0 and re > 0 this yields 360, which the next line folds to 0.
  double phase = im >= 0.0 ? 360.0 - phi : phi;
  if (phase >= 360.0) phase = 0.0;
  return phase;
}

BoundLine FindBoundLine(double fLo, double fHi) {
  BoundLine best;
  const double step = StepDesc;
  if (!(step > 0.0) || !std::isfinite(step)) return best;
  fLo = std::max(fLo, 0.0);
  // Line k stands at k × StepDesc: the cross-hair bound to it reads that
  // frequency, not the pixel's.
  const std::int32_t lines = std::min(SpectrLinesN, static_cast<std::int32_t>(SpectrAmp.size()));
  for (std::int64_t n = 0;; ++n) {
    // Multiplying by n instead of adding step repeatedly keeps rounding errors from piling up.
    const double g = fLo + static_cast<double>(n) * step;
    if (!(g <= fHi)) break;
    const std::int32_t k = CLng(g / step);
    if (k > 0 && k < lines && SpectrAmp(k) > best.a) {
      best.a = SpectrAmp(k);
      best.f = k * step;
      best.phase = LinePhase(SpectrRe(k), SpectrIm(k));
    }
  }
  return best;
}

}  // namespace spectr
