// Exports: channel statistics (AccountChannelConnect, AccountSignalMax, AccountSignalValue, ControlClearance, AccountProbe).
#pragma once

#include "KelvoraExport.h"
