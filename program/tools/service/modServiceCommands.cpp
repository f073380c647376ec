/*
 * Connects the Service menu's items to the tool windows they open: InstallServiceCommands
 * registers one handler per item, and each handler passes its window class to LaunchOwned, which
 * does the opening. No state is kept here.
 */
#include "tools/service/modServiceCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "tools/service/frmGenerator.h"
#include "tools/service/frmPlayerSound.h"
#include "tools/service/frmServiceDetectSensor.h"
#include "tools/service/frmServiceDetectSensorVibro.h"
#include "tools/service/frmServiceEvaluation.h"
#include "tools/service/frmServiceLineka.h"
#include "tools/service/frmServiceOtmetchick.h"
#include "tools/service/frmServiceSoundAlarm.h"

void mnuServiceDetectSensor_Click() { LaunchOwned<frmServiceDetectSensor>(); }
// The item says IVP and the window class Vibro; this line alone pairs them.
void mnuServiceDetectSensorIVP_Click() { LaunchOwned<frmServiceDetectSensorVibro>(); }
void mnuServiceEvaluation_Click() { LaunchOwned<frmServiceEvaluation>(); }
void mnuServiceLineka_Click() { LaunchOwned<frmServiceLineka>(); }
void mnuServiceGenerator_Click() { LaunchOwned<frmGenerator>(); }
void mnuServiceOtm_Click() { LaunchOwned<frmServiceOtmetchick>(); }
void mnuServicePlayerSound_Click() { LaunchOwned<frmPlayerSound>(); }
void mnuServiceSoundAlarm_Click() { LaunchOwned<frmServiceSoundAlarm>(); }

// An item gets its handler only through its line here, so a new tool needs both a handler above
// and a registration.
void InstallServiceCommands() {
  OnCommand(mnuServiceDetectSensor, mnuServiceDetectSensor_Click);
  OnCommand(mnuServiceDetectSensorIVP, mnuServiceDetectSensorIVP_Click);
  OnCommand(mnuServiceEvaluation, mnuServiceEvaluation_Click);
  OnCommand(mnuServiceLineka, mnuServiceLineka_Click);
  OnCommand(mnuServiceGenerator, mnuServiceGenerator_Click);
  OnCommand(mnuServiceOtm, mnuServiceOtm_Click);
  OnCommand(mnuServicePlayerSound, mnuServicePlayerSound_Click);
  OnCommand(mnuServiceSoundAlarm, mnuServiceSoundAlarm_Click);
}
