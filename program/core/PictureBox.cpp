#include "core/PictureBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>

namespace {

QPoint PixelOf(const QPointF& pos) { return QPoint(qFloor(pos.x()), qFloor(pos.y())); }

QStringList LocalFiles(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  // Every pixel comes from the buffer: nothing to clear before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  SyncBuffer();
}

PictureBox::~PictureBox() = default;

bool PictureBox::SyncBuffer() const {
  const QSize want = (width() > 0 && height() > 0) ? size() : QSize();
  if (buffer_.size() == want) return false;
  buffer_ = want.isEmpty() ? QImage() : QImage(want, QImage::Format_RGB32);
  FillBackground();
  return true;
}

void PictureBox::FillBackground() const {
  if (buffer_.isNull()) return;
  // A background picture that covers the buffer replaces every pixel.
  if (background_.width() < buffer_.width() || background_.height() < buffer_.height())
    buffer_.fill(backColor_);
  if (!background_.isNull()) {
    QPainter p(&buffer_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, background_);
  }
}

QRgb PictureBox::Pixel(int x, int y) const {
  const QImage& buffer = Buffer();
  return buffer.valid(x, y) ? buffer.pixel(x, y) : 0;
}

std::int32_t PictureBox::Point(int x, int y) const {
  const QImage& buffer = Buffer();
  return buffer.valid(x, y) ? VbColorOf(buffer.pixel(x, y)) : -1;
}

void PictureBox::SetBackColor(const QColor& color) { backColor_ = color; }

void PictureBox::SetBackground(const QImage& image) { SetBackground(image, QByteArray()); }

void PictureBox::SetBackground(const QImage& image, const QByteArray& key) {
  background_ = image.convertToFormat(QImage::Format_RGB32);
  background_.setDevicePixelRatio(1.0);
  backgroundKey_ = key;
}

void PictureBox::ClearBackground() {
  background_ = QImage();
  backgroundKey_.clear();
}

void PictureBox::Cls() {
  // A buffer made anew for the box's size has just been filled.
  if (!SyncBuffer()) FillBackground();
  update();
}

int PictureBox::AddOverlay(Overlay paint, OverlayMode mode, OverlayArea area) {
  const int id = nextOverlayId_++;
  overlays_.push_back(OverlayEntry{id, mode, std::move(paint), std::move(area)});
  update();
  return id;
}

void PictureBox::RemoveOverlay(int id) {
  const auto it =
      std::find_if(overlays_.begin(), overlays_.end(), [id](const OverlayEntry& e) { return e.id == id; });
  if (it == overlays_.end()) return;
  overlays_.erase(it);
  update();
}

void PictureBox::ClearOverlays() {
  if (overlays_.empty()) return;
  overlays_.clear();
  update();
}

void PictureBox::RepaintNow() {
  if (isVisible()) repaint();
}

namespace {

// The copy the overlays are painted on: one for every box, as the boxes
// paint one at a time on the interface thread, kept at the largest size
// asked for so far, so that a box that has just opened (every open lays
// its views out anew) paints into memory that has its pages already.
QImage& CompositionBuffer(const QSize& need) {
  static QImage image;
  if (image.width() < need.width() || image.height() < need.height())
    image = QImage(need.expandedTo(image.size()), QImage::Format_RGB32);
  return image;
}

}  // namespace

void PictureBox::paintEvent(QPaintEvent* event) {
  ++paintCount_;
  SyncBuffer();
  if (buffer_.isNull()) return;
  // Only the rectangles asked for: a moved cross-hair repaints two thin
  // strips, not the box that holds them. Each is drawn clipped to itself,
  // which keeps the raster engine off its slow path for a clip of many
  // rectangles.
  const QRegion area = event->region() & buffer_.rect();
  QPainter screen(this);
  auto show = [&screen](const QImage& image, const QRegion& where) {
    for (const QRect& r : where) {
      screen.save();
      screen.setClipRect(r, Qt::IntersectClip);
      screen.drawImage(r.topLeft(), image, r);
      screen.restore();
    }
  };
  // Where an overlay may paint; elsewhere the picture is shown as drawn.
  QRegion overlaid;
  for (const OverlayEntry& overlay : overlays_) {
    if (!overlay.area) {
      overlaid = area;
      break;
    }
    overlaid += overlay.area() & area;
  }
  show(buffer_, area - overlaid);
  if (overlaid.isEmpty()) return;
  // The overlays are painted on a copy of that part, always by the raster
  // engine (exclusive or needs it), and the copy is shown.
  ++composedPaints_;
  QImage& composed = CompositionBuffer(buffer_.size());
  QPainter p(&composed);
  for (const QRect& r : overlaid) {
    p.setClipRect(r);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), buffer_, r);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const OverlayEntry& overlay : overlays_) {
      p.save();
      if (overlay.mode == OverlayMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      overlay.paint(p);
      p.restore();
    }
  }
  p.end();
  show(composed, overlaid);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncBuffer();
  // Showing a window sends a resize event of the size it already has.
  if (size() == reportedSize_) return;
  reportedSize_ = size();
  emit Resized(size());
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(event->button(), event->buttons(), event->modifiers(), PixelOf(event->position()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMove(event->buttons(), event->modifiers(), PixelOf(event->position()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  emit MouseUp(event->button(), event->buttons(), event->modifiers(), PixelOf(event->position()));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  emit DoubleClick(event->button(), event->modifiers(), PixelOf(event->position()));
}

void PictureBox::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit MouseLeave();
}

void PictureBox::wheelEvent(QWheelEvent* event) {
  emit Wheel(event->angleDelta(), event->modifiers(), PixelOf(event->position()));
}

void PictureBox::keyPressEvent(QKeyEvent* event) { emit KeyDown(event->key(), event->modifiers()); }

void PictureBox::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;  // a held key comes up once
  emit KeyUp(event->key(), event->modifiers());
}

void PictureBox::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PictureBox::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PictureBox::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit FilesDropped(paths, PixelOf(event->position()), event->modifiers());
}
