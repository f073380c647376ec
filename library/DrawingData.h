// Exports: drawing data (AccountDataBuildSignal, AccountDataBuildSpectr).
#pragma once

#include "KelvoraExport.h"
