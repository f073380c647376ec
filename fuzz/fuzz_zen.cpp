// Fuzzes the ЗЕНТ-16 import: every check of header and blocks, then the
// conversion, thinning and pulses for the files it accepts.
#include <cstdint>

#include "model/zenFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kelvora::zen::Record r = kelvora::zen::Parse(data, size);
  if (r.error.empty() && r.frames.size() != static_cast<std::size_t>(r.signalDataN) * 32) __builtin_trap();
  return 0;
}
