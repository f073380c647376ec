// What the spectrum plot shows in whole pixels (grid, labels, harmonic and probe lines, curves,
// trace), and what the drawing leaves for the crosshair, built from the spectrum arrays.
#pragma once

#include <QLine>
#include <QLocale>
#include <QPolygon>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "views/spectrum/SpectrGeometry.h"

struct SpectrSceneOptions {
  // The picture for the clipboard: black grid and frame, harmonic and
  // probe lines combined with the picture below by AND (mask pen).
  bool copy = false;
};

struct SpectrLabel {
  std::int32_t at;  // column of a frequency label, row of an amplitude label
  QString text;
  bool operator==(const SpectrLabel&) const = default;
};

struct SpectrScene {
  std::int32_t W = 0;
  std::int32_t H = 0;
  // False: the plot stays empty (too small, no block size, no scale fits).
  bool drawn = false;
  std::int32_t N = 0;      // axis cells
  std::int32_t scale = 0;  // amplitude at the top, channel unit
  double unitsPerPixel = 0;
  std::array<double, 5> pixelsPerLine{};  // [1]..[4]
  std::vector<std::int32_t> columnY;      // compressed method: W + 1 rows

  std::int32_t gridColor = 0;  // R + 256 G + 65536 B
  std::int32_t textColor = 0;
  // Frequency grid: a dotted line from (at, 0) to (at, H), the label at the
  // left edge with its bottom on the bottom of the plot.
  std::vector<SpectrLabel> frequencyGrid;
  // Amplitude grid: a dotted line from (0, at) to (W, at), the label's top
  // left corner at (2, at).
  std::vector<SpectrLabel> amplitudeGrid;

  bool maskLines = false;
  std::int32_t harmonicColor = 0;
  std::vector<std::int32_t> harmonicColumns;
  std::int32_t probeColor = 0;
  std::vector<std::int32_t> probeColumns;

  std::vector<spectr::AssessmentLine> curves;

  bool trace = false;
  std::int32_t traceColor = 0;
  std::int32_t traceWidth = 1;
  bool bars = false;
  std::vector<QLine> barLines;  // bars
  QPolygon polyline;            // line form

  // The label texts of the last pass with the numbers they were written
  // from (frequency labels, then amplitude labels) in the locale of the
  // time: a pass with the same labels writes none again.
  struct LabelTexts {
    QLocale locale;
    std::vector<double> values;
    std::vector<QString> texts;
  } labelTexts;
};

// The scene for a plot of W × H pixels from the globals.
// Sets NameValScaleY and DimensionDivider for the chosen scale (SetDimensionByScale).
SpectrScene BuildSpectrScene(std::int32_t W, std::int32_t H, const SpectrSceneOptions& options = {});
// The same into a scene kept from an earlier pass, whose storage it reuses.
void BuildSpectrScene(SpectrScene& scene, std::int32_t W, std::int32_t H,
                      const SpectrSceneOptions& options = {});
