// "Проверочные частоты" (Setup > F11, the toolbar's "ProbeFreq", a double
// click on a probe panel of the spectrum view): up to 64 probe frequencies
// of every channel (ChannelProbeFreq) on the per-channel grid. Modeless,
// owned by the main window, one at a time.
//
// Apply stores the grid (a value of 0 or less clears the probe), the
// common-settings flag SaveProbe and the configuration, marks the data as
// changed and runs the refresh step, which fills the window again.
//
//   ProbeSelectCol = 3;
//   ShowSetupProbe();   // the active channel's row, column 3, is current
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "settings/ChannelGridDialog.h"

class frmSetupProbe : public ChannelGridDialog, public SingleForm<frmSetupProbe, &SetupProbeLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupProbe, &SetupProbeLoaded>;

 public:
  QCheckBox* chkSaveProbe = nullptr;

  // Each time the window becomes active: with ProbeSelectCol set, the
  // active channel's row in that column becomes the current cell (when the
  // channel has a row), and ProbeSelectCol goes back to 0.
  void Form_Activate();
  // "Применить" and "ОК".
  bool ApplyProbe();

 protected:
  bool event(QEvent* e) override;

 private:
  explicit frmSetupProbe(QWidget* owner);
  bool ApplyGrid() override { return ApplyProbe(); }
  void UnloadWindow() override { Unload(); }
};

// Shows the window (loaded when needed, else brought to the front) and
// selects the probe column that ProbeSelectCol names.
void ShowSetupProbe();
