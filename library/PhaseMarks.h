// Exports: phase marks and revolution resampling (Otmetchick, CutSignal, ShiftSignal).
#pragma once

#include "KelvoraExport.h"
