// Fuzzes the ДОРВИ-8 import: header, channel records up to the trailer, the
// trailer, dates, divisors and timing, and the scaling of accepted files.
#include <cstdint>

#include "model/dorFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kelvora::dor::Record r = kelvora::dor::Parse(data, size);
  if (r.error.empty() && r.frames.size() != static_cast<std::size_t>(kelvora::dor::kFrames) * 32)
    __builtin_trap();
  return 0;
}
