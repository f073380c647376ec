// Start-up to a usable window with a 64 MiB last file, beside a minimal Qt
// program that reads the same file (peer ratios, PeerRatio.h):
//   BM_StartupVsMinimalQt  a fresh process of this benchmark runs the
//                          program's start path (InstallAllSubsystems,
//                          StartProgram: the main window shown, the last
//                          file, a 32-channel x 1,048,576-frame record,
//                          opened from the settings) until the signal view
//                          has painted its first drawing pass; the peer is
//                          a fresh process of bench_startup_floor, a
//                          minimal Qt program linked with Qt Widgets alone,
//                          that shows a QWidget, read()s the file and waits
//                          for the widget's first paint.
//                          Each is timed from its start until it reports
//                          ready (goal: at most 1.5). /11/0: one start
//                          after another; /11/3000: each after 3 s idle,
//                          as an engineer starts the program.
//   BM_MainWindowRepaint   after the same start, the whole main window
//                          (menus, toolbars, the signal and spectrum views
//                          and their bars) painted again 40 times: the
//                          median and longest repaint in wall time and in
//                          the interface thread's CPU time, quiet (/0) and
//                          with every core busy (/1), with Qt's pool
//                          kept to one thread as the program keeps it and
//                          with Qt's own pool of a thread per core beside
//                          it (x_wall: the program's median over Qt's).
// Every run gets its own copy of the settings, in the benchmark's temporary
// folder; the file is read from the page cache.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QWidget>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchBusyLoad.h"
#include "BenchProgramMain.h"
#include "BenchSandbox.h"
#include "InstallAllSubsystems.h"
#include "model/base/QtPoolThreads.h"
#include "PeerRatio.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modStart.h"
#include "datafiles/modFile.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "model/base/PageBlock.h"
#include "signalview/frmViewSignal.h"
#include "mainwindow/frmMain.h"

extern char** environ;

namespace {

constexpr char kChildVar[] = "KELVORA_STARTUP_CHILD";  // "program" or "repaint"
// The peer's executable, beside this one.
constexpr char kFloorProgram[] = "bench_startup_floor";
// Set for a repaint child that keeps Qt's pool as Qt makes it.
constexpr char kQtPoolVar[] = "KELVORA_STARTUP_QT_POOL";
constexpr char kFileVar[] = "KELVORA_STARTUP_FILE";
constexpr std::int32_t kFrames = 1048576;  // 64 MiB of 32 channels

BenchSandbox* gSandbox = nullptr;

// Tells the parent that the window is usable; the rest of the child's life
// is not timed.
[[noreturn]] void ReportReady(bool ok) {
  const char* line = ok ? "ready\n" : "failed\n";
  const ssize_t w = ::write(1, line, std::char_traits<char>::length(line));
  (void)w;
  std::_Exit(ok ? 0 : 1);
}

// The interface thread's CPU time, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The main window painted whole 40 times; one line for the parent: the
// median and longest repaint, wall and thread CPU, in milliseconds.
void ReportRepaints() {
  std::vector<double> wall, cpu;
  for (int i = 0; i < 40; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    const QPixmap shot = MainForm()->grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(ThreadCpuMs() - c0);
  }
  const auto most = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf("repaint %.3f %.3f %.3f %.3f\n", kelvora::bench::Median(wall), most(wall),
              kelvora::bench::Median(cpu), most(cpu));
  std::fflush(stdout);
}

// The program's own start path, as main() runs it after the start-up
// window: usable once the signal view has painted the record (a repaint
// child then paints the window again, ReportRepaints).
[[noreturn]] void RunProgramChild(int argc, char** argv, bool repaint) {
  SetUpProcessAllocator();
  BeginSettingsRead();
  QApplication app(argc, argv);
  if (qgetenv(kQtPoolVar) != "qt") KeepQtPoolToOneThread();
  UseCNumericConvention();
  QCoreApplication::setApplicationName(QStringLiteral("Kelvora"));
  QApplication::setQuitOnLastWindowClosed(false);
  // A message box would wait for a click: answered at once, and a failure.
  dialogs::Script::Enable();
  InstallAllSubsystems();
  StartProgram();
  if (!ViewSignalLoaded) {
    std::fprintf(stderr, "no signal view\n");
    ReportReady(false);
  }
  frmViewSignal* view = frmViewSignal::Instance();
  while (view->PassCount() < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  for (const auto& box : dialogs::Script::ShownDialogs())
    std::fprintf(stderr, "shown: %s\n", qPrintable(box.text));
  if (SignalDataN != kFrames || RecordFilePath != QString::fromLocal8Bit(qgetenv(kFileVar)))
    std::fprintf(stderr, "record %d frames from \"%s\"\n", SignalDataN, qPrintable(RecordFilePath));
  if (repaint) ReportRepaints();
  ReportReady(dialogs::Script::ShownDialogs().empty() && SignalDataN == kFrames &&
              RecordFilePath == QString::fromLocal8Bit(qgetenv(kFileVar)));
}

// A channel-major record of 32 channels, saved once by the program itself.
QString RecordFile(const QString& folder) {
  const QString p = folder + QStringLiteral("/startup.klv");
  ReportActive = true;
  ReminderConvertFile = false;
  ModeRec = 2;
  Polus = 72;
  FreqDesc = FreqDescR = 32000;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 65536;
  ActiveChannel = 1;
  SignalDataN = kFrames;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelType(c) = 1;
  }
  for (std::int32_t f = 1; f <= kFrames; ++f)
    for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(f * 31 + c);
  SignalData.MarkAllChanged();
  PathFileData = p;
  if (!SaveDataFile()) std::abort();
  ReportActive = false;
  return p;
}

// The settings file a child is given, through the environment it
// inherits; this process's own is named again when the object goes.
class ChildSettings {
 public:
  explicit ChildSettings(const QString& settings) : own_(qgetenv("KELVORA_SETTINGS")) {
    qputenv("KELVORA_SETTINGS", settings.toLocal8Bit());
  }
  ~ChildSettings() {
    if (own_.isNull())
      qunsetenv("KELVORA_SETTINGS");
    else
      qputenv("KELVORA_SETTINGS", own_);
  }
  ChildSettings(const ChildSettings&) = delete;
  ChildSettings& operator=(const ChildSettings&) = delete;

 private:
  QByteArray own_;
};

// Seconds from the start of a child until it reported ready; aborts when it
// failed. "floor": the peer's executable; else this one in that mode.
double TimeChild(const char* mode, const QString& settings) {
  const ChildSettings childSettings(settings);
  qputenv(kChildVar, mode);
  const bool floor = std::string(mode) == "floor";
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const QByteArray self = QFile::encodeName(floor ? QCoreApplication::applicationDirPath() +
                                                        QLatin1Char('/') + QLatin1String(kFloorProgram)
                                                  : QCoreApplication::applicationFilePath());
  char* args[] = {const_cast<char*>(self.constData()), nullptr};
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, self.constData(), &actions, nullptr, args, environ) != 0) std::abort();
  ::close(pipeFds[1]);
  char buf[16] = {};
  std::size_t got = 0;
  while (got < sizeof buf - 1) {
    const ssize_t r = ::read(pipeFds[0], buf + got, sizeof buf - 1 - got);
    if (r <= 0 || buf[got + static_cast<std::size_t>(r) - 1] == '\n') {
      got += r > 0 ? static_cast<std::size_t>(r) : 0;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ::close(pipeFds[0]);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (std::string(buf, got) != "ready\n") {
    std::fprintf(stderr, "%s start-up failed: %s\n", mode, buf);
    std::abort();
  }
  return seconds;
}

// The record file and the settings every start finds (the last file
// loaded, a clean last run), in the sandbox; gives the settings file.
QString PrepareStarts() {
  const QString file = RecordFile(gSandbox->Path());
  qputenv(kFileVar, QFile::encodeName(file));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"), QStringLiteral("True"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileData"), file);
  SaveSetting(QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("1"));
  FlushSettings();
  return SettingsFilePath();
}

void BM_StartupVsMinimalQt(benchmark::State& state) {
  const QString base = PrepareStarts();
  const QString run = gSandbox->Path() + QStringLiteral("/run.ini");
  const auto pause = std::chrono::milliseconds(state.range(1));
  auto freshSettings = [&] {
    QFile::remove(run);
    if (!QFile::copy(base, run)) std::abort();
    // A start after the machine has been idle a while (memory freed a
    // few seconds before is handed back to a virtual machine's host).
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  };
  kelvora::bench::PeerTimes t;
  for (auto _ : state) {
    t = kelvora::bench::Alternate(
        static_cast<int>(state.range(0)), 1, [&] { benchmark::DoNotOptimize(TimeChild("program", run)); },
        [&] { benchmark::DoNotOptimize(TimeChild("floor", run)); }, [&](bool) { freshSettings(); });
  }
  kelvora::bench::Report(state, "start-up with a 64 MiB last file / minimal Qt program reading it", t);
  std::printf("goal: ratio at most 1.5\n");
  std::fflush(stdout);
}

BENCHMARK(BM_StartupVsMinimalQt)
    ->Args({11, 0})
    ->Args({11, 3000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A repaint child's figures (median and longest wall, median and longest
// thread CPU, ms); aborts when it failed.
std::array<double, 4> RepaintChild(const QString& settings, bool qtPool) {
  const ChildSettings childSettings(settings);
  qputenv(kChildVar, "repaint");
  if (qtPool)
    qputenv(kQtPoolVar, "qt");
  else
    qunsetenv(kQtPoolVar);
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {});
  if (!child.waitForFinished(-1)) std::abort();
  qunsetenv(kQtPoolVar);
  const QList<QByteArray> words = child.readAllStandardOutput().split('\n').value(0).split(' ');
  if (words.size() != 5 || words[0] != "repaint") {
    std::fprintf(stderr, "repaint child failed\n");
    std::abort();
  }
  return {words[1].toDouble(), words[2].toDouble(), words[3].toDouble(), words[4].toDouble()};
}

void BM_MainWindowRepaint(benchmark::State& state) {
  const QString base = PrepareStarts();
  const QString run = gSandbox->Path() + QStringLiteral("/run.ini");
  std::array<double, 4> ours{}, qt{};
  std::optional<BusyLoad> load;
  if (state.range(0) == 1) load.emplace(CoresToLoad());  // every core
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      // Three starts each, alternately; the run with the lower median kept.
      for (const bool qtPool : {k % 2 == 0, k % 2 != 0}) {
        QFile::remove(run);
        if (!QFile::copy(base, run)) std::abort();
        const std::array<double, 4> r = RepaintChild(run, qtPool);
        std::array<double, 4>& kept = qtPool ? qt : ours;
        if (kept[0] == 0.0 || r[0] < kept[0]) kept = r;
      }
    }
  }
  state.counters["ours_wall_ms"] = ours[0];
  state.counters["ours_wall_max_ms"] = ours[1];
  state.counters["ours_cpu_ms"] = ours[2];
  state.counters["qt_pool_wall_ms"] = qt[0];
  state.counters["qt_pool_wall_max_ms"] = qt[1];
  state.counters["qt_pool_cpu_ms"] = qt[2];
  state.counters["x_wall"] = qt[0] > 0 ? ours[0] / qt[0] : 0.0;
  state.counters["load_average"] = LoadAverage();
}

BENCHMARK(BM_MainWindowRepaint)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const QByteArray child = qgetenv(kChildVar);
  if (child == "program" || child == "repaint") RunProgramChild(argc, argv, child == "repaint");
  BenchSandbox sandbox;
  gSandbox = &sandbox;
  return RunProgramBenchmarks(argc, argv);
}
