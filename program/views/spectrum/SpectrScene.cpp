#include "views/spectrum/SpectrScene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DrawingData.h"
#include "common/channeltype.h"
#include "common/rounding.h"
#include "core/modCommands.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "views/modViewText.h"

namespace {

using kelvora::CLng;

constexpr std::int32_t kMinSpectrPlot = 50;

// The text of label `slot` for `value`: the last pass's when it was
// written from the very same number in the same locale.
QString LabelText(SpectrScene::LabelTexts& memo, std::size_t slot, double value) {
  if (slot >= memo.values.size()) {
    memo.values.resize(slot + 1, std::numeric_limits<double>::quiet_NaN());
    memo.texts.resize(slot + 1);
  }
  double& kept = memo.values[slot];
  if (std::bit_cast<std::uint64_t>(kept) != std::bit_cast<std::uint64_t>(value)) {
    kept = value;
    memo.texts[slot] = ShortText(value);
  }
  return memo.texts[slot];
}

void Grid(SpectrScene& s) {
  SpectrScene::LabelTexts& memo = s.labelTexts;
  if (const QLocale locale; !(memo.locale == locale)) {
    memo = {};
    memo.locale = locale;
  }
  std::size_t slot = 0;
  const std::vector<std::int32_t> labels = spectr::FrequencyLabels(s.N);
  for (std::int32_t i = 0; i <= s.N; ++i)
    s.frequencyGrid.push_back({CLng(static_cast<double>(i) * s.W / s.N),
                               LabelText(memo, slot++, labels[static_cast<std::size_t>(i)])});
  SetDimensionByScale(s.scale);
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
  double v = s.scale;
  for (int i = 0; i <= 10; ++i) {
    s.amplitudeGrid.push_back({CLng(i * s.H / 10.0), LabelText(memo, slot++, v / divider)});
    v = CLng(v - s.scale / 10.0);
  }
}

void Harmonics(SpectrScene& s) {
  if (Checked(mnuSpectrGarmonicaN, 0)) return;
  const int ticked = CheckedIndex(mnuSpectrGarmonicaN);
  const int n = ticked >= 1 && ticked <= 20 ? ticked : 21;
  for (int k = 1; k <= n; ++k) {
    double column = 0;
    if (!spectr::FrequencyColumn(k * FreqOneGarmonic, s.W, s.N, &column)) break;
    s.harmonicColumns.push_back(CLng(column));
  }
}

void Probes(SpectrScene& s) {
  if (!Checked(mnuSpectrLinesProbeFreq) || !ActiveIsChannel()) return;
  for (int i = 1; i <= 64; ++i) {
    const double f = ChannelProbeFreq(i, ActiveChannel);
    if (!(f > 0.0)) continue;
    double column = 0;
    if (!spectr::FrequencyColumn(f, s.W, s.N, &column)) break;
    s.probeColumns.push_back(CLng(column));
  }
}

// More than one line per pixel in the first decade: the library reduces the
// lines to one row per column (the highest amplitude).
void CompressedTrace(SpectrScene& s, std::int32_t baseline) {
  s.columnY.assign(static_cast<std::size_t>(s.W) + 1, baseline);
  auto* build = KelvoraExport<decltype(AccountDataBuildSpectr)>("AccountDataBuildSpectr");
  if (!build) return;
  const std::int32_t c1 = 10, c2 = 9, c3 = 9, c4 = 9, n = s.N;
  const std::int32_t lines =
      std::clamp<std::int32_t>(SpectrLinesN, 0, static_cast<std::int32_t>(SpectrAmp.size()));
  build(FreqDesc, s.W, baseline, s.unitsPerPixel, SignalDataN, SpectrAmp.data(), lines, ViewBegin, ViewEnd,
        StepDesc, s.columnY.data(), &s.pixelsPerLine[1], &s.pixelsPerLine[2], &s.pixelsPerLine[3],
        &s.pixelsPerLine[4], &c1, &c2, &c3, &c4, &n);
  if (s.bars) {
    for (std::int32_t x = 0; x < s.W; ++x)
      s.barLines.emplace_back(x, baseline, x, s.columnY[static_cast<std::size_t>(x)]);
  } else {
    s.polyline.append(QPoint(0, baseline));
    for (std::int32_t x = 0; x < s.W; ++x)
      s.polyline.append(QPoint(x, s.columnY[static_cast<std::size_t>(x)]));
  }
}

// The lines of the per-line drawing in order, as runs of the lines that
// fall into one pixel column (the column a line's own point lies on).
class ColumnRuns {
 public:
  explicit ColumnRuns(const spectr::LineDecades& decades) : decades_(decades) {}

  // The next run: lines begin..end − 1 on column x; false after the last.
  bool Next(std::int32_t* x, std::int32_t* begin, std::int32_t* end) {
    while (d_ <= 4 && line_ > Decade(d_).last) ++d_;
    if (d_ > 4) return false;
    const std::int32_t column = CLng(Decade(d_).Column(line_));
    std::int32_t last = line_;
    for (;;) {
      const spectr::DecadeLines& dec = Decade(d_);
      last = LastOnColumn(dec, last, column);
      if (last < dec.last) break;
      // On into the next decade that holds lines, whose first line follows.
      int next = d_ + 1;
      while (next <= 4 && Decade(next).last < Decade(next).first) ++next;
      if (next > 4) break;
      const spectr::DecadeLines& on = Decade(next);
      if (CLng(on.Column(on.first)) != column) break;
      d_ = next;
      last = on.first;
    }
    *x = column;
    *begin = line_;
    *end = last + 1;
    line_ = last + 1;
    return true;
  }

 private:
  const spectr::DecadeLines& Decade(int k) const { return decades_.decade[static_cast<std::size_t>(k)]; }

  // The last line of the decade from `from` on whose column is `column`
  // (line `from`'s column). Within a decade the columns never fall, so the
  // search starts from where the step puts the column's end.
  static std::int32_t LastOnColumn(const spectr::DecadeLines& dec, std::int32_t from, std::int32_t column) {
    const double guess = dec.first + std::floor((column + 0.5 - dec.firstColumn) / dec.step);
    std::int32_t m = from;
    if (guess > from) m = guess < dec.last ? static_cast<std::int32_t>(guess) : dec.last;
    while (m > from && CLng(dec.Column(m)) != column) --m;
    while (m < dec.last && CLng(dec.Column(m + 1)) == column) ++m;
    return m;
  }

  const spectr::LineDecades& decades_;
  int d_ = 1;
  std::int32_t line_ = 1;
};

// The lowest and highest of row(amplitude) over lines begin..end − 1
// (amplitude[i − 1] for line i). The row never rises with the amplitude, so
// the extremes come from the largest and smallest amplitudes; a line that is
// not a number has row(NaN).
template <typename Row>
std::pair<std::int32_t, std::int32_t> RowRange(const double* amplitude, std::int32_t begin, std::int32_t end,
                                               Row row) {
  // Four lanes side by side (the lowest and highest do not depend on the
  // order the lines are taken in); a NaN compares false and is only noted.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double lo0 = kInf, lo1 = kInf, lo2 = kInf, lo3 = kInf;
  double hi0 = -kInf, hi1 = -kInf, hi2 = -kInf, hi3 = -kInf;
  bool nan0 = false, nan1 = false;
  const double* a = amplitude + (begin - 1);
  const std::int32_t n = end - begin;
  std::int32_t i = 0;
#if defined(__SSE2__)
  // The lanes in two pairs: MINPD is a < lo ? a : lo and MAXPD a > hi ? a :
  // hi, lane by lane, so the lanes end as in the loop below.
  if (n >= 4) {
    __m128d lo01 = _mm_set1_pd(kInf), lo23 = lo01, hi01 = _mm_set1_pd(-kInf), hi23 = hi01;
    __m128d nans = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4) {
      const __m128d a01 = _mm_loadu_pd(a + i), a23 = _mm_loadu_pd(a + i + 2);
      lo01 = _mm_min_pd(a01, lo01);
      lo23 = _mm_min_pd(a23, lo23);
      hi01 = _mm_max_pd(a01, hi01);
      hi23 = _mm_max_pd(a23, hi23);
      nans = _mm_or_pd(nans, _mm_or_pd(_mm_cmpunord_pd(a01, a01), _mm_cmpunord_pd(a23, a23)));
    }
    lo0 = _mm_cvtsd_f64(lo01);
    lo1 = _mm_cvtsd_f64(_mm_unpackhi_pd(lo01, lo01));
    lo2 = _mm_cvtsd_f64(lo23);
    lo3 = _mm_cvtsd_f64(_mm_unpackhi_pd(lo23, lo23));
    hi0 = _mm_cvtsd_f64(hi01);
    hi1 = _mm_cvtsd_f64(_mm_unpackhi_pd(hi01, hi01));
    hi2 = _mm_cvtsd_f64(hi23);
    hi3 = _mm_cvtsd_f64(_mm_unpackhi_pd(hi23, hi23));
    nan0 = _mm_movemask_pd(nans) != 0;
  }
#endif
  for (; i + 4 <= n; i += 4) {
    const double a0 = a[i], a1 = a[i + 1], a2 = a[i + 2], a3 = a[i + 3];
    lo0 = a0 < lo0 ? a0 : lo0;
    lo1 = a1 < lo1 ? a1 : lo1;
    lo2 = a2 < lo2 ? a2 : lo2;
    lo3 = a3 < lo3 ? a3 : lo3;
    hi0 = a0 > hi0 ? a0 : hi0;
    hi1 = a1 > hi1 ? a1 : hi1;
    hi2 = a2 > hi2 ? a2 : hi2;
    hi3 = a3 > hi3 ? a3 : hi3;
    nan0 |= (a0 != a0) | (a1 != a1);
    nan1 |= (a2 != a2) | (a3 != a3);
  }
  for (; i < n; ++i) {
    const double ai = a[i];
    lo0 = ai < lo0 ? ai : lo0;
    hi0 = ai > hi0 ? ai : hi0;
    nan0 |= ai != ai;
  }
  lo0 = lo1 < lo0 ? lo1 : lo0;
  lo2 = lo3 < lo2 ? lo3 : lo2;
  lo0 = lo2 < lo0 ? lo2 : lo0;
  hi0 = hi1 > hi0 ? hi1 : hi0;
  hi2 = hi3 > hi2 ? hi3 : hi2;
  hi0 = hi2 > hi0 ? hi2 : hi0;
  const bool nan = nan0 || nan1;
  const double lo = lo0, hi = hi0;
  if (!(lo <= hi)) {
    const std::int32_t rowNan = row(std::numeric_limits<double>::quiet_NaN());
    return {rowNan, rowNan};
  }
  std::int32_t top = row(hi), bottom = row(lo);
  if (nan) {
    const std::int32_t rowNan = row(std::numeric_limits<double>::quiet_NaN());
    top = std::min(top, rowNan);
    bottom = std::max(bottom, rowNan);
  }
  return {top, bottom};
}

// Whether a line lies on row r of the polyline (baseline − a / upp rounded):
// an amplitude well inside the row's band is on it without the rounding,
// any other is worked out.
class OnRow {
 public:
  OnRow(std::int32_t r, std::int32_t baseline, double upp) : r_(r), baseline_(baseline), upp_(upp) {
    const double rows = static_cast<double>(baseline) - r;  // a / upp on the row's middle
    if (std::abs(rows) < 1e8) {
      lo_ = (rows - 0.499) * upp;
      hi_ = (rows + 0.499) * upp;
    }
  }
  std::int32_t Row(double a) const { return CLng(baseline_ - a / upp_); }
  bool operator()(double a) const { return (a >= lo_ && a <= hi_) || Row(a) == r_; }

 private:
  std::int32_t r_;
  std::int32_t baseline_;
  double upp_;
  double lo_ = 1, hi_ = 0;  // none
};

// Sparse lines: each line drawn at its own column.
void PerLineTrace(SpectrScene& s, std::int32_t baseline) {
  const std::int32_t lines =
      std::clamp<std::int32_t>(SpectrLinesN, 0, static_cast<std::int32_t>(SpectrAmp.size()));
  const spectr::LineDecades decades = spectr::PerLineDecades(s.W, s.N, StepDesc, lines);
  for (int k = 1; k <= 4; ++k)
    s.pixelsPerLine[static_cast<std::size_t>(k)] = decades.pixelsPerLine[static_cast<std::size_t>(k)];
  const double* amplitude = SpectrAmp.data();  // line i at [i − 1]
  const double upp = s.unitsPerPixel;
  auto row = [baseline, upp](double a) { return CLng(baseline - a / upp); };
  auto barRow = [baseline, upp](double a) { return CLng(baseline - a / upp - 1.0); };
  // Several lines in one pixel column are drawn by the fewest covering the same pixels: bars by
  // the highest and lowest; the polyline by its first point, lowest and highest rows, last point.
  ColumnRuns runs(decades);
  std::int32_t x = 0, begin = 0, end = 0;
  if (s.bars) {
    while (runs.Next(&x, &begin, &end)) {
      const auto [top, bottom] = RowRange(amplitude, begin, end, barRow);
      s.barLines.emplace_back(x, baseline, x, top);
      if (bottom != top) s.barLines.emplace_back(x, baseline, x, bottom);
    }
    return;
  }
  if (!runs.Next(&x, &begin, &end)) return;
  // The line opens on the baseline at its first line's column.
  s.polyline.append(QPoint(x, baseline));
  if (s.traceWidth > 1) {
    // A wide pen joins its segments with corners that stand out where the
    // line turns back, so its columns keep every point.
    for (int k = 1; k <= 4; ++k) {
      const spectr::DecadeLines& dec = decades.decade[static_cast<std::size_t>(k)];
      for (std::int32_t i = dec.first; i <= dec.last; ++i)
        s.polyline.append(QPoint(CLng(dec.Column(i)), row(amplitude[i - 1])));
    }
    return;
  }
  auto add = [&s](QPoint point) {
    if (s.polyline.back() != point) s.polyline.append(point);
  };
  do {
    const std::int32_t first = row(amplitude[begin - 1]);
    s.polyline.append(QPoint(x, first));
    if (end - begin >= 2) {
      const std::int32_t last = row(amplitude[end - 2]);
      if (end - begin > 2) {
        // The points between the first and the last: their extremes, and
        // the direction the line leaves the first point and reaches the
        // last in, which the two end rows' pixels depend on.
        const auto [low, high] = RowRange(amplitude, begin + 1, end - 1, row);
        std::int32_t leave = 0, reach = 0;
        // All of them on one row (the flat floor of a spectrum), the
        // directions choose nothing.
        if (low != high) {
          const OnRow onFirst(first, baseline, upp), onLast(last, baseline, upp);
          for (std::int32_t m = begin + 1; m < end - 1; ++m) {
            if (!onFirst(amplitude[m - 1])) {
              leave = onFirst.Row(amplitude[m - 1]) < first ? -1 : 1;
              break;
            }
          }
          for (std::int32_t m = end - 2; m > begin; --m) {
            if (!onLast(amplitude[m - 1])) {
              reach = last > onLast.Row(amplitude[m - 1]) ? 1 : -1;
              break;
            }
          }
        }
        if (leave == 0) leave = last < first ? -1 : (last > first ? 1 : 0);
        const std::int32_t start = leave < 0 ? low : high;
        const std::int32_t finish = reach > 0 ? low : (reach < 0 ? high : start);
        add(QPoint(x, start));
        if (finish != start) {
          add(QPoint(x, finish));
        } else {
          add(QPoint(x, start == low ? high : low));
          add(QPoint(x, start));
        }
      }
      add(QPoint(x, last));
    }
  } while (runs.Next(&x, &begin, &end));
}

}  // namespace

SpectrScene BuildSpectrScene(std::int32_t W, std::int32_t H, const SpectrSceneOptions& options) {
  SpectrScene s;
  BuildSpectrScene(s, W, H, options);
  return s;
}

void BuildSpectrScene(SpectrScene& s, std::int32_t W, std::int32_t H, const SpectrSceneOptions& options) {
  // Everything from before goes; the vectors keep their storage.
  s.drawn = false;
  s.N = s.scale = 0;
  s.unitsPerPixel = 0;
  s.pixelsPerLine = {};
  s.columnY.clear();
  s.frequencyGrid.clear();
  s.amplitudeGrid.clear();
  s.maskLines = false;
  s.harmonicColor = s.probeColor = 0;
  s.harmonicColumns.clear();
  s.probeColumns.clear();
  s.curves.clear();
  s.trace = false;
  s.traceColor = 0;
  s.traceWidth = 1;
  s.bars = false;
  s.barLines.clear();
  s.polyline.clear();
  s.W = W;
  s.H = H;
  s.N = spectr::AxisCells();
  s.gridColor = options.copy ? 0 : ColorGrid;
  s.textColor = ColorText;
  if ((BlockSizeFFTr == 0 && BlockSizeFFTa == 0) || W < kMinSpectrPlot || H < kMinSpectrPlot ||
      !ActiveIsChannel())
    return;

  const double gain = ActiveChannelGain();
  s.scale = spectr::ScaleAbove(CLng(SpectrMax / gain));
  if (s.scale == 0) return;
  s.drawn = true;
  s.unitsPerPixel = gain * s.scale / H;

  Grid(s);
  s.maskLines = options.copy;
  s.harmonicColor = ColorLinesGarmonic;
  s.probeColor = ColorLinesProbeFreq;
  Harmonics(s);
  Probes(s);

  const std::int32_t type = ChannelType(ActiveChannel);
  if (Checked(mnuSpectrEvaluation, 1) && type == kelvora::kTypeVibroDisplacement)
    s.curves = spectr::AssessmentCurves(W, H, s.N, s.scale);

  s.pixelsPerLine[1] = StepDesc * spectr::FirstDecadePixels(W, s.N) / 10.0;
  if (type == kelvora::kTypePhaseMarker) return;
  s.trace = true;
  s.traceColor = ChannelColor(ActiveChannel);
  s.traceWidth = std::clamp<std::int32_t>(ChannelLineWidthSpectr(ActiveChannel), 1, 5);
  s.bars = SpectrViewType == 0;
  const std::int32_t baseline = H - 1;
  if (s.pixelsPerLine[1] < 1.0)
    CompressedTrace(s, baseline);
  else
    PerLineTrace(s, baseline);
}
