/*
 * Registers a callback, so the channel setup dialog is launched per request.
 */
#include "acquisition/modSetupChannelsCommands.h"

#include "acquisition/frmSetupChannels.h"
#include "mainwindow/modLaunchers.h"

void InstallSetupChannelsCommands() {
  ServeSetupChannels([] { LaunchOwned<frmSetupChannels>(); });
}
