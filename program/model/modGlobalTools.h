// Variables of the service tools in the data model: sensor calibration
// records and the sound file rate.
#pragma once

#include "model/modGlobalCore.h"

extern std::int32_t FreqDescWaveN;
extern QString SensorName, SensorRem;
extern std::int32_t RazbrosIOP;
extern QString SensorVibroName, SensorVibroRem;
extern std::int32_t RazbrosVibroIOP;
