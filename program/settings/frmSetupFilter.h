// "Фильтр" (Setup > F12, the toolbar's "Filtr"): four filter frequencies of
// every channel (ChannelFilter: high-pass "ФВЧ", low-pass "ФНЧ", notch
// "Фикс", band "Тунель") on the per-channel grid. Modeless, owned by the
// main window, one at a time.
//
// Apply stores the grid (a typed 0 stays 0), asks whether the phase marker
// is to be filtered, stores SaveFilter and the configuration, filters the
// record in memory in place (again from its already filtered state on
// every Apply), runs the refresh step, which fills the window again, and
// marks the data as changed. "?" shows the help text.
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "settings/ChannelGridDialog.h"

class frmSetupFilter : public ChannelGridDialog, public SingleForm<frmSetupFilter, &SetupFilterLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupFilter, &SetupFilterLoaded>;

 public:
  QCheckBox* chkSaveFilter = nullptr;
  QPushButton* cmdHelp = nullptr;  // "?"

  void cmdHelp_Click();
  // "Применить" and "ОК".
  bool ApplyFilter();

  // The help text: twelve paragraphs, each followed by two line breaks.
  static QString FilterHelpText();

 private:
  explicit frmSetupFilter(QWidget* owner);
  bool ApplyGrid() override { return ApplyFilter(); }
  void UnloadWindow() override { Unload(); }
  void PlaceExtraControls() override;
  void BeforeOutData() override;
  void AfterOutData() override;
};
