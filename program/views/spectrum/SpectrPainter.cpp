#include "views/spectrum/SpectrPainter.h"

#include <QPainter>

#include "core/PictureBox.h"
#include "core/modWindowHelpers.h"
#include "views/modViewText.h"
#include "views/spectrum/SpectrScene.h"

namespace {

QPen DottedPen(std::int32_t color) {
  QPen pen(VbColor(color), 1, Qt::CustomDashLine);
  pen.setDashPattern({1.0, 1.0});
  pen.setCapStyle(Qt::SquareCap);
  pen.setCosmetic(true);
  return pen;
}

QPen SolidPen(std::int32_t color, int width = 1) {
  QPen pen(VbColor(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  pen.setCosmetic(width <= 1);
  return pen;
}

void VerticalLines(QPainter& p, const std::vector<std::int32_t>& columns, std::int32_t H) {
  for (const std::int32_t x : columns) p.drawLine(x, 0, x, H);
}

}  // namespace

std::vector<int> SpectrFrequencyLabelsShown(const SpectrScene& s, const QFontMetrics& fm) {
  std::vector<int> lefts, widths;
  for (const SpectrLabel& g : s.frequencyGrid) {
    lefts.push_back(g.at);
    widths.push_back(fm.horizontalAdvance(g.text));
  }
  return SpacedLabels(lefts, widths, fm.horizontalAdvance(QLatin1Char(' ')));
}

void PaintSpectr(QPainter& p, const SpectrScene& s) {
  if (!s.drawn) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  const QFontMetrics fm = p.fontMetrics();

  // Grid and labels.
  p.setPen(DottedPen(s.gridColor));
  for (const SpectrLabel& g : s.frequencyGrid) p.drawLine(g.at, 0, g.at, s.H);
  for (const SpectrLabel& g : s.amplitudeGrid) p.drawLine(0, g.at, s.W, g.at);
  p.setPen(VbColor(s.textColor));
  for (const int i : SpectrFrequencyLabelsShown(s, fm)) {
    const SpectrLabel& g = s.frequencyGrid[static_cast<std::size_t>(i)];
    DrawTextTopLeft(p, g.at, s.H - fm.height(), g.text);
  }
  for (const SpectrLabel& g : s.amplitudeGrid) DrawTextTopLeft(p, 2, g.at, g.text);

  // The frame on the picture's outermost pixels, all four sides inside it;
  // the lines and the trace drawn later lie over it.
  p.setPen(SolidPen(s.gridColor));
  p.drawRect(0, 0, s.W - 1, s.H - 1);

  // Harmonic and probe lines; on the copy they are ANDed with the picture.
  if (s.maskLines) p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  p.setPen(SolidPen(s.harmonicColor));
  VerticalLines(p, s.harmonicColumns, s.H);
  p.setPen(SolidPen(s.probeColor));
  VerticalLines(p, s.probeColumns, s.H);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);

  for (const spectr::AssessmentLine& curve : s.curves) {
    p.setPen(SolidPen(curve.color));
    p.drawPolyline(curve.points.data(), static_cast<int>(curve.points.size()));
  }

  if (s.trace) {
    p.setPen(SolidPen(s.traceColor, s.traceWidth));
    if (s.bars)
      p.drawLines(s.barLines.data(), static_cast<int>(s.barLines.size()));
    else
      p.drawPolyline(s.polyline);
  }
  p.restore();
}
