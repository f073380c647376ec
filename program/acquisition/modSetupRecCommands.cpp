/*
 * Binds the recording setup, module information and digital lines requests to dialog launchers,
 * each dialog being launched when its command runs.
 */
#include "acquisition/modSetupRecCommands.h"

#include "acquisition/frmDigitalLines.h"
#include "acquisition/frmSetupRec.h"
#include "acquisition/frmViewInfoADC.h"
#include "acquisition/modE502.h"
#include "core/modCommands.h"
#include "core/modServices.h"
#include "mainwindow/modLaunchers.h"

void mnuSetupRecord_Click() { LaunchOwned<frmSetupRec>(); }

void mnuServiceDigitalLines_Click() { LaunchOwned<frmDigitalLines>(); }

void InstallSetupRecCommands() {
  OnCommand(mnuSetupRecord, mnuSetupRecord_Click);
  ServeHelpADC([] { LaunchOwned<frmViewInfoADC>(); });
  OnCommand(mnuServiceDigitalLines, mnuServiceDigitalLines_Click);
  // Only stored here, not called: the module probe falls back on it.
  ServicesFromAbove().DetectE502 = DetectE502;
}
