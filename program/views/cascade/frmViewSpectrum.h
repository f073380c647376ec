// The cascade window: the active channel's record cut into 2 to 32 blocks, each block's amplitude
// spectrum drawn one behind the other; a child of the MDI area (tag "ViewSpectrum"), at most one.
#pragma once

#include <QIcon>
#include <QWidget>
#include <memory>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/cascade/CascadeSpectra.h"
#include "views/cascade/CascadeState.h"

class CascadeBackdrop;
class KeyedStatusBar;
class PictureBox;
class QAction;
class QPainter;
class QToolBar;

// Options are check marks of the main window's pop-up "Каскад спектров" (mnuSpectrum); the refresh
// step redraws it through BuildCascadeSpectrum.
class frmViewSpectrum : public QWidget, public SingleForm<frmViewSpectrum, &ViewSpectrumLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewSpectrum, &ViewSpectrumLoaded>;

 public:
  // Buttons "Plus" (more spectra) and "Minus" (fewer).
  QToolBar* Toolbar = nullptr;
  QAction* Plus = nullptr;
  QAction* Minus = nullptr;
  PictureBox* pctSpectrum = nullptr;
  // Panels "Dimension", "TypeDiagram" and "Units" (the fixed text "f, Гц").
  KeyedStatusBar* StatusBar1 = nullptr;

  CascadeState State;

  // ---- Public procedures ----
  // Draws the whole picture: the block spectra are computed anew. The block
  // length and the common maximum are renewed first when the record's
  // length no longer gives the block length last computed.
  void BuildCascadeSpectrum();
  // The copy on the copy canvas: the header, then the picture with a black
  // frame on the plain background.
  void CopyPicture();
  // "Каскад спектров (Спектров: N)", and which blocks are left out when
  // the record was measured over part of them.
  void OutCaption();
  // Lays the window out, lays the background, places the origin from the
  // stored ratios and redraws.
  void FormResize();
  // "D: <unit>" and "G: Гистограмма" / "G: График".
  void OutInfoToStatusBar();
  // BlockLength and CascadeMax of the active channel's record for N blocks.
  void FindSpectrDataMax();
  // Stores the origin as the ratios Traectoria|Xc = W / OriginX and
  // Traectoria|Yc = H / OriginY.
  void SaveCordinates();

  // ---- Event handlers ----
  // Left button: the origin to the pointer; right button: the pop-up menu.
  void pctSpectrum_MouseDown(Qt::MouseButton button, QPoint pos);
  // With the left button held: the origin follows the pointer.
  void pctSpectrum_MouseMove(Qt::MouseButtons buttons, QPoint pos);
  // "Plus" doubles N up to 32, "Minus" halves it down to 2.
  void Toolbar_ButtonClick(const QString& key);
  // "Plus" and "Minus" follow N: greyed at its end, saying so.
  void ShowCountButtons();
  // "TypeDiagram" switches between histogram and graph.
  void StatusBar1_PanelClick(const QString& key);

  // The block spectra of the last build (tests).
  const CascadeSpectra& Spectra() const { return spectra_; }
  // The buttons' pictures: a plus and a minus sign, 16 × 16 pixels.
  static QIcon PlusIcon();
  static QIcon MinusIcon();

 protected:
  // The size the window opens with in the main window's area.
  QSize sizeHint() const override { return QSize(700, 460); }
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit frmViewSpectrum(QWidget* owner);
  ~frmViewSpectrum() override;

  // The block spectra for a build (none when only the frame is drawn).
  void PrepareSpectra();
  // The blocks that hold recorded frames, the only ones with a spectrum.
  std::int32_t RecordedBlocks() const;
  // A build on any painter; true when more than the frame was drawn.
  bool Draw(QPainter& painter, std::int32_t gridColor);
  void SetOrigin(QPoint pos);

  CascadeSpectra spectra_;
  // The background and frame work of the last build.
  std::unique_ptr<CascadeBackdrop> backdrop_;
};
