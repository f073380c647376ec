#include "settings/modGeneralSettingsCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "settings/frmSetupParameters.h"

void mnuSetupParameters_Click() { LaunchOwned<frmSetupParameters>(); }

void InstallGeneralSettingsCommands() { OnCommand(mnuSetupParameters, mnuSetupParameters_Click); }
