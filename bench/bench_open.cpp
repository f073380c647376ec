// Opening a data file as the engineer opens it (OpenFile: the read, the
// record's bookkeeping, the settings kept and the computations of the open
// windows; the double copy of the codes waits for its first use), timed
// beside its floors in the same loop, alternating (PeerRatio.h):
//   BM_OpenFileVsRead/64   a 64 MiB record (32 channels x 1,048,576 frames)
//                          beside a plain read() of the file, the work
//                          itself (goal: at most 2);
//   BM_OpenFileVsRead/4    the same for a 4 MiB record (65,536 frames);
//   BM_OpenFileVsData/<MiB> OpenFile beside OpenDataFile, the file read on
//                          its own; counter extra_ms is the difference of
//                          the fastest runs (goal at 4 MiB: at most 3 ms);
//   BM_OpenFileVsDataAndCopy/4 the same beside OpenDataFile and the double
//                          copy of the codes;
//   BM_OpenTwoFilesVsData/4 two different records (other rate, poles and
//                          channel types) opened in turn, as an engineer
//                          does: the event loop turns for a while before
//                          each open (not timed), so that what the windows
//                          and the settings store do meanwhile can hold an
//                          open up; beside OpenDataFile of the same files
//                          in the same rhythm; extra_ms as above (goal: at
//                          most 3 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "BenchFloor.h"
#include "BenchProgramMain.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modTables.h"

namespace {

using kelvora::bench::Alternate;
using kelvora::bench::PeerTimes;

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// What tells two records apart.
struct Layout {
  const char* tag;
  std::int32_t rate;
  std::int32_t poles;
  std::int32_t type;
};
constexpr Layout kFirst{"", 32000, 72, 1};
constexpr Layout kSecond{"b", 25000, 48, 2};

// A channel-major record of `frames` frames of 32 channels, saved once.
QString RecordFile(std::int32_t frames, const Layout& layout = kFirst) {
  const QString p = Dir().filePath(QStringLiteral("record%1%2.klv").arg(frames).arg(QLatin1String(layout.tag)));
  if (QFileInfo::exists(p)) return p;
  ReportActive = true;
  ReminderConvertFile = false;
  ModeRec = 2;
  Polus = layout.poles;
  FreqDesc = FreqDescR = layout.rate;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 65536;
  ActiveChannel = 1;
  SignalDataN = frames;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelType(c) = layout.type;
  }
  for (std::int32_t f = 1; f <= frames; ++f)
    for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(f * 31 + c);
  SignalData.MarkAllChanged();
  PathFileData = p;
  SaveDataFile();
  ReportActive = false;
  return p;
}

void Open(const QString& path) {
  ReportActive = true;
  PathFileData = path;
  if (!OpenFile()) std::abort();
  // As after the user's own Open: the event loop runs what the open left.
  QCoreApplication::processEvents();
  ReportActive = false;
}

// The engineer between two opens: the event loop turns for 300 ms.
void EngineersPause() {
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
}

int Runs(std::int32_t mib) { return mib >= 64 ? 15 : 41; }

void BM_OpenFileVsRead(benchmark::State& state) {
  const auto mib = static_cast<std::int32_t>(state.range(0));
  const QString path = RecordFile(mib * 16384);
  std::vector<char> buf(static_cast<std::size_t>(QFileInfo(path).size()));
  PeerTimes t;
  for (auto _ : state) {
    t = Alternate(
        Runs(mib), 1, [&] { Open(path); }, [&] { ReadWhole(path, buf.data(), buf.size()); }, [](bool) {});
  }
  kelvora::bench::Report(state, "OpenFile / read " + std::to_string(mib) + " MiB", t);
}

// OpenFile beside the file read alone (withCopy false) or the file read and
// the double copy of the codes (true).
void OpenFileVsData(benchmark::State& state, bool withCopy) {
  const auto mib = static_cast<std::int32_t>(state.range(0));
  const QString path = RecordFile(mib * 16384);
  PeerTimes t;
  for (auto _ : state) {
    t = Alternate(
        Runs(mib), 1, [&] { Open(path); },
        [&] {
          ReportActive = true;
          PathFileData = path;
          if (!OpenDataFile()) std::abort();
          if (withCopy) ConvertSignalToDouble();
          ReportActive = false;
        },
        [](bool) {});
  }
  const std::string peer = withCopy ? "(OpenDataFile + double copy)" : "OpenDataFile";
  kelvora::bench::Report(state, "OpenFile / " + peer + " " + std::to_string(mib) + " MiB", t);
  const double extra = kelvora::bench::Minimum(t.ours) - kelvora::bench::Minimum(t.peer);
  const double extraMedian = kelvora::bench::Median(t.ours) - kelvora::bench::Median(t.peer);
  state.counters["extra_ms"] = extra * 1e3;
  state.counters["extra_median_ms"] = extraMedian * 1e3;
  std::printf("OpenFile - %s %d MiB: min %.2f ms median %.2f ms\n", peer.c_str(), mib, extra * 1e3,
              extraMedian * 1e3);
  std::fflush(stdout);
}

void BM_OpenFileVsData(benchmark::State& state) { OpenFileVsData(state, false); }
void BM_OpenFileVsDataAndCopy(benchmark::State& state) { OpenFileVsData(state, true); }

// Two records in turn: OpenFile beside OpenDataFile, each going from one
// record to the other.
void BM_OpenTwoFilesVsData(benchmark::State& state) {
  const auto mib = static_cast<std::int32_t>(state.range(0));
  const QString paths[2] = {RecordFile(mib * 16384, kFirst), RecordFile(mib * 16384, kSecond)};
  int ours = 0;
  int peer = 0;
  PeerTimes t;
  for (auto _ : state) {
    t = Alternate(
        Runs(mib), 1, [&] { Open(paths[ours++ % 2]); },
        [&] {
          ReportActive = true;
          PathFileData = paths[peer++ % 2];
          if (!OpenDataFile()) std::abort();
          ReportActive = false;
        },
        [](bool) { EngineersPause(); });
  }
  kelvora::bench::Report(state, "OpenFile / OpenDataFile, two records " + std::to_string(mib) + " MiB", t);
  const double extra = kelvora::bench::Minimum(t.ours) - kelvora::bench::Minimum(t.peer);
  const double extraMedian = kelvora::bench::Median(t.ours) - kelvora::bench::Median(t.peer);
  state.counters["extra_ms"] = extra * 1e3;
  state.counters["extra_median_ms"] = extraMedian * 1e3;
  std::printf("OpenFile - OpenDataFile, two records %d MiB: min %.2f ms median %.2f ms\n", mib, extra * 1e3,
              extraMedian * 1e3);
  std::fflush(stdout);
}

BENCHMARK(BM_OpenFileVsRead)->Arg(64)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFileVsData)->Arg(64)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFileVsDataAndCopy)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTwoFilesVsData)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  return RunProgramBenchmarks(argc, argv);
}
