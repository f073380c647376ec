// Exports: phase marks and revolution resampling (Otmetchick, CutSignal, ShiftSignal).
//
// A phase-marker channel (type 3) carries one pulse per rotor revolution.
// Mark positions are frame indexes counted from 0, ascending, at most 10,000.
// CutSignal and ShiftSignal share one work buffer of the library: one call at a time.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kMaxMarks = 10000;  // capacity of the marks array
}

// Finds the phase marks of the one enabled phase-marker channel and the
// rotation speeds. Arguments, in order: signal, frames, enabled [32],
// types [32], count (out), marks (out, up to 10,000), speed per revolution
// (out, rpm), sampling rate (Hz), nominal speed (rpm), first speed (out),
// last speed (out), first percent (out), last percent (out), automatic level
// (1 = find level and polarity), level (in/out, code), polarity (in/out,
// 1 rising / -1 falling), view start, view end, selection start, selection
// end (0 = no selection), dead zone (frames skipped after a mark), minimum
// swing (codes), scan length (0 = all frames).
// Returns 0, or 1 no marker channel, 2 more than one, 3 10,000 marks reached,
// 4 no mark, 5 one mark, 6 first speed above 10,000 rpm, 7 first speed above
// ten times nominal, 8 last speed above ten times nominal, 9 swing below the
// minimum. On a non-zero code count, speeds and percents are 0.
KELVORA_API std::int32_t Otmetchick(const std::int16_t* signal, std::int32_t frames,
                                    const std::int32_t* enabled, const std::int32_t* types,
                                    std::int32_t* count, std::int32_t* marks, double* speeds,
                                    std::int32_t rate, double nominalRpm, double* firstRpm, double* lastRpm,
                                    std::int32_t* firstPercent, std::int32_t* lastPercent,
                                    std::int32_t autoLevel, std::int32_t* level, std::int32_t* polarity,
                                    std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                                    std::int32_t selectEnd, std::int32_t deadZone, std::int32_t minSwing,
                                    std::int32_t scanLength);

// Resamples every enabled channel so that the stretch from the first to the
// last mark fills frames 0..n-1. Arguments, in order: signal (in/out),
// n frames, enabled [32], mark count, marks, revolutions (out), sampling rate
// (in/out, Hz), sampling rate of the record (Hz), frequency step (out, Hz),
// rotation frequency (out, Hz), nominal speed (rpm), duration (out, s).
// Returns 0, or 1 with fewer than two marks (signal unchanged).
KELVORA_API std::int32_t CutSignal(std::int16_t* signal, std::int32_t n, const std::int32_t* enabled,
                                   std::int32_t markCount, const std::int32_t* marks,
                                   std::int32_t* revolutions, std::int32_t* rate, std::int32_t recordRate,
                                   double* freqStep, double* rotationFreq, double nominalRpm,
                                   double* duration);

// Rotates one channel (1..32) of n frames circularly by an angle (degrees,
// signed) of a revolution: positive or zero moves the signal later, negative
// earlier. Frames per revolution = n / (markCount + 1). Sets marks[0] to 0.
// Returns 0.
KELVORA_API std::int32_t ShiftSignal(std::int16_t* signal, std::int32_t n, std::int32_t channel,
                                     std::int32_t angle, std::int32_t markCount, std::int32_t* marks);
