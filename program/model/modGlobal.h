// The program's global data model, the umbrella over its parts. A file that
// needs only some of it includes the part it needs:
//   modGlobalCore.h        signal buffer, channel table, measurement object,
//                          recording settings, view range, data file, hand-over
//                          variables and the procedures on them
//   modGlobalWindows.h     window-open flags
//   modGlobalAnalysis.h    analysis results
//   modGlobalSettings.h    display and behaviour settings, colours
//   modGlobalSignalView.h  signal view: read-outs, remarks, markers
//   modGlobalReports.h     report wizard
//   modGlobalTools.h       service tools
//   RecordWritePath.h      what every writer of the record runs after it
//                          wrote; the record's identity and revision
#pragma once

#include "model/modGlobalAnalysis.h"
#include "model/modGlobalCore.h"
#include "model/modGlobalReports.h"
#include "model/modGlobalSettings.h"
#include "model/modGlobalSignalView.h"
#include "model/modGlobalTools.h"
#include "model/modGlobalWindows.h"
#include "model/RecordWritePath.h"
