// A window's part that takes the size of its contents while the screen
// holds it and scrolls them beyond: its size hint is the contents' size
// hint, its least size the least the contents' size policy lets them be
// squeezed to (their size hint for a policy that does not shrink), each
// bounded by the room the window leaves it on the screen (`room`, asked
// anew at every layout); a scroll bar shows only where the contents are
// larger. It follows its contents as their layout changes (a list widened
// to a longer name).
//
//   auto* body = new ScreenScrollArea(this, [this] { return ClientRoomOnScreen(this) - QSize(12, 60); });
//   body->setWidget(contents);
#pragma once

#include <QScrollArea>
#include <functional>

class ScreenScrollArea : public QScrollArea {
 public:
  ScreenScrollArea(QWidget* parent, std::function<QSize()> room);

  void setWidget(QWidget* contents);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize Bounded(QSize want) const;
  std::function<QSize()> room_;
};
