// Exports: volume field (AccountVolumeField, VolumeBandLeastSeconds): a channel's peak-to-peak
// values over the spectrum's mark window, per revolution, and of three frequency bands.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kVolumeMaxRevolutions = 1000;  // per-revolution values listed at most
constexpr std::int32_t kVolumeListEntries = 1002;     // count, up to 1,000 values, the spread
// A band value that was not measured (no spectrum, or a record shorter than the band needs);
// measured values are magnitudes, never this.
constexpr std::int32_t kVolumeNoValue = -1;
// A band value the record cannot give: two of its components closer than the record's resolution
// lie on either side of one of the band's edges, so how they split between the bands is unknown.
constexpr std::int32_t kVolumeUnresolved = -2;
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
// (a sensitivity of 0: K = 0, all values 0), magnitudes (never kVolumeNoValue). A band is its
// component's peak-to-peak over every frame of the view (or of the selection's part in it), the
// record around the view its filter's context (BandRecord.h: the rotation-locked lines split at the
// edges, the rest through the band filter, extended beyond the record's ends by prediction); the
// record's bands are made once and read again for another view. A band is kVolumeNoValue without a
// spectrum, without a frame of the record in view, or over a record shorter than
// VolumeBandLeastSeconds; kVolumeUnresolved where it rests on what the record cannot resolve. Means: band 1's over the three thirds of the frames read, the others'
// over the mark window's revolutions (the maximum over one revolution or without marks). Only
// runout (0), displacement (1), velocity (14) and acceleration (15) channels write anything.
// Returns 0.
KELVORA_API std::int32_t AccountVolumeField(
    std::int32_t channel, const float* sensitivities, const std::int32_t* gainCodes,
    const std::int32_t* types, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
    std::int32_t selectEnd, const std::int16_t* signal, std::int32_t* maxValues, std::int32_t* meanValues,
    double* deviation, std::int32_t n, double* workRe, double* workIm, const double* spectrRe,
    const double* spectrIm, double freqStep, std::int32_t lines, double nominalRpm, std::int32_t fftSize,
    std::int32_t markCount, const std::int32_t* marks, double* valueList);

// The shortest record (s) over which band 1..3 has a value at `rate` frames a second per channel:
// one cycle of its lower edge (band 1: of 1 Hz); every longer record has one over every view.
// 0 for a band or rate out of range.
KELVORA_API double VolumeBandLeastSeconds(std::int32_t band, std::int32_t rate);

// Bytes the volume field keeps for the channels' record bands (the bands of one record, each
// channel's made at its first read and given back when another record is read). A test aid.
KELVORA_API std::int64_t VolumeBandBytesKept();

// Gives back the rooms the making of the record bands keeps between channels, those every thread
// used (they are also given back with the record), the calling thread's work arrays of the
// transforms (spectra included) and the transforms' kept plans but the last one, the library
// crew's threads with theirs (unless an acquisition
// holds them or another caller's work is under way), and the allocator's free blocks to the
// system. For the end of a run of channels. Returns 0.
KELVORA_API std::int32_t VolumeBandRoomsGiveBack();

// Whether the volume field holds the record bands of channel (1..32) of `signal` (`frames` frames
// at `rate` Hz a channel, with its marks): a read of them then makes nothing (a pass over the
// channel's codes; nothing is made). 1 or 0.
KELVORA_API std::int32_t VolumeBandsHeld(const std::int16_t* signal, std::int32_t channel, std::int32_t frames,
                                         double rate, std::int32_t markCount, const std::int32_t* marks);

// Test aids. The rooms of the bands' making kept now (lent or shelved, every kind counted).
KELVORA_API std::int64_t VolumeBandRoomsKept();
// With `on`, the bands made from then on carry a digest of their points' bits; the digest of
// channel (1..32)'s record bands as the store holds them (made now when it holds none), 0 without
// bands or with digests off.
KELVORA_API std::uint64_t VolumeBandsDigest(std::int32_t on, const std::int16_t* signal, std::int32_t channel,
                                            std::int32_t frames, double rate, std::int32_t markCount,
                                            const std::int32_t* marks);
// The library's crew runs with `threads` threads beside the caller from its next work on (a
// negative count: as many as it takes by itself). Returns 0.
KELVORA_API std::int32_t ShareCrewThreadsSet(std::int32_t threads);
