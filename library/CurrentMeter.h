// Exports: current meter (Vertuschka).
#pragma once

#include "KelvoraExport.h"
