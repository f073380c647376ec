/*
 * Paints a finished scene in layers: axes and frame, grid, texts, the ellipse if there is one,
 * then the trace with its phase marks, and the crosses and dart last. PaintTraectoria hands the
 * trace to PaintTraectoriaSamples, which can also be called alone to add just the next stretch of
 * samples. Both leave the painter's state as they found it and draw nothing for a scene not marked
 * as drawn.
 */
#include "views/orbit/TraectoriaPainter.h"

#include <QPainter>
#include <algorithm>

#include "core/PictureBox.h"
#include "views/modViewText.h"
#include "views/orbit/TraectoriaScene.h"

namespace {

QPen OrbitPen(std::int32_t color, int width = 1, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(VbColor(color), width, style, Qt::SquareCap, Qt::MiterJoin);
  // Dash lengths count in pen widths: at width 1, one pixel on and one off.
  if (style == Qt::CustomDashLine) pen.setDashPattern({1.0, 1.0});
  pen.setCosmetic(width <= 1);
  return pen;
}

void Cross(QPainter& p, const QPoint& c) {
  p.drawLine(c.x(), c.y() - 10, c.x(), c.y() + 10);
  p.drawLine(c.x() - 10, c.y(), c.x() + 10, c.y());
}

}  // namespace

void PaintTraectoriaSamples(QPainter& p, const TraectoriaScene& s, std::int32_t afterSample,
                            std::int32_t upToSample) {
  if (!s.drawn || upToSample <= afterSample) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const auto& samples = s.traceSample;
  // Points first reached after `afterSample`, and the point before them.
  const auto from = std::upper_bound(samples.begin(), samples.end(), afterSample) - samples.begin();
  const auto to = std::upper_bound(samples.begin(), samples.end(), upToSample) - samples.begin();
  if (to > from) {
    p.setPen(OrbitPen(s.traceColor));
    // Starting one point earlier joins the new stretch to what is already drawn; the first stretch
    // has no such point.
    const auto start = std::max<std::ptrdiff_t>(from - 1, 0);
    // A polyline of one point would leave no mark.
    if (to - start == 1)
      p.drawPoint(s.trace[static_cast<int>(start)]);
    else
      p.drawPolyline(s.trace.constData() + start, static_cast<int>(to - start));
  }
  p.setPen(OrbitPen(s.markColor));
  for (std::size_t j = 0; j < s.marks.size(); ++j)
    if (s.markSample[j] > afterSample && s.markSample[j] <= upToSample) p.drawLine(s.marks[j]);
  p.restore();
}

void PaintTraectoria(QPainter& p, const TraectoriaScene& s, std::int32_t upToSample) {
  if (!s.drawn) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Without this the frame's rectangle would be filled with the caller's brush.
  p.setBrush(Qt::NoBrush);
  p.setPen(OrbitPen(s.gridColor));
  for (const QLine& line : s.axes) p.drawLine(line);
  // The frame on the picture's outermost pixels, all four sides inside it.
  p.drawRect(0, 0, s.W - 1, s.H - 1);
  p.setPen(OrbitPen(s.gridColor, 1, Qt::CustomDashLine));
  for (const QLine& line : s.grid) p.drawLine(line);
  p.setPen(VbColor(s.textColor));
  for (const TraectoriaText& t : s.texts) DrawTextTopLeft(p, t.topLeft.x(), t.topLeft.y(), t.text);

  if (!s.ellipse.isEmpty()) {
    p.setPen(OrbitPen(s.traceColor, 2));
    p.drawPolyline(s.ellipse);
  }
  // The lowest possible afterSample makes the trace start from its first point.
  PaintTraectoriaSamples(p, s, std::numeric_limits<std::int32_t>::min(), upToSample);
  if (upToSample >= s.windowEnd) {
    p.setPen(OrbitPen(s.traceColor));
    if (s.centreCross) Cross(p, s.centre);
    p.setPen(OrbitPen(s.beginColor));
    if (s.beginCross) Cross(p, s.begin);
    if (s.dart.shown) {
      const QColor cyan(0, 255, 255);
      p.setPen(QPen(cyan, 1));
      p.drawPolyline(s.dart.left.data(), static_cast<int>(s.dart.left.size()));
      p.drawPolyline(s.dart.right.data(), static_cast<int>(s.dart.right.size()));
      DrawTextTopLeft(p, s.dartLabel.topLeft.x(), s.dartLabel.topLeft.y(), s.dartLabel.text);
    }
  }
  p.restore();
}
