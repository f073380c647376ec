#include "reports/modReportsCommands.h"

#include "core/modCommands.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"

void InstallReportsCommands() { OnCommand(mnuReportProtokol, mnuReportProtokol_Click); }
