// Draws a spectrum scene on any QPainter device (window, copy canvas, printer, test image): aliased,
// in the painter's font, over the background the device holds (SpectrBackdrop keeps it for a window).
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

// The axis labels a scene shows, laid out once in a font (kept with a window's backdrop): each
// label's top-left corner, its text ready to draw, its box (advance by font height).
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

// The plot of a window that redraws often: the backdrop kept as a picture while everything it is
// drawn from stays, only the last trace's and labels' pixels given back. Same pixels as PaintSpectr.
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
