// The power-of-two transform's self-sorting stages, its twiddle tables and
// its scratch.
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "FftKernels.h"
#include "PageArray.h"

namespace kelvora::fft::detail {

namespace {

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

}  // namespace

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

namespace {
// The thread's scratch in pages of its own (PageArray.h): given back to the system when the thread
// lets it go or ends, not kept in the thread's heap.
PageArray& ScratchOfThisThread() {
  thread_local PageArray scratch;
  return scratch;
}
}  // namespace

double* Scratch(std::size_t doubles) {
  // Whole pages: the scratch starts on a cache line.
  PageArray& scratch = ScratchOfThisThread();
  return scratch.Fit(doubles) ? scratch.data() : nullptr;
}

void ReleaseScratch() { ScratchOfThisThread().Release(); }

namespace {

// ---------------------------------------------------------------------------
// Self-sorting stages. Stage (n, s): s interleaved sub-transforms of span n,
// point p of sub-transform q at x[q + s p]; output k of the 4-point
// transform of point p goes to y[q + s (4p + k)], which is point p of
// sub-transform q + s k of the next stage (span n/4, 4s of them). The
// stages are built for each length L they run on, so that every stride is a
// constant.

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

}  // namespace

KELVORA_FFT_CLONES void PingPong(const double* xr, const double* xi, double* zr, double* zi, unsigned logN,
                                 double* tr, double* ti) {
  PingPongAny(xr, xi, zr, zi, logN, tr, ti, PingPongLogs{});
}

KELVORA_FFT_CLONES void FourBlocks(double* zr, double* zi, std::size_t pitch, double* xr, double* xi,
                                   double* sr, double* si) {
  FourBlocksOf<10>(zr, zi, pitch, xr, xi, sr, si);
}

}  // namespace kelvora::fft::detail
