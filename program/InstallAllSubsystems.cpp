/*
 * Calls the install functions one after another and has no state, arguments or results of its own:
 * each subsystem does its own registering. Putting a further subsystem on this list takes both an
 * include of its header and a call in the body.
 */
#include "InstallAllSubsystems.h"

#include "acquisition/modAcquisitionCommands.h"
#include "acquisition/modSetupChannelsCommands.h"
#include "acquisition/modSetupRecCommands.h"
#include "datafiles/modDatafilesCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modSmallWindowsCommands.h"
#include "reports/modReportsCommands.h"
#include "settings/modAnalysisSettingsCommands.h"
#include "settings/modGeneralSettingsCommands.h"
#include "signalview/modSignalEditCommands.h"
#include "signalview/modSignalViewCommands.h"
#include "signalview/modSignalViewExtrasCommands.h"
#include "tools/plugins/modPluginCommands.h"
#include "tools/service/modServiceCommands.h"
#include "views/cascade/modCascadeViewCommands.h"
#include "views/orbit/modOrbitViewCommands.h"
#include "views/parameters/modParametersViewCommands.h"
#include "views/rotorform/modRotorFormCommands.h"
#include "views/spectrum/modSpectrumViewCommands.h"

void InstallAllSubsystems() {
  // The host goes in ahead of every command group, so whatever the later installers set up finds
  // it already in place. Keep this call first when the list grows.
  InstallMainWindowHost();
  InstallMainWindowCommands();
  InstallSpectrumViewCommands();
  InstallOrbitViewCommands();
  InstallCascadeViewCommands();
  InstallParametersViewCommands();
  InstallSetupRecCommands();
  InstallSetupChannelsCommands();
  InstallRotorFormCommands();
  InstallDatafilesCommands();
  InstallAcquisitionCommands();
  InstallSignalViewCommands();
  InstallSignalViewExtrasCommands();
  InstallSmallWindowsCommands();
  InstallSignalEditCommands();
  InstallAnalysisSettingsCommands();
  InstallGeneralSettingsCommands();
  InstallServiceCommands();
  InstallPluginCommands();
  InstallReportsCommands();
}
