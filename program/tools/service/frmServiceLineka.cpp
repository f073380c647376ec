/*
 * Draws a hollow frame that is laid over something on the screen and turns the pointer's
 * horizontal position within it into a caption. Form_Resize cuts out the inside at each change of
 * size; the first time it also restores the stored geometry and starts the timer that keeps the
 * caption current. With no system frame, the class paints its own border, title bar and close box
 * and handles moving and sizing itself. The destructor saves the geometry in twips, the unit in
 * which it is read back.
 */
#include "tools/service/frmServiceLineka.h"

#include <QCursor>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "model/modRegistry.h"
#include "model/twips.h"
#include "tools/service/ServiceMath.h"

namespace {

const QString kLinekaSection = QStringLiteral("Lineka");
using ruler::kBorder;
using ruler::kTitleBar;

}  // namespace

frmServiceLineka::frmServiceLineka(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  setObjectName(QStringLiteral("frmServiceLineka"));
  setWindowTitle(ruler::kCaption);
  // Without tracking, move events would come only while a button is held, and the pointer shape
  // could not change over the border.
  setMouseTracking(true);
  // The extra pixel keeps the inside at least 1 high. At 15 twips to the pixel, 1681 twips is an
  // inside about 112 wide.
  setMinimumSize(TwipsToPixelsLng(1681) + 2 * kBorder, 2 * kBorder + kTitleBar + 1);
  resize(TwipsToPixelsLng(ruler::kInsideWidthTwips) + 2 * kBorder,
         TwipsToPixelsLng(ruler::kInsideHeightTwips) + 2 * kBorder + kTitleBar);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  // Form_Load: the open flag is set by the form host; the first resize
  // (when the window is shown) restores the geometry and starts measuring.
  firstResize_ = true;
}

frmServiceLineka::~frmServiceLineka() {
  // Form_Unload
  Timer1->stop();
  const QRect g = geometry();
  SaveSettingSingle(kLinekaSection, QStringLiteral("LinekaL"), static_cast<float>(PixelsToTwips(g.x())));
  SaveSettingSingle(kLinekaSection, QStringLiteral("LinekaT"), static_cast<float>(PixelsToTwips(g.y())));
  SaveSettingSingle(kLinekaSection, QStringLiteral("LinekaW"), static_cast<float>(PixelsToTwips(g.width())));
  SaveSettingSingle(kLinekaSection, QStringLiteral("LinekaH"), static_cast<float>(PixelsToTwips(g.height())));
}

// The hole, in window coordinates. If the border were 4 and the title bar 18, a window of 400 x
// 100 would have its inside at (4, 22), sized 392 x 74.
QRect frmServiceLineka::InnerRect() const {
  return QRect(kBorder, kBorder + kTitleBar, width() - 2 * kBorder, height() - 2 * kBorder - kTitleBar);
}

// Returns 0 when minimised, which Form_Resize and Timer1_Timer both take as a sign to do nothing.
double frmServiceLineka::InsideWidthTwips() const {
  return Minimised() ? 0.0 : PixelsToTwips(std::max(0, InnerRect().width()));
}

// A square with a 2 pixel margin inside the title bar. Painting and the click test share it, so
// they stay in agreement.
QRect frmServiceLineka::CloseBoxRect() const {
  const int side = kTitleBar - 4;
  return QRect(width() - kBorder - side - 2, kBorder + 2, side, side);
}

bool frmServiceLineka::Minimised() const { return isMinimized() || width() <= 0; }

void frmServiceLineka::Form_Resize() {
  // Leaving here keeps firstResize_ set, so the restore waits for a resize with a real size.
  if (InsideWidthTwips() <= 0) return;
  // The frame alone: the inside is cut out.
  setMask(QRegion(rect()) - QRegion(InnerRect()));
  if (!firstResize_) return;
  // Cleared before setGeometry below, which can cause another resize and enter this method again;
  // that nested call then only renews the mask.
  firstResize_ = false;
  const std::int32_t l = GetSettingLong(kLinekaSection, QStringLiteral("LinekaL"), -1);
  const std::int32_t t = GetSettingLong(kLinekaSection, QStringLiteral("LinekaT"), -1);
  const std::int32_t w = GetSettingLong(kLinekaSection, QStringLiteral("LinekaW"), -1);
  const std::int32_t h = GetSettingLong(kLinekaSection, QStringLiteral("LinekaH"), -1);
  // If there is no screen or the stored rectangle is refused, the constructor's size stays and the
  // timer starts all the same.
  const QScreen* s = screen();
  if (s && ruler::StoredRectFits(l, t, w, h, PixelsToTwips(s->geometry().width()),
                                 PixelsToTwips(s->geometry().height())))
    setGeometry(TwipsToPixelsLng(l), TwipsToPixelsLng(t), TwipsToPixelsLng(w), TwipsToPixelsLng(h));
  Timer1->start(kTickMs);
}

// The pointer is polled because over the hole it belongs to whatever window lies beneath, and no
// mouse events arrive here.
void frmServiceLineka::Timer1_Timer() {
  const double inside = InsideWidthTwips();
  if (inside <= 0) return;
  // Counted from the left edge of the inside: pointer at 510, window at 300 and a border of 10
  // would give 200. Left of that edge it is negative.
  const auto x = static_cast<float>(QCursor::pos().x() - geometry().x() - kBorder);
  if (x == lastX_) return;
  const QString caption = ruler::AngleCaption(x, inside);
  if (caption != windowTitle()) {
    setWindowTitle(caption);
    // The caption is painted by paintEvent, so a new title needs a repaint, but only of the top
    // strip.
    update(0, 0, width(), kBorder + kTitleBar);
  }
  lastX_ = x;
}

void frmServiceLineka::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // Border: the window colour between a light outer and a dark inner edge.
  p.fillRect(rect(), pal.color(QPalette::Window));
  p.setPen(pal.color(QPalette::Light));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(pal.color(QPalette::Dark));
  // The line runs one pixel outside the hole on all four sides; on the inside the mask would hide
  // it.
  p.drawRect(InnerRect().adjusted(-1, -1, 0, 0));
  // Title bar with the caption and the close box.
  const QRect bar(kBorder, kBorder, width() - 2 * kBorder, kTitleBar);
  p.fillRect(bar, pal.color(QPalette::Highlight));
  p.setPen(pal.color(QPalette::HighlightedText));
  // The width of one title bar height is kept free on the right for the close box.
  p.drawText(bar.adjusted(4, 0, -kTitleBar, 0), Qt::AlignVCenter | Qt::AlignLeft, windowTitle());
  const QRect box = CloseBoxRect();
  p.fillRect(box, pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::ButtonText));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  const QRect cross = box.adjusted(4, 4, -5, -5);
  p.drawLine(cross.topLeft(), cross.bottomRight());
  p.drawLine(cross.topRight(), cross.bottomLeft());
}

void frmServiceLineka::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmServiceLineka::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

// A corner yields two flags. With a width of 400 and a border of 4, x from 396 to 399 counts as
// the right edge.
Qt::Edges frmServiceLineka::EdgesAt(QPoint pos) const {
  Qt::Edges e;
  if (pos.x() < kBorder) e |= Qt::LeftEdge;
  if (pos.x() >= width() - kBorder) e |= Qt::RightEdge;
  if (pos.y() < kBorder) e |= Qt::TopEdge;
  if (pos.y() >= height() - kBorder) e |= Qt::BottomEdge;
  return e;
}

void frmServiceLineka::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // Tested first, so that a click on the box never starts a drag.
  if (CloseBoxRect().contains(pos)) {
    Unload();
    return;
  }
  dragStart_ = event->globalPosition().toPoint();
  dragGeometry_ = geometry();
  dragEdges_ = EdgesAt(pos);
  QWindow* w = windowHandle();
  // Edges go before the title bar, whose test also covers the top border. drag_ is set only if the
  // system does not take over the drag; otherwise mouseMoveEvent would move the window as well.
  if (dragEdges_) {
    if (!(w && w->startSystemResize(dragEdges_))) drag_ = Drag::Resize;
  } else if (pos.y() < kBorder + kTitleBar) {
    if (!(w && w->startSystemMove())) drag_ = Drag::Move;
  }
}

void frmServiceLineka::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  // The offset is taken from the press point in screen coordinates, since the window itself shifts
  // during the drag. Applying it to the geometry at the press avoids adding up rounding errors.
  const QPoint d = global - dragStart_;
  if (drag_ == Drag::Move) {
    move(dragGeometry_.topLeft() + d);
  } else if (drag_ == Drag::Resize) {
    QRect g = dragGeometry_;
    // Left and top are limited so that a window at its smallest stops instead of being pushed
    // along. With right at 399 and a minimum of 120, left goes no further than 279. Right and
    // bottom need no limit, as Qt enforces the minimum size.
    if (dragEdges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minimumWidth()));
    if (dragEdges_ & Qt::RightEdge) g.setRight(g.right() + d.x());
    if (dragEdges_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimumHeight()));
    if (dragEdges_ & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
    setGeometry(g);
  } else {
    const Qt::Edges e = EdgesAt(event->position().toPoint());
    const bool horizontal = e & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = e & (Qt::TopEdge | Qt::BottomEdge);
    // Left with top, or right with bottom, takes the falling diagonal; the two mixed corners take
    // the rising one.
    if (horizontal && vertical)
      setCursor(((e & Qt::LeftEdge) != 0) == ((e & Qt::TopEdge) != 0) ? Qt::SizeFDiagCursor
                                                                      : Qt::SizeBDiagCursor);
    else if (horizontal)
      setCursor(Qt::SizeHorCursor);
    else if (vertical)
      setCursor(Qt::SizeVerCursor);
    else
      unsetCursor();
  }
}

void frmServiceLineka::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::None; }
