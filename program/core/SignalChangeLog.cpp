#include "core/SignalChangeLog.h"

#include <algorithm>

void SignalChangeLog::Push(const Entry& e) {
  ring_[next_] = e;
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

void SignalChangeLog::MarkChanged(std::int32_t first, std::int32_t last) {
  if (first > last) std::swap(first, last);
  ++revision_;
  // A write that joins the last one (an acquisition appending block after
  // block) extends that entry, so a long run of appends stays one range;
  // not once a reader has been given a revision inside the entry, which then
  // would see the run's earlier frames as changed again.
  if (count_ > 0) {
    Entry& prev = ring_[(next_ + kKept - 1) % kKept];
    if (!prev.whole && prev.revision == revision_ - 1 && handedOut_ < prev.from && first <= prev.last + 1 &&
        last >= prev.first - 1) {
      prev.first = std::min(prev.first, first);
      prev.last = std::max(prev.last, last);
      prev.revision = revision_;
      return;
    }
  }
  Push(Entry{revision_, revision_, false, first, last});
}

void SignalChangeLog::MarkAllChanged() {
  ++revision_;
  Push(Entry{revision_, revision_, true, 0, 0});
}

SignalChangeLog::Range SignalChangeLog::ChangedSince(std::uint64_t since) const {
  Range r;
  if (since >= revision_) return r;
  r.changed = true;
  // Every revision after `since` must lie in a kept entry; when the oldest
  // entry walked begins after since + 1, some were forgotten (or there were
  // none yet) and everything counts as changed.
  std::uint64_t covered = revision_ + 1;
  bool any = false;
  for (std::size_t i = 0; i < count_; ++i) {
    const Entry& e = ring_[(next_ + kKept - 1 - i) % kKept];
    if (e.revision <= since) break;
    covered = e.from;
    if (e.whole) {
      r.whole = true;
      return r;
    }
    r.first = any ? std::min(r.first, e.first) : e.first;
    r.last = any ? std::max(r.last, e.last) : e.last;
    any = true;
  }
  if (covered > since + 1) r.whole = true;
  return r;
}
