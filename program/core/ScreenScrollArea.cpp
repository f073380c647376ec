#include "core/ScreenScrollArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

ScreenScrollArea::ScreenScrollArea(QWidget* parent, std::function<QSize()> room)
    : QScrollArea(parent), room_(std::move(room)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ScreenScrollArea::setWidget(QWidget* contents) {
  QScrollArea::setWidget(contents);
  contents->installEventFilter(this);
  // Polished and laid out now, not at their first showing: contents that
  // stay hidden a while (a tab not shown) have the size they will show at,
  // and a change meanwhile asks for a layout, which this area follows.
  contents->ensurePolished();
  for (QWidget* part : contents->findChildren<QWidget*>())
    if (QLayout* layout = part->layout()) {
      part->installEventFilter(this);
      layout->activate();
    }
  if (QLayout* layout = contents->layout()) layout->activate();
  updateGeometry();
}

QSize ScreenScrollArea::Bounded(QSize want) const {
  const int frame = 2 * frameWidth();
  want += QSize(frame, frame);
  const QSize room = room_ ? room_() : QSize();
  if (!room.isValid()) return want;
  // A scroll bar one way takes room the other way.
  QSize size = want;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const bool wide = size.width() > room.width();
  if (wide) size = QSize(room.width(), size.height() + bar);
  if (size.height() > room.height()) {
    size.setHeight(room.height());
    if (!wide) size.setWidth(std::min(size.width() + bar, room.width()));
  }
  return size;
}

QSize ScreenScrollArea::sizeHint() const {
  const QWidget* contents = widget();
  if (!contents) return QScrollArea::sizeHint();
  return Bounded(contents->sizeHint().expandedTo(contents->minimumSizeHint()));
}

QSize ScreenScrollArea::minimumSizeHint() const {
  const QWidget* contents = widget();
  if (!contents) return QScrollArea::minimumSizeHint();
  // As small as the contents may be squeezed (their size policy), then
  // they scroll.
  const QSizePolicy policy = contents->sizePolicy();
  const QSize hint = contents->sizeHint().expandedTo(contents->minimumSizeHint());
  const QSize least = contents->minimumSizeHint();
  return Bounded(QSize(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? least.width() : hint.width(),
                       policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? least.height() : hint.height()));
}

bool ScreenScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // A part of hidden contents (a cell of a tab not shown) is not laid out
  // by its own request: laid out here, its size reaches the contents'.
  if (event->type() == QEvent::LayoutRequest && watched != widget() && watched->isWidgetType()) {
    auto* part = static_cast<QWidget*>(watched);
    if (!part->isVisible() && part->layout()) {
      part->layout()->activate();
      part->updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
  }
  if (watched == widget() && event->type() == QEvent::LayoutRequest) {
    // The window lays this area out anew, and the area its contents: at
    // their new size, or their scroll bars.
    updateGeometry();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  return QScrollArea::eventFilter(watched, event);
}
