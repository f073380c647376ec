// Exports: volume field (AccountVolumeField).
//
// Vibration parameters of one channel over the mark window (the same window
// the spectrum was taken over): peak-to-peak values per revolution and over
// the window, their mean and spread and, for vibration displacement, the
// peak-to-peak values of three frequency bands rebuilt from the spectrum.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kVolumeMaxRevolutions = 1000;  // per-revolution values listed at most
constexpr std::int32_t kVolumeListEntries = 1002;     // count, up to 1,000 values, the spread
// A band value that was not measured: no spectrum was taken (no FFT size,
// or a window too short for one), so no band could be rebuilt. Measured
// values are magnitudes (0 or more), so none ever reads as this marker.
constexpr std::int32_t kVolumeNoValue = -1;
}  // namespace kelvora

// Arguments, in order: channel (1..32); sensitivities [32]; gain codes [32];
// types [32]; view start, view end, selection start, selection end; signal
// array; maximum values [4] (out); mean values [4] (out); standard deviation
// (out); N (length of the work arrays and of the record); work real and
// imaginary parts (N each, overwritten, left holding a copy of the spectrum);
// spectrum real and imaginary parts (N each, only read); frequency step (Hz);
// number of spectral lines; nominal speed (not used); FFT size; mark count;
// marks; value list (out, kVolumeListEntries entries).
// Values are physical units truncated toward zero, K = 1.25 / |sensitivity| /
// 4^gain code per code (peak-to-peak values are magnitudes, never below 0,
// so kVolumeNoValue is no value a measurement gives); index 0 is the whole
// signal, 1..3 the bands 0..1, 1..30 and 30..200 Hz, each band scaled by the number of points the
// spectrum was transformed over; a runout channel uses index 1; bands
// without a spectrum read kVolumeNoValue. The bands cover what the
// spectrum covers (the whole revolutions the block holds). A band has a
// value over whole revolutions when it holds a line, otherwise only over a
// span holding a whole cycle of its lower edge (for the slow band its
// upper one, 1 Hz); else kVolumeNoValue. Each band is read from its Hann-weighted
// rebuild divided by the weight, toward the span's ends as far as what the
// weighting carries across the band's edges allows (the part read runs
// from the middle two thirds to all but about 3 % at either end); a band that
// swings at the ends past what the signal's steady part could leak there
// (a shock, a run-up), or that holds whole cycles, is read plain over the
// whole span; a band whose one-cycle line the part read could not hold
// whole has no value. Means: the slow band's over three stretches a third
// long from a sixth of the span on, the others' over the revolutions of the
// middle two thirds (all of them when read whole).
// A sensitivity of 0 gives K = 0 (all values 0). Frames and marks outside the record are not
// read. Only runout (0), vibration displacement (1), velocity (14) and
// acceleration (15) channels write anything. Returns 0.
KELVORA_API std::int32_t AccountVolumeField(
    std::int32_t channel, const float* sensitivities, const std::int32_t* gainCodes,
    const std::int32_t* types, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
    std::int32_t selectEnd, const std::int16_t* signal, std::int32_t* maxValues, std::int32_t* meanValues,
    double* deviation, std::int32_t n, double* workRe, double* workIm, const double* spectrRe,
    const double* spectrIm, double freqStep, std::int32_t lines, double nominalRpm, std::int32_t fftSize,
    std::int32_t markCount, const std::int32_t* marks, double* valueList);
