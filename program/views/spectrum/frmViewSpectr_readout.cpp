// The spectrum window's read-outs: the crosshair, the information bar and
// the parameter bar with their clicks, and the pop-up menu.
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "common/rounding.h"
#include "common/channeltype.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "model/SharedNames.h"
#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "core/modServices.h"
#include "mainwindow/frmMain.h"
#include "views/spectrum/SpectrGeometry.h"
#include "views/spectrum/SpectrTexts.h"
#include "views/spectrum/frmViewSpectr.h"

namespace {

// Panels 1 and 2 are the scroll arrows, so the probes take panels 3 to 16, fourteen at a time out
// of the 64 slots.
constexpr int kFirstProbePanel = 3;
constexpr int kLastPanel = 16;
constexpr int kProbes = 64;

// A probe slot of the active channel that holds a frequency.
bool ProbeDefined(int k) { return ActiveIsChannel() && ChannelProbeFreq(k, ActiveChannel) != -1.0f; }

}  // namespace

// Item 0 is tested first and wins if both are checked. Callers take any result of 0 or more as
// "cross-hair on".
int frmViewSpectr::CursorMode() {
  if (Checked(mnuSpectrCursor, 0)) return 0;
  if (Checked(mnuSpectrCursor, 1)) return 1;
  return -1;
}

// A negative coordinate means there is no cross-hair to draw. Whatever is drawn here must stay
// within CrosshairArea, so change the two together.
void frmViewSpectr::PaintCrosshair(QPainter& p) const {
  const int x = State.CursorX, y = State.CursorY;
  if (x < 0 || y < 0) return;
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  p.drawLine(x, 0, x, State.PlotHeight);
  p.drawLine(0, y, State.PlotWidth, y);
  p.drawRect(x - 3, y - 3, 7, 7);
}

QRegion frmViewSpectr::CrosshairArea() const {
  const int x = State.CursorX, y = State.CursorY;
  if (x < 0 || y < 0) return QRegion();
  // Both ends of a drawn line are painted, so rows 0 to PlotHeight make PlotHeight + 1 pixels.
  QRegion r(x, 0, 1, State.PlotHeight + 1);
  r += QRect(0, y, State.PlotWidth + 1, 1);
  // With x = 100 the outline covers columns 97 to 104, and this square covers 96 to 105.
  r += QRect(x - 4, y - 4, 10, 10);  // the square, its pen's pixel beyond it included
  return r;
}

void frmViewSpectr::pctSpectr_MouseDown(Qt::MouseButton button, QPoint pos) {
  if (button != Qt::RightButton) return;
  // popup returns at once and does not wait for a choice.
  if (QMenu* menu = Action(mnuSpectr)->menu()) menu->popup(pctSpectr->mapToGlobal(pos));
}

// Outside the plot, without a spectrum or on a phase marker channel, the last position and texts
// stay as they are. The test on UnitsPerPixel also guards the division in the bound branch.
void frmViewSpectr::pctSpectr_MouseMove(double X, double Y) {
  const int mode = CursorMode();
  const std::int32_t W = State.PlotWidth, H = State.PlotHeight;
  if (mode >= 0 && ActiveIsChannel() && ChannelType(ActiveChannel) != kelvora::kTypePhaseMarker &&
      BlockSizeFFT != 0 && X > 0 && X <= W && Y > 0 && Y <= H && State.UnitsPerPixel > 0) {
    // Element 0 is a filler, so that PixelsPerLine1 to PixelsPerLine4 sit at indexes 1 to 4.
    const std::array<double, 5> pixelsPerLine{0, State.PixelsPerLine1, State.PixelsPerLine2,
                                              State.PixelsPerLine3, State.PixelsPerLine4};
    const spectr::CursorSnap snap = spectr::SnapCursor(X, W, spectr::AxisCells(), pixelsPerLine);
    // The column kept is the snapped one, not the pointer's, so the vertical line agrees with the
    // frequency shown.
    State.CursorX = kelvora::CLng(snap.x);
    // Levels are read in the channel's unit, as the amplitude axis shows them.
    const double gain = ActiveChannelGain();
    if (mode == 0) {
      // Y counts down from the top, so the level comes from H - Y. With H = 300, Y = 100, 0.5
      // units per pixel and a gain of 2 it reads 200 * 0.5 / 2 = 50.
      State.CursorY = kelvora::CLng(Y);
      State.CursorFreqText = spectr::CursorFrequencyText(snap.fLo);
      State.CursorLevelText = spectr::CursorLevelText((H - Y) * State.UnitsPerPixel / gain, false, 0.0);
    } else {
      // The bound cross-hair takes its height from the line found between the snapped frequencies,
      // not from the pointer. The row uses the amplitude before the gain is divided out, the text
      // after it: H = 300, a = 100 and 0.5 units per pixel give row 99.
      const spectr::BoundLine line = spectr::FindBoundLine(snap.fLo, snap.fHi);
      State.CursorY = kelvora::CLng(H - line.a / State.UnitsPerPixel - 1.0);
      State.CursorFreqText = spectr::CursorFrequencyText(line.f);
      State.CursorLevelText = spectr::CursorLevelText(line.a / gain, true, line.phase);
    }
    pctSpectr->Refresh();
  }
  // Runs even when the position was not updated, so the panels still follow the current mode.
  OutInfoToStatusBar();
}

// The cursor and level texts come from State, so pctSpectr_MouseMove must store them before this
// call.
void frmViewSpectr::OutInfoToStatusBar() {
  const int mode = CursorMode();
  StatusBar1->SetText(QStringLiteral("Dimension"), spectr::DimensionPanelText());
  StatusBar1->SetText(QStringLiteral("Cursor"), spectr::CursorPanelText(mode, State.CursorFreqText));
  StatusBar1->SetPanelVisible(QStringLiteral("Level"), mode >= 0);
  if (mode >= 0) StatusBar1->SetText(QStringLiteral("Level"), spectr::LevelPanelText(State.CursorLevelText));
  StatusBar1->SetText(QStringLiteral("TypeDiagram"),
                      spectr::TypeDiagramPanelText(Checked(mnuSpectrViewType, 0)));
  StatusBar1->SetText(QStringLiteral("BlockSizeFFT"), spectr::BlockSizePanelText());
  const bool slow = spectr::BlockSizeWarning();
  // The picture is set in both cases, so a mark from an earlier block size is replaced.
  StatusBar1->SetPicture(QStringLiteral("BlockSizeFFT"), slow ? WarningMark() : QPixmap());
  StatusBar1->SetToolTip(QStringLiteral("BlockSizeFFT"), spectr::BlockSizeToolTip(slow));
  StatusBar1->SetText(QStringLiteral("Scale"), spectr::ScalePanelText());
}

void frmViewSpectr::OutStatusBarParameter() {
  for (int i = kFirstProbePanel; i <= kLastPanel; ++i) {
    StatusBarParameter->SetText(QString::number(i), QString());
    // 0 means that the panel shows no probe, as slots count from 1.
    State.PanelProbe[static_cast<std::size_t>(i)] = 0;
  }
  State.ParameterLineText.clear();
  const bool harmonicNumbers = GetSetting(QStringLiteral("Config"), QStringLiteral("ProbeType"),
                                          QStringLiteral("0")) == QLatin1String("0");
  int panel = kFirstProbePanel;
  // Empty slots take no panel, so panel and slot numbers differ: with slots 1, 5 and 9 defined and
  // the first shown being 5, panels 3 and 4 hold probes 5 and 9. PanelProbe keeps this mapping for
  // the double click.
  for (int k = std::max<int>(State.FirstProbeShown, 1); k <= kProbes && panel <= kLastPanel; ++k) {
    if (!ProbeDefined(k)) continue;
    const QString key = QString::number(panel);
    const QString text = spectr::ProbePanelText(k, harmonicNumbers);
    StatusBarParameter->SetPanelVisible(key, true);
    StatusBarParameter->SetText(key, text);
    State.PanelProbe[static_cast<std::size_t>(panel)] = static_cast<std::int16_t>(k);
    State.ParameterLineText =
        State.ParameterLineText.isEmpty() ? text : State.ParameterLineText + QStringLiteral("     ") + text;
    ++panel;
  }
  for (; panel <= kLastPanel; ++panel) StatusBarParameter->SetPanelVisible(QString::number(panel), false);
}

void frmViewSpectr::StatusBar1_PanelClick(const QString& key, Qt::MouseButton button) {
  State.StatusMouseButton = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 0;
  if (key == QLatin1String("Cursor")) {
    // Off becomes free, and free or bound becomes bound.
    SetTypeCursorViewSpectr(CursorMode() < 0 ? 0 : 1);
  } else if (key == QLatin1String("TypeDiagram")) {
    SpectrViewTypeChange(Checked(mnuSpectrViewType, 0) ? 1 : 0);
  } else if (key == QLatin1String("BlockSizeFFT")) {
    if (ServicesFromAbove().ShowSetupSpectrumAnalyser) ServicesFromAbove().ShowSetupSpectrumAnalyser();
  } else if (key == QLatin1String("Scale")) {
    // Clamping first makes the step start from a valid scale: 7 becomes 3, and a right click then
    // gives 2.
    ScaleSpectr = std::clamp<std::int32_t>(ScaleSpectr, 0, 3);
    if (State.StatusMouseButton == 1 && ScaleSpectr < 3) ++ScaleSpectr;
    if (State.StatusMouseButton == 2 && ScaleSpectr >= 1) --ScaleSpectr;
    SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ScaleSpectr"), ScaleSpectr);
    OutInfoToStatusBar();
    BuildSpectr();
  }
}

void frmViewSpectr::StatusBarParameter_PanelClick(int panel) {
  if (panel < 1 || panel > kLastPanel) return;
  State.ParameterPanelClicked = static_cast<std::int16_t>(panel);
  if (panel == 1) {
    if (State.FirstProbeShown >= kProbes) return;
    // Moves on to the next defined slot. If there is none, FirstProbeShown keeps its value and the
    // same probes are shown again.
    for (int k = State.FirstProbeShown + 1; k <= kProbes; ++k)
      if (ProbeDefined(k)) {
        State.FirstProbeShown = static_cast<std::int16_t>(k);
        break;
      }
    OutStatusBarParameter();
  } else if (panel == 2) {
    if (State.FirstProbeShown < 2) return;
    for (int k = State.FirstProbeShown - 1; k >= 1; --k)
      if (ProbeDefined(k)) {
        State.FirstProbeShown = static_cast<std::int16_t>(k);
        break;
      }
    OutStatusBarParameter();
  } else {
    const QString key = QString::number(panel);
    // True while the panel is still raised, that is, when this click sinks it. The store gets 1
    // for sunken and 2 for raised.
    const bool inset = StatusBarParameter->PanelBevel(key) == KeyedStatusBar::Bevel::Raised;
    StatusBarParameter->SetPanelBevel(key,
                                      inset ? KeyedStatusBar::Bevel::Sunken : KeyedStatusBar::Bevel::Raised);
    SaveSettingLong(QStringLiteral("Spectr"), PanelSelectKey(panel), inset ? 1 : 2);
  }
}

void frmViewSpectr::StatusBarParameter_DblClick() {
  // Relies on the panel number that StatusBarParameter_PanelClick stored, and ignores the two
  // arrows.
  if (State.ParameterPanelClicked < kFirstProbePanel) return;
  ProbeSelectCol = State.PanelProbe[static_cast<std::size_t>(State.ParameterPanelClicked)];
  if (ServicesFromAbove().ShowSetupProbe) ServicesFromAbove().ShowSetupProbe();
}
