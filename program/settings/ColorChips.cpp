#include "settings/ColorChips.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/PictureBox.h"
#include "model/modTables.h"

namespace {

// The chips that carry a white number (the dark colours of the palette).
constexpr int kWhiteNumbers[] = {1,  4,  5,  9,  11, 12, 13, 15, 17, 18, 21, 24, 25, 28,
                                 31, 39, 50, 51, 52, 54, 55, 56, 57, 58, 59, 61, 62};

}  // namespace

bool ChipNumberWhite(int index) {
  return std::find(std::begin(kWhiteNumbers), std::end(kWhiteNumbers), index) != std::end(kWhiteNumbers);
}

QImage ColorChipImage(int index, const QFont& font) {
  if (index < 1 || index > 64) return QImage();
  QImage img(kChipSize, kChipSize, QImage::Format_RGB32);
  const QRgb fill = VbColor(ColorPalette(index)).rgb();
  // Pixel by pixel around the centre: the fill inside radius 7, then two
  // rings of one pixel, each dark above the diagonal from the lower left to
  // the upper right (dark grey outside, black inside) and white below it.
  const double c = kChipSize / 2.0;
  for (int y = 0; y < kChipSize; ++y) {
    for (int x = 0; x < kChipSize; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double d = std::hypot(dx, dy);
      const bool upperLeft = dx + dy < 0;
      QRgb p = kChipBackground;
      if (d < 7)
        p = fill;
      else if (d < 8)
        p = upperLeft ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      else if (d < 9)
        p = upperLeft ? qRgb(128, 128, 128) : qRgb(255, 255, 255);
      img.setPixel(x, y, p);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  QFont f = font;
  f.setPixelSize(9);
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(ChipNumberWhite(index) ? Qt::white : Qt::black);
  p.drawText(QRect(0, 0, kChipSize, kChipSize), Qt::AlignCenter, QString::number(index));
  return img;
}
