// "Фильтр" (Setup > F12): the four filter frequencies of every channel (ChannelFilter: ФВЧ, ФНЧ,
// Фикс, Тунель) on the per-channel grid; modeless, one at a time.
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "settings/ChannelGridDialog.h"

// Apply stores the grid (a typed 0 stays 0), SaveFilter and the configuration, filters the record
// in memory in place (from its filtered state), runs the refresh step and marks the data changed.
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
