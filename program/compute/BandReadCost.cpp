#include "compute/BandReadCost.h"

#include "Kelvora.h"
#include "compute/ChannelStep.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"

namespace {

// The channel types whose step makes record bands (the volume field's
// bands are a displacement's only).
bool MakesBands(std::int32_t channel) { return IsChannel(channel) && ChannelType(channel) == 1; }

// Whether the library holds the record bands of `channel` over the record
// and marks as the data model holds them now.
bool BandsHeld(std::int32_t channel, const ChannelStepInputs& in) {
  if (in.codes == nullptr || in.frames < 2 || in.freqDesc <= 0) return false;
  return KelvoraCall<decltype(VolumeBandsHeld)>("VolumeBandsHeld", std::int32_t{0}, in.codes, channel,
                                                 in.frames, static_cast<double>(in.freqDesc), in.markCount,
                                                 in.marks.data()) != 0;
}

}  // namespace

double BandReadSeconds(std::int64_t frames, std::int64_t made, std::int64_t held) {
  const auto f = static_cast<double>(frames);
  return f * static_cast<double>(made) * (kMakingSecondsAFrame + kStepSecondsAFrame) +
         f * static_cast<double>(held) * kStepSecondsAFrame;
}

bool BandReadFitsTheInterface(std::span<const std::int32_t> channels) {
  const std::int64_t frames = RecordedFrameCount();
  std::int64_t making = 0;
  for (const std::int32_t c : channels) making += MakesBands(c) ? 1 : 0;
  const auto all = static_cast<std::int64_t>(channels.size());
  if (BandReadSeconds(frames, making, all - making) <= kInterfaceBudgetSeconds) return true;
  // Even over bands already made the steps are too dear.
  if (making == 0 || BandReadSeconds(frames, 0, all) > kInterfaceBudgetSeconds) return false;
  // Otherwise whether the library holds them decides: a pass over each
  // channel's codes, cheap beside the steps that fit.
  const ChannelStepInputs in = ChannelStepInputsOf(channels.front());
  std::int64_t made = 0;
  for (const std::int32_t c : channels)
    if (MakesBands(c) && !BandsHeld(c, in)) ++made;
  return BandReadSeconds(frames, made, all - made) <= kInterfaceBudgetSeconds;
}
