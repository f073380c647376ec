/*
 * Fills the per-channel grid window with probe frequencies, moves its current cell to a requested
 * column, and stores the cells on Apply. Activation of the window and ShowSetupProbe both end in
 * Form_Activate, which uses up the request in ProbeSelectCol. Apply commits the grid first, then
 * SaveProbe, the configuration and the unsaved mark, and refreshes last, so what is redrawn
 * already has the new values.
 */
#include "settings/frmSetupProbe.h"

#include <QCheckBox>
#include <QEvent>
#include <exception>

#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"

namespace {
constexpr int kProbes = 64;
}

frmSetupProbe::frmSetupProbe(QWidget* owner)
    : ChannelGridDialog(owner, channelgrid::ProbeGridKind(), Sizes{4137, 600, 13800, 63},
                        QStringLiteral("ProbeType"), &SaveProbe) {
  setObjectName(QStringLiteral("frmSetupProbe"));
  setWindowTitle(QStringLiteral("Проверочные частоты"));
  chkSaveProbe = chkSave;
  chkSaveProbe->setObjectName(QStringLiteral("chkSaveProbe"));
  RegisterViewHook(ViewHook::SetupProbeReload, this, [this](int) { ChannelGridDialog::Reload(); });
  Form_Load();
}

bool frmSetupProbe::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ChannelGridDialog::event(e);
}

void frmSetupProbe::Form_Activate() {
  if (ProbeSelectCol == 0) return;
  const int col = ProbeSelectCol;
  // Cleared before the row is looked up, so a request that finds no row or names a column outside
  // 1 to 64 is dropped, not retried at the next activation.
  ProbeSelectCol = 0;
  // A channel without a row (switched off while only the switched-on
  // channels are listed) leaves the current cell where it is.
  const int row = Grid().RowOfChannel(ActiveChannel);
  if (row > 0 && col >= 1 && col <= kProbes) SetCurrentCell(row, col);
}

bool frmSetupProbe::ApplyProbe() {
  // Harmonic input needs a rotor frequency above 0; written as a negated comparison, the test
  // turns away NaN as well as 0.
  if (SelectedType() == channelgrid::InputType::Harmonic && !(FreqRotorN > 0)) return false;
  WaitPointer wait(this);
  try {
    CommitCells(ReadCells());
    SaveProbe = chkSaveProbe->isChecked();
    // Runs after CommitCells.
    if (Checked(mnuSpectrStatusBarParameter) && ViewSpectrLoaded)
      CallViewHook(ViewHook::SpectrOutStatusBarParameter);
    SaveConfigReg();
    MarkRecordUnsaved();
    AccountAllAndRefresh(1);
    return true;
  } catch (const std::exception& e) {
    MsgBox(QStringLiteral("Ошибка настройки пробных частот: ") + QString::fromUtf8(e.what()), vbCritical,
           QStringLiteral("Пробные частоты"));
    return false;
  }
}

void ShowSetupProbe() {
  frmSetupProbe* f = frmSetupProbe::Show(Host().Window());
  // Where the platform does not report the activation the selection
  // still follows; a later activation finds ProbeSelectCol at 0.
  f->Form_Activate();
}
