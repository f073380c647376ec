// The commands of the menu "Отчет".
#pragma once

// Serves mnuReportMaster, mnuReportProtokol and mnuReportPattern.
void InstallReportsCommands();
