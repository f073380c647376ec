// The frame style of the view windows in the main window's area.
#pragma once

#include <QProxyStyle>

// The application's style with the caption drawn at the left of a view
// window's title bar, next to its icon, as wide as the text needs: a window
// laid under another one (the third window of a layout, the tip of the day)
// still shows its caption on the part of the bar left free.
class ViewFrameStyle : public QProxyStyle {
 public:
  ViewFrameStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;

 private:
  // Set while a title bar is drawn: its label is then only the caption's width.
  mutable bool drawingTitle_ = false;
};
