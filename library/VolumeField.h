// Exports: volume field (AccountVolumeField).
#pragma once

#include "KelvoraExport.h"
