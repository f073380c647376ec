// The band store: one record's bands per channel, given back when another record is read.
#include "BandStore.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "BandRooms.h"
#include "SampleScale.h"

namespace kelvora::bands {
namespace {

struct Kept {
  std::mutex lock;
  // The record the kept bands are of.
  std::int64_t frames = 0;
  double rate = 0.0;
  std::vector<std::int32_t> marks;
  std::shared_ptr<const RecordBands> bands[32];
  std::uint64_t digest[32] = {};
};
Kept& TheKept() {
  static Kept kept;
  return kept;
}

// The channel's codes as numbers, a room lent from one channel to the next (fresh pages cost more
// than the pass over them); given back with the record.
struct Codes {
  std::vector<double> x;
};
std::vector<double>& CodesOfThisThread() { return RoomOf<Codes>().x; }

// Channel c's codes into x, and their digest (FNV-1a), in one pass over the record.
std::uint64_t ReadChannel(const std::int16_t* signal, std::int32_t c, std::int64_t frames,
                          std::vector<double>& x) {
  x.resize(static_cast<std::size_t>(frames));
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (std::int64_t f = 0; f < frames; ++f) {
    const std::int32_t code = kelvora::scale::CodeAt(signal, f, c);
    x[static_cast<std::size_t>(f)] = code;
    digest = (digest ^ static_cast<std::uint16_t>(code)) * 0x100000001b3ull;
  }
  return digest;
}

// Takes every channel's bands out of the store (the caller lets them go outside the lock).
void TakeAll(Kept& kept, std::vector<std::shared_ptr<const RecordBands>>& out) {
  for (auto& b : kept.bands)
    if (b != nullptr) out.push_back(std::move(b));
  for (auto& b : kept.bands) b.reset();
}

// The large blocks the bands and their making freed go back to the system when the record goes:
// the allocator keeps blocks it once mapped on its heap (while the record stays they serve the
// next channel's making; a record of another length would not reuse them).
void GiveBackToTheSystem() {
  ReleaseBandRoom();
  malloc_trim(0);
}

}  // namespace

std::shared_ptr<const RecordBands> BandsOfRecord(const std::int16_t* signal, std::int32_t c,
                                                 std::int64_t frames, double rate, std::int32_t markCount,
                                                 const std::int32_t* marks) {
  if (signal == nullptr || frames < 2 || !(rate > 0.0) || c < 0 || c >= 32) return nullptr;
  std::vector<std::int32_t> markList;
  try {
    if (marks != nullptr && markCount > 0) markList.assign(marks, marks + markCount);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const MakingRooms rooms;
  std::vector<double>& x = CodesOfThisThread();
  std::uint64_t digest = 0;
  try {
    digest = ReadChannel(signal, c, frames, x);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Kept& kept = TheKept();
  std::vector<std::shared_ptr<const RecordBands>> gone;
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    const bool sameRecord = kept.frames == frames && kept.rate == rate && kept.marks == markList;
    if (sameRecord && kept.bands[c] != nullptr && kept.digest[c] == digest) return kept.bands[c];
    if (!sameRecord || kept.bands[c] != nullptr) TakeAll(kept, gone);
    if (!sameRecord) {
      kept.frames = frames;
      kept.rate = rate;
      kept.marks = markList;
    }
  }
  if (!gone.empty()) {
    gone.clear();
    GiveBackToTheSystem();
  }
  std::shared_ptr<const RecordBands> made = MakeRecordBands(x, rate, markCount, marks);
  if (made == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(kept.lock);
  // Kept only while the store is still of this record (another thread may have moved it on).
  if (kept.frames == frames && kept.rate == rate && kept.marks == markList) {
    kept.bands[c] = made;
    kept.digest[c] = digest;
  }
  return made;
}

bool HoldsRecordBands(const std::int16_t* signal, std::int32_t c, std::int64_t frames, double rate,
                      std::int32_t markCount, const std::int32_t* marks) {
  if (signal == nullptr || frames < 2 || !(rate > 0.0) || c < 0 || c >= 32) return false;
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (std::int64_t f = 0; f < frames; ++f)
    digest = (digest ^ static_cast<std::uint16_t>(kelvora::scale::CodeAt(signal, f, c))) * 0x100000001b3ull;
  Kept& kept = TheKept();
  std::lock_guard<std::mutex> hold(kept.lock);
  const auto count = static_cast<std::size_t>(marks != nullptr && markCount > 0 ? markCount : 0);
  return kept.frames == frames && kept.rate == rate && kept.marks.size() == count &&
         std::equal(kept.marks.begin(), kept.marks.end(), marks) && kept.bands[c] != nullptr &&
         kept.digest[c] == digest;
}

std::size_t KeptRecordBandBytes() {
  Kept& kept = TheKept();
  std::lock_guard<std::mutex> hold(kept.lock);
  std::size_t bytes = 0;
  for (const auto& b : kept.bands)
    if (b != nullptr) bytes += b->Bytes();
  return bytes;
}

}  // namespace kelvora::bands
