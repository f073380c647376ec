// Exports: FFT filters and signal conversion (AccountFilter, FilterSensorBienie, ConvertSignal).
#pragma once

#include "KelvoraExport.h"
