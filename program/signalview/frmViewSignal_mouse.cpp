// frmViewSignal: the mouse on the picture (hand drag and kinetic scroll, cross-hair, selection,
// channel pick in overlay mode, the pop-up menu "Сигнал").
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <cmath>

#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"

using signalgeo::Nearest;

namespace {

// A release this soon after the press (ms) continues a hand drag.
constexpr std::int64_t kQuickReleaseMs = 300;
const QString kWholePattern = QStringLiteral("### ### ##0");
const QString kDecimalPattern = QStringLiteral("### ### ##0.0##");

}  // namespace

bool frmViewSignal::CursorMode() const { return Checked(mnuSignalCursor, 0) || Checked(mnuSignalCursor, 1); }

void frmViewSignal::SetTypeMouseCursor() {
  if (CursorMode())
    pctSignal->unsetCursor();
  else
    pctSignal->setCursor(Qt::OpenHandCursor);
}

// Stops a kinetic scroll on any button, then starts a hand drag, starts a selection or opens the
// menu. DownX and DownY are the reference for the moves that follow, until the release sets them
// to -1.
void frmViewSignal::pctSignal_MouseDown(int Button, int Shift, float X, float Y) {
  SignalViewState& s = state_;
  s.ShiftDown = Shift != 0;
  s.DragStartX = Nearest(X);
  s.DragStartTick = MonotonicMs();
  StopKineticScroll();
  if (Button == 1) {
    if (Imposition) PickChannel(X, Y);
    s.DownX = Nearest(X);
    s.DownY = Nearest(Y);
    if (!CursorMode()) {
      pctSignal->setCursor(Qt::ClosedHandCursor);
    } else {
      // In cursor mode a left press drops the old selection at once, so a click without a drag is
      // the way to clear it.
      SelectBegin = 0;
      SelectEnd = 0;
      BuildSelectRegion();
      AccountActiveChannel();
    }
    if (Shift == 1) BuildSignal();
  } else if (Button == 2) {
    if (QMenu* menu = Action(mnuSignal)->menu<QMenu*>())
      menu->popup(pctSignal->mapToGlobal(QPoint(Nearest(X), Nearest(Y))));
  }
}

void frmViewSignal::PickChannel(float X, float Y) {
  // A point where no shown channel is found leaves the active channel.
  const std::int32_t channel = DetectNumberChannelOnSignal(X, Y);
  if (channel != 0) {
    ActiveChannel = channel;
    AccountAllAndRefresh(0);
    Host().RefreshStatusBar();
  }
  state_.CrossX = Nearest(X);
}

void frmViewSignal::pctSignal_MouseMove(int Button, int Shift, float X, float Y) {
  SignalViewState& s = state_;
  s.ShiftDown = Shift != 0;
  // Stored before the clamping below, so they may lie off the picture; AddRemark() later places a
  // remark by them.
  MouseX = Nearest(X);
  MouseY = Nearest(Y);
  X = std::max(X, 0.0f);
  Y = std::max(Y, 0.0f);
  if (CursorMode()) {
    if (Button == 0 && X <= s.PictureWidth && Y <= s.PictureHeight)
      CrossHairStep(X, Y);
    else if (Button == 1)
      SelectionStep(X);
  } else {
    // Moves with no button held come here as well; DownX and DownY at -1 keep them from scrolling.
    DragStep(X, Y);
  }
  OutInfoToStatusBar();
}

void frmViewSignal::CrossHairStep(float X, float Y) {
  SignalViewState& s = state_;
  const std::int32_t a = ActiveChannel;
  if (!CheckChannelNumber(a)) return;
  // The read-out is in the active channel's unit.
  SetDimensionByScale(ChannelYm(a));
  const double d = GetDimensionDivider();
  s.CrossX = Nearest(X);
  s.CursorSample = signalgeo::CursorSampleAt(X, ViewBegin, s.PixelsPerSample, ValidFrameCount());
  auto value = [d](std::int32_t ch, std::int32_t sample) {
    return signalgeo::PhysicalValue(ChannelType(ch), ChannelKu(ch), ChannelZero(ch), ChannelVolume(ch),
                                    ChannelZeroCode(ch), SignalData(ch, sample)) /
           d;
  };
  double level = 0.0;
  if (Checked(mnuSignalCursor, 0)) {
    s.CrossY = Nearest(Y);
    // Undoes the drawing: with the zero line at 200, the pointer at 150, 0.5 pixels per unit, a
    // gain of 2 and a divider of 1, the level is 50 / 0.5 / 2 = 50. Screen Y grows downwards,
    // hence zero line minus Y.
    level = (ChannelY(a) - Y) / s.ActivePixelScale / signalgeo::GainOf(ChannelVolume(a)) / d;
  } else {
    if (ViewColorPropertyLoaded) {
      for (std::int32_t ch = 1; ch <= 32; ++ch)
        if (ChannelActive(ch) != 0)
          ChannelValueText(ch) = FormatPattern(value(ch, s.CursorSample), kDecimalPattern);
      CallViewHook(ViewHook::ColorPropertyOutInfoColor);
    }
    const double w =
        signalgeo::TraceHeightUnits(ChannelType(a), ChannelKu(a), ChannelZero(a), ChannelVolume(a),
                                    ChannelZeroCode(a), SignalData(a, s.CursorSample));
    // The tied cross-hair ignores the pointer's height and sits on the trace: a height of 100
    // units at 0.5 pixels per unit puts it 50 pixels above the zero line.
    s.CrossY = Nearest(ChannelY(a) - w * s.ActivePixelScale);
    level = value(a, s.CursorSample);
  }
  // With a divider of 1 the level is floored to a whole number, so -2.3 reads -3; other units keep
  // decimals.
  s.LevelText = (DimensionDivider == 1 ? FormatPattern(std::floor(level), kWholePattern)
                                       : FormatPattern(level, kDecimalPattern)) +
                u' ' + NameValScaleY;
  pctSignal->SetCrossHair(s.CrossX, s.CrossY);
}

void frmViewSignal::SelectionStep(float X) {
  SignalViewState& s = state_;
  s.LevelText.clear();
  // The anchor is where the button went down, whatever was drawn since
  // (every drawing pass takes the cross-hair away); a drag that came in
  // with the button already down keeps to the cross-hair's last place.
  if (s.DownX >= 0) s.CrossX = s.DownX;
  s.CrossY = -1;
  pctSignal->SetCrossHair(-1, -1);
  pctSignal->SetAnchor(s.CrossX);
  const signalgeo::DragSelection d =
      signalgeo::SelectionOfDrag(X, s.CrossX, ViewBegin, ViewEnd, s.PictureWidth);
  SelectBegin = d.begin;
  SelectEnd = d.end;
  s.SelectFrom = d.from;
  s.SelectTo = d.to;
  // An empty selection leaves the centre where it was.
  if (SelectBegin > 0) s.CenterSample = d.center;
  BuildSelectRegion();
  // The rotation speeds and the analyses follow the selection.
  RequestAccountActiveChannel();
}

void frmViewSignal::DragStep(float X, float Y) {
  SignalViewState& s = state_;
  s.SelectFrom = 0;
  s.SelectTo = 0;
  if (s.SliderH.Value != 0 && s.DownX >= 0 && X != s.DownX && s.PixelsPerSample > 0.0) {
    s.ScrollByMouse = true;
    const std::int32_t before = s.HScroll1.Value;
    // Dragging left moves forward in the record: from 300 to 260 at 0.5 pixels per sample and 4
    // samples per scroll step adds 40 / 0.5 / 4 = 20 steps, held within the bar's range.
    s.HScroll1.SetClamped(
        Nearest(s.HScroll1.Value +
                (s.DownX - X) / s.PixelsPerSample / signalgeo::ScrollStepOf(RecordedFrameCount(), s.SliderH.Value)));
    // The reference follows the pointer, so the next move adds its own distance and not the whole
    // drag again.
    s.DownX = Nearest(X);
    if (s.HScroll1.Value != before) {
      SyncControls();
      HScroll1_Change();
    }
  }
  if (Y != s.DownY && s.DownY >= 0) {
    ScrollState& v = s.VScroll1;
    const std::int32_t before = v.Value;
    // Dragging down raises the value pixel for pixel: at 100, a move from 150 to 170 gives 120.
    const std::int32_t p = Nearest(v.Value - (s.DownY - Y));
    if (!v.SetValue(p)) {
      // The bar widens to a zero line off the picture, within 16 bits.
      if (p > v.Max && p < 32768) {
        v.Max = p;
        v.Value = p;
      } else if (p < v.Min && p > -32769) {
        v.Min = p;
        v.Value = p;
      }
    }
    s.DownY = Nearest(Y);
    if (v.Value != before) {
      SyncControls();
      VScroll1_Change();
    }
  }
  // Set by the horizontal part alone, even when the bar was already at its end; a purely vertical
  // move skips this pass.
  if (s.ScrollByMouse) {
    s.ScrollByMouse = false;
    BuildSignal();
    RequestAccountActiveChannel();
  }
}

void frmViewSignal::pctSignal_MouseUp(int /*Button*/, int Shift, float X, float /*Y*/) {
  SignalViewState& s = state_;
  s.ShiftDown = Shift != 0;
  if (MonotonicMs() - s.DragStartTick < kQuickReleaseMs && !CursorMode()) {
    // Measured from the press, not from the last move, and signed like the drag: pressed at 300
    // and released at 240 gives 60, onwards in the record.
    s.DragSpeed = Nearest(s.DragStartX - X);
    // A release without movement carries nothing on.
    if (s.DragSpeed != 0) {
      TimerScroll->start(kScrollTickMs);
      s.TimerScrollRunning = true;
    } else {
      StopKineticScroll();
    }
  } else {
    StopKineticScroll();
  }
  // Without this reset, later moves with no button held would go on dragging the signal.
  s.DownX = -1;
  s.DownY = -1;
  SetTypeMouseCursor();
  pctSignal->SetAnchor(-1);
  BuildSignal();
}
