// The orbit window: the shaft centre's path in the plane of two displacement sensors at one place
// (the active channel and the next); a child of the MDI area (tag "ViewTraectoria"), at most one.
#pragma once

#include <QRegion>
#include <QWidget>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/orbit/TraectoriaScene.h"
#include "views/orbit/TraectoriaViewState.h"

class KeyedStatusBar;
class PictureBox;
class QProgressBar;
class QScrollBar;
class QSlider;
class QTimer;

// Options are check marks of the main window's pop-up "Траектория" (mnuTraectoria); the refresh
// step redraws it through BuildTraectoria.
class frmViewTraectoria : public QWidget, public SingleForm<frmViewTraectoria, &ViewTraectoriaLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewTraectoria, &ViewTraectoriaLoaded>;

 public:
  PictureBox* pctTraectoria = nullptr;
  QScrollBar* FlatScrollBarH = nullptr;  // column of the origin ("Сдвиг по X")
  QScrollBar* FlatScrollBarV = nullptr;  // row of the origin ("Сдвиг по Y")
  QScrollBar* HScrollL = nullptr;        // first sample of the orbit window
  QScrollBar* HScrollR = nullptr;        // last sample of the orbit window
  QSlider* SliderV = nullptr;            // scale step; -1 "Авто"
  // Panels "Dimension", "Window", "Cursor", "BeginPoint".
  KeyedStatusBar* StatusBar1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // shown during the replay
  // The replay's tick (16 ms).
  QTimer* TimerReplay = nullptr;

  TraectoriaViewState State;
  // The scale slider's text (also its tool tip): "Авто" or the scale.
  QString SliderText;

  // ---- Public procedures ----
  void BuildTraectoria();
  // The picture for the clipboard on the copy canvas: a header of the pair,
  // then the plot with a black grid on its plain background.
  void CopyPicture();
  // Lays the window out (the origin back in the middle) and redraws.
  void FormResize();
  void OutInfoToStatusBar();
  // The plot's pointer: an open hand while the crosshair is off.
  void SetTypeMouseCursor();
  // PairFirst: the active channel (1..31), else 1; PairSecond the next.
  void SetChannelsForBuild();

  // ---- Event handlers ----
  void pctTraectoria_MouseDown(Qt::MouseButton button, QPoint pos);
  void pctTraectoria_MouseMove(Qt::MouseButtons buttons, double X, double Y);
  void pctTraectoria_MouseUp();
  // The replay: the trace is drawn again sample by sample with a progress bar.
  void pctTraectoria_DblClick();
  // One step of the replay.
  void TimerReplay_Timer();
  void HScrollL_Change();
  void HScrollR_Change();
  void FlatScrollBarH_Change();
  void FlatScrollBarV_Change();
  void SliderV_Click();
  void StatusBar1_PanelClick(const QString& key);

  // The copy header: nine lines, the object and the pair's channels.
  QString CopyHeaderText();
  // The last scene drawn (tests, the replay).
  const TraectoriaScene& Scene() const { return scene_; }
  // The last sample the replay has drawn.
  std::int32_t ReplaySample() const { return replaySample_; }

 protected:
  // The size the window opens with in the main window's area.
  QSize sizeHint() const override { return QSize(540, 480); }
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit frmViewTraectoria(QWidget* owner);
  ~frmViewTraectoria() override;

  void Form_Resize();
  void ApplyScene();
  void EnableControls(bool enabled);
  void PaintCrosshair(QPainter& painter) const;
  // The pixels the cross-hair covers (none while it is off).
  QRegion CrosshairArea() const;
  void DragBar(QScrollBar* bar, double delta);
  std::int32_t Multiplier() const;

  TraectoriaScene scene_;
  std::int32_t replaySample_ = 0;
};
