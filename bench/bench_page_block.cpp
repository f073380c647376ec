// A record put in place (PageBlock::Exchange) while a 64 MiB record, written
// whole in small pages, is merged into large pages on another thread: the
// time from the exchange's call until it returns, the merge's first large
// page done before the call.
//
// Counters:
//  - wait_ms_median, wait_ms_max: the exchange's time, median and longest;
//  - pages_waited_max: the most large pages the merge finished meanwhile;
//  - page_ms: one large page's merge, the merge's time over its pages (the
//    bound the exchange's wait keeps to);
//  - merged: 1 where the system merged the record's pages (else the figures
//    tell nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "model/base/PageBlock.h"

namespace {

constexpr std::size_t kRecordBytes = std::size_t{64} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExchangeDuringMerge(benchmark::State& state) {
  std::vector<double> waits;
  double mergeMs = 0;
  long long mostPages = 0;
  bool merged = true;
  const std::size_t page = PageBlock::PageSize();
  for (auto _ : state) {
    PageBlock record(kRecordBytes);
    std::memset(record.data(), 7, record.size());
    PageBlock incoming(2 * page), inPlace(2 * page);
    incoming.data()[0] = std::byte{1};
    const long long before = PageBlock::LargePagesMergeDone();
    double thisMerge = 0;
    std::thread merge([&] {
      const auto start = std::chrono::steady_clock::now();
      merged = PageBlock::MergeIntoLargePages(record.data(), record.size()) && merged;
      thisMerge = MillisecondsSince(start);
    });
    while (PageBlock::LargePagesMergeDone() == before) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    const bool exchanged = incoming.Exchange(inPlace.data());
    const double waited = MillisecondsSince(start);
    merge.join();
    if (!exchanged) state.SkipWithError("the exchange was refused");
    state.SetIterationTime(waited / 1000.0);
    waits.push_back(waited);
    mergeMs += thisMerge;
    mostPages = std::max(mostPages, PageBlock::LargePagesDoneWhileLastExchangeWaited());
  }
  if (waits.empty()) return;
  std::sort(waits.begin(), waits.end());
  state.counters["wait_ms_median"] = waits[waits.size() / 2];
  state.counters["wait_ms_max"] = waits.back();
  state.counters["pages_waited_max"] = static_cast<double>(mostPages);
  state.counters["page_ms"] = mergeMs / static_cast<double>(waits.size()) / (kRecordBytes / kLargePage);
  state.counters["merged"] = merged ? 1 : 0;
}
BENCHMARK(BM_ExchangeDuringMerge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
