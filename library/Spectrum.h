// Exports: FFT, windows and amplitude spectrum (FFT, FillBpfWindow, AccountSpectr, CopyData).
#pragma once

#include "KelvoraExport.h"
