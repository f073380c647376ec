// Opening the other subsystems' windows from the menus: the child views and the launchers with a
// step of their own (channel setup, the module probe before "Информация АЦП" and "О программе").
#include <QMdiArea>
#include <QMdiSubWindow>
#include <array>

#include "Kelvora.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modServices.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "mainwindow/modLaunchers.h"
#include "core/RecordHold.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"

// These hold no function until one is assigned, and calling an empty std::function throws
// std::bad_function_call, so test them before use.
std::function<void()> ShowColorProperty;
std::function<void()> ShowEditDateTime;
std::function<std::optional<double>(QWidget* owner, double moment)> EditMomentModal;

namespace {

// The table is a local static, built at the first call, so a view can register at any time, even
// during the start-up of another file's globals. ChildView::Count is its size and never a valid
// index.
std::array<std::function<QWidget*()>, static_cast<std::size_t>(ChildView::Count)>& ChildViews() {
  static std::array<std::function<QWidget*()>, static_cast<std::size_t>(ChildView::Count)> v;
  return v;
}

std::function<void()> g_setupChannels, g_helpADC, g_helpAbout;

// The E14-140's revision: 0 when the module answered (its serial number is
// then in ModuleSerialBytes), else the library's result code (or -1 without
// the library).
std::int32_t ProbeE14() {
  // The function is looked up by name at run time, with decltype keeping the pointer's signature
  // in step with the declaration. A null result means it is not available and gives -1.
  auto* read = KelvoraExport<decltype(ReadRevisionADC)>("ReadRevisionADC");
  if (!read) return -1;
  char revision[2] = {0, 0};
  char serial[17] = {};
  const std::int32_t rc = read(revision, serial);
  // The serial number is copied only on success, so a failed probe leaves the bytes of an earlier
  // one in place.
  if (rc == 0)
    for (int i = 0; i <= 16; ++i) ModuleSerialBytes(i) = static_cast<std::uint8_t>(serial[i]);
  return rc;
}

void WarnNoModule() { MsgBox(MessageText(1), vbExclamation, MessageText(5)); }

}  // namespace

void ActivateWindow(QWidget* window) {
  if (!window) return;
  if (frmMain* m = MainForm())
    if (QMdiSubWindow* sub = m->SubWindowOf(window)) {
      // The frame is shown before its content: in Qt a child of a hidden parent stays invisible
      // even after show(). A window with no frame in the main window is raised as a top-level one
      // below.
      if (sub->isHidden()) sub->show();
      window->show();
      m->mdiArea->setActiveSubWindow(sub);
      return;
    }
  window->show();
  window->raise();
  window->activateWindow();
}

void ServeChildView(ChildView view, std::function<QWidget*()> show) {
  // Count would index one past the end of the table, so it is refused before the store.
  if (view == ChildView::Count) return;
  // Registering a view again replaces its function. The commands connected below do not capture it
  // but look it up at each click through OpenChildView, or have a click procedure of their own, as
  // the rotor views do.
  ChildViews()[static_cast<std::size_t>(view)] = std::move(show);
  switch (view) {
    case ChildView::Signal:
      OnCommand(mnuViewSignal, [] { OpenChildView(ChildView::Signal); });
      break;
    case ChildView::Spectr:
      OnCommand(mnuViewSpectr, [] { OpenChildView(ChildView::Spectr); });
      break;
    case ChildView::Spectrum:
      OnCommand(mnuViewSpectrum, [] { OpenChildView(ChildView::Spectrum); });
      break;
    case ChildView::Traectoria:
      OnCommand(mnuViewTraectoia, [] { OpenChildView(ChildView::Traectoria); });
      break;
    case ChildView::FormaRotor:
      OnCommand(mnuViewFormaRotor, mnuViewFormaRotor_Click);
      break;
    case ChildView::FormaRotorDiagram:
      OnCommand(mnuViewFormaRotorDiagram, mnuViewFormaRotorDiagram_Click);
      break;
    case ChildView::FormaRotorSpectr:
      OnCommand(mnuViewFormaRotorSpectr, mnuViewFormaRotorSpectr_Click);
      break;
    case ChildView::Parameters:
      OnCommand(mnuViewParameters, [] { OpenChildView(ChildView::Parameters); });
      break;
    case ChildView::Table:
      OnCommand(mnuViewTable, [] { OpenChildView(ChildView::Table); });
      break;
    case ChildView::PluginAF:
      OnCommand(mnuPluginAF, [] { OpenChildView(ChildView::PluginAF); });
      break;
    case ChildView::Count:
      break;
  }
}

bool ChildViewServed(ChildView view) {
  return view != ChildView::Count && static_cast<bool>(ChildViews()[static_cast<std::size_t>(view)]);
}

QWidget* OpenChildView(ChildView view) {
  // An unregistered view gives nullptr rather than a call of an empty function, so callers must be
  // ready for null.
  if (!ChildViewServed(view)) return nullptr;
  return ChildViews()[static_cast<std::size_t>(view)]();
}

void ServeSetupChannels(std::function<void()> show) {
  g_setupChannels = std::move(show);
  OnCommand(mnuSetupChannels, mnuSetupChannels_Click);
}

void mnuSetupChannels_Click() {
  if (g_setupChannels) g_setupChannels();
  // Once the setup function returns, the active channel may be off. The first channel that is on
  // then takes over; if none is on, ActiveChannel stays as it was.
  if (ActiveChannel >= 1 && ActiveChannel <= 32 && ChannelOn(ActiveChannel) != 0) return;
  for (int i = 1; i <= 32; ++i)
    if (ChannelOn(i) == 1) {
      SelectActiveChannel(i);
      return;
    }
}

void ServeHelpADC(std::function<void()> show) {
  g_helpADC = std::move(show);
  OnCommand(mnuHelpADC, mnuHelpADC_Click);
}

void mnuHelpADC_Click() {
  // Asked before the probe, so that a refusal ends the command without touching the module.
  if (RefuseModuleConnection(QStringLiteral("Информация АЦП"))) return;
  std::int32_t rc = ProbeE14();
  if (rc == 0) {
    ADCName = QStringLiteral("E14");
  } else {
    // Reached only when the E14 did not answer. The E502 detector's result then replaces the code,
    // and 0 again means found; without a detector the E14's code stands.
    rc = ServicesFromAbove().DetectE502 ? ServicesFromAbove().DetectE502() : rc;
  }
  // With ReminderDetectADC off, a module that was not found neither warns nor stops the window
  // from opening.
  if (rc != 0 && ReminderDetectADC) {
    WarnNoModule();
    return;
  }
  if (g_helpADC) g_helpADC();
}

void ServeHelpAbout(std::function<void()> show) {
  g_helpAbout = std::move(show);
  OnCommand(mnuHelpAbout, mnuHelpAbout_Click);
}

// The order of the conditions matters: the probe runs only when the connection is not refused.
// Unlike mnuHelpADC_Click, a missing module brings at most a warning, and the box opens after it.
void mnuHelpAbout_Click() {
  // While a measurement holds the module its start has found it: the box
  // shows what that found, with no connection of its own.
  if (!RefuseModuleConnection(QString()) && ProbeE14() != 0 && ReminderDetectADC) WarnNoModule();
  if (g_helpAbout) g_helpAbout();
}
