#include "settings/modGeneralSettingsCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "settings/frmConfig.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"

void mnuSetupObject_Click() { LaunchOwned<frmSetupObject>(); }
void mnuSetupParameters_Click() { LaunchOwned<frmSetupParameters>(); }
void mnuSetupConfigs_Click() { LaunchOwned<frmConfig>(); }

void InstallGeneralSettingsCommands() {
  OnCommand(mnuSetupObject, mnuSetupObject_Click);
  OnCommand(mnuSetupParameters, mnuSetupParameters_Click);
  OnCommand(mnuSetupConfigs, mnuSetupConfigs_Click);
}
