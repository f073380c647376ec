// Reordering of samples between the channel-major sample part of a record
// file and the frame-major signal buffer.
//
// The file stores the enabled channels one after another: `frames`
// little-endian int16 codes of the lowest enabled channel, then `frames` codes
// of the next one, and so on. The signal buffer holds 32 codes per frame
// (frame f, channel c at (f - 1) * 32 + c - 1). The routines here move whole
// blocks of frames at a time so that a 64 MiB record is reordered at close to
// memory speed (large records by a few threads at once); they touch only the
// slots of the listed channels.
//
// Std and POSIX only (no Qt): used by the data-file code of the program and
// testable alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Reading a channel-major sample part for unpacking. The runs are read
// from the file into a staging area cut into tiles of kStageFrames frames:
// tile t holds, for each stored channel k in turn, its codes of frames
// t * kStageFrames.. (kStageFrames codes, fewer in the last tile, whose runs
// keep the same stride). The reordering then reads one compact tile at a
// time instead of up to 32 streams megabytes apart.
constexpr std::int32_t kStageFrames = 2048;
// Segments handed to the system in one scattered read.
constexpr std::size_t kMaxSegments = 1024;

// Bytes of staging area for `frames` frames of `runs` stored channels.
std::size_t StagedBytes(std::int32_t frames, std::size_t runs);

struct ReadResult {
  enum Status { kOk, kShort, kError };
  Status status = kOk;
  int error = 0;  // errno of a failed read
  bool ok() const { return status == kOk; }
};

// Reads `runs` runs of `frames` codes at byte `offset` of the open file `fd`
// into `staged` (StagedBytes(frames, runs) bytes) in the tile order above.
// kShort: the file ended first.
ReadResult ReadChannelMajorStaged(int fd, std::int64_t offset, std::int32_t frames, std::size_t runs,
                                  std::uint8_t* staged);

// UnpackChannelMajor for codes in the staging area (runs = channels.size()).
void UnpackStaged(const std::uint8_t* staged, std::int32_t frames, const std::vector<int>& channels,
                  std::int16_t* signal);

// The reverse: writes channels.size() * frames little-endian codes of the
// listed channels of frames 1..frames of `signal` into `bytes`.
void PackChannelMajor(const std::int16_t* signal, std::int32_t frames, const std::vector<int>& channels,
                      std::uint8_t* bytes);

// Copies the slots of the listed channels of `frames` frame-major frames
// from `src` to `dst`; the other slots of `dst` keep their contents.
void CopyFrameSlots(const std::int16_t* src, std::int32_t frames, const std::vector<int>& channels,
                    std::int16_t* dst);

}  // namespace samplelayout
