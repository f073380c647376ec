// Transforms of a length that is not a power of two in mixed radix.
//
// A length N = P x Q, P a power of two and Q odd, whose odd part has no
// prime factor above kLargestRadix runs in mixed radix: one
// decimation-in-frequency stage per odd prime factor r of Q over the whole
// record (the r points j, j + S/r, ..., j + (r-1) S/r of each sub-transform
// of span S go through an r-point transform, output k times W_S^(jk), back
// to where they came from), which leaves Q blocks of P points, each
// transformed by the power-of-two engine; one reordering pass then puts
// output q + Q m (q < Q) of block rev(q) into its place.
#include <algorithm>
#include <utility>

#include "FftEngine.h"
#include "FftKernels.h"
#include "ShareCrew.h"

namespace kelvora::fft::detail {

namespace {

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

// Lengths from which a shared transform of any length shares its steps out.
constexpr std::size_t kSharedMixedLength = std::size_t{1} << 16;

}  // namespace

void PlanMixedRadix(AnyPlan& plan, std::size_t q, const std::vector<unsigned>& factors) {
  std::size_t span = plan.length;
  for (const unsigned r : factors) {
    OddStage st;
    st.radix = r;
    st.span = span;
    const std::size_t m = span / r;
    st.wr.resize(m);
    st.wi.resize(m);
    for (std::size_t j = 0; j < m; ++j) Root(j, span, st.wr[j], st.wi[j]);
    plan.stages.push_back(std::move(st));
    span = m;
  }
  // Block of q = k1 + r1 k2 + r1 r2 k3 + ...: k1 Q / r1 + k2 Q / (r1 r2) + ...
  plan.blockOf.resize(q);
  for (std::size_t v = 0; v < q; ++v) {
    std::size_t rest = v, block = 0, size = q;
    for (const unsigned r : factors) {
      size /= r;
      block += (rest % r) * size;
      rest /= r;
    }
    plan.blockOf[v] = static_cast<std::uint32_t>(block);
  }
}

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

}  // namespace kelvora::fft::detail
