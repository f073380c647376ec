// The codes of the channel types (ChannelType of the channel table) that the
// program and the library tell apart by name. The other codes only select a
// unit, a caption or a row of the type tables.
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
