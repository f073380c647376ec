// The water-conduit velocity picture without widgets: frame geometry and stored settings, rays,
// rings, measuring points, label moves, speed classes, and the drawing into an RGB32 image.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>

#include "model/VbArray.h"

class QFont;
class QImage;

// Angles in degrees clockwise from the top. A point's dot carries its channel number in the six low
// colour bits (every other colour has them clear), so a pixel names its dot's channel, or 0.
namespace vodovod {

// The settings section of the window.
inline const QString kSection = QStringLiteral("Plugin\\Vodovod");

// Upper bound of the ray and radius counts.
inline constexpr int kMaxCount = 100;
// Speed classes 0..10 (0: a speed of exactly 0).
inline constexpr int kClasses = 10;

// Built-in values and defaults of the stored settings.
inline constexpr std::int32_t kDefaultVD = 7490;
inline constexpr std::int32_t kDefaultRayN = 8;
inline constexpr std::int32_t kDefaultRayU = 0;
inline constexpr std::int32_t kDefaultRadiusN = 7;

using RadiusTable = VbArray<double, 1, kMaxCount>;                      // mm
using PlaceTable = VbArray2<std::int32_t, 1, kMaxCount, 1, kMaxCount>;  // (radius, ray): channel or 0
using BoundTable = VbArray<double, 1, kClasses>;                        // m/s

// The frame as set up on the settings page.
struct Geometry {
  std::int32_t VD = kDefaultVD;            // conduit diameter, mm, above 0
  std::int32_t RayN = kDefaultRayN;        // 1..100
  std::int32_t RayU = kDefaultRayU;        // 0..360
  std::int32_t RadiusN = kDefaultRadiusN;  // 1..100
  RadiusTable Radius;
  PlaceTable Place;
};

// What a drawing works with and leaves behind.
struct Picture {
  std::int32_t PictureW = 0, PictureH = 0;
  std::int32_t CenterX = 0, CenterY = 0;
  std::int32_t RadiusVodovod = 0;
  BoundTable SpeedBound;
};

void SetBuiltInRadius(RadiusTable& radius);
void SetBuiltInPlace(PlaceTable& place);
void SetBuiltInSpeedBound(BoundTable& bound);
// The colour of speed class k (R + 256 G + 65536 B).
std::int32_t SpeedColor(int k);

// Reads the stored settings over the built-in values, as the window does
// when it opens. Stored values are checked: a text that is not a number, a
// diameter of 0 or below, a placement outside 0..32 read as the default or
// built-in value; the counts are pulled into 1..100 and the angle into
// 0..360. Radii and placements are read for the stored counts only.
void LoadGeometry(Geometry& g);

// The keys of radius i and of the placement of radius i on ray j.
QString RadiusKey(int i);
QString PlaceKey(int i, int j);

// The pixel at distance r and angle a from the centre (halves to even).
QPoint PointAt(std::int32_t cx, std::int32_t cy, double r, double degrees);
// The move of a ray label's top-left corner from the ray's end for a label
// w × h at the accumulated angle a (an angle in no range moves nothing).
QPoint LabelMove(double a, int w, int h);

// The channel number put into a colour's six low component bits, and read
// back (0..63).
std::int32_t SetInColorNumberChannel(std::int32_t color, std::int32_t channel);
std::int32_t GetInColorNumberChannel(std::int32_t color);

// The class bounds from the speeds of the channels that are on, shown and
// current meters: from the smallest non-zero speed taken down to a whole
// number to the largest (at least 0) taken up, in ten equal steps; kept
// when both ends are the same.
void AccountVT(BoundTable& bound);
// The class of a speed: 0 for exactly 0, else the first class whose bound
// lies above it, else 10 (compared in single precision).
int SpeedClass(float speed, const BoundTable& bound);

// The conduit's radius in pixels for a picture size.
std::int32_t ConduitRadius(std::int32_t width, std::int32_t height);
// Draws the whole picture into the image (the picture's size) around the
// centre in pic, with the font for the texts, and sets pic.RadiusVodovod
// and, when a point is drawn, pic.SpeedBound. A conduit radius of 0 or
// below draws the background and the legend only.
void PaintVodovod(QImage& image, const Geometry& g, Picture& pic, const QFont& font);

}  // namespace vodovod
