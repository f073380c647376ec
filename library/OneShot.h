// Exports: one-shot reads, module information and digital lines.
#pragma once

#include "KelvoraExport.h"
