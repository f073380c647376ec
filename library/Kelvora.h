// The public interface of the Kelvora library: every export, by family.
// The program includes this header for the signatures and resolves the
// functions by name from libKelvora.so at run time.
#pragma once

#include "KelvoraExport.h"

#include "Monitoring.h"
#include "RecordToFile.h"
#include "OneShot.h"
#include "BlockReader.h"
#include "Spectrum.h"
#include "SpectrumMarkWindow.h"
#include "Filters.h"
#include "PhaseMarks.h"
#include "ChannelStatistics.h"
#include "VolumeField.h"
#include "RotorForm.h"  // FormaRotorAccount returns 9 (kRotorPoleCountUncertain), never 0, with the pole count unwritten
#include "CurrentMeter.h"
#include "DrawingData.h"
