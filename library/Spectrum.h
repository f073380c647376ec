// Exports: FFT, windows and amplitude spectrum (FFT, FillBpfWindow, AccountSpectr, AccountSpectrReal,
// CopyData).
//
// Complex data travel as two separate arrays of doubles (real parts,
// imaginary parts). The amplitude spectrum starts at frequency line 1: the
// constant component is not stored.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

// In-place complex FFT of L = min(n, m) points, natural order in and out,
// kernel e^(-2*pi*i*j*k/L) for direction 1 and e^(+2*pi*i*j*k/L) for -1,
// unscaled in both directions (forward then inverse multiplies by L).
// m <= 0, n <= 0 or a direction other than 1/-1 leave the arrays unchanged;
// an L that is not a power of two is reduced to the largest power of two
// below it (the points above stay as they were). Returns 0.
KELVORA_API std::int32_t FFT(double* re, double* im, std::int32_t n, std::int32_t direction, std::int32_t m);

// The same transform over exactly n points, whatever n (a record's recorded
// frames, say): kernel and scaling as FFT's, for any n >= 1 (a power of two
// gives FFT's bits). Returns 0; -1, the arrays unchanged, for a missing
// array, n < 1, a direction other than 1/-1, or no memory for the tables.
KELVORA_API std::int32_t FFTAnyLength(double* re, double* im, std::int32_t n, std::int32_t direction);

// Multiplies every frame i = 0..frames-1 (all 32 channels) of the signal
// array by window value w(i) of the given type (1 Hann, 2 Hamming,
// 3 Blackman, 4 triangle, 5 Blackman-Harris, 6 flat top, 7 Nuttall,
// 8 Blackman-Nuttall, 9 10 % end tapers; other types change nothing). The
// product is truncated toward zero and clamped to the 16-bit code range.
// Returns 0.
KELVORA_API std::int32_t FillBpfWindow(std::int16_t* signal, std::int32_t frames, std::int32_t type);

// Single-sided amplitude spectrum in the channel's units from an FFT of a
// code record: amplitude[k-1] = K * |X[k]| for k = 1..H-1, H = min(n, m) / 2,
// K = ((m / H) * 1.25 / m) / sensitivity (m / H an integer division);
// doubled for runout (0) and vibration displacement (1) (peak to peak),
// times 0.707 for vibration velocity (14) (RMS). *maximum receives the
// largest amplitude truncated toward zero (saturated to 32 bits).
// H < 1 writes nothing and sets *maximum to 0; a sensitivity of 0 counts
// as 1 (no unit conversion), a negative one by its size (amplitudes are
// magnitudes). Returns 0.
KELVORA_API std::int32_t AccountSpectr(const double* re, const double* im, double* amplitude, std::int32_t n,
                                       float sensitivity, std::int32_t type, std::int32_t* maximum,
                                       std::int32_t m);

// The amplitude spectrum of `points` codes of channel (1..32) from frame
// `first` (frames from 1; frames outside the signal array read as 0) through
// the real-input transform: the lines CopyData, FFT (imaginary parts 0) and
// AccountSpectr with n = m = points give, amplitude[k-1] for k = 1..points/2
// - 1, and their maximum truncated toward zero, for half the work. points
// must be a power of two of at least 4; re and im are work arrays of at least
// points / 2 elements each. Anything else writes nothing and sets *maximum
// to 0. Returns 0.
KELVORA_API std::int32_t AccountSpectrReal(const std::int16_t* signal, std::int32_t first,
                                           std::int32_t points, std::int32_t channel, float sensitivity,
                                           std::int32_t type, double* re, double* im, double* amplitude,
                                           std::int32_t* maximum);
// output[k] = code of frame first + k (frames from 1) of channel (1..32),
// for k = 0..last-first. Nothing is written when last < first or the
// channel is outside 1..32; frames outside the signal array (below 1 or
// above its capacity) read as 0. Returns 0.
KELVORA_API std::int32_t CopyData(double* output, const std::int16_t* signal, std::int32_t first,
                                  std::int32_t last, std::int32_t channel);

namespace kelvora {

// Library-internal (not exported): the amplitudes of AccountSpectr.
// amplitude[j] = factor * |re[j] + i im[j]| for j < count, the one formula
// every amplitude spectrum of the library takes; returns the largest (0 for
// none, a NaN never counting).
double AmplitudeLines(const double* re, const double* im, double factor, double* amplitude,
                      std::int32_t count);
// The factor from |X[k]| to a line's amplitude in the channel's units, for
// AccountSpectr's m and H (at least 1).
double AmplitudeFactor(std::int32_t m, std::int32_t half, float sensitivity, std::int32_t type);

}  // namespace kelvora
