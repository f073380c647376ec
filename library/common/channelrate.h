// The sampling rate of one channel: FreqADC shared by a frame's channels and thinned by a
// decimation, in whole hertz rounded half to even; every rate that follows from FreqADC is this.
#pragma once

#include <cstdint>

#include "common/rounding.h"

namespace kelvora {

// 0 when there is no channel or no decimation to share the rate by.
inline std::int32_t ChannelRate(std::int32_t freqADC, std::int32_t channels, std::int32_t decimation = 1) {
  if (channels < 1 || decimation < 1) return 0;
  return CLng(static_cast<double>(freqADC) / channels / decimation);
}

}  // namespace kelvora
