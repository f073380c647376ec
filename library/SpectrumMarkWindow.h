// Exports: spectrum over the mark window (AccountSpectrFull).
#pragma once

#include "KelvoraExport.h"
