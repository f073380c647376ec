// Exports: volume field (AccountVolumeField, VolumeBandLeastSeconds): a channel's peak-to-peak
// values over the spectrum's mark window, per revolution, and of three frequency bands.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kVolumeMaxRevolutions = 1000;  // per-revolution values listed at most
constexpr std::int32_t kVolumeListEntries = 1002;     // count, up to 1,000 values, the spread
// A band value that was not measured (no spectrum, or a span shorter than the band needs);
// measured values are magnitudes, never this.
constexpr std::int32_t kVolumeNoValue = -1;
}  // namespace kelvora

// Peak-to-peak values of one channel over the mark window (chosen again on this thread, as the
// spectrum's was). In: channel (1..32); sensitivities, gainCodes, types [32]; view start/end,
// selection start/end; signal array; n (the record's frames and the work arrays' length);
// spectrRe/spectrIm (n each, the spectrum's lines, only read); freqStep (Hz); lines; nominalRpm
// (not used); fftSize; markCount, marks. Out: maxValues[4] and meanValues[4] (0 the whole signal,
// 1..3 the bands 0..1, 1..30, 30..200 Hz; a runout channel uses 1 only); deviation (standard
// deviation of the per-revolution values); workRe/workIm (overwritten, left holding the spectrum);
// valueList (kVolumeListEntries: count, per-revolution values, spread).
// Values are physical units truncated toward zero, K = 1.25 / |sensitivity| / 4^gain code per code
// (a sensitivity of 0: K = 0, all values 0), magnitudes (never kVolumeNoValue). A band, scaled by
// the points the spectrum was transformed over, covers what the spectrum covers (its whole
// revolutions, or the block's first frames) through the band filter (BandFilter.h), read over the
// span less the filter's reach at either end (2.25 s for bands 1 and 2, 0.225 s for band 3); it
// is kVolumeNoValue without a spectrum or when the span is shorter than VolumeBandLeastSeconds.
// Means: band 1's over the three thirds of the part read, the others' over the revolutions inside
// it (the maximum when none is, or without marks). Frames and marks outside the record are not
// read. Only runout (0), displacement (1), velocity (14) and acceleration (15) channels write
// anything. Returns 0.
KELVORA_API std::int32_t AccountVolumeField(
    std::int32_t channel, const float* sensitivities, const std::int32_t* gainCodes,
    const std::int32_t* types, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
    std::int32_t selectEnd, const std::int16_t* signal, std::int32_t* maxValues, std::int32_t* meanValues,
    double* deviation, std::int32_t n, double* workRe, double* workIm, const double* spectrRe,
    const double* spectrIm, double freqStep, std::int32_t lines, double nominalRpm, std::int32_t fftSize,
    std::int32_t markCount, const std::int32_t* marks, double* valueList);

// The shortest span (s) over which band 1..3 has a value at `rate` frames a second per channel:
// twice the band filter's reach and one cycle of its lower edge (band 1: of 1 Hz); every longer
// span has one. 0 for a band or rate out of range.
KELVORA_API double VolumeBandLeastSeconds(std::int32_t band, std::int32_t rate);
