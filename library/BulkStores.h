// Clearing and copying large double arrays.
//
// Arrays far larger than the caches are written with streaming stores:
// straight to memory, without first reading each line they replace, which
// halves the memory traffic of a fill or a copy. Small ones (which the
// caller may well read back from the cache) take memset and memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvora::bulk {

// From this many bytes on, the streaming stores.
constexpr std::size_t kStreamingBytes = std::size_t{1} << 20;

// x[0..count) = 0.
inline void Clear(double* x, std::size_t count) {
#if defined(__SSE2__)
  if (count * sizeof(double) >= kStreamingBytes) {
    // One double to reach a 16-byte boundary (doubles are 8-byte aligned).
    if (reinterpret_cast<std::uintptr_t>(x) % 16 != 0) {
      *x++ = 0.0;
      --count;
    }
    const __m128d zero = _mm_setzero_pd();
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) _mm_stream_pd(x + i, zero);
    _mm_sfence();
    if (i < count) x[i] = 0.0;
    return;
  }
#endif
  std::memset(x, 0, count * sizeof(double));
}

// to[0..count) = from[0..count) (the arrays do not overlap).
inline void Copy(double* to, const double* from, std::size_t count) {
#if defined(__SSE2__)
  if (count * sizeof(double) >= kStreamingBytes) {
    if (reinterpret_cast<std::uintptr_t>(to) % 16 != 0) {
      *to++ = *from++;
      --count;
    }
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) _mm_stream_pd(to + i, _mm_loadu_pd(from + i));
    _mm_sfence();
    if (i < count) to[i] = from[i];
    return;
  }
#endif
  std::memcpy(to, from, count * sizeof(double));
}

}  // namespace kelvora::bulk
