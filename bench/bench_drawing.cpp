// Column extremes of the signal view (AccountDataBuildSignal) over a full
// record, 32 channels x 2^20 frames into 1,000 columns, beside the
// memory-bandwidth floor: a plain pass over the same memory.
//
// A channel's codes are 2 bytes every 64 (one per frame), so one channel's
// call already streams the whole record through the cache. The floor of
// each case is therefore the same strided read, summing the very codes the
// call reads (one channel, or each of the 32 channels in turn). The counter
// "ratio" is call time / floor time, measured alternately in the same loop;
// "contiguous_ms" gives one sequential pass over the whole record for scale.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr std::int32_t kFrames = 1 << 20;
constexpr std::int32_t kColumns = 1000;

struct Fixture {
  std::vector<std::int16_t> signal;
  std::array<std::int32_t, 32> types{}, gains{}, zeroCodes{};
  std::array<float, 32> ku{}, zeros{};
  std::vector<std::int32_t> rows = std::vector<std::int32_t>(2 * kColumns);
  Fixture() : signal(static_cast<std::size_t>(kFrames) * 32) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> code(-8000, 8000);
    for (auto& v : signal) v = static_cast<std::int16_t>(code(rng));
    ku.fill(2.5f);
    zeros.fill(3.0f);
  }
  void Build(std::int32_t channel) {
    AccountDataBuildSignal(kColumns, 300, static_cast<double>(kColumns) / kFrames, 0.05, channel,
                           signal.data(), kFrames, 0, kFrames - 1, types.data(), ku.data(), zeros.data(),
                           gains.data(), zeroCodes.data(), rows.data());
    benchmark::DoNotOptimize(rows.data());
  }
  // The floor: read every code of one channel once (kept out of line so
  // that the 32 passes of a repaint stay 32 separate passes).
  __attribute__((noinline)) std::int64_t PlainPass(std::int32_t channel) const {
    const std::int16_t* p = signal.data() + channel;
    std::int64_t sum = 0;
    for (std::int32_t f = 0; f < kFrames; ++f, p += 32) sum += *p;
    return sum;
  }
  // One sequential pass over the whole record, 8 bytes per load, so that the
  // pass is bound by memory and not by arithmetic.
  __attribute__((noinline)) std::uint64_t ContiguousPass() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(signal.data());
    const std::size_t words = signal.size() * sizeof(std::int16_t) / sizeof(std::uint64_t);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, bytes + i * sizeof w, sizeof w);
      sum += w;
    }
    return sum;
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct Times {
  double call = 0.0, floor = 0.0, contiguous = 0.0;
};

// One sequential pass over the whole record, timed.
double TimeContiguous() {
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(Data().ContiguousPass());
  return Seconds(t0, Clock::now());
}

void Report(benchmark::State& state, const Times& t) {
  const double n = static_cast<double>(state.iterations());
  state.counters["call_ms"] = t.call / n * 1e3;
  state.counters["floor_ms"] = t.floor / n * 1e3;
  state.counters["ratio"] = t.call / t.floor;
  state.counters["contiguous_ms"] = t.contiguous / n * 1e3;
  state.counters["ratio_contiguous"] = t.call / t.contiguous;
}

void BM_BuildSignalOneChannel(benchmark::State& state) {
  Fixture& d = Data();
  Times t;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    d.Build(5);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(d.PlainPass(5));
    const auto t2 = Clock::now();
    t.call += Seconds(t0, t1);
    t.floor += Seconds(t1, t2);
    t.contiguous += TimeContiguous();
    state.SetIterationTime(Seconds(t0, t1));
  }
  Report(state, t);
}
BENCHMARK(BM_BuildSignalOneChannel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuildSignal32Channels(benchmark::State& state) {
  Fixture& d = Data();
  Times t;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (std::int32_t c = 0; c < 32; ++c) d.Build(c);
    const auto t1 = Clock::now();
    for (std::int32_t c = 0; c < 32; ++c) benchmark::DoNotOptimize(d.PlainPass(c));
    const auto t2 = Clock::now();
    t.call += Seconds(t0, t1);
    t.floor += Seconds(t1, t2);
    t.contiguous += TimeContiguous();
    state.SetIterationTime(Seconds(t0, t1));
  }
  Report(state, t);
}
BENCHMARK(BM_BuildSignal32Channels)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
