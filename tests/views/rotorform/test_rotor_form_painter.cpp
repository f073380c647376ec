// The three rotor-form drawings on a test image: the polar view, the pole
// diagram and the harmonic spectrum, from hand-set results and from the
// program's computation over a synthetic turn-coil record.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <functional>
#include <random>

#include "common/rounding.h"
#include "model/modFormat.h"
#include "rotor_fixture.h"
#include "views/rotorform/FormaRotorPainter.h"

using kelvora::CLng;
using namespace rotortest;

namespace {

constexpr double kPi = 3.14159265358979;
const QColor kSentinel(255, 0, 255);  // the image before a drawing
const QColor kBack(192, 192, 192);    // the picture's background
const QColor kGreen(0, 255, 0), kYellow(255, 255, 0), kRed(255, 0, 0), kCyan(0, 255, 255);
const QColor kGridColor(0x3F, 0x3F, 0x3F);  // kGrid

using Drawing =
    std::function<FormaPaintResult(QPainter&, const FormaRotorFrameState&, const FormaRotorPaintOptions&)>;

class Painters : public ::testing::Test {
 protected:
  void SetUp() override { ResetRotorModel(); }

  QImage Render(const Drawing& draw, QSize size, std::int32_t form = 0, std::int32_t scale = 5) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kSentinel);
    FormaRotorFrameState state;
    state.form = form;
    state.scale = scale;
    state.size = size;
    FormaRotorPaintOptions paint;
    paint.backColor = kBack;
    paint.font = font;
    QPainter p(&image);
    draw(p, state, paint);
    return image;
  }
  QImage Polar(const FormaRotorPolarOptions& o, std::int32_t form = 0, std::int32_t z = 5,
               QSize size = {400, 400}) {
    return Render([&](QPainter& p, const FormaRotorFrameState& s,
                      const FormaRotorPaintOptions& po) { return PaintFormaRotor(p, s, o, po); },
                  size, form, z);
  }
  QImage Diagram(const FormaRotorDiagramOptions& o, std::int32_t form = 0, std::int32_t k = 5,
                 QSize size = {500, 300}) {
    return Render([&](QPainter& p, const FormaRotorFrameState& s,
                      const FormaRotorPaintOptions& po) { return PaintFormaRotorDiagram(p, s, o, po); },
                  size, form, k);
  }
  QImage Spectrum(const FormaSpectrOptions& o, std::int32_t form = 0, QSize size = {500, 300}) {
    return Render([&](QPainter& p, const FormaRotorFrameState& s,
                      const FormaRotorPaintOptions& po) { return PaintFormaSpectrForms(p, s, o, po); },
                  size, form);
  }

  int TW(const QString& t) const { return QFontMetrics(font).horizontalAdvance(t); }
  int TH() const { return QFontMetrics(font).height(); }

  // The polar plot's layout for a square picture of side n.
  struct PolarLayout {
    int cx, cy, R0, R5;
    double s;
  };
  PolarLayout PolarOf(int n) const {
    const int m = TW(QStringLiteral("123"));
    PolarLayout g;
    g.cx = g.cy = CLng(n / 2.0);
    g.R0 = g.cx - m;
    g.s = (g.cx - m) / 6.0;
    g.R5 = CLng(g.R0 - g.s);
    return g;
  }
  // The point at radius r on the axis of pole p of P (pole 1 up, clockwise).
  static QPointF AxisPoint(const PolarLayout& g, double r, double angleFromUp) {
    return QPointF(g.cx + r * std::sin(angleFromUp), g.cy - r * std::cos(angleFromUp));
  }
  static QPoint OnAxis(const PolarLayout& g, double r, double angleFromUp) {
    const QPointF p = AxisPoint(g, r, angleFromUp);
    return QPoint(CLng(p.x()), CLng(p.y()));
  }

  static int Count(const QImage& img, const QColor& c) { return drawing::CountColor(img, img.rect(), c); }

  const QFont font = drawing::PinnedFont();
};

}  // namespace

// ---- Polar view ---------------------------------------------------------------------------

TEST_F(Painters, ZeroFormLiesOnTheZeroRingInBothStyles) {
  const PolarLayout g = PolarOf(400);
  for (const bool stepped : {false, true}) {
    FormaRotorPolarOptions o;
    o.stepped = stepped;
    const QImage img = Polar(o);
    for (int p = 1; p <= 12; ++p) {
      // Polygon: the corners on the pole axes; steps: on the sector borders.
      const double a = (p - 1) * 2 * kPi / 12 - (stepped ? kPi / 12 : 0.0);
      const QPoint q = OnAxis(g, g.R5, a);
      EXPECT_TRUE(ColorNear(img, q.x(), q.y(), kGreen, 2))
          << "pole " << p << (stepped ? " steps" : " polygon");
    }
    EXPECT_EQ(Count(img, kRed) + Count(img, kYellow), 0);
  }
}

TEST_F(Painters, RingLabelsFollowTheScaleStep) {
  Polus = FormaRotorPoles = 0;  // rings and labels alone
  const PolarLayout g = PolarOf(400);
  const struct {
    std::int32_t z;
    const char* labels[7];  // from the centre out
  } cases[] = {{1, {"-5", "-4", "-3", "-2", "-1", "0", "1"}}, {2, {"-10", "-8", "-6", "-4", "-2", "0", "2"}}};
  for (const auto& c : cases) {
    const QImage img = Polar({}, 0, c.z);
    for (int i = 0; i <= 6; ++i)
      EXPECT_TRUE(
          TextAt(img, g.cx + 3, CLng(g.cy - i * g.s), QString::fromLatin1(c.labels[i]), kGridColor, font))
          << "z " << c.z << " ring " << i;
    EXPECT_FALSE(TextAt(img, g.cx + 3, CLng(g.cy - 6 * g.s), QString::number(3 - c.z), kGridColor, font));
  }
}

// The rings' values of a generator of many poles with a spoke along the
// vertical axis: each value's box holds the value alone on the background,
// no pole axis, ring or spoke through its signs, and lies clear of the
// spoke (three pixels wide on the axis).
TEST_F(Painters, RingValuesStandClearOfTheSpokeAndTheLines) {
  SpicaV = 1;
  SpicaP = 1;  // spoke 1 on the axis of pole 1, straight up
  for (const std::int32_t poles : {12, 72, 120}) {
    Polus = poles;
    SpicaN = poles / 6;
    for (const QSize size : {QSize(400, 400), QSize(640, 480)}) {
      for (const std::int32_t z : {1, 4}) {
        // A form beyond the arrays: the frame work alone.
        const QImage img = Polar({}, kFormaMaxForm + 1, z, size);
        const int cx = CLng(size.width() / 2.0);
        int scales = 0;
        for (const FormaPolarLabel& l : FormaPolarLabels(size, QFontMetrics(font), z)) {
          if (l.kind != FormaPolarLabel::Scale) continue;
          ++scales;
          EXPECT_GT(l.box.left(), cx + 1) << l.text.toStdString();
          QImage ref(img.size(), QImage::Format_RGB32);
          ref.fill(kBack);
          {
            QPainter p(&ref);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(font);
            p.setPen(kGridColor);
            p.drawText(QPoint(l.box.left(), l.box.top() + QFontMetrics(font, &ref).ascent()), l.text);
          }
          int wrong = 0;
          for (int y = l.box.top(); y <= l.box.bottom(); ++y)
            for (int x = l.box.left(); x <= l.box.right(); ++x) wrong += img.pixel(x, y) != ref.pixel(x, y);
          EXPECT_EQ(wrong, 0) << "\"" << l.text.toStdString() << "\", " << poles << " poles, z " << z << ", "
                              << size.width() << "x" << size.height();
        }
        EXPECT_GE(scales, 4) << poles << " poles";
      }
    }
  }
}

TEST_F(Painters, ValuesBeyondTheScaleSitOnTheOuterRingOrCentreWithTheirTrueText) {
  const PolarLayout g = PolarOf(400);
  FormaRotorPercent(0, 1) = 12.0;   // above z = 5
  FormaRotorPercent(0, 7) = -40.0;  // below -5 z = -25
  FormaRotorPercent(0, 4) = 3.0;    // within: R5 + 3 s / 5
  FormaRotorPolarOptions o;
  o.stepped = false;
  const QImage dots = Polar(o);
  // The outer ring lies at R5 + s (z percent), the centre at R5 - 5 s.
  const QPoint top = OnAxis(g, g.R5 + g.s, 0);
  EXPECT_TRUE(ColorNear(dots, top.x(), top.y(), kRed, 2));  // 12 % is beyond Dopusk2
  const QPoint right = OnAxis(g, g.R5 + 3 * g.s / 5, kPi / 2);
  EXPECT_TRUE(ColorNear(dots, right.x(), right.y(), kGreen, 2));
  EXPECT_TRUE(ColorNear(dots, g.cx, g.cy, kRed, 2));
  // The stepped form writes each value at the middle of its chord.
  o.stepped = true;
  o.values = true;
  const QImage steps = Polar(o);
  const QPointF mid = AxisPoint(g, (g.R5 + g.s) * std::cos(kPi / 12), 0);
  const QString t = QStringLiteral("12,00");
  EXPECT_TRUE(TextAt(steps, CLng(mid.x() - TW(t) / 2.0), CLng(mid.y() - TH() / 2.0), t, kGridColor, font));
}

TEST_F(Painters, ToleranceCirclesInsideAndOutsideTheZeroRing) {
  const PolarLayout g = PolarOf(400);
  const double between = kPi / 12;  // half way between poles 1 and 2
  auto on = [&](const QImage& img, double r, const QColor& c) {
    const QPoint q = OnAxis(g, r, between);
    return ColorNear(img, q.x(), q.y(), c);
  };
  FormaRotorPolarOptions o;
  o.tolerances = true;
  {
    // z = 5: yellow at R5 -/+ s, red only inside (10 % is beyond the scale).
    const QImage img = Polar(o, 0, 5);
    EXPECT_TRUE(on(img, g.R5 + g.s, kYellow));
    EXPECT_TRUE(on(img, g.R5 - g.s, kYellow));
    EXPECT_TRUE(on(img, g.R5 - 2 * g.s, kRed));
    EXPECT_EQ(drawing::CountColor(img, QRect(0, 0, 400, g.cy - g.R5 - 3), kRed), 0);
  }
  {
    // z = 12: both outside as well.
    const QImage img = Polar(o, 0, 12);
    EXPECT_TRUE(on(img, g.R5 + 5 * g.s / 12, kYellow));
    EXPECT_TRUE(on(img, g.R5 + 10 * g.s / 12, kRed));
  }
  {
    // z = 4: the outer yellow circle is missing, the inner one drawn.
    const QImage img = Polar(o, 0, 4);
    EXPECT_FALSE(on(img, g.R5 + 5 * g.s / 4, kYellow));
    EXPECT_TRUE(on(img, g.R5 - 5 * g.s / 4, kYellow));
  }
  o.tolerances = false;
  const QImage none = Polar(o, 0, 12);
  EXPECT_EQ(Count(none, kYellow) + Count(none, kRed), 0);
}

TEST_F(Painters, SpokesNumberedClockwiseOrAnticlockwise) {
  const PolarLayout g = PolarOf(400);
  const int w0 = TW(QStringLiteral("0")), w00 = TW(QStringLiteral("00"));
  SpicaN = 4;
  SpicaP = 2;  // spoke 1 on the axis of pole 2, 30 degrees clockwise from up
  SpicaV = 1;
  for (const std::int32_t direction : {1, 0}) {
    SpicaD = direction;
    const QImage img = Polar({}, 0, 5);
    const QPoint first = OnAxis(g, (g.R5 + g.R0) / 2.0, kPi / 6);
    EXPECT_TRUE(drawing::ColorAt(img, first.x(), first.y(), Qt::white));
    // Spoke 2 a quarter turn on, in the numbering direction.
    const double a = kPi / 6 + (direction ? 1 : -1) * kPi / 2;
    const QPoint label(CLng(g.cx + (g.R0 - w00) * std::sin(a) - w0),
                       CLng(g.cy - (g.R0 - w00) * std::cos(a) - TH() / 2.0));
    EXPECT_TRUE(TextAt(img, label.x(), label.y(), QStringLiteral("2"), Qt::black, font))
        << "direction " << direction;
  }
  SpicaV = 0;
  EXPECT_EQ(Count(Polar({}, 0, 5), Qt::white), 0);
  SpicaV = 2;  // any value but 0 shows them
  EXPECT_GT(Count(Polar({}, 0, 5), Qt::white), 0);
}

TEST_F(Painters, MonotoneDrawsTheFormAndTheCrossInCyan) {
  FormaRotorPercent(0, 3) = 20.0;
  FormaRotorHarmAmp(0, 1) = 4.0;
  FormaRotorPolarOptions o;
  o.monotone = true;
  o.values = true;
  const QImage img = Polar(o);
  EXPECT_EQ(Count(img, kGreen) + Count(img, kYellow) + Count(img, kRed), 0);
  EXPECT_GT(Count(img, kCyan), 0);
  const PolarLayout g = PolarOf(400);
  const QPoint x = OnAxis(g, 4 * g.s / 5, 0);  // phase 0: straight up
  EXPECT_TRUE(drawing::RowRun(img, x.y(), x.x() - 10, x.x() + 10, kCyan));
  EXPECT_TRUE(TextAt(img, x.x() + 10, x.y(), QStringLiteral("4,00"), kCyan, font));
}

TEST_F(Painters, EccentricityCrossOnePhasePerQuadrant) {
  const PolarLayout g = PolarOf(400);
  FormaRotorHarmAmp(0, 1) = 10.0;  // 10 % at z = 5: two ring spacings from the centre
  FormaRotorPolarOptions o;
  o.stepped = false;
  // The phase turns the mark anticlockwise from straight up.
  const struct {
    double phase;
    int sx, sy;  // the quadrant: -1 left / up, +1 right / down
  } cases[] = {{45, -1, -1}, {135, -1, 1}, {225, 1, 1}, {315, 1, -1}};
  for (const auto& c : cases) {
    FormaRotorHarmPhase(0, 1) = c.phase;
    const QImage img = Polar(o);
    const double d = 2 * g.s * std::sqrt(0.5);
    const int X = CLng(g.cx + c.sx * d), Y = CLng(g.cy + c.sy * d);
    EXPECT_TRUE(drawing::RowRun(img, Y, X - 10, X + 10, kGreen)) << c.phase;
    EXPECT_TRUE(drawing::ColumnRun(img, X, Y - 10, Y + 10, kGreen)) << c.phase;
    EXPECT_TRUE(TextAt(img, X + 10, Y, QStringLiteral("10,00"), kGreen, font)) << c.phase;
  }
}

// ---- Pole diagram -----------------------------------------------------------------------------

namespace {

struct DiagramLayout {
  int L, Y0;
  double s, b;
  int Row(double v, int k) const {
    const int y = CLng(Y0 - v * s);
    return std::max(std::min(y, CLng(Y0 + k * s)), CLng(Y0 - k * s));
  }
  double Left(int pole) const { return L + b / 2 + (pole - 1) * b; }
  int Centre(int pole) const { return CLng(Left(pole) + b / 4); }
};

}  // namespace

TEST_F(Painters, DiagramZeroFormBarsAndPolyline) {
  const int W = 500, H = 300, k = 5;
  DiagramLayout d{TW(QStringLiteral("12345")), H / 2, 0, 0};
  d.s = static_cast<double>(d.Y0 - d.L) / k;
  d.b = (W - 2.0 * d.L) / 12.5;
  FormaRotorDiagramOptions o;
  const QImage bars = Diagram(o);
  for (int p = 1; p <= 12; ++p) EXPECT_TRUE(drawing::ColorAt(bars, CLng(d.Left(p)) + 1, d.Y0, kGreen)) << p;
  EXPECT_TRUE(drawing::ColorAt(bars, W - 2, 10, kBack));  // a one-pixel frame
  o.bars = false;
  const QImage line = Diagram(o);
  // Half way between two pole centres the polyline runs on the zero line.
  for (int p = 1; p < 12; ++p)
    EXPECT_TRUE(ColorNear(line, (d.Centre(p) + d.Centre(p + 1)) / 2, d.Y0, kGreen)) << p;
  EXPECT_TRUE(drawing::ColorAt(line, W - 2, 10, kGridColor));  // the polyline's two-pixel frame
  // The scale reads 5 .. 0 .. -5 on both sides.
  for (int i = -k; i <= k; ++i) {
    const QString t = QString::number(i);
    const int lx = CLng((d.L - TW(t)) / 2.0), ly = CLng(CLng(d.Y0 - i * d.s) - TH() / 2.0);
    EXPECT_TRUE(TextAt(bars, lx, ly, t, kGridColor, font)) << i;
    EXPECT_TRUE(TextAt(bars, W - d.L + lx, ly, t, kGridColor, font)) << i;
  }
}

// A deviation beyond the scale is drawn at the scale's end with an arrow
// past it that says it is cut there, in bars and in the polyline; one within
// the scale gets none. The scale's unit stands above its top values.
TEST_F(Painters, DiagramMarksValuesCutAtTheScaleAndNamesItsUnit) {
  const int W = 500, H = 300, k = 5;
  DiagramLayout d{TW(QStringLiteral("12345")), H / 2, 0, 0};
  d.s = static_cast<double>(d.Y0 - d.L) / k;
  d.b = (W - 2.0 * d.L) / 12.5;
  FormaRotorPercent(0, 3) = 8.0;   // above +5
  FormaRotorPercent(0, 7) = -9.5;  // below -5
  FormaRotorPercent(0, 5) = 4.9;   // within
  FormaRotorPercent(0, 9) = -4.9;  // within
  const int top = CLng(d.Y0 - k * d.s), bottom = CLng(d.Y0 + k * d.s);
  for (const bool bars : {true, false}) {
    FormaRotorDiagramOptions o;
    o.bars = bars;
    o.monotone = true;  // every pole in cyan
    const QImage img = Diagram(o, 0, k);
    drawing::SaveScreenshot(img,
                            bars ? QStringLiteral("diagram-cut-bars") : QStringLiteral("diagram-cut-line"));
    // The arrows: a few pixels past the scale's end over the pole's centre.
    auto cyanIn = [&](int pole, int y1, int y2) {
      return drawing::CountColor(img, QRect(QPoint(d.Centre(pole) - 1, y1), QPoint(d.Centre(pole) + 1, y2)),
                                 kCyan);
    };
    EXPECT_GT(cyanIn(3, top - 6, top - 2), 0) << bars;
    EXPECT_GT(cyanIn(7, bottom + 2, bottom + 6), 0) << bars;
    for (const int pole : {1, 5, 9}) {
      EXPECT_EQ(cyanIn(pole, top - 8, top - 2), 0) << bars << " pole " << pole;
      EXPECT_EQ(cyanIn(pole, bottom + 2, bottom + 8), 0) << bars << " pole " << pole;
    }
    // The unit, centred in each margin a line above the top value.
    const QString unit = QStringLiteral("%");
    const int ux = CLng((d.L - TW(unit)) / 2.0), uy = CLng(top - TH() / 2.0) - TH();
    EXPECT_TRUE(TextAt(img, ux, uy, unit, kGridColor, font)) << bars;
    EXPECT_TRUE(TextAt(img, W - d.L + ux, uy, unit, kGridColor, font)) << bars;
  }
  const std::pair<double, int> cuts[] = {{8.0, 1}, {5.0, 0}, {-5.0, 0}, {-9.5, -1}, {0.0, 0}};
  for (const auto& [v, cut] : cuts) EXPECT_EQ(FormaDiagramCut(v, d.Y0, d.s, k), cut) << v;
}

// 72 poles on 500 pixels: a pitch of about 6 pixels, narrower than a pole
// number. Numbers that would run into the one before them are left out;
// those drawn stand a space apart.
TEST_F(Painters, DiagramPoleNumbersThatWouldRunTogetherAreLeftOut) {
  const int W = 500, H = 300, k = 5, P = 72;
  Polus = FormaRotorPoles = P;
  DiagramLayout d{TW(QStringLiteral("12345")), H / 2, 0, 0};
  d.s = static_cast<double>(d.Y0 - d.L) / k;
  d.b = (W - 2.0 * d.L) / (P + 0.5);
  ASSERT_LT(d.b, TW(QStringLiteral("1")) + TW(QStringLiteral(" ")));
  const QImage img = Diagram(FormaRotorDiagramOptions{});
  const int top = d.Y0 + 1;  // a form of no deviation: every number just under the zero line
  auto left = [&](int p) { return CLng(d.Left(p) + d.b / 4 - TW(QString::number(p)) / 2.0); };
  EXPECT_TRUE(TextAt(img, left(1), top, QStringLiteral("1"), kGridColor, font));
  EXPECT_FALSE(TextAt(img, left(2), top, QStringLiteral("2"), kGridColor, font));
  int shown = 0, end = -1000;
  for (int p = 1; p <= P; ++p) {
    const QString n = QString::number(p);
    if (!TextAt(img, left(p), top, n, kGridColor, font)) continue;
    ++shown;
    EXPECT_GE(left(p), end + TW(QStringLiteral(" "))) << p;
    end = left(p) + TW(n);
  }
  EXPECT_GT(shown, 10);
}

// The pole numbers beside the zero line stand clear of every drawing of the
// poles (bars, dots, spreads, cut arrows, values) at the diagram's own font
// and at 9 and 11 pt, over seeded random forms of many pole counts and
// picture sizes: the boxes the painter draws by do not meet, and no pixel of
// a pole's colour falls inside a number's box. A number stands by the zero
// line where nothing of its poles reaches; the cut arrows grow with the font.
TEST_F(Painters, DiagramPoleNumbersStandClearOfThePoles) {
  std::mt19937 random(9611);
  // The diagram's own font (its texts' pixels read exactly without
  // smoothing), and the pinned font at the pixel sizes of 9 and 11 pt.
  QFont own = FormaRotorDiagramFont();
  own.setStyleStrategy(QFont::NoAntialias);
  const std::pair<const char*, QFont> fonts[] = {
      {"diagram font", own}, {"9 pt", drawing::PinnedFont(12)}, {"11 pt", drawing::PinnedFont(15)}};
  const QSize sizes[] = {{500, 300}, {360, 220}, {900, 420}};
  const std::int32_t poleCounts[] = {6, 12, 24, 40, 72, 96};
  int numbers = 0, forms = 0;
  for (const auto& [fontName, diagramFont] : fonts) {
    const QFontMetrics fm(diagramFont);
    for (const QSize size : sizes)
      for (const std::int32_t P : poleCounts)
        for (int variant = 0; variant < 8; ++variant) {
          Polus = FormaRotorPoles = P;
          const std::int32_t k = 2 + variant % 4;
          std::uniform_real_distribution<double> dev(-(k + 3.0), k + 3.0);
          for (std::int32_t p = 1; p <= P; ++p) {
            FormaRotorPercent(0, p) = variant == 0 ? std::abs(dev(random)) : dev(random);
            FormaRotorPoleMax(p) = FormaRotorPercent(0, p) + std::abs(dev(random)) / 3;
            FormaRotorPoleMin(p) = FormaRotorPercent(0, p) - std::abs(dev(random)) / 3;
          }
          FormaRotorDiagramOptions o;
          o.bars = variant % 2 == 0 || variant == 1;
          o.values = variant >= 6;
          o.extended = variant == 5 || variant == 7;
          o.monotone = true;  // every drawing of a pole in cyan
          SCOPED_TRACE(testing::Message() << fontName << ' ' << size.width() << 'x' << size.height() << ", "
                                          << P << " poles, k " << k << ", variant " << variant);
          FormaRotorFrameState state;
          state.form = 0;
          state.scale = k;
          state.size = size;
          const std::vector<FormaDiagramPole> poles = FormaDiagramPoles(size, fm, state, o);
          ASSERT_EQ(poles.size(), static_cast<std::size_t>(P));
          const int Y0 = size.height() / 2;
          std::vector<QRect> drawn;
          for (const FormaDiagramPole& q : poles) {
            std::vector<QRect> boxes = {q.mark, q.spread, q.spreadHigh, q.spreadLow, q.valueBox};
            if (!q.arrow.empty()) {
              QPolygon arrow;
              for (const QPoint& corner : q.arrow) arrow << corner;
              const QRect box = arrow.boundingRect();
              // Legible: at least half a line long and two thirds of one wide.
              EXPECT_GE(box.height(), fm.height() / 2) << q.pole;
              EXPECT_GE(box.width(), 2 * fm.height() / 3) << q.pole;
              boxes.push_back(box);
            }
            for (const QRect& r : boxes)
              if (!r.isNull()) drawn.push_back(r);
          }
          QImage img(size, QImage::Format_RGB32);
          img.fill(kSentinel);
          {
            FormaRotorPaintOptions paint;
            paint.backColor = kBack;
            paint.font = diagramFont;
            QPainter painter(&img);
            PaintFormaRotorDiagram(painter, state, o, paint);
          }
          ++forms;
          if (P == 24 && variant == 2 && size.width() == 500)
            drawing::SaveScreenshot(img,
                                    QStringLiteral("diagram-numbers-%1").arg(QString::fromLatin1(fontName)));
          for (const FormaDiagramPole& q : poles) {
            if (q.numberBox.isNull()) continue;
            ++numbers;
            const QRect& n = q.numberBox;
            for (const QRect& r : drawn) {
              EXPECT_FALSE(r.intersects(n)) << "number " << q.pole << " meets a pole's drawing";
            }
            // The bars, arrows and dots are cyan; the polyline's joins cross
            // anything and are left to the boxes above.
            if (o.bars) {
              EXPECT_EQ(drawing::CountColor(img, n, kCyan), 0) << "number " << q.pole;
              // The number itself, read from the pixels (a few a form: each
              // reading renders a whole picture).
              if (q.pole <= 3) {
                EXPECT_TRUE(TextAt(img, n.left(), n.top(), QString::number(q.pole), kGridColor, diagramFont));
              }
            }
            // All of a bar's poles up: every number just under the zero line.
            if (variant == 0) {
              EXPECT_EQ(n.top(), Y0 + 1) << q.pole;
            }
          }
        }
  }
  EXPECT_GT(forms, 400);
  EXPECT_GT(numbers, 5000);
}

TEST_F(Painters, DiagramToleranceLinesAndSpread) {
  const int W = 500, H = 300;
  DiagramLayout d{TW(QStringLiteral("12345")), H / 2, 0, 0};
  d.b = (W - 2.0 * d.L) / 12.5;
  FormaRotorDiagramOptions o;
  o.tolerances = true;
  const int x = W / 2 + 3;  // a column between two bars, away from the texts
  auto column = [&](const QImage& img, int k, double v) {
    return img.pixel(x, CLng(H / 2 - v * (H / 2 - d.L) / k));
  };
  // k = 5: yellow at +-5, red (10) beyond the scale.
  QImage img = Diagram(o, 0, 5);
  EXPECT_EQ(column(img, 5, 5) & 0xFFFFFF, kYellow.rgb() & 0xFFFFFF);
  EXPECT_EQ(column(img, 5, -5) & 0xFFFFFF, kYellow.rgb() & 0xFFFFFF);
  EXPECT_EQ(Count(img, kRed), 0);
  // k = 12: both pairs.
  img = Diagram(o, 0, 12);
  EXPECT_EQ(column(img, 12, 10) & 0xFFFFFF, kRed.rgb() & 0xFFFFFF);
  EXPECT_EQ(column(img, 12, -5) & 0xFFFFFF, kYellow.rgb() & 0xFFFFFF);
  // k = 4: none.
  img = Diagram(o, 0, 4);
  EXPECT_EQ(Count(img, kYellow) + Count(img, kRed), 0);

  // The spread of the average form: a hollow box from the pole's maximum to
  // its minimum, only for form 0.
  FormaRotorPoleMax(3) = 2.5;
  FormaRotorPoleMin(3) = -3.5;
  o.tolerances = false;
  o.extended = true;
  d.s = (H / 2.0 - d.L) / 5;
  const int x0 = CLng(d.Left(3)), x1 = CLng(d.Left(3) + d.b / 2);
  img = Diagram(o, 0, 5);
  EXPECT_TRUE(drawing::RowRun(img, d.Row(2.5, 5), x0, x1, kGridColor));
  EXPECT_TRUE(drawing::RowRun(img, d.Row(-3.5, 5), x0, x1, kGridColor));
  FormaRotorPercent(1, 3) = 0.0;
  img = Diagram(o, 1, 5);
  EXPECT_FALSE(drawing::RowRun(img, d.Row(-3.5, 5), x0, x1, kGridColor));
}

// ---- Harmonic spectrum ----------------------------------------------------------------------

TEST_F(Painters, HarmonicBarsAndTheirTexts) {
  const int W = 500, H = 300;
  FormaRotorHarmMax = 2.0;
  FormaRotorHarmAmp(0, 1) = 1.254;
  FormaRotorHarmPhase(0, 1) = 123.7;
  FormaRotorHarmAmp(0, 2) = 2.0;  // the largest: up to the line "100"
  FormaRotorHarmPhase(0, 2) = -45.2;
  const int m = TW(QStringLiteral("123456"));
  const double s = (W - 2.0 * m) / 10;
  const int yb = H - m;
  int xs[10];
  xs[1] = CLng(m + s);
  for (int k = 2; k <= 9; ++k) xs[k] = CLng(xs[k - 1] + s);
  FormaSpectrOptions o;
  o.values = true;
  const QImage img = Spectrum(o);
  // Harmonic 2 fills from the base line to the top grid line.
  EXPECT_TRUE(drawing::ColumnRun(img, xs[2], m + 1, yb - 1, kCyan));
  EXPECT_TRUE(drawing::ColorAt(img, xs[2], m, kGridColor));
  const int t1 = CLng(yb - (yb - m) / 2.0 * 1.254);
  EXPECT_TRUE(drawing::ColumnRun(img, xs[1], t1 + 1, yb - 1, kCyan));
  // Zero amplitude: no bar height, the outline on the base line.
  EXPECT_TRUE(drawing::ColorAt(img, xs[3], yb, kGridColor));
  EXPECT_FALSE(drawing::ColorAt(img, xs[3], yb - 1, kCyan));
  const QString v1 = QStringLiteral("1,25/123°"), v2 = QStringLiteral("2,00/-46°");
  EXPECT_TRUE(TextAt(img, CLng(xs[1] - TW(v1) / 2.0), t1 - TH(), v1, kGridColor, font));
  EXPECT_TRUE(TextAt(img, CLng(xs[2] - TW(v2) / 2.0), m - TH(), v2, kGridColor, font));
  for (int k = 1; k <= 9; ++k)
    EXPECT_TRUE(
        TextAt(img, CLng(xs[k] - TW(QString::number(k)) / 2.0), yb, QString::number(k), kGridColor, font));
  // The grid reads 0 .. 100 at the left.
  const double g = ((H - m - 1) - m) / 5.0;
  for (int i = 0; i <= 5; ++i) {
    const QString t = QString::number(i * 20);
    const double y = H - m - 1 - i * g;
    EXPECT_TRUE(TextAt(img, CLng((m - TW(t)) / 2.0), CLng(y - TH() / 2.0), t, kGridColor, font))
        << t.toStdString();
  }
  // Without "Значения" nothing stands above the bars.
  const QImage plain = Spectrum({});
  EXPECT_FALSE(TextAt(plain, CLng(xs[1] - TW(v1) / 2.0), t1 - TH(), v1, kGridColor, font));
  // No largest amplitude: nothing is drawn at all.
  FormaRotorHarmMax = 0;
  EXPECT_EQ(Count(Spectrum(o), kSentinel), W * H);
}

// ---- Common rules ------------------------------------------------------------------------------

TEST_F(Painters, PicturesBelowFiftyPixelsAreLeftAlone) {
  FormaRotorHarmMax = 1.0;
  const QSize sizes[] = {{49, 100}, {100, 49}, {50, 50}};
  for (const QSize size : sizes) {
    const bool drawn = size.width() >= 50 && size.height() >= 50;
    const QImage images[] = {Polar({}, 0, 5, size), Diagram({}, 0, 5, size), Spectrum({}, 0, size)};
    for (const QImage& img : images) {
      const int untouched = Count(img, kSentinel);
      if (drawn) {
        EXPECT_EQ(untouched, 0);
        EXPECT_TRUE(drawing::ColorAt(img, 0, 0, kGridColor));  // the picture's frame
        EXPECT_TRUE(drawing::ColorAt(img, 49, 49, kGridColor));
      } else {
        EXPECT_EQ(untouched, size.width() * size.height());
      }
    }
  }
}

// A form the result arrays do not hold, or more poles than they hold, draws
// what needs no results and the frame, and reads no result.
TEST_F(Painters, FormsAndPolesBeyondTheArraysDrawOnlyTheScale) {
  FormaRotorHarmMax = 1.0;
  auto formColours = [](const QImage& img) {
    return Count(img, kGreen) + Count(img, kYellow) + Count(img, kRed) + Count(img, kCyan);
  };
  const QImage cases[] = {Polar({}, 120), Diagram({}, 120), Spectrum({}, 150)};
  for (const QImage& img : cases) {
    EXPECT_EQ(formColours(img), 0);
    EXPECT_TRUE(drawing::ColorAt(img, 0, 0, kGridColor));
  }
  Polus = FormaRotorPoles = 250;
  const QImage many[] = {Polar({}, 0), Diagram({}, 0)};
  for (const QImage& img : many) {
    EXPECT_EQ(formColours(img), 0);
    EXPECT_TRUE(drawing::ColorAt(img, 0, 0, kGridColor));
  }
}

// ---- Through the computation --------------------------------------------------------------------

// Pole 12 of 12 raised by a: after the mean of the form it stands at
// ((1 + a) / (1 + a / P) - 1) * 100 %, every other pole at (1 / (1 + a / P) - 1) * 100 %.
TEST_F(Painters, RaisedPoleFromTheRecordSitsWhereItsDeviationSays) {
  const double a = 0.1;
  ASSERT_EQ(ComputeRaisedPole(1 + a), 0);
  ASSERT_EQ(Polus, 12);
  ASSERT_EQ(FormaRotorCount, 4);
  const double raised = ((1 + a) / (1 + a / 12) - 1) * 100;  // 9.0909
  const double other = (1 / (1 + a / 12) - 1) * 100;         // -0.8264
  EXPECT_NEAR(FormaRotorPercent(0, 12), raised, 0.02);
  EXPECT_NEAR(FormaRotorPercent(0, 5), other, 0.02);

  // Polar, z = 10: within the scale, yellow between the GOST limits 5 and 10.
  const PolarLayout g = PolarOf(400);
  FormaRotorPolarOptions o;
  o.stepped = false;
  QImage img = Polar(o, 0, 10);
  const QPoint p12 = OnAxis(g, g.R5 + raised * g.s / 10, -kPi / 6);
  EXPECT_TRUE(ColorNear(img, p12.x(), p12.y(), kYellow, 2));
  for (int p = 1; p <= 11; ++p) {
    const QPoint q = OnAxis(g, g.R5 + other * g.s / 10, (p - 1) * kPi / 6);
    EXPECT_TRUE(ColorNear(img, q.x(), q.y(), kGreen, 2)) << p;
  }
  // z = 5: beyond the scale, on the outer ring, with its true value.
  img = Polar(o, 0, 5);
  const QPoint ring = OnAxis(g, g.R5 + g.s, -kPi / 6);
  EXPECT_TRUE(ColorNear(img, ring.x(), ring.y(), kYellow, 2));
  o.stepped = true;
  o.values = true;
  img = Polar(o, 0, 5);
  const QPointF mid = AxisPoint(g, (g.R5 + g.s) * std::cos(kPi / 12), -kPi / 6);
  const QString t = FormatStandard(FormaRotorPercent(0, 12));
  EXPECT_EQ(t.left(3), QStringLiteral("9,0"));
  EXPECT_TRUE(TextAt(img, CLng(mid.x() - TW(t) / 2.0), CLng(mid.y() - TH() / 2.0), t, kGridColor, font));

  // Diagram, k = 10: the bar of pole 12 up to Y0 - v s, the others below the
  // zero line by their own deviation (above and left of the pole numbers).
  const int W = 500, H = 300;
  DiagramLayout d{TW(QStringLiteral("12345")), H / 2, 0, 0};
  d.b = (W - 2.0 * d.L) / 12.5;
  d.s = static_cast<double>(d.Y0 - d.L) / 10;
  FormaRotorDiagramOptions dop;
  img = Diagram(dop, 0, 10);
  const int x12 = CLng(d.Left(12)) + 2;
  const int top12 = CLng(d.Y0 - raised * d.s);
  EXPECT_TRUE(drawing::ColumnRun(img, x12, top12, d.Y0 - TH() / 2 - 1, kYellow));
  EXPECT_FALSE(drawing::ColorAt(img, x12, top12 - 1, kYellow));
  EXPECT_TRUE(drawing::ColumnRun(img, CLng(d.Left(5)) + 2, d.Y0, CLng(d.Y0 - other * d.s), kGreen));
  // k = 5: held at the top line, its text the true value.
  d.s = static_cast<double>(d.Y0 - d.L) / 5;
  img = Diagram(dop, 0, 5);
  EXPECT_TRUE(drawing::ColorAt(img, x12, CLng(d.Y0 - 5 * d.s), kYellow));
  EXPECT_FALSE(drawing::ColorAt(img, x12, CLng(d.Y0 - 5 * d.s) - 1, kYellow));
  dop.values = true;
  img = Diagram(dop, 0, 5);
  EXPECT_TRUE(TextAt(img, CLng(d.Left(12) + d.b / 2 - TW(t + QStringLiteral("  ")) / 2.0),
                     CLng(CLng(d.Y0 - 5 * d.s) - TH() / 2.0), t, kGridColor, font));
}
