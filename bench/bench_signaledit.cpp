// "Копировать значения" on a full record (1,048,576 frames) of 1 and of 32
// channels: the text built block by block as the command builds it (with
// the event loop let through between blocks), beside a plain loop that
// formats the same doubles with 15 significant digits and appends them,
// tab- and line-separated, to a byte string (the peer). Goal: ratio at most 2.
//
// Two coefficients: 8 (values of few digits, as 1.25 / 8 per code gives)
// and 0.3 (as a float, so that nearly every value takes 15 digits).
//
// BM_CopyValues/<channels>/<coefficient × 10>.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <charconv>
#include <cmath>
#include <string>

#include "model/base/QtPoolThreads.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "model/modGlobal.h"
#include "signalview/modSignalEditCopy.h"

namespace {

void MakeRecord(int channels, float ku) {
  SignalDataN = DataNGlobal;
  Imposition = channels > 1;
  ActiveChannel = 1;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelActive(c) = c <= channels ? 1 : 0;
    ChannelKu(c) = ku;
    ChannelZeroCode(c) = 3;
  }
  for (std::int32_t f = 1; f <= DataNGlobal; ++f)
    for (int c = 1; c <= 32; ++c)
      SignalData(c, f) = static_cast<std::int16_t>(
          std::lround(12000 * std::sin(2 * M_PI * f / (300.0 + 7 * c)) + 300 * std::sin(f * 0.731 * c)));
}

// The peer: the same values, formatted and appended in the plainest way.
std::string PlainLoop(const std::vector<std::int32_t>& channels) {
  std::string s;
  char buf[64];
  for (std::int32_t f = 1; f <= SignalDataN; ++f) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const int c = channels[i];
      if (i > 0) s += '\t';
      const double v = ((SignalData(c, f) - ChannelZeroCode(c)) * 1.25) / ChannelKu(c);
      const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
      s.append(buf, r.ptr);
    }
    s += "\r\n";
  }
  return s;
}

QString Ours() {
  SignalValuesText text;
  for (std::int32_t b = 1; b <= text.BlockCount(); ++b) {
    text.AppendBlock(b);
    QCoreApplication::processEvents();
  }
  return text.Take();
}

void BM_CopyValues(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const float ku = static_cast<float>(state.range(1)) / 10.0f;
  MakeRecord(channels, ku);
  const std::vector<std::int32_t> list = CopiedChannels();
  qsizetype oursChars = 0;
  std::size_t peerBytes = 0;
  for (auto _ : state) {
    const kelvora::bench::PeerTimes t = kelvora::bench::Alternate(
        channels > 1 ? 3 : 7, 1,
        [&] {
          const QString s = Ours();
          oursChars = s.size();
          benchmark::DoNotOptimize(s.constData());
        },
        [&] {
          const std::string s = PlainLoop(list);
          peerBytes = s.size();
          benchmark::DoNotOptimize(s.data());
        },
        [](bool) {});
    kelvora::bench::Report(state,
                           "copy of values, " + std::to_string(channels) + " channel(s), coefficient " +
                               std::to_string(ku).substr(0, 3),
                           t);
  }
  state.counters["text_mchars"] = static_cast<double>(oursChars) / 1e6;
  state.counters["peer_mbytes"] = static_cast<double>(peerBytes) / 1e6;
}

BENCHMARK(BM_CopyValues)
    ->Args({1, 80})
    ->Args({1, 3})
    ->Args({32, 80})
    ->Args({32, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KeepQtPoolToOneThread();  // as the program does
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
