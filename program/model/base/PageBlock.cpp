#include "model/base/PageBlock.h"

#include "model/base/KeptWorkers.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

std::size_t PageBlock::PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t PageBlock::WholePages(std::size_t bytes) {
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

void PageBlock::MakeWritable(void* at, std::size_t bytes) {
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end <= first) return;
  // A write of each page as it is (an atomic or of nothing, so that no
  // value can change), not the system's call that fills a range: that call
  // holds the process's whole map of memory while it fills (4 MiB took 2-3
  // ms), and every other thread that maps memory, grows its allocator's heap
  // or changes a mapping's protection meanwhile waits for it; a first write
  // locks only the one mapping it falls in. A start's read of a 64 MiB
  // record so held up the building of the main window (its pictures' and
  // fonts' threads, 200 heap growths) by 20-30 ms.
  for (std::uintptr_t p = first; p < end; p += page)
    std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(p))
        .fetch_or(0, std::memory_order_relaxed);
}

void PageBlock::FillWritable(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  constexpr std::uintptr_t kPiece = std::uintptr_t{256} << 10;
  std::uintptr_t p = first;
  // A system without the call (before Linux 5.14) refuses the first piece;
  // the rest, and any piece refused, is written instead.
  for (; p < end; p += kPiece)
    if (::madvise(reinterpret_cast<void*>(p), std::min(kPiece, end - p), MADV_POPULATE_WRITE) != 0) break;
  if (p < end) MakeWritable(reinterpret_cast<void*>(p), end - p);
#else
  MakeWritable(at, bytes);
#endif
}

void SetUpProcessAllocator() {
  constexpr int kStep = 16 << 20;
  ::mallopt(M_TOP_PAD, kStep);
  ::mallopt(M_MMAP_THRESHOLD, kStep);
}

namespace {

// The size of a large page: blocks that ask for them start on its boundary.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The page moves counted since FailMoves, and those of them taken as
// refused by the system (none when last is 0).
std::atomic<int> moves{0}, refusedFirst{0}, refusedLast{0};

void* Move(void* from, std::size_t bytes, int flags, void* to) {
  if (refusedLast.load(std::memory_order_relaxed) > 0) {
    const int move = moves.fetch_add(1, std::memory_order_relaxed) + 1;
    if (move >= refusedFirst.load(std::memory_order_relaxed) &&
        move <= refusedLast.load(std::memory_order_relaxed))
      return MAP_FAILED;
  }
  return ::mremap(from, bytes, bytes, flags, to);
}

// Held by an exchange throughout and by a merge for each large page: a
// merge never falls between an exchange's two steps.
std::mutex& MergeLock() {
  static std::mutex lock;
  return lock;
}

#ifndef MADV_COLLAPSE
constexpr int MADV_COLLAPSE = 25;  // Linux 6.1 on; older headers lack the name
#endif

}  // namespace

bool PageBlock::MergeIntoLargePages(void* at, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (start + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t end = (start + bytes) / kLargePage * kLargePage;
  if (at == nullptr || end <= first) return false;
  // The merge alone, without advice: advice would split the mapping in
  // parts, and an exchange moves pages within one part only.
  bool merged = false;
  for (std::uintptr_t p = first; p < end; p += kLargePage) {
    const std::lock_guard lock(MergeLock());
    if (::madvise(reinterpret_cast<void*>(p), kLargePage, MADV_COLLAPSE) == 0)
      merged = true;
    else if (errno == EINVAL)
      break;  // a system without the call
  }
  return merged;
}

namespace {

struct MergeQueue {
  std::mutex m;
  bool running = false;
  void* at = nullptr;
  std::size_t bytes = 0;
};

MergeQueue& Merges() {
  static MergeQueue queue;
  return queue;
}

}  // namespace

void PageBlock::MergeIntoLargePagesAhead(void* at, std::size_t bytes) {
  if (at == nullptr || bytes < kLargePage) return;
  MergeQueue& q = Merges();
  {
    const std::lock_guard lock(q.m);
    q.at = at;
    q.bytes = bytes;
    if (q.running) return;  // the merge under way takes it next
    q.running = true;
  }
  std::function<void()> job = [&q] {
    for (;;) {
      void* at = nullptr;
      std::size_t bytes = 0;
      {
        const std::lock_guard lock(q.m);
        if (q.at == nullptr) {
          q.running = false;
          return;
        }
        at = std::exchange(q.at, nullptr);
        bytes = std::exchange(q.bytes, 0);
      }
      MergeIntoLargePages(at, bytes);
    }
  };
  if (!StartOnKeptWorker(job)) {
    // No thread to take it: the pages stay as they are (the reads are only
    // slower), rather than the caller waiting for the merge.
    const std::lock_guard lock(q.m);
    q.at = nullptr;
    q.bytes = 0;
    q.running = false;
  }
}

void PageBlock::FailMoves(int first, int last) {
  moves.store(0, std::memory_order_relaxed);
  refusedFirst.store(first, std::memory_order_relaxed);
  refusedLast.store(last, std::memory_order_relaxed);
}

PageBlock::PageBlock(std::size_t bytes, bool largePages) : size_(WholePages(bytes)) {
  if (size_ == 0) return;
  const bool large = largePages && size_ >= kLargePage;
  const std::size_t mapped = large ? size_ + kLargePage : size_;
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* at = static_cast<std::byte*>(p);
  if (large) {
    // Keep the aligned part only.
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    const std::size_t head = (kLargePage - address % kLargePage) % kLargePage;
    if (head > 0) ::munmap(at, head);
    if (mapped - head - size_ > 0) ::munmap(at + head + size_, mapped - head - size_);
    at += head;
    ::madvise(at, size_, MADV_HUGEPAGE);
  }
  data_ = at;
}

PageBlock::~PageBlock() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool PageBlock::Exchange(std::byte* at) {
  if (data_ == nullptr || at == nullptr) return data_ == nullptr;
  const std::lock_guard merging(MergeLock());
  // The pages at `at` move into a room of their own first, leaving their range
  // mapped (empty), so that no other thread's mapping can come between;
  // then this block's pages replace that range in one step. A system that
  // cannot move pages out of a range that stays mapped gets them dropped:
  // the block ends empty.
  PageBlock room;
  try {
    room = PageBlock(size_);
  } catch (const std::bad_alloc&) {
  }
  const bool kept = room.data_ != nullptr && Move(at, size_, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                                                  room.data_) != MAP_FAILED;
  if (Move(data_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
    if (kept) {
      if (Move(room.data_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, at) != MAP_FAILED) {
        // The room's range went with its pages: nothing is left of it to
        // unmap (another mapping may stand there by now).
        room.data_ = nullptr;
        room.size_ = 0;
      } else {
        // `at` stayed mapped, empty: its bytes go back by a copy, and the
        // room's pages go with the room.
        std::memcpy(at, room.data_, size_);
      }
    }
    return false;
  }
  // This block's range is gone with its pages; the room holds the others.
  data_ = nullptr;
  size_ = 0;
  if (kept) std::swap(*this, room);
  return true;
}
