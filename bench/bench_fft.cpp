// The library's FFT beside FFTW (complex double, same direction, plan made
// with FFTW_ESTIMATE outside the timed loop) at 2^10, 2^16 and 2^20 points.
// The FFTW run of each size reports the ratio (library time / FFTW time) of
// the two runs as the counter "ratio_vs_fftw"; the 2^20 ratio is also
// printed as a line at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "Spectrum.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

std::map<int, double>& LibrarySeconds() {
  static std::map<int, double> s;
  return s;
}

void Fill(std::vector<double>& re, std::vector<double>& im) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (std::size_t i = 0; i < re.size(); ++i) {
    re[i] = d(gen);
    im[i] = d(gen);
  }
}

// Mean seconds of one transform over a fixed number of repeats, measured
// outside Google Benchmark so the two libraries can be compared.
template <typename F>
double MeanSeconds(F&& once, int repeats) {
  once();  // warm up (twiddle tables, caches)
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) once();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

int RepeatsFor(int n) { return n >= (1 << 20) ? 20 : n >= (1 << 16) ? 200 : 20000; }

void BM_LibraryFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> re(n), im(n);
  Fill(re, im);
  for (auto _ : state) {
    FFT(re.data(), im.data(), n, 1, n);
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  LibrarySeconds()[n] = MeanSeconds([&] { FFT(re.data(), im.data(), n, 1, n); }, RepeatsFor(n));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LibraryFft)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

#if defined(KELVORA_HAVE_FFTW)
void BM_Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* data = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  std::vector<double> re(n), im(n);
  Fill(re, im);
  for (int i = 0; i < n; ++i) {
    data[i][0] = re[i];
    data[i][1] = im[i];
  }
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  const double fftwSeconds = MeanSeconds([&] { fftw_execute(plan); }, RepeatsFor(n));
  state.SetItemsProcessed(state.iterations() * n);
  const auto lib = LibrarySeconds().find(n);
  if (lib != LibrarySeconds().end() && fftwSeconds > 0) {
    const double ratio = lib->second / fftwSeconds;
    state.counters["ratio_vs_fftw"] = ratio;
    static bool printed = false;
    if (n == (1 << 20) && !printed) {
      printed = true;
      std::printf("FFT 2^20: library / FFTW time ratio = %.2f\n", ratio);
    }
  }
  fftw_destroy_plan(plan);
  fftw_free(data);
}
BENCHMARK(BM_Fftw)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
