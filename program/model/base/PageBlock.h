// A block of whole pages of memory of its own, mapped from the system: zero
// pages until first written, given back when the block ends. Pages of one
// block can take the place of pages at another address without a copy
// (Exchange), which is how a record read into fresh memory replaces the
// one in place only once the read has succeeded.
//
// Std and POSIX only.
#pragma once

#include <cstddef>

// The process's allocator set up for a program that reads large records
// beside building its windows: the main heap grows 16 MiB at a time, and
// blocks below 16 MiB (pictures among them) come from the heaps rather
// than from mappings of their own, so that threads' allocations seldom
// change the process's mappings (each change waits for any thread that
// holds the map, FillWritable's pieces among them) and memory freed is
// used again without fresh pages. Called first thing in main, before any
// thread starts.
void SetUpProcessAllocator();

class PageBlock {
 public:
  PageBlock() = default;
  // `bytes` rounded up to whole pages; throws std::bad_alloc when refused.
  // Small pages, unless `largePages` asks for large ones from 2 MiB on: for
  // arrays mostly read where never written, which then read the system's
  // one large page of zeros, a fault per 2 MiB. Memory written whole, such
  // as a record, keeps to small pages: a large page is taken from the free
  // blocks of 2 MiB and more, which a virtual machine hands back to its host
  // while they lie free, and its first write then waits for the host to
  // find memory again (a record's 64 MiB took 0.5-0.9 s of system time after
  // a few idle seconds, in small pages 20-30 ms).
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
  // Gives the whole pages within [at, at + bytes) their own memory now, by
  // a first write that changes no value: the faults are taken on the
  // calling thread instead of the next writer's, and other threads' changes
  // to the process's mappings do not wait for them. Pages at the range's
  // ends that are only partly inside stay as they are. Only for memory no
  // other thread reads or writes meanwhile (a thread's own staging area
  // just made): the first write is a write.
  static void MakeWritable(void* at, std::size_t bytes);
  // The same by the system's call that fills a range, a piece of 256 KiB at
  // a time (MakeWritable where the system has no such call): about a third
  // less CPU per page than a first write, since the pages are not faulted
  // one by one, but each piece holds the process's map of memory for
  // reading meanwhile (a few hundred microseconds), so that another
  // thread's change to a mapping waits for it. The one way to make pages
  // ready ahead of their writer, for memory another thread may read or
  // write meanwhile (the signal buffer, the spectrum arrays): the system's
  // fill writes none of it.
  static void FillWritable(void* at, std::size_t bytes);

  // Swaps this block's pages with the size() bytes at `at` (page-aligned,
  // inside one mapping of pages such as another block's): afterwards `at`
  // holds what this block held, and this block the pages that were at `at`
  // (at another address; or none, size 0, where the system cannot keep
  // them). False when the system refuses: nothing changed. Nothing may read
  // or write the bytes at `at` while the exchange runs: between its two
  // steps they are mapped but empty (they read as zeros).
  bool Exchange(std::byte* at);
  // Merges the pages within [at, at + bytes), written already, into large
  // pages, without changing a value: the whole large pages inside the range,
  // one at a time, where the system can (Linux 6.1 on; elsewhere they stay
  // small). The mapping's advice stays as it was, so pages first written
  // later are small. A record is written into small pages for a quick first
  // write (see the constructor), but its readers then go through it a
  // channel at a time, a few bytes of every frame, and in small pages each
  // 4 KiB costs a translation of its own. Slow where the host must first
  // find memory for the large pages; an exchange waits for the large page
  // under way. False when the system merged nothing.
  static bool MergeIntoLargePages(void* at, std::size_t bytes);
  // The same on a kept worker, off the caller's thread. A range asked for
  // while a merge runs is merged after it (only the latest one asked).
  static void MergeIntoLargePagesAhead(void* at, std::size_t bytes);
  // Test aid: the exchanges' page moves numbered first..last from now on
  // (1: the next) are taken as refused by the system; (0, 0): none.
  static void FailMoves(int first, int last);

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};
