// Reports: the folder protocol over 100 data files of 32 channels x 65,536
// frames (a phase marker and 31 vibration channels with four probe
// frequencies each), timed beside what it cannot avoid, in the same run
// and in alternating order:
//   open      each file opened as the user opens it (OpenFile);
//   open+acc  the same plus AccountChannelParameters of every channel.
//   floor     outside the program: each file read with read(), its codes
//             put into frames and the library called directly for the
//             phase marks and every channel's spectrum, volume field and
//             probe values.
// Counters: x_open = protocol / open, x_open_acc = protocol / (open+acc)
// (the goal is at most 1.25: the workbook costs little beside the
// computations); ratio_min / ratio_median = protocol / floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchProgramMain.h"
#include "BenchSandbox.h"
#include "Kelvora.h"
#include "PeerRatio.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "model/modGlobal.h"
#include "model/modGlobalReports.h"
#include "model/modLanguage.h"
#include "model/modTables.h"
#include "reports/ReportGuard.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"
#include "reports/modReportValues.h"
#include "reports/modWorkbook.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 100;
constexpr std::int32_t kFrames = 65536;
constexpr int kPeriod = 512;  // frames per revolution

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// The record in memory (its channel table as it stands) with `frames`
// frames of the test signal: a phase marker on channel 1, on the others a
// wave of one revolution and a faster one; saved as `name(0)` and copied to
// `name(1)` .. `name(count - 1)`.
QStringList SavedFiles(std::int32_t frames, int count, const std::function<QString(int)>& name) {
  for (std::int32_t f = 1; f <= frames; ++f) {
    SignalData(1, f) = (f - 1) % kPeriod < 8 ? 4000 : 0;
    for (int c = 2; c <= 32; ++c)
      SignalData(c, f) = static_cast<std::int16_t>(
          std::lround(300 * std::sin(2 * M_PI * (f - 1) / kPeriod + c) + 50 * std::sin(0.3 * f)));
  }
  SignalData.MarkAllChanged();
  PathFileData = name(0);
  SaveDataFile();
  QStringList out{name(0)};
  for (int i = 1; i < count; ++i) {
    QFile::copy(out.front(), name(i));
    out << name(i);
  }
  return out;
}

QStringList Files() {
  static const QStringList files = [] {
    ReportActive = true;
    ReminderConvertFile = false;
    ModeRec = 2;
    FreqDesc = FreqDescR = 10000;
    FreqRotorN = 1000;
    Polus = 36;
    ActiveChannel = 2;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
    Mode = QStringLiteral("Холостой ход");
    SignalDataN = kFrames;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 1;
      ChannelActive(c) = 1;
      ChannelType(c) = c == 1 ? 3 : 1;
      ChannelKu(c) = 1.25f;
      ChannelPlace(c) = QStringLiteral("ВГП");
      ChannelDirect(c) = QString::number(c);
      for (int k = 1; k <= 64; ++k) ChannelProbeFreq(k, c) = k <= 4 ? 20.0f * k : -1.0f;
      for (int k = 1; k <= 4; ++k) ChannelFilter(k, c) = -1.0f;
    }
    const QStringList out = SavedFiles(kFrames, kFiles, [](int i) {
      return Dir().filePath(QStringLiteral("r%1.klv").arg(i, 3, 10, QLatin1Char('0')));
    });
    ReportActive = false;
    return out;
  }();
  return files;
}

double OpenAll(bool account) {
  ReportActive = true;
  const auto t0 = Clock::now();
  for (const QString& f : Files()) {
    PathFileData = f;
    OpenFile();
    // As after the user's own Open: the event loop runs what the open left
    // pending.
    QCoreApplication::processEvents();
    if (account)
      for (int c = 1; c <= 32; ++c)
        if (ChannelOn(c) != 0) AccountChannelParameters(c);
  }
  ReportActive = false;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The outside floor: each file read with read(), its channel-major codes
// put into frames, and the library called directly for what the protocol
// needs of a file: the phase marks, then per channel the spectrum over the
// mark window, the volume field and the probe values. The channel table and
// rates are those the program read from the files (taken once, outside the
// timing); nothing else of the program runs.
class OutsideFloor {
 public:
  OutsideFloor() {
    PathFileData = Files().front();
    OpenFile();
    for (int c = 1; c <= 32; ++c) {
      on_[static_cast<std::size_t>(c - 1)] = ChannelOn(c);
      types_[static_cast<std::size_t>(c - 1)] = ChannelType(c);
      ku_[static_cast<std::size_t>(c - 1)] = ChannelKu(c);
      gains_[static_cast<std::size_t>(c - 1)] = ChannelVolume(c);
    }
    std::copy(ChannelProbeFreq.data(), ChannelProbeFreq.data() + probeFreq_.size(), probeFreq_.begin());
    rate_ = FreqDesc;
    rpm_ = FreqRotorN;
    harmonic_ = FreqOneGarmonic;
    fftSize_ = BlockSizeFFT;
    removeMean_ = StatusFilterConst ? 1 : 0;
    autoLevel_ = OtmetchickAuto;
    deadZone_ = OtmetchickDrebezg;
    minSwing_ = OtmetchickNoise;
    // The floor reads the codes where the program put them.
    OneFile(Files().front());
    for (const std::int32_t f : {1, 1000, kFrames})
      for (const int c : {1, 5, 32})
        if (signal_[static_cast<std::size_t>(f - 1) * 32 + static_cast<std::size_t>(c - 1)] !=
            SignalData(c, f))
          std::fprintf(stderr, "outside floor: codes differ at channel %d frame %d\n", c, f);
  }

  double Run() {
    const auto t0 = Clock::now();
    for (const QString& f : Files()) OneFile(f);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

 private:
  void OneFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    file_.resize(size);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t r = ::pread(fd, file_.data() + done, size - done, static_cast<off_t>(done));
      if (r <= 0) break;
      done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    // The codes, channel after channel, end the file.
    const std::uint8_t* codes = file_.data() + size - std::size_t{32} * kFrames * 2;
    for (std::size_t c = 0; c < 32; ++c)
      for (std::size_t f = 0; f < static_cast<std::size_t>(kFrames); ++f) {
        const std::uint8_t* b = codes + (c * kFrames + f) * 2;
        signal_[f * 32 + c] = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
      }
    std::int32_t count = 0, firstPercent = 0, lastPercent = 0, level = 0, polarity = 0;
    double firstRpm = 0, lastRpm = 0;
    Otmetchick(signal_.data(), kFrames, on_.data(), types_.data(), &count, marks_.data(), speeds_.data(),
               rate_, rpm_, &firstRpm, &lastRpm, &firstPercent, &lastPercent, autoLevel_, &level, &polarity,
               1, kFrames, 0, 0, deadZone_, minSwing_, kFrames);
    for (std::int32_t c = 1; c <= 32; ++c) {
      double step = 0;
      std::int32_t lines = 0, maximum = 0, revolutions = -1;
      AccountSpectrFull(workRe_.data(), workIm_.data(), re_.data(), im_.data(), amplitude_.data(), 0, 0, 1,
                        kFrames, DataNGlobal, kFrames, signal_.data(), c, zero_.data(), types_.data(),
                        removeMean_, fftSize_, &step, rate_, &lines, &maximum, ku_.data(), count,
                        marks_.data(), 1, &revolutions);
      AccountVolumeField(c, ku_.data(), gains_.data(), types_.data(), 1, kFrames, 0, 0, signal_.data(),
                         fieldMax_.data(), fieldMean_.data(), &deviation_, kFrames, workRe_.data(),
                         workIm_.data(), re_.data(), im_.data(), step, lines, rpm_, fftSize_, count,
                         marks_.data(), list_.data());
      AccountProbe(c, kFrames / 2, probeAmp_.data(), probePhase_.data(), probeFreq_.data(), found_.data(),
                   types_.data(), gains_.data(), harmonic_, step, amplitude_.data(), re_.data(), im_.data(),
                   revolutions);
    }
    benchmark::DoNotOptimize(list_.data());
  }

  std::vector<std::uint8_t> file_;
  std::vector<std::int16_t> signal_ = std::vector<std::int16_t>(static_cast<std::size_t>(DataNGlobal) * 32);
  std::vector<double> workRe_ = std::vector<double>(DataNGlobal), workIm_ = std::vector<double>(DataNGlobal);
  std::vector<double> re_ = std::vector<double>(DataNGlobal), im_ = std::vector<double>(DataNGlobal);
  std::vector<double> amplitude_ = std::vector<double>(DataNGlobal / 2);
  std::array<std::int32_t, 32> on_{}, types_{}, gains_{};
  std::array<std::int32_t, 33> zero_{};
  std::array<float, 32> ku_{};
  std::array<float, 64 * 32> probeFreq_{}, found_{};
  std::array<float, 65> probeAmp_{};
  std::array<std::int32_t, 65> probePhase_{};
  std::array<std::int32_t, 10001> marks_{};
  std::array<double, 10001> speeds_{};
  std::array<std::int32_t, 4> fieldMax_{}, fieldMean_{};
  std::array<double, 1002> list_{};
  double deviation_ = 0;
  std::int32_t rate_ = 0, fftSize_ = 0, autoLevel_ = 0, deadZone_ = 0, minSwing_ = 0;
  std::uint8_t removeMean_ = 0;
  double rpm_ = 0, harmonic_ = 0;
};

double Protocol() {
  PathFileData = Files().front();
  dialogs::Script::Clear();
  dialogs::Script::Push(vbOK);  // make the protocol
  dialogs::Script::Push(vbOK);  // in this folder
  if (QFile::exists(Dir().filePath(QStringLiteral("Report.xlsx")))) dialogs::Script::Push(vbYes);  // replace
  dialogs::Script::Push(vbCancel);  // do not open it
  const auto t0 = Clock::now();
  mnuReportProtokol_Click();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_FolderProtocol(benchmark::State& state) {
  Files();
  ReportActive = true;
  static OutsideFloor outside;
  ReportActive = false;
  std::vector<double> protocol, open, openAcc, floor;
  int round = 0;
  for (auto _ : state) {
    // Alternating order, so that a change of the machine's load falls on all.
    if (round++ % 2 == 0) {
      protocol.push_back(Protocol());
      open.push_back(OpenAll(false));
      openAcc.push_back(OpenAll(true));
      floor.push_back(outside.Run());
    } else {
      floor.push_back(outside.Run());
      openAcc.push_back(OpenAll(true));
      open.push_back(OpenAll(false));
      protocol.push_back(Protocol());
    }
    state.SetIterationTime(protocol.back());
  }
  kelvora::bench::PeerTimes t{protocol, floor};
  kelvora::bench::Report(state, "Folder protocol / outside floor (read + library)", t);
  state.counters["floor_s"] = Median(floor);
  state.counters["protocol_s"] = Median(protocol);
  state.counters["open_s"] = Median(open);
  state.counters["open_acc_s"] = Median(openAcc);
  state.counters["x_open"] = Median(protocol) / Median(open);
  state.counters["x_open_acc"] = Median(protocol) / Median(openAcc);
}

BENCHMARK(BM_FolderProtocol)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

// The three reports over files of 32 channels x 1,048,576 frames: the
// longest stretch in which the event loop did not turn (the largest gap
// between the ticks of a 10 ms timer while the report runs: the longest a
// repaint or the wait window's Cancel waited; goal: 100 ms) and the most
// CPU time of the interface thread between two ticks (goal: under 50 ms).
constexpr int kLargeFiles = 3;
constexpr double kHandlerGoalMs = 100;
// The interface thread's own CPU time between two turns of the loop.
constexpr double kHandlerCpuGoalMs = 50;

QTemporaryDir& LargeDir() {
  static QTemporaryDir dir;
  return dir;
}

// The large files, written once: the same channels as the small ones.
QStringList LargeFiles() {
  static const QStringList files = [] {
    Files();  // the channel table and rates of the small files
    ReportActive = true;
    SignalDataN = DataNGlobal;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
    const QStringList out = SavedFiles(DataNGlobal, kLargeFiles, [](int i) {
      return LargeDir().filePath(QStringLiteral("l%1.klv").arg(i));
    });
    ReportActive = false;
    return out;
  }();
  return files;
}

// The interface thread's own CPU time so far, ms: a busy machine's waits
// for a core do not count.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The longest stretch without a turn of the event loop: its wall time and,
// apart, the most CPU time the interface thread spent between two turns.
struct Stretch {
  double wallMs = 0;
  double cpuMs = 0;
};

// Runs `report` with a 10 ms timer ticking; the largest gap between its
// ticks, in wall time and in the thread's CPU time.
Stretch LongestStretch(const std::function<void()>& report) {
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  qint64 last = -1, largest = 0;
  double lastCpu = 0, largestCpu = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double cpu = ThreadCpuMs();
    if (last >= 0) {
      largest = std::max(largest, now - last);
      largestCpu = std::max(largestCpu, cpu - lastCpu);
    }
    last = now;
    lastCpu = cpu;
  });
  clock.start();
  probe.start(10);
  report();
  if (last >= 0) {
    largest = std::max(largest, clock.nsecsElapsed() - last);
    largestCpu = std::max(largestCpu, ThreadCpuMs() - lastCpu);
  }
  return {largest / 1e6, largestCpu};
}

void RunLargeReport(int which) {
  PathFileData = LargeFiles().front();
  const QString folder = LargeDir().path();
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  switch (which) {
    case 0:  // the folder protocol
      dialogs::Script::Push(vbOK);
      dialogs::Script::Push(vbOK);
      if (QFile::exists(LargeDir().filePath(QStringLiteral("Report.xlsx")))) dialogs::Script::Push(vbYes);
      dialogs::Script::Push(vbCancel);
      mnuReportProtokol_Click();
      break;
    case 1: {  // the wizard's run, every channel with all its parameters
      const ReportGuard guard;
      ReportPath = folder;
      ReportFilesN = kLargeFiles;
      for (int i = 0; i < kLargeFiles; ++i) ReportFiles(i) = QFileInfo(LargeFiles()[i]).fileName();
      ReportChannelsN = 32;
      for (int j = 0; j < 32; ++j) {
        ReportChannels(j) = ChannelEntry(j + 1);
        const QStringList names = ReportParameterNames(ChannelType(j + 1));
        for (int k = 0; k <= ReportParameters.UBound2(); ++k)
          ReportParameters(j, k) = k < names.size() ? names[k] : QString();
      }
      if (QFile::exists(folder + QStringLiteral("/Report.xlsx"))) dialogs::Script::Push(vbYes);
      dialogs::Script::Push(vbCancel);
      GenerateWizardProtocol();
      break;
    }
    default: {  // the template: a workbook without tags, so every channel is computed and nothing written
      static const QString blank = [] {
        const QString path = Dir().filePath(QStringLiteral("blank.xlsx"));
        workbook::NewWorkbook book;
        QString error;
        book.Set(1, 1, workbook::CellValue::Text(QStringLiteral("-")));
        book.SaveAs(path, error);
        return path;
      }();
      dialogs::Script::PushText(blank);
      dialogs::Script::Push(vbOK);
      mnuReportPattern_Click();
      for (const QString& f : QDir(folder).entryList({QStringLiteral("blank *.xlsx")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(f));
      break;
    }
  }
}

void BM_ReportLongestHandler(benchmark::State& state) {
  static const char* const kNames[] = {"folder protocol", "wizard", "template"};
  const int which = static_cast<int>(state.range(0));
  LargeFiles();
  std::vector<double> stretches, cpu;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const Stretch s = LongestStretch([which] { RunLargeReport(which); });
    stretches.push_back(s.wallMs);
    cpu.push_back(s.cpuMs);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  for (const dialogs::Shown& shown : dialogs::Script::ShownDialogs())
    if (shown.icon() == vbCritical) state.SkipWithError(qPrintable(shown.text));
  const double longest = *std::max_element(stretches.begin(), stretches.end());
  const double longestCpu = *std::max_element(cpu.begin(), cpu.end());
  state.counters["longest_ms"] = longest;
  state.counters["goal_ms"] = kHandlerGoalMs;
  state.counters["longest_cpu_ms"] = longestCpu;
  state.counters["cpu_goal_ms"] = kHandlerCpuGoalMs;
  std::printf(
      "%s over %d files of 32 x %d frames: the event loop still for at most %.0f ms (goal <= %.0f)%s; "
      "the interface thread's own work between two turns at most %.0f ms of its CPU time (goal < %.0f)%s\n",
      kNames[which], kLargeFiles, DataNGlobal, longest, kHandlerGoalMs,
      longest <= kHandlerGoalMs ? "" : "  ** over the goal **", longestCpu, kHandlerCpuGoalMs,
      longestCpu < kHandlerCpuGoalMs ? "" : "  ** over the goal **");
  std::fflush(stdout);
}

BENCHMARK(BM_ReportLongestHandler)
    ->ArgName("report")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  return RunProgramBenchmarks(argc, argv);
}
