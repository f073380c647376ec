// The work rooms of the band making (library-internal): kept by the store, not by the threads.
// A making borrows each room it uses for its thread while it runs and puts it back on the
// store's shelf when it ends, so that a thread idle since its last making keeps none, and
// giving the rooms back (when the record goes) reaches every thread's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kelvora::bands {

namespace rooms_detail {
// A room lent to this thread for the making under way.
struct Lent {
  const void* shelf = nullptr;  // whose
  void* room = nullptr;
  void (*putBack)(void* room, std::uint64_t generation) = nullptr;
  std::uint64_t generation = 0;  // the shelves' generation when it was lent
};
struct Lending {
  int depth = 0;  // making scopes open on this thread
  std::vector<Lent> lent;
};
Lending& OfThisThread();
// Rises each time the rooms are given back; a room lent before comes back dropped.
std::uint64_t Generation();
// Each kind of shelf, registered at its first use: lets its rooms go; counts them.
void Register(void (*clear)(), std::size_t (*kept)());
}  // namespace rooms_detail

// While it lives on a thread (nested ones count as one), RoomOf lends the thread its rooms from
// the shelves; at the outermost one's end they go back.
class MakingRooms {
 public:
  MakingRooms();
  ~MakingRooms();
  MakingRooms(const MakingRooms&) = delete;
  MakingRooms& operator=(const MakingRooms&) = delete;
};

// Drops every room on the shelves; the rooms lent now are dropped when they come back.
// Any thread.
void GiveBackRooms();

// Rooms on the shelves and lent, of every kind (a test aid).
std::size_t RoomsKept();

// The rooms of one kind.
template <class Room>
class RoomShelf {
 public:
  static RoomShelf& The() {
    static RoomShelf* const shelf = [] {
      auto* made = new RoomShelf;  // lives to the end: threads may put rooms back at their exit
      rooms_detail::Register([] { The().Clear(); }, [] { return The().Kept(); });
      return made;
    }();
    return *shelf;
  }

  std::unique_ptr<Room> Take() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ++lent_;
      if (!free_.empty()) {
        std::unique_ptr<Room> room = std::move(free_.back());
        free_.pop_back();
        return room;
      }
    }
    try {
      return std::make_unique<Room>();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock_);
      --lent_;
      throw;
    }
  }

  static void PutBack(void* room, std::uint64_t generation) {
    std::unique_ptr<Room> back(static_cast<Room*>(room));
    RoomShelf& shelf = The();
    const std::lock_guard<std::mutex> hold(shelf.lock_);
    --shelf.lent_;
    if (generation == rooms_detail::Generation()) shelf.free_.push_back(std::move(back));
    // else dropped here (given back while it was lent)
  }

  std::size_t Kept() {
    const std::lock_guard<std::mutex> hold(lock_);
    return free_.size() + lent_;
  }

 private:
  RoomShelf() = default;
  void Clear() {
    std::vector<std::unique_ptr<Room>> gone;
    const std::lock_guard<std::mutex> hold(lock_);
    gone.swap(free_);
  }
  std::mutex lock_;
  std::vector<std::unique_ptr<Room>> free_;
  std::size_t lent_ = 0;
};

// This thread's room of kind Room: inside a making (MakingRooms), the one lent to it for the
// making; outside any, one of the thread's own (direct callers, tests).
template <class Room>
Room& RoomOf() {
  rooms_detail::Lending& lending = rooms_detail::OfThisThread();
  if (lending.depth == 0) {
    thread_local Room own;
    return own;
  }
  RoomShelf<Room>& shelf = RoomShelf<Room>::The();
  for (const rooms_detail::Lent& l : lending.lent)
    if (l.shelf == &shelf) return *static_cast<Room*>(l.room);
  lending.lent.reserve(lending.lent.size() + 1);
  const std::uint64_t generation = rooms_detail::Generation();
  std::unique_ptr<Room> room = shelf.Take();
  Room* at = room.release();
  lending.lent.push_back({&shelf, at, &RoomShelf<Room>::PutBack, generation});
  return *at;
}

}  // namespace kelvora::bands
