#include "settings/modAnalysisSettingsCommands.h"

#include "core/modCommands.h"
#include "core/modServices.h"
#include "mainwindow/modLaunchers.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupProbe.h"

void mnuSetupCheckF_Click() { ShowSetupProbe(); }
void mnuSetupFiltr_Click() { LaunchOwned<frmSetupFilter>(); }

void InstallAnalysisSettingsCommands() {
  OnCommand(mnuSetupCheckF, mnuSetupCheckF_Click);
  OnCommand(mnuSetupFiltr, mnuSetupFiltr_Click);
  Upper().ShowSetupProbe = ShowSetupProbe;
}
