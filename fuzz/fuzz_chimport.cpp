// Fuzzes the channel import's source checks (signature, version, header,
// record kind) and the place of each enabled channel's samples, read the
// way the import reads them.
#include <cstdint>
#include <vector>

#include "common/littleendian.h"
#include "model/channelImport.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const chimport::Source s = chimport::CheckSource(data, size, static_cast<std::int64_t>(size));
  if (s.refusal != chimport::Refusal::None) return 0;
  std::int64_t sum = 0;
  for (int ch = 1; ch <= klv::kChannels; ++ch) {
    const std::int64_t at = chimport::ChannelOffset(s.header, ch);
    if (at < 0) continue;
    const std::int64_t end = at + 2 * static_cast<std::int64_t>(s.header.SignalDataN);
    // An accepted source holds every enabled channel whole.
    if (end > static_cast<std::int64_t>(size)) __builtin_trap();
    for (std::int64_t p = at; p < end; p += 2) sum += le::I16(data, static_cast<std::size_t>(p));
  }
  volatile std::int64_t sink = sum;
  (void)sink;
  return 0;
}
