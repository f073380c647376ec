// The long power-of-two transforms' passes over the whole record: in
// blocks that stay in the cache, alone or in shares with the library's crew,
// and in place when there is no memory for a scratch copy.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "FftKernels.h"
#include "ShareCrew.h"

namespace kelvora::fft::detail {

namespace {

// Transforms longer than the direct ones, in three steps that each keep
// their data in cache:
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

}  // namespace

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

}  // namespace kelvora::fft::detail
