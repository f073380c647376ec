// The spectrum window's cost as the engineer waits for it: the active
// channel's spectrum as the refresh step computes it (AccountSpectrChannel),
// then the window's scene and painting into a 1200 x 600 picture as the
// window draws it (BuildSpectrScene, then SpectrBackdrop::Paint: the white
// background with the grid and labels, kept from the pass before while
// none of it changes, and the trace over it; the scene and the backdrop
// kept between passes as the window keeps them), beside an FFTW pipeline
// over the same codes (the channel's codes gathered, their mean taken off,
// FFTW's real transform with a plan made by FFTW_MEASURE before the
// timing, the amplitudes as sqrt(re^2 + im^2)), interleaved (PeerRatio.h).
//
// BM_SpectrumView/<log2 frames>/<rate>/<pages>: records of 2^16 .. 2^20
// frames at 6,250 Hz, 25 kHz and 200 kHz, one FFT block over the whole
// record, the whole record in view; the record in the small pages it is
// first written into (pages 0; first_write_ms, that write) or merged into
// large pages afterwards, as the program merges a record once it is in
// place (pages 1; merge_ms, the merge). The goal: at most 1.3 everywhere. Without FFTW only
// the times of ours are given. The counters give the two parts of ours on
// their own (spectrum_ms, draw_ms) and a drawing whose backdrop is drawn
// afresh (draw_fresh_ms: after a change of size, scale or colours).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/base/QtPoolThreads.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/ShownComputations.h"
#include "model/base/PageBlock.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/SpectrScene.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

constexpr int kWidth = 1200, kHeight = 600;

// Channel 1, vibration displacement: 16 Hz and 100 Hz with a little noise,
// the whole record in view, one FFT block over all of it.
void MakeRecord(std::int32_t frames, std::int32_t rate) {
  static bool tables = false;
  if (!tables) {
    InitTables();
    tables = true;
  }
  SignalDataN = frames;
  FreqDesc = FreqDescR = rate;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = frames;
  ViewBegin = 1;
  ViewEnd = frames;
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
  for (std::int32_t f = 1; f <= frames; ++f) {
    const double t = (f - 1) / static_cast<double>(rate);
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
  const auto frames = static_cast<std::int32_t>(1) << state.range(0);
  const auto rate = static_cast<std::int32_t>(state.range(1));
  const bool merged = state.range(2) != 0;
  // The record's pages fresh, as an open or a measurement first writes
  // them (small pages), and that first write timed; then, for /1, merged
  // into large pages as the program does once the record is in place.
  auto* bytes = reinterpret_cast<std::byte*>(SignalData.data());
  const std::size_t written = static_cast<std::size_t>(frames) * 32 * sizeof(std::int16_t);
  ::madvise(bytes, SignalData.size() * sizeof(std::int16_t), MADV_DONTNEED);
  const auto w0 = std::chrono::steady_clock::now();
  std::memset(bytes, 0, written);
  state.counters["first_write_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
  MakeRecord(frames, rate);
  if (merged) {
    const auto m0 = std::chrono::steady_clock::now();
    PageBlock::MergeIntoLargePages(bytes, written);
    state.counters["merge_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m0).count();
  }
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  SpectrScene scene;
  SpectrBackdrop backdrop;
  const QFont font;
  auto draw = [&] {
    BuildSpectrScene(scene, kWidth, kHeight);
    backdrop.Paint(picture, scene, font, SpectrBackground{0, qRgb(255, 255, 255)},
                   [&] { picture.fill(Qt::white); });
  };
  auto ours = [&] {
    AccountShownSpectrChannel(ActiveChannel);
    draw();
  };
#if defined(KELVORA_HAVE_FFTW)
  const auto n = static_cast<std::size_t>(frames);
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  std::vector<double> amplitude(n / 2);
  const fftw_plan plan = fftw_plan_dft_r2c_1d(frames, in, out, FFTW_MEASURE);
  auto peer = [&] {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += in[i] = SignalData(1, static_cast<std::int32_t>(i) + 1);
    const double mean = sum / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) in[i] -= mean;
    fftw_execute(plan);
    const double k = 2.0 * 1.25 / static_cast<double>(n) * 2.0;
    // The amplitudes as the library takes them: sqrt(re^2 + im^2).
    for (std::size_t j = 1; j < n / 2; ++j)
      amplitude[j - 1] = k * std::sqrt(out[j][0] * out[j][0] + out[j][1] * out[j][1]);
    benchmark::DoNotOptimize(amplitude.data());
  };
#else
  auto peer = [] {};
#endif
  kelvora::bench::PeerTimes t;
  for (auto _ : state)
    t = kelvora::bench::Alternate(frames >= (1 << 19) ? 7 : 15, 1, ours, peer, [](bool) {});
  kelvora::bench::Report(state,
                         "Spectrum view 2^" + std::to_string(state.range(0)) + " at " + std::to_string(rate) +
                             (merged ? " Hz, large pages" : " Hz, small pages") +
                             " (spectrum + scene + paint) / FFTW r2c pipeline",
                         t);
  // The two parts of ours on their own, fastest of a few runs.
  double spectrum = 1e9, drawing = 1e9, fresh = 1e9;
  for (int r = 0; r < 7; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    AccountShownSpectrChannel(ActiveChannel);
    const auto t1 = std::chrono::steady_clock::now();
    draw();
    const auto t2 = std::chrono::steady_clock::now();
    backdrop.Invalidate();
    const auto t3 = std::chrono::steady_clock::now();
    draw();
    const auto t4 = std::chrono::steady_clock::now();
    spectrum = std::min(spectrum, std::chrono::duration<double>(t1 - t0).count());
    drawing = std::min(drawing, std::chrono::duration<double>(t2 - t1).count());
    fresh = std::min(fresh, std::chrono::duration<double>(t4 - t3).count());
  }
  state.counters["spectrum_ms"] = spectrum * 1e3;
  state.counters["draw_ms"] = drawing * 1e3;
  state.counters["draw_fresh_ms"] = fresh * 1e3;
  state.counters["lines"] = SpectrLinesN;
  state.counters["trace_points"] = static_cast<double>(scene.polyline.size());
#if defined(KELVORA_HAVE_FFTW)
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
#endif
}

BENCHMARK(BM_SpectrumView)
    ->ArgsProduct({{16, 17, 18, 19, 20}, {6250, 25000, 200000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
