// Exports: rotor form (FormaRotorAccount).
#pragma once

#include "KelvoraExport.h"
