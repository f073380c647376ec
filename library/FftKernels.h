// The pieces the FFT engine's files share (internal to the engine): vectors
// of four doubles, the butterflies, the twiddle tables and scratch of the
// power-of-two transform, the plans of other lengths, and the steps one
// file hands another. FftEngine.h is the engine's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "VectorClones.h"

namespace kelvora::fft::detail {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kSqrtHalf = 0.70710678118654752440084436210484904;

// Offset between the scratch arrays, doubles (a few cache lines).
constexpr std::size_t kSkew = 40;

#define KELVORA_FFT_CLONES KELVORA_CLONES
#define KELVORA_FFT_INLINE static inline __attribute__((always_inline))
// The fixed loops over the points of a butterfly are unrolled, so their
// values stay in registers.
#if defined(__clang__)
#define KELVORA_FFT_UNROLL _Pragma("unroll")
#else
#define KELVORA_FFT_UNROLL _Pragma("GCC unroll 16")
#endif

// Four doubles; only ever used inside always-inlined helpers, so the ABI
// note about passing 32-byte vectors without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double V4 __attribute__((vector_size(32)));

template <typename V = V4>
KELVORA_FFT_INLINE V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
KELVORA_FFT_INLINE void Store(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
KELVORA_FFT_INLINE V4 Splat(double x) { return V4{x, x, x, x}; }

// Spans up to 2^kProductTableLog keep W^2p and W^3p in tables; longer ones
// form them in the pass.
constexpr unsigned kProductTableLog = 14;

// Twiddle factors of one span S: W^p = e^(-2*pi*i*p/S) for p = 0..S/4-1,
// and for short spans their products W^2p, W^3p.
struct Twiddles {
  std::vector<double> w1r, w1i;
  std::vector<double> w2r, w2i, w3r, w3i;  // empty above kProductTableLog
};

// W^2p and W^3p from W^p, the one way every pass forms them.
template <typename T>
KELVORA_FFT_INLINE void Products(const T& w1r, const T& w1i, T& w2r, T& w2i, T& w3r, T& w3i) {
  w2r = w1r * w1r - w1i * w1i;
  w2i = 2.0 * w1r * w1i;
  w3r = w1r * w2r - w1i * w2i;
  w3i = w1r * w2i + w1i * w2r;
}

// The table of a span 2^logSpan, made on its first use on any thread and
// kept for the process's life; later calls read it without a lock. Throws
// std::bad_alloc without the memory for it.
const Twiddles& TwiddlesFor(unsigned logSpan);

// This thread's scratch for the power-of-two transforms, at least `doubles`
// long and starting on a cache line (it grows to the longest one run);
// null when the memory for it is not there.
double* Scratch(std::size_t doubles);
// Lets this thread's scratch go (made again at its next use).
void ReleaseScratch();

// ---------------------------------------------------------------------------
// Butterflies.

// 4-point DIF transform of (a, b, c, d) = (r0, r1, r2, r3), outputs in
// natural order: 0 = (a + c) + (b + d), 1 = (a - c) - i (b - d),
// 2 = (a + c) - (b + d), 3 = (a - c) + i (b - d).
template <typename T>
KELVORA_FFT_INLINE void Dft4(T& r0, T& i0, T& r1, T& i1, T& r2, T& i2, T& r3, T& i3) {
  const T t0r = r0 + r2, t0i = i0 + i2, t1r = r0 - r2, t1i = i0 - i2;
  const T t2r = r1 + r3, t2i = i1 + i3, t3r = r1 - r3, t3i = i1 - i3;
  r0 = t0r + t2r;
  i0 = t0i + t2i;
  r1 = t1r + t3i;
  i1 = t1i - t3r;
  r2 = t0r - t2r;
  i2 = t0i - t2i;
  r3 = t1r - t3i;
  i3 = t1i + t3r;
}

// (r + i im) *= (wr + i wi).
template <typename T>
KELVORA_FFT_INLINE void Multiply(T& r, T& i, const T& wr, const T& wi) {
  const T nr = r * wr - i * wi;
  const T ni = r * wi + i * wr;
  r = nr;
  i = ni;
}

// The differences of the radix-2 step of span 8 times W8^j, j = 0..3.
template <typename T>
KELVORA_FFT_INLINE void Twiddle8(const T* dr, const T* di, T* er, T* ei) {
  er[0] = dr[0];
  ei[0] = di[0];
  er[1] = kSqrtHalf * (dr[1] + di[1]);  // * (1 - i) / sqrt 2
  ei[1] = kSqrtHalf * (di[1] - dr[1]);
  er[2] = di[2];  // * -i
  ei[2] = -dr[2];
  er[3] = kSqrtHalf * (di[3] - dr[3]);  // * (-1 - i) / sqrt 2
  ei[3] = -kSqrtHalf * (dr[3] + di[3]);
}

// 8-point DIF transform of r[0..7], outputs in natural order: a radix-2
// step of span 8 ((a - b) * W8^j, j = 0..3) and two 4-point transforms.
template <typename T>
KELVORA_FFT_INLINE void Dft8(T* r, T* i) {
  T dr[4], di[4];
  KELVORA_FFT_UNROLL
  for (int j = 0; j < 4; ++j) {
    dr[j] = r[j] - r[j + 4];
    di[j] = i[j] - i[j + 4];
    r[j] = r[j] + r[j + 4];
    i[j] = i[j] + i[j + 4];
  }
  T er[4], ei[4];
  Twiddle8(dr, di, er, ei);
  Dft4(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
  Dft4(er[0], ei[0], er[1], ei[1], er[2], ei[2], er[3], ei[3]);
  // Even outputs 2m come from the sums, odd ones 2m + 1 from the differences.
  const T sr[4] = {r[0], r[1], r[2], r[3]}, si[4] = {i[0], i[1], i[2], i[3]};
  KELVORA_FFT_UNROLL
  for (int m = 0; m < 4; ++m) {
    r[2 * m] = sr[m];
    i[2 * m] = si[m];
    r[2 * m + 1] = er[m];
    i[2 * m + 1] = ei[m];
  }
}

// Rows of a 4 x 4 block of doubles become its columns.
KELVORA_FFT_INLINE void Transpose(V4& a, V4& b, V4& c, V4& d) {
  const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
  const V4 t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
  const V4 t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  c = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// r[k], i[k] = the four doubles at x + k * stride, k < kCount (and back).
template <std::size_t kCount>
KELVORA_FFT_INLINE void LoadRows(const double* xr, const double* xi, std::size_t stride, V4* r, V4* i) {
  KELVORA_FFT_UNROLL
  for (std::size_t k = 0; k < kCount; ++k) {
    r[k] = Load(xr + k * stride);
    i[k] = Load(xi + k * stride);
  }
}

template <std::size_t kCount>
KELVORA_FFT_INLINE void StoreRows(double* xr, double* xi, std::size_t stride, const V4* r, const V4* i) {
  KELVORA_FFT_UNROLL
  for (std::size_t k = 0; k < kCount; ++k) {
    Store(xr + k * stride, r[k]);
    Store(xi + k * stride, i[k]);
  }
}

// The twiddles of point p of a stage: W^p, W^2p, W^3p.
struct Twiddle3 {
  V4 w1r, w1i, w2r, w2i, w3r, w3i;
};

// The radix-4 butterfly of a stage: the 4-point transform of r[0..3],
// outputs 1, 2, 3 times W^p, W^2p, W^3p (natural order).
KELVORA_FFT_INLINE void Radix4(V4* r, V4* i, const Twiddle3& w) {
  Dft4(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
  Multiply(r[1], i[1], w.w1r, w.w1i);
  Multiply(r[2], i[2], w.w2r, w.w2i);
  Multiply(r[3], i[3], w.w3r, w.w3i);
}

// ---------------------------------------------------------------------------
// The power-of-two transform's steps (FftStages.cpp, FftPasses.cpp). Those
// built for several instruction sets are declared here without the clones'
// attribute, so that a caller in another file reaches the one the loader
// picked.

// Self-sorting transform of 2^logN points, logN in 4..11 or 14 (the lengths
// Direct takes, and the blocks), from x to z through the scratch pair t
// (2^logN doubles each); x may be z and is not written unless it is z.
void PingPong(const double* xr, const double* xi, double* zr, double* zi, unsigned logN, double* tr,
              double* ti);

// Four blocks of 2^10 points at z (`pitch` apart, after their first radix-4
// stage) finished together, their outputs written in natural order to x;
// s is a block's scratch pair.
void FourBlocks(double* zr, double* zi, std::size_t pitch, double* xr, double* xi, double* sr, double* si);

// What is known of the parts (a, b) of a transform as it runs (Shape).
struct Run {
  bool zeroB = false, zeroUpper = false, upperUnused = false, aUnused = false, bUnused = false;
  bool shared = false;
};

// The transform of 2^logN points (logN above 3) in blocks that stay in the
// cache, in shares with the library's crew when run.shared (and logN above
// 14); false, nothing done, without memory for the scratch.
bool Blocked(double* re, double* im, unsigned logN, const Run& run);

// The transform of 2^logN points (logN above 1) in place with no scratch:
// slow, the same bits.
void InPlace(double* re, double* im, unsigned logN);

// ---------------------------------------------------------------------------
// Lengths that are not a power of two (FftMixedRadix.cpp, FftChirpZ.cpp).

// Odd prime factors up to this run in mixed radix, others as a chirp-z.
constexpr unsigned kLargestRadix = 31;

struct OddStage {
  unsigned radix = 0;
  std::size_t span = 0;        // S: the sub-transforms' span
  std::vector<double> wr, wi;  // W_S^j, j < S / radix
};

struct AnyPlan {
  std::size_t length = 0;
  // Mixed radix.
  std::size_t pow2 = 1;                // P
  std::vector<OddStage> stages;        // in the order they run
  std::vector<std::uint32_t> blockOf;  // q -> the block holding outputs q + Q m
  // Chirp-z.
  bool bluestein = false;
  std::size_t m = 0;
  std::vector<double> cr, ci;  // c[n], n < N
  std::vector<double> br, bi;  // spectrum of the chirp's conjugate, over M
  // Split step of a real record of this length (even): W_N^k, k < RealSplitEnd.
  std::vector<double> splitR, splitI;
};

// e^(-2 pi i num / den), in long double and rounded once: c + i s.
void Root(std::uint64_t num, std::uint64_t den, double& c, double& s);

// This thread's work arrays for the transforms of any length (apart from
// the power-of-two engine's own), at least `doubles` long; throws
// std::bad_alloc without the memory.
double* AnyScratch(std::size_t doubles);

// Fills the mixed-radix part of `plan` (its length and pow2 set) for an odd
// part q whose prime `factors` (ascending) are all up to kLargestRadix.
void PlanMixedRadix(AnyPlan& plan, std::size_t q, const std::vector<unsigned>& factors);
// The forward transform of plan.length points, a mixed-radix plan, in place;
// shared: its steps in shares with the library's crew for long lengths.
bool MixedRadix(const AnyPlan& plan, double* re, double* im, bool shared);

// Fills the chirp-z part of `plan` (its length set).
void PlanChirpZ(AnyPlan& plan);
// The forward transform of plan.length points, a chirp-z plan, in place.
bool Bluestein(const AnyPlan& plan, double* re, double* im);

}  // namespace kelvora::fft::detail
