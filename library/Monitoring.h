// Exports: monitoring acquisition (StartPotok, StopPotok, CopySignalData).
#pragma once

#include "KelvoraExport.h"
