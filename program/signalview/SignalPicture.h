// The signal view's picture pctSignal: a PictureBox holding the drawing pass, with the
// cross-hair, selection band and anchor line as inverting overlays (they never redraw a trace).
#pragma once

#include <QPoint>
#include <QRegion>

#include "core/PictureBox.h"
#include "signalview/SignalGeometry.h"

class SignalPicture : public PictureBox {
  Q_OBJECT

 public:
  explicit SignalPicture(QWidget* parent = nullptr);

  // The cross-hair at (x, y): a vertical and a horizontal line through the
  // picture and a 7 x 7 square around the point, each inverting what lies
  // below. (-1, -1): none.
  void SetCrossHair(int x, int y);
  QPoint CrossHair() const { return cross_; }
  // The selection band (columns band.x1 .. band.x2 - 1, inverted), or none.
  void SetBand(bool shown, signalgeo::BandColumns band = {});
  bool BandShown() const { return bandShown_; }
  signalgeo::BandColumns Band() const { return band_; }
  // The anchor line of a selection drag at column x (inverted); -1: none.
  void SetAnchor(int x);
  int Anchor() const { return anchor_; }
  // The pixels the band covers (none when it is off).
  QRegion BandRegion() const;

 private:
  QRegion CrossRegion(QPoint at) const;

  QPoint cross_{-1, -1};
  bool bandShown_ = false;
  signalgeo::BandColumns band_;
  int anchor_ = -1;
};
