// Variables of the reports in the data model: the wizard's folder, files,
// channels and parameter choices.
#pragma once

#include "model/modGlobalCore.h"

extern QString ReportPath;
extern VbArray<QString, 0, 100> ReportFiles;
extern std::int32_t ReportFilesN;
extern VbArray<QString, 0, 31> ReportChannels;
extern std::int32_t ReportChannelsN;
extern std::int32_t ReportChannelIndex;
extern VbArray2<QString, 0, 31, 0, 10> ReportParameters;
extern bool ReportNext;
extern bool ReportPrevious;
