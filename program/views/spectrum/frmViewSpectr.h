// The spectrum window: the active channel's amplitude spectrum over one to four decades; a child of
// the MDI area (tag "ViewSpectr"), at most one.
#pragma once

#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/spectrum/SpectrViewState.h"

class KeyedStatusBar;
class PictureBox;
class SpectrBackdrop;
struct SpectrScene;

// Options are check marks of the main window's pop-up "Спектр" (mnuSpectr); the refresh step calls
// BuildSpectr and OutStatusBarParameter through the refresh hooks.
class frmViewSpectr : public QWidget, public SingleForm<frmViewSpectr, &ViewSpectrLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewSpectr, &ViewSpectrLoaded>;

 public:
  PictureBox* pctSpectr = nullptr;
  // Panels "1" ("<"), "2" (">") and "3".."16" (one probe each).
  KeyedStatusBar* StatusBarParameter = nullptr;
  // Panels "Dimension", "Scale", "Cursor", "Level", "TypeDiagram",
  // "BlockSizeFFT" and "Units" (the fixed text "f, Гц").
  KeyedStatusBar* StatusBar1 = nullptr;

  SpectrViewState State;

  // ---- Public procedures ----
  // Lays the window out, paints the background and redraws.
  void FormResize();
  // Draws the plot from the spectrum arrays and the view options.
  void BuildSpectr();
  // The picture for the clipboard on the copy canvas: the header, then the
  // plot with a black grid on its plain background.
  void CopyPicture();
  // Texts of the information bar.
  void OutInfoToStatusBar();
  // Texts of the parameter bar: the probes of the active channel from
  // FirstProbeShown on.
  void OutStatusBarParameter();

  // ---- Event handlers ----
  // Right button: the pop-up menu "Спектр" at the pointer.
  void pctSpectr_MouseDown(Qt::MouseButton button, QPoint pos);
  // The crosshair follows the pointer (plot pixels).
  void pctSpectr_MouseMove(double X, double Y);
  void StatusBar1_PanelClick(const QString& key, Qt::MouseButton button);
  // Panel 1..16 of the parameter bar.
  void StatusBarParameter_PanelClick(int panel);
  void StatusBarParameter_DblClick();

  // The warning mark of the block-size panel: a red disc with a white
  // warning sign, 12 × 13 pixels.
  static QPixmap WarningMark();
  // The store key of a parameter panel's bevel: "PanelSelect03".."PanelSelect16".
  static QString PanelSelectKey(int panel);

  // The last plot drawn (nullptr before the first; tests).
  const SpectrScene* Scene() const { return scene_.get(); }

 protected:
  // The size the window opens with in the main window's area: at least
  // 640 × 420, and wide enough for the information bar to show a bound
  // cross-hair's read-outs and its labels whole, in the window's font.
  QSize sizeHint() const override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit frmViewSpectr(QWidget* owner);
  ~frmViewSpectr() override;

  // The crosshair mode of the pop-up menu: -1 none, 0 free, 1 bound.
  static int CursorMode();
  void PaintCrosshair(QPainter& painter) const;
  // The pixels the cross-hair covers (none while it is off).
  QRegion CrosshairArea() const;
  void BuildStatusBars();

  // The plot's scene, kept so that a redraw reuses its storage, and its
  // background with the grid and labels, kept while they stay the same.
  std::unique_ptr<SpectrScene> scene_;
  std::unique_ptr<SpectrBackdrop> backdrop_;
};
