// Blocks of whole pages mapped from the system, and the page tools around
// them: pages made ready ahead of their writer, exchanged without a copy,
// merged into large pages. Std and POSIX only.
#pragma once

#include <cstddef>

// The process's allocator for a program that reads large records beside
// building its windows: the main heap grows 16 MiB at a time and blocks below
// 16 MiB come from the heaps, so that threads seldom change the mappings.
// Called first thing in main, before any thread starts.
void SetUpProcessAllocator();

class PageBlock {
 public:
  PageBlock() = default;
  // `bytes` rounded up to whole pages, zero until written, given back at the
  // block's end; throws std::bad_alloc when refused. Small pages unless
  // `largePages` asks for large ones from 2 MiB on (for arrays mostly read
  // where never written; memory written whole, such as a record, keeps to
  // small ones).
  explicit PageBlock(std::size_t bytes, bool largePages = false);
  ~PageBlock();
  PageBlock(PageBlock&& other) noexcept;
  PageBlock& operator=(PageBlock&& other) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

  static std::size_t PageSize();
  // `bytes` rounded up to whole pages.
  static std::size_t WholePages(std::size_t bytes);
  // Gives the whole pages within [at, at + bytes) their memory now, on the
  // calling thread, by a first write of each that changes no value; pages
  // only partly inside stay as they are. Only for memory no other thread
  // reads or writes meanwhile.
  static void MakeWritable(void* at, std::size_t bytes);
  // The same by the system's fill (256 KiB at a time), which writes none of
  // the bytes: for memory another thread may read or write meanwhile. False
  // where the system refuses it (before Linux 5.14, or always with
  // KELVORA_FORCE_FILL_FALLBACK=1): the pages not filled then get their
  // memory at their first write, whoever makes it.
  static bool FillWritable(void* at, std::size_t bytes);

  // Swaps this block's pages with the size() bytes at `at` (page-aligned,
  // inside one mapping of pages such as another block's): afterwards `at`
  // holds what this block held, and this block the pages that were at `at`
  // (or none, size 0, where the system cannot keep them). False when the
  // system refuses: nothing changed. Nothing may read or write the bytes at
  // `at` meanwhile. Waits for at most the one large page a merge has under
  // way.
  bool Exchange(std::byte* at);
  // Merges the whole large pages within [at, at + bytes), written already,
  // into large pages one at a time, without changing a value, where the
  // system can (Linux 6.1 on); the mapping's advice stays as it was. Runs on
  // the calling thread, taking no further page while an exchange waits.
  // False when the system merged nothing.
  static bool MergeIntoLargePages(void* at, std::size_t bytes);
  // The same on a kept worker, off the caller's thread. A range asked for
  // while a merge runs is merged after it (only the latest one asked).
  static void MergeIntoLargePagesAhead(void* at, std::size_t bytes);
  // Test aid: the exchanges' page moves numbered first..last from now on
  // (1: the next) are taken as refused by the system; (0, 0): none.
  static void FailMoves(int first, int last);
  // Test aids: the large pages the process's merges have finished so far
  // (merged or not), and how many finished while the latest exchange waited
  // for its turn.
  static long long LargePagesMergeDone();
  static long long LargePagesDoneWhileLastExchangeWaited();
  // Test aid: the large pages the system has refused to merge so far (its
  // memory too fragmented for a free large page, or the range busy).
  static long long LargePagesRefused();
  // Test aid, while `hold`: a merge keeps each large page's turn until an
  // exchange waits for the pages, and a waiting exchange takes its turn
  // only once the merge has asked for its next page (or none runs), so
  // that which of them goes first follows from their order, not from the
  // threads' timing. Off: as without it.
  static void HoldTurnsAtPageEnds(bool hold);

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};
