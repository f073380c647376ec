// Computations the program runs for the active channel and the record.
#pragma once

#include <cstdint>

// The spectral line spacing (StepDesc) and number of lines (SpectrLinesN) for
// a record of n frames: the per-channel rate over the shorter of the FFT
// block and the record, and half that length (rounded half to even). With no
// FFT block size set and a record longer than 0, nothing changes; a record
// of no frames changes nothing either (there is no spacing to speak of).
void AccountStepDesc(std::int32_t n);
