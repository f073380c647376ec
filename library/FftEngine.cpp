// Radix-4 FFT on split real/imaginary arrays.
//
// Every transform runs the same radix-4 decimation-in-frequency butterflies:
// a stage over sub-transforms of span S combines the points p, p + S/4,
// p + S/2 and p + 3S/4 of each into a 4-point transform and multiplies its
// outputs 1, 2, 3 by W^p, W^2p, W^3p (W = e^(-2 pi i / S)); the stages run
// from span L down to span 16 or 32, and a last stage of span 4 (a 4-point
// transform) or 8 (a radix-2 step and two 4-point transforms) closes them.
// The factors come from one table per span (W^2p and W^3p always formed
// from W^p by the same products), so every path below gives the same bits
// as every other, and as the in-place form with a bit-reversal pass that
// the library used before. Only where the values wait between stages
// depends on the length:
//
//  - up to 2^11 points, and 2^14, the stages go back and forth between the
//    caller's arrays and a scratch pair (the self-sorting form): each stage
//    writes its outputs where the next one reads them, and the result comes
//    out in natural order with no reordering pass. These stages are built
//    for every such length, so all their strides are constants;
//  - longer transforms go in three steps that keep their data in cache
//    (Blocked below).
//
// The inverse transform uses the identity IDFT(x) = swap(DFT(swap(x))),
// where swap exchanges real and imaginary parts: with split arrays that is
// a forward transform with the two array pointers exchanged, at no cost.
//
// The butterflies work on four doubles at a time through the compiler's
// generic vectors, in functions built for several instruction sets
// (VectorClones.h).
#include "FftEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "VectorClones.h"
#include "ShareCrew.h"

namespace kelvora::fft {
namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kSqrtHalf = 0.70710678118654752440084436210484904;

// The lengths that run the self-sorting stages on the whole record (with
// its scratch it stays in the level-2 cache); the others go in blocks
// (Blocked): odd ones above 2^11, whose last stage (span 8) would stride
// across the cache sets, and 2^12, which goes faster as four blocks that
// stay in the level-1 cache.
constexpr bool Direct(unsigned logN) { return logN <= 11 || logN == 14; }

// Offset between the scratch arrays, doubles (a few cache lines).
constexpr std::size_t kSkew = 40;

// Spans up to 2^kProductTableLog keep W^2p and W^3p in tables; longer ones
// form them in the pass (memory costs more there than the multiplications).
constexpr unsigned kProductTableLog = 14;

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

std::unique_ptr<Twiddles> MakeTwiddles(unsigned logSpan) {
  auto t = std::make_unique<Twiddles>();
  const std::size_t span = std::size_t{1} << logSpan;
  const std::size_t quarter = span / 4;
  t->w1r.resize(quarter);
  t->w1i.resize(quarter);
  const std::size_t eighth = span / 8;
  for (std::size_t j = 0; j < quarter; ++j) {
    // Angles above pi/4 are taken from the complementary angle, so every
    // factor comes from an argument of at most pi/4.
    if (j <= eighth) {
      const double a = 2.0 * kPi * static_cast<double>(j) / static_cast<double>(span);
      t->w1r[j] = std::cos(a);
      t->w1i[j] = -std::sin(a);
    } else {
      const double a = 2.0 * kPi * static_cast<double>(quarter - j) / static_cast<double>(span);
      t->w1r[j] = std::sin(a);
      t->w1i[j] = -std::cos(a);
    }
  }
  if (logSpan <= kProductTableLog) {
    t->w2r.resize(quarter);
    t->w2i.resize(quarter);
    t->w3r.resize(quarter);
    t->w3i.resize(quarter);
    for (std::size_t j = 0; j < quarter; ++j)
      Products(t->w1r[j], t->w1i[j], t->w2r[j], t->w2i[j], t->w3r[j], t->w3i[j]);
  }
  return t;
}

// The table of a span, made once; later calls read it without a lock.
const Twiddles& TwiddlesFor(unsigned logSpan) {
  static std::atomic<const Twiddles*> ready[64];
  const Twiddles* t = ready[logSpan].load(std::memory_order_acquire);
  if (t != nullptr) return *t;
  static std::mutex mutex;
  static std::array<std::unique_ptr<Twiddles>, 64> owned;
  std::lock_guard<std::mutex> lock(mutex);
  if (!owned[logSpan]) {
    owned[logSpan] = MakeTwiddles(logSpan);
    ready[logSpan].store(owned[logSpan].get(), std::memory_order_release);
  }
  return *owned[logSpan];
}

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

// ---------------------------------------------------------------------------
// Self-sorting stages. Stage (n, s): s interleaved sub-transforms of span n,
// point p of sub-transform q at x[q + s p]; output k of the 4-point
// transform of point p goes to y[q + s (4p + k)], which is point p of
// sub-transform q + s k of the next stage (span n/4, 4s of them). The
// stages are built for each length L they run on, so that every stride is a
// constant.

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

// The first stage (s = 1): four points p at a time, their outputs
// transposed so that each p's four outputs are stored together.
template <std::size_t L>
KELVORA_FFT_INLINE void FirstStage(const double* xr, const double* xi, double* yr, double* yi,
                                   const Twiddles& tw) {
  constexpr std::size_t n4 = L / 4;
  for (std::size_t p = 0; p < n4; p += 4) {
    V4 r[4], i[4];
    LoadRows<4>(xr + p, xi + p, n4, r, i);
    const Twiddle3 w{Load(tw.w1r.data() + p), Load(tw.w1i.data() + p), Load(tw.w2r.data() + p),
                     Load(tw.w2i.data() + p), Load(tw.w3r.data() + p), Load(tw.w3i.data() + p)};
    Radix4(r, i, w);
    Transpose(r[0], r[1], r[2], r[3]);
    Transpose(i[0], i[1], i[2], i[3]);
    StoreRows<4>(yr + 4 * p, yi + 4 * p, 4, r, i);
  }
}

// A later stage (span n < L, s = L/n >= 4): four sub-transforms q at a
// time, one twiddle per p.
template <std::size_t L, std::size_t n>
KELVORA_FFT_INLINE void LaterStage(const double* xr, const double* xi, double* yr, double* yi,
                                   const Twiddles& tw) {
  constexpr std::size_t s = L / n, n4 = n / 4, quarter = L / 4;
  for (std::size_t p = 0; p < n4; ++p) {
    const Twiddle3 w{Splat(tw.w1r[p]), Splat(tw.w1i[p]), Splat(tw.w2r[p]),
                     Splat(tw.w2i[p]), Splat(tw.w3r[p]), Splat(tw.w3i[p])};
    const double* ar = xr + s * p;
    const double* ai = xi + s * p;
    double* outR = yr + 4 * s * p;
    double* outI = yi + 4 * s * p;
    for (std::size_t q = 0; q < s; q += 4) {
      V4 r[4], i[4];
      LoadRows<4>(ar + q, ai + q, quarter, r, i);
      Radix4(r, i, w);
      StoreRows<4>(outR + q, outI + q, s, r, i);
    }
  }
}

// The last stage, span 2^lLast = 4 or 8, of sub-transforms q..q+3 (their
// points s apart): outputs k (natural order) in r[k], i[k].
template <unsigned lLast>
KELVORA_FFT_INLINE void LastButterflies(const double* xr, const double* xi, std::size_t s, std::size_t q,
                                        V4* r, V4* i) {
  LoadRows<(std::size_t{1} << lLast)>(xr + q, xi + q, s, r, i);
  if constexpr (lLast == 2)
    Dft4(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
  else
    Dft8(r, i);
}

// The last stage of a transform of L points: each sub-transform's points are
// read and written at the same places, so x and y may be the same arrays.
template <std::size_t L, unsigned lLast>
KELVORA_FFT_INLINE void LastStage(const double* xr, const double* xi, double* yr, double* yi) {
  constexpr std::size_t kPoints = std::size_t{1} << lLast, s = L / kPoints;
  for (std::size_t q = 0; q < s; q += 4) {
    V4 r[kPoints], i[kPoints];
    LastButterflies<lLast>(xr, xi, s, q, r, i);
    StoreRows<kPoints>(yr + q, yi + q, s, r, i);
  }
}

// Stages of span 2^l and below of a transform of 2^kLog points, from x to
// y; then on between y and the other buffer of the pair (z, t), the last
// stage ending in z.
// Without kLast the last stage is left out (the caller runs it).
template <unsigned kLog, unsigned l, bool kLast = true>
KELVORA_FFT_INLINE void Stages(const double* xr, const double* xi, double* yr, double* yi, double* zr,
                               double* zi, double* tr, double* ti) {
  constexpr std::size_t L = std::size_t{1} << kLog;
  if constexpr (l > 3) {
    const Twiddles& tw = TwiddlesFor(l);
    if constexpr (l == kLog)
      FirstStage<L>(xr, xi, yr, yi, tw);
    else
      LaterStage<L, (std::size_t{1} << l)>(xr, xi, yr, yi, tw);
    double* nextR = yr == tr ? zr : tr;
    double* nextI = yi == ti ? zi : ti;
    Stages<kLog, l - 2, kLast>(yr, yi, nextR, nextI, zr, zi, tr, ti);
  } else if constexpr (kLast) {
    LastStage<L, l>(xr, xi, zr, zi);
  }
}

// Self-sorting transform of 2^logN points (the lengths Direct takes, and
// the blocks) from
// x to z, using t (2^logN doubles each for the real and the imaginary
// parts) between stages. x may be z; x is not written unless it is z.
template <unsigned kLog>
KELVORA_FFT_INLINE void PingPongOf(const double* xr, const double* xi, double* zr, double* zi, double* tr,
                                   double* ti) {
  Stages<kLog, kLog>(xr, xi, tr, ti, zr, zi, tr, ti);
}

// The lengths the self-sorting stages are built for: those Direct takes and
// the blocks.
using PingPongLogs = std::integer_sequence<unsigned, 4, 5, 6, 7, 8, 9, 10, 11, 14>;

template <unsigned... kLogs>
KELVORA_FFT_INLINE void PingPongAny(const double* xr, const double* xi, double* zr, double* zi, unsigned logN,
                                    double* tr, double* ti, std::integer_sequence<unsigned, kLogs...>) {
  static_cast<void>(((logN == kLogs && (PingPongOf<kLogs>(xr, xi, zr, zi, tr, ti), true)) || ...));
}

KELVORA_FFT_CLONES void PingPong(const double* xr, const double* xi, double* zr, double* zi, unsigned logN,
                                 double* tr, double* ti) {
  PingPongAny(xr, xi, zr, zi, logN, tr, ti, PingPongLogs{});
}

// ---------------------------------------------------------------------------
// Other transforms, in three steps that each keep their data in cache:
//  1. radix-4 stages over the whole record and then, depth first, over its
//     quarters, down to blocks of 2^BlockLog points (kept in place: block b
//     then holds the sub-transform whose outputs are X[t * M + rev(b)],
//     M = number of blocks, rev = bit reversal over log2 M bits);
//  2. each block finished by the self-sorting stages while it sits in the
//     cache (outputs t in natural order);
//  3. one tiled transposition that puts X[t * M + rev(b)] in its place
//     (for four blocks of 2^10, 2^12 points in all, done by their last
//     stage: FourBlocks).
// 2^14 points (the largest blocks) run the self-sorting stages directly.
// Steps 1 and 2 work in a scratch copy, step 3 writes the caller's arrays.

// Blocks that fit the level-1 cache (2^10 points: re + im = 16 KB, and as
// much scratch) for 2^12 and 2^16 points, else the level-2 cache: 2^14 for
// longer even lengths, 2^11 for odd ones.
unsigned BlockLog(unsigned logN) {
  if (logN % 2 != 0) return 11;
  return logN <= 16 ? 10 : 14;
}

// One radix-4 stage over a block of span 4 * quarter (quarter a multiple of
// 4) from x to z (x may be z). Outputs: quarter 0 <- 0, 1 <- 2 * W^2j,
// 2 <- 1 * W^j, 3 <- 3 * W^3j (the bit-reversed order of the quarters);
// the output quarters lie `pitch` apart.
// kZeroB: xi[] is all zero; kZeroUpper: quarters 2 and 3 of x are all zero.
// Zeros are then taken as they are instead of read: the same operations on
// the same values, so the same bits.
template <bool kZeroB, bool kZeroUpper>
KELVORA_FFT_INLINE void OuterStageOf(const double* xr, const double* xi, double* zr, double* zi,
                                     std::size_t quarter, std::size_t pitch, const Twiddles& tw,
                                     std::size_t jFrom, std::size_t jTo) {
  const V4 zero{0.0, 0.0, 0.0, 0.0};
  for (std::size_t j = jFrom; j < jTo; j += 4) {
    V4 r[4], i[4];
    KELVORA_FFT_UNROLL
    for (std::size_t k = 0; k < 4; ++k) {
      const bool none = kZeroUpper && k >= 2;
      r[k] = none ? zero : Load(xr + k * quarter + j);
      i[k] = none || kZeroB ? zero : Load(xi + k * quarter + j);
    }
    Twiddle3 w;
    w.w1r = Load(tw.w1r.data() + j);
    w.w1i = Load(tw.w1i.data() + j);
    Products(w.w1r, w.w1i, w.w2r, w.w2i, w.w3r, w.w3i);
    Radix4(r, i, w);
    constexpr std::size_t kPlace[4] = {0, 2, 1, 3};
    KELVORA_FFT_UNROLL
    for (std::size_t k = 0; k < 4; ++k) {
      Store(zr + kPlace[k] * pitch + j, r[k]);
      Store(zi + kPlace[k] * pitch + j, i[k]);
    }
  }
}

// Points j of the stage for jFrom <= j < jTo (multiples of 4; by default
// all of them).
KELVORA_FFT_CLONES void OuterStage(const double* xr, const double* xi, double* zr, double* zi,
                                   std::size_t quarter, std::size_t pitch, const Twiddles& tw,
                                   bool zeroB = false, bool zeroUpper = false, std::size_t jFrom = 0,
                                   std::size_t jTo = SIZE_MAX) {
  jTo = std::min(jTo, quarter);
  if (zeroUpper)
    OuterStageOf<false, true>(xr, xi, zr, zi, quarter, pitch, tw, jFrom, jTo);
  else if (zeroB)
    OuterStageOf<true, false>(xr, xi, zr, zi, quarter, pitch, tw, jFrom, jTo);
  else
    OuterStageOf<false, false>(xr, xi, zr, zi, quarter, pitch, tw, jFrom, jTo);
}

void Outer(const double* xr, const double* xi, double* zr, double* zi, unsigned logSize, unsigned logBlock,
           double* sr, double* si, bool zeroB = false, bool zeroUpper = false) {
  if (logSize == logBlock) {
    PingPong(xr, xi, zr, zi, logSize, sr, si);
    return;
  }
  const std::size_t quarter = std::size_t{1} << (logSize - 2);
  OuterStage(xr, xi, zr, zi, quarter, quarter, TwiddlesFor(logSize), zeroB, zeroUpper);
  for (std::size_t b = 0; b < 4; ++b)
    Outer(zr + b * quarter, zi + b * quarter, zr + b * quarter, zi + b * quarter, logSize - 2, logBlock, sr,
          si);
}

std::size_t ReverseBits(std::size_t v, unsigned bits) {
  std::size_t r = 0;
  for (unsigned b = 0; b < bits; ++b) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

// x[t * m + c] = z[rev(c) * blockSize + t] for t < rows (a multiple of 64,
// or blockSize), in tiles of 8 c by 8 t (four
// 4 x 4 transpositions): a tile reads one cache line of each of eight
// blocks and writes one line of each of eight output rows. The tiles go
// through bands of 64 output rows, so that the lines a band reads and
// writes stay in the cache and its pages in the TLB. (With four blocks,
// m = 4, a tile is 4 c wide and two of them fill an output line.)
// Only the bands from the one holding row rowFrom on up to the one before
// the one holding rowTo (by default all).
KELVORA_FFT_CLONES void Reorder(const double* z, double* x, std::size_t blockSize, unsigned logM,
                                std::size_t rows, std::size_t rowFrom = 0, std::size_t rowTo = SIZE_MAX) {
  const std::size_t m = std::size_t{1} << logM;
  const std::size_t width = m >= 8 ? 8 : 4;
  const std::size_t band = std::min<std::size_t>(64, rows);
  rowTo = std::min(rowTo, rows);
  for (std::size_t t0 = rowFrom / band * band; t0 < rowTo; t0 += band) {
    for (std::size_t c = 0; c < m; c += width) {
      const double* blocks[8];
      for (std::size_t g = 0; g < width; ++g) blocks[g] = z + ReverseBits(c + g, logM) * blockSize;
      for (std::size_t t = t0; t < t0 + band; t += 8) {
        for (std::size_t g = 0; g < width; g += 4) {
          const double* rows[4] = {blocks[g] + t, blocks[g + 1] + t, blocks[g + 2] + t, blocks[g + 3] + t};
          KELVORA_FFT_UNROLL
          for (std::size_t h = 0; h < 8; h += 4) {
            V4 a = Load(rows[0] + h), b = Load(rows[1] + h), d = Load(rows[2] + h), e = Load(rows[3] + h);
            Transpose(a, b, d, e);
            double* out = x + (t + h) * m + c + g;
            Store(out, a);
            Store(out + m, b);
            Store(out + 2 * m, d);
            Store(out + 3 * m, e);
          }
        }
      }
    }
  }
}

// Per thread: scratch for the transforms (grows to the longest one run);
// null when the memory for it is not there.
double* Scratch(std::size_t doubles) {
  thread_local std::unique_ptr<double[]> buffer;
  thread_local std::size_t size = 0;
  constexpr std::size_t kLine = 8;  // doubles: the scratch starts on a cache line
  if (size < doubles) {
    buffer.reset(new (std::nothrow) double[doubles + kLine]);
    size = buffer ? doubles : 0;
  }
  if (!buffer) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(buffer.get());
  return buffer.get() + (kLine - address / sizeof(double) % kLine) % kLine;
}

// Four blocks of 2^10 points (four radix-4 stages, so each block's values
// come back to it before the last stage) finished together from z: the last stages of the four blocks
// side by side, each 4 x 4 group of outputs transposed, write X[4t + c]
// (class c in block rev(c)) straight into x, with no reordering pass.
template <unsigned kLogBlock>
KELVORA_FFT_INLINE void FourBlocksOf(double* zr, double* zi, std::size_t pitch, double* xr, double* xi,
                                     double* sr, double* si) {
  constexpr std::size_t B = std::size_t{1} << kLogBlock;
  for (std::size_t b = 0; b < 4; ++b)
    Stages<kLogBlock, kLogBlock, false>(zr + b * pitch, zi + b * pitch, sr, si, zr + b * pitch,
                                        zi + b * pitch, sr, si);
  constexpr unsigned lLast = 2;
  constexpr std::size_t kPoints = 4, s = B / kPoints;
  constexpr std::size_t kBlockOfClass[4] = {0, 2, 1, 3};
  for (std::size_t q = 0; q < s; q += 4) {
    V4 r[4][kPoints], i[4][kPoints];
    KELVORA_FFT_UNROLL
    for (std::size_t c = 0; c < 4; ++c)
      LastButterflies<lLast>(zr + kBlockOfClass[c] * pitch, zi + kBlockOfClass[c] * pitch, s, q, r[c], i[c]);
    KELVORA_FFT_UNROLL
    for (std::size_t k = 0; k < kPoints; ++k) {
      Transpose(r[0][k], r[1][k], r[2][k], r[3][k]);
      Transpose(i[0][k], i[1][k], i[2][k], i[3][k]);
      double* outR = xr + 4 * (k * s + q);
      double* outI = xi + 4 * (k * s + q);
      KELVORA_FFT_UNROLL
      for (std::size_t l = 0; l < 4; ++l) {
        Store(outR + 4 * l, r[l][k]);
        Store(outI + 4 * l, i[l][k]);
      }
    }
  }
}

KELVORA_FFT_CLONES void FourBlocks(double* zr, double* zi, std::size_t pitch, double* xr, double* xi,
                                   double* sr, double* si) {
  FourBlocksOf<10>(zr, zi, pitch, xr, xi, sr, si);
}

// What is known of the parts (a, b) of a transform as it runs (Shape).
struct Run {
  bool zeroB = false, zeroUpper = false, upperUnused = false, aUnused = false, bUnused = false;
  bool shared = false;
};

// Blocked, its steps shared out with the library's crew: the first stage
// by points, the four quarters' stages and blocks by quarter (each with
// a block's scratch of its own), the transposition by bands of rows. Every
// value goes through the same operations as in Blocked, so the same bits.
// For lengths above 2^14 with blocks of 2^14 or 2^11 points (at least
// 16 blocks). Returns false (nothing done) without memory for the scratch.
bool BlockedShared(double* re, double* im, unsigned logN, const Run& run) {
  const std::size_t length = std::size_t{1} << logN;
  const unsigned logBlock = BlockLog(logN);
  const std::size_t block = std::size_t{1} << logBlock;
  const std::size_t quarter = length / 4;
  double* zr = Scratch(2 * length + 8 * block + 17 * kSkew);
  if (zr == nullptr) return false;
  double* zi = zr + length + 4 * kSkew;
  double* blockScratch = zi + length + 4 * kSkew;
  const Twiddles& tw = TwiddlesFor(logN);
  // The first stage, 16 shares of points.
  constexpr std::size_t kFirstShares = 16;
  const std::size_t points = quarter / kFirstShares;
  auto first = [&](std::size_t k) {
    OuterStage(re, im, zr, zi, quarter, quarter, tw, run.zeroB, run.zeroUpper, k * points, (k + 1) * points);
  };
  ShareOut(kFirstShares, first);
  // The quarters.
  auto quarters = [&](std::size_t b) {
    double* sr = blockScratch + b * 2 * (block + kSkew);
    Outer(zr + b * quarter, zi + b * quarter, zr + b * quarter, zi + b * quarter, logN - 2, logBlock, sr,
          sr + block + kSkew);
  };
  ShareOut(4, quarters);
  // Output t * M + c lies in the upper half for t >= block / 2.
  const std::size_t rows = run.upperUnused ? block / 2 : block;
  constexpr std::size_t kBandShares = 8;
  const std::size_t rowsPerShare = std::max<std::size_t>(64, rows / kBandShares);
  const std::size_t bandShares = (rows + rowsPerShare - 1) / rowsPerShare;
  auto reorder = [&](std::size_t k) {
    const bool imaginary = k >= bandShares;
    if (imaginary ? run.bUnused : run.aUnused) return;
    const std::size_t part = imaginary ? k - bandShares : k;
    Reorder(imaginary ? zi : zr, imaginary ? im : re, block, logN - logBlock, rows, part * rowsPerShare,
            (part + 1) * rowsPerShare);
  };
  ShareOut(2 * bandShares, reorder);
  return true;
}

// Returns false (nothing done) without memory for the scratch.
bool Blocked(double* re, double* im, unsigned logN, const Run& run) {
  if (run.shared && logN > 14) return BlockedShared(re, im, logN, run);
  const std::size_t length = std::size_t{1} << logN;
  const unsigned logBlock = BlockLog(logN);
  const std::size_t block = std::size_t{1} << logBlock;
  // The four arrays start at different offsets within a page, so that
  // their rows do not compete for the same cache sets.
  // (Four blocks also start at different offsets.)
  double* zr = Scratch(2 * length + 2 * block + 11 * kSkew);
  if (zr == nullptr) return false;
  double* zi = zr + length + 4 * kSkew;
  double* sr = zi + length + 4 * kSkew;
  double* si = sr + block + kSkew;
  if (logN - logBlock == 2 && logBlock == 10) {
    const std::size_t pitch = block + kSkew;
    OuterStage(re, im, zr, zi, length / 4, pitch, TwiddlesFor(logN));
    FourBlocks(zr, zi, pitch, re, im, sr, si);
    return true;
  }
  Outer(re, im, zr, zi, logN, logBlock, sr, si, run.zeroB, run.zeroUpper);
  // Output t * M + c lies in the upper half for t >= block / 2.
  const std::size_t rows = run.upperUnused ? block / 2 : block;
  if (!run.aUnused) Reorder(zr, re, block, logN - logBlock, rows);
  if (!run.bUnused) Reorder(zi, im, block, logN - logBlock, rows);
  return true;
}

// Without memory for a scratch copy: the stages in place, breadth first
// (each sub-transform's outputs in the bit-reversed order of radix 2), then
// the bit-reversal permutation. Slow, but the same butterflies.
void InPlace(double* re, double* im, unsigned logN) {
  const std::size_t length = std::size_t{1} << logN;
  unsigned l = logN;
  for (; l > 3; l -= 2) {
    const std::size_t span = std::size_t{1} << l;
    const Twiddles& tw = TwiddlesFor(l);
    for (std::size_t b = 0; b < length; b += span)
      OuterStage(re + b, im + b, re + b, im + b, span / 4, span / 4, tw);
  }
  constexpr std::size_t kReversed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (std::size_t b = 0; b < length; b += std::size_t{1} << l) {
    double* r = re + b;
    double* i = im + b;
    if (l == 2) {
      Dft4(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
      std::swap(r[1], r[2]);
      std::swap(i[1], i[2]);
    } else {
      double tr[8], ti[8];
      std::copy(r, r + 8, tr);
      std::copy(i, i + 8, ti);
      Dft8(tr, ti);
      for (std::size_t t = 0; t < 8; ++t) {
        r[t] = tr[kReversed8[t]];
        i[t] = ti[kReversed8[t]];
      }
    }
  }
  for (double* x : {re, im}) {
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t j = ReverseBits(i, logN);
      if (i < j) std::swap(x[i], x[j]);
    }
  }
}

// ---------------------------------------------------------------------------
// Split step of the real transform, pairs (k, H - k) for 0 < k < H/2.

// Forward: Z = DFT_H of the pairs; E = (Z[k] + conj Z[H-k]) / 2 and
// O = (Z[k] - conj Z[H-k]) / 2i are the spectra of the even and odd points;
// X[k] = E + W^k O and X[H-k] = conj(E - W^k O), W = e^(-2 pi i / L).
template <typename T>
KELVORA_FFT_INLINE void SplitForward(T ar, T ai, T br, T bi, const T& wr, const T& wi, T& xr, T& xi, T& yr,
                                     T& yi) {
  bi = -bi;  // b = conj Z[H-k]
  const T er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
  const T or_ = 0.5 * (ai - bi), oi = 0.5 * (br - ar);
  const T tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
  xr = er + tr;
  xi = ei + ti;
  yr = er - tr;
  yi = ti - ei;
}

KELVORA_FFT_INLINE V4 Reversed(const V4& v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Applies the split step to the pairs (k, H - k), from <= k < to
// (0 < from, to <= H/2), in place.
KELVORA_FFT_CLONES void SplitForwardPairs(double* re, double* im, std::size_t half, const double* twr,
                                          const double* twi, std::size_t from, std::size_t to) {
  std::size_t k = from;
  for (; k + 4 <= to; k += 4) {
    // Lines k..k+3 and, mirrored, H-k-3..H-k.
    const std::size_t m = half - k - 3;
    const V4 ar = Load(re + k), ai = Load(im + k);
    const V4 br = Reversed(Load(re + m)), bi = Reversed(Load(im + m));
    const V4 wr = Load(twr + k), wi = Load(twi + k);
    V4 xr, xi, yr, yi;
    SplitForward(ar, ai, br, bi, wr, wi, xr, xi, yr, yi);
    Store(re + k, xr);
    Store(im + k, xi);
    Store(re + m, Reversed(yr));
    Store(im + m, Reversed(yi));
  }
  for (; k < to; ++k) {
    const std::size_t m = half - k;
    double xr, xi, yr, yi;
    SplitForward(re[k], im[k], re[m], im[m], twr[k], twi[k], xr, xi, yr, yi);
    re[k] = xr;
    im[k] = xi;
    re[m] = yr;
    im[m] = yi;
  }
}

unsigned Log2(std::size_t length) {
  unsigned log = 0;
  while ((std::size_t{1} << log) < length) ++log;
  return log;
}

// ---------------------------------------------------------------------------
// Transforms of any length.
//
// A length N = P x Q, P a power of two and Q odd, whose odd part has no
// prime factor above kLargestRadix runs in mixed radix: one
// decimation-in-frequency stage per odd prime factor r of Q over the whole
// record (the r points j, j + S/r, ..., j + (r-1) S/r of each sub-transform
// of span S go through an r-point transform, output k times W_S^(jk), back
// to where they came from), which leaves Q blocks of P points, each
// transformed by the power-of-two engine; one reordering pass then puts
// output q + Q m (q < Q) of block rev(q) into its place. Any other length
// runs as a chirp-z (Bluestein) convolution through the power-of-two engine:
// X[k] = c[k] sum_n (x[n] c[n]) conj c[k - n], c[n] = e^(-i pi n^2 / N),
// the convolution over M >= 2N - 1 points (a power of two), the spectrum of
// the chirp kept with the length's plan. The plans of the last few lengths
// are kept (a length is usually asked for again and again).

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

// e^(-2 pi i num / den), in long double and rounded once.
void Root(std::uint64_t num, std::uint64_t den, double& c, double& s) {
  num %= den;
  const long double x = static_cast<long double>(num) / static_cast<long double>(den);
  const long double a = 2.0L * static_cast<long double>(kPi) * x;
  c = static_cast<double>(std::cos(a));
  s = -static_cast<double>(std::sin(a));
}

std::vector<unsigned> OddFactors(std::size_t q) {
  std::vector<unsigned> f;
  for (unsigned p = 3; static_cast<std::size_t>(p) * p <= q; p += 2)
    while (q % p == 0) {
      f.push_back(p);
      q /= p;
    }
  if (q > 1) f.push_back(static_cast<unsigned>(std::min<std::size_t>(q, 0xffffffffu)));
  return f;
}

std::unique_ptr<AnyPlan> MakePlan(std::size_t n, bool real) {
  auto plan = std::make_unique<AnyPlan>();
  plan->length = n;
  if (real) {
    const std::size_t end = RealSplitEnd(n);
    plan->splitR.resize(end);
    plan->splitI.resize(end);
    for (std::size_t k = 0; k < end; ++k) Root(k, n, plan->splitR[k], plan->splitI[k]);
    return plan;
  }
  std::size_t p = 1, q = n;
  while (q % 2 == 0) {
    q /= 2;
    p *= 2;
  }
  plan->pow2 = p;
  const std::vector<unsigned> factors = OddFactors(q);
  if (!factors.empty() && factors.back() > kLargestRadix) {
    plan->bluestein = true;
    std::size_t m = 1;
    while (m < 2 * n - 1) m *= 2;
    plan->m = m;
    plan->cr.resize(n);
    plan->ci.resize(n);
    const std::uint64_t twice = 2 * static_cast<std::uint64_t>(n);
    for (std::size_t k = 0; k < n; ++k) {
      // e^(-i pi k^2 / N) = e^(-2 pi i (k^2 mod 2N) / 2N).
      const std::uint64_t kk = static_cast<std::uint64_t>(k) % twice;
      Root(static_cast<std::uint64_t>((static_cast<unsigned __int128>(kk) * kk) % twice), twice, plan->cr[k],
           plan->ci[k]);
    }
    plan->br.assign(m, 0.0);
    plan->bi.assign(m, 0.0);
    const double scale = 1.0 / static_cast<double>(m);
    for (std::size_t k = 0; k < n; ++k) {
      plan->br[k] = plan->cr[k] * scale;
      plan->bi[k] = -plan->ci[k] * scale;
      if (k > 0) {
        plan->br[m - k] = plan->br[k];
        plan->bi[m - k] = plan->bi[k];
      }
    }
    Transform(plan->br.data(), plan->bi.data(), m, false);
    return plan;
  }
  std::size_t span = n;
  for (const unsigned r : factors) {
    OddStage st;
    st.radix = r;
    st.span = span;
    const std::size_t m = span / r;
    st.wr.resize(m);
    st.wi.resize(m);
    for (std::size_t j = 0; j < m; ++j) Root(j, span, st.wr[j], st.wi[j]);
    plan->stages.push_back(std::move(st));
    span = m;
  }
  // Block of q = k1 + r1 k2 + r1 r2 k3 + ...: k1 Q / r1 + k2 Q / (r1 r2) + ...
  plan->blockOf.resize(q);
  for (std::size_t v = 0; v < q; ++v) {
    std::size_t rest = v, block = 0, size = q;
    for (const unsigned r : factors) {
      size /= r;
      block += (rest % r) * size;
      rest /= r;
    }
    plan->blockOf[v] = static_cast<std::uint32_t>(block);
  }
  return plan;
}

// The plan of a length (kept for the last few lengths); null without memory.
std::shared_ptr<const AnyPlan> PlanOf(std::size_t n, bool real) {
  struct Kept {
    std::size_t n;
    bool real;
    std::shared_ptr<const AnyPlan> plan;
  };
  static std::mutex mutex;
  static std::vector<Kept> kept;  // most recent last
  constexpr std::size_t kKept = 4;
  std::lock_guard<std::mutex> lock(mutex);
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i].n == n && kept[i].real == real) {
      Kept k = kept[i];
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      kept.push_back(k);
      return k.plan;
    }
  try {
    std::shared_ptr<const AnyPlan> plan = MakePlan(n, real);
    if (kept.size() >= kKept) kept.erase(kept.begin());
    kept.push_back({n, real, plan});
    return plan;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// cos and sin of 2 pi m k / R for m, k = 1 .. (R - 1) / 2.
template <unsigned R>
struct OddTrig {
  static constexpr unsigned kHalf = (R - 1) / 2;
  double c[kHalf][kHalf], s[kHalf][kHalf];
  OddTrig() {
    for (unsigned m = 1; m <= kHalf; ++m)
      for (unsigned k = 1; k <= kHalf; ++k) {
        double cc, ss;
        Root(static_cast<std::uint64_t>(m) * k, R, cc, ss);
        c[m - 1][k - 1] = cc;
        s[m - 1][k - 1] = -ss;
      }
  }
};

template <unsigned R>
const OddTrig<R>& TrigOf() {
  static const OddTrig<R> t;
  return t;
}

// R-point forward transform of r[0..R), i[0..R) in place (R odd): the
// symmetric pairs x[k] +- x[R - k] and the real cosines and sines.
template <unsigned R, typename T>
KELVORA_FFT_INLINE void DftOdd(T* r, T* i, const OddTrig<R>& trig) {
  constexpr unsigned h = (R - 1) / 2;
  T tr[h], ti[h], ur[h], ui[h];
  T sr = r[0], si = i[0];
  KELVORA_FFT_UNROLL
  for (unsigned k = 1; k <= h; ++k) {
    tr[k - 1] = r[k] + r[R - k];
    ti[k - 1] = i[k] + i[R - k];
    ur[k - 1] = r[k] - r[R - k];
    ui[k - 1] = i[k] - i[R - k];
    sr = sr + tr[k - 1];
    si = si + ti[k - 1];
  }
  const T x0r = r[0], x0i = i[0];
  r[0] = sr;
  i[0] = si;
  KELVORA_FFT_UNROLL
  for (unsigned m = 1; m <= h; ++m) {
    T ar = x0r, ai = x0i, br{}, bi{};
    KELVORA_FFT_UNROLL
    for (unsigned k = 1; k <= h; ++k) {
      const double c = trig.c[m - 1][k - 1], s = trig.s[m - 1][k - 1];
      ar = ar + c * tr[k - 1];
      ai = ai + c * ti[k - 1];
      br = br + s * ur[k - 1];
      bi = bi + s * ui[k - 1];
    }
    r[m] = ar + bi;
    i[m] = ai - br;
    r[R - m] = ar - bi;
    i[R - m] = ai + br;
  }
}

// The part of an odd stage one call runs: blocks bFrom..bTo-1, in each
// the points jFrom..jTo-1 (jFrom a multiple of 4).
struct Part {
  std::size_t bFrom = 0, bTo = SIZE_MAX, jFrom = 0, jTo = SIZE_MAX;
};

// One odd stage of radix R from x to z (may be the same arrays) over blocks
// of span S = R * m, `blocks` of them.
template <unsigned R>
KELVORA_FFT_INLINE void OddStageOf(const double* xr, const double* xi, double* zr, double* zi, std::size_t m,
                                   std::size_t blocks, const double* wr, const double* wi, const Part& part) {
  const OddTrig<R>& trig = TrigOf<R>();
  const std::size_t jEnd = std::min(part.jTo, m);
  const std::size_t vectorEnd = m / 4 * 4;
  for (std::size_t b = part.bFrom; b < std::min(part.bTo, blocks); ++b) {
    const std::size_t base = b * R * m;
    std::size_t j = part.jFrom;
    for (; j + 4 <= std::min(jEnd, vectorEnd); j += 4) {
      V4 r[R], i[R];
      KELVORA_FFT_UNROLL
      for (unsigned k = 0; k < R; ++k) {
        r[k] = Load(xr + base + k * m + j);
        i[k] = Load(xi + base + k * m + j);
      }
      DftOdd<R>(r, i, trig);
      const V4 w1r = Load(wr + j), w1i = Load(wi + j);
      V4 pr = w1r, pi = w1i;
      Store(zr + base + j, r[0]);
      Store(zi + base + j, i[0]);
      KELVORA_FFT_UNROLL
      for (unsigned k = 1; k < R; ++k) {
        if (k > 1) Multiply(pr, pi, w1r, w1i);
        Multiply(r[k], i[k], pr, pi);
        Store(zr + base + k * m + j, r[k]);
        Store(zi + base + k * m + j, i[k]);
      }
    }
    for (; j < jEnd; ++j) {
      double r[R], i[R];
      for (unsigned k = 0; k < R; ++k) {
        r[k] = xr[base + k * m + j];
        i[k] = xi[base + k * m + j];
      }
      DftOdd<R>(r, i, trig);
      double pr = wr[j], pi = wi[j];
      zr[base + j] = r[0];
      zi[base + j] = i[0];
      for (unsigned k = 1; k < R; ++k) {
        if (k > 1) Multiply(pr, pi, wr[j], wi[j]);
        Multiply(r[k], i[k], pr, pi);
        zr[base + k * m + j] = r[k];
        zi[base + k * m + j] = i[k];
      }
    }
  }
}

using OddRadices = std::integer_sequence<unsigned, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31>;

template <unsigned... kR>
KELVORA_FFT_INLINE void OddStageAny(unsigned radix, const double* xr, const double* xi, double* zr,
                                    double* zi, std::size_t m, std::size_t blocks, const double* wr,
                                    const double* wi, const Part& part,
                                    std::integer_sequence<unsigned, kR...>) {
  static_cast<void>(
      ((radix == kR && (OddStageOf<kR>(xr, xi, zr, zi, m, blocks, wr, wi, part), true)) || ...));
}

KELVORA_FFT_CLONES void OddStageRun(unsigned radix, const double* xr, const double* xi, double* zr,
                                    double* zi, std::size_t m, std::size_t blocks, const double* wr,
                                    const double* wi, const Part& part = Part{}) {
  OddStageAny(radix, xr, xi, zr, zi, m, blocks, wr, wi, part, OddRadices{});
}

// out[q + Q t] = z[block(q) P + t], eight t at a time (one cache line of a
// block), for both parts.
// Outputs q' = vFrom..vTo-1 only (by default all).
KELVORA_FFT_CLONES void Unscramble(const double* zr, const double* zi, double* xr, double* xi, std::size_t p,
                                   std::size_t q, const std::uint32_t* blockOf, std::size_t vFrom = 0,
                                   std::size_t vTo = SIZE_MAX) {
  constexpr std::size_t kRun = 8;
  vTo = std::min(vTo, q);
  std::size_t t0 = 0;
  for (; t0 + kRun <= p; t0 += kRun)
    for (std::size_t v = vFrom; v < vTo; ++v) {
      const std::size_t from = static_cast<std::size_t>(blockOf[v]) * p + t0;
      KELVORA_FFT_UNROLL
      for (std::size_t t = 0; t < kRun; ++t) {
        xr[v + q * (t0 + t)] = zr[from + t];
        xi[v + q * (t0 + t)] = zi[from + t];
      }
    }
  for (; t0 < p; ++t0)
    for (std::size_t v = vFrom; v < vTo; ++v) {
      const std::size_t from = static_cast<std::size_t>(blockOf[v]) * p + t0;
      xr[v + q * t0] = zr[from];
      xi[v + q * t0] = zi[from];
    }
}

// Work arrays of this thread for the transforms of any length (apart from
// the power-of-two engine's own).
double* AnyScratch(std::size_t doubles) {
  thread_local std::vector<double> buffer;
  if (buffer.size() < doubles) {
    buffer.clear();
    buffer.shrink_to_fit();
    buffer.resize(doubles);
  }
  return buffer.data();
}

// Lengths from which a shared transform of any length shares its steps out.
constexpr std::size_t kSharedMixedLength = std::size_t{1} << 16;

bool MixedRadix(const AnyPlan& plan, double* re, double* im, bool shared) {
  const std::size_t n = plan.length, p = plan.pow2, q = n / p;
  double* zr = AnyScratch(2 * n + kSkew);
  double* zi = zr + n + kSkew;
  const double* xr = re;
  const double* xi = im;
  // Shared: the odd stages over fewer than kShares blocks each in kShares
  // shares by points within each block; once the blocks are as many, the
  // rest of the stages and the power-of-two transforms of each block's
  // values, which stay within it, in shares of whole blocks (the values
  // still in the cache from stage to stage); then the reordering in
  // kShares shares by output. Every value goes through the same operations
  // in the same order, so the same bits.
  constexpr std::size_t kShares = 16;
  if (shared && n >= kSharedMixedLength) {
    std::size_t first = 0;  // the first stage run block by block
    for (; first < plan.stages.size(); ++first) {
      const OddStage& st = plan.stages[first];
      const std::size_t m = st.span / st.radix, blocks = n / st.span;
      if (blocks >= kShares) break;
      auto stage = [&](std::size_t k) {
        Part part;
        part.jFrom = k * m / kShares / 4 * 4;
        part.jTo = k + 1 == kShares ? m : (k + 1) * m / kShares / 4 * 4;
        OddStageRun(st.radix, xr, xi, zr, zi, m, blocks, st.wr.data(), st.wi.data(), part);
      };
      ShareOut(kShares, stage);
      xr = zr;
      xi = zi;
    }
    const std::size_t span = first < plan.stages.size() ? plan.stages[first].span : p;
    const std::size_t tops = n / span;
    constexpr std::size_t kMostShares = 64;
    const std::size_t shares = std::min(tops, kMostShares);
    auto rest = [&](std::size_t k) {
      for (std::size_t b = k * tops / shares; b < (k + 1) * tops / shares; ++b) {
        const std::size_t base = b * span;
        const double* fr = xr + base;
        const double* fi = xi + base;
        for (std::size_t i = first; i < plan.stages.size(); ++i) {
          const OddStage& st = plan.stages[i];
          OddStageRun(st.radix, fr, fi, zr + base, zi + base, st.span / st.radix, span / st.span,
                      st.wr.data(), st.wi.data());
          fr = zr + base;
          fi = zi + base;
        }
        if (p >= 2)
          for (std::size_t t = base; t < base + span; t += p) Transform(zr + t, zi + t, p, false);
      }
    };
    ShareOut(shares, rest);
    auto unscramble = [&](std::size_t k) {
      Unscramble(zr, zi, re, im, p, q, plan.blockOf.data(), k * q / kShares, (k + 1) * q / kShares);
    };
    ShareOut(kShares, unscramble);
    return true;
  }
  for (const OddStage& st : plan.stages) {
    OddStageRun(st.radix, xr, xi, zr, zi, st.span / st.radix, n / st.span, st.wr.data(), st.wi.data());
    xr = zr;
    xi = zi;
  }
  if (p >= 2)
    for (std::size_t b = 0; b < q; ++b) Transform(zr + b * p, zi + b * p, p, false);
  Unscramble(zr, zi, re, im, p, q, plan.blockOf.data());
  return true;
}

KELVORA_FFT_CLONES void ChirpIn(const double* xr, const double* xi, const double* cr, const double* ci,
                                double* ar, double* ai, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    ar[k] = xr[k] * cr[k] - xi[k] * ci[k];
    ai[k] = xr[k] * ci[k] + xi[k] * cr[k];
  }
}

KELVORA_FFT_CLONES void MultiplyBy(double* ar, double* ai, const double* br, const double* bi,
                                   std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) {
    const double r = ar[k] * br[k] - ai[k] * bi[k];
    const double i = ar[k] * bi[k] + ai[k] * br[k];
    ar[k] = r;
    ai[k] = i;
  }
}

bool Bluestein(const AnyPlan& plan, double* re, double* im) {
  const std::size_t n = plan.length, m = plan.m;
  double* ar = AnyScratch(2 * m + kSkew);
  double* ai = ar + m + kSkew;
  ChirpIn(re, im, plan.cr.data(), plan.ci.data(), ar, ai, n);
  std::memset(ar + n, 0, (m - n) * sizeof(double));
  std::memset(ai + n, 0, (m - n) * sizeof(double));
  Shape in;
  in.upperHalfZero = true;
  Transform(ar, ai, m, false, in);
  MultiplyBy(ar, ai, plan.br.data(), plan.bi.data(), m);
  Shape out;
  out.upperHalfUnused = true;
  Transform(ar, ai, m, true, out);
  ChirpIn(ar, ai, plan.cr.data(), plan.ci.data(), re, im, n);
  return true;
}

}  // namespace

std::size_t FloorPowerOfTwo(std::size_t n) {
  if (n == 0) return 0;
  std::size_t p = 1;
  while (p <= n / 2) p <<= 1;
  return p;
}

std::size_t CeilPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

void Transform(double* re, double* im, std::size_t length, bool inverse) {
  Transform(re, im, length, inverse, Shape{});
}

void Transform(double* re, double* im, std::size_t length, bool inverse, const Shape& shape) {
  if (length < 2 || !IsPowerOfTwo(length) || re == nullptr || im == nullptr) return;
  const unsigned logN = Log2(length);
  // The inverse is the forward transform of the swapped parts.
  double* a = inverse ? im : re;
  double* b = inverse ? re : im;
  switch (logN) {
    case 1: {
      const double ar = a[0], ai = b[0];
      a[0] = ar + a[1];
      b[0] = ai + b[1];
      a[1] = ar - a[1];
      b[1] = ai - b[1];
      return;
    }
    case 2:
      Dft4(a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3]);
      return;
    case 3:
      Dft8(a, b);
      return;
    default:
      break;
  }
  // Every table the transform needs, before any value changes: without
  // the memory for them the arrays stay as they are.
  try {
    for (unsigned l = logN; l > 3; l -= 2) TwiddlesFor(l);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (Direct(logN)) {
    const std::size_t n = std::size_t{1} << logN;
    if (double* s = Scratch(2 * n + kSkew)) {
      PingPong(a, b, a, b, logN, s, s + n + kSkew);
      return;
    }
  } else {
    // The shape in the parts as run: a forward transform runs (re, im), an
    // inverse (im, re). (A zero im of an inverse, a zero part a, is not
    // used.)
    Run run;
    run.zeroB = !inverse && shape.imaginaryZero;
    run.zeroUpper = shape.upperHalfZero;
    run.upperUnused = shape.upperHalfUnused;
    run.aUnused = inverse && shape.imaginaryUnused;
    run.bUnused = !inverse && shape.imaginaryUnused;
    run.shared = shape.shared;
    if (Blocked(a, b, logN, run)) return;
  }
  InPlace(a, b, logN);
}

double RealForward(double* re, double* im, std::size_t length) {
  const double nyquist = RealForwardStart(re, im, length);
  RealForwardSplit(re, im, length, 1, RealSplitEnd(length));
  return nyquist;
}

double RealForwardStart(double* re, double* im, std::size_t length, bool shared) {
  const std::size_t half = length / 2;
  if (IsPowerOfTwo(half)) {
    Shape shape;
    shape.shared = shared;
    Transform(re, im, half, false, shape);
  } else {
    TransformAnyLength(re, im, half, false, shared);
  }
  // Line 0 and the Nyquist line are real: sum and difference of the even
  // and odd points' constant lines. Line H/2 (W = -i), when H is even, is
  // conj Z[H/2].
  const double nyquist = re[0] - im[0];
  re[0] = re[0] + im[0];
  im[0] = 0.0;
  if (half >= 2 && half % 2 == 0) im[half / 2] = -im[half / 2];
  return nyquist;
}

void RealForwardSplit(double* re, double* im, std::size_t length, std::size_t from, std::size_t to) {
  to = std::min(to, RealSplitEnd(length));
  if (from >= to || from == 0) return;
  if (IsPowerOfTwo(length)) {
    const Twiddles& tw = TwiddlesFor(Log2(length));
    SplitForwardPairs(re, im, length / 2, tw.w1r.data(), tw.w1i.data(), from, to);
    return;
  }
  const std::shared_ptr<const AnyPlan> plan = PlanOf(length, true);
  if (!plan) return;
  SplitForwardPairs(re, im, length / 2, plan->splitR.data(), plan->splitI.data(), from, to);
}

std::size_t RealSplitEnd(std::size_t length) { return (length / 2 + 1) / 2; }

bool TransformAnyLength(double* re, double* im, std::size_t length, bool inverse, bool shared) {
  if (re == nullptr || im == nullptr) return false;
  if (length < 2) return true;
  if (IsPowerOfTwo(length)) {
    Shape shape;
    shape.shared = shared;
    Transform(re, im, length, inverse, shape);
    return true;
  }
  // The inverse is the forward transform of the swapped parts.
  double* a = inverse ? im : re;
  double* b = inverse ? re : im;
  const std::shared_ptr<const AnyPlan> plan = PlanOf(length, false);
  if (!plan) return false;
  try {
    if (plan->bluestein) return Bluestein(*plan, a, b);
    return MixedRadix(*plan, a, b, shared);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kelvora::fft
