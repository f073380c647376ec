// What the orbit plot shows in whole pixels (letters, axes, grid, the pair's trace or first-harmonic
// ellipse, phase marks, crosses, dart), built from the signal, the window's state and options.
#pragma once

#include <QFont>
#include <QLine>
#include <QPolygon>
#include <QString>
#include <cstdint>
#include <vector>

#include "views/orbit/TraectoriaGeometry.h"
#include "views/orbit/TraectoriaViewState.h"

struct TraectoriaSceneOptions {
  // The picture for the clipboard: black grid, axes and frame.
  bool copy = false;
};

struct TraectoriaText {
  QPoint topLeft;
  QString text;
};

struct TraectoriaScene {
  std::int32_t W = 0;
  std::int32_t H = 0;
  // False: the plot is too small and is left as it is.
  bool drawn = false;
  QString caption;
  std::int32_t gridColor = 0;  // R + 256 G + 65536 B
  std::int32_t textColor = 0;
  std::vector<TraectoriaText> texts;  // letters, labels, messages: text colour
  std::vector<QLine> axes;            // axes; the frame is (0, 0)-(W, H)
  std::vector<QLine> grid;            // dotted

  // What the drawing found (written back to the window).
  bool pairOk = false;      // the pair is an orbit pair: bars and slider enabled
  bool reachedEnd = false;  // past the pair test: status bar and dart follow
  std::int32_t pairFirst = 0, pairSecond = 0;
  orbit::Axes axesOf;
  std::int32_t scaleXY = -1;
  double micronsPerPixel = 0;
  std::int32_t centreX = 0, centreY = 0;
  std::int32_t windowBegin = 0, windowEnd = 0;

  // The trace: one polyline through the samples, a point repeated by the
  // next sample dropped; traceSample[j] is the sample that reached point j.
  std::int32_t traceColor = 0;
  QPolygon trace;
  std::vector<std::int32_t> traceSample;
  // The first-harmonic ellipse (2 pixels wide).
  QPolygon ellipse;
  // Phase marks: a ray from the centre through the mark's point to twice
  // its distance; markSample[j] is the mark's sample.
  std::int32_t markColor = 0;
  std::vector<QLine> marks;
  std::vector<std::int32_t> markSample;
  // Crosses of 10 pixels each way.
  bool centreCross = false;
  QPoint centre;
  bool beginCross = false;
  std::int32_t beginColor = 0;
  QPoint begin;
  // The dart towards an off-plot centre, with its label (cyan).
  orbit::Dart dart;
  TraectoriaText dartLabel;
};

// The scene for the window state; sliderValue is the scale slider's value
// (-1 "Авто"); the font measures the labels.
// Sets NameValScaleY and DimensionDivider (SetDimensionByScale); the ellipse runs the channel step
// of each channel of the pair as a value, leaving the data model's results as they were.
TraectoriaScene BuildTraectoriaScene(const TraectoriaViewState& state, int sliderValue, const QFont& font,
                                     const TraectoriaSceneOptions& options = {});
