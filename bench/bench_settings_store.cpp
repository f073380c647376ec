// The settings store as the interface thread meets it during a measurement:
// a store of 2,688 keys; every 150 ms the eight values for outside programs
// written (Channel|Ch<n>Parameter<k>, as the signal view does), reads in
// between as paints and refresh pieces make them, one every millisecond or
// so, and every 3 s the deletion of all those values (as the stop does).
// KELVORA_STORE_SECONDS quiet (default 10), then as long again with the
// machine busy (the soak's load: a thread per core but one).
//
// Counters, for the quiet and the busy half (_busy):
//  - wait_ms: the longest time one call of the store kept the calling
//    thread asleep (on the file, its lock or the worker): the time it took,
//    less the time the thread ran or stood ready for a core, for a call in
//    which the thread went to sleep at all; goal 5 ms.
//  - call_ms: the longest time one call took, whatever filled it (on a busy
//    machine also the time others had the core).
//  - calls: calls timed; slept: calls in which the thread went to sleep.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "BenchBusyLoad.h"
#include "BenchSandbox.h"
#include "model/modRegistry.h"

namespace {

// The calling thread's clocks: wall, its own run time, the time it stood
// ready for a core (the scheduler's run delay) and its voluntary switches.
struct ThreadClocks {
  std::int64_t wall = 0, cpu = 0, queued = 0;
  long sleeps = 0;

  static ThreadClocks Now() {
    ThreadClocks c;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
      long long ran = 0, queued = 0;
      if (std::fscanf(f, "%lld %lld", &ran, &queued) == 2) c.queued = queued;
      std::fclose(f);
    }
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    c.sleeps = usage.ru_nvcsw;
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    c.cpu = std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    c.wall = std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
    return c;
  }
};

struct Figures {
  double waitMs = 0, callMs = 0;
  long calls = 0, slept = 0;

  template <typename F>
  void Time(F&& call) {
    const ThreadClocks a = ThreadClocks::Now();
    call();
    const ThreadClocks b = ThreadClocks::Now();
    ++calls;
    callMs = std::max(callMs, (b.wall - a.wall) / 1e6);
    if (b.sleeps != a.sleeps) {
      ++slept;
      waitMs = std::max(waitMs, ((b.wall - a.wall) - (b.cpu - a.cpu) - (b.queued - a.queued)) / 1e6);
    }
  }
};

const QString kChannel = QStringLiteral("Channel");

QString ParameterKey(int n, int k) { return QStringLiteral("Ch%1Parameter%2").arg(n).arg(k); }

void FillStore() {
  const SettingsBatch batch;
  const char* sections[] = {"Config", "Channel", "ProbeFreq", "Filter", "Parameters", "Signal", "Spectr"};
  for (int i = 0; i < 2688; ++i)
    SaveSetting(QString::fromLatin1(sections[i % 7]), QStringLiteral("Key%1").arg(i),
                QString::number(i * 0.125));
  FlushSettings();
}

Figures RunPattern(double seconds) {
  Figures f;
  QElapsedTimer clock;
  clock.start();
  qint64 nextWrite = 0, nextDelete = 3000;
  int round = 0, read = 0;
  while (clock.elapsed() < seconds * 1000) {
    if (clock.elapsed() >= nextWrite) {
      ++round;
      for (int k = 1; k <= 8; ++k)
        f.Time([&] {
          SaveSetting(kChannel, ParameterKey(1 + round % 32, k), QString::number(round * 0.5 + k));
        });
      nextWrite += 150;
    }
    if (clock.elapsed() >= nextDelete) {
      for (int n = 1; n <= 32; ++n)
        for (int k = 1; k <= 11; ++k) f.Time([&] { DeleteSetting(kChannel, ParameterKey(n, k)); });
      nextDelete += 3000;
    }
    f.Time([&] {
      benchmark::DoNotOptimize(
          GetSettingLong(QStringLiteral("Signal"), QStringLiteral("Key%1").arg(5 + 7 * (read % 384)), 0));
    });
    f.Time([&] {
      benchmark::DoNotOptimize(
          GetSetting(QStringLiteral("Config"), QStringLiteral("Key%1").arg(7 * (read % 384))));
    });
    ++read;
    QThread::usleep(1000);
  }
  return f;
}

double EnvSeconds(const char* name, double fallback) {
  bool ok = false;
  const double v = qEnvironmentVariable(name).toDouble(&ok);
  return ok && v >= 0 ? v : fallback;
}

void BM_StoreWaitsOfTheInterfaceThread(benchmark::State& state) {
  const double seconds = EnvSeconds("KELVORA_STORE_SECONDS", 10);
  FillStore();
  for (auto _ : state) {
    const Figures quiet = RunPattern(seconds);
    const double quietLoad = LoadAverage();
    Figures busy;
    double busyLoad = 0;
    std::size_t threads = 0;
    {
      const BusyLoad load;
      threads = load.Threads();
      busy = RunPattern(seconds);
      busyLoad = LoadAverage();
    }
    state.counters["wait_ms"] = quiet.waitMs;
    state.counters["call_ms"] = quiet.callMs;
    state.counters["calls"] = static_cast<double>(quiet.calls);
    state.counters["slept"] = static_cast<double>(quiet.slept);
    state.counters["wait_busy_ms"] = busy.waitMs;
    state.counters["call_busy_ms"] = busy.callMs;
    state.counters["calls_busy"] = static_cast<double>(busy.calls);
    state.counters["slept_busy"] = static_cast<double>(busy.slept);
    std::printf(
        "settings store: longest wait of the interface thread %.1f ms quiet (load average %.1f), %.1f ms "
        "busy "
        "(%zu threads of load, load average %.1f) (goal 5 ms); longest call %.1f / %.1f ms; %ld / %ld of "
        "%ld / %ld calls slept\n",
        quiet.waitMs, quietLoad, busy.waitMs, threads, busyLoad, quiet.callMs, busy.callMs, quiet.slept,
        busy.slept, quiet.calls, busy.calls);
  }
}
BENCHMARK(BM_StoreWaitsOfTheInterfaceThread)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FlushSettings();
  return 0;
}
