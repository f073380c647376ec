// frmViewSignal, "Сигнал": the oscillogram of the record in memory, up to 32
// channels on one time axis, each around its own zero line at its own
// scale; a child window of the main window (tag "ViewSignal").
//
// Around the picture pctSignal: the zoom slider SliderH and the scale
// slider SliderV with their plus and minus buttons, the scroll bars HScroll1
// (the window's position) and VScroll1 (the active channel's zero line),
// the information bar StatusBar1 and the parameter bar StatusBarParameter.
// Its options are check marks of the main window's pop-up menu "Сигнал",
// which a right press on the picture opens.
//
// The window's own variables live in State() (SignalViewState.h); the
// shared view state (ViewBegin, ViewEnd, the selection, ChannelY, ChannelYm)
// in the data model. BuildSignal sets at once everything a drawing pass
// leaves behind (pixel scales, zero lines, rotation text, the bars); the
// pixels themselves are painted once per turn of the event loop, however
// many times it is called. The cross-hair and the selection band are
// overlays of the picture and never cost a pass.
//
// Files: frmViewSignal.cpp (load, unload, layout, zero lines and scales),
// frmViewSignal_draw.cpp (the pass), frmViewSignal_zoom.cpp (sliders,
// scroll bars, kinetic scroll), frmViewSignal_mouse.cpp (cursors,
// selection, hand drag, channel pick), frmViewSignal_statusbar.cpp (the
// information bar), frmViewSignal_parameters.cpp (the parameter bar).
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "core/modGlobalWindows.h"
#include "signalview/SignalScene.h"
#include "signalview/SignalViewState.h"

class KeyedStatusBar;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class SignalPicture;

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

  SignalViewState state_;
  SignalScene scene_;  // the last pass's, rebuilt in place
  bool picturePending_ = false;
  bool accountPending_ = false;
  int passCount_ = 0;
};
