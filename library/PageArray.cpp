// Work arrays in pages of their own: mapped when grown, unmapped when let go.
#include "PageArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace kelvora {
namespace {

std::atomic<std::size_t> g_bytes{0};

std::size_t PageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

PageArray::PageArray(PageArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

PageArray& PageArray::operator=(PageArray&& other) noexcept {
  if (this != &other) {
    Release();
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
  const std::size_t bytes = (count * sizeof(double) + page - 1) / page * page;
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  data_ = static_cast<double*>(at);
  count_ = bytes / sizeof(double);
  bytes_ = bytes;
  g_bytes.fetch_add(bytes, std::memory_order_relaxed);
  return true;
}

void PageArray::Release() {
  if (data_ == nullptr) return;
  ::munmap(data_, bytes_);
  g_bytes.fetch_sub(bytes_, std::memory_order_relaxed);
  data_ = nullptr;
  count_ = 0;
  bytes_ = 0;
}

std::size_t PageArrayBytes() { return g_bytes.load(std::memory_order_relaxed); }

}  // namespace kelvora
