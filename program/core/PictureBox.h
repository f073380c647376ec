// The picture every view draws into: an RGB32 back buffer one pixel per
// widget pixel, which the owner paints into (Buffer(), then Refresh()), and
// overlays (cross-hair, band, rubber lines) painted over it on each repaint,
// never into it. Interface thread only; why: docs/design/core.md.
//
//   pic->Cls();                                   // back to the background
//   QPainter p(&pic->Buffer());                   // no antialiasing: traces keep
//   p.setPen(VbColor(ChannelColor(n)));           // their exact colour and a pixel
//   p.drawPolyline(points);                       // read finds the channel
//   p.end();
//   pic->Refresh();
//
//   int cross = pic->AddOverlay([&](QPainter& p) {            // inverted line:
//     p.setPen(Qt::white);                                    // drawn twice it
//     p.drawLine(crossX, 0, crossX, pic->height() - 1);       // is gone again
//   }, PictureBox::OverlayMode::Xor);
//
// Draw without antialiasing (a fresh QPainter does): a pixel read finds the
// channel by its exact colour. Refresh() requests of one turn of the event
// loop give one repaint; RepaintNow() repaints at once. Input comes as
// signals in the widget's (= the buffer's) pixels; a new size re-creates and
// clears the buffer and emits Resized, and the owner redraws.
#pragma once

#include <QColor>
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

// A colour of the data model (R + 256 G + 65536 B) as a Qt colour, and a
// pixel's colour in the data model's form.
inline QColor VbColor(std::int32_t color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
inline std::int32_t VbColorOf(QRgb pixel) { return qRed(pixel) + 256 * qGreen(pixel) + 65536 * qBlue(pixel); }

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  // Normal: painted over the picture as drawn. Xor: every pixel the overlay
  // paints is combined with the picture by exclusive or (white inverts);
  // painting the same figure twice leaves the picture as it was.
  enum class OverlayMode { Normal, Xor };
  using Overlay = std::function<void(QPainter&)>;
  // The pixels an overlay may paint as things stand (empty: none now).
  using OverlayArea = std::function<QRegion()>;

  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  // ---- Back buffer ----
  // The picture (QImage::Format_RGB32, the widget's size; null while the
  // widget has no area). Paint into it, then Refresh().
  QImage& Buffer() {
    SyncBuffer();
    return buffer_;
  }
  const QImage& Buffer() const {
    SyncBuffer();
    return buffer_;
  }
  // The colour of a pixel of the buffer (0xFFRRGGBB); 0 outside it.
  QRgb Pixel(int x, int y) const;
  // The same as R + 256 G + 65536 B; -1 outside the buffer.
  std::int32_t Point(int x, int y) const;

  // ---- Background ----
  // The colour the buffer is cleared to where no background image lies.
  void SetBackColor(const QColor& color);
  QColor BackColor() const { return backColor_; }
  // An image laid under everything at the top-left corner (the background
  // gradient). It takes effect at the next Cls().
  void SetBackground(const QImage& image);
  // The same, for an image that `key` names whole (what it was drawn
  // from): the same key again means the same image.
  void SetBackground(const QImage& image, const QByteArray& key);
  void ClearBackground();
  const QImage& Background() const { return background_; }
  // The key the background was set with; empty when it has none.
  const QByteArray& BackgroundKey() const { return backgroundKey_; }
  // Clears the buffer to the background and requests a repaint.
  void Cls();

  // ---- Overlays ----
  // Overlays paint in the order added, clipped to the repaint (an overlay
  // does not add or remove overlays); the id removes it. Adding or removing
  // one repaints; when what it draws changes, the owner calls Refresh (old
  // and new areas). One given an area paints only there (the rest is shown
  // without a copy); one without an area may paint anywhere.
  int AddOverlay(Overlay paint, OverlayMode mode = OverlayMode::Normal, OverlayArea area = {});
  void RemoveOverlay(int id);
  void ClearOverlays();

  // ---- Repainting ----
  void Refresh() { update(); }
  void Refresh(const QRect& rect) { update(rect); }
  // Repaints the whole widget now (when visible) rather than at the next
  // turn of the event loop.
  void RepaintNow();
  // Paint events handled so far.
  int PaintCount() const { return paintCount_; }
  // Of those, the ones that painted overlays on a copy of the picture.
  int ComposedPaints() const { return composedPaints_; }

 signals:
  // button: the one that changed; buttons: all held after the change.
  void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 QPoint pos);
  void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
  void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
  void DoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  void MouseLeave();
  // angleDelta in eighths of a degree (120 = one notch of a common wheel).
  void Wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers, QPoint pos);
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void KeyUp(int key, Qt::KeyboardModifiers modifiers);
  // The widget has a new size. The buffer has that size; when it did not
  // have it before, it was re-created and cleared to the background.
  void Resized(QSize size);
  // Local files dropped on the picture (drops are accepted once the owner
  // calls setAcceptDrops(true)).
  void FilesDropped(QStringList paths, QPoint pos, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct OverlayEntry {
    int id;
    OverlayMode mode;
    Overlay paint;
    OverlayArea area;
  };

  // Keeps the buffer at the widget's size before the first show too; true
  // when it made the buffer anew (filled with the background).
  bool SyncBuffer() const;
  void FillBackground() const;

  mutable QImage buffer_;
  QSize reportedSize_;
  QImage background_;
  QByteArray backgroundKey_;
  QColor backColor_ = Qt::white;
  std::vector<OverlayEntry> overlays_;
  int nextOverlayId_ = 1;
  int paintCount_ = 0;
  int composedPaints_ = 0;
};
