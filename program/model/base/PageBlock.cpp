// Blocks of pages and the page tools: the fill, the exchange, the merge
// into large pages and their turns at the pages.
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
#include <condition_variable>
#include <cstdlib>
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
  // An atomic or of nothing, so that no value can change; it locks only the
  // one mapping it falls in, not the process's whole map as the fill does.
  for (std::uintptr_t p = first; p < end; p += page)
    std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(p))
        .fetch_or(0, std::memory_order_relaxed);
}

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14 on; older headers lack the name
#endif

// The system's fill taken as refused, as before Linux 5.14, on any system:
// KELVORA_FORCE_FILL_FALLBACK=1, read once.
bool FillRefusedByChoice() {
  static const bool refused = [] {
    const char* value = std::getenv("KELVORA_FORCE_FILL_FALLBACK");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return refused;
}

}  // namespace

bool PageBlock::FillWritable(void* at, std::size_t bytes) {
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end <= first) return true;
  if (FillRefusedByChoice()) return false;
  constexpr std::uintptr_t kPiece = std::uintptr_t{256} << 10;
  // Where the system refuses a piece, nothing is written instead: another
  // thread may read or write these bytes meanwhile.
  for (std::uintptr_t p = first; p < end; p += kPiece)
    if (::madvise(reinterpret_cast<void*>(p), std::min(kPiece, end - p), MADV_POPULATE_WRITE) != 0)
      return false;
  return true;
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

// Large pages the system refused to merge (no large page free, or the range
// busy): counted so that a caller can tell the system's refusal from a page
// never asked for.
std::atomic<long long> mergesRefused{0};

void* Move(void* from, std::size_t bytes, int flags, void* to) {
  if (refusedLast.load(std::memory_order_relaxed) > 0) {
    const int move = moves.fetch_add(1, std::memory_order_relaxed) + 1;
    if (move >= refusedFirst.load(std::memory_order_relaxed) &&
        move <= refusedLast.load(std::memory_order_relaxed))
      return MAP_FAILED;
  }
  return ::mremap(from, bytes, bytes, flags, to);
}

// Whose turn it is at the pages: an exchange holds them throughout (a merge
// never falls between its two steps), a merge one large page at a time, and
// a merge takes no further page while an exchange waits.
struct Turns {
  std::mutex m;
  std::condition_variable freed;
  bool held = false;  // by an exchange or by one large page's merge
  int exchangesWaiting = 0;
  long long pagesAsked = 0;            // large pages the merges asked a turn for
  long long pagesDone = 0;             // large pages the merges finished
  long long pagesDoneWhileWaited = 0;  // during the latest exchange's wait
  long long mergesEnded = 0;
  // Test aid (HoldTurnsAtPageEnds): a merge keeps its page's turn until an
  // exchange waits, and a waiting exchange takes its turn only once a merge
  // has asked for its next page's turn (or a merge has ended).
  bool holdAtPageEnds = false;
};

Turns& PageTurns() {
  static Turns turns;
  return turns;
}

// One turn at the pages, from construction to destruction: an exchange's,
// or a merge's for one large page.
class PageTurn {
 public:
  enum class Of { Exchange, LargePage };
  explicit PageTurn(Of of) : of_(of) {
    Turns& t = PageTurns();
    std::unique_lock lock(t.m);
    if (of_ == Of::LargePage) {
      ++t.pagesAsked;
      if (t.holdAtPageEnds) t.freed.notify_all();  // an exchange held for this ask
      t.freed.wait(lock, [&t] { return !t.held && t.exchangesWaiting == 0; });
    } else {
      const long long asked = t.pagesDone, ended = t.mergesEnded;
      ++t.exchangesWaiting;
      if (t.holdAtPageEnds) t.freed.notify_all();  // a merge held for a waiting exchange
      t.freed.wait(lock, [&t, ended] {
        return !t.held && (!t.holdAtPageEnds || t.pagesAsked > t.pagesDone || t.mergesEnded != ended);
      });
      --t.exchangesWaiting;
      t.pagesDoneWhileWaited = t.pagesDone - asked;
    }
    t.held = true;
  }
  ~PageTurn() {
    Turns& t = PageTurns();
    {
      std::unique_lock lock(t.m);
      if (of_ == Of::LargePage && t.holdAtPageEnds)
        t.freed.wait(lock, [&t] { return t.exchangesWaiting > 0 || !t.holdAtPageEnds; });
      t.held = false;
      if (of_ == Of::LargePage) ++t.pagesDone;
    }
    t.freed.notify_all();
  }
  PageTurn(const PageTurn&) = delete;
  PageTurn& operator=(const PageTurn&) = delete;

 private:
  Of of_;
};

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
    const PageTurn turn(PageTurn::Of::LargePage);
    if (::madvise(reinterpret_cast<void*>(p), kLargePage, MADV_COLLAPSE) == 0)
      merged = true;
    else if (errno == EINVAL)
      break;  // a system without the call
    else
      mergesRefused.fetch_add(1, std::memory_order_relaxed);
  }
  Turns& t = PageTurns();
  {
    const std::lock_guard lock(t.m);
    ++t.mergesEnded;
  }
  t.freed.notify_all();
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

long long PageBlock::LargePagesRefused() { return mergesRefused.load(std::memory_order_relaxed); }

long long PageBlock::LargePagesMergeDone() {
  const std::lock_guard lock(PageTurns().m);
  return PageTurns().pagesDone;
}

long long PageBlock::LargePagesDoneWhileLastExchangeWaited() {
  const std::lock_guard lock(PageTurns().m);
  return PageTurns().pagesDoneWhileWaited;
}

void PageBlock::HoldTurnsAtPageEnds(bool hold) {
  {
    const std::lock_guard lock(PageTurns().m);
    PageTurns().holdAtPageEnds = hold;
  }
  PageTurns().freed.notify_all();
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
  const PageTurn turn(PageTurn::Of::Exchange);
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
