/*
 * Loads the layout of a round conduit's measuring points from the settings and paints it: wall,
 * rays, mounting rings and dots coloured by speed class for active channels. LoadGeometry lays
 * down built-in tables and then overwrites what the settings supply; PaintVodovod works from that
 * Geometry and writes the pixel radius and the speed bounds back into the Picture. A dot's colour
 * also holds its channel number, so the painting avoids smoothing, which would blend colours.
 */
#include "tools/plugins/VodovodGeometry.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

using kelvora::CLng;

namespace vodovod {

namespace {

constexpr double kPi = 3.14159265358;

// The built-in frame: channel numbers by ray (rows) and radius (columns).
constexpr std::int32_t kBuiltInPlace[4][7] = {
    {1, 17, 2, 18, 3, 19, 4},
    {20, 5, 21, 6, 22, 7, 0},
    {23, 8, 24, 9, 25, 10, 26},
    {11, 27, 12, 28, 13, 29, 0},
};
// In the unit of VD, since the painter scales them by VD / 2; listed from the wall inwards.
constexpr double kBuiltInRadius[7] = {3693, 3368, 3013, 2610, 2130, 1507, 225};
constexpr double kBuiltInBound[kClasses] = {0.8, 1.6, 2.0, 2.8, 4.0, 5.6, 7.2, 8.0, 8.8, 10.0};

std::int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

const QColor kTextColor(252, 252, 252);
const QColor kWallColor(252, 0, 0);
const QColor kRayColor(0, 252, 0);
const QColor kRingColor(252, 252, 0);

// A text with its top-left corner at the point.
void PrintAt(QPainter& p, QPoint at, const QString& text) {
  p.drawText(QPoint(at.x(), at.y() + p.fontMetrics().ascent()), text);
}

// A filled dot 15 pixels across centred on the pixel.
void Dot(QPainter& p, QPoint at, std::int32_t color) {
  p.setPen(Qt::NoPen);
  p.setBrush(VbColor(color));
  p.drawEllipse(QRectF(at.x() - 7, at.y() - 7, 15, 15));
  p.setBrush(Qt::NoBrush);
}

// How far from the centre the picture reaches, with a dot's margin: rings,
// labels and points beyond it show nothing and are left out, so that no
// coordinate leaves the painter's range.
double Reach(const Picture& pic) {
  // The farther side in each direction leads to the farthest corner: a 400 × 300 picture centred
  // at (200, 150) gives 250 + 16 = 266.
  const double dx = std::max(pic.CenterX, pic.PictureW - pic.CenterX);
  const double dy = std::max(pic.CenterY, pic.PictureH - pic.CenterY);
  return std::hypot(dx, dy) + 16.0;
}

void Circle(QPainter& p, QPoint centre, std::int32_t r, const QColor& color) {
  if (r <= 0) return;
  p.setPen(QPen(color, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, r, r);
}

void PaintLegend(QPainter& p, const BoundTable& bound) {
  for (int k = 0; k <= kClasses; ++k) {
    const int y = 10 + 19 * k;
    Dot(p, QPoint(10, y), SpeedColor(k));
    const QString text = k == 0 ? QStringLiteral("- 0 м/с")
                                : QStringLiteral("- до ") + FormatPattern(bound(k), QStringLiteral("0.0")) +
                                      QStringLiteral(" м/с");
    p.setPen(kTextColor);
    PrintAt(p, QPoint(20, y - 7), text);
  }
}

}  // namespace

void SetBuiltInRadius(RadiusTable& radius) {
  radius.clear();
  for (int i = 1; i <= 7; ++i) radius(i) = kBuiltInRadius[i - 1];
}

void SetBuiltInPlace(PlaceTable& place) {
  place.clear();
  // The array is stored by ray while the table is addressed by radius first, so place(2, 1) takes
  // row 0, column 1, channel 17.
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 7; ++i) place(i, j) = kBuiltInPlace[j - 1][i - 1];
}

void SetBuiltInSpeedBound(BoundTable& bound) {
  for (int k = 1; k <= kClasses; ++k) bound(k) = kBuiltInBound[k - 1];
}

std::int32_t SpeedColor(int k) {
  static const std::int32_t colors[kClasses + 1] = {Rgb(252, 0, 0),   Rgb(252, 100, 0), Rgb(252, 204, 0),
                                                    Rgb(252, 252, 0), Rgb(152, 252, 0), Rgb(0, 252, 0),
                                                    Rgb(0, 252, 204), Rgb(0, 100, 252), Rgb(0, 0, 252),
                                                    Rgb(100, 0, 252), Rgb(252, 0, 252)};
  return colors[std::clamp(k, 0, kClasses)];
}

QString RadiusKey(int i) { return QStringLiteral("R%1").arg(i); }
QString PlaceKey(int i, int j) { return QStringLiteral("R%1L%2").arg(i).arg(j); }

void LoadGeometry(Geometry& g) {
  g.VD = GetSettingLong(kSection, QStringLiteral("VD"), kDefaultVD);
  // VD / 2 is a divisor when painting, so zero and negative diameters fall back to the default.
  if (g.VD <= 0) g.VD = kDefaultVD;
  g.RayN = GetSettingLongClamped(kSection, QStringLiteral("RayN"), kDefaultRayN, 1, kMaxCount);
  g.RayU = GetSettingLongClamped(kSection, QStringLiteral("RayU"), kDefaultRayU, 0, 360);
  g.RadiusN = GetSettingLongClamped(kSection, QStringLiteral("RadiusN"), kDefaultRadiusN, 1, kMaxCount);
  // The built-in values go in first, so a setting that cannot be read as a number leaves the
  // built-in one in place.
  SetBuiltInRadius(g.Radius);
  for (int i = 1; i <= g.RadiusN; ++i) {
    double v = 0;
    if (TextToDouble(GetSetting(kSection, RadiusKey(i)), &v)) g.Radius(i) = v;
  }
  SetBuiltInPlace(g.Place);
  for (int i = 1; i <= g.RadiusN; ++i)
    for (int j = 1; j <= g.RayN; ++j) {
      std::int32_t v = 0;
      // 0 is accepted and means a place without a channel; a number outside the range keeps what
      // the table already holds.
      if (TextToLong(GetSetting(kSection, PlaceKey(i, j)), &v) && v >= 0 && v <= kChannelCount)
        g.Place(i, j) = v;
    }
}

QPoint PointAt(std::int32_t cx, std::int32_t cy, double r, double degrees) {
  // Angles run clockwise from the top while y grows downwards: with r = 100, 0° gives (cx, cy -
  // 100) and 90° gives (cx + 100, cy).
  const double a = degrees * kPi / 180.0;
  return QPoint(CLng(cx + r * std::sin(a)), CLng(cy - r * std::cos(a)));
}

QPoint LabelMove(double a, int w, int h) {
  // The move puts the label on the outer side of the ray's end. For a 40 × 16 label, 90° gives (0,
  // -8), right of the end and centred on it; 270° gives (-40, -8).
  const int halfW = CLng(w / 2.0), halfH = CLng(h / 2.0);
  auto in = [a](double lo, double hi) { return a >= lo && a <= hi; };
  if (in(0, 5)) return QPoint(-halfW, -h);
  if (in(6, 85)) return QPoint(0, -h);
  if (in(86, 95)) return QPoint(0, -halfH);
  if (in(96, 174)) return QPoint(0, 0);
  if (in(175, 185)) return QPoint(-halfW, 0);
  if (in(186, 265)) return QPoint(-w, 0);
  if (in(266, 275)) return QPoint(-w, -halfH);
  if (in(276, 359)) return QPoint(-w, -h);
  return QPoint(0, 0);
}

std::int32_t SetInColorNumberChannel(std::int32_t color, std::int32_t channel) {
  return ColorWithChannel(color, channel);
}

std::int32_t GetInColorNumberChannel(std::int32_t color) { return ChannelFromColor(color); }

void AccountVT(BoundTable& bound) {
  float most = 0.0f, least = 0.0f;
  bool anyNonZero = false;
  for (int ch = 1; ch <= kChannelCount; ++ch) {
    if (ChannelOn(ch) != 1 || ChannelActive(ch) == 0 || ChannelType(ch) != 12) continue;
    const float s = VertuschkaSpeed(ch);
    if (s > most) most = s;
    // Only non-zero speeds compete for the minimum, so a speed of 0 does not pull the lower bound
    // down.
    if (s != 0.0f && (!anyNonZero || s < least)) {
      least = s;
      anyNonZero = true;
    }
  }
  const double hi = std::ceil(most);
  const double lo = std::floor(least);
  // Without a spread, as when all speeds are 0, the bounds stay as they were; equal ones would
  // leave the classes no width.
  if (hi == lo) return;
  // Speeds 1.3 and 3.7 give lo 1 and hi 4, so the bounds run 1.3, 1.6 and on in steps of 0.3.
  for (int k = 1; k <= kClasses; ++k) bound(k) = lo + k * (hi - lo) / 10.0;
}

int SpeedClass(float speed, const BoundTable& bound) {
  if (speed == 0.0f) return 0;
  // Each bound is exclusive: with the built-in ones, 0.8 falls into class 2. The cast to float
  // lets a speed equal to its bound compare as equal; speeds past the last bound join the last
  // class.
  for (int k = 1; k <= kClasses; ++k)
    if (speed < static_cast<float>(bound(k))) return k;
  return kClasses;
}

std::int32_t ConduitRadius(std::int32_t width, std::int32_t height) {
  // The 30 pixels leave room around the wall for the ray labels. A shorter side of 60 or less
  // gives no positive radius, and PaintVodovod then draws the legend alone.
  return CLng(std::min(width, height) / 2.0 - 30.0);
}

void PaintVodovod(QImage& image, const Geometry& g, Picture& pic, const QFont& font) {
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  // Texts in exact colours: a smoothed edge would carry channel bits.
  QFont f = font;
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  const QFontMetrics fm = p.fontMetrics();

  pic.RadiusVodovod = ConduitRadius(pic.PictureW, pic.PictureH);
  const std::int32_t R = pic.RadiusVodovod;
  if (R > 0 && g.VD > 0 && g.RayN >= 1 && g.RayN <= kMaxCount && g.RadiusN >= 1 && g.RadiusN <= kMaxCount) {
    const QPoint centre(pic.CenterX, pic.CenterY);
    const double half = g.VD / 2.0;
    Circle(p, centre, R, kWallColor);

    // Rays with their labels; the angle accumulates unreduced.
    double a = g.RayU;
    for (int j = 1; j <= g.RayN; ++j) {
      const QPoint end = PointAt(pic.CenterX, pic.CenterY, R, a);
      p.setPen(QPen(kRayColor, 1));
      p.drawLine(centre, end);
      const QString label = QStringLiteral("Луч %1").arg(j);
      p.setPen(kTextColor);
      PrintAt(p, end + LabelMove(a, fm.horizontalAdvance(label), fm.height()), label);
      a += 360.0 / g.RayN;
    }

    // Mounting rings, labelled halfway between the first two rays.
    const double reach = Reach(pic);
    // Distances are tested before rounding, so a huge radius reaches neither CLng nor the painter.
    auto inReach = [&](double r) { return std::fabs(r) <= reach; };
    for (int i = 1; i <= g.RadiusN; ++i)
      if (inReach(R * g.Radius(i) / half)) Circle(p, centre, CLng(R * g.Radius(i) / half), kRingColor);
    // Half a ray step past the first ray: 4 rays starting at 0° put the ring labels at 45°.
    const double labelAngle = g.RayU + 180.0 / g.RayN;
    p.setPen(kTextColor);
    for (int i = 1; i <= g.RadiusN; ++i)
      if (inReach(R * g.Radius(i) / half))
        PrintAt(p, PointAt(pic.CenterX, pic.CenterY, R * g.Radius(i) / half, labelAngle),
                QStringLiteral("R%1").arg(i));

    // Measuring points of the shown channels.
    bool boundsDone = false;
    for (int i = 1; i <= g.RadiusN; ++i)
      for (int j = 1; j <= g.RayN; ++j) {
        const std::int32_t ch = g.Place(i, j);
        if (ch < 1 || ch > kChannelCount || ChannelActive(ch) == 0) continue;
        // The bounds are renewed once, before the first dot needs a class; with no active channel
        // placed they keep their earlier values.
        if (!boundsDone) {
          AccountVT(pic.SpeedBound);
          boundsDone = true;
        }
        if (!inReach(R * g.Radius(i) / half)) continue;
        const std::int32_t r = CLng(R * g.Radius(i) / half);
        const std::int32_t angle = CLng(g.RayU + (j - 1) * 360.0 / g.RayN);
        const QPoint at = PointAt(pic.CenterX, pic.CenterY, r, angle);
        const int k = SpeedClass(VertuschkaSpeed(ch), pic.SpeedBound);
        // The channel number put into the colour here is what GetInColorNumberChannel reads back.
        Dot(p, at, SetInColorNumberChannel(SpeedColor(k), ch));
        const QString number = QString::number(ch);
        p.setPen(Qt::black);
        PrintAt(p, at - QPoint(CLng(fm.horizontalAdvance(number) / 2.0), CLng(fm.height() / 2.0)), number);
      }
  }
  // Drawn last, after the bounds may have changed, so its figures match the classes of the dots.
  PaintLegend(p, pic.SpeedBound);
}

}  // namespace vodovod
