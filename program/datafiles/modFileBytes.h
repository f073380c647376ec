// The reads of a data file's bytes shared by the open, the block reads and
// the header writes: bytes at an offset, the reads' working memory, and a
// read of samples that lets the event loop turn meanwhile.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/modResponsive.h"
#include "model/base/PageBlock.h"

namespace modfile_detail {

// Reads up to `bytes` bytes at byte `offset` of `path` into `out`; fewer
// when the file ends first. False: `error` holds the reason for the user.
bool ReadBytes(const QString& path, std::int64_t offset, std::int64_t bytes, std::vector<std::uint8_t>& out,
               QString& error);

// Working memory of at least `codes` 16-bit codes, kept for the whole run
// and not cleared. One user at a time: taken on the user-interface thread,
// filled by a read's thread while that one waits (ReadWhileResponsive).
std::int16_t* Scratch(std::size_t codes);

// The pages a channel-major record is read into before they take the place
// of the record in memory: the same pages while `bytes` takes as many
// whole pages, else fresh ones (`fresh` tells which). Not cleared; 0 bytes
// lets them go. User-interface thread, filled as Scratch is.
PageBlock& RecordPages(std::size_t bytes, bool* fresh = nullptr);

// Samples up to this many bytes make a small record: read on the calling
// thread, and copied into place rather than moved.
inline constexpr std::size_t kSmallRecordBytes = std::size_t{8} << 20;
// Fresh pages of this many bytes and more are always filled on a thread of
// their own.
inline constexpr std::size_t kFreshPagesBytes = std::size_t{1} << 20;

// Runs the sample read observer (SetSampleReadObserver), if any, on the
// calling thread.
void NoteSampleRead();

// Runs `read` (a read of `bytes` bytes of a file's samples into memory of
// its own; it never writes the data model) on a thread of its own while the
// event loop turns as `turn` says; a small read that holds user input back
// anyway runs on the calling thread at once, unless it fills `fresh` pages
// of kFreshPagesBytes or more. Called on the user-interface thread; the
// caller puts what was read into the data model afterwards.
template <class Read>
auto ReadWhileResponsive(Read&& read, EventTurn turn, std::size_t bytes, bool fresh = false)
    -> decltype(read()) {
  auto observed = [&] {
    NoteSampleRead();
    return read();
  };
  if (turn == EventTurn::WithoutUserInput && bytes <= kSmallRecordBytes &&
      !(fresh && bytes >= kFreshPagesBytes))
    return observed();
  return WhileResponsive(observed, turn);
}

// Closes the notice "Подождите, идет чтение файла ..." when it is shown.
void CloseReadNotice();

}  // namespace modfile_detail
