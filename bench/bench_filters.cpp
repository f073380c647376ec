// Refresh costs during acquisition, each beside an FFTW pipeline that gives
// the same results, the two run alternately in the same loop (PeerRatio.h):
//
//  - AccountFilter over 32 channels of 2^20 frames (lower cut, upper cut and
//    notch on every channel) beside, per channel: the codes into a real
//    array, FFTW r2c, the same lines cleared, FFTW c2r, codes back. The
//    counter codes_differing counts codes where the two disagree (0).
//  - AccountSpectrFull over a 2^20-frame record with phase marks (FFT size
//    2^20), the revolutions between them 2^19 frames (a power of two),
//    1,000,000 (smooth) or 1,000,003 (a prime) long, beside: the window's
//    codes gathered, their mean, FFTW r2c of the revolutions' frames and
//    the amplitudes with their maximum. The counter maximum_differing is 1
//    when the two maxima disagree.
//  - The mark window chosen over marks it has not seen (AccountZeroCodes,
//    every call over another set of marks, so that each reads their
//    revolution anew): 32 marks a stray pulse in every seventh revolution
//    (each pair of marks weighed) and 10,000 such marks.
//
// FFTW's plans are made with FFTW_MEASURE outside the timed loop (at most
// a minute of planning each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Filters.h"
#include "PeerRatio.h"
#include "SpectrumMarkWindow.h"
#include "common/rounding.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

constexpr int kFrames = 1 << 20;
constexpr int kCh = 32;
constexpr int kRate = 10000;

std::vector<std::int16_t> Record() {
  std::vector<std::int16_t> s(static_cast<std::size_t>(kFrames) * kCh);
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> noise(-50, 50);
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kCh; ++c)
      s[static_cast<std::size_t>(f) * kCh + c] =
          static_cast<std::int16_t>(1000 * std::sin(2 * M_PI * (c + 1) * f / 4096.0) + noise(gen));
  return s;
}

#if defined(KELVORA_HAVE_FFTW)
// Filter values of every channel: lower cut 2 Hz, upper cut 2000 Hz, notch 50 Hz.
std::vector<float> FilterValues() {
  std::vector<float> filters(128);
  for (int c = 0; c < kCh; ++c) {
    filters[4 * c + 0] = 2.0f;
    filters[4 * c + 1] = 2000.0f;
    filters[4 * c + 2] = 50.0f;
    filters[4 * c + 3] = -1.0f;
  }
  return filters;
}

// The peer of AccountFilter for one window of n = 2H points: the lines the
// filter values remove are cleared in the half spectrum (and the Nyquist
// line); c2r of that spectrum is twice the real part of the inverse of the
// one-sided spectrum with line 0 halved, so code = trunc(c2r / n).
struct FftwFilter {
  int n;
  double* in;
  fftw_complex* spectrum;
  fftw_plan forward, backward;
  explicit FftwFilter(int points) : n(points) {
    in = fftw_alloc_real(n);
    spectrum = fftw_alloc_complex(n / 2 + 1);
    forward = fftw_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE);
    backward = fftw_plan_dft_c2r_1d(n, spectrum, in, FFTW_MEASURE);
  }
  ~FftwFilter() {
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(in);
    fftw_free(spectrum);
  }
  void Clear(int from, int to) {
    for (int k = from; k <= to; ++k) spectrum[k][0] = spectrum[k][1] = 0.0;
  }
  void Channel(std::int16_t* signal, int ch, const float* v) {
    for (int i = 0; i < n; ++i) in[i] = signal[static_cast<std::size_t>(i) * kCh + ch];
    fftw_execute(forward);
    const int half = n / 2;
    const float s = static_cast<float>(kRate) / static_cast<float>(n);
    auto lineOf = [](double hz) { return static_cast<std::int64_t>(std::trunc(hz)); };
    Clear(half, half);
    const std::int64_t low = lineOf(static_cast<double>(v[0] / s + 1.0f));
    if (low > 0 && low < half) Clear(1, static_cast<int>(low));
    const std::int64_t high = lineOf(static_cast<double>(v[1] / s + 2.0f));
    if (high > 0 && high < half) Clear(static_cast<int>(high), half - 1);
    const std::int64_t k1 = lineOf(0.95 * static_cast<double>(v[2]) / static_cast<double>(s));
    const std::int64_t k2 = lineOf(1.05 * static_cast<double>(v[2]) / static_cast<double>(s));
    if (k1 > 0 && k1 < half && k2 > 0 && k2 < half) Clear(static_cast<int>(k1), static_cast<int>(k2) - 1);
    fftw_execute(backward);
    const double scale = 1.0 / n;
    for (int i = 0; i < n; ++i)
      signal[static_cast<std::size_t>(i) * kCh + ch] =
          kelvora::SaturateTo<std::int16_t>(std::trunc(in[i] * scale));
  }
};

void BM_AccountFilter32x1M(benchmark::State& state) {
  const auto original = Record();
  std::vector<std::int16_t> ours = original, peer = original;
  std::vector<double> re(kFrames), im(kFrames);
  std::int32_t on[32];
  std::fill(on, on + 32, 1);
  const std::vector<float> filters = FilterValues();
  FftwFilter fftw(kFrames);
  kelvora::bench::PeerTimes t;
  for (auto _ : state) {
    t = kelvora::bench::Alternate(
        7, 1,
        [&] {
          AccountFilter(on, filters.data(), re.data(), im.data(), ours.data(), kFrames, kRate, kFrames);
        },
        [&] {
          for (int c = 0; c < kCh; ++c) fftw.Channel(peer.data(), c, filters.data() + 4 * c);
        },
        [&](bool isOurs) {
          std::vector<std::int16_t>& s = isOurs ? ours : peer;
          std::memcpy(s.data(), original.data(), original.size() * sizeof(std::int16_t));
        });
  }
  long long differing = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) differing += ours[i] != peer[i];
  state.counters["codes_differing"] = static_cast<double>(differing);
  kelvora::bench::Report(state, "AccountFilter 32 x 2^20 vs FFTW r2c/c2r", t);
}
BENCHMARK(BM_AccountFilter32x1M)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer of AccountSpectrFull: one pass over the channel's frames into a
// contiguous buffer, the mean (frames W0..W1 from 0), r2c of the frames
// W0..W1 - 1 (from 1) and the amplitudes.
struct FftwSpectrum {
  int length;
  double* in;
  fftw_complex* spectrum;
  fftw_plan plan;
  std::vector<std::int16_t> codes;
  std::vector<double> amp;
  std::int32_t zero = 0, maximum = 0;
  double transformSeconds = 1e300;  // the fastest fftw_execute alone
  explicit FftwSpectrum(int points) : length(points), codes(kFrames + 1), amp(points / 2) {
    in = fftw_alloc_real(length);
    spectrum = fftw_alloc_complex(length / 2 + 1);
    fftw_set_timelimit(60.0);
    plan = fftw_plan_dft_r2c_1d(length, in, spectrum, FFTW_MEASURE);
  }
  ~FftwSpectrum() {
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(spectrum);
  }
  void Run(const std::int16_t* signal, int ch, std::int64_t w0, std::int64_t w1, double kUnits) {
    // codes[f] = frame f counted from 0, for f = w0 - 1 .. w1.
    for (std::int64_t f = w0 - 1; f <= w1; ++f) codes[f] = signal[f * kCh + ch];
    std::int64_t sum = 0;
    for (std::int64_t f = w0; f <= w1; ++f) sum += codes[f];
    zero = static_cast<std::int32_t>(sum / (w1 - w0 + 1));
    for (int i = 0; i < length; ++i) in[i] = codes[w0 - 1 + i];
    const auto start = std::chrono::steady_clock::now();
    fftw_execute(plan);
    transformSeconds = std::min(
        transformSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    double largest = 0.0;
    for (int k = 1; k < length / 2; ++k) {
      const double a = kUnits * std::sqrt(spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1]);
      amp[k - 1] = a;
      largest = std::max(largest, a);
    }
    maximum = kelvora::FixLng(largest);
  }
};

// Arg: the revolutions' frames.
void BM_AccountSpectrFullMarks(benchmark::State& state) {
  const auto s = Record();
  const auto length = static_cast<int>(state.range(0));
  std::vector<double> re(kFrames), im(kFrames), reCopy(kFrames), imCopy(kFrames), amp(kFrames / 2);
  std::int32_t zero[32] = {}, types[32] = {};
  float sens[32];
  for (auto& v : sens) v = 1.0f;
  // A power of two in 8 revolutions, a smooth length in 10, a prime in 1.
  const int revolutions = length == 1 << 19 ? 8 : length % 10 == 0 ? 10 : 1;
  std::vector<std::int32_t> marks;
  constexpr int kFirst = 5000;
  for (int j = 0; j <= revolutions; ++j)
    marks.push_back(kFirst + static_cast<int>(static_cast<long long>(j) * length / revolutions));
  double step = 0;
  std::int32_t lines = 0, maximum = 0, spanned = 0;
  constexpr int kChannel = 2;
  const std::int64_t w0 = marks.front(), w1 = marks.back();
  // Single-sided amplitude, runout (type 0): doubled.
  const double kUnits = 2.0 * (2.0 * 1.25 / length) / 1.0;
  FftwSpectrum fftw(length);
  kelvora::bench::PeerTimes t;
  for (auto _ : state) {
    t = kelvora::bench::Alternate(
        9, 1,
        [&] {
          AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amp.data(), 0, 0, 1, kFrames,
                            kFrames, kFrames, s.data(), kChannel, zero, types, 1, kFrames, &step, kRate,
                            &lines, &maximum, sens, static_cast<std::int32_t>(marks.size()), marks.data(), 1,
                            &spanned);
          benchmark::DoNotOptimize(amp.data());
        },
        [&] {
          fftw.Run(s.data(), kChannel - 1, w0, w1, kUnits);
          benchmark::DoNotOptimize(fftw.amp.data());
        },
        [](bool) {});
  }
  state.counters["maximum_differing"] = maximum != fftw.maximum || zero[kChannel - 1] != fftw.zero ||
                                        spanned != revolutions || lines != length / 2;
  // Also beside FFTW's transform alone (the fastest fftw_execute).
  double oursMin = 1e300;
  for (const double v : t.ours) oursMin = std::min(oursMin, v);
  state.counters["ratio_transform_min"] = oursMin / fftw.transformSeconds;
  state.counters["transform_us"] = fftw.transformSeconds * 1e6;
  kelvora::bench::Report(state, "AccountSpectrFull marks, " + std::to_string(length) + " frames vs FFTW r2c",
                         t);
}
BENCHMARK(BM_AccountSpectrFullMarks)
    ->Arg(1 << 19)
    ->Arg(1000000)
    ->Arg(1000003)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

// A unit's marks 1,000 frames apart, a stray pulse in every seventh revolution; `shift` moves the
// last one, so that two sets differ.
std::vector<std::int32_t> StrayedMarks(int count, int shift) {
  std::mt19937 gen(11);
  std::vector<std::int32_t> marks;
  std::int32_t m = 10;
  for (int i = 0; i < count; ++i) {
    m += i % 7 == 3 ? 1 + static_cast<std::int32_t>(gen() % 900) : 1000;
    marks.push_back(m);
  }
  marks.back() += shift;
  return marks;
}

void BM_MarkWindowOverNewMarks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::int32_t> sets[2] = {StrayedMarks(count, 0), StrayedMarks(count, 1)};
  std::vector<std::int16_t> signal(static_cast<std::size_t>(kCh) * 64, 0);
  std::int32_t enabled[kCh] = {1}, types[kCh] = {}, zero[kCh] = {};
  int call = 0;
  for (auto _ : state) {
    const std::vector<std::int32_t>& marks = sets[call++ % 2];
    AccountZeroCodes(0, 0, 1, marks.back() + 1, 64, signal.data(), enabled, types, 1, count, marks.data(),
                     zero);
    benchmark::DoNotOptimize(zero[0]);
  }
}
BENCHMARK(BM_MarkWindowOverNewMarks)->Arg(32)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
