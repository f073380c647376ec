// Data files: open and save of a full channel-major record (32 channels x
// 1,048,576 frames, 64 MiB of samples) and a 1,048,576-frame block read of
// a continuous record, each beside the plain read or write of the same
// bytes (the bandwidth floor). The counter x_floor is the ratio. The open is
// timed both as the file read (OpenDataFile) and as the engineer's open
// (OpenFile), each interleaved with a plain read() (PeerRatio.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <vector>

#include "BenchFloor.h"
#include "BenchProgramMain.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "BlockReader.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modTables.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// A full record in memory, saved once as the file the open benchmark reads.
QString RecordFile() {
  static const QString path = [] {
    ReportActive = true;
    ReminderConvertFile = false;
    ModeRec = 2;
    Polus = 72;
    FreqDesc = 32000;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
    ActiveChannel = 1;
    SignalDataN = DataNGlobal;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 1;
      ChannelType(c) = 1;
    }
    for (std::int32_t f = 1; f <= DataNGlobal; ++f)
      for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(f * 31 + c);
    const QString p = Dir().filePath("record.klv");
    PathFileData = p;
    SaveDataFile();
    return p;
  }();
  return path;
}

// Plain write (and flush to the disk, as saving does) of the same bytes.
double WriteFloor(std::int64_t bytes) {
  std::vector<char> buf(static_cast<std::size_t>(bytes), 1);
  const QByteArray path = QFile::encodeName(Dir().filePath("floor.bin"));
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, buf.data(), buf.size()));
    ::fsync(fd);
    ::close(fd);
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void Report(benchmark::State& state, double total, double floor) {
  state.counters["x_floor"] = total / static_cast<double>(state.iterations()) / floor;
  state.counters["floor_ms"] = floor * 1e3;
}

void BM_OpenChannelMajor(benchmark::State& state) {
  const QString path = RecordFile();
  const std::int64_t bytes = QFileInfo(path).size();
  std::vector<char> buf(static_cast<std::size_t>(bytes));
  // The file read (OpenDataFile) and the engineer's open (OpenFile: the
  // read, the double copy, the settings kept, the open windows' sums), each
  // beside a plain read() of the file, interleaved; enough runs for a
  // stable median.
  auto plainRead = [&] { ReadWhole(path, buf.data(), buf.size()); };
  kelvora::bench::PeerTimes data, open;
  for (auto _ : state) {
    data = kelvora::bench::Alternate(
        15, 1,
        [&] {
          PathFileData = path;
          if (!OpenDataFile()) state.SkipWithError("open failed");
        },
        plainRead, [](bool) {});
    open = kelvora::bench::Alternate(
        15, 1,
        [&] {
          PathFileData = path;
          if (!OpenFile()) state.SkipWithError("open failed");
          QCoreApplication::processEvents();
        },
        plainRead, [](bool) {});
  }
  kelvora::bench::Report(state, "OpenDataFile 64 MiB / read()", data);
  kelvora::bench::Report(state, "OpenFile 64 MiB / read()", open);
  state.counters["x_floor"] = kelvora::bench::Minimum(data.ours) / kelvora::bench::Minimum(data.peer);
  state.counters["x_floor_openfile"] =
      kelvora::bench::Minimum(open.ours) / kelvora::bench::Minimum(open.peer);
  state.SetBytesProcessed(bytes);
}

void BM_SaveChannelMajor(benchmark::State& state) {
  const QString path = RecordFile();
  const double floor = WriteFloor(QFileInfo(path).size());
  double total = 0;
  for (auto _ : state) {
    PathFileData = Dir().filePath("saved.klv");
    ModeRec = 2;
    const auto t0 = Clock::now();
    if (!SaveDataFile()) state.SkipWithError("save failed");
    total += Seconds(t0, Clock::now());
  }
  Report(state, total, floor);
  state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_ReadSolidBlock(benchmark::State& state) {
  // A continuous record of 32 channels and 1,048,576 frames behind a
  // 23,100-byte header (the samples are whatever the record file holds).
  const QString path = RecordFile();
  const std::int64_t bytes = std::int64_t{DataNGlobal} * 32 * 2;
  const double floor = ReadFloor(path, 23100, bytes);
  std::vector<std::int32_t> on(32, 1);
  const QByteArray name = QFile::encodeName(path);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (ReadSolidBlock(DataNGlobal, 32, 23100, 1, name.constData(), 0, on.data(), SignalData.data(), 1) != 0)
      state.SkipWithError("read failed");
    total += Seconds(t0, Clock::now());
  }
  Report(state, total, floor);
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_OpenChannelMajor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveChannelMajor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSolidBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Saving logs "Save file" lines and the program keeps settings: both go
  // to a temporary folder, never to the user's log and settings.
  BenchSandbox sandbox;
  return RunProgramBenchmarks(argc, argv);
}
