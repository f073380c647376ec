// Exports: frequency-domain filters and conversions of the signal array (AccountFilter,
// FilterSensorBienie, ConvertSignal). A channel's codes are transformed, its lines changed and the
// inverse replaces the codes (truncated toward zero, clamped to 16 bits). Frames count from 0; the
// work arrays re and im hold at least n doubles each and are overwritten. The transform runs over
// windows of the largest power of two within the record and the limit, the last one ending at the
// record's last frame, so every frame is filtered.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

// Applies each enabled channel's four filter values (filters[4 * k .. 4 * k + 3]
// for channel k + 1, Hz, -1 = not used): lower cut, upper cut, notch centre
// (+-5 %), single line (keeps only that line and the constant line; when set
// the other three are ignored). n = frames, rate = per-channel sampling rate
// (Hz), m = FFT length limit passed to FFT. Returns 0.
KELVORA_API std::int32_t AccountFilter(const std::int32_t* enabled, const float* filters, double* re,
                                       double* im, std::int16_t* signal, std::int32_t n, std::int32_t rate,
                                       std::int32_t m);

// Keeps only 0..20 Hz of every enabled runout channel (type 0).
// Argument order: enabled [32], types [32], n frames, work re, work im,
// signal array, per-channel sampling rate (Hz, above 20). Returns 0.
KELVORA_API std::int32_t FilterSensorBienie(const std::int32_t* enabled, const std::int32_t* types,
                                            std::int32_t n, double* re, double* im, std::int16_t* signal,
                                            std::int32_t rate);

// Integrates or differentiates one channel (1..32) in the frequency domain,
// w = 2 pi f / 1000 for a component of f Hz: mode 1 integrates once
// (divides by i w), -1 differentiates once (times i w), 2 differentiates
// twice (times -w^2), -2 integrates twice (divides by -w^2). The constant
// component stays; any other mode changes nothing but the truncation.
// n = frames, rate = per-channel sampling rate (Hz). Returns 0.
KELVORA_API std::int32_t ConvertSignal(std::int32_t channel, std::int32_t n, std::int16_t* signal, double* re,
                                       double* im, std::int32_t rate, std::int32_t mode);
