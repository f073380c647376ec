// Exports: data-file block reader (ReadSolidBlock).
#pragma once

#include "KelvoraExport.h"

// Reads block `block` (from 1) of a continuous record file into the signal
// array. The file holds, behind a header of `headerBytes` bytes, frames of
// `fileChannels` int16 codes (the enabled channels, ascending). A block is
// `frames` consecutive frames; `decimation` consecutive blocks are squeezed
// into one buffer of `frames` output frames by keeping every
// decimation-th frame. Only channels 1..16 are considered when
// `differential` is 1, else 1..32; a channel is written when its entry of
// `channelOn` is 1. Frames past the end of the file read as code 0.
// File offsets are 64-bit, so records longer than 2 GiB are reachable.
// `frames` must not exceed the signal array (kMaxFrames frames).
// Returns 0, kErrBlockBuffer (34), kErrBlockOpen (35) or kErrBlockRead (36).
KELVORA_API std::int32_t ReadSolidBlock(std::int32_t frames, std::int32_t fileChannels,
                                        std::int32_t headerBytes, std::int32_t block, const char* fileName,
                                        std::int32_t differential, const std::int32_t* channelOn,
                                        std::int16_t* signal, std::int32_t decimation);
