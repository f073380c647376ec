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
#pragma once

#include "core/modGlobalAnalysis.h"
#include "core/modGlobalCore.h"
#include "core/modGlobalReports.h"
#include "core/modGlobalSettings.h"
#include "core/modGlobalSignalView.h"
#include "core/modGlobalTools.h"
#include "core/modGlobalWindows.h"
