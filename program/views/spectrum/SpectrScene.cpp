#include "views/spectrum/SpectrScene.h"

#include <algorithm>
#include <cmath>

#include "DrawingData.h"
#include "common/rounding.h"
#include "core/modCommands.h"
#include "core/modFormat.h"
#include "core/modGlobal.h"
#include "core/modLibrary.h"
#include "core/modTables.h"
#include "views/modViewText.h"

namespace {

using kelvora::CLng;

constexpr std::int32_t kMinPlot = 50;
constexpr std::int32_t kPhaseMarkerType = 3;
constexpr std::int32_t kDisplacementType = 1;

bool ActiveIsChannel() { return ActiveChannel >= 1 && ActiveChannel <= kChannelCount; }

// The gain of the active channel's input range, 4^ChannelVolume.
double Gain() {
  const std::int32_t volume =
      ActiveIsChannel() ? std::clamp<std::int32_t>(ChannelVolume(ActiveChannel), 0, 3) : 0;
  return std::pow(4.0, volume);
}

void Grid(SpectrScene& s) {
  const std::vector<std::int32_t> labels = spectr::FrequencyLabels(s.N);
  for (std::int32_t i = 0; i <= s.N; ++i)
    s.frequencyGrid.push_back(
        {CLng(static_cast<double>(i) * s.W / s.N), ShortText(labels[static_cast<std::size_t>(i)])});
  SetDimensionByScale(s.scale);
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
  double v = s.scale;
  for (int i = 0; i <= 10; ++i) {
    s.amplitudeGrid.push_back({CLng(i * s.H / 10.0), ShortText(v / divider)});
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

// Sparse lines: each line drawn at its own column.
void PerLineTrace(SpectrScene& s, std::int32_t baseline) {
  const std::int32_t lines =
      std::clamp<std::int32_t>(SpectrLinesN, 0, static_cast<std::int32_t>(SpectrAmp.size()));
  const spectr::LineColumns lc = spectr::PerLineColumns(s.W, s.N, StepDesc, lines);
  for (int k = 1; k <= 4; ++k)
    s.pixelsPerLine[static_cast<std::size_t>(k)] = lc.pixelsPerLine[static_cast<std::size_t>(k)];
  const std::size_t count = lc.column.size();
  // Where several lines fall into one pixel column, the column's lines are
  // drawn by the fewest that cover the same pixels: of bars from the
  // baseline the highest and the lowest; of the polyline the column's first
  // point, its lowest and highest rows and its last point (the segments
  // between them cover the rows from the lowest to the highest, as the
  // segments between all of its points do, the line leaves the first and
  // reaches the last point in the same direction, and the steps into and out
  // of the column are the same).
  if (s.bars) {
    for (std::size_t j = 0; j < count;) {
      const std::int32_t x = CLng(lc.column[j]);
      std::int32_t top = 0, bottom = 0;
      std::size_t k = j;
      for (; k < count && (k == j || CLng(lc.column[k]) == x); ++k) {
        const double amplitude = SpectrAmp(static_cast<std::int32_t>(k) + 1);
        const std::int32_t y = CLng(baseline - amplitude / s.unitsPerPixel - 1.0);
        top = k == j ? y : std::min(top, y);
        bottom = k == j ? y : std::max(bottom, y);
      }
      s.barLines.emplace_back(x, baseline, x, top);
      if (bottom != top) s.barLines.emplace_back(x, baseline, x, bottom);
      j = k;
    }
    return;
  }
  if (count == 0) return;
  // The line opens on the baseline at its first line's column.
  s.polyline.append(QPoint(CLng(lc.column[0]), baseline));
  if (s.traceWidth > 1) {
    // A wide pen joins its segments with corners that stand out where the
    // line turns back, so its columns keep every point.
    s.polyline.reserve(static_cast<int>(count) + 1);
    for (std::size_t j = 0; j < count; ++j)
      s.polyline.append(
          QPoint(CLng(lc.column[j]),
                 CLng(baseline - SpectrAmp(static_cast<std::int32_t>(j) + 1) / s.unitsPerPixel)));
    return;
  }
  auto add = [&s](QPoint point) {
    if (s.polyline.back() != point) s.polyline.append(point);
  };
  for (std::size_t j = 0; j < count;) {
    const std::int32_t x = CLng(lc.column[j]);
    auto row = [&](std::size_t k) {
      return CLng(baseline - SpectrAmp(static_cast<std::int32_t>(k) + 1) / s.unitsPerPixel);
    };
    std::size_t k = j + 1;
    while (k < count && CLng(lc.column[k]) == x) ++k;
    const std::int32_t first = row(j);
    s.polyline.append(QPoint(x, first));
    if (k - j >= 2) {
      const std::int32_t last = row(k - 1);
      if (k - j > 2) {
        // The points between the first and the last: their extremes, and
        // the direction the line leaves the first point and reaches the
        // last in, which the two end rows' pixels depend on.
        std::int32_t low = row(j + 1), high = low;
        std::int32_t leave = 0, reach = 0;
        for (std::size_t m = j + 1; m + 1 < k; ++m) {
          const std::int32_t y = row(m);
          low = std::min(low, y);
          high = std::max(high, y);
          if (leave == 0 && y != first) leave = y < first ? -1 : 1;
          if (y != last) reach = last > y ? 1 : -1;
        }
        if (leave == 0) leave = last < first ? -1 : (last > first ? 1 : 0);
        const std::int32_t start = leave < 0 ? low : high;
        const std::int32_t end = reach > 0 ? low : (reach < 0 ? high : start);
        add(QPoint(x, start));
        if (end != start) {
          add(QPoint(x, end));
        } else {
          add(QPoint(x, start == low ? high : low));
          add(QPoint(x, start));
        }
      }
      add(QPoint(x, last));
    }
    j = k;
  }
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
  if ((BlockSizeFFTr == 0 && BlockSizeFFTa == 0) || W < kMinPlot || H < kMinPlot || !ActiveIsChannel())
    return;

  const double gain = Gain();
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
  if (Checked(mnuSpectrEvaluation, 1) && type == kDisplacementType)
    s.curves = spectr::AssessmentCurves(W, H, s.N, s.scale);

  s.pixelsPerLine[1] = StepDesc * spectr::FirstDecadePixels(W, s.N) / 10.0;
  if (type == kPhaseMarkerType) return;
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
