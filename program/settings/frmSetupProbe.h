// "Проверочные частоты" (Setup > F11): up to 64 probe frequencies of every channel
// (ChannelProbeFreq) on the per-channel grid; modeless, one at a time.
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "settings/ChannelGridDialog.h"

// Apply stores the grid (0 or less clears a probe), SaveProbe and the configuration, marks the data
// changed and refreshes. ProbeSelectCol names the column made current at opening.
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
