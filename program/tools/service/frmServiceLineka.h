// frmServiceLineka, "Линейка": a screen ruler that is only a frame, showing the cursor's position
// over its inner width as an angle (0° left, 360° right); owned by the main window, one instance.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QTimer;

// The outer rectangle is kept in section Lineka (twips) when it closes. The cursor is polled every
// 10 ms; where the window system tells it only over our own windows (Wayland), only there.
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
