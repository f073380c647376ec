// The library's FFT beside FFTW: complex double, forward, in place, FFTW's
// plan made with FFTW_MEASURE outside the timed loop, 2^8 ... 2^20 points.
// The two run alternately in the same loop (PeerRatio.h); the counters
// ratio_min and ratio_median give library time / FFTW time.
//
// Each timed batch transforms the same array again and again; the input is
// restored before every batch. An unscaled transform of L random points
// multiplies their size by about sqrt(L) (log2(L) / 2 bits), so a batch
// holds at most 500 / (log2(L) / 2 + 1) transforms: the values grow by at
// most about 500 of the 1023 bits a double's exponent reaches, and stay
// finite (the counter nonfinite, which must be 0, checks it after the runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PeerRatio.h"
#include "Spectrum.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

void Fill(std::vector<double>& re, std::vector<double>& im) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (std::size_t i = 0; i < re.size(); ++i) {
    re[i] = d(gen);
    im[i] = d(gen);
  }
}

void BM_LibraryFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> re(n), im(n);
  Fill(re, im);
  const auto re0 = re, im0 = im;
  int count = 0;
  for (auto _ : state) {
    if (++count == 64) {  // keep the values finite
      count = 0;
      re = re0;
      im = im0;
    }
    FFT(re.data(), im.data(), n, 1, n);
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LibraryFft)->RangeMultiplier(4)->Range(1 << 8, 1 << 20)->Unit(benchmark::kMicrosecond);

#if defined(KELVORA_HAVE_FFTW)
// Calls per timed batch: about 2 ms of work, and few enough transforms that
// the values cannot overflow (each adds about log2(L) / 2 bits).
int CallsFor(int n, double secondsPerCall) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  const int byRange = 500 / (bits / 2 + 1);
  const int byTime = static_cast<int>(2e-3 / std::max(secondsPerCall, 1e-9));
  return std::clamp(byTime, 1, byRange);
}

void BM_FftVsFftwMeasure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> re0(n), im0(n);
  Fill(re0, im0);
  std::vector<double> re = re0, im = im0;
  fftw_complex* data = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
  auto ours = [&] {
    FFT(re.data(), im.data(), n, 1, n);
    benchmark::DoNotOptimize(re.data());
  };
  auto peer = [&] {
    fftw_execute(plan);
    benchmark::DoNotOptimize(data);
  };
  auto prepare = [&](bool) {
    std::memcpy(re.data(), re0.data(), n * sizeof(double));
    std::memcpy(im.data(), im0.data(), n * sizeof(double));
    for (int i = 0; i < n; ++i) {
      data[i][0] = re0[i];
      data[i][1] = im0[i];
    }
  };
  // Size the batches from one call of ours.
  prepare(true);
  const auto t0 = std::chrono::steady_clock::now();
  ours();
  const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int calls = CallsFor(n, once);
  const int runs = n >= (1 << 18) ? 9 : 21;
  kelvora::bench::PeerTimes t;
  for (auto _ : state) t = kelvora::bench::Alternate(runs, calls, ours, peer, prepare);
  int log = 0;
  while ((1 << log) < n) ++log;
  kelvora::bench::Report(state, "FFT 2^" + std::to_string(log) + " vs FFTW_MEASURE", t);
  // The values of the last batch of each, still finite.
  int nonfinite = 0;
  for (int i = 0; i < n; ++i)
    nonfinite += !std::isfinite(re[i]) + !std::isfinite(im[i]) + !std::isfinite(data[i][0]) +
                 !std::isfinite(data[i][1]);
  state.counters["nonfinite"] = nonfinite;
  fftw_destroy_plan(plan);
  fftw_free(data);
}
BENCHMARK(BM_FftVsFftwMeasure)
    ->RangeMultiplier(2)
    ->Range(1 << 8, 1 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
