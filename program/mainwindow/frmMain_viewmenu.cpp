// The View menu: the bar switches, the rotor-form windows (computed
// first), the overlay and channel scanning.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "Kelvora.h"
#include "core/FormHost.h"
#include "core/KeyedStatusBar.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "compute/modAccount.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "mainwindow/modLaunchers.h"

namespace {

// The check mark is flipped first and then read back for both the bar and the store, so the two
// cannot disagree. A null bar, as when there is no main form, still has its mark switched and
// saved.
void BarSwitch(CommandId id, QWidget* bar) {
  SetChecked(id, !Checked(id));
  if (bar) bar->setVisible(Checked(id));
  SaveMark(id);
}

// The pole percentages as text, one line per form, a tab after each pole.
QString FormaRotorPercentTable() {
  // Two forms with three poles give two lines of three values, and each line ends with a tab
  // before its line break.
  QString text;
  // Both counts are limited before the loops: at most 99 forms and 199 poles are read, and a zero
  // or negative form count leaves the text empty.
  const int forms = std::clamp(FormaRotorCount, 0, 99);
  const int poles = std::clamp(FormaRotorPoles, 0, 199);
  for (int f = 1; f <= forms; ++f) {
    for (int p = 1; p <= poles; ++p) text += DoubleToText(FormaRotorPercent(f, p)) + QLatin1Char('\t');
    text += QStringLiteral("\r\n");
  }
  return text;
}

// The pointer leads to the live global, so the caller reads the current state. Every view but the
// first two gets the spectrum's flag, so only the three rotor-form views may be passed in.
const bool* FormaRotorFlag(ChildView v) {
  switch (v) {
    case ChildView::FormaRotor:
      return &ViewFormaRotorLoaded;
    case ChildView::FormaRotorDiagram:
      return &ViewFormaRotorDiagramLoaded;
    default:
      return &ViewFormaRotorSpectrLoaded;
  }
}

void LaunchFormaRotorView(ChildView which) {
  if (*FormaRotorFlag(which)) {
    OpenChildView(which);  // activates it
    return;
  }
  // Another rotor-form window open means the results are there already.
  if (!ViewFormaRotorLoaded && !ViewFormaRotorDiagramLoaded && !ViewFormaRotorSpectrLoaded) {
    // A nonzero code ends the launch with no window opened; the user gets a message only when the
    // code has a text.
    if (const std::int32_t code = AccountFormaRotor(); code != 0) {
      if (const QString reason = FormaRotorFailureText(code, false); !reason.isEmpty())
        MsgBox(reason, vbExclamation, MessageText(5));
      return;
    }
    // The table replaces the clipboard's text only when the diagram itself set off the
    // computation. Opened beside another rotor-form window, it leaves the clipboard alone.
    if (which == ChildView::FormaRotorDiagram)
      QGuiApplication::clipboard()->setText(FormaRotorPercentTable());
  }
  // OpenChildView computes nothing, so the results must be in place by now.
  OpenChildView(which);
}

}  // namespace

void mnuViewToolbarMain_Click() {
  frmMain* m = MainForm();
  BarSwitch(mnuViewToolbarMain, m ? m->ToolbarMain : nullptr);
}

void mnuViewToolbarChannels_Click() {
  frmMain* m = MainForm();
  BarSwitch(mnuViewToolbarChannels, m ? m->ToolbarChannels : nullptr);
}

void mnuViewStatusBar_Click() {
  frmMain* m = MainForm();
  BarSwitch(mnuViewStatusBar, m ? m->StatusBar : nullptr);
}

void mnuViewFormaRotor_Click() { LaunchFormaRotorView(ChildView::FormaRotor); }
void mnuViewFormaRotorDiagram_Click() { LaunchFormaRotorView(ChildView::FormaRotorDiagram); }
void mnuViewFormaRotorSpectr_Click() { LaunchFormaRotorView(ChildView::FormaRotorSpectr); }

void mnuViewImposition_Click() {
  SetChecked(mnuViewImposition, !Checked(mnuViewImposition));
  Imposition = Checked(mnuViewImposition);
  SaveMark(mnuViewImposition);
  const std::int32_t a = ActiveChannel;
  // Stores one channel's state under its own key, for example "Active7" for channel 7.
  auto saveActive = [](int n) {
    SaveSetting(QStringLiteral("Channel"), QStringLiteral("Active") + QString::number(n),
                LongToText(ChannelActive(n)));
  };
  // Switching the overlay off clears all 32 channels, and the step after the loop sets the active
  // one again: with channel 5 active, only 5 stays on. Switching it on skips the loop, so the
  // channels already shown remain.
  if (!Imposition)
    for (int i = 1; i <= 32; ++i) {
      ChannelActive(i) = 0;
      saveActive(i);
      SetChecked(mnuViewChannel, false, i);
    }
  // An active channel outside 1 to 32 would index past the channels, so then none is marked.
  if (a >= 1 && a <= 32) {
    ChannelActive(a) = 1;
    saveActive(a);
    SetChecked(mnuViewChannel, true, a);
  }
  RefreshToolbarChannels();
  AccountAllAndRefresh(1);
  if (Imposition) {
    // The slot is tested because calling an empty std::function throws.
    if (Checked(mnuSignalViewColorProperty) && ShowColorProperty) ShowColorProperty();
  } else {
    formhost::UnloadByFlag(&ViewColorPropertyLoaded);
  }
  FollowImpositionInColorProperty();
}

void mnuViewScan_Click() {
  // The overlay is ended before the scan mark flips, whichever way the scan is about to switch.
  if (Checked(mnuViewImposition)) {
    SetChecked(mnuViewImposition, false);
    Imposition = false;
    SaveMark(mnuViewImposition);
    // The channel legend goes with the overlay, as the overlay's own switch takes it.
    formhost::UnloadByFlag(&ViewColorPropertyLoaded);
    FollowImpositionInColorProperty();
  }
  SetChecked(mnuViewScan, !Checked(mnuViewScan));
  ViewScan = Checked(mnuViewScan);
  SaveMark(mnuViewScan);
  if (frmMain* m = MainForm()) {
    // A zero interval would make the timer fire on every pass of the event loop, so it runs only
    // for a positive ScanTime. Otherwise the scan mark stays set with the timer stopped.
    if (ViewScan && ScanTime > 0)
      m->TimerScan->start(ScanTime);
    else
      m->TimerScan->stop();
  }
}

void InstallViewMenuCommands() {
  OnCommandProc(mnuViewToolbarMain, mnuViewToolbarMain_Click);
  OnCommandProc(mnuViewToolbarChannels, mnuViewToolbarChannels_Click);
  OnCommandProc(mnuViewStatusBar, mnuViewStatusBar_Click);
  OnCommandProc(mnuViewImposition, mnuViewImposition_Click);
  OnCommandProc(mnuViewScan, mnuViewScan_Click);
}
