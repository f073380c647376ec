#include "model/SignalChangeLog.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

std::int32_t CappedShift(std::int64_t shift) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(shift, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void SignalChangeLog::Push(const Entry& e) {
  ring_[next_] = e;
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

// A write joins the last entry (a run of appends stays one range), but not once a reader has
// been given a revision inside it.
SignalChangeLog::Entry* SignalChangeLog::Joinable() {
  if (count_ == 0) return nullptr;
  Entry& prev = ring_[(next_ + kKept - 1) % kKept];
  if (prev.whole || prev.revision != revision_ - 1 || handedOut_ >= prev.from) return nullptr;
  return &prev;
}

void SignalChangeLog::MarkChanged(std::int32_t first, std::int32_t last) {
  if (first > last) std::swap(first, last);
  ++revision_;
  if (Entry* prev = Joinable(); prev && first <= prev->last + 1 && last >= prev->first - 1) {
    prev->first = std::min(prev->first, first);
    prev->last = std::max(prev->last, last);
    prev->revision = revision_;
    return;
  }
  Push(Entry{revision_, revision_, false, first, last, 0});
}

void SignalChangeLog::MarkScrolled(std::int32_t shift, std::int32_t first, std::int32_t last) {
  if (shift <= 0) {
    MarkChanged(first, last);
    return;
  }
  if (first > last) std::swap(first, last);
  ++revision_;
  // Moves of a history scrolling block after block join as well: the
  // frames written before move with the later shift (those moved out of
  // the front are gone), and the one range covers them and the new ones.
  if (Entry* prev = Joinable()) {
    const std::int64_t movedLast = std::int64_t{prev->last} - shift;
    if (movedLast >= 1) {
      first = static_cast<std::int32_t>(
          std::min<std::int64_t>(first, std::max<std::int64_t>(prev->first - std::int64_t{shift}, 1)));
      last = std::max(last, static_cast<std::int32_t>(movedLast));
    }
    prev->first = first;
    prev->last = last;
    prev->shift = CappedShift(std::int64_t{prev->shift} + shift);
    prev->revision = revision_;
    return;
  }
  Push(Entry{revision_, revision_, false, first, last, shift});
}

void SignalChangeLog::MarkAllChanged() {
  ++revision_;
  Push(Entry{revision_, revision_, true, 0, 0, 0});
}

SignalChangeLog::Range SignalChangeLog::ChangedSince(std::uint64_t since) const {
  return Since(since, false);
}

SignalChangeLog::Range SignalChangeLog::ScrolledSince(std::uint64_t since) const {
  return Since(since, true);
}

SignalChangeLog::Range SignalChangeLog::Since(std::uint64_t since, bool followShifts) const {
  Range r;
  if (since >= revision_) return r;
  r.changed = true;
  // Every revision after `since` must lie in a kept entry; when the oldest
  // entry walked begins after since + 1, some were forgotten (or there were
  // none yet) and everything counts as changed.
  // Walking from the newest entry back, the shifts of the entries walked
  // move an older entry's frames to where they are now.
  std::uint64_t covered = revision_ + 1;
  bool any = false;
  std::int64_t shifted = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const Entry& e = ring_[(next_ + kKept - 1 - i) % kKept];
    if (e.revision <= since) break;
    covered = e.from;
    if (e.whole || (e.shift != 0 && !followShifts)) {
      r.whole = true;
      return r;
    }
    const std::int64_t last = e.last - shifted;
    if (last >= 1) {
      const auto first = static_cast<std::int32_t>(std::max<std::int64_t>(e.first - shifted, 1));
      r.first = any ? std::min(r.first, first) : first;
      r.last = any ? std::max(r.last, static_cast<std::int32_t>(last)) : static_cast<std::int32_t>(last);
      any = true;
    }
    shifted += e.shift;
  }
  r.shift = CappedShift(shifted);
  if (covered > since + 1) r.whole = true;
  return r;
}
