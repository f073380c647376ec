// The Service menu's tools: each opens its window (modeless, owned by the main window) or brings the
// open one to the front.
#pragma once

// Serves the eight Service items. Called once at start-up.
void InstallServiceCommands();

void mnuServiceDetectSensor_Click();
void mnuServiceDetectSensorIVP_Click();
void mnuServiceEvaluation_Click();
void mnuServiceLineka_Click();
void mnuServiceGenerator_Click();
void mnuServiceOtm_Click();
void mnuServicePlayerSound_Click();
void mnuServiceSoundAlarm_Click();
