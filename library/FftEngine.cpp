// Cache-blocked radix-4 FFT on split real/imaginary arrays.
//
// Layout of the work: a decimation-in-frequency radix-4 pass over a block of
// span S leaves four independent sub-transforms of span S/4 in the four
// quarters of the block (in bit-reversed order of their outputs). Blocks
// larger than the cache block are split recursively (depth first), smaller
// ones are finished breadth first while they sit in the cache. A last leaf
// of span 2, 4 or 8 closes every block, and one blocked bit-reversal
// permutation brings the outputs into natural order.
//
// The inverse transform uses the identity IDFT(x) = swap(DFT(swap(x))),
// where swap exchanges real and imaginary parts: with split arrays that is
// a forward transform with the two array pointers exchanged, at no cost.
//
// The butterflies work on four doubles at a time through the compiler's
// generic vectors; the pass kernels are built twice (AVX2 and the baseline)
// and the loader picks the one the processor runs.
#include "FftEngine.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvora::fft {
namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kSqrtHalf = 0.70710678118654752440084436210484904;

// Blocks of 2^kCacheBlockLog points (re + im = 16 bytes a point) are
// finished breadth first: 2^14 points = 256 KB, inside a level-2 cache.
constexpr unsigned kCacheBlockLog = 14;

// Tile side of the blocked bit reversal: 2^kTileLog elements.
constexpr unsigned kTileLog = 5;

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KELVORA_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KELVORA_FFT_CLONES
#endif
#define KELVORA_FFT_INLINE static inline __attribute__((always_inline))

// Four doubles; only ever used inside always-inlined helpers, so the ABI
// note about passing 32-byte vectors without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double V4 __attribute__((vector_size(32)));

KELVORA_FFT_INLINE V4 Load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
KELVORA_FFT_INLINE void Store(double* p, const V4& v) { std::memcpy(p, &v, sizeof v); }

// Twiddle factors of one span S: W^j = e^(-2*pi*i*j/S) for j = 0..S/4-1.
struct Twiddles {
  std::vector<double> re, im;
};

const Twiddles* TwiddlesFor(unsigned logSpan) {
  static std::mutex mutex;
  static std::array<std::unique_ptr<Twiddles>, 64> table;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = table[logSpan];
  if (!slot) {
    auto t = std::make_unique<Twiddles>();
    const std::size_t span = std::size_t{1} << logSpan;
    const std::size_t quarter = span / 4;
    t->re.resize(quarter);
    t->im.resize(quarter);
    const std::size_t eighth = span / 8;
    for (std::size_t j = 0; j < quarter; ++j) {
      // Angles above pi/4 are taken from the complementary angle, so every
      // factor comes from an argument of at most pi/4.
      if (j <= eighth) {
        const double a = 2.0 * kPi * static_cast<double>(j) / static_cast<double>(span);
        t->re[j] = std::cos(a);
        t->im[j] = -std::sin(a);
      } else {
        const double a = 2.0 * kPi * static_cast<double>(quarter - j) / static_cast<double>(span);
        t->re[j] = std::sin(a);
        t->im[j] = -std::cos(a);
      }
    }
    slot = std::move(t);
  }
  return slot.get();
}

// One radix-4 DIF pass over a block of span 4 * quarter (quarter >= 4, a
// multiple of 4). Outputs: quarter 0 <- y0, 1 <- y2 * W^2j, 2 <- y1 * W^j,
// 3 <- y3 * W^3j, which keeps the bit-reversed order of radix 2.
KELVORA_FFT_CLONES void Radix4Pass(double* re, double* im, std::size_t quarter, const double* wr,
                                   const double* wi) {
  double* re1 = re + quarter;
  double* re2 = re + 2 * quarter;
  double* re3 = re + 3 * quarter;
  double* im1 = im + quarter;
  double* im2 = im + 2 * quarter;
  double* im3 = im + 3 * quarter;
  for (std::size_t j = 0; j < quarter; j += 4) {
    const V4 r0 = Load(re + j), r1 = Load(re1 + j), r2 = Load(re2 + j), r3 = Load(re3 + j);
    const V4 i0 = Load(im + j), i1 = Load(im1 + j), i2 = Load(im2 + j), i3 = Load(im3 + j);
    const V4 t0r = r0 + r2, t0i = i0 + i2, t1r = r0 - r2, t1i = i0 - i2;
    const V4 t2r = r1 + r3, t2i = i1 + i3, t3r = r1 - r3, t3i = i1 - i3;
    Store(re + j, t0r + t2r);
    Store(im + j, t0i + t2i);
    const V4 y2r = t0r - t2r, y2i = t0i - t2i;
    const V4 y1r = t1r + t3i, y1i = t1i - t3r;  // t1 - i t3
    const V4 y3r = t1r - t3i, y3i = t1i + t3r;  // t1 + i t3
    const V4 w1r = Load(wr + j), w1i = Load(wi + j);
    const V4 w2r = w1r * w1r - w1i * w1i, w2i = 2.0 * w1r * w1i;
    const V4 w3r = w1r * w2r - w1i * w2i, w3i = w1r * w2i + w1i * w2r;
    Store(re1 + j, y2r * w2r - y2i * w2i);
    Store(im1 + j, y2r * w2i + y2i * w2r);
    Store(re2 + j, y1r * w1r - y1i * w1i);
    Store(im2 + j, y1r * w1i + y1i * w1r);
    Store(re3 + j, y3r * w3r - y3i * w3i);
    Store(im3 + j, y3r * w3i + y3i * w3r);
  }
}

// Leaves: full DIF transforms of span 2, 4 and 8 over every block of `size`
// points, outputs in bit-reversed order.
void Leaf2(double* re, double* im, std::size_t size) {
  for (std::size_t b = 0; b < size; b += 2) {
    const double ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
    re[b] = ar + br;
    im[b] = ai + bi;
    re[b + 1] = ar - br;
    im[b + 1] = ai - bi;
  }
}

KELVORA_FFT_INLINE void Dft4(double* re, double* im) {
  const double t0r = re[0] + re[2], t0i = im[0] + im[2], t1r = re[0] - re[2], t1i = im[0] - im[2];
  const double t2r = re[1] + re[3], t2i = im[1] + im[3], t3r = re[1] - re[3], t3i = im[1] - im[3];
  re[0] = t0r + t2r;
  im[0] = t0i + t2i;
  re[1] = t0r - t2r;
  im[1] = t0i - t2i;
  re[2] = t1r + t3i;
  im[2] = t1i - t3r;
  re[3] = t1r - t3i;
  im[3] = t1i + t3r;
}

KELVORA_FFT_CLONES void Leaf4(double* re, double* im, std::size_t size) {
  for (std::size_t b = 0; b < size; b += 4) Dft4(re + b, im + b);
}

KELVORA_FFT_CLONES void Leaf8(double* re, double* im, std::size_t size) {
  for (std::size_t b = 0; b < size; b += 8) {
    double* r = re + b;
    double* i = im + b;
    // Radix-2 DIF step of span 8: (a - b) * W8^j, j = 0..3.
    double dr[4], di[4];
    for (int j = 0; j < 4; ++j) {
      dr[j] = r[j] - r[j + 4];
      di[j] = i[j] - i[j + 4];
      r[j] += r[j + 4];
      i[j] += i[j + 4];
    }
    r[4] = dr[0];
    i[4] = di[0];
    r[5] = kSqrtHalf * (dr[1] + di[1]);  // * (1 - i) / sqrt 2
    i[5] = kSqrtHalf * (di[1] - dr[1]);
    r[6] = di[2];  // * -i
    i[6] = -dr[2];
    r[7] = kSqrtHalf * (di[3] - dr[3]);  // * (-1 - i) / sqrt 2
    i[7] = -kSqrtHalf * (dr[3] + di[3]);
    Dft4(r, i);
    Dft4(r + 4, i + 4);
  }
}

struct Plan {
  const Twiddles* tw[64] = {};
};

// Finishes a block of 2^logSize points breadth first (the block is in cache).
void DifIterative(double* re, double* im, unsigned logSize, const Plan& plan) {
  const std::size_t size = std::size_t{1} << logSize;
  unsigned l = logSize;
  for (; l > 3; l -= 2) {
    const std::size_t span = std::size_t{1} << l;
    const Twiddles* tw = plan.tw[l];
    for (std::size_t b = 0; b < size; b += span)
      Radix4Pass(re + b, im + b, span / 4, tw->re.data(), tw->im.data());
  }
  switch (l) {
    case 3:
      Leaf8(re, im, size);
      break;
    case 2:
      Leaf4(re, im, size);
      break;
    case 1:
      Leaf2(re, im, size);
      break;
    default:
      break;
  }
}

void DifRecursive(double* re, double* im, unsigned logSize, const Plan& plan) {
  if (logSize <= kCacheBlockLog) {
    DifIterative(re, im, logSize, plan);
    return;
  }
  const std::size_t quarter = std::size_t{1} << (logSize - 2);
  const Twiddles* tw = plan.tw[logSize];
  Radix4Pass(re, im, quarter, tw->re.data(), tw->im.data());
  for (int b = 0; b < 4; ++b) DifRecursive(re + b * quarter, im + b * quarter, logSize - 2, plan);
}

std::size_t ReverseBits(std::size_t v, unsigned bits) {
  std::size_t r = 0;
  for (unsigned b = 0; b < bits; ++b) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

void BitReverseSimple(double* x, std::size_t n) {
  // Reversed counter: j follows i with its bits mirrored.
  std::size_t j = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (i < j) std::swap(x[i], x[j]);
    std::size_t k = n >> 1;
    while (k <= j) {
      j -= k;
      k >>= 1;
    }
    j += k;
  }
}

// Blocked permutation: index = [a | m | b] with a and b of kTileLog bits
// goes to [rev b | rev m | rev a]. For each pair (m, rev m) two tiles of
// 2^kTileLog x 2^kTileLog elements are read row by row and written back
// transposed, so both reads and writes run along contiguous rows.
void BitReverseBlocked(double* x, unsigned logN) {
  constexpr std::size_t T = std::size_t{1} << kTileLog;
  const unsigned midBits = logN - 2 * kTileLog;
  const unsigned shift = logN - kTileLog;
  std::array<std::size_t, T> rev{};
  for (std::size_t t = 0; t < T; ++t) rev[t] = ReverseBits(t, kTileLog);
  std::vector<double> tiles(2 * T * T);
  double* t1 = tiles.data();
  double* t2 = tiles.data() + T * T;
  const std::size_t mids = std::size_t{1} << midBits;
  for (std::size_t m = 0; m < mids; ++m) {
    const std::size_t mr = ReverseBits(m, midBits);
    if (mr < m) continue;
    for (std::size_t a = 0; a < T; ++a) {
      std::memcpy(t1 + a * T, x + ((a << shift) | (m << kTileLog)), T * sizeof(double));
      if (mr != m) std::memcpy(t2 + a * T, x + ((a << shift) | (mr << kTileLog)), T * sizeof(double));
    }
    for (std::size_t c = 0; c < T; ++c) {
      double* dst1 = x + ((c << shift) | (mr << kTileLog));
      const std::size_t col = rev[c];
      for (std::size_t d = 0; d < T; ++d) dst1[d] = t1[rev[d] * T + col];
      if (mr != m) {
        double* dst2 = x + ((c << shift) | (m << kTileLog));
        for (std::size_t d = 0; d < T; ++d) dst2[d] = t2[rev[d] * T + col];
      }
    }
  }
}

void BitReverse(double* x, unsigned logN) {
  if (logN < 2 * kTileLog + 1)
    BitReverseSimple(x, std::size_t{1} << logN);
  else
    BitReverseBlocked(x, logN);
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
  if (length < 2 || !IsPowerOfTwo(length) || re == nullptr || im == nullptr) return;
  unsigned logN = 0;
  while ((std::size_t{1} << logN) < length) ++logN;
  Plan plan;
  for (unsigned l = logN; l >= 4; l -= 2) plan.tw[l] = TwiddlesFor(l);
  // The inverse is the forward transform of the swapped parts.
  double* a = inverse ? im : re;
  double* b = inverse ? re : im;
  DifRecursive(a, b, logN, plan);
  BitReverse(re, logN);
  BitReverse(im, logN);
}

}  // namespace kelvora::fft
