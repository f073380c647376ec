// Work arrays of doubles in pages mapped from the system for them alone (library-internal): what
// they held goes back to the system when they are let go, whatever the process's allocator keeps
// in its heaps (a thread's heap keeps its top pad resident; blocks below the mapping threshold
// the program sets stay in the heaps). For the large arrays a thread or a making keeps between
// transforms, which are made seldom and let go at a run's end.
#pragma once

#include <cstddef>

namespace kelvora {

class PageArray {
 public:
  PageArray() = default;
  ~PageArray() { Release(); }
  PageArray(PageArray&& other) noexcept;
  PageArray& operator=(PageArray&& other) noexcept;
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;

  // At least `count` doubles, from a cache line's start: kept when they are there already (their values too), else mapped
  // afresh (zeros; the values before are not kept). False, and nothing held, without the memory.
  bool Fit(std::size_t count);
  // Lets the pages go to the system.
  void Release();
  double* data() const { return data_; }
  std::size_t size() const { return count_; }

 private:
  void* base_ = nullptr;  // the mapping
  double* data_ = nullptr;  // a few cache lines into it
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// Bytes held by every PageArray of the process (a test aid).
std::size_t PageArrayBytes();

}  // namespace kelvora
