// The two legacy imports of a 64 MiB file (ЗЕНТ-16: 16 channels of 4,194,304
// samples, thinned to 32,768 frames; ДОРВИ-8: seven channel records, the
// rest of the file behind its trailer) beside a plain read of the same bytes
// from the page cache. The counter x_floor is the ratio (the goal: at most
// 2).
//
// BM_ImportWave/<MiB>: the WAVE import of a 16-bit file, 4 MiB of stereo and
// 64 MiB of 32 channels (1,048,576 frames each), beside a plain
// read-and-convert loop of the same file (read() of the whole file, then
// every sample into the record's frame layout; with 32 channels the file's
// frame is the record's frame, and that is one copy), interleaved
// (PeerRatio.h; the goal: at most 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFloor.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "datafiles/modFileDOR.h"
#include "datafiles/modFileWave.h"
#include "datafiles/modFileZEN.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "model/waveFormat.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kFileBytes = 64 * 1024 * 1024;

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutF(std::vector<std::uint8_t>& b, std::size_t at, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  Put(b, at, u, 4);
}

QString WriteFile(const char* name, const std::vector<std::uint8_t>& b) {
  const QString path = Dir().filePath(QString::fromLatin1(name));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
  return path;
}

// 16 channel blocks of n samples fill 64 MiB with the header.
QString ZenFile() {
  static const QString path = [] {
    constexpr int kBlocks = 16;
    const std::int64_t n = (kFileBytes - 1416) / kBlocks - 669;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(1416 + kBlocks * (669 + n)), 0);
    Put(b, 262, 24, 2);        // poles
    PutF(b, 264, 250.0f);      // rpm
    Put(b, 292, 4, 2);         // revolutions
    PutF(b, 316, 4.1666665f);  // revolutions a second
    b[322] = kBlocks;
    Put(b, 324, static_cast<std::uint32_t>(n), 4);
    for (int k = 0; k < 100; ++k)
      Put(b, 584 + 4 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(k * 80000 + 10), 4);
    for (int blk = 0; blk < kBlocks; ++blk) {
      const std::size_t at = static_cast<std::size_t>(1416 + blk * (669 + n));
      b[at] = static_cast<std::uint8_t>(blk + 1);
      b[at + 83] = 5;
      PutF(b, at + 84, 2.0f);
      PutF(b, at + 108, 1.25f);
      for (std::int64_t j = 0; j < n; ++j)
        b[at + 668 + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j * 13 + blk);
    }
    return WriteFile("bench.zen", b);
  }();
  return path;
}

// Seven channel records and the trailer, then filler up to 64 MiB.
QString DorFile() {
  static const QString path = [] {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kFileBytes), 0x5A);
    std::fill(b.begin(), b.begin() + 556 + 7 * 1885 + 116, 0);
    PutF(b, 10, 0.25f);
    PutF(b, 46, 150.0f);
    for (int c = 0; c < 7; ++c) {
      const std::size_t at = 556 + static_cast<std::size_t>(c) * 1885;
      b[at] = static_cast<std::uint8_t>(c + 1);
      Put(b, at + 1, 2004, 2);
      b[at + 3] = 15;
      b[at + 5] = 3;
      for (int j = 0; j < 1024; ++j)
        b[at + 341 + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j + c);
      PutF(b, at + 1877, 2.0f);
    }
    const std::size_t tr = 556 + 7 * 1885;
    for (int c = 0; c < 7; ++c) {
      b[tr + 81 + static_cast<std::size_t>(c)] = 5;
      PutF(b, tr + 88 + 4 * static_cast<std::size_t>(c), 10.0f);
    }
    return WriteFile("bench.dor", b);
  }();
  return path;
}

void RunImport(benchmark::State& state, const QString& path, bool (*import)()) {
  const double floor = ReadFloor(path, 0, QFileInfo(path).size(), 5);
  double total = 0;
  for (auto _ : state) {
    PathFileData = path;
    const auto t0 = Clock::now();
    if (!import()) state.SkipWithError("import refused");
    total += Seconds(t0, Clock::now());
  }
  state.counters["x_floor"] = total / static_cast<double>(state.iterations()) / floor;
  state.counters["floor_ms"] = floor * 1e3;
  state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_ImportZen64MiB(benchmark::State& state) { RunImport(state, ZenFile(), ImportFileZen); }
void BM_ImportDor64MiB(benchmark::State& state) { RunImport(state, DorFile(), ImportFileDor); }

// A 16-bit WAVE file of 1,048,576 frames of `channels` channels.
QString WaveFile(int channels) {
  const QString name = QStringLiteral("bench%1.wav").arg(channels);
  const QString path = Dir().filePath(name);
  if (QFileInfo::exists(path)) return path;
  constexpr std::int32_t kWaveFrames = 1 << 20;
  const auto dataBytes = static_cast<std::int32_t>(std::int64_t{kWaveFrames} * channels * 2);
  std::vector<std::uint8_t> b = kelvora::wave::MakeHeader(channels, 25000, dataBytes);
  const std::size_t at = b.size();
  b.resize(at + static_cast<std::size_t>(dataBytes));
  for (std::size_t i = 0; i < static_cast<std::size_t>(dataBytes) / 2; ++i)
    Put(b, at + 2 * i, static_cast<std::uint32_t>(i * 7 + i / 5), 2);
  return WriteFile(name.toLatin1().constData(), b);
}

// The floor: the file read whole, then its samples into the frame layout;
// where the file's frame is the record's frame (32 channels of 16-bit
// little-endian codes) that is one copy.
void ReadAndConvert(const QString& path, int channels, std::vector<std::uint8_t>& buf) {
  ReadWhole(path, buf.data(), buf.size());
  const std::uint8_t* p = buf.data() + 44;
  const std::int32_t frames = static_cast<std::int32_t>((buf.size() - 44) / (2 * channels));
  std::int16_t* out = SignalData.data();
  if (channels == 32) {
    std::memcpy(out, p, static_cast<std::size_t>(frames) * 32 * 2);
    benchmark::DoNotOptimize(SignalData.data());
    return;
  }
  for (std::int32_t f = 0; f < frames; ++f, out += 32)
    for (int k = 0; k < channels; ++k, p += 2)
      out[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  benchmark::DoNotOptimize(SignalData.data());
}

void BM_ImportWave(benchmark::State& state) {
  const int channels = state.range(0) == 64 ? 32 : 2;
  const QString path = WaveFile(channels);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(QFileInfo(path).size()));
  kelvora::bench::PeerTimes t;
  for (auto _ : state) {
    t = kelvora::bench::Alternate(
        channels == 32 ? 11 : 31, 1,
        [&] {
          PathFileData = path;
          if (!ImportWave()) state.SkipWithError("import refused");
        },
        [&] { ReadAndConvert(path, channels, buf); }, [](bool) {});
  }
  kelvora::bench::Report(state,
                         "ImportWave / read and convert " + std::to_string(state.range(0)) + " MiB, " +
                             std::to_string(channels) + " channels",
                         t);
}

BENCHMARK(BM_ImportWave)->Arg(4)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportZen64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportDor64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The imports write settings (ViewScan): into a temporary folder.
  BenchSandbox sandbox;
  QCoreApplication app(argc, argv);
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  InitTables();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
