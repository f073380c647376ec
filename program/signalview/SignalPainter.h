// One drawing pass of the signal view: a SignalScene painted onto any QPainter device (the
// screen's buffer, the copy canvas, a printer's image, a test image).
#pragma once

#include <QImage>
#include <QPoint>
#include <functional>
#include <utility>

#include "signalview/SignalScene.h"

class QPainter;

struct PaintOptions {
  // Where the picture's top-left corner lies on the device.
  QPoint origin{0, 0};
  // Painted first, under everything (the background gradient of a copy);
  // nothing when null. The screen's buffer has its background already.
  QImage background;
  // The selection band inverted into the picture. The screen shows the band
  // (and the cross-hair) as overlays of its picture box instead.
  bool band = true;
  // The remarks, the last layer.
  bool remarks = true;
};

// Paints `scene` without antialiasing: every trace pixel has exactly its channel's colour (the
// channel pick reads it). A printer is given the picture as an image.
void PaintSignal(QPainter& painter, const SignalScene& scene, const PaintOptions& options = PaintOptions{});

// The window's passes: what lies under the traces kept as one picture and laid in with one copy,
// only the changed trace columns redrawn when nothing else changed. Same pixels as a full pass.
class SignalBackdrop {
 public:
  // Paints into the window's RGB32 buffer `target`; `clear` lays the background (`background`,
  // `backColor`) on it. Options without origin or background; pending trace points are made.
  void Paint(QImage& target, SignalScene& scene, const PaintOptions& options, const QImage& background,
             const QColor& backColor, const std::function<void()>& clear);
  // The next Paint draws the backdrop afresh.
  void Invalidate() { valid_ = false; }
  // Backdrops drawn afresh so far.
  int Redraws() const { return redraws_; }

 private:
  bool Holds(const QImage& target, const SignalScene& scene, const QImage& background,
             const QColor& backColor) const;
  // The pass drawn as the changes to the last one's traces, when it can be.
  bool PaintChangedColumns(QImage& target, const SignalScene& scene, const PaintOptions& options, int ascent);

  bool valid_ = false;
  int redraws_ = 0;
  QImage picture_;
  // What the picture was drawn from: the scene's backdrop part (its
  // channels and the rest are left empty), the background.
  SignalScene from_;
  qint64 backgroundKey_ = 0;
  QColor backColor_;
  // What the buffer shows: the layers of the last pass over the backdrop
  // (without remarks), its options, and the buffer's key after it (any
  // other drawing into the buffer changes the key).
  bool shownValid_ = false;
  SignalScene shown_;
  std::pair<bool, bool> shownOptions_;
  qint64 shownKey_ = 0;
  // The last comparison found changes over most of the picture.
  bool wide_ = false;

 public:
  // The filter notice drawn once, over transparent pixels, for its place,
  // text and font, and laid in on the passes after.
  struct NoticePixels {
    QImage image;
    QPoint at;  // where its top-left pixel lies in the picture
    FilterNotice notice;
    QFont font;
    int ascent = -1;
    bool opaque = false;  // every pixel drawn is opaque: it may be laid in
  };

 private:
  NoticePixels notice_;
};

// The layer drawn last, over everything else of the picture: the remarks.
// Empty (nothing drawn) until the remarks install theirs.
// The layer returns whether it drew anything.
using SignalLayer = std::function<bool(QPainter&, const SignalScene&)>;
void SetRemarkLayer(SignalLayer layer);

// The band of a selection inverted on a picture of `height` pixels:
// columns x1 .. x2 - 1.
void InvertBand(QPainter& painter, const signalgeo::BandColumns& band, int height);
// The pixels of r (within the painter's clip) inverted: each colour
// component c becomes 255 - c, so inverting twice restores them.
void InvertRect(QPainter& painter, const QRect& r);
