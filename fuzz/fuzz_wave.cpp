// Fuzzes the WAVE import: header and chunk checks, then the spreading of
// the samples over the record for the files it accepts.
#include <cstdint>
#include <vector>

#include "model/waveFormat.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wave::ImportPlan plan = wave::PlanImport(data, size, static_cast<std::int64_t>(size));
  if (!plan.error.empty()) return 0;
  // Large records cost time per input without reaching new code.
  if (plan.recordFrames < 1 || plan.recordFrames > 65536) return 0;
  std::vector<std::int16_t> frames(static_cast<std::size_t>(plan.recordFrames) * wave::kMaxChannels);
  wave::DecodeSamples(data, size, plan, frames.data());
  return 0;
}
