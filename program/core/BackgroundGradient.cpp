// The background gradients of the view pictures. User-interface thread
// only.
#include "core/BackgroundGradient.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/modGlobal.h"
#include "model/modTables.h"

namespace {

// The pen colour of a running component: rounded, at most 255, at least 0.
int Component(float v) { return std::clamp<int>(kelvora::CLng(v), 0, 255); }

}  // namespace

void PaintBackgroundGradient(QImage& image, std::int32_t mode) {
  const int p = ColorBackKitSel;
  if (p < 1 || p > 5 || image.isNull()) return;
  const int w = image.width();
  const int h = image.height();
  float r = static_cast<float>(ColorBackKit(p, 1));
  float g = static_cast<float>(ColorBackKit(p, 2));
  float b = static_cast<float>(ColorBackKit(p, 3));
  float dr = static_cast<float>(ColorBackKit(p, 4));
  float dg = static_cast<float>(ColorBackKit(p, 5));
  float db = static_cast<float>(ColorBackKit(p, 6));
  // The bands and outlines are one pixel wide and opaque: written straight
  // into the pixels of a 32-bit picture (a whole picture of lines through a
  // painter costs a thousand times more), through a painter otherwise.
  const QImage::Format format = image.format();
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
  QPainter painter;
  if (!direct) painter.begin(&image);
  QRgb color = 0;
  auto pen = [&] { color = qRgb(Component(r), Component(g), Component(b)); };
  auto grow = [&] {
    r += dr;
    g += dg;
    b += db;
  };
  // Pixels x1..x2 of row y, clipped to the picture.
  auto row = [&](int y, int x1, int x2) {
    if (y < 0 || y >= h) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, w - 1);
    if (x1 > x2) return;
    if (!direct) {
      painter.fillRect(QRect(x1, y, x2 - x1 + 1, 1), QColor(color));
      return;
    }
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + x1, line + x2 + 1, color);
  };
  // Pixels y1..y2 of column x, clipped to the picture.
  auto column = [&](int x, int y1, int y2) {
    if (x < 0 || x >= w) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, h - 1);
    if (y1 > y2) return;
    if (!direct) {
      painter.fillRect(QRect(x, y1, 1, y2 - y1 + 1), QColor(color));
      return;
    }
    for (int y = y1; y <= y2; ++y) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = color;
  };
  // The outline through both corners, corner pixels included.
  auto outline = [&](int x1, int y1, int x2, int y2) {
    row(y1, std::min(x1, x2), std::max(x1, x2));
    row(y2, std::min(x1, x2), std::max(x1, x2));
    column(x1, std::min(y1, y2), std::max(y1, y2));
    column(x2, std::min(y1, y2), std::max(y1, y2));
  };
  auto divide = [&](float d) {
    dr /= d;
    dg /= d;
    db /= d;
  };
  switch (mode) {
    case 0: {
      divide(static_cast<float>(h));
      const int last = kelvora::CLng(h * 0.5);
      for (int y = 0; y <= last; ++y) {
        pen();
        row(y, 0, w);
        row(h - y, 0, w);
        grow();
      }
      break;
    }
    case 1:
      divide(static_cast<float>(h));
      divide(2.0f);
      for (int y = 0; y <= h; ++y) {
        pen();
        row(y, 0, w);
        grow();
      }
      break;
    case 2: {
      // Along the longer side; the other corner coordinate follows in proportion.
      const bool tall = w <= h;
      const int span = tall ? h : w;
      divide(static_cast<float>(span));
      const double k = static_cast<double>(tall ? w : h) / span;
      const int last = kelvora::CLng(span / 2.0);
      for (int i = 0; i <= last; ++i) {
        const int j = kelvora::CLng(i * k);
        pen();
        if (tall)
          outline(j, i, w - j, h - i);
        else
          outline(i, j, w - i, h - j);
        grow();
      }
      break;
    }
    default:
      break;
  }
}

namespace {

// The banded backgrounds painted last, by their key: a view opened again at
// a size and in colours one had before (every open of a record lays its
// views out afresh) takes the picture made then. A few are kept, for the
// sizes a layout passes through.
QImage BandsImage(const QByteArray& key, const QSize& size, std::int32_t mode) {
  constexpr std::size_t kKept = 6;
  static std::vector<std::pair<QByteArray, QImage>> kept;
  const auto it = std::find_if(kept.begin(), kept.end(), [&key](const auto& e) { return e.first == key; });
  if (it != kept.end()) {
    std::rotate(kept.begin(), it, it + 1);
    return kept.front().second;
  }
  QImage image(size, QImage::Format_RGB32);
  PaintBackgroundGradient(image, mode);
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), {key, image});
  return image;
}

}  // namespace

void DrawBackgroundGradient(PictureBox* box, std::int32_t mode) {
  if (!box) return;
  if (ColorBackKitSel == 0) {
    box->ClearBackground();
    box->Cls();
    return;
  }
  // The bands of modes 0 and 1 cover every pixel: the picture under them
  // never shows, and the same size and colours make the same background,
  // which the box keeps (a view laid out again at its size draws none).
  const int kit = ColorBackKitSel;
  if ((mode == 0 || mode == 1) && kit >= 1 && kit <= 5 && box->width() >= kGradientMinSize &&
      box->height() >= kGradientMinSize) {
    QByteArray key = QByteArrayLiteral("bands");
    for (const std::int64_t v :
         {std::int64_t{mode}, std::int64_t{kit}, std::int64_t{box->width()}, std::int64_t{box->height()}})
      key += ' ' + QByteArray::number(v);
    for (int k = 1; k <= 6; ++k) key += ' ' + QByteArray::number(ColorBackKit(kit, k));
    if (box->BackgroundKey() != key || box->Background().isNull())
      box->SetBackground(BandsImage(key, box->size(), mode), key);
    box->Cls();
    return;
  }
  QImage& buffer = box->Buffer();
  if (buffer.width() < kGradientMinSize || buffer.height() < kGradientMinSize) {
    box->ClearBackground();
    box->Cls();
    if (!buffer.isNull()) {
      QPainter p(&buffer);
      p.setPen(box->palette().color(QPalette::WindowText));
      p.setFont(box->font());
      p.drawText(QPoint(0, QFontMetrics(box->font()).ascent()), kTooSmallText);
    }
    box->Refresh();
    return;
  }
  // What the picture shows now, with the gradient drawn over it, becomes
  // its background.
  QImage image = buffer.copy();
  PaintBackgroundGradient(image, mode);
  box->SetBackground(image);
  box->Cls();
}
