// The orbit window's input: the crosshair and the origin drag on the plot,
// the replay, the range and origin bars, the scale slider, the status bar.
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/modCommands.h"
#include "mainwindow/frmMain.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "views/modViewText.h"
#include "views/orbit/TraectoriaPainter.h"
#include "views/orbit/frmViewTraectoria.h"

namespace {

// The replay draws at least this many samples a tick and takes at most
// about 625 ticks (ten seconds at 16 ms).
constexpr std::int32_t kReplayMinStep = 16;
constexpr double kReplayTicks = 625.0;

// One check mark decides what the left button and pointer moves do: with it on the crosshair
// follows the pointer, with it off the plot is dragged.
bool CursorOn() { return Checked(mnuTraectoriaCursor); }

}  // namespace

void frmViewTraectoria::SetTypeMouseCursor() {
  if (CursorOn())
    pctTraectoria->unsetCursor();
  else
    pctTraectoria->setCursor(Qt::OpenHandCursor);
}

void frmViewTraectoria::PaintCrosshair(QPainter& p) const {
  if (!CursorOn() || State.CursorX < 0 || State.CursorY < 0) return;
  // The overlay is combined by XOR, so white inverts the pixels below and the lines show on dark
  // and light ground alike.
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(State.CursorX, 0, State.CursorX, State.PlotHeight);
  p.drawLine(0, State.CursorY, State.PlotWidth, State.CursorY);
}

// Has to cover the same pixels as PaintCrosshair. A line from 0 to PlotHeight includes both ends,
// so a height of 428 needs 429 pixels.
QRegion frmViewTraectoria::CrosshairArea() const {
  if (!CursorOn() || State.CursorX < 0 || State.CursorY < 0) return QRegion();
  QRegion r(State.CursorX, 0, 1, State.PlotHeight + 1);
  r += QRect(0, State.CursorY, State.PlotWidth + 1, 1);
  return r;
}

void frmViewTraectoria::OutInfoToStatusBar() {
  // A divider of 0 counts as 1. With a divider of 1000, a scale of 2000 is shown as 2.
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
  const QString microns = QStringLiteral("мкм");
  StatusBar1->SetText(QStringLiteral("Dimension"), QStringLiteral("D: ") +
                                                       ShortText(State.ScaleXY / divider) + QLatin1Char(' ') +
                                                       NameValScaleY + QLatin1Char(' '));
  StatusBar1->SetText(QStringLiteral("Window"),
                      QStringLiteral("W: ") + TimeLabelBySample(State.WindowBegin, true) +
                          QStringLiteral(" - ") + TimeLabelBySample(State.WindowEnd, true) +
                          QLatin1Char(' '));
  StatusBar1->SetText(QStringLiteral("Cursor"),
                      CursorOn() ? QStringLiteral("C1 = X: ") + State.CursorTextX + microns +
                                       QStringLiteral(" Y: ") + State.CursorTextY + microns + QLatin1Char(' ')
                                 : QStringLiteral("C0 "));
  // The begin point of each sensor in micrometres; no numbers before a
  // drawing has placed the pair on the axes.
  auto begin = [&](std::int32_t n) {
    // Before the first drawing the axis channels are 0, and the check keeps them from being looked
    // up. floor rounds towards minus infinity, so -2.3 is shown as -3.
    return IsChannel(n) ? ShortText(std::floor(orbit::Microns(ChannelKS(n), n))) : QString();
  };
  StatusBar1->SetText(QStringLiteral("BeginPoint"), QStringLiteral("BP = X: ") + begin(State.XChannel) +
                                                        microns + QStringLiteral(" Y: ") +
                                                        begin(State.YChannel) + microns + QLatin1Char(' '));
}

void frmViewTraectoria::pctTraectoria_MouseDown(Qt::MouseButton button, QPoint pos) {
  if (button == Qt::LeftButton) {
    // The press is both the crosshair's position and the point from which the first drag step is
    // measured.
    State.CursorX = State.DragX = pos.x();
    State.CursorY = State.DragY = pos.y();
    if (!CursorOn()) pctTraectoria->setCursor(Qt::ClosedHandCursor);
    pctTraectoria->Refresh();
  } else if (button == Qt::RightButton) {
    if (QMenu* menu = Action(mnuTraectoria)->menu()) menu->popup(pctTraectoria->mapToGlobal(pos));
  }
}

// Widens the bar's range when needed, since setValue would otherwise stop at the plot's edge: in a
// range of 0 to 500, a value of 490 dragged by 30 raises the maximum to 520. The clamp bounds how
// far the origin can go.
void frmViewTraectoria::DragBar(QScrollBar* bar, double delta) {
  const std::int32_t v = std::clamp<std::int32_t>(kelvora::CLng(bar->value() + delta), -32768, 32767);
  if (v > bar->maximum()) bar->setMaximum(v);
  if (v < bar->minimum()) bar->setMinimum(v);
  bar->setValue(v);
}

void frmViewTraectoria::pctTraectoria_MouseMove(Qt::MouseButtons buttons, double X, double Y) {
  if (CursorOn()) {
    // The crosshair follows only while no button is held and the pointer is within the plot, edges
    // included.
    if (buttons == Qt::NoButton && X >= 0 && X <= State.PlotWidth && Y >= 0 && Y <= State.PlotHeight) {
      State.CursorX = kelvora::CLng(X);
      State.CursorY = kelvora::CLng(Y);
      // Values grow to the left of the origin and upwards. With the origin at 250 and 0.5
      // micrometres per pixel, column 240 reads 5 and column 255 reads -3, as floor takes -2.5
      // down.
      State.CursorTextX = ShortText(std::floor((State.OriginX - X) * State.MicronsPerPixel));
      State.CursorTextY = ShortText(std::floor((State.OriginY - Y) * State.MicronsPerPixel));
      pctTraectoria->Refresh();
    }
  } else if (buttons & Qt::LeftButton) {
    // Setting the bar runs its change handler, which stores the origin and redraws. Moving DragX
    // along afterwards makes the next delta count from this position and not from the press.
    DragBar(FlatScrollBarH, X - State.DragX);
    State.OriginX = FlatScrollBarH->value();
    State.DragX = kelvora::CLng(X);
    DragBar(FlatScrollBarV, Y - State.DragY);
    State.OriginY = FlatScrollBarV->value();
    State.DragY = kelvora::CLng(Y);
  } else {
    State.CursorX = State.CursorY = -1;
  }
  OutInfoToStatusBar();
}

// Hides the crosshair until the next move and turns the closed hand back. A release during the
// replay is harmless to it, as BuildTraectoria then draws only up to replaySample_.
void frmViewTraectoria::pctTraectoria_MouseUp() {
  State.CursorX = State.CursorY = -1;
  SetTypeMouseCursor();
  BuildTraectoria();
}

void frmViewTraectoria::pctTraectoria_DblClick() {
  if (State.ProgressMode) return;
  State.ProgressMode = true;
  // The smallest integer lets Form_Resize draw the scene with no trace sample yet. ProgressMode
  // must already be set, or the whole trace would appear.
  replaySample_ = std::numeric_limits<std::int32_t>::min();
  ProgressBar1->show();
  HScrollL->hide();
  HScrollR->hide();
  Form_Resize();
  // Set after the drawing, which may have changed WindowBegin. One before the first sample means
  // that nothing has been drawn yet.
  replaySample_ = State.WindowBegin - 1;
  const std::int32_t m = Multiplier();
  // The range is in bar steps, the same unit TimerReplay_Timer passes to setValue.
  if (State.WindowBegin < State.WindowEnd) ProgressBar1->setRange(State.WindowBegin / m, State.WindowEnd / m);
  TimerReplay->start();
}

// Adds the next stretch of the trace to the buffer without clearing it, so earlier stretches stay
// visible.
void frmViewTraectoria::TimerReplay_Timer() {
  if (!State.ProgressMode) {
    TimerReplay->stop();
    return;
  }
  const std::int32_t first = State.WindowBegin, last = State.WindowEnd;
  const std::int32_t from = std::max(replaySample_, first - 1);
  // A window of 5000 samples would need 8 a tick and gets the minimum of 16, about 313 ticks;
  // 20000 samples give 32 a tick and 625 ticks.
  const std::int32_t step = std::max<std::int32_t>(
      kReplayMinStep,
      static_cast<std::int32_t>(std::ceil((static_cast<double>(last) - first + 1) / kReplayTicks)));
  // The sum is formed in 64 bits so that it cannot overflow before it is cut to the last sample.
  const std::int32_t to = static_cast<std::int32_t>(std::min<std::int64_t>(last, std::int64_t{from} + step));
  {
    QPainter p(&pctTraectoria->Buffer());
    PaintTraectoriaSamples(p, Scene(), from, to);
  }
  replaySample_ = to;
  ProgressBar1->setValue(to / Multiplier());
  pctTraectoria->Refresh();
  if (to < last) return;
  TimerReplay->stop();
  // Cleared before Form_Resize, so that the closing redraw shows the full trace.
  State.ProgressMode = false;
  ProgressBar1->hide();
  HScrollL->show();
  HScrollR->show();
  Form_Resize();
}

void frmViewTraectoria::HScrollL_Change() {
  if (!ViewTraectoriaLoaded) return;
  State.WindowBegin = HScrollL->value() * Multiplier();
  // Each range bar limits the other, so the first sample cannot pass the last: with HScrollL at
  // 100, HScrollR stops at 100.
  HScrollR->setMinimum(HScrollL->value());
  BuildTraectoria();
}

void frmViewTraectoria::HScrollR_Change() {
  if (!ViewTraectoriaLoaded) return;
  State.WindowEnd = HScrollR->value() * Multiplier();
  HScrollL->setMaximum(HScrollR->value());
  BuildTraectoria();
}

void frmViewTraectoria::FlatScrollBarH_Change() {
  // Off while FormResize places the bars; it sets the origin itself and draws once at its end.
  if (!State.ScrollEventsOn) return;
  State.OriginX = FlatScrollBarH->value();
  BuildTraectoria();
}

void frmViewTraectoria::FlatScrollBarV_Change() {
  if (!State.ScrollEventsOn) return;
  State.OriginY = FlatScrollBarV->value();
  BuildTraectoria();
}

void frmViewTraectoria::SliderV_Click() {
  State.SliderBusy = true;
  const int value = SliderV->value();
  // The slider's -1 means no fixed scale, so State carries -1 into the drawing and ApplyScene
  // brings back the scale the scene reports.
  if (value < 0 || value > ScaleStepsN) {
    SliderText = QStringLiteral("Авто");
    State.ScaleXY = -1;
  } else {
    State.ScaleXY = ScaleSteps(value);
    // Has to run before the text is made, because it sets the DimensionDivider and NameValScaleY
    // used for it.
    SetDimensionByScale(State.ScaleXY);
    const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
    SliderText = ShortText(State.ScaleXY / divider) + QLatin1Char(' ') + NameValScaleY;
  }
  SliderV->setToolTip(SliderText);
  State.SliderBusy = false;
  BuildTraectoria();
}

// Clicks on the Dimension and Window panels do nothing.
void frmViewTraectoria::StatusBar1_PanelClick(const QString& key) {
  if (key == QLatin1String("Cursor"))
    TraectoriaCursorChange();
  else if (key == QLatin1String("BeginPoint"))
    TraectoriaBeginPointView();
}
