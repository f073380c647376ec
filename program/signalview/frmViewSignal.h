// frmViewSignal, "Сигнал": the oscillogram of the record in memory, up to 32 channels on one
// time axis; a child window of the main window (tag "ViewSignal").
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalScene.h"
#include "signalview/SignalViewState.h"

struct CopyHeaderLine;

class KeyedStatusBar;
class PictureBox;
class QPrinter;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class SignalPicture;

// Its own variables are State(); the shared view state is the data model's. BuildSignal sets what
// a pass leaves at once; pixels are painted once per turn of the event loop.
class frmViewSignal : public QWidget, public SingleForm<frmViewSignal, &ViewSignalLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewSignal, &ViewSignalLoaded>;

 public:
  ~frmViewSignal() override;

  // ---- Controls ----
  SignalPicture* pctSignal = nullptr;
  KeyedStatusBar* StatusBarParameter = nullptr;  // filled by the parameter bar
  KeyedStatusBar* StatusBar1 = nullptr;
  QSlider* SliderH = nullptr;
  QSlider* SliderV = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QToolButton* pctSliderHPlus = nullptr;
  QToolButton* pctSliderHMinus = nullptr;
  QToolButton* pctSliderVPlus = nullptr;
  QToolButton* pctSliderVMinus = nullptr;
  QTimer* TimerScroll = nullptr;  // kinetic scroll, a tick every 16 ms
  static constexpr int kScrollTickMs = 16;

  // The window's variables. Code that changes a control's position here
  // calls SyncControls() to show it.
  SignalViewState& State() { return state_; }
  const SignalViewState& State() const { return state_; }
  void SyncControls();

  // ---- Public procedures ----
  void FormResize();
  void BuildSignal();
  void SetY0();
  void ResetValueElements();
  void RefreshElementsImposition();
  void ConfigSliderH();
  void SliderHA();
  void SetMaxValueMas();
  void AccountChannelY0();
  void SetTypeMouseCursor();
  void OutInfoToStatusBar();
  // Shows the selection band of SelectBegin..SelectEnd (an overlay).
  void BuildSelectRegion();
  // The channel whose trace lies under (X, Y) of the picture; the active
  // channel on plain background; 0 when the channel found is not shown.
  std::int32_t DetectNumberChannelOnSignal(float X, float Y);
  static bool CheckChannelNumber(std::int32_t n);
  static double GetChannelKoef(std::int32_t n);
  static double GetDimensionDivider();

  // ---- Remarks (frmViewSignal_remarks.cpp) ----
  // A remark on the active channel at the pointer (MouseX, MouseY): a point
  // remark at the frame under the pointer without a selection, else the
  // chooser asks for a level or a time remark over the selection; closing
  // the chooser adds nothing. A channel with 100 remarks takes no more.
  void AddRemark();
  // The active channel's remarks go; "Удалить" is disabled.
  void RemarkClear();
  // Every channel's remarks go (nothing is redrawn).
  static void RemarkClearAll();

  // ---- Copy and print (frmViewSignal_copy.cpp) ----
  // Composes on the copy canvas (frmCopy.pctCopy) the header and below it
  // the oscillogram as the view shows it, on a plain background. The view's
  // own picture stays as it is.
  void CopyPicture();
  // Prints one header block (lines joined by CR LF) in the canvas's text
  // colour at its print position, widening the canvas to the block's widest
  // line and heightening it to at least y pixels; the print position moves
  // below the block.
  void ResizeFormCopyAndPrint(const QString& text, std::int32_t y);
  // The same composition on a printer, scaled to the page's width.
  bool PrintPicture(QPrinter& printer);
  // The header blocks of a copy with their colours, in order.
  std::vector<CopyHeaderLine> CopyHeaderBlocks() const;

  // The scene of the picture as it stands (for a copy or a print of it).
  SignalScene Scene(ColumnSource source = ColumnSource::Pyramid) const;
  // Paints a waiting pass now (before the picture's pixels are read).
  void FlushPicture();
  // Drawing passes painted so far.
  int PassCount() const { return passCount_; }

  // ---- Events ----
  void Form_Activate();
  void Form_Resize();
  void Form_OLEDragDrop(const QStringList& paths);
  // Zoom and scroll (frmViewSignal_zoom.cpp).
  void SliderH_Click();
  void SliderH_Scroll();
  void SliderH_Change();
  void HScroll1_Change();
  void HScroll1_Scroll();
  void TimerScroll_Timer();
  void pctSliderHPlus_Click();
  void pctSliderHMinus_Click();
  void pctSliderVPlus_Click();
  void pctSliderVMinus_Click();
  void SliderV_Click();
  void SliderV_Scroll();
  void SliderV_MouseDown(int Shift);
  void VScroll1_Change();
  void VScroll1_Scroll();
  // Mouse on the picture (frmViewSignal_mouse.cpp): Button 1 left, 2 right;
  // Shift bits 1 Shift, 2 Ctrl, 4 Alt; X, Y picture pixels.
  void pctSignal_MouseDown(int Button, int Shift, float X, float Y);
  void pctSignal_MouseMove(int Button, int Shift, float X, float Y);
  void pctSignal_MouseUp(int Button, int Shift, float X, float Y);
  void pctSignal_OLEDragDrop(const QStringList& paths);
  // Information bar (frmViewSignal_statusbar.cpp).
  void StatusBar1_MouseDown(int Button, int Shift);
  void StatusBar1_PanelClick(const QString& key);
  // Parameter bar (frmViewSignal_parameters.cpp).
  void OutStatusBarParameter();
  void StatusBarParameter_PanelClick(int Panel);

 protected:
  // The size a new window opens with.
  QSize sizeHint() const override { return QSize(720, 480); }
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  explicit frmViewSignal(QWidget* owner);

  void CreateControls();
  void CreateStatusBar();
  void CreateParameterBar();
  void ConnectControls();
  void RegisterHooks();
  bool Minimised() const;

  // The pass (frmViewSignal_draw.cpp).
  bool PassAllowed() const;
  void PrepareSignal();
  void RequestPicture();
  void DrawPicture();
  void RefreshRotation();
  // AccountActiveChannel (after the rotation speeds) once at the next turn
  // of the event loop, however often it is asked for in this one.
  void RequestAccountActiveChannel();
  void StopKineticScroll();

  // Mouse steps (frmViewSignal_mouse.cpp).
  bool CursorMode() const;
  void CrossHairStep(float X, float Y);
  void SelectionStep(float X);
  void DragStep(float X, float Y);
  void PickChannel(float X, float Y);

  // The copy's composition onto a canvas (frmViewSignal_copy.cpp).
  void ComposeCopy(PictureBox* canvas);
  PictureBox* copyCanvas_ = nullptr;
  std::int32_t copyPrintY_ = 0;

  SignalViewState state_;
  SignalScene scene_;  // the last pass's, rebuilt in place
  SignalBackdrop backdrop_;
  bool picturePending_ = false;
  bool accountPending_ = false;
  int passCount_ = 0;
};
