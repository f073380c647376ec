// The program's own run control against the simulated module, headless
// (offscreen, no view open): File > "Пуск измерений" starts, the pump's
// 1 ms timer runs in the event loop for KELVORA_SOAK_SECONDS (default 300),
// then the end request and the stop sequence. Module revision B, 32
// channels, 200 kHz in all, counter pattern, real time.
//
//  - BM_RunRecordingToFile: recording mode 0. The display ring in the signal
//    buffer is checked at every copy, the file word by word at the end.
//  - BM_RunMonitoring: recording mode 1, a history of 1,048,576 frames,
//    checked at every copy.
//
// Counters:
//  - errors: codes that are not the stream's (a lost, doubled or reordered
//    frame shows at once in the counter pattern); must be 0.
//  - copies: copies checked.
//  - rss_growth_kib: resident memory at the end over the lowest after the
//    warm-up (the first tenth of the run, at least 10 s).
//  - stop_ms: from the end request to the end of the stop sequence.
//  - max_gap_ms / idle_gap_ms / latency_ratio: the largest gap between the
//    ticks of a 10 ms timer while acquiring, against the same gap with
//    nothing running; the time the benchmark spends checking is not
//    counted. max_gap_warm_ms / latency_ratio_warm: the same after the
//    warm-up (the first copies touch the signal buffer's fresh pages).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "BenchSandbox.h"
#include "BenchSim.h"
#include "E140Simulator.h"
#include "Kelvora.h"
#include "acquisition/modAcquisitionCommands.h"
#include "acquisition/modRecord.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modFormat.h"
#include "core/modGlobal.h"
#include "core/modLanguage.h"
#include "core/modTables.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 32;

std::int16_t Code(std::uint64_t word) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word)); }

// Codes of frames first..last (from 1) of the signal buffer that are not
// the stream's, for a buffer whose frame 1 is stream frame `offset` + 1.
long long CountWrong(std::int32_t first, std::int32_t last, std::uint64_t offset) {
  long long wrong = 0;
  for (std::int32_t f = first; f <= last; ++f) {
    const std::int16_t* frame = SignalData.Frame(f);
    const std::uint64_t word = (offset + static_cast<std::uint64_t>(f - 1)) * kChannels;
    for (int c = 0; c < kChannels; ++c) wrong += frame[c] != Code(word + c);
  }
  return wrong;
}

// Words of a file behind its header that are not their own index.
long long CheckFile(const QString& path, qint64 header, long long& blocks, qint64 blockBytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 1;
  const qint64 size = f.size();
  blocks = (size - header) / blockBytes;
  long long wrong = (size - header) % blockBytes != 0 ? 1 : 0;
  f.seek(header);
  std::uint64_t word = 0;
  while (!f.atEnd()) {
    const QByteArray b = f.read(1 << 22);
    for (qsizetype i = 0; i + 1 < b.size(); i += 2, ++word) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[i]) |
                                                (static_cast<std::uint8_t>(b[i + 1]) << 8));
      wrong += v != static_cast<std::uint16_t>(word);
    }
  }
  return wrong;
}

// Runs the event loop for `ms` with a 10 ms timer; returns the largest gap
// between its ticks, less the time `onTick` took. `warmGap` gets the
// largest gap after the first `warmMs`.
double LargestGap(int ms, const std::function<void()>& onTick, int warmMs = 0, double* warmGap = nullptr) {
  QEventLoop loop;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  clock.start();
  qint64 last = -1, spent = 0, largest = 0, largestWarm = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last >= 0) largest = std::max(largest, now - last - spent);
    if (last >= 0 && last > warmMs * 1000000LL) largestWarm = std::max(largestWarm, now - last - spent);
    const qint64 before = clock.nsecsElapsed();
    if (onTick) onTick();
    spent = clock.nsecsElapsed() - before;
    last = now;
  });
  probe.start(10);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  if (warmGap) *warmGap = largestWarm / 1e6;
  return largest / 1e6;
}

void Setup(std::int32_t mode, const QString& folder) {
  LoadLanguage();
  InitTables();
  CreateCommands();
  InstallAcquisitionCommands();
  SetChecked(mnuFileRecord, false);
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelActive(c) = c == 1 ? 1 : 0;
    ChannelType(c) = 5;
    ChannelVolume(c) = 0;
  }
  ActiveChannel = 1;
  CountChannelsOn();
  ChannelDifferential = 0;
  InputMode = 0;
  ModeRec = mode;
  Polus = 72;  // a header that opens
  FreqADC = 200000;
  FreqDescR = FreqADC / kChannels;  // 6,250 Hz
  TimeRefresh = 0.5f;
  SignalDataN = DataNGlobal;
  AccountBlockSizeRealTime();  // 2,048 frames
  InitDirOpen = folder;
  SolidFileName = QStringLiteral("Soak");
  SolidClerData = 0;
  RecTimeHour = RecTimeMin = RecTimeSec = 0;
  DataSave = true;
  StatusFilterBienie = false;
}

void Run(benchmark::State& state, std::int32_t mode) {
  const double seconds = EnvSeconds("KELVORA_SOAK_SECONDS", 300);
  SimConfig sim(
      "[Module]\nRevision=B\nPattern=counter\nClock=1\n[Corrections]\nAdcOffset=0 0 0 0\n"
      "AdcScale=1 1 1 1\n");
  QTemporaryDir folder;
  Setup(mode, folder.path());
  for (auto _ : state) {
    const double idleGap = LargestGap(3000, {});

    Trigger(mnuFileRecord);
    if (!Checked(mnuFileRecord)) {
      state.SkipWithError("the measurement did not start");
      return;
    }
    long long errors = 0, copies = 0;
    std::uint64_t revision = SignalData.Revision();
    long rssLow = 0, rssEnd = 0;
    QElapsedTimer run;
    run.start();
    const double warmUp = std::max(10.0, seconds / 10);
    double warmGap = 0;
    const double maxGap = LargestGap(
        static_cast<int>(seconds * 1000),
        [&] {
          if (run.elapsed() > warmUp * 1000) {
            const long rss = RssKib();
            rssLow = rssLow == 0 ? rss : std::min(rssLow, rss);
            rssEnd = rss;
          }
          if (SignalData.Revision() == revision || !Checked(mnuFileRecord)) return;
          revision = SignalData.Revision();
          ++copies;
          if (mode == 0) {
            // The ring is a whole number of counter laps: frame f of it holds
            // stream frame f - 1 of any lap. Before the first wrap only the
            // frames written so far.
            const std::int32_t last = SolidBlockCount > 1 ? DataNGlobal : RecordPosition;
            errors += CountWrong(1, last, 0);
          } else {
            errors += CountWrong(1, RecordPosition, static_cast<std::uint64_t>(SamplesDone));
          }
        },
        static_cast<int>(warmUp * 1000), &warmGap);

    QElapsedTimer stop;
    stop.start();
    Trigger(mnuFileRecord);
    while (RecordingActive != 0 && stop.elapsed() < 30000) QCoreApplication::processEvents();
    const double stopMs = stop.nsecsElapsed() / 1e6;
    if (RecordingActive != 0 || !dialogs::Script::ShownDialogs().empty()) ++errors;

    long long blocks = 0;
    if (mode == 0) errors += CheckFile(PathFileData, 23100, blocks, 262144 * 2);

    state.counters["errors"] = static_cast<double>(errors);
    state.counters["copies"] = static_cast<double>(copies);
    if (mode == 0) state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["rss_growth_kib"] = static_cast<double>(rssEnd - rssLow);
    state.counters["stop_ms"] = stopMs;
    state.counters["max_gap_ms"] = maxGap;
    state.counters["idle_gap_ms"] = idleGap;
    state.counters["latency_ratio"] = idleGap > 0 ? maxGap / idleGap : 0;
    state.counters["max_gap_warm_ms"] = warmGap;
    state.counters["latency_ratio_warm"] = idleGap > 0 ? warmGap / idleGap : 0;
    if (errors) state.SkipWithError("check failed (see counters)");
  }
}

void BM_RunRecordingToFile(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_RunRecordingToFile)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RunMonitoring(benchmark::State& state) { Run(state, 1); }
BENCHMARK(BM_RunMonitoring)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  dialogs::Script::Enable();  // a box would show as an error, never wait
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
