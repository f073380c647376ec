#include "views/rotorform/FormaRotorPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "core/modTolerance.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobalAnalysis.h"
#include "model/modGlobalSettings.h"

using kelvora::CLng;

namespace {

// The angles of the polar plot, with the constants the plot was laid out by.

const QColor kCyan = VbColor(0xFFFF00);
const QColor kYellow = VbColor(0x00FFFF);
const QColor kRed = VbColor(0x0000FF);

// The drawing primitives of the views: whole-pixel coordinates, corners
// included, texts by their top left corner.
class Pen {
 public:
  Pen(QPainter& p, const QFont& font) : p_(p), fm_(font, p.device()) {
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setRenderHint(QPainter::TextAntialiasing, false);
    p_.setFont(font);
    p_.setBrush(Qt::NoBrush);
  }

  const QFontMetrics& Metrics() const { return fm_; }
  int TextWidth(const QString& t) const { return fm_.horizontalAdvance(t); }
  int TextHeight() const { return fm_.height(); }

  void Line(int x1, int y1, int x2, int y2, const QColor& c, int width) {
    Use(c, width);
    p_.drawLine(x1, y1, x2, y2);
  }
  void Circle(int cx, int cy, int r, const QColor& c, int width, const QColor* fill = nullptr) {
    Use(c, width);
    p_.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    p_.drawEllipse(QPoint(cx, cy), r, r);
    p_.setBrush(Qt::NoBrush);
  }
  // A rectangle between two corners (either order), both included.
  void Box(int x1, int y1, int x2, int y2, const QColor& outline, const QColor* fill) {
    const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    if (fill) p_.fillRect(QRect(QPoint(l, t), QPoint(r, b)), *fill);
    Use(outline, 1);
    p_.drawRect(l, t, r - l, b - t);
  }
  void Text(int x, int y, const QString& t, const QColor& c) {
    p_.setPen(c);
    p_.drawText(QPoint(x, y + fm_.ascent()), t);
  }
  // A filled triangle through three corners, edges included.
  void Triangle(const QPoint& a, const QPoint& b, const QPoint& c, const QColor& colour) {
    Use(colour, 1);
    p_.setBrush(colour);
    const QPoint corners[] = {a, b, c};
    p_.drawPolygon(corners, 3);
    p_.setBrush(Qt::NoBrush);
  }
  void Fill(const QRect& r, const QColor& c) { p_.fillRect(r, c); }
  // The frame around the whole picture.
  void Frame(int w, int h, const QColor& c, int width) {
    Line(0, 0, w - 1, 0, c, width);
    Line(w - 1, 0, w - 1, h - 1, c, width);
    Line(w - 1, h - 1, 0, h - 1, c, width);
    Line(0, h - 1, 0, 0, c, width);
  }

 private:
  void Use(const QColor& c, int width) {
    // Wide lines end round, as the views always drew them.
    p_.setPen(QPen(c, width, Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::SquareCap,
                   width > 1 ? Qt::RoundJoin : Qt::MiterJoin));
  }

  QPainter& p_;
  QFontMetrics fm_;
};

void Clear(QPainter& p, const QSize& size, const FormaRotorPaintOptions& o) {
  p.fillRect(QRect(QPoint(0, 0), size), o.backColor);
  if (!o.background.isNull()) p.drawImage(0, 0, o.background);
}

QColor Grid() { return VbColor(ColorGrid); }

QColor PoleColor(bool monotone, double d1, double d2) {
  return monotone ? kCyan : VbColor(ToleranceColor(d1, d2));
}

}  // namespace

QFont FormaRotorDiagramFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPointSizeF(8.25);
  return font;
}

bool FormaResultsReadable(std::int32_t form, std::int32_t poles) {
  return form >= 0 && form <= kFormaMaxForm && poles <= kFormaMaxPole;
}

float ClampFormaValue(float value, std::int32_t z) {
  if (value > static_cast<float>(z)) return static_cast<float>(z);
  if (value < -5.0f * static_cast<float>(z)) return -5.0f * static_cast<float>(z);
  return value;
}

std::int32_t ClampDiagramValue(std::int32_t v, std::int32_t centre, double s, std::int32_t k) {
  const std::int32_t upper = CLng(centre + k * s);
  const std::int32_t lower = CLng(centre - k * s);
  if (v > upper) v = upper;
  if (v < lower) v = lower;
  return v;
}

// ---- Polar view ---------------------------------------------------------------------------

namespace {

// The polar plot's centre, its outer ring's radius R0 and the rings'
// spacing s for a picture of `size` (the margin outside R0 holds a text
// of three digits); `drawn` false where the picture is too small.
// Pixels between the vertical axis and the rings' values: half a spoke's
// width and one pixel more.
constexpr int kPolarScaleGap = 3;

struct PolarPlot {
  bool drawn = false;
  int cx = 0, cy = 0, R0 = 0;
  double s = 0;
};

PolarPlot PolarPlotOf(const QSize& size, const QFontMetrics& fm) {
  PolarPlot plot;
  const int W = size.width();
  const int H = size.height();
  if (W < 50 || H < 50) return plot;
  const int m = fm.horizontalAdvance(QStringLiteral("123"));
  plot.cx = CLng(W / 2.0);
  plot.cy = CLng(H / 2.0);
  const int b = W > H ? plot.cy : plot.cx;
  plot.R0 = b - m;
  plot.s = (b - m) / 6.0;
  plot.drawn = plot.s >= 0;
  return plot;
}

}  // namespace

std::vector<FormaPolarLabel> FormaPolarLabels(const QSize& size, const QFontMetrics& fm, std::int32_t scale) {
  std::vector<FormaPolarLabel> out;
  const PolarPlot plot = PolarPlotOf(size, fm);
  if (!plot.drawn) return out;
  const std::int32_t z = scale <= 0 ? 1 : scale;
  const int cx = plot.cx, cy = plot.cy, R0 = plot.R0;
  const double s = plot.s;
  const int w0 = fm.horizontalAdvance(QStringLiteral("0"));
  const int h0 = fm.height();
  const int w00 = fm.horizontalAdvance(QStringLiteral("00"));
  const int gap = fm.horizontalAdvance(QLatin1Char(' '));
  auto box = [&](int x, int y, const QString& t) { return QRect(x, y, fm.horizontalAdvance(t), h0); };
  // Apart from every label kept so far: a blank between them sideways.
  auto apart = [&](const QRect& r) {
    return std::none_of(out.begin(), out.end(), [&](const FormaPolarLabel& l) {
      return l.box.adjusted(-gap, 0, gap, 0).intersects(r);
    });
  };

  // The rings' values up the vertical axis, from the outside in, beside it
  // (clear of a spoke drawn along it); in a low picture, a value that would
  // touch the one above it is left out.
  for (int i = 6; i >= 0; --i) {
    const QString t = QString::number((i - 5) * z);
    const QRect r = box(cx + kPolarScaleGap, CLng(cy - i * s), t);
    if (apart(r)) out.push_back({r, t, FormaPolarLabel::Scale});
  }

  const std::int32_t P = FormaRotorPoles;
  if (P <= 0) return out;
  auto PolarX = [&](double r, double a) { return cx + r * std::cos(a); };
  auto PolarY = [&](double r, double a) { return cy + r * std::sin(a); };
  // The pole numbers outside the plot, pole 1 straight up, clockwise: every
  // pole's or, where they would touch, every second (third, ...) pole's
  // from pole 1 on, the fewest left out.
  std::vector<FormaPolarLabel> poles;
  for (std::int32_t pole = 1; pole <= P; ++pole) {
    const double a = -kPi / 2 + (pole - 1) * kTwoPi / P;
    const QString t = QString::number(pole);
    poles.push_back({box(CLng(PolarX(R0 + w00, a) - w0), CLng(PolarY(R0 + w00, a) - h0 / 2.0), t), t,
                     FormaPolarLabel::Pole});
  }
  for (std::int32_t every = 1; every <= P; ++every) {
    std::vector<const FormaPolarLabel*> kept;
    bool standApart = true;
    for (std::int32_t i = 0; i < P && standApart; i += every) {
      const QRect r = poles[static_cast<std::size_t>(i)].box;
      for (const FormaPolarLabel* k : kept)
        if (k->box.adjusted(-gap, 0, gap, 0).intersects(r)) standApart = false;
      kept.push_back(&poles[static_cast<std::size_t>(i)]);
    }
    if (!standApart) continue;
    for (const FormaPolarLabel* k : kept) out.push_back(*k);
    break;
  }

  // The spokes' numbers inside the plot along their spokes; one that would
  // stand on a value or a number already there is left out.
  if (SpicaV != 0 && SpicaN > 0) {
    double phi = (SpicaP - 1) * kTwoPi / P - kPi / 2;
    const double delta = (SpicaD != 0 ? 1.0 : -1.0) * kTwoPi / SpicaN;
    for (std::int32_t k = 1; k <= SpicaN; ++k) {
      const QString t = QString::number(k);
      const QRect r = box(CLng(PolarX(R0 - w00, phi) - w0), CLng(PolarY(R0 - w00, phi) - h0 / 2.0), t);
      if (apart(r)) out.push_back({r, t, FormaPolarLabel::Spoke});
      phi += delta;
    }
  }
  return out;
}

FormaPaintResult PaintFormaRotor(QPainter& p, const FormaRotorFrameState& state,
                                 const FormaRotorPolarOptions& o, const FormaRotorPaintOptions& paint) {
  FormaPaintResult result;
  const int W = state.size.width();
  const int H = state.size.height();
  if (W < 50 || H < 50) return result;
  Clear(p, state.size, paint);
  result.cleared = result.scaleRead = true;
  Pen pen(p, paint.font);
  const QColor grid = Grid();
  const std::int32_t f = state.form;
  const std::int32_t z = state.scale <= 0 ? 1 : state.scale;

  const PolarPlot plot = PolarPlotOf(state.size, pen.Metrics());
  if (!plot.drawn) return result;
  const int cx = plot.cx, cy = plot.cy, R0 = plot.R0;
  const double s = plot.s;
  const int R5 = CLng(R0 - s);

  // Scale rings z, 0, -z ... -5z from the outside in; one spacing is z percent.
  for (int i = 6; i >= 0; --i) pen.Circle(cx, cy, CLng(i * s), grid, (i - 5) * z == 0 ? 2 : 1);

  const int h0 = pen.TextHeight();
  const std::int32_t P = FormaRotorPoles;
  const std::vector<FormaPolarLabel> labels = FormaPolarLabels(state.size, pen.Metrics(), z);
  auto drawLabels = [&](FormaPolarLabel::Kind kind, const QColor& colour) {
    for (const FormaPolarLabel& l : labels)
      if (l.kind == kind) pen.Text(l.box.left(), l.box.top(), l.text, colour);
  };
  // The rings' values stand on the background, above the axes, rings and
  // spokes drawn before them.
  auto drawScale = [&] {
    for (const FormaPolarLabel& l : labels)
      if (l.kind == FormaPolarLabel::Scale) {
        const QPoint at = l.box.center();
        const QImage& back = paint.background;
        pen.Fill(l.box, !back.isNull() && back.rect().contains(at) ? back.pixelColor(at) : paint.backColor);
        pen.Text(l.box.left(), l.box.top(), l.text, grid);
      }
  };
  if (P <= 0) {
    drawScale();
    return result;
  }
  auto PolarX = [&](double r, double a) { return cx + r * std::cos(a); };
  auto PolarY = [&](double r, double a) { return cy + r * std::sin(a); };
  auto theta = [&](std::int32_t pole) { return -kPi / 2 + (pole - 1) * kTwoPi / P; };

  // Pole axes, pole 1 straight up, numbered clockwise.
  for (std::int32_t pole = 1; pole <= P; ++pole) {
    const double a = theta(pole);
    pen.Line(cx, cy, CLng(PolarX(R0, a)), CLng(PolarY(R0, a)), grid, 1);
  }
  drawLabels(FormaPolarLabel::Pole, grid);

  // Tolerance circles: outside the zero ring while within the scale, inside
  // it while the radius is positive.
  if (o.tolerances) {
    const std::pair<std::int32_t, QColor> limits[] = {{Dopusk1, kYellow}, {Dopusk2, kRed}};
    for (const auto& [D, colour] : limits) {
      if (D <= z) pen.Circle(cx, cy, CLng(R5 + static_cast<double>(D) * s / z), colour, 1);
      const int inner = CLng(R5 - static_cast<double>(D) * s / z);
      if (inner > 0) pen.Circle(cx, cy, inner, colour, 1);
    }
  }

  // Spokes: spoke 1 on the axis of pole SpicaP, numbered clockwise
  // (SpicaD != 0) or anticlockwise.
  if (SpicaV != 0 && SpicaN > 0) {
    double phi = (SpicaP - 1) * kTwoPi / P - kPi / 2;
    const double delta = (SpicaD != 0 ? 1.0 : -1.0) * kTwoPi / SpicaN;
    for (std::int32_t k = 1; k <= SpicaN; ++k) {
      pen.Line(cx, cy, CLng(PolarX(R0, phi)), CLng(PolarY(R0, phi)), Qt::white, 3);
      phi += delta;
    }
    drawLabels(FormaPolarLabel::Spoke, Qt::black);
  }
  drawScale();

  if (FormaResultsReadable(f, P)) {
    auto dev = [&](std::int32_t pole) { return FormaRotorPercent(f, pole); };
    auto radius = [&](std::int32_t pole) {
      return R5 + static_cast<double>(ClampFormaValue(static_cast<float>(dev(pole)), z)) * s / z;
    };
    auto value = [&](std::int32_t pole, double x, double y) {
      if (!o.values) return;
      const QString t = FormatStandard(dev(pole));
      pen.Text(CLng(x - pen.TextWidth(t) / 2.0), CLng(y - h0 / 2.0), t, grid);
    };
    QColor last;
    // The pen's position, as whole pixels.
    int px = 0, py = 0;
    auto lineTo = [&](double x, double y, const QColor& c) {
      const int nx = CLng(x), ny = CLng(y);
      pen.Line(px, py, nx, ny, c, 3);
      px = nx;
      py = ny;
    };
    if (o.stepped) {
      // Each pole a chord across its sector, neighbours joined by radial steps.
      const double half = kPi / P;
      px = CLng(PolarX(radius(1), theta(1) - half));
      py = CLng(PolarY(radius(1), theta(1) - half));
      for (std::int32_t pole = 1; pole <= P; ++pole) {
        const double r = radius(pole);
        const double a1 = theta(pole) - half, a2 = theta(pole) + half;
        if (pole > 1) lineTo(PolarX(r, a1), PolarY(r, a1), PoleColor(o.monotone, dev(pole), dev(pole - 1)));
        lineTo(PolarX(r, a2), PolarY(r, a2), PoleColor(o.monotone, dev(pole), 0));
        value(pole, (PolarX(r, a1) + PolarX(r, a2)) / 2, (PolarY(r, a1) + PolarY(r, a2)) / 2);
      }
      last = PoleColor(o.monotone, dev(P), dev(1));
      lineTo(PolarX(radius(1), theta(1) - half), PolarY(radius(1), theta(1) - half), last);
    } else {
      // A polygon through the poles' points, then a dot on each.
      value(1, PolarX(radius(1), theta(1)), PolarY(radius(1), theta(1)));
      px = CLng(PolarX(radius(1), theta(1)));
      py = CLng(PolarY(radius(1), theta(1)));
      for (std::int32_t pole = 2; pole <= P; ++pole) {
        const double r = radius(pole), a = theta(pole);
        lineTo(PolarX(r, a), PolarY(r, a), PoleColor(o.monotone, dev(pole - 1), dev(pole)));
        value(pole, PolarX(r, a), PolarY(r, a));
      }
      lineTo(PolarX(radius(1), theta(1)), PolarY(radius(1), theta(1)), PoleColor(o.monotone, dev(P), dev(1)));
      for (std::int32_t pole = 1; pole <= P; ++pole) {
        last = PoleColor(o.monotone, dev(pole), 0);
        pen.Circle(CLng(PolarX(radius(pole), theta(pole))), CLng(PolarY(radius(pole), theta(pole))), 2, last,
                   3);
      }
    }

    // The eccentricity: the first harmonic measured from the centre, phase 0
    // towards pole 1, growing anticlockwise.
    const double a = FormaRotorHarmAmp(f, 1);
    const double psi = FormaRotorHarmPhase(f, 1) * kPi / 180 + kPi;
    const double re = a * s / z;
    const int ex = CLng(cx + re * std::sin(psi));
    const int ey = CLng(cy + re * std::cos(psi));
    pen.Line(ex - 10, ey, ex + 10, ey, last, 1);
    pen.Line(ex, ey - 10, ex, ey + 10, last, 1);
    pen.Text(ex + 10, ey, FormatStandard(a), last);
  }

  pen.Frame(W, H, grid, 1);
  return result;
}

// ---- Pole diagram ---------------------------------------------------------------------------

FormaPaintResult PaintFormaRotorDiagram(QPainter& p, const FormaRotorFrameState& state,
                                        const FormaRotorDiagramOptions& o,
                                        const FormaRotorPaintOptions& paint) {
  FormaPaintResult result;
  const int W = state.size.width();
  const int H = state.size.height();
  if (W < 50 || H < 50) return result;
  Clear(p, state.size, paint);
  result.cleared = true;
  const std::int32_t P = FormaRotorPoles;
  if (P <= 0) return result;
  result.scaleRead = true;
  Pen pen(p, paint.font);
  const QColor grid = Grid();
  const std::int32_t f = state.form;
  const std::int32_t k = state.scale <= 0 ? 1 : state.scale;

  const int L = pen.TextWidth(QStringLiteral("12345"));
  const int Y0 = H / 2;
  const double s = static_cast<double>(Y0 - L) / k;
  const int dy = CLng(k * s);

  // Scale: both axes, one line per percent labelled in both margins.
  pen.Line(L, Y0 - dy, L, Y0 + dy, grid, 1);
  pen.Line(W - L, Y0 - dy, W - L, Y0 + dy, grid, 1);
  auto scaleLine = [&](double y, std::int32_t label) {
    const int row = CLng(y);
    pen.Line(L, row, W - L, row, grid, 1);
    const QString t = QString::number(label);
    const int lx = CLng((L - pen.TextWidth(t)) / 2.0);
    const int ly = CLng(row - pen.TextHeight() / 2.0);
    pen.Text(lx, ly, t, grid);
    pen.Text(W - L + lx, ly, t, grid);
  };
  for (std::int32_t i = k; i >= 0; --i) scaleLine(Y0 - i * s, i);
  for (std::int32_t i = 1; i <= k; ++i) scaleLine(Y0 + i * s, -i);
  // The scale's unit above its top values, in both margins.
  {
    const QString unit = FormaDiagramUnit();
    const int row = std::min(CLng(Y0 - k * s), CLng(Y0 + k * s));
    const int uy = CLng(row - pen.TextHeight() / 2.0) - pen.TextHeight();
    if (uy >= 1) {
      const int ux = CLng((L - pen.TextWidth(unit)) / 2.0);
      pen.Text(ux, uy, unit, grid);
      pen.Text(W - L + ux, uy, unit, grid);
    }
  }

  // Tolerance lines within the scale.
  if (o.tolerances) {
    const std::pair<std::int32_t, QColor> limits[] = {{Dopusk1, kYellow}, {Dopusk2, kRed}};
    for (const auto& [D, colour] : limits) {
      if (D > k) continue;
      pen.Line(L, CLng(Y0 - D * s), W - L, CLng(Y0 - D * s), colour, 1);
      pen.Line(L, CLng(Y0 + D * s), W - L, CLng(Y0 + D * s), colour, 1);
    }
  }

  const int frameWidth = o.bars || !FormaResultsReadable(f, P) ? 1 : 2;
  const std::vector<FormaDiagramPole> poles = FormaDiagramPoles(state.size, pen.Metrics(), state, o);
  auto dev = [&](std::size_t i) { return poles[i].deviation; };
  for (std::size_t i = 0; i < poles.size(); ++i) {
    const FormaDiagramPole& q = poles[i];
    const QColor c = PoleColor(o.monotone, q.deviation, 0);
    if (!q.arrow.empty()) pen.Triangle(q.arrow[1], q.arrow[2], q.arrow[0], c);
    if (o.bars) {
      pen.Box(q.mark.left(), q.mark.top(), q.mark.right(), q.mark.bottom(), c, &c);
      if (!q.spread.isNull())
        pen.Box(q.spread.left(), q.spread.top(), q.spread.right(), q.spread.bottom(), grid, nullptr);
    } else {
      if (i > 0)
        pen.Line(poles[i - 1].x, poles[i - 1].y, q.x, q.y, PoleColor(o.monotone, dev(i - 1), dev(i)), 2);
      pen.Circle(q.x, q.y, 2, c, 2, &c);
      const std::pair<QRect, double> dots[] = {{q.spreadHigh, FormaRotorPoleMax(q.pole)},
                                               {q.spreadLow, FormaRotorPoleMin(q.pole)}};
      for (const auto& [dot, v] : dots) {
        if (dot.isNull()) continue;
        const QColor cv = PoleColor(o.monotone, v, 0);
        pen.Circle(dot.center().x(), dot.center().y(), 2, cv, 2, &cv);
      }
    }
    if (!q.valueText.isEmpty()) pen.Text(q.valueBox.left(), q.valueBox.top(), q.valueText, grid);
  }
  // The pole numbers beside the zero line, over everything but the frame.
  for (const FormaDiagramPole& q : poles)
    if (!q.numberBox.isNull()) pen.Text(q.numberBox.left(), q.numberBox.top(), QString::number(q.pole), grid);

  pen.Frame(W, H, grid, frameWidth);
  return result;
}

QString FormaDiagramUnit() { return QStringLiteral("%"); }

int FormaDiagramCut(double v, std::int32_t Y0, double s, std::int32_t k) {
  const std::int32_t raw = CLng(Y0 - v * s);
  const std::int32_t held = ClampDiagramValue(raw, Y0, s, k);
  if (raw < held) return 1;
  if (raw > held) return -1;
  return 0;
}

namespace {

// A box between two corners (either order), both included.
QRect Corners(int x1, int y1, int x2, int y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// What a dot of the diagram covers: radius 2 with a two-pixel pen.
QRect DotBox(int x, int y) { return QRect(x - 3, y - 3, 7, 7); }

QRect ArrowBox(const std::vector<QPoint>& arrow) {
  if (arrow.empty()) return {};
  int l = arrow[0].x(), r = l, t = arrow[0].y(), b = t;
  for (const QPoint& q : arrow) {
    l = std::min(l, q.x());
    r = std::max(r, q.x());
    t = std::min(t, q.y());
    b = std::max(b, q.y());
  }
  return QRect(QPoint(l, t), QPoint(r, b));
}

// Where a pole's number `width` pixels wide from `left` stands: the nearest
// place beside the zero line Y0 (below it first) that none of `drawn`
// crosses and that lies inside the picture's `height`; centred on the
// zero line when there is none.
QRect NumberPlace(const std::vector<QRect>& drawn, int left, int width, int textHeight, int Y0, int height) {
  std::vector<QRect> under;
  for (const QRect& r : drawn)
    if (!r.isNull() && r.right() >= left && r.left() < left + width) under.push_back(r);
  const auto freeAt = [&](int top) {
    const QRect box(left, top, width, textHeight);
    if (top < 1 || box.bottom() > height - 2) return false;
    return std::none_of(under.begin(), under.end(), [&](const QRect& r) { return r.intersects(box); });
  };
  std::vector<int> tops = {Y0 + 1, Y0 - textHeight};
  for (const QRect& r : under) {
    if (r.bottom() + 2 > Y0) tops.push_back(r.bottom() + 2);
    if (r.top() - 1 - textHeight < Y0) tops.push_back(r.top() - 1 - textHeight);
  }
  // The distance from the zero line to the nearer edge; below wins a tie.
  const auto distance = [&](int top) {
    return top > Y0 ? 2 * (top - Y0) : 2 * (Y0 - (top + textHeight - 1)) + 1;
  };
  int best = INT_MIN;
  for (const int top : tops)
    if (freeAt(top) && (best == INT_MIN || distance(top) < distance(best))) best = top;
  if (best == INT_MIN) best = CLng(Y0 - textHeight / 2.0);
  return QRect(left, best, width, textHeight);
}

}  // namespace

std::vector<FormaDiagramPole> FormaDiagramPoles(const QSize& size, const QFontMetrics& fm,
                                                const FormaRotorFrameState& state,
                                                const FormaRotorDiagramOptions& o) {
  std::vector<FormaDiagramPole> poles;
  const int W = size.width();
  const int H = size.height();
  const std::int32_t P = FormaRotorPoles;
  const std::int32_t f = state.form;
  if (W < 50 || H < 50 || P <= 0 || !FormaResultsReadable(f, P)) return poles;
  const std::int32_t k = state.scale <= 0 ? 1 : state.scale;
  const int L = fm.horizontalAdvance(QStringLiteral("12345"));
  const int Y0 = H / 2;
  const double s = static_cast<double>(Y0 - L) / k;
  auto Yv = [&](double v) { return ClampDiagramValue(CLng(Y0 - v * s), Y0, s, k); };
  const int TH = fm.height();
  // Half a pitch per bar, half a pitch between them and at both ends.
  const double b = (W - 2.0 * L) / (P + 0.5);
  const bool spread = o.extended && f == 0;
  // A cut arrow: a quarter pitch to each side, and at least a third of a
  // line of text; at least half a line long.
  const int half = std::max(CLng(b / 4), CLng(TH / 3.0));
  const int length = std::max(half + 1, CLng(TH / 2.0));
  double x0 = L + b / 2;
  std::vector<int> lefts, widths;
  for (std::int32_t pole = 1; pole <= P; ++pole) {
    FormaDiagramPole q;
    q.pole = pole;
    q.deviation = FormaRotorPercent(f, pole);
    q.y = Yv(q.deviation);
    const double xc = x0 + b / 4;
    q.x = CLng(xc);
    if (const int cut = FormaDiagramCut(q.deviation, Y0, s, k); cut != 0) {
      const int base = q.y - cut * 2;
      q.arrow = {{q.x, base - cut * length}, {q.x - half, base}, {q.x + half, base}};
    }
    if (o.bars) {
      q.mark = Corners(CLng(x0), Y0, CLng(x0 + b / 2), q.y);
      if (spread)
        q.spread =
            Corners(CLng(x0), Yv(FormaRotorPoleMax(pole)), CLng(x0 + b / 2), Yv(FormaRotorPoleMin(pole)));
    } else {
      q.mark = DotBox(q.x, q.y);
      if (spread) {
        q.spreadHigh = DotBox(q.x, Yv(FormaRotorPoleMax(pole)));
        q.spreadLow = DotBox(q.x, Yv(FormaRotorPoleMin(pole)));
      }
    }
    if (o.values) {
      q.valueText = FormatStandard(q.deviation);
      const int yv = spread ? Yv(FormaRotorPoleMin(pole)) : q.y;
      q.valueBox = QRect(CLng(x0 + b / 2 - fm.horizontalAdvance(q.valueText + QStringLiteral("  ")) / 2.0),
                         CLng(yv - TH / 2.0), fm.horizontalAdvance(q.valueText), TH);
    }
    widths.push_back(fm.horizontalAdvance(QString::number(pole)));
    lefts.push_back(CLng(xc - widths.back() / 2.0));
    poles.push_back(q);
    x0 += b;
  }
  std::vector<QRect> drawn;
  for (const FormaDiagramPole& q : poles)
    for (const QRect& r : {q.mark, q.spread, q.spreadHigh, q.spreadLow, ArrowBox(q.arrow), q.valueBox})
      if (!r.isNull()) drawn.push_back(r);
  // The numbers that stand a blank apart; one that would run into the one
  // before it is left out.
  for (const int i : SpacedLabels(lefts, widths, fm.horizontalAdvance(QStringLiteral(" ")))) {
    const auto n = static_cast<std::size_t>(i);
    poles[n].numberBox = NumberPlace(drawn, lefts[n], widths[n], TH, Y0, H);
  }
  return poles;
}

// ---- Harmonic spectrum ------------------------------------------------------------------------

FormaPaintResult PaintFormaSpectrForms(QPainter& p, const FormaRotorFrameState& state,
                                       const FormaSpectrOptions& o, const FormaRotorPaintOptions& paint) {
  FormaPaintResult result;
  const double top = FormaRotorHarmMax;
  if (!(top > 0)) return result;
  const int W = state.size.width();
  const int H = state.size.height();
  if (W < 50 || H < 50) return result;
  Clear(p, state.size, paint);
  result.cleared = true;
  Pen pen(p, paint.font);
  const QColor grid = Grid();
  const std::int32_t f = state.form;

  const int m = pen.TextWidth(QStringLiteral("123456"));
  // The plot frame on three sides; the top line of the grid closes it.
  pen.Line(W - m, m, W - m, H - m - 1, grid, 1);
  pen.Line(W - m, H - m - 1, m, H - m - 1, grid, 1);
  pen.Line(m, H - m - 1, m, m, grid, 1);

  // Grid lines 0, 20 ... 100 percent of the largest amplitude.
  const double g = ((H - m - 1) - m) / 5.0;
  double y = H - m - 1;
  for (int i = 1; i <= 6; ++i) {
    const int row = CLng(y);
    pen.Line(m, row, W - m, row, grid, 1);
    const QString t = QString::number((i - 1) * 20);
    const int lx = CLng((m - pen.TextWidth(t)) / 2.0);
    const int ly = CLng(y - pen.TextHeight() / 2.0);
    pen.Text(lx, ly, t, grid);
    pen.Text(W - m + lx, ly, t, grid);
    y -= g;
  }

  if (f >= 0 && f <= kFormaMaxForm) {
    const double s = (W - 2.0 * m) / 10;
    const int yb = H - m;
    const double q = (yb - m) / top;
    int x = CLng(m + s);
    for (int k = 1; k <= 9; ++k) {
      const QString n = QString::number(k);
      pen.Text(CLng(x - pen.TextWidth(n) / 2.0), yb, n, grid);
      const double amp = FormaRotorHarmAmp(f, k);
      const int t = CLng(yb - q * amp);
      pen.Box(CLng(x - s / 3), yb, CLng(x + s / 3), t, grid, &kCyan);
      if (o.values) {
        const QString v = FormatStandard(amp) + QLatin1Char('/') +
                          QString::number(kelvora::IntLng(FormaRotorHarmPhase(f, k))) + QChar(0x00B0);
        pen.Text(CLng(x - pen.TextWidth(v) / 2.0), t - pen.TextHeight(), v, grid);
      }
      x = CLng(x + s);
    }
  }

  const QString caption = QStringLiteral("Номер гармоники");
  pen.Text(CLng((W - pen.TextWidth(caption)) / 2.0), (H - m) + pen.TextHeight(), caption, grid);
  pen.Frame(W, H, grid, 1);
  return result;
}
