// The parameter table's rows over a large record (32 channels x 2^20 frames at 1,000 Hz a channel,
// every channel a vibration displacement with a mark each revolution) refreshed 20 times while
// its worker computes them, 100 ms apart (a view moved by the engineer), as the table's rebuild
// asks them (ChannelResultsAhead: the same run when its inputs still hold, else a new one).
//
// BM_TableRefreshedWhileItWorks counters:
//   most_runs_alive, most_copies_alive: the most workers (runs) and record copies alive at once
//     while the view moves; copies_made: the copies made over the 20 moves;
//   most_threads: the most threads of the process at once then;
//   rss_during_mib: the most resident memory seen at the moves; peak_mib: the process's peak;
//   fill_s: from the last move until the rows are there;
//   rss_idle_mib: resident once the worker has ended;
//   rss_other_mib: resident after another record (other codes in the same buffer) is read by one
//     row on this thread;
//   once_s, rss_once_mib: the same rows asked once (no move) and their resident figure, the
//     reference the moves are measured against;
//   sync_rss_mib: the resident figure of the rows computed on this thread once (as the table did
//     before it had a worker).
// Every resident figure is over the resident before the first rows (the record's buffer and the
// data model's arrays counted in neither).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgramMain.h"
#include "BenchSandbox.h"
#include "compute/ChannelResults.h"
#include "compute/ChannelResultsAhead.h"
#include "model/modGlobal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kRate = 1000;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A field of /proc/self/status: VmRSS and VmHWM in MiB, Threads as a count.
double Status(const char* field, double divider) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::stod(line.substr(n + 1)) / divider;
  return 0.0;
}
double RssMib() { return Status("VmRSS", 1024.0); }
double Threads() { return Status("Threads", 1.0); }

// Every channel a displacement: an offset, a 16-Hz and a 100-Hz tone (a phase of its own a
// channel); eight revolutions a second, marked on whole frames.
void MakeRecord(int salt) {
  SignalDataN = DataNGlobal;
  FreqDesc = FreqDescR = kRate;
  BlockSizeFFT = BlockSizeFFTr = BlockSizeFFTa = DataNGlobal;
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  SelectBegin = SelectEnd = 0;
  StatusFilterConst = true;
  FreqRotorN = 480.0;
  FreqOneGarmonic = 8.0;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelActive(c) = 1;
    ChannelType(c) = 1;
    ChannelKu(c) = 1.0f;
  }
  ActiveChannel = 1;
  for (std::int32_t f = 1; f <= DataNGlobal; ++f) {
    const double t = (f - 1) / static_cast<double>(kRate);
    for (int c = 1; c <= 32; ++c)
      SignalData(c, f) = static_cast<std::int16_t>(std::lround(
          20 * c + salt + 400 * std::sin(2 * M_PI * 16 * t + c) + 50 * std::sin(2 * M_PI * 100 * t)));
  }
  SignalData.MarkAllChanged();
  SetSignalDataNRecorded(DataNGlobal);
  OtmetchickCount = 0;
  for (double m = 4.0; m < DataNGlobal && OtmetchickCount < 10000; m += kRate / 8.0)
    OtmetchickPos(OtmetchickCount++) = static_cast<std::int32_t>(std::lround(m));
}

std::vector<std::int32_t> Listed() {
  std::vector<std::int32_t> listed;
  for (int c = 1; c <= 32; ++c) listed.push_back(c);
  return listed;
}

// Waits (turning nothing: the worker needs no event loop) until the rows are there and takes them.
void WaitAndTake(ChannelResultsAhead& ahead, const std::vector<std::int32_t>& listed) {
  for (;;) {
    if (ahead.Ready()) {
      if (ahead.Take(listed, ActiveChannel)) return;
      if (!ahead.Pending()) ahead.Start(listed, ActiveChannel);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void WaitForTheWorkerToEnd() {
  while (ChannelResultsAhead::Now().workersAlive > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void BM_TableRefreshedWhileItWorks(benchmark::State& state) {
  MakeRecord(0);
  const std::vector<std::int32_t> listed = Listed();
  malloc_trim(0);
  {
    std::ofstream reset("/proc/self/clear_refs");  // the peak counts from here
    reset << "5";
  }
  const double rss0 = RssMib();
  double mostRuns = 0, mostCopies = 0, copiesMade = 0, mostThreads = 0, rssDuring = 0, peak = 0;
  double fill = 0, rssIdle = 0, rssOther = 0, once = 0, rssOnce = 0, syncRss = 0;
  for (auto _ : state) {
    {
      // The rows asked once: the reference.
      ChannelResultsAhead ahead;
      const auto t0 = Clock::now();
      ahead.Start(listed, ActiveChannel);
      WaitAndTake(ahead, listed);
      once = Seconds(t0, Clock::now());
      WaitForTheWorkerToEnd();
      rssOnce = RssMib() - rss0;
    }
    // The record again as new (its bands made afresh), then the moves.
    SignalData(1, 1) = static_cast<std::int16_t>(SignalData(1, 1) + 1);
    SignalData.MarkAllChanged();
    ChannelResultsAhead ahead;
    const std::int64_t copies0 = ChannelResultsAhead::Now().copiesMade;
    ahead.Start(listed, ActiveChannel);
    auto look = [&] {
      const ChannelResultsAhead::Census c = ChannelResultsAhead::Now();
      mostRuns = std::max(mostRuns, static_cast<double>(c.workersAlive));
      mostCopies = std::max(mostCopies, static_cast<double>(c.copiesAlive));
      mostThreads = std::max(mostThreads, Threads());
      rssDuring = std::max(rssDuring, RssMib() - rss0);
    };
    for (int move = 1; move <= 20; ++move) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      look();
      // The view moved by a revolution; the table's rebuild asks for the rows again.
      ViewBegin += kRate / 8;
      ViewEnd = SignalDataN;
      if (ahead.Ready() && ahead.Take(listed, ActiveChannel)) continue;
      if (!(ahead.Pending() && ahead.Holds(listed, ActiveChannel))) ahead.Start(listed, ActiveChannel);
    }
    look();
    const auto last = Clock::now();
    WaitAndTake(ahead, listed);
    fill = Seconds(last, Clock::now());
    copiesMade = static_cast<double>(ChannelResultsAhead::Now().copiesMade - copies0);
    WaitForTheWorkerToEnd();
    rssIdle = RssMib() - rss0;
    peak = Status("VmHWM", 1024.0) - rss0;
  }
  // Another record: other codes in the same buffer, one row read over it on this thread.
  MakeRecord(7);
  const std::vector<std::int32_t> one = {1};
  AccountChannelResults(one, 1);
  rssOther = RssMib() - rss0;
  // The rows on this thread once, over that record.
  AccountChannelResults(listed, ActiveChannel);
  syncRss = RssMib() - rss0;
  state.counters["most_runs_alive"] = mostRuns;
  state.counters["most_copies_alive"] = mostCopies;
  state.counters["copies_made"] = copiesMade;
  state.counters["most_threads"] = mostThreads;
  state.counters["rss_during_mib"] = rssDuring;
  state.counters["peak_mib"] = peak;
  state.counters["fill_s"] = fill;
  state.counters["rss_idle_mib"] = rssIdle;
  state.counters["rss_other_mib"] = rssOther;
  state.counters["once_s"] = once;
  state.counters["rss_once_mib"] = rssOnce;
  state.counters["sync_rss_mib"] = syncRss;
}

BENCHMARK(BM_TableRefreshedWhileItWorks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  return RunProgramBenchmarks(argc, argv);
}
