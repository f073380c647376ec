// The cascade window's cost on a 32-channel × 1,048,576-frame record with
// an FFT block of 1,048,576: the block length and common maximum
// (FindSpectrDataMax: every block's spectrum) and the window's build into
// its 1200 × 700 picture (BuildCascadeSpectrum: the block spectra again,
// the background and frame work, the lines, the status bar; then the
// picture put on the screen), each beside an FFTW pipeline over the same
// blocks (the codes gathered, the real transform with a plan made by
// FFTW_MEASURE outside the timing, the amplitudes and their maximum) in the
// same loop. The goals: the
// computation at most 1.0, computation and painting at most 1.5.
//
// BM_FindSpectrDataMax/<N> and BM_BuildCascadeSpectrum/<N> for N = 32
// (32 blocks of 32,768 points) and N = 2 (2 blocks of 524,288 points): a
// build as a refresh makes it, the picture's size and origin as they were.
// BM_MoveCascadeOrigin/<N>: a build after the origin moved (the left button
// dragged), where the frame work is drawn anew as well.
// Counters ratio_min and ratio_median (PeerRatio.h); without FFTW only the
// times of ours are given.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/base/QtPoolThreads.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "model/modTables.h"
#include "views/cascade/CascadeSpectra.h"
#include "views/cascade/CascadeState.h"
#include "views/cascade/frmViewSpectrum.h"

#if defined(KELVORA_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

constexpr std::int32_t kFrames = 1 << 20;
constexpr int kWidth = 1200, kHeight = 700;

// All 32 channels recorded, channel 1 (vibration displacement at 6250 Hz)
// active: 16 Hz and 100 Hz with a little noise.
void MakeRecord() {
  static bool made = false;
  if (made) return;
  made = true;
  InitTables();
  CreateCommands();
  SignalDataN = kFrames;
  FreqDesc = FreqDescR = 6250;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
  ViewBegin = 1;
  ViewEnd = kFrames;
  ScaleSpectr = 2;
  SpectrumViewType = 1;
  Imposition = false;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = ChannelActive(c) = 1;
    ChannelType(c) = 1;
    ChannelKu(c) = 1.0f;
    ChannelVolume(c) = 0;
    ChannelColor(c) = 255;
    ChannelLineWidthSpectr(c) = 1;
  }
  ActiveChannel = 1;
  std::uint32_t noise = 1;
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    const double t = (f - 1) / 6250.0;
    const double base = 400 * std::sin(2 * M_PI * 16 * t) + 50 * std::sin(2 * M_PI * 100 * t);
    for (int c = 1; c <= 32; ++c) {
      noise = noise * 1664525u + 1013904223u;
      SignalData(c, f) = static_cast<std::int16_t>(std::lround(base + static_cast<int>(noise >> 28) - 8));
    }
  }
  SignalData.MarkAllChanged();
}

// FFTW over the same blocks, as a real-input pipeline: the codes of each
// block gathered, FFTW's real transform (plan made with FFTW_MEASURE before
// the timing) and the amplitudes of its lines with their maximum.
class FftwBlocks {
 public:
  FftwBlocks(std::int32_t blocks, std::int32_t points) : blocks_(blocks), points_(points) {
#if defined(KELVORA_HAVE_FFTW)
    in_ = fftw_alloc_real(static_cast<std::size_t>(points));
    out_ = fftw_alloc_complex(static_cast<std::size_t>(points / 2 + 1));
    amplitude_.resize(static_cast<std::size_t>(points / 2) * static_cast<std::size_t>(blocks));
    plan_ = fftw_plan_dft_r2c_1d(points, in_, out_, FFTW_MEASURE);
#endif
  }
  ~FftwBlocks() {
#if defined(KELVORA_HAVE_FFTW)
    fftw_destroy_plan(plan_);
    fftw_free(out_);
    fftw_free(in_);
#endif
  }
  FftwBlocks(const FftwBlocks&) = delete;
  FftwBlocks& operator=(const FftwBlocks&) = delete;

  void Run(std::int32_t blockLength) {
#if defined(KELVORA_HAVE_FFTW)
    const double k = 2.0 * 2.0 * 1.25 / points_;
    double largest = 0;
    for (std::int32_t j = 0; j < blocks_; ++j) {
      const std::int32_t first = j * blockLength + 1;
      for (std::int32_t i = 0; i < points_; ++i) in_[i] = SignalData(ActiveChannel, first + i);
      fftw_execute(plan_);
      double* a = amplitude_.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(points_ / 2);
      for (std::int32_t l = 1; l < points_ / 2; ++l) {
        a[l - 1] = k * std::sqrt(out_[l][0] * out_[l][0] + out_[l][1] * out_[l][1]);
        largest = std::max(largest, a[l - 1]);
      }
    }
    benchmark::DoNotOptimize(largest);
#else
    (void)blockLength;
#endif
  }

 private:
  std::int32_t blocks_, points_;
#if defined(KELVORA_HAVE_FFTW)
  double* in_ = nullptr;
  fftw_complex* out_ = nullptr;
  std::vector<double> amplitude_;
  fftw_plan plan_{};
#endif
};

// The window with a picture of kWidth × kHeight and n blocks, built once.
frmViewSpectrum* OpenWindow(std::int32_t n) {
  SetChecked(mnuSpectrumStatusBar, true);
  frmViewSpectrum* w = frmViewSpectrum::Load();
  w->show();
  QCoreApplication::processEvents();
  const int extra = w->Toolbar->sizeHint().height() + w->StatusBar1->sizeHint().height();
  w->resize(kWidth, kHeight + extra);
  QCoreApplication::processEvents();
  w->State.SpectrumCount = n;
  w->FindSpectrDataMax();
  w->FormResize();
  return w;
}

void Computation(benchmark::State& state) {
  MakeRecord();
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::int32_t blockLength = cascade::BlockLengthOf(SignalDataN, n);
  CascadeSpectra spectra;
  ComputeCascadeSpectra(spectra, ActiveChannel, blockLength, n);
  FftwBlocks fftw(n, spectra.points);
  std::int32_t maximum = 0;
  auto ours = [&] {
    ComputeCascadeSpectra(spectra, ActiveChannel, blockLength, n);
    maximum = spectra.maximum;
  };
  auto peer = [&] { fftw.Run(blockLength); };
  kelvora::bench::PeerTimes t;
  for (auto _ : state) t = kelvora::bench::Alternate(9, 1, ours, peer, [](bool) {});
  benchmark::DoNotOptimize(maximum);
  kelvora::bench::Report(state, "Cascade computation/" + std::to_string(n), t);
  state.counters["points"] = spectra.points;
}

// moveOrigin: each build follows a move of the origin between two points.
void Build(benchmark::State& state, const char* what, bool moveOrigin) {
  MakeRecord();
  const auto n = static_cast<std::int32_t>(state.range(0));
  frmViewSpectrum* w = OpenWindow(n);
  const CascadeSpectra& spectra = w->Spectra();
  if (spectra.blocks != n || w->State.PictureWidth != kWidth || w->State.PictureHeight != kHeight) {
    state.SkipWithError("the window did not build the cascade");
    frmViewSpectrum::Unload();
    return;
  }
  FftwBlocks fftw(n, spectra.points);
  const QPoint origins[] = {QPoint(w->State.OriginX, w->State.OriginY),
                            QPoint(w->State.OriginX - 40, w->State.OriginY + 20)};
  int move = 0;
  // The build and the picture put on the screen.
  auto ours = [&] {
    if (moveOrigin)
      w->pctSpectrum_MouseDown(Qt::LeftButton, origins[++move % 2]);
    else
      w->BuildCascadeSpectrum();
    w->pctSpectrum->RepaintNow();
  };
  const std::int32_t blockLength = w->State.BlockLength;
  auto peer = [&] { fftw.Run(blockLength); };
  kelvora::bench::PeerTimes t;
  for (auto _ : state) t = kelvora::bench::Alternate(9, 1, ours, peer, [](bool) {});
  kelvora::bench::Report(state, std::string(what) + "/" + std::to_string(n), t);
  state.counters["points"] = spectra.points;
  frmViewSpectrum::Unload();
  QCoreApplication::processEvents();
}

void BM_FindSpectrDataMax(benchmark::State& state) { Computation(state); }
void BM_BuildCascadeSpectrum(benchmark::State& state) {
  Build(state, "Cascade computation + paint 1200x700", false);
}
void BM_MoveCascadeOrigin(benchmark::State& state) {
  Build(state, "Cascade computation + paint 1200x700 after an origin move", true);
}

BENCHMARK(BM_FindSpectrDataMax)->Arg(32)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildCascadeSpectrum)
    ->Arg(32)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MoveCascadeOrigin)->Arg(32)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
