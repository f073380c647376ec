// One drawing pass of the signal view: the scene (SignalScene.h) onto any
// QPainter device, the screen's back buffer, the copy canvas, a test image.
// A printer gets the picture as an image (the selection band is an
// inversion, which only the raster engine does).
//
//   SignalScene scene = BuildSignalScene(state, font);
//   QImage image(scene.size, QImage::Format_RGB32);
//   image.fill(Qt::white);
//   QPainter p(&image);
//   PaintSignal(p, scene, PaintOptions{});
//
// Lines and texts are drawn without antialiasing, so every trace pixel has
// exactly its channel's colour (the channel under the mouse is found by
// that colour). Screen, copy and print differ only in the options.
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

void PaintSignal(QPainter& painter, const SignalScene& scene, const PaintOptions& options = PaintOptions{});

// The window's own passes: the background and what lies under the traces
// (the hatch past the record, the centre, phase and zero lines, the grid
// and its labels, the markers) are kept as one picture while they stay the
// same, and laid into the buffer with one copy; the rest is drawn over it
// as PaintSignal draws it. When only some columns of the one-pixel
// compressed traces changed (new frames in a window that stays where it
// is) and nothing else did, the buffer still holding the last pass, only
// those columns are laid in afresh and drawn. The pixels are those of
// clearing the buffer and drawing the whole scene.
class SignalBackdrop {
 public:
  // `target` is the window's buffer (RGB32); `clear` lays the background
  // on it (the picture box's Cls), whose image and colour are `background`
  // and `backColor`. The options are the window's: no origin, no background
  // image of their own.
  // Points of the scene's traces left to be made are made (strip by strip
  // when the pass draws in strips).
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
