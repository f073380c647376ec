/*
 * Connects four menu commands to the dialogs they open and fills two entries of the shared
 * services table with the same show functions. Code that knows just the table can thus open those
 * two dialogs without including their headers. InstallAnalysisSettingsCommands has to run before
 * either route works.
 */
#include "settings/modAnalysisSettingsCommands.h"

#include "core/modCommands.h"
#include "core/modServices.h"
#include "mainwindow/modLaunchers.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupOtmetchick.h"
#include "settings/frmSetupProbe.h"
#include "settings/frmSetupSpectrumAnalyser.h"

void mnuSetupOtmetchick_Click() { LaunchOwned<frmSetupOtmetchick>(); }
void mnuSetupCheckF_Click() { ShowSetupProbe(); }
void mnuSetupFiltr_Click() { LaunchOwned<frmSetupFilter>(); }
void mnuSetupSpectrumAnalyser_Click() { ShowSetupSpectrumAnalyser(); }

void InstallAnalysisSettingsCommands() {
  OnCommand(mnuSetupOtmetchick, mnuSetupOtmetchick_Click);
  OnCommand(mnuSetupCheckF, mnuSetupCheckF_Click);
  OnCommand(mnuSetupFiltr, mnuSetupFiltr_Click);
  OnCommand(mnuSetupSpectrumAnalyser, mnuSetupSpectrumAnalyser_Click);
  ServicesFromAbove().ShowSetupProbe = ShowSetupProbe;
  ServicesFromAbove().ShowSetupSpectrumAnalyser = ShowSetupSpectrumAnalyser;
}
