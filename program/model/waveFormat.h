// WAVE (RIFF, uncompressed PCM) as the program reads and writes it: the 44-byte header, and an
// imported file's samples spread over a record of a power-of-two length; plain bytes, no globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::wave {

constexpr int kHeaderBytes = 44;
constexpr int kMaxChannels = 32;
constexpr std::int32_t kMaxRecordFrames = 1048576;

// The 44-byte header of a file with `channels` 16-bit channels.
std::vector<std::uint8_t> MakeHeader(int channels, std::int32_t sampleRate, std::int32_t dataBytes);

// What the header of a file to import says, or why it is refused (the
// user's message, Russian). `tooLong` marks a file longer than the record
// holds: it is thinned to kMaxRecordFrames frames after a warning.
struct ImportPlan {
  std::string error;  // empty when the file can be imported
  int channels = 0;
  int bits = 0;
  std::int32_t sampleRate = 0;
  std::int64_t sampleOffset = 0;  // first sample byte in the file
  std::int64_t frames = 0;        // F, frames the data chunk announces
  std::int32_t recordFrames = 0;  // N, frames of the record in memory
  bool tooLong = false;
  std::int32_t freqDesc = 0;  // sample rate x N / F, rounded
};

// Plans the import of a file whose first bytes are `data` (at least the
// header and the chunk after it when present) and whose length is
// `fileLength`.
ImportPlan PlanImport(const std::uint8_t* data, std::size_t size, std::int64_t fileLength);

// Writes the codes of channels 1..plan.channels of plan.recordFrames frames
// into `frames` (frame-major, kMaxChannels codes per frame: the record's own
// layout) from the file bytes `data` (the whole file, or as much of it as
// exists: samples beyond `size` read as 0). The codes of the other channels
// are left as they are.
void DecodeSamples(const std::uint8_t* data, std::size_t size, const ImportPlan& plan, std::int16_t* frames);

}  // namespace kelvora::wave
