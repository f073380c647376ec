// The channel type codes (ChannelType) that the program and the library tell apart by name.
#pragma once

#include <cstdint>

namespace kelvora {

enum ChannelTypeCode : std::int32_t {
  kTypeRunout = 0,
  kTypeVibroDisplacement = 1,
  kTypePhaseMarker = 3,
  kTypeTurnCoil = 4,
  kTypeCurrentMeter = 12,
  kTypeParameter = 13,
  kTypeVibroVelocity = 14,
  kTypeVibroAcceleration = 15,
};

}  // namespace kelvora
