// The sampling rate of one channel: the module's total rate (FreqADC)
// shared by the channels of a frame and thinned by a decimation, as a
// whole number of hertz rounded half to even. Every rate of a record that
// follows from FreqADC is this one: the file, the recording, its plan, the
// blocks read back and the recording setup all show and store the same.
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
