// Internal helpers of the statistics, volume-field, rotor-form, current-meter
// and drawing exports: reading one code out of the interleaved signal array,
// the gain factor of a gain code and the physical value of a code.
//
// Physical value of a code difference d (code minus the channel's zero code)
// for a channel with gain code g, zero z (mV) and sensitivity k (mV per unit):
//   (d * 1.25 / 4^g - z) / k
// One code is 1.25 mV at gain code 0; each gain step divides it by 4.
#pragma once

#include <cmath>
#include <cstdint>

#include "KelvoraExport.h"
#include "common/channeltype.h"

namespace kelvora::scale {

// Code of frame `frame0` (counted from 0) of channel `channel0` (counted from 0).
inline std::int32_t CodeAt(const std::int16_t* signal, std::int64_t frame0, std::int32_t channel0) {
  return signal[frame0 * kChannels + channel0];
}

// 4 to the power of the gain code (1, 4, 16, 64 for the codes 0..3). Other
// codes give the matching power as well; nothing is clamped.
inline double GainFactor(std::int32_t gainCode) { return std::ldexp(1.0, 2 * gainCode); }

// Physical value of a code difference d in the unit of the channel.
inline double PhysicalValue(double d, std::int32_t gainCode, double zeroMv, double sensitivity) {
  return (d * kCodeStepMv / GainFactor(gainCode) - zeroMv) / sensitivity;
}

// True for a channel whose enabled flag switches it on (only the value 1 does).
inline bool IsOn(const std::int32_t* enabled, std::int32_t channel0) { return enabled[channel0] == 1; }

// Channel type codes the statistics distinguish.
using enum ChannelTypeCode;

// Pi as the library's angle conversions take it.
constexpr double kPi = 3.14159265358;

// Whole degrees 0..359 of a complex value from the arccosine of re / |X|.
// `positiveWhenImNegative` chooses the sense: true gives a when im < 0 and
// 360 - a otherwise (the probe convention, the phase lag of cos(wt - phi));
// false gives a when im >= 0 and 360 - a otherwise (the rotor-form
// convention). The cosine is clamped to -1..1 so that rounding in |X| can
// never give NaN; a zero vector has phase 0.
inline std::int32_t PhaseDegrees(double re, double im, bool positiveWhenImNegative) {
  const double mod = std::sqrt(re * re + im * im);
  if (!(mod > 0.0)) return 0;
  double c = re / mod;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const auto a = static_cast<std::int32_t>(std::trunc(std::acos(c) * 180.0 / kPi));
  std::int32_t phase;
  if (positiveWhenImNegative) {
    phase = im < 0.0 ? a : 360 - a;
  } else {
    phase = im >= 0.0 ? a : 360 - a;
  }
  return phase == 360 ? 0 : phase;
}

}  // namespace kelvora::scale
