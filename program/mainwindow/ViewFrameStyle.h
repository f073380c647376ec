// The frame style of the view windows in the main window's area.
#pragma once

#include <QProxyStyle>

// The application's style with a view window's caption drawn at the left of its title bar, next to
// its icon, as wide as the text needs.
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
