// Draws a spectrum scene on any QPainter device: the window's picture, the
// copy canvas, a printer or a test image. Aliased, in the painter's font.
// The device is expected to hold the background already; nothing is
// cleared here (SpectrBackdrop clears and keeps it for a window).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QStaticText>
#include <cstdint>
#include <functional>
#include <vector>

#include "views/spectrum/SpectrScene.h"

class QFontMetrics;
class QPainter;

// The frequency labels (indices into the scene's frequency grid) drawn in
// the given font: a label that would run into the last one drawn before it,
// or past the plot's right edge, is left out; every grid line stays.
std::vector<int> SpectrFrequencyLabelsShown(const SpectrScene& scene, const QFontMetrics& fm);
// The amplitude labels (indices into the scene's amplitude grid) drawn: one
// that would reach below the plot, run into a frequency label drawn along
// the bottom or into the amplitude label drawn before it is left out.
std::vector<int> SpectrAmplitudeLabelsShown(const SpectrScene& scene, const QFontMetrics& fm);
// Where the axis labels are drawn, each label's box widened by `margin`
// pixels a side (for the glyphs' overhang).
std::vector<QRect> SpectrAxisLabelBoxes(const SpectrScene& scene, const QFontMetrics& fm, int margin);

// The axis labels a scene shows, laid out once in a font: each label's top
// left corner, its text ready to draw, and its box (the text's advance by
// the font's height). Measuring the texts is most of what drawing them
// costs, so a window that redraws often keeps this with its backdrop.
struct SpectrAxisLabelLayout {
  std::vector<QPoint> at;
  std::vector<QStaticText> text;
  std::vector<QRect> boxes;
};
SpectrAxisLabelLayout LayOutSpectrAxisLabels(const SpectrScene& scene, const QFontMetrics& fm,
                                             const QFont& font);

void PaintSpectr(QPainter& painter, const SpectrScene& scene);

// The two layers PaintSpectr draws, one after the other: the backdrop,
// which does not depend on the spectrum's values (the grid, the frame, the
// harmonic and probe lines and the assessment curves), then the trace with
// the axis labels and the frame over it.
void PaintSpectrBackdrop(QPainter& painter, const SpectrScene& scene);
void PaintSpectrTrace(QPainter& painter, const SpectrScene& scene);

// What a picture's background is made of: the background image (its
// QImage::cacheKey, 0 for none) and the colour around it.
struct SpectrBackground {
  qint64 image = 0;
  QRgb color = 0;
  bool operator==(const SpectrBackground&) const = default;
};

// The plot of a window that redraws often. Its backdrop on the background
// is kept as a picture while the picture's size and format, the background,
// the font and everything the backdrop is drawn from (colours, grid lines,
// label texts, harmonic and probe lines, curves) stay as they were, and is
// drawn afresh otherwise. A drawing over the kept backdrop gives back the
// backdrop where the last trace lay (the whole picture when anything else
// has written to it since) and where the labels lie, and draws the new
// trace with the labels. The pixels are those of clearing the picture and
// PaintSpectr.
class SpectrBackdrop {
 public:
  // Draws the scene on `target` in `font`: the kept backdrop, or `clear()`
  // (which lays `background` on `target`) and the backdrop drawn afresh and
  // kept; then the trace.
  void Paint(QImage& target, const SpectrScene& scene, const QFont& font, const SpectrBackground& background,
             const std::function<void()>& clear);
  // The next Paint draws the backdrop afresh.
  void Invalidate();
  // Backdrops drawn afresh so far.
  int Redraws() const { return redraws_; }

 private:
  bool Holds(const QImage& target, const SpectrScene& scene, const QFont& font,
             const SpectrBackground& background) const;

  bool valid_ = false;
  int redraws_ = 0;
  QImage picture_;
  // The labels laid out in the picture's font.
  SpectrAxisLabelLayout labels_;
  // What the picture was drawn from.
  SpectrBackground background_;
  QFont font_;
  SpectrScene from_;
  // The target as the last drawing left it, and the cells of its trace.
  qint64 left_ = 0;
  std::vector<std::uint8_t> traceCells_;
};
