#include "core/ProgramIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <vector>

#include "model/base/KeptWorkers.h"

namespace {

constexpr double kIconPi = 3.14159265358979323846;

// A rounded dark-blue tile with a white vibration trace; `phase` shifts the
// trace (radians) and `amplitude` scales it (0..1).
QImage Tile(int size, double phase, double amplitude) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(16, 48, 112));
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
  // Grid line through the middle.
  p.setPen(QPen(QColor(90, 130, 200), std::max(1.0, s / 32)));
  p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.88, s * 0.5));
  // Trace: two periods of a sine.
  QPainterPath path;
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const double x = s * 0.12 + s * 0.76 * i / steps;
    const double y = s * 0.5 - amplitude * s * 0.3 * std::sin(phase + 4 * kIconPi * i / steps);
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  p.setPen(QPen(Qt::white, std::max(1.2, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  return img;
}

}  // namespace

QImage ProgramIconImage(int size) { return Tile(size, 0, 1.0); }

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::vector<QImage> IconImages() {
  std::vector<QImage> images;
  for (int size : kIconSizes) images.push_back(ProgramIconImage(size));
  return images;
}

AheadItems<QImage>& IconAhead() {
  static AheadItems<QImage> ahead;
  return ahead;
}

}  // namespace

void DrawProgramIconAhead() {
  if (!IconAhead().Pending())
    IconAhead() = AheadItems<QImage>(std::size(kIconSizes),
                                     [](std::size_t i) { return ProgramIconImage(kIconSizes[i]); });
}

QIcon ProgramIcon() {
  // Those no worker has begun yet are drawn here.
  const std::vector<QImage> images = IconAhead().Pending() ? IconAhead().Take() : IconImages();
  QIcon icon;
  for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

QImage TrayIconImage(int image) {
  if (image < 2 || image > kTrayIconImages) return ProgramIconImage(16);
  // Frames 2..15: the trace runs once round in 14 steps, in red-hot colours.
  const double phase = 2 * kIconPi * (image - 2) / (kTrayIconImages - 1);
  QImage img = Tile(16, phase, 1.0);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 40, 40));
  p.drawEllipse(QRectF(11, 1, 4, 4));  // recording dot
  return img;
}
