/*
 * Binds the three report menu commands to their click handlers through OnCommand, one handler for
 * each command.
 */
#include "reports/modReportsCommands.h"

#include "core/modCommands.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"

void InstallReportsCommands() {
  OnCommand(mnuReportMaster, mnuReportMaster_Click);
  OnCommand(mnuReportProtokol, mnuReportProtokol_Click);
  OnCommand(mnuReportPattern, mnuReportPattern_Click);
}
