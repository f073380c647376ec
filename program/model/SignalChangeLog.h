// Which frames of a signal buffer were written, and when: a revision that every write raises and
// the frame range of each recent write. Every writer of the buffer marks what it wrote.
#pragma once

#include <array>
#include <cstdint>

class SignalChangeLog {
 public:
  // What changed after a revision a reader saw.
  struct Range {
    bool changed = false;              // anything at all
    bool whole = false;                // take every frame as changed
    std::int32_t first = 0, last = 0;  // frames, 1-based inclusive, when not whole
    // ScrolledSince only: frames every earlier frame moved toward the start
    // before first..last (in the frames as they are now) were written.
    std::int32_t shift = 0;
  };

  // The revision now; starts at 1, so a reader starting at 0 sees "whole". A write never joins
  // an entry a reader may already have seen part of.
  std::uint64_t Revision() const {
    handedOut_ = revision_;
    return revision_;
  }

  // Frames first..last (in either order) were written.
  void MarkChanged(std::int32_t first, std::int32_t last);
  // The whole buffer was written or its meaning changed.
  void MarkAllChanged();
  // Frame f now holds what frame f + shift held (shift > 0), and frames
  // first..last (as they are now) were written.
  void MarkScrolled(std::int32_t shift, std::int32_t first, std::int32_t last);

  // The union of what changed after revision `since` up to now; a move counts as "whole".
  Range ChangedSince(std::uint64_t since) const;
  // The same for a reader that follows moves: a move given as the sum of the shifts, the frames
  // written before it moved with it (those moved out of the buffer's front left out).
  Range ScrolledSince(std::uint64_t since) const;

 private:
  // One write, or a run of joining writes: revisions from..revision.
  struct Entry {
    std::uint64_t from = 0;
    std::uint64_t revision = 0;
    bool whole = true;
    std::int32_t first = 0, last = 0;  // after the entry's own shift
    std::int32_t shift = 0;
  };
  static constexpr std::size_t kKept = 64;
  void Push(const Entry& e);
  // The last entry when a write of the next revision may still join it.
  Entry* Joinable();
  Range Since(std::uint64_t since, bool followShifts) const;

  std::uint64_t revision_ = 1;
  mutable std::uint64_t handedOut_ = 0;  // the latest revision Revision() gave
  std::array<Entry, kKept> ring_{};
  std::size_t count_ = 0;  // entries held, at most kKept
  std::size_t next_ = 0;   // where the next entry goes
};
