#include "core/modWindows.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>
#include <algorithm>

#include "model/modRegistry.h"

void SetWindowTransparency(QWidget* window, int opacity) {
  if (!window) return;
  opacity = std::clamp(opacity, 0, 255);
  window->setWindowOpacity(static_cast<double>(opacity) / 255.0);
}

QRegion RoundedFormRegion(const QSize& windowSize) {
  const int left = FormTwipsToPixels(100);
  const int top = FormTwipsToPixels(100);
  const int right = windowSize.width();
  const int bottom = windowSize.height();
  if (right <= left || bottom <= top) return QRegion();
  // A rounded rectangle whose corners are quarter ellipses of a 30 x 30
  // pixel ellipse; the right and bottom edges are exclusive.
  QPainterPath path;
  path.addRoundedRect(QRectF(left, top, right - left, bottom - top), 15.0, 15.0);
  return QRegion(path.toFillPolygon().toPolygon());
}

void ApplyRoundedFormRegion(QWidget* window) {
  if (!window) return;
  const QRegion r = RoundedFormRegion(window->size());
  // A region that cannot be built leaves the window rectangular.
  if (!r.isEmpty()) window->setMask(r);
}

QSize ScreenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

bool StoredPositionFits(int xTwips, int yTwips, const QSize& screenPixels) {
  return xTwips >= 0 && yTwips >= 0 && xTwips < screenPixels.width() * kTwipsPerPixel - 600 &&
         yTwips < screenPixels.height() * kTwipsPerPixel - 600;
}

void StoreWindowPlace(const QWidget* window, const QString& section, const QString& keyX,
                      const QString& keyY) {
  if (!window || !window->testAttribute(Qt::WA_Moved)) return;
  // The client area's corner: a window not framed yet has it too, and
  // setGeometry takes it back as it is, where a move() of a window not yet
  // framed would take the frame's corner for the client area's.
  const QPoint at = window->geometry().topLeft();
  SaveSettingLong(section, keyX, PixelsToTwipsLng(at.x()));
  SaveSettingLong(section, keyY, PixelsToTwipsLng(at.y()));
}

bool RestoreWindowPlace(QWidget* window, const QString& section, const QString& keyX, const QString& keyY) {
  if (!window) return false;
  const std::int32_t x = GetSettingLong(section, keyX, -1);
  const std::int32_t y = GetSettingLong(section, keyY, -1);
  const QScreen* screen = window->screen();
  if (!StoredPositionFits(x, y, screen ? screen->size() : ScreenPixels())) return false;
  window->setGeometry(QRect(QPoint(TwipsToPixelsLng(x), TwipsToPixelsLng(y)), window->size()));
  return true;
}

QRegion SetFormRegionToControls(QWidget* window) {
  if (!window) return QRegion();
  QRegion region;
  const auto children = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (child->isWindow() || child->isHidden()) continue;
    if (qobject_cast<QLabel*>(child)) continue;
    if (const auto* frame = qobject_cast<QFrame*>(child)) {
      const auto shape = frame->frameShape();
      if (shape == QFrame::HLine || shape == QFrame::VLine) continue;
    }
    region += child->geometry();
  }
  // The frame is drawn by the window manager and is never masked. A window
  // with no controls keeps none of its client area: an empty mask would mean
  // "no mask" and leave the whole window visible, so the mask is one pixel
  // just outside the client area instead.
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  window->setMask(region);
  return region;
}
