// Exports: volume field (AccountVolumeField, VolumeBandLeastSeconds).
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
// A band value that was not measured: no spectrum was taken, or the span
// is shorter than the band needs (VolumeBandLeastSeconds). Measured values
// are magnitudes (0 or more), so none ever reads as this marker.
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
// spectrum was transformed over; a runout channel uses index 1. The bands
// cover what the spectrum covers (the whole revolutions the block holds,
// or its first frames). A band is the span's lines times a fixed response
// (BandFilter.h: edges 1, 30 and 200 Hz, each falling from 1 to 0 over
// 0.6, 6 and 20 Hz centred on it, within 1.2 % of 1 inside the band and
// of 0 outside it beyond those transitions) rebuilt and read over the span
// less its filter's reach at either end (2.25 s for bands 1 and 2, 0.225 s
// for band 3), where it is the filter of the span's own frames: a steady
// component's peak-to-peak there. A band has a value when the part read
// holds a whole cycle of its lower edge (band 1: of 1 Hz), a rule of the
// span's length alone (VolumeBandLeastSeconds); else kVolumeNoValue, as
// without a spectrum. Means: band 1's over the three thirds of the part
// read, the others' over the revolutions inside it (the maximum when none
// is, or without marks).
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

// The shortest span (seconds: frames over the rate) over which band 1..3
// has a value at `rate` frames a second per channel: twice the band
// filter's reach and one cycle of its lower edge (band 1: of 1 Hz). Every
// longer span has one. 0 for a band or rate out of range.
KELVORA_API double VolumeBandLeastSeconds(std::int32_t band, std::int32_t rate);
