// The spectrum window's cost on a 2^20-frame record: the active channel's
// spectrum as the refresh step computes it (AccountSpectrChannel), then
// the window's drawing (BuildSpectrScene and PaintSpectr into a 1200 × 600
// picture), beside FFTW's real transform of 2^20 points in the same run
// (plan made with FFTW_ESTIMATE before the timing).
//
// Counters: spectrum_ms, draw_ms, view_ms (their sum), fftw_ms, and
// ratio_vs_fftw = view_ms / fftw_ms (best of the iterations each). The ratio
// is printed as a line at the end too. Without FFTW the ratio is 0.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSandbox.h"
#include "core/modAccount.h"
#include "core/modCommands.h"
#include "core/modGlobal.h"
#include "core/modTables.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/SpectrScene.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kFrames = 1 << 20;
constexpr int kWidth = 1200, kHeight = 600;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double g_ratio = 0;

// Channel 1, vibration displacement at 6250 Hz: 16 Hz and 100 Hz with a
// little noise, the whole record in view, one FFT block over all of it.
void MakeRecord() {
  InitTables();
  SignalDataN = kFrames;
  FreqDesc = FreqDescR = 6250;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
  ViewBegin = 1;
  ViewEnd = kFrames;
  SelectBegin = SelectEnd = 0;
  StatusFilterConst = true;
  OtmetchickCount = 0;
  FreqOneGarmonic = 16.0;
  ScaleSpectr = 3;
  SpectrViewType = 1;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = c == 1 ? 1 : 0;
    ChannelType(c) = 1;
    ChannelKu(c) = 1.0f;
    ChannelColor(c) = 255;
    ChannelLineWidthSpectr(c) = 1;
  }
  ActiveChannel = 1;
  std::uint32_t noise = 1;
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    const double t = (f - 1) / 6250.0;
    noise = noise * 1664525u + 1013904223u;
    SignalData(1, f) = static_cast<std::int16_t>(std::lround(400 * std::sin(2 * M_PI * 16 * t) +
                                                             50 * std::sin(2 * M_PI * 100 * t) +
                                                             static_cast<int>(noise >> 28) - 8));
  }
  SignalData.MarkAllChanged();
  ViewSpectrLoaded = true;  // the refresh step computes the spectrum for the open window
  SetRadio(mnuSpectrGarmonicaN, 10);
}

void BM_SpectrumView(benchmark::State& state) {
  MakeRecord();
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  double bestSpectrum = 1e9, bestDraw = 1e9, bestFftw = 1e9;
#if defined(KELVORA_HAVE_FFTW)
  std::vector<double> in(kFrames);
  for (std::int32_t f = 1; f <= kFrames; ++f) in[static_cast<std::size_t>(f - 1)] = SignalData(1, f);
  auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (kFrames / 2 + 1)));
  std::vector<double> work(in);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kFrames, work.data(), out, FFTW_ESTIMATE);
  std::copy(in.begin(), in.end(), work.begin());
  fftw_execute(plan);  // warm
#endif
  AccountSpectrChannel(ActiveChannel);  // warm the library's buffers
  for (auto _ : state) {
    const auto t0 = Clock::now();
    AccountSpectrChannel(ActiveChannel);
    const auto t1 = Clock::now();
    picture.fill(Qt::white);
    const SpectrScene scene = BuildSpectrScene(kWidth, kHeight);
    {
      QPainter p(&picture);
      PaintSpectr(p, scene);
    }
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(picture.constBits());
    state.PauseTiming();
    bestSpectrum = std::min(bestSpectrum, Seconds(t0, t1));
    bestDraw = std::min(bestDraw, Seconds(t1, t2));
#if defined(KELVORA_HAVE_FFTW)
    std::copy(in.begin(), in.end(), work.begin());
    const auto f0 = Clock::now();
    fftw_execute(plan);
    bestFftw = std::min(bestFftw, Seconds(f0, Clock::now()));
    benchmark::DoNotOptimize(out);
#endif
    state.ResumeTiming();
  }
#if defined(KELVORA_HAVE_FFTW)
  fftw_destroy_plan(plan);
  fftw_free(out);
  g_ratio = (bestSpectrum + bestDraw) / bestFftw;
  state.counters["fftw_ms"] = bestFftw * 1e3;
#endif
  state.counters["spectrum_ms"] = bestSpectrum * 1e3;
  state.counters["draw_ms"] = bestDraw * 1e3;
  state.counters["view_ms"] = (bestSpectrum + bestDraw) * 1e3;
  state.counters["ratio_vs_fftw"] = g_ratio;
  state.counters["lines"] = SpectrLinesN;
}

BENCHMARK(BM_SpectrumView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Spectrum view 2^20 (spectrum + drawing 1200x600) / FFTW r2c 2^20 time ratio = %.2f\n",
              g_ratio);
  return 0;
}
