// Отчет > "Мастер протокола": the five step windows choose the folder, the
// files, the channels and each channel's parameters (the wizard record of
// the data model); "OK" in the summary writes the protocol, one row per
// file and one column per parameter, as Report.xlsx in the folder.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "reports/modReportWizard.h"

namespace workbook {
struct CellValue;
}
struct ChannelResults;

void mnuReportMaster_Click();

// The value of one parameter from a channel's results over the record in
// memory; an empty value for an unknown name.
workbook::CellValue ReportParameterValue(const QString& name, const ChannelResults& r);

// Writes the protocol of the wizard record (the last part of the command).
void GenerateWizardProtocol();
