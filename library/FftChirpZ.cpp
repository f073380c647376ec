// Transforms of a length that is not a power of two as a chirp-z
// (Bluestein) convolution through the power-of-two transform:
// X[k] = c[k] sum_n (x[n] c[n]) conj c[k - n], c[n] = e^(-i pi n^2 / N),
// the convolution over M >= 2N - 1 points (a power of two), the spectrum of
// the chirp kept with the length's plan.
#include <cstring>

#include "FftEngine.h"
#include "FftKernels.h"

namespace kelvora::fft::detail {

namespace {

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

}  // namespace

void PlanChirpZ(AnyPlan& plan) {
  const std::size_t n = plan.length;
  plan.bluestein = true;
  std::size_t m = 1;
  while (m < 2 * n - 1) m *= 2;
  plan.m = m;
  plan.cr.resize(n);
  plan.ci.resize(n);
  const std::uint64_t twice = 2 * static_cast<std::uint64_t>(n);
  for (std::size_t k = 0; k < n; ++k) {
    // e^(-i pi k^2 / N) = e^(-2 pi i (k^2 mod 2N) / 2N).
    const std::uint64_t kk = static_cast<std::uint64_t>(k) % twice;
    Root(static_cast<std::uint64_t>((static_cast<unsigned __int128>(kk) * kk) % twice), twice, plan.cr[k],
         plan.ci[k]);
  }
  plan.br.assign(m, 0.0);
  plan.bi.assign(m, 0.0);
  const double scale = 1.0 / static_cast<double>(m);
  for (std::size_t k = 0; k < n; ++k) {
    plan.br[k] = plan.cr[k] * scale;
    plan.bi[k] = -plan.ci[k] * scale;
    if (k > 0) {
      plan.br[m - k] = plan.br[k];
      plan.bi[m - k] = plan.bi[k];
    }
  }
  Transform(plan.br.data(), plan.bi.data(), m, false);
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

}  // namespace kelvora::fft::detail
