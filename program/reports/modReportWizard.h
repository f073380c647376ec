// The pieces of the report wizard that its step windows and its driver
// (modReportMaster) share: the parameters offered per channel type, the
// summary of the wizard record, and the unsaved-data question asked once
// per run.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The parameter names offered for a channel type, in protocol order
// (none for the types without parameters).
QStringList ReportParameterNames(std::int32_t type);

// The summary of step 5 (CR LF lines, parameter names ended by TAB).
QString ReportSummaryText();

// The unsaved-data question before the wizard first replaces the record in
// memory: asked once per run; false when the user keeps the data.
bool ReportMayReplaceData();
// A new run: the next ReportMayReplaceData asks again.
void ResetReportMayReplaceData();
