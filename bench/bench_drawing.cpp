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
//
// The signal view's min/max pyramid (model/SignalPyramid.h): building it over
// the whole buffer, and a 1,600-column query of all 32 channels turned into
// rows, at the whole-record zoom and four deeper ones, each as a ratio to one
// contiguous pass over the record ("ratio_contiguous").
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Kelvora.h"
#if __has_include("model/SignalPyramid.h")
#include "model/SignalPyramid.h"
#include "model/modGlobal.h"
#define KELVORA_BENCH_PYRAMID 1
#endif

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

// One sequential pass over `values` codes, 8 bytes per load, so that the
// pass is bound by memory and not by arithmetic.
__attribute__((noinline)) std::uint64_t ContiguousPass(const std::int16_t* codes, std::size_t values) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(codes);
  const std::size_t words = values * sizeof(std::int16_t) / sizeof(std::uint64_t);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i * sizeof w, sizeof w);
    sum += w;
  }
  return sum;
}

// The same pass, timed; by default over the fixture's record.
double TimeContiguous(const std::int16_t* codes = nullptr, std::size_t values = 0) {
  if (!codes) {
    codes = Data().signal.data();
    values = Data().signal.size();
  }
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(ContiguousPass(codes, values));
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

#ifdef KELVORA_BENCH_PYRAMID

// The fixture's record in the program's signal buffer, with a channel table
// matching the fixture's library calls, and the pyramid over it.
struct PyramidFixture {
  SignalPyramid pyramid{SignalData};
  PyramidFixture() {
    const Fixture& d = Data();
    std::memcpy(SignalData.data(), d.signal.data(), d.signal.size() * sizeof(std::int16_t));
    SignalDataN = kFrames;
    for (int n = 1; n <= 32; ++n) {
      ChannelType(n) = d.types[n - 1];
      ChannelKu(n) = d.ku[n - 1];
      ChannelZero(n) = d.zeros[n - 1];
      ChannelVolume(n) = d.gains[n - 1];
      ChannelZeroCode(n) = d.zeroCodes[n - 1];
    }
    SignalData.MarkAllChanged();
    pyramid.Update();
  }
  // The contiguous pass over the signal buffer (the memory the pyramid
  // reads).
  double TimeBufferPass() const {
    return TimeContiguous(SignalData.data(), static_cast<std::size_t>(kFrames) * 32);
  }
};

PyramidFixture& Pyramid() {
  static PyramidFixture f;
  return f;
}

void ReportRatio(benchmark::State& state, double call, double contiguous) {
  const double n = static_cast<double>(state.iterations());
  state.counters["call_ms"] = call / n * 1e3;
  state.counters["contiguous_ms"] = contiguous / n * 1e3;
  state.counters["ratio_contiguous"] = call / contiguous;
}

void BM_PyramidBuild(benchmark::State& state) {
  PyramidFixture& p = Pyramid();
  double call = 0.0, contiguous = 0.0;
  for (auto _ : state) {
    SignalData.MarkAllChanged();
    const auto t0 = Clock::now();
    p.pyramid.Update();
    const auto t1 = Clock::now();
    call += Seconds(t0, t1);
    contiguous += p.TimeBufferPass();
    state.SetIterationTime(Seconds(t0, t1));
  }
  ReportRatio(state, call, contiguous);
}
BENCHMARK(BM_PyramidBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 1,600-column picture of all 32 channels at zoom 2^z, the window a third
// of the way into the record (not on a block boundary). The query (the
// codes of every channel in one sweep) is timed right after a contiguous
// pass has pushed the pyramid and the record out of the caches, and again
// at once ("warm_ms", "ratio_warm"); "rows_ms" is turning all 32 channels'
// codes into rows.
void BM_PyramidQuery32Channels(benchmark::State& state) {
  PyramidFixture& p = Pyramid();
  constexpr std::int32_t kWidth = 1600;
  const int zoom = static_cast<int>(state.range(0));
  SignalColumns w;
  const std::int32_t span = kFrames >> zoom;
  w.first = 1 + (kFrames - span) / 3 + 7;
  w.last = w.first - 1 + span;
  w.width = kWidth;
  w.columnsPerFrame = std::ldexp(1.0, zoom) * kWidth / kFrames;
  std::array<std::vector<std::int32_t>, 32> rows;
  std::array<std::int32_t*, 32> out{};
  for (int n = 0; n < 32; ++n) {
    rows[n].assign(2 * kWidth, 0);
    out[n] = rows[n].data();
  }
  auto toRows = [&] {
    for (int n = 1; n <= 32; ++n) ColumnCodesToRows(out[n - 1], kWidth, 300, 0.05, RowScaleOfChannel(n));
  };
  // The rows must be the library's before they are timed.
  p.pyramid.ColumnCodes(w, out);
  toRows();
  std::vector<std::int32_t> library(2 * kWidth);
  const Fixture& d = Data();
  for (int n : {0, 17, 31}) {
    AccountDataBuildSignal(kWidth, 300, w.columnsPerFrame, 0.05, n, d.signal.data(), kFrames, w.first - 1,
                           w.last - 1, d.types.data(), d.ku.data(), d.zeros.data(), d.gains.data(),
                           d.zeroCodes.data(), library.data());
    if (library != rows[n]) state.SkipWithError("pyramid rows differ from the library's");
  }
  p.TimeBufferPass();  // the first query, too, starts with cold caches
  double call = 0.0, warm = 0.0, toRowsTime = 0.0, contiguous = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    p.pyramid.ColumnCodes(w, out);
    benchmark::DoNotOptimize(rows[0].data());
    const auto t1 = Clock::now();
    toRows();
    benchmark::DoNotOptimize(rows[0].data());
    const auto t2 = Clock::now();
    p.pyramid.ColumnCodes(w, out);
    benchmark::DoNotOptimize(rows[0].data());
    const auto t3 = Clock::now();
    call += Seconds(t0, t1);
    toRowsTime += Seconds(t1, t2);
    warm += Seconds(t2, t3);
    contiguous += p.TimeBufferPass();
    state.SetIterationTime(Seconds(t0, t1));
  }
  ReportRatio(state, call, contiguous);
  const double n = static_cast<double>(state.iterations());
  state.counters["warm_ms"] = warm / n * 1e3;
  state.counters["ratio_warm"] = warm / contiguous;
  state.counters["rows_ms"] = toRowsTime / n * 1e3;
}
BENCHMARK(BM_PyramidQuery32Channels)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#endif  // KELVORA_BENCH_PYRAMID

}  // namespace

BENCHMARK_MAIN();
