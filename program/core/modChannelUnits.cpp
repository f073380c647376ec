/*
 * Turns a channel's zero code into a whole-number shaft offset, with a fallback divisor of 1.
 */
#include "core/modChannelUnits.h"

#include <cmath>

#include "model/SharedNames.h"
#include "model/modGlobal.h"

double ChannelKoef(std::int32_t channel) {
  if (!IsChannel(channel)) return 1.0;
  const double ku = ChannelKu(channel);
  return ku != 0.0 ? ku : 1.0;
}

double RunoutOffset(std::int32_t channel, double zeroCode) {
  if (!IsChannel(channel)) return 0.0;
  const double begin = AccountOffset ? static_cast<double>(ChannelKS(channel)) : 0.0;
  // Floor takes −0.5 to −1; adding 0.0 turns a negative zero into plain 0.
  return std::floor((zeroCode / ChannelGain(channel) - begin) * 1.25 / ChannelKoef(channel)) + 0.0;
}
