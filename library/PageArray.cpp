// Work arrays in pages of their own: mapped when grown, unmapped when let go.
#include "PageArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace kelvora {
namespace {

std::atomic<std::size_t> g_bytes{0};
// Each array starts its own number of cache lines into its first page: arrays of a power of two
// doubles that all started on a page would fall on the same cache sets point for point, and a
// transform reading several of them at once would evict its own lines.
std::atomic<std::size_t> g_staggers{0};
constexpr std::size_t kLine = 64;
constexpr std::size_t kStaggers = 61;  // lines (prime: successive arrays fall apart)
// Arrays of this many bytes and more start at a huge page's boundary, so that a system that
// gives huge pages to every mapping can give them whole; none is asked for (a request makes the
// kernel compact memory on the fault, a stall of its own on a fragmented machine).
constexpr std::size_t kHuge = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = 2 * kHuge;

std::size_t PageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

PageArray::PageArray(PageArray&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

PageArray& PageArray::operator=(PageArray&& other) noexcept {
  if (this != &other) {
    Release();
    base_ = std::exchange(other.base_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

bool PageArray::Fit(std::size_t count) {
  if (count <= count_ && data_ != nullptr) return true;
  Release();
  if (count == 0) return true;
  const std::size_t page = PageSize();
  if (count > (~std::size_t{0} - page) / sizeof(double)) return false;
  const std::size_t stagger = kLine * (g_staggers.fetch_add(7, std::memory_order_relaxed) % kStaggers);
  std::size_t bytes = (stagger + count * sizeof(double) + page - 1) / page * page;
  void* at = nullptr;
  if (bytes >= kHugeFrom) {
    // A large array from a huge page's start (see kHuge).
    void* wide = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED) return false;
    const auto first = reinterpret_cast<std::uintptr_t>(wide);
    const std::uintptr_t aligned = (first + kHuge - 1) / kHuge * kHuge;
    if (aligned > first) ::munmap(wide, aligned - first);
    if (first + kHuge > aligned) ::munmap(reinterpret_cast<void*>(aligned + bytes), first + kHuge - aligned);
    at = reinterpret_cast<void*>(aligned);
  } else {
    at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return false;
  }
  base_ = at;
  data_ = reinterpret_cast<double*>(static_cast<unsigned char*>(at) + stagger);
  count_ = (bytes - stagger) / sizeof(double);
  bytes_ = bytes;
  g_bytes.fetch_add(bytes, std::memory_order_relaxed);
  return true;
}

void PageArray::Release() {
  if (data_ == nullptr) return;
  ::munmap(base_, bytes_);
  g_bytes.fetch_sub(bytes_, std::memory_order_relaxed);
  base_ = nullptr;
  data_ = nullptr;
  count_ = 0;
  bytes_ = 0;
}

std::size_t PageArrayBytes() { return g_bytes.load(std::memory_order_relaxed); }

}  // namespace kelvora
