/*
 * Computes the axis assignment, scale and pointer outline that the orbit scene is built from.
 * Microns divides by what Sensitivity returns, AutoScale compares extents already in micrometres,
 * and DirectionDart works in pixels alone. Nothing is kept between calls; sensitivities and scale
 * steps are read from the model each time.
 */
#include "views/orbit/TraectoriaGeometry.h"

#include <cmath>

#include "common/rounding.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"

namespace orbit {

namespace {

// -1, +1 for a vertical direction ("ВБ" up, "НБ" down), 0 otherwise.
int VerticalSign(const QString& d) {
  // Pixel rows grow downwards, so up takes the negative sign.
  if (d == QStringLiteral("ВБ")) return -1;
  if (d == QStringLiteral("НБ")) return 1;
  return 0;
}

// +1, -1 for a horizontal direction ("ЛБ" right, "ПБ" left), 0 otherwise.
int HorizontalSign(const QString& d) {
  if (d == QStringLiteral("ЛБ")) return 1;
  if (d == QStringLiteral("ПБ")) return -1;
  return 0;
}

}  // namespace

Axes AxesByDirections(const QString& d1, const QString& d2, std::int32_t pairFirst, std::int32_t pairSecond,
                      std::int32_t xChannel, std::int32_t yChannel) {
  Axes a;
  a.xChannel = xChannel;
  a.yChannel = yChannel;
  // The first sensor decides which axis it takes: "ВБ" with "ЛБ" gives sy = -1, sx = 1, while "ВБ"
  // with "НБ" leaves sx = 0 and is not drawable.
  if (const int v = VerticalSign(d1)) {
    a.xChannel = pairSecond;
    a.yChannel = pairFirst;
    a.sy = v;
    a.sx = HorizontalSign(d2);
    a.drawable = a.sx != 0;
  } else if (const int h = HorizontalSign(d1)) {
    a.xChannel = pairFirst;
    a.yChannel = pairSecond;
    a.sx = h;
    a.sy = VerticalSign(d2);
    a.drawable = a.sy != 0;
  }
  return a;
}

double Sensitivity(std::int32_t channel) {
  if (channel < 1 || channel > kChannelCount) return 1.0;
  const double ku = ChannelKu(channel);
  return ku != 0.0 ? ku : 1.0;
}

double Microns(double codes, std::int32_t channel) { return codes * 1.25 / Sensitivity(channel); }

std::int32_t AutoScale(double ax, double ay) {
  // The comparison is strict, so an extent equal to a step moves on to the next one.
  for (std::int32_t i = 0; i <= ScaleStepsN; ++i)
    if (ax < ScaleSteps(i) && ay < ScaleSteps(i)) return ScaleSteps(i);
  return 0;
}

Dart DirectionDart(std::int32_t centreX, std::int32_t centreY, std::int32_t W, std::int32_t H) {
  Dart d;
  if (centreX >= 0 && centreX <= W && centreY >= 0 && centreY <= H) return d;
  d.shown = true;
  constexpr double kPi = 3.14159265358;
  const double bx = W / 2.0, by = H / 2.0;
  double radius = 0, angle = 0;
  CartesianToPolar(bx - centreX, by - centreY, radius, angle);
  // Whole degrees are enough, since every corner is rounded to a pixel anyway.
  const double a = kelvora::RoundHalfEven(angle);
  auto unit = [&](double degrees) {
    return QPointF(std::sin(degrees / 180.0 * kPi), std::cos(degrees / 180.0 * kPi));
  };
  // f runs from tail to tip; n and m are its two perpendiculars, opposite each other.
  const QPointF f = unit(a - 180.0), n = unit(a - 90.0), m = unit(a - 270.0);
  auto step = [](const QPointF& from, const QPointF& dir, double length) {
    return QPoint(kelvora::CLng(from.x() + length * dir.x()), kelvora::CLng(from.y() + length * dir.y()));
  };
  // With f pointing straight down on a 200 × 200 plot, p1 is (100, 70), p2 (110, 70), p3 (110,
  // 110), p4 (120, 110) and the tip (100, 130).
  const QPoint p1 = step(QPointF(bx, by), f, -30.0);
  const QPoint p2 = step(p1, n, 10.0), p3 = step(p2, f, 40.0), p4 = step(p3, n, 10.0);
  const QPoint tip = step(p1, f, 60.0);
  const QPoint p6 = step(p1, m, 10.0), p7 = step(p6, f, 40.0), p8 = step(p7, m, 10.0);
  d.left = {p1, p2, p3, p4, tip};
  d.right = {p1, p6, p7, p8, tip};
  return d;
}

}  // namespace orbit
