// The spectrum plot's geometry as numbers: the quasi-logarithmic frequency axis, the amplitude
// scale, the assessment curves, the crosshair's snap to lines.
#pragma once

#include <QPoint>
#include <array>
#include <cstdint>
#include <vector>

// The axis has N cells (10, 19, 28 or 37): ten of 1 Hz, then nine each of 10, 100 and 1000 Hz; the
// first decade takes 10·W / N pixels of a plot W wide, each further one 9·W / N.
namespace spectr {

// The frequency range ScaleSpectr brought into 0..3 (a stored value outside
// counts as the nearest end), and the number of axis cells it gives
// (ScaleSpectrN is set with it).
std::int32_t AxisCells();

// Pixels of the first decade and of each further decade.
inline double FirstDecadePixels(std::int32_t W, std::int32_t N) { return (10.0 * W) / N; }
inline double DecadePixels(std::int32_t W, std::int32_t N) { return (9.0 * W) / N; }

// The column of a frequency in hertz (a real number); false for a frequency
// below 0 or above 10000 Hz, which has none. Frequencies above the shown
// range give columns right of the plot.
bool FrequencyColumn(double f, std::int32_t W, std::int32_t N, double* column);

// The amplitude scale of a spectrum whose maximum, in the channel's unit, is
// m: the first scale step strictly above m; 0 when none is (m ≥ 5000000).
std::int32_t ScaleAbove(std::int32_t m);

// The N + 1 labels of the frequency grid: 0, 1 .. 9, 10, 20 .. 90, 100 ..
// 1000 .. 10000 as far as the axis reaches.
std::vector<std::int32_t> FrequencyLabels(std::int32_t N);

// The lines of one decade of the per-line drawing: lines first..last (none
// when last < first) at the real columns firstColumn + (i − first)·step.
struct DecadeLines {
  std::int32_t first = 1;
  std::int32_t last = 0;
  double firstColumn = 0;
  double step = 0;
  double Column(std::int32_t i) const { return firstColumn + (i - first) * step; }
};
// The decades of the per-line drawing: their lines run on from decade to
// decade (line 1 first), the step per line of the four decades (0 for a
// decade not drawn) and the last line of each decade.
struct LineDecades {
  std::array<double, 5> pixelsPerLine{};   // [1]..[4]
  std::array<std::int32_t, 5> lastLine{};  // [1]..[4]: e10, e100, e1000, e10000 (0 when not drawn)
  std::array<DecadeLines, 5> decade{};     // [1]..[4]
};
LineDecades PerLineDecades(std::int32_t W, std::int32_t N, double stepDesc, std::int32_t lines);

// The same with the column of every line 1..last of each decade. Columns
// are real numbers.
struct LineColumns {
  std::array<double, 5> pixelsPerLine{};   // [1]..[4]
  std::array<std::int32_t, 5> lastLine{};  // [1]..[4]: e10, e100, e1000, e10000 (0 when not drawn)
  std::vector<double> column;              // column[i - 1] for line i
};
LineColumns PerLineColumns(std::int32_t W, std::int32_t N, double stepDesc, std::int32_t lines);

// One assessment curve: from the bottom at 1 Hz through the 13 values at
// 1, 1.5, 2, 2.5, 3, 4, 5, 10, 13, 15, 20, 25 and 30 Hz and on at the last
// value to the right edge. A value v lies on row H − v·H / scale, against
// the amplitude labels. Points rounded to whole pixels.
std::vector<QPoint> BuildLineAssessment(std::int32_t W, std::int32_t H, std::int32_t N, std::int32_t scale,
                                        const std::array<std::int32_t, 13>& values);
// The four curves of the supporting structures in drawing order, each with
// its colour (R + 256 G + 65536 B), followed by the red limits: 180 from
// 0 up to 1 Hz and down to the bottom, 40 from 30 Hz to the right edge.
struct AssessmentLine {
  std::int32_t color;
  std::vector<QPoint> points;
  bool operator==(const AssessmentLine&) const = default;
};
std::vector<AssessmentLine> AssessmentCurves(std::int32_t W, std::int32_t H, std::int32_t N,
                                             std::int32_t scale);

// The crosshair column snapped to the spectral lines of its decade and the
// frequency interval [fLo, fHi] that the pixel covers. A decade whose step
// per line is not positive leaves the column as it is.
struct CursorSnap {
  double x = 0;
  double fLo = 0;
  double fHi = 0;
};
CursorSnap SnapCursor(double X, std::int32_t W, std::int32_t N, const std::array<double, 5>& pixelsPerLine);

// Phase of a spectral line in degrees, 0 <= phase < 360: minus the argument
// of re + j·im (a sine that starts at 0 reads 90).
double LinePhase(double re, double im);

// The highest spectral line near a frequency of [fLo, fHi] (the lines
// nearest to fLo, fLo + StepDesc, ... up to fHi): that line's own
// frequency, its amplitude (units of the spectrum array) and phase; all 0
// when the interval holds none.
struct BoundLine {
  double f = 0;
  double a = 0;
  double phase = 0;
};
BoundLine FindBoundLine(double fLo, double fHi);

}  // namespace spectr
