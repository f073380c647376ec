// Fixed arrays with inclusive lower and upper bounds, indexed as the program counts (channels
// 1..32, spectrum bins 0..N). Indexes are checked by assert in debug builds only.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/base/PageBlock.h"

// VbArray<T, Lo, Hi>: one dimension, element i at data()[i - Lo].
// VbArray2<T, Lo1, Hi1, Lo2, Hi2>: two dimensions, the FIRST index varying
// fastest in memory: element (i, j) at data()[(i - Lo1) + (Hi1 - Lo1 + 1) * (j - Lo2)].
// The computation library receives that layout by a pointer to the first element: it never changes.

namespace vbarray_detail {

// N numbers in pages of their own (PageBlock, large pages asked for), for the arrays of 2 MiB
// and more; parts never written read as zeros.
template <typename T, std::size_t N>
class PagedArray {
 public:
  PagedArray() : pages_(N * sizeof(T), true) {}
  PagedArray(const PagedArray& o) : pages_(N * sizeof(T), true) {
    std::memcpy(data(), o.data(), N * sizeof(T));
  }
  PagedArray& operator=(const PagedArray& o) {
    if (this != &o) std::memmove(data(), o.data(), N * sizeof(T));
    return *this;
  }

  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* data() { return reinterpret_cast<T*>(pages_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(pages_.data()); }
  T* begin() { return data(); }
  T* end() { return data() + N; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + N; }
  void fill(const T& v) { std::fill(begin(), end(), v); }
  // Exchanges the pages themselves: no element is copied.
  friend void swap(PagedArray& a, PagedArray& b) noexcept { std::swap(a.pages_, b.pages_); }

 private:
  PageBlock pages_;  // zero until written: every element starts as T{}
};

// The storage of N elements: a plain array, or pages of their own for
// arithmetic values of 2 MiB and more.
template <typename T, std::size_t N>
using Storage = std::conditional_t<std::is_arithmetic_v<T> && N * sizeof(T) >= (std::size_t{2} << 20),
                                   PagedArray<T, N>, std::array<T, N>>;

}  // namespace vbarray_detail

template <typename T, int Lo, int Hi>
class VbArray {
  static_assert(Hi >= Lo, "empty bounds");

 public:
  using value_type = T;
  static constexpr int kLower = Lo;
  static constexpr int kUpper = Hi;
  static constexpr std::size_t kSize = static_cast<std::size_t>(Hi - Lo + 1);

  static constexpr int LBound() { return Lo; }
  static constexpr int UBound() { return Hi; }
  static constexpr std::size_t size() { return kSize; }
  static constexpr bool InBounds(int i) { return i >= Lo && i <= Hi; }

  T& operator()(int i) {
    assert(InBounds(i));
    return a_[static_cast<std::size_t>(i - Lo)];
  }
  const T& operator()(int i) const {
    assert(InBounds(i));
    return a_[static_cast<std::size_t>(i - Lo)];
  }
  T& operator[](int i) { return (*this)(i); }
  const T& operator[](int i) const { return (*this)(i); }

  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }
  auto begin() { return a_.begin(); }
  auto end() { return a_.end(); }
  auto begin() const { return a_.begin(); }
  auto end() const { return a_.end(); }

  void fill(const T& v) { a_.fill(v); }
  // Back to the start-of-run state: zeros, empty texts, False.
  void clear() { a_.fill(T{}); }
  // Exchanges the elements with another array's; an array in pages of its
  // own exchanges its pages, copying nothing (data() moves with them).
  void swap(VbArray& o) noexcept {
    using std::swap;
    swap(a_, o.a_);
  }

 private:
  vbarray_detail::Storage<T, kSize> a_{};
};

template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class VbArray2 {
  static_assert(Hi1 >= Lo1 && Hi2 >= Lo2, "empty bounds");

 public:
  using value_type = T;
  static constexpr std::size_t kDim1 = static_cast<std::size_t>(Hi1 - Lo1 + 1);
  static constexpr std::size_t kDim2 = static_cast<std::size_t>(Hi2 - Lo2 + 1);
  static constexpr std::size_t kSize = kDim1 * kDim2;

  static constexpr int LBound1() { return Lo1; }
  static constexpr int UBound1() { return Hi1; }
  static constexpr int LBound2() { return Lo2; }
  static constexpr int UBound2() { return Hi2; }
  static constexpr std::size_t size() { return kSize; }
  static constexpr bool InBounds(int i, int j) { return i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2; }
  // Position of element (i, j) counted from data().
  static constexpr std::size_t Offset(int i, int j) {
    return static_cast<std::size_t>(i - Lo1) + kDim1 * static_cast<std::size_t>(j - Lo2);
  }

  T& operator()(int i, int j) {
    assert(InBounds(i, j));
    return a_[Offset(i, j)];
  }
  const T& operator()(int i, int j) const {
    assert(InBounds(i, j));
    return a_[Offset(i, j)];
  }

  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }
  auto begin() { return a_.begin(); }
  auto end() { return a_.end(); }
  auto begin() const { return a_.begin(); }
  auto end() const { return a_.end(); }

  void fill(const T& v) { a_.fill(v); }
  void clear() { a_.fill(T{}); }

 private:
  vbarray_detail::Storage<T, kSize> a_{};
};

template <typename T, int Lo1, int Hi1, int Lo2, int Hi2, int Lo3, int Hi3>
class VbArray3 {
  static_assert(Hi1 >= Lo1 && Hi2 >= Lo2 && Hi3 >= Lo3, "empty bounds");

 public:
  using value_type = T;
  static constexpr std::size_t kDim1 = static_cast<std::size_t>(Hi1 - Lo1 + 1);
  static constexpr std::size_t kDim2 = static_cast<std::size_t>(Hi2 - Lo2 + 1);
  static constexpr std::size_t kDim3 = static_cast<std::size_t>(Hi3 - Lo3 + 1);
  static constexpr std::size_t kSize = kDim1 * kDim2 * kDim3;

  static constexpr std::size_t size() { return kSize; }
  static constexpr bool InBounds(int i, int j, int k) {
    return i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2 && k >= Lo3 && k <= Hi3;
  }
  static constexpr std::size_t Offset(int i, int j, int k) {
    return static_cast<std::size_t>(i - Lo1) +
           kDim1 * (static_cast<std::size_t>(j - Lo2) + kDim2 * static_cast<std::size_t>(k - Lo3));
  }

  T& operator()(int i, int j, int k) {
    assert(InBounds(i, j, k));
    return a_[Offset(i, j, k)];
  }
  const T& operator()(int i, int j, int k) const {
    assert(InBounds(i, j, k));
    return a_[Offset(i, j, k)];
  }
  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }
  void fill(const T& v) { a_.fill(v); }
  void clear() { a_.fill(T{}); }

 private:
  vbarray_detail::Storage<T, kSize> a_{};
};

// Two dimensions whose second bound is set at run time (Redim), first index
// fastest like VbArray2. Redim discards the old contents (zero-filled).
template <typename T, int Lo1, int Hi1>
class VbDynArray2 {
 public:
  static constexpr std::size_t kDim1 = static_cast<std::size_t>(Hi1 - Lo1 + 1);

  void Redim(int lo2, int hi2) {
    lo2_ = lo2;
    hi2_ = hi2 < lo2 ? lo2 - 1 : hi2;
    a_.assign(kDim1 * static_cast<std::size_t>(hi2_ - lo2_ + 1), T{});
  }
  int LBound2() const { return lo2_; }
  int UBound2() const { return hi2_; }
  std::size_t size() const { return a_.size(); }
  bool InBounds(int i, int j) const { return i >= Lo1 && i <= Hi1 && j >= lo2_ && j <= hi2_; }

  T& operator()(int i, int j) {
    assert(InBounds(i, j));
    return a_[static_cast<std::size_t>(i - Lo1) + kDim1 * static_cast<std::size_t>(j - lo2_)];
  }
  const T& operator()(int i, int j) const {
    assert(InBounds(i, j));
    return a_[static_cast<std::size_t>(i - Lo1) + kDim1 * static_cast<std::size_t>(j - lo2_)];
  }
  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }

 private:
  int lo2_ = 1;
  int hi2_ = 0;
  std::vector<T> a_;
};
