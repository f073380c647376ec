#include "signalview/SignalPicture.h"

#include <QPainter>

#include "signalview/SignalPainter.h"

namespace {

// The pixels of the cross-hair at p in a picture of the given size: its two
// lines and the outline of the square from p - 3 to p + 3.
QRegion CrossPixels(QPoint p, QSize size) {
  QRegion r;
  if (p.x() < 0 && p.y() < 0) return r;
  r += QRect(p.x(), 0, 1, size.height());
  r += QRect(0, p.y(), size.width(), 1);
  r += QRect(p.x() - 3, p.y() - 3, 7, 7);
  return r;
}

// Only the part of each figure inside the area being painted (the
// painter's clip) is inverted: a cross-hair move repaints a few pixels, not
// the figures' whole length.
void Invert(QPainter& p, const QRect& r) { InvertRect(p, r); }

}  // namespace

SignalPicture::SignalPicture(QWidget* parent) : PictureBox(parent) {
  setObjectName(QStringLiteral("pctSignal"));
  // Each figure is inverted on its own, as the picture's invert pen did: where
  // the lines cross, and where the square meets them, the picture shows
  // through.
  AddOverlay(
      [this](QPainter& p) {
        if (!bandShown_) return;
        Invert(p, QRect(band_.x1, 0, band_.x2 - band_.x1, height()));
      },
      OverlayMode::Normal, [this] { return BandRegion(); });
  AddOverlay(
      [this](QPainter& p) {
        if (anchor_ >= 0) Invert(p, QRect(anchor_, 0, 1, height()));
      },
      OverlayMode::Normal, [this] { return anchor_ >= 0 ? QRegion(anchor_, 0, 1, height()) : QRegion(); });
  AddOverlay(
      [this](QPainter& p) {
        if (cross_.x() < 0 && cross_.y() < 0) return;
        const int x = cross_.x(), y = cross_.y();
        Invert(p, QRect(x, 0, 1, height()));
        Invert(p, QRect(0, y, width(), 1));
        Invert(p, QRect(x - 3, y - 3, 7, 1));
        Invert(p, QRect(x - 3, y + 3, 7, 1));
        Invert(p, QRect(x - 3, y - 2, 1, 5));
        Invert(p, QRect(x + 3, y - 2, 1, 5));
      },
      OverlayMode::Normal, [this] { return CrossRegion(cross_); });
}

QRegion SignalPicture::CrossRegion(QPoint at) const { return CrossPixels(at, size()); }

QRegion SignalPicture::BandRegion() const {
  return bandShown_ ? QRegion(band_.x1, 0, band_.x2 - band_.x1, height()) : QRegion();
}

void SignalPicture::SetCrossHair(int x, int y) {
  const QPoint next(x, y);
  if (next == cross_) return;
  const QRegion dirty = CrossRegion(cross_) + CrossRegion(next);
  cross_ = next;
  update(dirty);
}

void SignalPicture::SetBand(bool shown, signalgeo::BandColumns band) {
  if (shown == bandShown_ && (!shown || (band.x1 == band_.x1 && band.x2 == band_.x2))) return;
  const QRegion old = BandRegion();
  bandShown_ = shown;
  band_ = band;
  // Only the columns that change their state.
  update(old.xored(BandRegion()));
}

void SignalPicture::SetAnchor(int x) {
  if (x == anchor_) return;
  QRegion dirty;
  if (anchor_ >= 0) dirty += QRect(anchor_, 0, 1, height());
  if (x >= 0) dirty += QRect(x, 0, 1, height());
  anchor_ = x;
  update(dirty);
}
