// Acquisition benchmarks against the simulated E14-140.
//
//  - BM_RecordSoakRealTime: 32 channels at the module's top total rate
//    (200 kHz, revision B) recorded to a file in real time, 60 s by default
//    (KELVORA_SOAK_SECONDS). Checked afterwards: the file is the header then
//    exactly the stream's words 0, 1, 2, ... (counter pattern, no block lost
//    or doubled), its size is the header plus whole blocks and equals the
//    byte count, the resident memory stays flat, and the stop takes < 1 s.
//  - BM_RecordSoakFastClock: the same with the module's clock unthrottled
//    (as fast as the recording thread takes blocks), for a longer stream in
//    less time (KELVORA_FAST_SOAK_SECONDS, default 30).
//  - BM_CopySignalData / BM_CopySignalDataDllRDTF: one poll of a
//    1,048,576-frame, 32-channel history or display ring, beside a plain
//    memcpy of the same 64 MiB run alternately in the same loop (counters
//    ratio_min and ratio_median, PeerRatio.h).
//  - BM_DoubleCopyAfterStop/<case>: the "record changed" step that ends a
//    stop, and the first use of the double copy after it, which brings the
//    copy (32 channels x 1,048,576 frames, 256 MiB) in step with the codes: /0 the whole record into pages
//    never touched (a first run), /1 the whole record into pages in use, /2 one block of 2,048 frames changed
//    since the copy was last in step. Counter x_whole: the time over that of /1.
//
// Counters: blocks, mib (file size), stop_ms, rss_growth_kib, errors (must
// be 0). The soak files go to the temporary folder and are removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <time.h>

#include "BenchSim.h"
#include "E140Simulator.h"
#include "Kelvora.h"
#include "PeerRatio.h"
#include "model/modGlobal.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::int32_t> AllOn() { return std::vector<std::int32_t>(32, 1); }

// Counts words that are not their own stream index (mod 65,536).
long long CheckCounterFile(const fs::path& path, std::size_t headerBytes, const std::vector<char>& header) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> head(headerBytes);
  in.read(head.data(), static_cast<std::streamsize>(headerBytes));
  long long errors = head == header ? 0 : 1;
  std::vector<unsigned char> buf(1 << 20);
  std::uint64_t word = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i + 1 < got; i += 2, ++word) {
      const std::uint16_t v = static_cast<std::uint16_t>(buf[i] | (buf[i + 1] << 8));
      if (v != static_cast<std::uint16_t>(word & 0xFFFF)) ++errors;
    }
  }
  return errors;
}

void RecordSoak(benchmark::State& state, const std::string& clock, double seconds, std::int32_t blockWords) {
  SimConfig sim("[Module]\nRevision=B\nPattern=counter\nClock=" + clock + "\n");
  const fs::path file = fs::temp_directory_path() / ("kelvora_soak_" + std::to_string(::getpid()) + ".klv");
  constexpr std::size_t kHeader = 4096;
  std::vector<char> header(kHeader);
  for (std::size_t i = 0; i < kHeader; ++i) header[i] = static_cast<char>(i * 13 + 1);
  const auto on = AllOn();
  const std::vector<std::int32_t> zeros(32, 0);
  std::vector<std::int16_t> display(static_cast<std::size_t>(kelvora::kMaxFrames) * 32);

  for (auto _ : state) {
    std::ofstream(file, std::ios::binary).write(header.data(), kHeader);
    char serial[16];
    const std::int32_t start =
        ReadDataToFile(file.c_str(), kHeader, blockWords, 100000, 200.0, 32, on.data(), zeros.data(),
                       zeros.data(), 0, 0, 0, 0, 0, serial, 0, kelvora::kMaxFrames, 1);
    if (start != 0) {
      state.SkipWithError(("ReadDataToFile returned " + std::to_string(start)).c_str());
      break;
    }
    // Poll like the program: copy the ring, ask whether the thread ended.
    long rssLow = 0, rssHigh = 0;
    const auto t0 = std::chrono::steady_clock::now();
    bool endedEarly = false;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
      std::int32_t a, b, sweep;
      CopySignalDataDllRDTF(display.data(), kelvora::kMaxFrames, &a, &b, on.data(), &sweep);
      if (EndRDTF() == 1) {
        endedEarly = true;
        break;
      }
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (t > 2.0) {  // after the buffers are in place
        const long rss = RssKib();
        rssLow = rssLow == 0 ? rss : std::min(rssLow, rss);
        rssHigh = std::max(rssHigh, rss);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto s0 = std::chrono::steady_clock::now();
    const std::int32_t stop = StopRDTF();
    const double stopMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
    const double bytes = InformationFileData();
    const auto size = fs::file_size(file);
    long long errors = CheckCounterFile(file, kHeader, header);
    const bool wholeBlocks = (size - kHeader) % (static_cast<std::uintmax_t>(blockWords) * 2) == 0;
    if (stop != 0 || endedEarly || !wholeBlocks || static_cast<double>(size) != bytes || stopMs >= 1000)
      ++errors;
    state.counters["blocks"] = static_cast<double>((size - kHeader) / (blockWords * 2ull));
    state.counters["mib"] = static_cast<double>(size) / (1 << 20);
    state.counters["stop_ms"] = stopMs;
    state.counters["rss_growth_kib"] = static_cast<double>(rssHigh - rssLow);
    state.counters["errors"] = static_cast<double>(errors);
    fs::remove(file);
    if (errors) state.SkipWithError("recording check failed (see counters)");
  }
}

void BM_RecordSoakRealTime(benchmark::State& state) {
  // 32,768-word blocks: 164 ms of stream at 200 kHz.
  RecordSoak(state, "1", EnvSeconds("KELVORA_SOAK_SECONDS", 60), 32768);
}
BENCHMARK(BM_RecordSoakRealTime)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RecordSoakFastClock(benchmark::State& state) {
  RecordSoak(state, "0", EnvSeconds("KELVORA_FAST_SOAK_SECONDS", 30), 131072);
}
BENCHMARK(BM_RecordSoakFastClock)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr std::size_t kHistoryCodes = static_cast<std::size_t>(kelvora::kMaxFrames) * 32;

// The calling thread's own CPU time, ms: what the poll costs the program's
// interface thread, whatever other threads do for it.
double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One poll beside a plain copy of the same 64 MiB, alternately (PeerRatio.h).
// Counters `ours_cpu_us` / `ours_cpu_median_us`: the calling thread's own
// CPU time in a poll (fastest and median run).
template <typename Poll>
void PollBesideMemcpy(benchmark::State& state, const char* what, Poll&& poll) {
  std::vector<std::int16_t> signal(kHistoryCodes), from(kHistoryCodes, 1), to(kHistoryCodes);
  kelvora::bench::PeerTimes t;
  std::vector<double> cpu;  // per counted run
  bool counted = false;     // the first round (tables, caches) is not
  for (auto _ : state) {
    t = kelvora::bench::Alternate(
        11, 1,
        [&] {
          const double before = ThreadCpuMs();
          poll(signal.data());
          if (counted) cpu.push_back(ThreadCpuMs() - before);
          counted = true;
          benchmark::DoNotOptimize(signal.data());
        },
        [&] {
          std::memcpy(to.data(), from.data(), kHistoryCodes * sizeof(std::int16_t));
          benchmark::DoNotOptimize(to.data());
        },
        [](bool) {});
  }
  kelvora::bench::Report(state, what, t);
  const double cpuMin = kelvora::bench::Minimum(cpu), cpuMedian = kelvora::bench::Median(cpu);
  state.counters["ours_cpu_us"] = cpuMin * 1e3;
  state.counters["ours_cpu_median_us"] = cpuMedian * 1e3;
  std::printf("%s: the calling thread's own CPU %.1f us (median %.1f us)\n", what, cpuMin * 1e3,
              cpuMedian * 1e3);
  std::fflush(stdout);
}

void BM_CopySignalData(benchmark::State& state) {
  // One block streamed, then the module stays silent: the history is full
  // size and holds still while it is copied.
  SimConfig sim("[Module]\nClock=0\n[Hang]\nReadData=2\n");
  const auto on = AllOn();
  const std::vector<std::int32_t> zeros(32, 0);
  std::int32_t rate = 3125;  // 32 channels at 100 kHz in all
  char serial[16];
  if (StartPotok(32, on.data(), zeros.data(), zeros.data(), kelvora::kMaxFrames, &rate, 4096, 0, 0, 0, 0, 0,
                 serial, 0) != 0) {
    state.SkipWithError("StartPotok failed");
    return;
  }
  PollBesideMemcpy(state, "CopySignalData 2^20 x 32 vs memcpy", [](std::int16_t* signal) {
    std::int32_t fill, scrolled;
    CopySignalData(signal, &fill, &scrolled);
  });
  StopPotok(nullptr);
}
BENCHMARK(BM_CopySignalData)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopySignalDataDllRDTF(benchmark::State& state) {
  SimConfig sim("[Module]\nClock=0\nPattern=counter\n[Hang]\nReadData=2\n");
  const fs::path file = fs::temp_directory_path() / ("kelvora_ring_" + std::to_string(::getpid()) + ".klv");
  std::ofstream(file, std::ios::binary).write("header", 6);
  const auto on = AllOn();
  const std::vector<std::int32_t> zeros(32, 0);
  char serial[16];
  if (ReadDataToFile(file.c_str(), 6, 32768, 100000, 200.0, 32, on.data(), zeros.data(), zeros.data(), 0, 0,
                     0, 0, 0, serial, 0, kelvora::kMaxFrames, 1) != 0) {
    state.SkipWithError("ReadDataToFile failed");
    return;
  }
  PollBesideMemcpy(state, "CopySignalDataDllRDTF 2^20 x 32 vs memcpy", [&](std::int16_t* signal) {
    std::int32_t a, b, sweep;
    CopySignalDataDllRDTF(signal, kelvora::kMaxFrames, &a, &b, on.data(), &sweep);
  });
  StopRDTF();
  fs::remove(file);
}
BENCHMARK(BM_CopySignalDataDllRDTF)->Iterations(1)->Unit(benchmark::kMillisecond);

// Gives the double copy's pages back to the system: the next write of each
// finds a fresh zero page, as on the first run after the start.
void DropDoubleCopyPages() {
  const long page = ::sysconf(_SC_PAGESIZE);
  auto begin = reinterpret_cast<std::uintptr_t>(SignalDataR8.data());
  const std::uintptr_t end = begin + SignalDataR8.size() * sizeof(double);
  begin = (begin + page - 1) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void BM_DoubleCopyAfterStop(benchmark::State& state) {
  const int what = static_cast<int>(state.range(0));
  SignalDataN = DataNGlobal;
  for (int c = 1; c <= 32; ++c) ChannelOn(c) = 1;
  for (std::int32_t f = 1; f <= DataNGlobal; ++f)
    for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(f * 31 + c);
  static double wholeMs = 0;
  double bestMs = 1e9;
  std::int32_t at = 1;
  for (auto _ : state) {
    state.PauseTiming();
    if (what == 0) DropDoubleCopyPages();
    // What the pump marks: every frame, or one block further on.
    if (what == 2) {
      at = at + 2048 > DataNGlobal ? 1 : at + 2048;
      SignalData.MarkChanged(at, at + 2047);
    } else {
      SignalData.MarkAllChanged();
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    RecordChanged(DataSaveAfter::Unsaved);
    // The copy is brought in step at its first use: timed with it.
    benchmark::DoNotOptimize(SignalDataR8.data());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    bestMs = std::min(bestMs, ms);
  }
  if (what == 1) wholeMs = bestMs;
  state.counters["best_ms"] = bestMs;
  if (wholeMs > 0) state.counters["x_whole"] = bestMs / wholeMs;
}
BENCHMARK(BM_DoubleCopyAfterStop)->Arg(1)->Arg(0)->Arg(2)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
