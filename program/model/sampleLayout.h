// Reordering of samples between the channel-major sample part of a record
// file and the frame-major signal buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The file stores the enabled channels one after another: `frames`
// little-endian int16 codes of the lowest enabled channel, then `frames` codes
// of the next one, and so on. The signal buffer holds 32 codes per frame
// (frame f, channel c at (f - 1) * 32 + c - 1). The routines touch only the slots of the listed
// channels; large records are reordered by a few threads at once. Std and POSIX only (no Qt).

namespace samplelayout {

constexpr int kSlots = 32;  // codes in one frame of the signal buffer

// `channels`: the stored channels, numbers 1..32 in ascending order, each
// once (the enabled channels of the record); entry k names run k of the
// file. An entry out of range or repeated keeps its run but is not stored.

// Stores the channel-major codes of `bytes` (channels.size() runs of
// `frames` codes) into frames 1..frames of `signal`. Slots of channels not
// listed keep their contents.
void UnpackChannelMajor(const std::uint8_t* bytes, std::int32_t frames, const std::vector<int>& channels,
                        std::int16_t* signal);

// Frames of one stretch: a channel-major sample part is read into frames a stretch at a time
// (each stored channel's codes through a staging area, 1 MiB for 32 channels), large records
// shared out over a few threads, each taking the next stretch left.
constexpr std::int32_t kChunkFrames = 16384;

struct ReadResult {
  enum Status { kOk, kShort, kError };
  Status status = kOk;
  int error = 0;  // errno of a failed read
  bool ok() const { return status == kOk; }
};

// Reads channels.size() runs of `frames` codes at byte `offset` of the open
// file `fd` into frames 1..frames of `signal`. The slots of channels not
// listed take the codes at the same place of `keep` (`keep` == `signal`:
// they keep theirs). kShort: the file ended first; kError: a read failed.
// Either way `signal` may hold a part of the samples; `keep` is only read.
// `partsAtMost` bounds the threads it is shared out over (a read beside
// other work that it must not crowd out).
// A `joinable` read lets other threads take stretches of it meanwhile
// (HelpJoinableRead; one read at a time is joinable).
//
// `seen`, when given, is called for each run of each stretch as soon as its
// codes are read, on the thread that took the stretch: the stretch's number
// (0 for frames 1..kChunkFrames, and so on), the run's (k: the codes of
// channels[k]), its little-endian codes and their number.
using StretchSeen =
    std::function<void(std::int32_t stretch, int run, const std::uint8_t* codes, std::int32_t frames)>;
ReadResult ReadChannelMajor(int fd, std::int64_t offset, std::int32_t frames,
                            const std::vector<int>& channels, const std::int16_t* keep, std::int16_t* signal,
                            int partsAtMost = kSlots, bool joinable = false, const StretchSeen& seen = {});

// Reads and stores one stretch of the joinable read under way, on the
// calling thread; false when there is none or no stretch is left to take.
// A thread that waits for such a read shortens it so. Should it throw (no
// memory for its staging area), the read fails and ends all the same.
bool HelpJoinableRead();

// Tests: called on the thread that takes it, with its number, as each
// stretch of a read is taken (an empty function: none).
void SetStretchObserver(std::function<void(std::int32_t stretch)> observer);

// Tests: the reads above fail with `error` once about `bytes` more bytes
// were read, as a disk that fails part way; a negative count ends that.
void FailReadsAfter(std::int64_t bytes, int error);

// Tests: the widest vectors, in bits, that storing codes into frames uses
// from now on: 256 (AVX2), 128 (SSE2) or 0 (none, one code at a time),
// never wider than the processor has. Gives the width now in use.
int UseVectorsUpTo(int bits);

// The reverse: writes channels.size() * frames little-endian codes of the
// listed channels of frames 1..frames of `signal` into `bytes`.
void PackChannelMajor(const std::int16_t* signal, std::int32_t frames, const std::vector<int>& channels,
                      std::uint8_t* bytes);

// Copies the slots of the listed channels of `frames` frame-major frames
// from `src` to `dst`; the other slots of `dst` keep their contents.
void CopyFrameSlots(const std::int16_t* src, std::int32_t frames, const std::vector<int>& channels,
                    std::int16_t* dst);

}  // namespace samplelayout
