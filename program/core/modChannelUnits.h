// A channel's codes in its physical unit, by the program's one rule:
// ((code − zero code) × 1.25 / 4^range − ChannelZero) / ChannelKu, a
// ChannelKu of 0 counting as 1 mV per unit.
//
// The begin point ChannelKS of a runout channel is a code of the ±10 V
// range (the gap calibration reads the inputs there): ChannelKS × 1.25 mV
// is the sensor's voltage at the reference gap, the same on every input
// range. A record on range r holds 4^r times the codes of range 0, so its
// codes are brought to range 0 (divided by 4^r) before the begin point is
// taken off.
#pragma once

#include <cstdint>

// ChannelKu as a divisor: 1 when it is 0 (or the channel is outside 1..32).
double ChannelKoef(std::int32_t channel);

// The shaft's offset towards a runout sensor, in µm, from the channel's
// zero code (its mean code over the analysis window): (zero code / 4^range
// − ChannelKS) × 1.25 / ChannelKu with AccountOffset on, zero code / 4^range
// × 1.25 / ChannelKu with it off, rounded down once to a whole number. The
// bar, the table and the three protocols show this number. 0 for a channel
// outside 1..32.
double RunoutOffset(std::int32_t channel, double zeroCode);
