// The frame style of the view windows: the caption at the left of the bar.
#include "mainwindow/ViewFrameStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace {

// Room beside the text that styles keep in a label (they elide within it).
constexpr int kLabelMargin = 16;

}  // namespace

ViewFrameStyle::ViewFrameStyle() : QProxyStyle() {}

void ViewFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  if (control != CC_TitleBar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  drawingTitle_ = true;
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  drawingTitle_ = false;
}

QRect ViewFrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl sub, const QWidget* widget) const {
  QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
  if (!drawingTitle_ || control != CC_TitleBar || sub != SC_TitleBarLabel) return r;
  const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
  if (!bar) return r;
  // Styles draw the caption centred in the label (some in bold): a label
  // just wide enough puts it at the left.
  QFont font = widget ? widget->font() : QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const int text = QFontMetrics(font).horizontalAdvance(bar->text) + kLabelMargin;
  r.setWidth(std::min(r.width(), text));
  return r;
}
