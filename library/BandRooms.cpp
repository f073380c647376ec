// The band making's rooms: lent to a making's thread, shelved between makings, given back with
// the record.
#include "BandRooms.h"

#include <atomic>

namespace kelvora::bands {
namespace rooms_detail {
namespace {

// Each room carries the value read just before it was lent, and PutBack shelves it only if that
// still matches: lent at 1 and returned at 2, it is freed.
std::atomic<std::uint64_t> g_generation{1};

struct Kinds {
  std::mutex lock;
  std::vector<std::pair<void (*)(), std::size_t (*)()>> kinds;
};
Kinds& TheKinds() {
  static Kinds* const kinds = new Kinds;  // lives to the end, as the shelves
  return *kinds;
}

}  // namespace

Lending& OfThisThread() {
  thread_local Lending lending;
  return lending;
}

std::uint64_t Generation() { return g_generation.load(std::memory_order_acquire); }

void Register(void (*clear)(), std::size_t (*kept)()) {
  Kinds& k = TheKinds();
  const std::lock_guard<std::mutex> hold(k.lock);
  k.kinds.emplace_back(clear, kept);
}

}  // namespace rooms_detail

MakingRooms::MakingRooms() { ++rooms_detail::OfThisThread().depth; }

MakingRooms::~MakingRooms() {
  rooms_detail::Lending& lending = rooms_detail::OfThisThread();
  // A nested scope, say depth 2 to 1, returns nothing, since the outer making still uses the
  // rooms.
  if (--lending.depth > 0) return;
  std::vector<rooms_detail::Lent> back;
  back.swap(lending.lent);
  for (const rooms_detail::Lent& l : back) l.putBack(l.room, l.generation);
}

void GiveBackRooms() {
  // Raised before the shelves are cleared: in the other order, a room returned between the two
  // steps would be shelved and outlive the clearing.
  rooms_detail::g_generation.fetch_add(1, std::memory_order_acq_rel);
  rooms_detail::Kinds& k = rooms_detail::TheKinds();
  std::vector<void (*)()> clears;
  {
    const std::lock_guard<std::mutex> hold(k.lock);
    // Copied out so that no shelf's lock is taken under this one.
    for (const auto& kind : k.kinds) clears.push_back(kind.first);
  }
  for (void (*clear)() : clears) clear();
}

std::size_t RoomsKept() {
  rooms_detail::Kinds& k = rooms_detail::TheKinds();
  std::vector<std::size_t (*)()> counts;
  {
    const std::lock_guard<std::mutex> hold(k.lock);
    for (const auto& kind : k.kinds) counts.push_back(kind.second);
  }
  std::size_t n = 0;
  // Shelves are counted one after another, so concurrent makings can shift the total; two free and
  // one lent give 3.
  for (std::size_t (*kept)() : counts) n += kept();
  return n;
}

}  // namespace kelvora::bands
