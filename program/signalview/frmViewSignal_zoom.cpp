// frmViewSignal: zoom and scroll (SliderH, HScroll1, the kinetic TimerScroll, SliderV, VScroll1).
#include <QTimer>

#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "signalview/frmViewSignal.h"

// ---- Horizontal --------------------------------------------------------------------------------

void frmViewSignal::ConfigSliderH() {
  ::ConfigSliderH(state_);
  // Saved only after the free function has worked on state_, so the stored setting is the slider
  // value it left there.
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("SliderH"), state_.SliderH.Value);
  SyncControls();
}

void frmViewSignal::SliderHA() {
  ConfigSliderH();
  RequestAccountActiveChannel();
}

// The zoom is applied before BuildSignal, so the drawing uses the new window.
void frmViewSignal::SliderH_Click() {
  SliderHA();
  BuildSignal();
}

void frmViewSignal::SliderH_Scroll() { SliderH_Click(); }

void frmViewSignal::SliderH_Change() { SetTypeMouseCursor(); }

void frmViewSignal::HScroll1_Change() {
  if (!ViewSignalLoaded) return;
  // Copied before ApplyHScroll, which can move ViewBegin and ViewEnd; the test below needs the old
  // pair.
  const std::int32_t begin = ViewBegin, end = ViewEnd;
  ApplyHScroll(state_);
  // A scroll that leaves the window where it was neither draws nor computes.
  if (state_.ScrollByMouse || (ViewBegin == begin && ViewEnd == end)) return;
  BuildSignal();
  RequestAccountActiveChannel();
}

void frmViewSignal::HScroll1_Scroll() { HScroll1_Change(); }

void frmViewSignal::StopKineticScroll() {
  TimerScroll->stop();
  state_.TimerScrollRunning = false;
}

void frmViewSignal::TimerScroll_Timer() {
  // mnuFileRecord is tested first, so no further step is taken while it is checked; otherwise
  // KineticStep returning false ends the run.
  if (Checked(mnuFileRecord) || !KineticStep(state_)) {
    StopKineticScroll();
    return;
  }
  SyncControls();
  HScroll1_Change();
}

// SliderH_Click also runs at the limit, so a click there rebuilds the view with the zoom
// unchanged.
void frmViewSignal::pctSliderHPlus_Click() {
  if (state_.SliderH.Value < state_.SliderH.Max) {
    ++state_.SliderH.Value;
    SliderH_Change();
  }
  SliderH_Click();
}

void frmViewSignal::pctSliderHMinus_Click() {
  if (state_.SliderH.Value > state_.SliderH.Min) {
    --state_.SliderH.Value;
    SliderH_Change();
  }
  SliderH_Click();
}

// ---- Vertical ------------------------------------------------------------------------------------

void frmViewSignal::pctSliderVPlus_Click() {
  // Plus lowers SliderV and Minus raises it, the reverse of the horizontal pair. Both stop at the
  // slider's limits.
  if (state_.SliderV.Value > state_.SliderV.Min) --state_.SliderV.Value;
  SliderV_Click();
}

void frmViewSignal::pctSliderVMinus_Click() {
  if (state_.SliderV.Value < state_.SliderV.Max) ++state_.SliderV.Value;
  SliderV_Click();
}

void frmViewSignal::SliderV_Click() {
  // Syncing controls during a refresh may call back in here; the flag makes such calls do nothing.
  if (state_.RefreshingImposition) return;
  ApplySliderV(state_);
  SyncControls();
  if (ViewSignalLoaded) BuildSignal();
}

void frmViewSignal::SliderV_Scroll() { SliderV_Click(); }

void frmViewSignal::SliderV_MouseDown(int Shift) { state_.ShiftDown = Shift != 0; }

void frmViewSignal::VScroll1_Change() {
  if (state_.RefreshingImposition) return;
  ApplyVScroll(state_);
  if (!state_.ScrollByMouse) BuildSignal();
}

void frmViewSignal::VScroll1_Scroll() { VScroll1_Change(); }

void frmViewSignal::ResetValueElements() {
  // Both bar positions are kept from before the reset, so that below only a bar the reset really
  // moved runs its handler and redraws.
  const ScrollState before = state_.VScroll1;
  const std::int32_t scroll = state_.HScroll1.Value;
  ::ResetValueElements(state_);
  SyncControls();
  SliderH_Change();
  if (state_.VScroll1.Value != before.Value) VScroll1_Change();
  if (state_.HScroll1.Value != scroll) HScroll1_Change();
}
