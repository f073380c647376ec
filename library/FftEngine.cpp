// The FFT engine's entry points: the power-of-two transform and the
// transform of any length sent to their algorithms (FftStages.cpp,
// FftPasses.cpp, FftMixedRadix.cpp, FftChirpZ.cpp), the plans of lengths
// that are not a power of two, and the split step of a real record's
// spectrum.
#include "FftEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "FftKernels.h"
#include "PageArray.h"

namespace kelvora::fft {
namespace detail {

// Work arrays of this thread for the transforms of any length (apart from
// the power-of-two engine's own).
// In pages of their own (PageArray.h): given back to the system when let go or the thread ends.
namespace {
PageArray& AnyScratchOfThisThread() {
  thread_local PageArray buffer;
  return buffer;
}
}  // namespace

double* AnyScratch(std::size_t doubles) {
  PageArray& buffer = AnyScratchOfThisThread();
  if (!buffer.Fit(doubles)) throw std::bad_alloc();
  return buffer.data();
}

// e^(-2 pi i num / den), in long double and rounded once.
void Root(std::uint64_t num, std::uint64_t den, double& c, double& s) {
  num %= den;
  const long double x = static_cast<long double>(num) / static_cast<long double>(den);
  const long double a = 2.0L * static_cast<long double>(kPi) * x;
  c = static_cast<double>(std::cos(a));
  s = -static_cast<double>(std::sin(a));
}

}  // namespace detail

using namespace detail;

namespace {

// The lengths that run the self-sorting stages on the whole record; the
// others go in blocks (Blocked).
constexpr bool Direct(unsigned logN) { return logN <= 11 || logN == 14; }

unsigned Log2(std::size_t length) {
  unsigned log = 0;
  while ((std::size_t{1} << log) < length) ++log;
  return log;
}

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
    PlanChirpZ(*plan);
    return plan;
  }
  PlanMixedRadix(*plan, q, factors);
  return plan;
}

// The plans kept for the last few lengths, most recent last.
struct KeptPlan {
  std::size_t n;
  bool real;
  std::shared_ptr<const AnyPlan> plan;
};
struct KeptPlans {
  std::mutex mutex;
  std::vector<KeptPlan> kept;
};
KeptPlans& ThePlans() {
  static KeptPlans plans;
  return plans;
}

// The plan of a length (kept for the last few lengths); null without memory.
std::shared_ptr<const AnyPlan> PlanOf(std::size_t n, bool real) {
  using Kept = KeptPlan;
  KeptPlans& plans = ThePlans();
  std::vector<Kept>& kept = plans.kept;
  constexpr std::size_t kKept = 4;
  std::lock_guard<std::mutex> lock(plans.mutex);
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

bool RealInverse(double* re, double* im, std::size_t length, double nyquist, bool shared) {
  if (!IsPowerOfTwo(length) || length < 4) return false;
  const std::size_t half = length / 2;
  const Twiddles& tw = TwiddlesFor(Log2(length));
  // Z[k] = S + i T and Z[H-k] = conj S + i conj T, S = X[k] + conj X[H-k], T = (X[k] - conj X[H-k])
  // conj W^k (W = e^(-2 pi i / L)): the spectrum of the pairs (even point + i odd point), L times.
  const double x0 = re[0];
  re[0] = x0 + nyquist;
  im[0] = x0 - nyquist;
  for (std::size_t k = 1; k < half / 2; ++k) {
    const std::size_t m = half - k;
    const double ar = re[k], ai = im[k], br = re[m], bi = -im[m];  // X[k], conj X[H-k]
    const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
    const double wr = tw.w1r[k], wi = -tw.w1i[k];  // conj W^k
    const double tr = dr * wr - di * wi, ti = dr * wi + di * wr;
    re[k] = sr - ti;
    im[k] = si + tr;
    re[m] = sr + ti;
    im[m] = tr - si;
  }
  // Line H/2 is its own partner (W^(H/2) = -i): Z = 2 conj X.
  re[half / 2] = 2.0 * re[half / 2];
  im[half / 2] = -2.0 * im[half / 2];
  Shape shape;
  shape.shared = shared;
  Transform(re, im, half, true, shape);
  return true;
}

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

void ReleaseOlderPlans() {
  std::vector<KeptPlan> gone;
  {
    KeptPlans& plans = ThePlans();
    const std::lock_guard<std::mutex> lock(plans.mutex);
    if (plans.kept.size() <= 1) return;
    gone.assign(plans.kept.begin(), plans.kept.end() - 1);
    plans.kept.erase(plans.kept.begin(), plans.kept.end() - 1);
  }
  // The plans go here, outside the lock (a transform under way keeps its own until it ends).
}

std::size_t KeptPlanCount() {
  KeptPlans& plans = ThePlans();
  const std::lock_guard<std::mutex> lock(plans.mutex);
  return plans.kept.size();
}

void ReleaseThreadWork() {
  detail::ReleaseScratch();
  detail::AnyScratchOfThisThread().Release();
}

}  // namespace kelvora::fft
