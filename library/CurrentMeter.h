// Exports: the current meter (Vertuschka): a propeller's one pulse per turn on a channel of type
// 12, counted with a two-threshold detector, gives the meter's speed and the flow speed.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

// For every enabled, shown channel of type 12, over frame indexes
// start..end-1 of the selection (when its start is not 0) or of the view:
// the detector arms once a code falls below `lowThreshold`; each later rise
// above `highThreshold` is an edge, and it re-arms below `lowThreshold`
// again. The first edge opens the count (an edge on frame 0 does not, as 0
// stands for "none yet"); every further edge is one pulse interval.
// intervals = pulses counted; meterRpm = 60 / ((last - first edge) / rate) *
// intervals; flowSpeed = meterRpm / 60 * slope + offset (single precision).
// No interval, or a rate of 0, gives 0 for both speeds. Other channels keep
// their entries. Returns 0.
KELVORA_API std::int32_t Vertuschka(const std::int16_t* signal, const std::int32_t* enabled,
                                    const std::int32_t* shown, const std::int32_t* types, const float* slope,
                                    const float* offset, std::int32_t rate, std::int32_t viewBegin,
                                    std::int32_t viewEnd, std::int32_t selectBegin, std::int32_t selectEnd,
                                    std::int32_t* intervals, float* meterRpm, float* flowSpeed,
                                    std::int32_t highThreshold, std::int32_t lowThreshold);
