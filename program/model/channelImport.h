// The checks of a source file for the channel import (one channel of another data file copied
// into the record in memory) and the place of its samples, on plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/klvFormat.h"

namespace kelvora::chimport {

enum class Refusal {
  None,
  NotKelvora,    // no "Kelvora" signature
  OlderVersion,  // header version below the current one
  NewerVersion,  // header version above the current one
  BadHeader,     // the header fails the checks of every data file (reason)
  Continuous,    // a continuous recording
};

struct Source {
  Refusal refusal = Refusal::None;
  std::string reason;  // BadHeader: the reason for the user (Russian)
  std::int32_t versionMajor = 0;
  std::int32_t versionMinor = 0;
  klv::KlvHeader header;
  klv::HeaderFacts facts;
};

// Checks a source file: `data` holds its first `size` bytes (the whole
// header when the file is that long), `fileLength` is its length. Only
// channel-major record files of the current header version are sources.
Source CheckSource(const std::uint8_t* data, std::size_t size, std::int64_t fileLength);

// Byte offset of the samples of channel s (1..32) in a checked source:
// behind the header, the runs of SignalDataN codes of the enabled channels
// in ascending order. -1 when channel s is not enabled.
std::int64_t ChannelOffset(const klv::KlvHeader& header, int s);

}  // namespace kelvora::chimport
