// The orbit plot's geometry as numbers: which channel lies on which axis with what sign, the
// automatic scale, codes to micrometres and pixels, the dart towards a centre off the plot.
#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>

namespace orbit {

// The axes of a pair by the sensors' directions d1 (PairFirst) and d2
// (PairSecond): "ВБ" up, "НБ" down, "ЛБ" right, "ПБ" left; a sensor's
// positive value is drawn towards its own direction. sx, sy: +1 or -1, 0
// for an axis no direction fixed. When d1 is one of the four, the channels
// and d1's sign are set even if d2 does not fit (then drawable is false);
// otherwise the channels are those given.
struct Axes {
  std::int32_t xChannel = 0;
  std::int32_t yChannel = 0;
  int sx = 0;
  int sy = 0;
  bool drawable = false;
};
Axes AxesByDirections(const QString& d1, const QString& d2, std::int32_t pairFirst, std::int32_t pairSecond,
                      std::int32_t xChannel, std::int32_t yChannel);

// The sensitivity of a channel in mV per µm; 0 counts as 1.
double Sensitivity(std::int32_t channel);
// Micrometres of a code difference on a channel: codes × 1.25 / ChannelKu.
double Microns(double codes, std::int32_t channel);

// The first scale step above both extents (µm); 0 when none is.
std::int32_t AutoScale(double ax, double ay);

// The dart towards an orbit centre off the plot: two outlines from the
// middle of its tail to its tip, 60 pixels long and centred on the plot's
// middle. shown is false when the centre lies on the plot (its border
// included).
struct Dart {
  bool shown = false;
  std::array<QPoint, 5> left{};   // P1 P2 P3 P4 T
  std::array<QPoint, 5> right{};  // P1 P6 P7 P8 T
};
Dart DirectionDart(std::int32_t centreX, std::int32_t centreY, std::int32_t W, std::int32_t H);

}  // namespace orbit
