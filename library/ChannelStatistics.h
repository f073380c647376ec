// Exports: channel statistics (AccountChannelConnect, ControlClearance, AccountSignalMax,
// AccountCodeRunExtremes, AccountSignalMaxOfExtremes, AccountSignalValue, AccountProbe): the sensor
// checks, per-channel deviations, one channel's physical statistics, the probe amplitudes.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kProbesPerChannel = 64;  // probe frequencies per channel
constexpr std::int32_t kProbeEntries = 65;      // entry 0 rotation frequency, 1..64 the probes
// An amplitude that was not measured: no line of the spectrum lies as low
// as the rotation frequency (not one revolution was transformed).
constexpr float kProbeNoValue = -1.0f;
}  // namespace kelvora

// Sensor-disconnection check over frames 2..frames (the first frame is not
// examined). For every enabled channel, disconnected = 1 when all those codes
// are -8000 or lower, else 0. A switched-off channel gets 0. With fewer than
// two frames there is no code to contradict it: every enabled channel is
// marked. Returns 1 when any channel was marked, else 0.
KELVORA_API std::int32_t AccountChannelConnect(std::int32_t frames, const std::int16_t* signal,
                                               const std::int32_t* enabled, std::int32_t* disconnected);

// Overload and gap check of the whole record (frames 1..frames). Returns 1
// when an enabled channel other than a phase marker holds a code above 7999.
// For an enabled runout channel, with hi/lo its largest/smallest code in mV
// (truncated): when hi > 4500, gapHigh = 1 if hi < 10000 else 0; when
// lo < 500, gapLow = 1 if lo > 0 else 0; otherwise the entries keep their
// values. Switched-off channels get 0 in both tables. frames < 1 examines
// nothing and returns 0.
KELVORA_API std::int32_t ControlClearance(std::int32_t frames, const std::int16_t* signal,
                                          const std::int32_t* enabled, const std::int32_t* types,
                                          std::int32_t* gapHigh, std::int32_t* gapLow);

// Over frames first..last (counted from 1) of every enabled channel with zero
// code z: maxDeviation = largest |code - z| (codes), mean = mean code (not
// less z), last = code of frame `last` minus z. Other channels keep their
// entries. An empty range (last < first after clipping to the record's
// capacity) gives 0 in all three outputs of the enabled channels. Returns 0.
KELVORA_API std::int32_t AccountSignalMax(const std::int16_t* signal, std::int32_t first, std::int32_t last,
                                          std::int32_t* maxDeviation, const std::int32_t* enabled,
                                          const std::int32_t* zeroCodes, float* mean,
                                          std::int32_t* lastValue);

// AccountSignalMax's parts gathered from a record in its file's channel-major layout, a stretch
// at a time: over `codes` (at least 1) little-endian codes of each of `runCount` runs,
// run k at runs + k * stride bytes holding the codes of channel
// runChannels[k] (1..32): that channel's largest and smallest code and the
// sum of its codes into entry channel - 1 of largest, smallest and sums.
// A run of another channel number, and the other entries, are left as they
// are. Returns 0.
KELVORA_API std::int32_t AccountCodeRunExtremes(const std::uint8_t* runs, std::int32_t codes,
                                                std::int32_t runCount, std::int64_t stride,
                                                const std::int32_t* runChannels, std::int16_t* largest,
                                                std::int16_t* smallest, std::int64_t* sums);

// AccountSignalMax's values over frames 1..frames (at most the record's
// capacity) from `stretches` sets of 32 entries of largest and smallest
// codes and sums (set s at entry 32 * s, each set over its own frames, the
// sets together over frames 1..frames, as AccountCodeRunExtremes gives
// them) and the 32 codes of frame `frames`. Only the enabled channels'
// entries are read and written; frames < 1 gives 0 in their outputs, as an
// empty range does. Returns 0.
KELVORA_API std::int32_t AccountSignalMaxOfExtremes(std::int32_t frames, std::int32_t stretches,
                                                    const std::int16_t* largest, const std::int16_t* smallest,
                                                    const std::int64_t* sums, const std::int16_t* lastFrame,
                                                    std::int32_t* maxDeviation, const std::int32_t* enabled,
                                                    const std::int32_t* zeroCodes, float* mean,
                                                    std::int32_t* lastValue);

// Physical maximum, minimum, mean and RMS of one channel (1..32) over the
// frames AnalysisFramesOf gives for the view and the selection, the
// spectrum's frames (counted from 1, selection start 0 = none). The RMS
// is the physical value of sqrt(mean of (code - zero code)^2), the zero in mV
// subtracted from it like from any value, over the sensitivity's magnitude
// (a size, whatever the sensor's sense). Maximum >= minimum always (swapped
// for a negative sensitivity). A window whose end lies before its start is
// taken as its first frame alone. A sensitivity of 0 counts as 1 (mV per
// unit); a channel outside 1..32 writes nothing. Returns 0.
KELVORA_API std::int32_t AccountSignalValue(const std::int16_t* signal, std::int32_t channel,
                                            std::int32_t viewBegin, std::int32_t viewEnd,
                                            std::int32_t selectBegin, std::int32_t selectEnd,
                                            const float* sensitivities, const float* zeros,
                                            const std::int32_t* gainCodes, const std::int32_t* zeroCodes,
                                            float* maximum, float* minimum, double* mean, double* rms);

// Spectrum amplitudes and phases of channel (1..32) at the rotation frequency (entry 0) and its 64
// probe frequencies (entries 1..64), for runout, displacement, velocity and acceleration channels
// only. Each is the largest amplitude within half the rotation frequency of a line: for the
// rotation, the line of `revolutions` (as AccountSpectrFull gave it with a spectrum over whole
// revolutions from mark to mark; else -1: the rated frequency's line); for a probe, the line
// nearest it (none below the first line). Its phase (whole degrees 0..359, the lag phi of
// cos(wt - phi)) and, for a probe, the frequency found are set only when that amplitude exceeds
// 1.0. Amplitudes are divided by 4^gain code at the end. A rotation frequency below the first
// line (over marks: not one whole revolution) reads kProbeNoValue, phase 0, and, when positive,
// so do the probes. A frequency step that is not positive finds nothing; a channel outside 1..32
// only clears amplitudes and phases. Returns 0.
KELVORA_API std::int32_t AccountProbe(std::int32_t channel, std::int32_t lines, float* amplitudes,
                                      std::int32_t* phases, const float* probeFreqs, float* freqsFound,
                                      const std::int32_t* types, const std::int32_t* gainCodes,
                                      double rotationFreq, double freqStep, const double* spectrum,
                                      const double* re, const double* im, std::int32_t revolutions);
