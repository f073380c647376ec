// Refresh costs during acquisition: AccountFilter over 32 channels of
// 2^20 frames, and AccountSpectrFull over a 2^20-frame record (marks every
// 10,000 frames, FFT size 2^20).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Filters.h"
#include "SpectrumMarkWindow.h"

namespace {

constexpr int kFrames = 1 << 20;
constexpr int kCh = 32;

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

void BM_AccountFilter32x1M(benchmark::State& state) {
  const auto original = Record();
  std::vector<std::int16_t> s;
  std::vector<double> re(kFrames), im(kFrames);
  std::int32_t on[32];
  std::vector<float> filters(128);
  for (int c = 0; c < kCh; ++c) {
    on[c] = 1;
    filters[4 * c + 0] = 2.0f;     // lower cut, Hz
    filters[4 * c + 1] = 2000.0f;  // upper cut, Hz
    filters[4 * c + 2] = 50.0f;    // notch, Hz
    filters[4 * c + 3] = -1.0f;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s = original;
    state.ResumeTiming();
    AccountFilter(on, filters.data(), re.data(), im.data(), s.data(), kFrames, 10000, kFrames);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_AccountFilter32x1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AccountSpectrFull1M(benchmark::State& state) {
  const auto s = Record();
  std::vector<double> re(kFrames), im(kFrames), reCopy(kFrames), imCopy(kFrames), amp(kFrames / 2);
  std::int32_t zero[32] = {}, types[32] = {};
  float sens[32];
  for (auto& v : sens) v = 1.0f;
  std::vector<std::int32_t> marks;
  for (int m = 5000; m < kFrames; m += 10000) marks.push_back(m);
  double step = 0;
  std::int32_t lines = 0, maximum = 0;
  for (auto _ : state) {
    AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amp.data(), 0, 0, 1, kFrames,
                      kFrames, kFrames, s.data(), 2, zero, types, 1, kFrames, &step, 10000, &lines, &maximum,
                      sens, static_cast<std::int32_t>(marks.size()), marks.data(), 1);
    benchmark::DoNotOptimize(amp.data());
  }
}
BENCHMARK(BM_AccountSpectrFull1M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
