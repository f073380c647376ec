// frmServiceLineka, "Линейка" (Service menu): a screen ruler that is only a
// frame. Its title bar and 4-pixel border are painted here and the inside is
// cut out of the window's shape, so whatever lies beneath shows through.
// While the mouse cursor is over the inner width, the title bar (and the
// window title) show its position as an angle, 0° at the inner left edge to
// 360° at the right one.
//
// Dragging the title bar moves the ruler, dragging a border sizes it (both
// by the window system). The outer rectangle is kept in section Lineka, in
// twips, when the ruler closes (the program's shut-down closes it too).
// The cursor is asked for every 10 ms; where the window system tells the
// cursor position only over the program's own windows (Wayland), the angle
// follows only there. Owned by the main window, one instance.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QTimer;

class frmServiceLineka : public QWidget, public SingleForm<frmServiceLineka, &ServiceLinekaLoaded> {
  Q_OBJECT
  friend class SingleForm<frmServiceLineka, &ServiceLinekaLoaded>;

 public:
  QTimer* Timer1 = nullptr;
  static constexpr int kTickMs = 10;

  // The inside (the cut-out part), in the window's pixels.
  QRect InnerRect() const;
  // Its width in twips.
  double InsideWidthTwips() const;
  // The close box in the title bar.
  QRect CloseBoxRect() const;

  // ---- Events ----
  void Form_Resize();
  void Timer1_Timer();

  // The last horizontal offset looked at, pixels.
  float LastX() const { return lastX_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  explicit frmServiceLineka(QWidget* owner);
  ~frmServiceLineka() override;

  // The border edges under a point of the window (none inside the bar).
  Qt::Edges EdgesAt(QPoint pos) const;
  bool Minimised() const;

  bool firstResize_ = true;
  float lastX_ = -1e9f;
  // A move or resize done here where the window system does not do it.
  enum class Drag { None, Move, Resize } drag_ = Drag::None;
  Qt::Edges dragEdges_;
  QPoint dragStart_;
  QRect dragGeometry_;
};
