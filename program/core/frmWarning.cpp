/*
 * Shows a frameless notice in two stages: the constructor puts it on screen fully transparent,
 * then TextWarning sizes, places and fills it before making it half opaque. The laid-out lines
 * stay in lines_, from which paintEvent draws them. With no title bar, the mouse handlers do the
 * dragging and an event filter on the close image does the closing.
 */
#include "core/frmWarning.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "core/modWindows.h"
#include "model/modGlobal.h"

namespace {

// Twips of the layout, in pixels.
const int kExtraWidth = FormTwipsToPixels(900);  // beside the longest line
// Measured from the window's right edge to the image's left edge: at 15 twips a pixel, 345 gives
// 23, which leaves 9 pixels beside the 14-pixel image.
const int kCloseFromRight = FormTwipsToPixels(345);
const int kCloseTop = FormTwipsToPixels(180);

QPixmap ClosePicture() {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3, 3), QPointF(11, 11));
  p.drawLine(QPointF(11, 3), QPointF(3, 11));
  return pm;
}

}  // namespace

frmWarning::frmWarning(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmWarning"));
  // Must be set before show(), so that the notice does not take the focus from the window in use.
  setAttribute(Qt::WA_ShowWithoutActivating);
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(12);
  f.setBold(true);
  setFont(f);

  imgClose = new QLabel(this);
  imgClose->setObjectName(QStringLiteral("imgClose"));
  imgClose->setPixmap(ClosePicture());
  imgClose->setFixedSize(14, 14);
  imgClose->setCursor(Qt::PointingHandCursor);
  imgClose->installEventFilter(this);

  // Form_Load: invisible until TextWarning has laid it out.
  SetWindowTransparency(this, 0);
  show();
}

frmWarning::~frmWarning() = default;

void frmWarning::TextWarning(const QString& Text1, const QString& Text2, const QString& Text3) {
  SetWindowTransparency(this, 0);
  lines_.clear();

  const QString texts[3] = {Text1, Text2, Text3};
  const QString* longest = &texts[0];
  for (const QString& t : texts)
    if (t.size() > longest->size()) longest = &t;

  int k = 0;
  for (const QString& t : texts)
    if (!t.isEmpty()) ++k;
  if (k == 0) {
    Unload();
    // Unload ends this object, so no member may be touched after it.
    return;
  }

  const QFontMetrics fm(font());
  const int lineHeight = fm.height();
  const int w = fm.horizontalAdvance(*longest) + kExtraWidth;
  const int h = lineHeight * (k + 2);
  setFixedSize(w, h);

  // Centred across, a third of the free height above.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect sg = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  move(sg.left() + (sg.width() - w) / 2, sg.top() + (sg.height() - h) / 3);

  int i = 0;
  for (const QString& t : texts) {
    if (t.isEmpty()) continue;
    // Counts printed lines only, so an empty text between two others leaves no gap.
    ++i;
    lines_.push_back(Line{t, QPoint((width() - fm.horizontalAdvance(t)) / 2, i * lineHeight)});
  }

  SetWindowTransparency(this, 128);
  CreateCoolForm();
  imgClose->move(w - kCloseFromRight, kCloseTop);
  repaint();
}

void frmWarning::CreateCoolForm() { ApplyRoundedFormRegion(this); }

void frmWarning::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 64));
  p.setFont(font());
  p.setPen(Qt::white);
  const QFontMetrics fm(font());
  // drawText takes the baseline, while pos is the top of the text cell, hence the ascent.
  for (const Line& line : lines_) p.drawText(line.pos + QPoint(0, fm.ascent()), line.text);
}

void frmWarning::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - pos();
  QWidget::mousePressEvent(event);
}

void frmWarning::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with the left button held moves the window, as if by a title bar.
  if (event->buttons() & Qt::LeftButton) {
    // The system is asked once per drag to move the window; if it declines, this and later events
    // move it by the offset kept at the press.
    if (!dragging_) {
      dragging_ = true;
      if (windowHandle() && windowHandle()->startSystemMove()) return;
    }
    move(event->globalPosition().toPoint() - dragOffset_);
  }
}

void frmWarning::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

bool frmWarning::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgClose && event->type() == QEvent::MouseButtonRelease) {
    // imgClose_Click
    Unload();
    // Consumed, so that the label does not get the event after the window is unloaded.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
