/*
 * Paints the phase shift and amplitude ratio of the computed windows as two curves over one grid,
 * or a message in their place. The curve functions turn window numbers and values into unrounded
 * pixel points, and DrawClippedPolyline cuts and rounds them with whatever pen was set just
 * before. Both scales share one band that stays 8 pixels clear of the top and bottom, so 0° and
 * 100 % meet on the centre line. The font must be set on the painter beforehand, since label steps
 * and text positions are measured from it.
 */
#include "tools/plugins/AFPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/modGlobal.h"

using kelvora::CLng;

namespace af {

namespace {

// A text with its top-left corner at (x, y).
void PrintAt(QPainter& p, int x, int y, const QString& text) {
  // drawText takes the baseline, so the ascent is added to get there from the top edge.
  p.drawText(QPoint(x, y + QFontMetrics(p.font()).ascent()), text);
}

// The height of "0" in the painter's font, less 2.
int LabelHeight(QPainter& p) { return QFontMetrics(p.font()).height() - 2; }

// The pen of a curve.
void SetCurvePen(QPainter& p, std::int32_t color, int width) {
  QPen pen(VbColor(color), width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
}

// How far outside the picture a point may lie and still be drawn as it is.
constexpr double kMargin = 16.0;

// Cuts segment a-b to the rectangle (Liang-Barsky); false when nothing of it
// lies inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
  // NaN fails every comparison below and would pass all four edges, so non-finite ends are refused
  // first.
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
    return false;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0.0, t1 = 1.0;
  // pp is the movement towards an edge and q the room left before it; t0 keeps the latest entry
  // and t1 the earliest exit. From x = -116 to 84 with the left edge at -16, r = -100 / -200 =
  // 0.5, so the cut segment starts halfway, at -16.
  auto edge = [&](double pp, double q) {
    if (pp == 0.0) return q >= 0.0;
    const double r = q / pp;
    if (pp < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, a.x() - box.left()) || !edge(dx, box.right() - a.x()) || !edge(-dy, a.y() - box.top()) ||
      !edge(dy, box.bottom() - a.y()))
    return false;
  const QPointF start = a;
  a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

QPoint Nearest(const QPointF& a) { return QPoint(CLng(a.x()), CLng(a.y())); }

}  // namespace

namespace {

// The label step of a scale: steps[0] when a text of height t fits
// span / divisors[0] pixels, else the next coarser step while the text is
// taller than span / divisors[k].
int LabelStep(int t, int H, const int (&divisors)[3], const int (&steps)[4]) {
  const double span = H - 16;
  if (t < span / divisors[0]) return steps[0];
  int k = 1;
  while (k < 3 && t > span / divisors[k]) ++k;
  return steps[k];
}

}  // namespace

// With t = 12 and H = 400 the span is 384: 384 / 37 is about 10.4, too little, but 384 / 13 is
// about 29.5, so the step is 30°.
int PhaseLabelStep(int t, int H) { return LabelStep(t, H, {37, 13, 7}, {10, 30, 60, 90}); }

int AmplitudeLabelStep(int t, int H) { return LabelStep(t, H, {21, 11, 6}, {10, 20, 40, 100}); }

// 0° lies at half the height and ±180° 8 pixels from the edges: with H = 416, 90° gives 208 - 200
// * 90 / 180 = 108.
std::vector<QPointF> PhaseCurve(const AFState& s) {
  const double H = s.AFHeight;
  std::vector<QPointF> v;
  for (std::int32_t w = 0; w < s.AFCount && w < static_cast<std::int32_t>(s.AFPhase.size()); ++w)
    v.emplace_back(w * s.AFStepX, H / 2 - (H - 16) / 2 * s.AFPhase[static_cast<std::size_t>(w)] / 180);
  return v;
}

std::vector<QPointF> AmplitudeCurve(const AFState& s) {
  const double H = s.AFHeight;
  std::vector<QPointF> v;
  // 0 % lies at H - 8 and 200 % at 8; with H = 416, 150 % gives 408 - 400 * 150 / 200 = 108.
  // Larger ratios run above that band and are left for the polyline to cut.
  const std::vector<std::int32_t>& ratio = s.AFAmplitude[0];
  for (std::int32_t w = 0; w < s.AFCount && w < static_cast<std::int32_t>(ratio.size()); ++w)
    v.emplace_back(w * s.AFStepX, (H - 8) - (H - 16) * ratio[static_cast<std::size_t>(w)] / 200);
  return v;
}

void DrawClippedPolyline(QPainter& p, const std::vector<QPointF>& points, int W, int H) {
  const QRectF box(-kMargin, -kMargin, W + 2 * kMargin, H + 2 * kMargin);
  auto inside = [&](const QPointF& a) {
    return a.x() >= box.left() && a.x() <= box.right() && a.y() >= box.top() && a.y() <= box.bottom();
  };
  // Neighbouring points inside the box gather here and go out as one polyline, so the pen's joins
  // apply between them.
  std::vector<QPoint> run;
  auto flush = [&] {
    if (run.size() >= 2) p.drawPolyline(run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  // One window makes no segment, so its point is drawn by itself.
  if (points.size() == 1 && inside(points[0])) p.drawPoint(Nearest(points[0]));
  for (std::size_t i = 1; i < points.size(); ++i) {
    QPointF a = points[i - 1], b = points[i];
    if (inside(a) && inside(b)) {
      if (run.empty()) run.push_back(Nearest(a));
      run.push_back(Nearest(b));
      continue;
    }
    // A segment with an end outside breaks the run; even with both ends outside, its middle may
    // still cross the box.
    flush();
    if (ClipSegment(a, b, box)) {
      const QPoint seg[2] = {Nearest(a), Nearest(b)};
      p.drawPolyline(seg, 2);
    }
  }
  flush();
}

void PaintAFDiagram(QPainter& p, const AFState& s, std::int32_t gridColor) {
  const int W = s.AFWidth, H = s.AFHeight;
  const int t = LabelHeight(p);
  const int mid = CLng(H / 2.0);

  // Grid: dotted quarter and edge lines, the solid centre line (0°, 100 %).
  const int q = CLng((H - 16) / 4.0);
  p.setPen(QPen(VbColor(gridColor), 1, Qt::DotLine));
  // With H = 416, q is 100 and the lines fall at 108, 308, 408 and 8, the heights of ±90° and
  // ±180°.
  for (const int y : {q + 8, H - q - 8, H - 8, 8}) p.drawLine(0, y, W, y);
  p.setPen(QPen(VbColor(gridColor), 1));
  p.drawLine(0, mid, W, mid);

  // Phase scale at the left edge.
  p.setPen(QPen(VbColor(kPhaseColor), 1));
  for (int i = 0; i <= 36; ++i) {
    const int y = CLng((H - 16) * i / 36.0 + 8);
    p.drawLine(0, y, 10, y);
  }
  const int phaseStep = PhaseLabelStep(t, H);
  // Each possible step divides 180, so the last pair of labels is always ±180°.
  for (int a = phaseStep; a <= 180; a += phaseStep) {
    const int d = CLng((H - 16) / 2.0 * a / 180.0);
    PrintAt(p, 12, CLng(H / 2.0 - d - 7), QStringLiteral("+%1°").arg(a));
    PrintAt(p, 12, CLng(H / 2.0 + d - 7), QStringLiteral("-%1°").arg(a));
  }
  p.drawLine(0, mid, 10, mid);
  PrintAt(p, 12, CLng(H / 2.0 - 7), QStringLiteral("   0°"));

  SetCurvePen(p, kPhaseColor, 2);
  DrawClippedPolyline(p, PhaseCurve(s), W, H);

  // Amplitude scale at the right edge.
  p.setPen(QPen(VbColor(kAmplitudeColor), 1));
  for (int i = 0; i <= 20; ++i) {
    const int y = CLng((H - 8) - (H - 16) * i / 20.0);
    p.drawLine(W, y, W - 10, y);
  }
  const int percentStep = AmplitudeLabelStep(t, H);
  for (int pc = 0; pc <= 200; pc += percentStep) {
    const int y = CLng((H - 8) - (pc / 10.0) * (H - 16) / 20.0);
    PrintAt(p, W - 40, y - 6, QStringLiteral("%1%").arg(pc));
  }

  SetCurvePen(p, kAmplitudeColor, 2);
  DrawClippedPolyline(p, AmplitudeCurve(s), W, H);
}

void PaintAFMessage(QPainter& p, int W, int H, const QString& message, std::int32_t color) {
  const QFontMetrics fm(p.font());
  p.setPen(QPen(VbColor(color), 1));
  PrintAt(p, CLng((W - fm.horizontalAdvance(message)) / 2.0), CLng((H - fm.height()) / 2.0), message);
}

void PaintAFLegend(QPainter& p, const AFState& s) {
  const auto inTable = [](std::int32_t ch) { return ch >= 1 && ch <= kChannelCount; };
  // Channel numbers outside the table, such as the initial 0, give no legend, and ChannelColor is
  // not asked for them.
  if (!inTable(s.AFChannelRef) || !inTable(s.AFChannelMeas)) return;
  const QFontMetrics fm(p.font());
  const QString line1 = QStringLiteral("Канал №%1 - эталонный").arg(s.AFChannelRef);
  const QString line2 = QStringLiteral("Канал №%1 - измерительный").arg(s.AFChannelMeas);
  const int tw = std::max(fm.horizontalAdvance(line1), fm.horizontalAdvance(line2));
  const int th = 2 * fm.height();
  const int x0 = s.AFWidth - tw - 50;
  const int y0 = th - 20;
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRect(x0, y0, tw + 6, th + 1));
  p.setBrush(Qt::NoBrush);
  p.setPen(VbColor(ChannelColor(s.AFChannelRef)));
  PrintAt(p, x0 + 2, y0, line1);
  p.setPen(VbColor(ChannelColor(s.AFChannelMeas)));
  PrintAt(p, x0 + 2, y0 + fm.height(), line2);
}

void PaintAFFrame(QPainter& p, int W, int H, std::int32_t color) {
  p.setPen(QPen(VbColor(color), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, W, H));
}

}  // namespace af
