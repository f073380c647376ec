// The library's FFT, filter, spectrum and monitoring-copy paths as they
// were before the faster ones replaced them, kept here as the reference
// the differential tests hold the library to (test_fast_paths.cpp). Plain
// code on the default target; nothing here is part of the library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "common/rounding.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kelvora_reference::fft {
// n & (n - 1) clears the lowest set bit, so nothing is left when there was one: 8 & 7 is 0, but 12
// & 11 is 8. Zero would pass that test too and is ruled out first.
constexpr bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

namespace detail {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kSqrtHalf = 0.70710678118654752440084436210484904;

// Blocks of 2^kCacheBlockLog points (re + im = 16 bytes a point) are
// finished breadth first: 2^14 points = 256 KB, inside a level-2 cache.
constexpr unsigned kCacheBlockLog = 14;

// Tile side of the blocked bit reversal: 2^kTileLog elements.
constexpr unsigned kTileLog = 5;

// Four doubles; only ever used inside always-inlined helpers, so the ABI
// note about passing 32-byte vectors without AVX does not apply.
typedef double V4 __attribute__((vector_size(32)));

// Copying through memcpy lets p have the alignment of a plain double; a cast to V4* would demand
// 32 bytes, which the callers' buffers need not have.
inline V4 Load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, const V4& v) { std::memcpy(p, &v, sizeof v); }

// Twiddle factors of one span S: W^j = e^(-2*pi*i*j/S) for j = 0..S/4-1.
struct Twiddles {
  std::vector<double> re, im;
};

// The factors of a span are built on first use and kept for the life of the process, so the
// returned pointer stays valid after the lock is released. The lock also covers the build, so two
// threads asking for a new span cannot both fill its slot. logSpan must be below 64.
inline const Twiddles* TwiddlesFor(unsigned logSpan) {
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
        // For span 16 and j = 3 the angle 3 pi / 8 is replaced by pi / 8: its sine is the wanted
        // cosine, and its negated cosine the wanted negated sine.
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
inline void Radix4Pass(double* re, double* im, std::size_t quarter, const double* wr, const double* wi) {
  double* re1 = re + quarter;
  double* re2 = re + 2 * quarter;
  double* re3 = re + 3 * quarter;
  double* im1 = im + quarter;
  double* im2 = im + 2 * quarter;
  double* im3 = im + 3 * quarter;
  // All four quarters are read at j before any of them is written, since the pass works in place.
  // The step of four is the width of V4, hence the multiple of 4 asked of quarter.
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
    // W^2j and W^3j are derived from W^j by complex multiplication, so one table of a quarter span
    // serves all three factors.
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
inline void Leaf2(double* re, double* im, std::size_t size) {
  for (std::size_t b = 0; b < size; b += 2) {
    const double ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
    re[b] = ar + br;
    im[b] = ai + bi;
    re[b + 1] = ar - br;
    im[b + 1] = ai - bi;
  }
}

// Four points in, X0, X2, X1, X3 out, the bit-reversed order. An input of 0, 1, 0, 0 gives 1, -1,
// -i, i in places 0 to 3.
inline void Dft4(double* re, double* im) {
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

inline void Leaf4(double* re, double* im, std::size_t size) {
  for (std::size_t b = 0; b < size; b += 4) Dft4(re + b, im + b);
}

inline void Leaf8(double* re, double* im, std::size_t size) {
  // The sums left in the first four places lead to the even outputs and the twiddled differences
  // in the last four to the odd ones; a 4-point transform of each half then completes the span.
  for (std::size_t b = 0; b < size; b += 8) {
    double* r = re + b;
    double* i = im + b;
    // Radix-2 DIF step of span 8: (a - b) * W8^j, j = 0..3.
    double dr[4], di[4];
    // The differences go to temporaries first, because the sums overwrite the inputs they are
    // taken from.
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

// Twiddle tables by log2 of the span. Transform fills just the levels the passes will visit, going
// down by two from its own size; the other entries stay null and must not be read.
struct Plan {
  const Twiddles* tw[64] = {};
};

// Finishes a block of 2^logSize points breadth first (the block is in cache).
inline void DifIterative(double* re, double* im, unsigned logSize, const Plan& plan) {
  const std::size_t size = std::size_t{1} << logSize;
  unsigned l = logSize;
  // Each pass takes two bits off the span until a leaf can finish it. 2^14 goes 14, 12, 10, 8, 6,
  // 4 and ends in Leaf4; 2^13 ends in Leaf8. Leaf2 is reached just for a transform of two points.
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

inline void DifRecursive(double* re, double* im, unsigned logSize, const Plan& plan) {
  if (logSize <= kCacheBlockLog) {
    DifIterative(re, im, logSize, plan);
    return;
  }
  // One pass over the whole block splits it into four independent quarters, each finished before
  // the next is begun, so the work soon fits the cache: 2^16 points become four blocks of 2^14.
  // The step of two levels must match the one by which Transform fills the plan.
  const std::size_t quarter = std::size_t{1} << (logSize - 2);
  const Twiddles* tw = plan.tw[logSize];
  Radix4Pass(re, im, quarter, tw->re.data(), tw->im.data());
  for (int b = 0; b < 4; ++b) DifRecursive(re + b * quarter, im + b * quarter, logSize - 2, plan);
}

// Mirrors the lowest `bits` bits of v: 6 (110) in three bits becomes 3 (011).
inline std::size_t ReverseBits(std::size_t v, unsigned bits) {
  std::size_t r = 0;
  for (unsigned b = 0; b < bits; ++b) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

inline void BitReverseSimple(double* x, std::size_t n) {
  // Reversed counter: j follows i with its bits mirrored.
  std::size_t j = 0;
  // For n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7, and the test i < j swaps each pair once (1 with 4, 3
  // with 6). The last index maps to itself and must stay out of the loop: with j all ones the
  // carry loop below would bring k and j to 0 and never end.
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
inline void BitReverseBlocked(double* x, unsigned logN) {
  constexpr std::size_t T = std::size_t{1} << kTileLog;
  // Needs logN of at least 2 * kTileLog, or this unsigned difference wraps round; BitReverse sends
  // smaller sizes to the simple walk.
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
    // The pair was already exchanged when its smaller member came up. A middle that is its own
    // mirror has a single tile, so the second tile is skipped below.
    if (mr < m) continue;
    // Both tiles are read out before either is written, because the destination of one is the
    // source of the other.
    for (std::size_t a = 0; a < T; ++a) {
      std::memcpy(t1 + a * T, x + ((a << shift) | (m << kTileLog)), T * sizeof(double));
      if (mr != m) std::memcpy(t2 + a * T, x + ((a << shift) | (mr << kTileLog)), T * sizeof(double));
    }
    // Destination [c | rev m | d] takes its value from source [rev d | m | rev c], which is row
    // rev[d] and column rev[c] of the tile.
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

inline void BitReverse(double* x, unsigned logN) {
  if (logN < 2 * kTileLog + 1)
    BitReverseSimple(x, std::size_t{1} << logN);
  else
    BitReverseBlocked(x, logN);
}

}  // namespace detail

using namespace detail;

// The largest power of two not above n, 0 for 0. Comparing with n / 2 keeps p from overflowing:
// for 1000, p stops at 512 because 512 exceeds 500.
inline std::size_t FloorPowerOfTwo(std::size_t n) {
  if (n == 0) return 0;
  std::size_t p = 1;
  while (p <= n / 2) p <<= 1;
  return p;
}

// The smallest power of two not below n; 0 and 1 both give 1.
inline std::size_t CeilPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

inline void Transform(double* re, double* im, std::size_t length, bool inverse) {
  // Lengths that are not a power of two, and null arrays, leave the data untouched. Neither
  // direction is scaled, so a forward and an inverse transform together multiply the data by
  // length, and the callers divide.
  if (length < 2 || !IsPowerOfTwo(length) || re == nullptr || im == nullptr) return;
  unsigned logN = 0;
  while ((std::size_t{1} << logN) < length) ++logN;
  Plan plan;
  // Stopping at 4 leaves spans of 8 and less to the leaves, which need no table, and keeps the
  // unsigned l from wrapping below zero.
  for (unsigned l = logN; l >= 4; l -= 2) plan.tw[l] = TwiddlesFor(l);
  // The inverse is the forward transform of the swapped parts.
  double* a = inverse ? im : re;
  double* b = inverse ? re : im;
  DifRecursive(a, b, logN, plan);
  // The passes leave their output in bit-reversed order. Both arrays take the same permutation, so
  // it makes no difference here that the inverse had them swapped.
  BitReverse(re, logN);
  BitReverse(im, logN);
}

// Forward transform of any length: a power of two as above, any other
// length as a chirp-z convolution through the power-of-two transform
// (X[k] = c[k] sum_n x[n] c[n] conj c[k - n], c[n] = e^(-i pi n^2 / N)).
inline void TransformAny(double* re, double* im, std::size_t n) {
  if (n < 2) return;
  if (IsPowerOfTwo(n)) {
    Transform(re, im, n, false);
    return;
  }
  // At least 2n - 1 points, so that the circular convolution does not wrap into the n results
  // wanted: n = 1000 needs 1999 and takes 2048.
  const std::size_t m = CeilPowerOfTwo(2 * n - 1);
  std::vector<double> cr(n), ci(n), ar(m, 0.0), ai(m, 0.0), br(m, 0.0), bi(m, 0.0);
  const unsigned long long twice = 2ull * n;
  for (std::size_t k = 0; k < n; ++k) {
    // c[k] repeats when k^2 grows by 2n, so the square is reduced in whole numbers first and the
    // angle stays below 2 pi, where it keeps its precision. For n = 5 and k = 4, 16 becomes 6.
    const unsigned long long kk = (static_cast<unsigned long long>(k) * k) % twice;
    const long double a =
        3.14159265358979323846264338327950288L * static_cast<long double>(kk) / static_cast<long double>(n);
    cr[k] = static_cast<double>(std::cos(a));
    ci[k] = -static_cast<double>(std::sin(a));
  }
  for (std::size_t k = 0; k < n; ++k) {
    ar[k] = re[k] * cr[k] - im[k] * ci[k];
    ai[k] = re[k] * ci[k] + im[k] * cr[k];
    br[k] = cr[k];
    bi[k] = -ci[k];
    // The convolution also needs conj c at negative indices. These lie at m - k on the circle, and
    // have the same values because the chirp is even in k.
    if (k > 0) {
      br[m - k] = cr[k];
      bi[m - k] = -ci[k];
    }
  }
  Transform(ar.data(), ai.data(), m, false);
  Transform(br.data(), bi.data(), m, false);
  for (std::size_t k = 0; k < m; ++k) {
    const double r = ar[k] * br[k] - ai[k] * bi[k], i = ar[k] * bi[k] + ai[k] * br[k];
    ar[k] = r;
    ai[k] = i;
  }
  Transform(ar.data(), ai.data(), m, true);
  for (std::size_t k = 0; k < n; ++k) {
    // Division by m undoes the gain of the unscaled transform pair; the result is itself unscaled,
    // as that of Transform is.
    const double r = ar[k] / static_cast<double>(m), i = ai[k] / static_cast<double>(m);
    re[k] = r * cr[k] - i * ci[k];
    im[k] = r * ci[k] + i * cr[k];
  }
}

}  // namespace kelvora_reference::fft

namespace kelvora_reference {

constexpr int kChannels = 32;
constexpr std::int32_t kMaxFrames = 1048576;
constexpr std::int32_t kMaxMarks = 10000;
constexpr double kCodeStepMv = 1.25;

using kelvora::FixLng;
using kelvora::SaturateTo;

// ---- FFT and AccountSpectr exports.

inline std::int32_t FFT(double* re, double* im, std::int32_t n, std::int32_t direction, std::int32_t m) {
  if (re == nullptr || im == nullptr) return 0;
  if (direction != 1 && direction != -1) return 0;
  // The shorter of n and m counts, rounded down to a power of two: n = 1000 with m = 4096
  // transforms the first 512 points and leaves the rest as they were. The return value is 0
  // whether or not anything was done.
  const std::int32_t length = n < m ? n : m;
  if (length < 2) return 0;
  const std::size_t points = fft::FloorPowerOfTwo(static_cast<std::size_t>(length));
  fft::Transform(re, im, points, direction == -1);
  return 0;
}

inline std::int32_t AccountSpectr(const double* re, const double* im, double* amplitude, std::int32_t n,
                                  float sensitivity, std::int32_t type, std::int32_t* maximum,
                                  std::int32_t m) {
  const std::int32_t length = n < m ? n : m;
  const std::int32_t half = length / 2;
  if (half < 1 || re == nullptr || im == nullptr || amplitude == nullptr) {
    if (maximum != nullptr) *maximum = 0;
    return 0;
  }
  double sens = static_cast<double>(sensitivity);
  // An unusable sensitivity counts as 1, which keeps the division below finite.
  if (sens == 0.0 || !std::isfinite(sens)) sens = 1.0;
  // m / half is a whole-number division, 2 when m is the even length itself. A sine of 100 codes
  // lying on a line of 1024 points has magnitude 51200, and k = 2 * 1.25 / 1024 makes it 125;
  // types 0 and 1 double that to 250, type 14 makes it 88.4.
  double k = (static_cast<double>(m / half) * kCodeStepMv / static_cast<double>(m)) / sens;
  if (type == 0 || type == 1)
    k *= 2.0;
  else if (type == 14)
    k *= 0.707;
  double largest = 0.0;
  for (std::int32_t line = 1; line < half; ++line) {
    const double a = k * std::sqrt(re[line] * re[line] + im[line] * im[line]);
    amplitude[line - 1] = a;
    if (a > largest) largest = a;
  }
  if (maximum != nullptr) *maximum = FixLng(largest);
  return 0;
}

// ---- Filters: every window through the complex transform.

namespace filters {

using SpectrumRule = std::function<double(double* re, double* im, std::int64_t length)>;

inline void TransformWindow(std::int16_t* signal, std::int32_t ch, std::int64_t start, std::int64_t length,
                            std::int64_t writeFrom, double* re, double* im, const SpectrumRule& rule) {
  // The window is one channel of the interleaved frames, start counted from 0. re and im are work
  // space for `length` points and lose what they held.
  for (std::int64_t i = 0; i < length; ++i) {
    re[i] = static_cast<double>(signal[(start + i) * kChannels + ch]);
    im[i] = 0.0;
  }
  const auto points = static_cast<std::int32_t>(length);
  FFT(re, im, points, 1, points);
  // The rule edits the spectrum in place and returns the divisor that fits its edit: the length
  // when both halves of the spectrum are kept, half of it when the upper half is zeroed.
  const double divisor = rule(re, im, length);
  FFT(re, im, points, -1, points);
  // Frames before writeFrom take part in the transform but keep their codes. Values are cut
  // towards zero, then held within 16 bits.
  for (std::int64_t i = writeFrom - start; i < length; ++i)
    signal[(start + i) * kChannels + ch] = SaturateTo<std::int16_t>(std::trunc(re[i] / divisor));
}

inline bool TransformChannel(std::int16_t* signal, std::int32_t ch, std::int64_t frames, std::int64_t limit,
                             double* re, double* im,
                             const std::function<SpectrumRule(std::int64_t)>& ruleFor) {
  frames = std::min<std::int64_t>(frames, kMaxFrames);
  const std::int64_t usable = std::min(frames, limit);
  if (usable < 2) return false;
  // All windows share this one length, a power of two no longer than the frames or the limit, so
  // one rule serves them all.
  const auto length = static_cast<std::int64_t>(fft::FloorPowerOfTwo(static_cast<std::size_t>(usable)));
  const SpectrumRule rule = ruleFor(length);
  const std::int64_t covered = frames - frames % length;
  // The frames left over get a window of full length that ends at the last frame. It must run
  // first, while the frames it shares with the last regular window still hold unfiltered codes.
  // With 1000 frames and length 256, covered is 768: this window reads 744..999 and writes
  // 768..999.
  if (covered < frames) TransformWindow(signal, ch, frames - length, length, covered, re, im, rule);
  for (std::int64_t start = 0; start < covered; start += length)
    TransformWindow(signal, ch, start, length, start, re, im, rule);
  return true;
}

inline void ZeroLines(double* re, double* im, std::int64_t from, std::int64_t to) {
  for (std::int64_t k = from; k <= to; ++k) {
    re[k] = 0.0;
    im[k] = 0.0;
  }
}

}  // namespace filters

inline std::int32_t AccountFilter(const std::int32_t* enabled, const float* filters, double* re, double* im,
                                  std::int16_t* signal, std::int32_t n, std::int32_t rate, std::int32_t m) {
  using namespace filters;
  if (enabled == nullptr || filters == nullptr || re == nullptr || im == nullptr || signal == nullptr)
    return 0;
  if (rate <= 0) return 0;
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    if (enabled[ch] != 1) continue;
    // Four settings a channel, -1 meaning not set: v[0] cuts the low lines, v[1] the high ones,
    // v[2] takes out a narrow band, and v[3] keeps a single line and overrules the other three.
    const float* v = filters + 4 * ch;
    const bool lowSet = v[0] != -1.0f, highSet = v[1] != -1.0f, notchSet = v[2] != -1.0f,
               lineSet = v[3] != -1.0f;
    if (!lowSet && !highSet && !notchSet && !lineSet) continue;
    auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
      // Captured by value, because the rule is called after ruleFor has returned and its length
      // parameter is gone.
      return [=](double* xr, double* xi, std::int64_t) {
        const std::int64_t half = length / 2;
        // The line spacing in Hz, kept in float. The cut lines below are truncated from float
        // quotients, so working in double could move a cut by one line.
        const float s = static_cast<float>(rate) / static_cast<float>(length);
        auto lineOf = [](double hz) { return static_cast<std::int64_t>(std::trunc(hz)); };
        ZeroLines(xr, xi, half, 2 * half - 1);
        if (!lineSet) {
          if (lowSet) {
            const std::int64_t k = lineOf(static_cast<double>(v[0] / s + 1.0f));
            if (k > 0 && k < half) ZeroLines(xr, xi, 1, k);
          }
          if (highSet) {
            const std::int64_t k = lineOf(static_cast<double>(v[1] / s + 2.0f));
            if (k > 0 && k < half) ZeroLines(xr, xi, k, half - 1);
          }
          if (notchSet) {
            const std::int64_t k1 = lineOf(0.95 * static_cast<double>(v[2]) / static_cast<double>(s));
            const std::int64_t k2 = lineOf(1.05 * static_cast<double>(v[2]) / static_cast<double>(s));
            if (k1 > 0 && k1 < half && k2 > 0 && k2 < half) ZeroLines(xr, xi, k1, k2 - 1);
          }
        } else {
          const std::int64_t k = lineOf(static_cast<double>(v[3] / s));
          if (k > 0 && k < half) {
            ZeroLines(xr, xi, 1, k - 1);
            ZeroLines(xr, xi, k + 1, half - 1);
          }
        }
        xr[0] *= 0.5;
        return static_cast<double>(half);
      };
    };
    TransformChannel(signal, ch, n, m, re, im, ruleFor);
  }
  return 0;
}

inline std::int32_t FilterSensorBienie(const std::int32_t* enabled, const std::int32_t* types, std::int32_t n,
                                       double* re, double* im, std::int16_t* signal, std::int32_t rate) {
  using namespace filters;
  if (enabled == nullptr || types == nullptr || re == nullptr || im == nullptr || signal == nullptr) return 0;
  if (rate <= 0) return 0;
  for (std::int32_t ch = 0; ch < kChannels; ++ch) {
    // Applies to enabled channels of type 0; the rest keep their codes.
    if (enabled[ch] != 1 || types[ch] != 0) continue;
    auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
      return [=](double* xr, double* xi, std::int64_t) {
        const double step = static_cast<double>(rate) / static_cast<double>(length);
        std::int64_t k = static_cast<std::int64_t>(std::min(std::trunc(20.0 / step), 1e15));
        k = std::min(k, length / 2);
        ZeroLines(xr, xi, k, length - 1);
        xr[0] *= 0.5;
        return static_cast<double>(length / 2);
      };
    };
    TransformChannel(signal, ch, n, n, re, im, ruleFor);
  }
  return 0;
}

inline std::int32_t ConvertSignal(std::int32_t channel, std::int32_t n, std::int16_t* signal, double* re,
                                  double* im, std::int32_t rate, std::int32_t mode) {
  using namespace filters;
  if (signal == nullptr || re == nullptr || im == nullptr || channel < 1 || channel > kChannels) return 0;
  if (rate <= 0) return 0;
  // Any other mode leaves the spectrum alone, but the signal still goes through both transforms
  // and the cut to whole codes.
  const bool changes = mode == 1 || mode == -1 || mode == 2 || mode == -2;
  auto ruleFor = [&](std::int64_t length) -> SpectrumRule {
    return [=](double* xr, double* xi, std::int64_t) {
      if (!changes) return static_cast<double>(length);
      // Angular frequency per line in radians a millisecond. It reaches 1 at about 159.15 Hz,
      // where all four modes keep the amplitude.
      const double g = (static_cast<double>(rate) / static_cast<double>(length)) * 6.28318530716 / 1000.0;
      const std::int64_t half = length / 2;
      for (std::int64_t i = 1; i < length; ++i) {
        // The middle line stands for the positive and the negative frequency at once, so no sign
        // of w suits it and it is cleared.
        if (i == half) {
          xr[i] = 0.0;
          xi[i] = 0.0;
          continue;
        }
        const double w = static_cast<double>(i < half ? i : i - length) * g;
        const double r = xr[i], q = xi[i];
        // The sign of mode does not tell the direction: 1 divides by i w (integrates once) and -1
        // multiplies by it, while 2 multiplies by (i w)^2 (differentiates twice) and -2, the
        // default branch, divides by it.
        switch (mode) {
          case 1:
            xr[i] = q / w;
            xi[i] = -r / w;
            break;
          case -1:
            xr[i] = -q * w;
            xi[i] = r * w;
            break;
          case 2:
            xr[i] = -r * w * w;
            xi[i] = -q * w * w;
            break;
          default:
            xr[i] = -r / (w * w);
            xi[i] = -q / (w * w);
            break;
        }
      }
      return static_cast<double>(length);
    };
  };
  TransformChannel(signal, channel - 1, n, n, re, im, ruleFor);
  return 0;
}

// ---- Spectrum over the mark window.

struct MarkWindow {
  // firstMark and lastMark are indices into the marks, to be read just when paired is true; after
  // a failed pairing they may be left from an earlier search.
  std::int32_t begin = 0, end = 0, revolutions = 1, firstMark = 0, lastMark = 0;
  bool paired = false;
};

inline MarkWindow& ReferenceMarkWindow() {
  // One window shared by all calls and without a lock: each FindMarkWindow overwrites it, so
  // searches and their readers must run one after another.
  static MarkWindow w;
  return w;
}

inline void FindMarkWindow(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                           std::int32_t selectEnd, std::int32_t markCount, const std::int32_t* marks) {
  MarkWindow& w = ReferenceMarkWindow();
  // The selection's frames inside the view; the view when none lie there.
  std::int32_t lo = viewBegin, hi = viewEnd;
  // A selectBegin of 0 or less means no selection, and a selectEnd of 0 or less runs to the end of
  // the view. In view 100..500, a selection 300..0 gives 300..500, while 600..700 misses the view
  // and leaves 100..500.
  if (selectBegin > 0) {
    const std::int32_t from = selectBegin > viewBegin ? selectBegin : viewBegin;
    const std::int32_t to = selectEnd > 0 && selectEnd < viewEnd ? selectEnd : viewEnd;
    if (from <= to) {
      lo = from;
      hi = to;
    }
  }
  const std::int32_t count = marks == nullptr ? 0 : std::clamp<std::int32_t>(markCount, 0, kMaxMarks);
  bool paired = false;
  // Pairs the first mark in lo..hi with the last one, taking the marks to be in rising order.
  // Marks 50, 120, 220, 320, 420, 520 in 100..500 give 120 and 420, three revolutions.
  for (std::int32_t i = 0; i < count && !paired; ++i) {
    if (marks[i] < lo || marks[i] >= hi) continue;
    for (std::int32_t j = count - 1; j >= 0; --j) {
      if (marks[j] <= hi && marks[j] > lo) {
        w.begin = marks[i];
        w.end = marks[j];
        w.revolutions = j - i;
        w.firstMark = i;
        w.lastMark = j;
        paired = true;
        break;
      }
    }
  }
  // A lone mark pairs with itself and spans nothing, so the window falls back to the whole of
  // lo..hi, counted as one revolution.
  if (!paired || w.begin >= w.end || w.revolutions < 1) {
    w.begin = lo;
    w.end = hi;
    w.revolutions = 1;
    paired = false;
  }
  w.paired = paired;
}

// The points transformed of frames a..b: all of them, one for one, when
// the FFT size takes them, else the largest power of two within the FFT
// size; none for 16 frames or fewer from frame 1 on.
inline std::int64_t TransformedPoints(std::int64_t a, std::int64_t b, std::int64_t room,
                                      std::int32_t fftSize) {
  const std::int64_t length = b - a + 1;
  // -1 tells the caller to give up, whereas 0 further down means that nothing is transformed
  // though the line count and spacing are still reported.
  if (a >= 1 ? length <= 16 : length < 1) return -1;
  const std::int64_t within = std::min(length, room);
  // 5000 frames with room for them stay 5000 under an FFT size of 8192, and become 4096 under 4096
  // or 2048 under 3000.
  if (within <= fftSize) return within;
  const std::int64_t shorter = std::min<std::int64_t>(within, fftSize);
  return shorter >= 2 ? static_cast<std::int64_t>(fft::FloorPowerOfTwo(static_cast<std::size_t>(shorter)))
                      : 0;
}

inline std::int32_t AccountSpectrFull(double* re, double* im, double* reCopy, double* imCopy,
                                      double* amplitude, std::int32_t selectBegin, std::int32_t selectEnd,
                                      std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t maxLength,
                                      std::int32_t n, const std::int16_t* signal, std::int32_t channel,
                                      std::int32_t* zeroCodes, const std::int32_t* types,
                                      std::uint8_t removeMean, std::int32_t fftSize, double* freqStep,
                                      std::int32_t rate, std::int32_t* lines, std::int32_t* maximum,
                                      const float* sensitivities, std::int32_t markCount,
                                      const std::int32_t* marks, std::uint8_t compute,
                                      std::int32_t* revolutions = nullptr) {
  if (revolutions != nullptr) *revolutions = -1;
  if (re == nullptr || im == nullptr || reCopy == nullptr || imCopy == nullptr || amplitude == nullptr)
    return 0;
  // The most points ever put into re and im, so the caller's arrays must hold this many, not just
  // n.
  const std::int64_t room = std::max<std::int64_t>({std::int64_t{n}, std::int64_t{maxLength} / 2, 0});
  if (n > 0) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    std::memset(re, 0, bytes);
    std::memset(im, 0, bytes);
    std::memset(reCopy, 0, bytes);
    std::memset(imCopy, 0, bytes);
    std::memset(amplitude, 0, static_cast<std::size_t>(n / 2) * sizeof(double));
  }
  FindMarkWindow(viewBegin, viewEnd, selectBegin, selectEnd, markCount, marks);
  const MarkWindow& window = ReferenceMarkWindow();
  // The spectrum's span: over marks the revolutions, frames from the first
  // mark to the one before the last; a window the block does not transform
  // whole is cut to the most whole revolutions from its first mark that it
  // does (the whole window when not one fits); the mean is the whole
  // window's.
  const std::int64_t w0 = window.begin;
  // The last mark already belongs to the next revolution: marks 120 and 420 give frames 120..419,
  // 300 frames for three turns.
  std::int64_t w1 = window.paired ? window.end - 1 : window.end;
  std::int32_t spanRevolutions = window.revolutions;
  bool whole = true;
  auto fits = [&](std::int64_t a, std::int64_t b) {
    return TransformedPoints(a, b, room, fftSize) == b - a + 1;
  };
  if (window.paired && fftSize > 0 && n >= 1 && !fits(w0, w1)) {
    std::int32_t last = window.firstMark;
    while (last < window.lastMark && fits(marks[window.firstMark], marks[last + 1] - 1)) ++last;
    // `last` is now the furthest mark whose revolutions fit. With marks 1, 1001, ... 5001 and an
    // FFT size of 3500, it stops at the mark 3001: w1 becomes 3000 and the span three revolutions.
    if (last > window.firstMark) {
      w1 = marks[last] - 1;
      spanRevolutions = last - window.firstMark;
    } else {
      // The span stays the whole window and is shortened to a power of two, which no longer holds
      // whole revolutions; the caller is told by a revolutions value of 0.
      whole = false;
    }
  }
  if (signal == nullptr || channel < 1 || channel > kChannels) return 0;
  const std::int32_t ch = channel - 1;
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  auto code = [&](std::int64_t frameFrom1) {
    // Frames are counted from 1. One outside the record reads the nearest frame inside it, so a
    // window reaching past the end repeats the last code.
    const std::int64_t f = std::clamp<std::int64_t>(frameFrom1, 1, frames);
    return signal[(f - 1) * kChannels + ch];
  };
  std::int32_t zero = 0;
  const std::int32_t type = types != nullptr ? types[ch] : 0;
  const bool keepsMean = type == 3 || type == 6 || type == 8 || type == 9 || type == 13 || type == 16;
  if (removeMean != 0 && !keepsMean && frames >= 1 && window.end >= window.begin) {
    // 64 bits, since 2^20 frames of codes near 32767 add up to about 2^35.
    std::int64_t sum = 0;
    for (std::int64_t f = window.begin; f <= window.end; ++f) sum += code(f + 1);
    zero = static_cast<std::int32_t>(sum / (window.end - window.begin + 1));
  }
  if (zeroCodes != nullptr) zeroCodes[ch] = zero;
  if (fftSize <= 0 || frames < 1) return 0;
  const std::int64_t windowLength = w1 - w0 + 1;
  const std::int64_t transformed = TransformedPoints(w0, w1, room, fftSize);
  if (transformed < 0) return 0;
  for (std::int64_t i = 0; i < transformed; ++i) re[i] = static_cast<double>(code(w0 + i));
  const std::int64_t lineCount =
      transformed > 0 ? transformed / 2 : std::min<std::int64_t>(fftSize, windowLength) / 2;
  if (freqStep != nullptr)
    *freqStep = static_cast<double>(rate) / static_cast<double>(transformed > 0 ? transformed : windowLength);
  if (lines != nullptr) *lines = static_cast<std::int32_t>(lineCount);
  if (revolutions != nullptr && window.paired) *revolutions = whole ? spanRevolutions : 0;
  // With compute at 0 the caller gets the codes in re, the spacing and the line count, but no
  // spectrum.
  if (compute != 0) {
    const auto points = static_cast<std::int32_t>(transformed);
    fft::TransformAny(re, im, static_cast<std::size_t>(points));
    const std::int64_t copies = std::min(lineCount, room);
    std::memcpy(reCopy, re, static_cast<std::size_t>(copies) * sizeof(double));
    std::memcpy(imCopy, im, static_cast<std::size_t>(copies) * sizeof(double));
    const float sensitivity = sensitivities != nullptr ? sensitivities[ch] : 1.0f;
    AccountSpectr(re, im, amplitude, points, sensitivity, type, maximum, points);
    // A negative sensitivity inverts the signal, so the copies kept for phase are turned by half a
    // cycle.
    if (sensitivity < 0.0f)
      for (std::int64_t k = 0; k < copies; ++k) {
        reCopy[k] = -reCopy[k];
        imCopy[k] = -imCopy[k];
      }
  }
  return 0;
}

// ---- Monitoring: the history copied through one table per gain code.

struct EnabledChannel {
  int channel;  // 0..31
  int gain;     // 0..3
};

// The corrected code for every raw code and gain code:
// trunc((code + offset[g]) * scale[g]), saturated to 16 bits.
inline std::vector<std::int16_t> BuildCorrections(const double* adcOffset, const double* adcScale) {
  std::vector<std::int16_t> correct(4 * 65536);
  for (int g = 0; g < 4; ++g) {
    // raw is an int because a 16-bit counter could never pass 32767 to end the loop. The unsigned
    // cast in the index puts -1 at 65535, and CopySignalData must look codes up the same way.
    for (int raw = -32768; raw <= 32767; ++raw) {
      // With offset 10 and scale 0.5, code 100 becomes 55, and -111 becomes -50, as trunc cuts
      // -50.5 towards zero.
      const double v = std::trunc((raw + adcOffset[g]) * adcScale[g]);
      correct[g * 65536 + static_cast<std::uint16_t>(raw)] = SaturateTo<std::int16_t>(v);
    }
  }
  return correct;
}

inline void CopySignalData(std::int16_t* signal, const std::vector<std::int16_t>& history, std::int32_t nh,
                           const std::vector<EnabledChannel>& enabled,
                           const std::vector<std::int16_t>& table) {
  // The history holds n codes a frame, in the order of `enabled`, while the output has all 32
  // channels; those not enabled keep whatever the caller had there.
  const std::size_t n = enabled.size();
  for (std::int32_t i = 0; i < nh; ++i) {
    const std::int16_t* frame = history.data() + static_cast<std::size_t>(i) * n;
    std::int16_t* out = signal + static_cast<std::size_t>(i) * kChannels;
    for (std::size_t k = 0; k < n; ++k) {
      const EnabledChannel& e = enabled[k];
      // The gain code selects one of four blocks of 65536 entries, so it must lie in 0..3.
      out[e.channel] = table[e.gain * 65536 + static_cast<std::uint16_t>(frame[k])];
    }
  }
}

}  // namespace kelvora_reference

#pragma GCC diagnostic pop
