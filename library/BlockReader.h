// Exports: data-file block reader (ReadSolidBlock).
#pragma once

#include "KelvoraExport.h"
