/*
 * Connects four menu commands to their handlers, each of which launches one dialog type through
 * LaunchOwned. The commands respond once InstallGeneralSettingsCommands has run; a further dialog
 * needs both a handler and an OnCommand line there.
 */
#include "settings/modGeneralSettingsCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "settings/frmConfig.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupVertuschka.h"

void mnuSetupObject_Click() { LaunchOwned<frmSetupObject>(); }
void mnuSetupParameters_Click() { LaunchOwned<frmSetupParameters>(); }
void mnuSetupVertuschka_Click() { LaunchOwned<frmSetupVertuschka>(); }
void mnuSetupConfigs_Click() { LaunchOwned<frmConfig>(); }

void InstallGeneralSettingsCommands() {
  OnCommand(mnuSetupObject, mnuSetupObject_Click);
  OnCommand(mnuSetupParameters, mnuSetupParameters_Click);
  OnCommand(mnuSetupVertuschka, mnuSetupVertuschka_Click);
  OnCommand(mnuSetupConfigs, mnuSetupConfigs_Click);
}
