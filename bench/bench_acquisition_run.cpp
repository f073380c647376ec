// The program's own run control against the simulated module, offscreen:
// File > "Пуск измерений" starts, the pump's 1 ms timer runs in the event
// loop, then the end request (F9) and the stop sequence. Module revision B,
// 32 channels, counter pattern, real time.
//
//  - BM_RunRecordingToFile / BM_RunMonitoring: the soak, recording mode 0
//    and 1 at 200 kHz in all for KELVORA_SOAK_SECONDS (default 300). The
//    display ring (mode 0) or the history (mode 1) in the signal buffer is
//    checked at every copy, the file word by word at the end. Headless
//    unless KELVORA_SOAK_VIEWS=1: then the program's own main window runs
//    with the signal and spectrum views open, the refresh step redrawing
//    them at every copy (bench/soak.sh runs this for ten minutes per mode).
//    After the quiet run the recording goes on for KELVORA_SOAK_BUSY_SECONDS
//    (default: as long as the quiet run; 0 for none) with the machine busy:
//    a CPU and memory load of its own on the other cores (one thread less
//    than the cores it may use, so a run pinned by taskset loads only its
//    own; ended with the run); the longest gaps of both are
//    printed side by side, and the stop comes while the load still runs.
//  - BM_StopToIdle/<mode>/<kHz>: F9 after KELVORA_STOP_SECONDS (default 20)
//    of acquisition at 200 or 32 kHz, with the main window and the signal
//    and spectrum views open, until the window is idle again (the stop
//    sequence and the refresh it ends with have run). Goal: 500 ms. The
//    file (mode 0) or the history in memory (mode 1) must then be exactly
//    the stream up to the stop. KELVORA_STOP_BUSY=1: the same load runs
//    through the recording and the stop.
//  - BM_OpenToIdle/channels:<n>/frames:<n>: File > "Открыть ..." of a
//    record of 4.8 MB (32 channels x 75,000 frames, 8 x 300,000), the main
//    window with the signal view above and the spectrum view below, two
//    records of the shape in turn, 8 opens after a first one, each until
//    the window is idle again. open_turn_cpu_ms: the longest time the
//    interface thread held its event loop (between two ticks of a 1 ms
//    timer, which ticks at every turn, a nested one inside a command
//    included) in its own CPU time, over the opens (goal <= 20 ms);
//    open_turn_ms its wall time; open_turn_cpu_median_ms the median over
//    the opens; first_open_turn_cpu_ms / first_open_turn_ms the same for
//    the first open (the views' work arrays and the settings store's first
//    write come with it; what the views' showing left runs before it). The
//    line printed names the handlers of the longest turn and of the first
//    open's, with their thread CPU. open_stretch_cpu_ms / open_stretch_ms: the longest
//    stretch between two events as the start's figure counts it (an event
//    a command sends itself, a resize or a layout, ends a stretch there,
//    though the loop did not turn). open_command_ms: the command's own wall
//    time (the median), while which user input waits. KELVORA_OPEN_BUSY=1:
//    the soak's load runs through the opens.
//
// Counters:
//  - errors: codes that are not the stream's (a lost, doubled or reordered
//    frame shows at once in the counter pattern); must be 0. frames_wrong:
//    the frames they lie in.
//  - copies: copies checked.
//  - heap_growth_kib: the program's own growth, from its allocator (every
//    arena's chunks in use and its mapped blocks, sampled each second): at
//    the end over the lowest after the warm-up (the first minute of a run of
//    two minutes or more, else the first tenth, at least 10 s), over the
//    whole run, busy part included. The busy load maps its memory itself;
//    load_heap_kib is what the allocator held more once it ran (0: none of
//    the figure is the load's).
//  - rss_growth_kib: resident memory at the end of the quiet part over its
//    lowest after the warm-up (the busy load's memory and stacks are not in
//    it). KELVORA_SOAK_TRACE=1 prints both every 10 s to stderr.
//  - stop_ms: from the end request until the window is idle again.
//  - pump_gap_ms: the longest gap between two ticks of the pump after the
//    warm-up; pump_gap_busy_ms: the same with the machine busy. The soak line says what filled it: the
//    largest event handler in it (the pump tick, the refresh step the tick asked for, a view's picture, the
//    settings store writing its file out, the benchmark's own probe and check), all handlers together, and
//    the rest (the event loop waiting, or the process not running). Then per
//    part the longest handlers by what they were for, after the warm-up
//    (goal: none over 50 ms).
//  - handlers_over_50 / handlers_over_50_cpu (and _busy): the program's
//    handlers (not the benchmark's own check) after the warm-up that took
//    over 50 ms, in wall time and in the
//    interface thread's own CPU time (CLOCK_THREAD_CPUTIME_ID: a busy
//    machine's waits for a core are not in it); longest_handler_ms /
//    longest_handler_cpu_ms: the longest in each. Goal: none over 50 ms,
//    and pieces of at most 20 ms of thread CPU.
//  - start_stretch_cpu_ms / start_stretch_ms: the start (the command, then
//    the first 3 s: the first copies and the refreshes they ask for), its
//    longest stretch of the interface thread between two events, in thread
//    CPU (goal <= 20 ms) and that stretch's wall time; start_handler_ms /
//    start_handler_cpu_ms: its longest outermost handler (the command
//    itself, which turns the event loop while the library starts).
//    start_turn_cpu_ms / start_turn_ms: the same start counted by the turns
//    of the event loop (LoopTurns, as the open's figure), in thread CPU
//    (goal <= 20 ms) and wall time.
//  - max_gap_ms / idle_gap_ms / latency_ratio: the largest gap between the
//    ticks of a 10 ms timer while acquiring, against the same gap with
//    nothing running; the time the benchmark spends checking is not
//    counted. max_gap_warm_ms / latency_ratio_warm: the same after the
//    warm-up (the first copies touch the signal buffer's fresh pages).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/base/QtPoolThreads.h"
#include "BenchBusyLoad.h"
#include "BenchEventTiming.h"
#include "BenchSandbox.h"
#include "BenchSim.h"
#include "E140Simulator.h"
#include "InstallAllSubsystems.h"
#include "Kelvora.h"
#include "acquisition/modAcquisitionCommands.h"
#include "acquisition/modRecord.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modRefresh.h"
#include "datafiles/modFile.h"
#include "mainwindow/frmMain.h"
#include "model/base/PageBlock.h"
#include "model/SetupModeRec.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace {

constexpr int kChannels = 32;
constexpr double kStopGoalMs = 500;

std::int16_t Code(std::uint64_t word) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word)); }

struct Wrong {
  long long codes = 0, frames = 0;
  void Add(const Wrong& w) {
    codes += w.codes;
    frames += w.frames;
  }
};

// Codes (and frames) of frames first..last (from 1) of the signal buffer
// that are not the stream's, for a buffer whose frame 1 is stream frame
// `offset` + 1.
Wrong CountWrong(std::int32_t first, std::int32_t last, std::uint64_t offset) {
  Wrong wrong;
  for (std::int32_t f = first; f <= last; ++f) {
    const std::int16_t* frame = SignalData.Frame(f);
    const std::uint64_t word = (offset + static_cast<std::uint64_t>(f - 1)) * kChannels;
    long long codes = 0;
    for (int c = 0; c < kChannels; ++c) codes += frame[c] != Code(word + c);
    wrong.codes += codes;
    wrong.frames += codes != 0;
  }
  return wrong;
}

// Words of a file behind its header that are not their own index (and the
// frames they lie in); a tail that is not a whole block counts once.
Wrong CheckFile(const QString& path, qint64 header, long long& blocks, qint64 blockBytes) {
  Wrong wrong;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {1, 1};
  const qint64 size = f.size();
  blocks = (size - header) / blockBytes;
  if ((size - header) % blockBytes != 0) wrong = {1, 1};
  f.seek(header);
  std::uint64_t word = 0, lastFrame = ~std::uint64_t{0};
  while (!f.atEnd()) {
    const QByteArray b = f.read(1 << 22);
    for (qsizetype i = 0; i + 1 < b.size(); i += 2, ++word) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[i]) |
                                                (static_cast<std::uint8_t>(b[i + 1]) << 8));
      if (v == static_cast<std::uint16_t>(word)) continue;
      ++wrong.codes;
      if (word / kChannels != lastFrame) ++wrong.frames;
      lastFrame = word / kChannels;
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
  probe.setObjectName(QStringLiteral("probe"));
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

// The program's own windows, as its entry point builds them: the main
// window with every subsystem installed, then the signal and spectrum views.
bool gWindows = false;
void OpenProgramWindows() {
  if (gWindows) return;
  gWindows = true;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("1"));
  InstallAllSubsystems();
  frmMain* main = LoadMainForm();
  main->resize(1600, 1000);
  QCoreApplication::processEvents();
}

void ShowViews() {
  if (!ViewSignalLoaded) Trigger(mnuViewSignal);
  if (!ViewSpectrLoaded) Trigger(mnuViewSpectr);
  QCoreApplication::processEvents();
}

void Setup(std::int32_t mode, const QString& folder, std::int32_t freqAdc) {
  if (!gWindows) {
    LoadLanguage();
    InitTables();
    CreateCommands();
    InstallAcquisitionCommands();
  }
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
  FreqADC = freqAdc;
  FreqDescR = FreqADC / kChannels;  // 6,250 Hz at 200 kHz
  TimeRefresh = 0.5f;
  SignalDataN = DataNGlobal;
  AccountBlockSizeRealTime();  // 2,048 frames at 200 kHz
  SetSetup(RecordingSetup::FromGlobals());  // the set-up the measurement starts with
  InitDirOpen = folder;
  SolidFileName = QStringLiteral("Soak");
  SolidClerData = 0;
  RecTimeHour = RecTimeMin = RecTimeSec = 0;
  DataSave = true;
  ReminderFileSave = false;
  StatusFilterBienie = false;
  if (gWindows) ShowViews();
}

// Block length of a recording to a file, in words: the smallest power of
// two above the total rate.
qint64 BlockWords(std::int32_t freqAdc) {
  qint64 w = 1;
  while (w <= freqAdc) w *= 2;
  return w;
}

// The end request (F9), then the event loop until the window is idle again:
// the stop sequence has run, the command is back, and nothing the stop
// asked for (a refresh, a picture) is still waiting. Milliseconds.
double StopToIdle() {
  QElapsedTimer stop;
  stop.start();
  Trigger(mnuFileRecord);
  while ((RecordingActive != 0 || !Enabled(mnuFileRecord)) && stop.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return stop.nsecsElapsed() / 1e6;
}

// The stream frame that stands first in memory after a stop in memory: the
// record's time over its start time.
std::uint64_t FirstFrameInMemory(double startStamp) {
  return static_cast<std::uint64_t>(std::llround((RecordDateTime - startStamp) * 86400.0 * FreqDescR));
}

void Run(benchmark::State& state, std::int32_t mode) {
  const double seconds = EnvSeconds("KELVORA_SOAK_SECONDS", 300);
  const double busySeconds = EnvSeconds("KELVORA_SOAK_BUSY_SECONDS", seconds);
  SimConfig sim(
      "[Module]\nRevision=B\nPattern=counter\nClock=1\n[Corrections]\nAdcOffset=0 0 0 0\n"
      "AdcScale=1 1 1 1\n");
  QTemporaryDir folder;
  if (qgetenv("KELVORA_SOAK_VIEWS") == "1") OpenProgramWindows();
  Setup(mode, folder.path(), 200000);
  for (auto _ : state) {
    const double idleGap = LargestGap(3000, {});

    // The start: the command itself (F9 is one handler in the program), then
    // the handlers of its first seconds (the first copies and the refreshes
    // they ask for), in wall and in the thread's CPU time.
    NamedHandlers startPart;
    Stretches startStretches;
    // The turns of the event loop over the same time (LoopTurns): a 1 ms
    // timer's ticks, nested turns inside the command included.
    LoopTurns startTurns;
    QTimer turnProbe;
    turnProbe.setObjectName(QStringLiteral("probe"));
    turnProbe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turnProbe, &QTimer::timeout, [&startTurns] { startTurns.Mark(); });
    const double startLoad = LoadAverage();
    turnProbe.start(1);
    startTurns.Mark();
    {
      gStretches = &startStretches;
      gStretches->Mark();
      const qint64 wall0 = gHandlerClock.nsecsElapsed(), cpu0 = ThreadCpuNs();
      Trigger(mnuFileRecord);
      startPart.Add((gHandlerClock.nsecsElapsed() - wall0) / 1e6, (ThreadCpuNs() - cpu0) / 1e6,
                    QStringLiteral("start command"));
      gStretches->Mark();
    }
    if (!Checked(mnuFileRecord)) {
      state.SkipWithError("the measurement did not start");
      return;
    }
    constexpr int kStartMs = 3000;
    gNamed = &startPart;
    const double startStamp = RecordDateTime;
    Wrong wrong;
    long long copies = 0;
    std::uint64_t revision = SignalData.Revision();
    long rssLow = 0, rssEnd = 0, heapLow = 0, heapEnd = 0;
    qint64 lastSample = -1;
    const bool trace = qgetenv("KELVORA_SOAK_TRACE") == "1";
    QElapsedTimer run;
    run.start();
    const double warmUp = seconds >= 120 ? 60.0 : std::max(10.0, seconds / 10);
    // The pump's own ticks (this runs right after the pump's own handler),
    // and what filled the longest gap between them: the handlers that ended
    // since the last tick, and this tick so far. The benchmark's own checks
    // of the copies are not counted, as in the probe's gap.
    // Per part of the run (0 quiet, 1 busy): the longest gap between pump
    // ticks, what filled it, and the machine's load average at its end.
    struct Part {
      qint64 pumpGap = 0, checkedInGap = 0;
      HandlerTimes inGap;
      NamedHandlers named;
      double load = 0;
    } parts[2];
    int part = 0;
    qint64 lastPump = -1, checking = 0;
    gHandlers = {};
    QMetaObject::Connection pumpWatch = QObject::connect(RecordTimer(), &QTimer::timeout, [&] {
      const qint64 now = run.nsecsElapsed();
      HandlerTimes filled = gHandlers;
      gHandlers = {};
      if (gHandlerStart >= 0) {
        // The pump's own part of its tick (the rest of the handler is
        // counted when it ends).
        const qint64 at = gHandlerClock.nsecsElapsed(), cpuAt = ThreadCpuNs();
        const double tickMs = (at - std::max(gHandlerStart, gCountFrom)) / 1e6;
        const double tickCpuMs = (cpuAt - std::max(gHandlerCpuStart, gCpuCountFrom)) / 1e6;
        filled.Add(tickMs, QStringLiteral("pump tick"));
        if (gNamed && (tickMs >= 10 || tickCpuMs >= 10))
          gNamed->Add(tickMs, tickCpuMs, QStringLiteral("pump tick"));
        gCountFrom = at;
        gCpuCountFrom = cpuAt;
      }
      Part& p = parts[part];
      if (lastPump >= 0 && lastPump > warmUp * 1e9 && now - lastPump - checking > p.pumpGap) {
        p.pumpGap = now - lastPump - checking;
        p.inGap = filled;
        p.checkedInGap = checking;
      }
      lastPump = now;
      checking = 0;
    });
    double warmGap = 0;
    std::optional<BusyLoad> load;
    const auto onTick = [&] {
      if (run.elapsed() > warmUp * 1000)
        gNamed = &parts[part].named;
      else if (run.elapsed() > kStartMs)
        gNamed = nullptr;
      if (run.elapsed() > kStartMs && turnProbe.isActive()) {
        gStretches = nullptr;
        turnProbe.stop();
        startTurns.Mark();
      }
      if (run.elapsed() / 1000 != lastSample) {
        lastSample = run.elapsed() / 1000;
        const long rss = RssKib(), heap = HeapKib();
        if (trace && lastSample % 10 == 0)
          std::fprintf(stderr, "soak %lld s: heap %ld KiB, resident %ld KiB\n", lastSample, heap, rss);
        if (run.elapsed() > warmUp * 1000) {
          heapLow = heapLow == 0 ? heap : std::min(heapLow, heap);
          heapEnd = heap;
          if (!load) {
            rssLow = rssLow == 0 ? rss : std::min(rssLow, rss);
            rssEnd = rss;
          }
        }
      }
      if (SignalData.Revision() == revision || !Checked(mnuFileRecord)) return;
      revision = SignalData.Revision();
      ++copies;
      const qint64 checkStart = run.nsecsElapsed();
      struct Checked {
        qint64& sum;
        const QElapsedTimer& clock;
        qint64 start;
        ~Checked() { sum += clock.nsecsElapsed() - start; }
      } checked{checking, run, checkStart};
      if (mode == 0) {
        // The ring is a whole number of counter laps: frame f of it holds
        // stream frame f - 1 of any lap. Before the first wrap only the
        // frames written so far.
        const std::int32_t last = SolidBlockCount > 1 ? DataNGlobal : RecordPosition;
        wrong.Add(CountWrong(1, last, 0));
      } else {
        wrong.Add(CountWrong(1, RecordPosition, static_cast<std::uint64_t>(SamplesDone)));
      }
    };
    const double maxGap =
        LargestGap(static_cast<int>(seconds * 1000), onTick, static_cast<int>(warmUp * 1000), &warmGap);
    parts[0].load = LoadAverage();
    // The same recording goes on with the machine busy; the stop comes
    // while the load still runs.
    double maxGapBusy = 0;
    long loadHeap = 0;
    if (busySeconds > 0) {
      const long before = HeapKib();
      load.emplace();
      loadHeap = HeapKib() - before;
      part = 1;
      lastPump = -1;
      maxGapBusy = LargestGap(static_cast<int>(busySeconds * 1000), onTick);
      parts[1].load = LoadAverage();
    }
    QObject::disconnect(pumpWatch);
    gNamed = nullptr;
    gStretches = nullptr;
    const std::int32_t filled = RecordPosition;

    const double stopMs = StopToIdle();
    const std::size_t loadThreads = load ? load->Threads() : 0;
    load.reset();
    if (RecordingActive != 0 || !dialogs::Script::ShownDialogs().empty()) wrong.Add({1, 1});

    long long blocks = 0;
    if (mode == 0) {
      wrong.Add(CheckFile(PathFileData, 23100, blocks, BlockWords(200000) * 2));
    } else {
      // The history in memory: the stream from the frame the record's time
      // names.
      wrong.Add(CountWrong(1, filled, FirstFrameInMemory(startStamp)));
    }

    state.counters["errors"] = static_cast<double>(wrong.codes);
    state.counters["frames_wrong"] = static_cast<double>(wrong.frames);
    state.counters["copies"] = static_cast<double>(copies);
    if (mode == 0) state.counters["blocks"] = static_cast<double>(blocks);
    const double growth = static_cast<double>(heapEnd - heapLow);
    state.counters["heap_growth_kib"] = growth;
    state.counters["rss_growth_kib"] = static_cast<double>(rssEnd - rssLow);
    if (busySeconds > 0) state.counters["load_heap_kib"] = static_cast<double>(loadHeap);
    state.counters["stop_ms"] = stopMs;
    state.counters["pump_gap_ms"] = parts[0].pumpGap / 1e6;
    if (busySeconds > 0) {
      state.counters["pump_gap_busy_ms"] = parts[1].pumpGap / 1e6;
      state.counters["max_gap_busy_ms"] = maxGapBusy;
    }
    for (int k = 0; k < (busySeconds > 0 ? 2 : 1); ++k) {
      const NamedHandlers::Named all = parts[k].named.All();
      const std::string busyName = k == 0 ? "" : "_busy";
      state.counters["handlers_over_50" + busyName] = all.over50;
      state.counters["handlers_over_50_cpu" + busyName] = all.over50Cpu;
      state.counters["longest_handler_ms" + busyName] = all.longestMs;
      state.counters["longest_handler_cpu_ms" + busyName] = all.longestCpuMs;
    }
    const NamedHandlers::Named start = startPart.All();
    state.counters["start_handler_ms"] = start.longestMs;
    state.counters["start_handler_cpu_ms"] = start.longestCpuMs;
    state.counters["start_stretch_cpu_ms"] = startStretches.longestCpuMs;
    state.counters["start_stretch_ms"] = startStretches.wallOfLongestMs;
    state.counters["start_turn_cpu_ms"] = startTurns.longestCpuMs;
    state.counters["start_turn_ms"] = startTurns.wallOfLongestMs;
    state.counters["max_gap_ms"] = maxGap;
    state.counters["idle_gap_ms"] = idleGap;
    state.counters["latency_ratio"] = idleGap > 0 ? maxGap / idleGap : 0;
    state.counters["max_gap_warm_ms"] = warmGap;
    state.counters["latency_ratio_warm"] = idleGap > 0 ? warmGap / idleGap : 0;
    QString busy;
    if (busySeconds > 0)
      busy = QStringLiteral(", %1 ms with the machine busy (%2 s, %3 threads of load, load average %4)")
                 .arg(parts[1].pumpGap / 1e6, 0, 'f', 1)
                 .arg(busySeconds, 0, 'f', 0)
                 .arg(loadThreads)
                 .arg(parts[1].load, 0, 'f', 1);
    std::printf(
        "soak mode %d, %.0f s%s: frames lost or doubled %lld (goal 0); the program's own growth after the "
        "warm-up %.0f KiB (goal < 1024; resident growth of the quiet part %ld KiB); longest gap between pump "
        "ticks %.1f ms quiet (load average %.1f)%s (goal "
        "<= 100); stop %.0f ms%s (goal <= %.0f)\n",
        mode, seconds, gWindows ? ", signal and spectrum views open" : ", headless", wrong.frames, growth,
        rssEnd - rssLow, parts[0].pumpGap / 1e6, parts[0].load, qPrintable(busy), stopMs,
        busySeconds > 0 ? " busy" : "", kStopGoalMs);
    std::printf(
        "  the start: the event loop held at most %.1f ms of thread CPU between two of its turns (%.1f ms "
        "wall; goal <= 20 ms of thread CPU); longest stretch between events %.1f ms of thread CPU (%.1f ms "
        "wall), from %s; load average %.1f at the start; the command and the outermost handlers of its first "
        "%d s: %s\n",
        startTurns.longestCpuMs, startTurns.wallOfLongestMs, startStretches.longestCpuMs,
        startStretches.wallOfLongestMs, qPrintable(startStretches.Where()), startLoad, kStartMs / 1000,
        qPrintable(startPart.Text()));
    for (int k = 0; k < (busySeconds > 0 ? 2 : 1); ++k) {
      const Part& p = parts[k];
      const NamedHandlers::Named all = p.named.All();
      std::printf(
          "  the program's handlers%s after the warm-up: %d over 50 ms, %d over 50 ms of thread CPU; the "
          "longest %.1f ms, %.1f ms of thread CPU (load average %.1f)\n",
          k == 0 ? "" : " (busy)", all.over50, all.over50Cpu, all.longestMs, all.longestCpuMs, p.load);
      std::printf(
          "  the longest gap%s: largest handlers %s; all handlers %.1f ms less the benchmark's check %.1f "
          "ms; "
          "the rest %.1f ms\n",
          k == 0 ? "" : " (busy)", qPrintable(p.inGap.Text()), p.inGap.allMs, p.checkedInGap / 1e6,
          std::max(0.0, (p.pumpGap + p.checkedInGap) / 1e6 - p.inGap.allMs));
      std::printf("  the longest handlers%s by name: %s\n", k == 0 ? "" : " (busy)",
                  qPrintable(p.named.Text()));
    }
    std::fflush(stdout);
    if (wrong.codes) state.SkipWithError("check failed (see counters)");
  }
}

void BM_RunRecordingToFile(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_RunRecordingToFile)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RunMonitoring(benchmark::State& state) { Run(state, 1); }
BENCHMARK(BM_RunMonitoring)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// F9 to an idle window, with the program's windows and views open.
void BM_StopToIdle(benchmark::State& state) {
  const auto mode = static_cast<std::int32_t>(state.range(0));
  const auto freqAdc = static_cast<std::int32_t>(state.range(1) * 1000);
  const double seconds = EnvSeconds("KELVORA_STOP_SECONDS", 20);
  const bool busy = qgetenv("KELVORA_STOP_BUSY") == "1";
  SimConfig sim(
      "[Module]\nRevision=B\nPattern=counter\nClock=1\n[Corrections]\nAdcOffset=0 0 0 0\n"
      "AdcScale=1 1 1 1\n");
  QTemporaryDir folder;
  OpenProgramWindows();
  Setup(mode, folder.path(), freqAdc);
  for (auto _ : state) {
    dialogs::Script::ClearShown();
    std::optional<BusyLoad> load;
    if (busy) load.emplace();
    Trigger(mnuFileRecord);
    if (!Checked(mnuFileRecord)) {
      state.SkipWithError("the measurement did not start");
      return;
    }
    const double startStamp = RecordDateTime;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    // What the window showed last, before the stop: the frames recorded
    // (mode 0) or the frames of the history filled (mode 1).
    const qint64 shownFrames =
        mode == 0 ? static_cast<qint64>(SolidBlockCount - 1) * DataNGlobal + RecordPosition : RecordPosition;

    const double stopMs = StopToIdle();
    const double loadAverage = LoadAverage();
    load.reset();
    Wrong wrong;
    if (RecordingActive != 0 || !dialogs::Script::ShownDialogs().empty()) wrong.Add({1, 1});
    long long blocks = 0;
    if (mode == 0) {
      const qint64 blockWords = BlockWords(freqAdc);
      wrong.Add(CheckFile(PathFileData, 23100, blocks, blockWords * 2));
      // Every frame shown while recording is in the file.
      if (blocks * blockWords / kChannels < shownFrames) wrong.Add({1, 1});
    } else {
      wrong.Add(CountWrong(1, static_cast<std::int32_t>(shownFrames), FirstFrameInMemory(startStamp)));
    }
    state.counters["stop_ms"] = stopMs;
    state.counters["goal_ms"] = kStopGoalMs;
    state.counters["errors"] = static_cast<double>(wrong.codes);
    if (mode == 0) state.counters["blocks"] = static_cast<double>(blocks);
    std::printf("F9 stop to an idle window after %.0f s, mode %d, %d kHz%s: %.0f ms (goal <= %.0f ms)%s\n",
                seconds, mode, freqAdc / 1000, busy ? ", machine busy" : "", stopMs, kStopGoalMs,
                stopMs <= kStopGoalMs ? "" : "  ** over the goal **");
    std::printf("  load average %.1f\n", loadAverage);
    std::fflush(stdout);
    if (wrong.codes) state.SkipWithError("the data after the stop is not the stream's (see errors)");
  }
}
BENCHMARK(BM_StopToIdle)
    ->ArgNames({"mode", "kHz"})
    ->Args({0, 200})
    ->Args({0, 32})
    ->Args({1, 200})
    ->Args({1, 32})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A record of `channels` channels (1..channels on) x `frames` frames saved
// as a channel-major file in `folder`: each channel a sine of its own
// frequency over a small offset. `second` gives the other of two records
// (other rate and phase), so that opening them in turn changes every field.
QString OpenRecordFile(const QString& folder, int channels, std::int32_t frames, bool second) {
  const QString path = QDir(folder).filePath(
      QStringLiteral("open_%1x%2%3.klv").arg(channels).arg(frames).arg(second ? "b" : "a"));
  if (QFile::exists(path)) return path;
  ReportActive = true;
  ReminderConvertFile = false;
  ModeRec = 2;
  Polus = 72;
  FreqDesc = FreqDescR = second ? 25000 : 32000;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 65536;
  ActiveChannel = 1;
  SignalDataN = frames;
  for (int c = 1; c <= kChannels; ++c) {
    ChannelOn(c) = c <= channels ? 1 : 0;
    ChannelType(c) = 5;
  }
  const double phase = second ? 0.5 : 0.0;
  for (std::int32_t f = 1; f <= frames; ++f)
    for (int c = 1; c <= channels; ++c)
      SignalData(c, f) =
          static_cast<std::int16_t>(100 * c + 3000 * std::sin(phase + 2 * M_PI * f * (50.0 + c) / FreqDescR));
  SignalData.MarkAllChanged();
  PathFileData = path;
  if (!SaveDataFile()) std::abort();
  ReportActive = false;
  return path;
}

// Message boxes shown since the script was last cleared (the open's file
// dialogs are the script's answers, not boxes).
int BoxesShown() {
  const auto& shown = dialogs::Script::ShownDialogs();
  return static_cast<int>(std::count_if(shown.begin(), shown.end(), [](const dialogs::Shown& d) {
    return d.kind == dialogs::Kind::MessageBox;
  }));
}

// File > "Открыть ..." of `path` as the engineer chooses it (the dialog
// answered by the script), then the event loop as the program's own runs it
// until the window is idle again: the refresh step the command asked for
// has ended, and the event loop turns on for `settleMs` more, which delivers
// what the open left (the windows' pictures and repaints). The stretches of
// the interface thread and the turns of its event loop are measured from
// the command to the end; returns the command's own wall time, ms (user
// input waits meanwhile).
double OpenToIdle(const QString& path, Stretches& stretches, LoopTurns& turns, int settleMs) {
  DataSave = true;  // nothing to ask about
  dialogs::Script::PushText(path);
  QTimer probe;
  probe.setObjectName(QStringLiteral("probe"));
  probe.setTimerType(Qt::PreciseTimer);
  QStringList handlers;
  QObject::connect(&probe, &QTimer::timeout, [&turns, &handlers] {
    const double longest = turns.longestCpuMs;
    turns.Mark();
    if (turns.longestCpuMs > longest) turns.longestHandlers = handlers.join(QStringLiteral(", "));
    handlers.clear();
  });
  probe.start(1);
  turns.Mark();
  gTurnHandlers = &handlers;
  gStretches = &stretches;
  gStretches->Mark();
  QElapsedTimer open;
  open.start();
  Trigger(mnuFileOpen);
  const double ms = open.nsecsElapsed() / 1e6;
  gStretches->Mark();
  while ((RefreshRunning() || WarningLoaded) && open.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QEventLoop loop;
  QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
  loop.exec();
  gStretches = nullptr;
  gTurnHandlers = nullptr;
  turns.Mark();
  return ms;
}

// File > Open of a record of about 4.8 MB as the engineer meets it (the
// main window with the signal view above and the spectrum view below),
// two records of the same shape in turn, until the window is idle again:
// the longest stretch of the interface thread between two events, in its
// own CPU time (goal: at most 20 ms) and that stretch's wall time.
// KELVORA_OPEN_BUSY=1: the machine busy meanwhile (the soak's load).
void BM_OpenToIdle(benchmark::State& state) {
  const auto channels = static_cast<int>(state.range(0));
  const auto frames = static_cast<std::int32_t>(state.range(1));
  const bool busy = qgetenv("KELVORA_OPEN_BUSY") == "1";
  constexpr int kOpens = 8;
  constexpr double kGoalCpuMs = 20;
  QTemporaryDir folder;
  OpenProgramWindows();
  ShowViews();
  const QString paths[2] = {OpenRecordFile(folder.path(), channels, frames, false),
                            OpenRecordFile(folder.path(), channels, frames, true)};
  dialogs::Script::ClearShown();
  {
    // What the views' showing left to the event loop runs before the first
    // open, which would otherwise count it.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
  }
  // The process's first open (the views' work arrays and the settings
  // store's first write come with it), then the opens that follow.
  Stretches first;
  LoopTurns firstTurns;
  OpenToIdle(paths[1], first, firstTurns, 300);
  for (auto _ : state) {
    std::optional<BusyLoad> load;
    if (busy) load.emplace();
    std::vector<double> cpu, wall, openMs, turnCpu;
    Stretches worst;
    LoopTurns worstTurns;
    for (int k = 0; k < kOpens; ++k) {
      Stretches s;
      LoopTurns t;
      openMs.push_back(OpenToIdle(paths[k % 2], s, t, 300));
      turnCpu.push_back(t.longestCpuMs);
      if (t.longestCpuMs > worstTurns.longestCpuMs) worstTurns = t;
      cpu.push_back(s.longestCpuMs);
      wall.push_back(s.wallOfLongestMs);
      if (s.longestCpuMs > worst.longestCpuMs) worst = s;
    }
    const double loadAverage = LoadAverage();
    load.reset();
    const bool wrong = PathFileData != paths[(kOpens - 1) % 2] || SignalDataN != frames ||
                       ChannelsOnCount != channels || BoxesShown() > 0;
    const auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    state.counters["open_turn_cpu_ms"] = worstTurns.longestCpuMs;
    state.counters["open_turn_ms"] = worstTurns.wallOfLongestMs;
    state.counters["open_turn_cpu_median_ms"] = median(turnCpu);
    state.counters["first_open_turn_cpu_ms"] = firstTurns.longestCpuMs;
    state.counters["first_open_turn_ms"] = firstTurns.wallOfLongestMs;
    state.counters["open_stretch_cpu_ms"] = worst.longestCpuMs;
    state.counters["open_stretch_ms"] = worst.wallOfLongestMs;
    state.counters["open_stretch_cpu_median_ms"] = median(cpu);
    state.counters["open_command_ms"] = median(openMs);
    state.counters["load_average"] = loadAverage;
    std::printf(
        "File > Open of %d channels x %d frames (%.1f MB) to an idle window, %d opens%s, load average %.1f: "
        "the event loop held at most %.1f ms of thread CPU (%.1f ms wall; goal <= %.0f ms of thread CPU), "
        "median over the opens %.1f ms; the process's first open %.1f ms (%.1f ms wall)%s\n"
        "  longest stretch between two events %.1f ms of thread CPU (%.1f ms wall), median %.1f ms, from %s; "
        "the command %.0f ms (median)\n"
        "  the longest turn's handlers (thread CPU, ms): %s; the first open's: %s\n",
        channels, frames, channels * 2.0 * frames / 1e6, kOpens, busy ? ", machine busy" : "", loadAverage,
        worstTurns.longestCpuMs, worstTurns.wallOfLongestMs, kGoalCpuMs, median(turnCpu),
        firstTurns.longestCpuMs, firstTurns.wallOfLongestMs,
        std::max(worstTurns.longestCpuMs, firstTurns.longestCpuMs) <= kGoalCpuMs ? ""
                                                                                 : "  ** over the goal **",
        worst.longestCpuMs, worst.wallOfLongestMs, median(cpu), qPrintable(worst.Where()), median(openMs),
        qPrintable(worstTurns.longestHandlers), qPrintable(firstTurns.longestHandlers));
    std::fflush(stdout);
    if (wrong) state.SkipWithError("the record in memory is not the file opened last, or a box was shown");
  }
}
BENCHMARK(BM_OpenToIdle)
    ->ArgNames({"channels", "frames"})
    ->Args({32, 75000})
    ->Args({8, 300000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  SetUpProcessAllocator();  // as the program does
  BenchSandbox sandbox;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  gHandlerClock.start();
  TimedApplication app(argc, argv);
  KeepQtPoolToOneThread();  // as the program does
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  dialogs::Script::Enable();  // a box would show as an error, never wait
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
