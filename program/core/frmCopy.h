// The copy canvas: a window that is never shown, whose picture pctCopy
// receives a view's picture before it goes to the clipboard or the printer
// (the views' CopyPicture procedures size it and draw onto it), and the
// product stamp written into its top right corner.
#pragma once

#include <QWidget>

#include "core/FormHost.h"

class PictureBox;

class frmCopy : public QWidget, public SingleForm<frmCopy> {
  Q_OBJECT
  friend class SingleForm<frmCopy>;

 public:
  PictureBox* pctCopy = nullptr;

  // Writes "Kelvora v" and the program's version at the top right of the
  // canvas in its font and text colour: x = canvas width − text width
  // (at least 0), y = 0. Nothing else of the canvas changes.
  void OutNameProductOfCopy();
  // The stamp's text, "Kelvora v1.20.674".
  static QString ProductStamp();

  // Sizes the canvas in pixels (its picture is cleared to white).
  void SetCanvasSize(int width, int height);
  // The canvas's picture as it stands.
  QImage Picture() const;

 private:
  explicit frmCopy(QWidget* owner);
};
