// The signal view on a full record, 32 channels x 1,048,576 frames, with a
// picture 1,600 pixels wide, beside one contiguous pass over the same
// record (64 MiB, the memory-bandwidth floor), measured in the same run.
//
// BM_FullRepaint/<zoom>: BuildSignal and its drawing pass (the min/max
// pyramid's column extremes of all 32 channels, their traces, the time grid,
// the scales and labels painted into the picture's back buffer) at the
// zoom 2^zoom, the window a third of the way into the record, right after a
// contiguous pass has pushed the record out of the caches. ratio_contiguous
// is its time over that pass (the goal: at most 2 at every zoom). From zoom
// 10 on it is also given beside a pass over the frames shown (PeerRatio.h).
//
// BM_FirstRepaintAfterOpen: the first repaint after every frame changed (an
// open of another record: the traces change in every column) and BM_RepaintAfterNewFrames: the repaint after
// a block of 8,192 new frames (an acquisition), both at zoom 0 beside one contiguous pass (goals: at most 2.0
// and at most 0.5).
//
// BM_RepaintAfterScroll: the repaint after a monitoring history of the whole
// record scrolled by a block of 8,192 frames (every frame moved, 8,192 new,
// the traces changed in every column), at zoom 0 beside one pass over the
// frames shown (the goal: at most 0.5, as after new frames without a
// scroll).
//
// BM_CrossHairMove: a mouse move in the free cursor mode (the cross-hair,
// the level read-out, the information bar) until the event loop has shown
// it, beside a full repaint until the event loop has shown it (the pass and
// the picture's repaint). ratio_full is the move's time over the full
// repaint's (the goal: at most 0.1).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/base/QtPoolThreads.h"
#include "BenchSandbox.h"
#include "PeerRatio.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kFrames = DataNGlobal;
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 800;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One sequential pass over the record, 8 bytes per load.
__attribute__((noinline)) std::uint64_t ContiguousPass() {
  const auto* bytes = reinterpret_cast<const unsigned char*>(SignalData.data());
  const std::size_t words =
      static_cast<std::size_t>(kFrames) * 32 * sizeof(std::int16_t) / sizeof(std::uint64_t);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i * sizeof w, sizeof w);
    sum += w;
  }
  return sum;
}

double TimeContiguous() {
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(ContiguousPass());
  return Seconds(t0, Clock::now());
}

// Channel n: a sinusoid of 2,000 codes whose period grows with n (from 100
// frames to about 50,000), with a little noise, as vibration signals look.
void MakeRecord() {
  std::uint32_t noise = 12345;
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    std::int16_t* frame = SignalData.Frame(f);
    for (int n = 1; n <= 32; ++n) {
      noise = noise * 1664525u + 1013904223u;
      const double period = 100.0 * std::pow(1.22, n - 1);
      const double v = 2000.0 * std::sin(2.0 * M_PI * f / period) + static_cast<int>(noise >> 24) - 128;
      frame[n - 1] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  SignalDataN = kFrames;
  FreqDesc = 6250;
  SignalData.MarkAllChanged();
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = 1;
    ChannelActive(n) = 1;
    ChannelType(n) = 5;
    ChannelKu(n) = 1.0f;
    ChannelZero(n) = 0.0f;
    ChannelVolume(n) = 0;
    ChannelZeroCode(n) = 0;
    ChannelLineWidthSignal(n) = 1;
    ChannelY(n) = 1000000;
    ChannelYm(n) = -1;
  }
  ActiveChannel = 1;
  AutoY0 = true;
  ColorBackKitSel = 1;
}

frmViewSignal* View() {
  static frmViewSignal* view = [] {
    InitTables();
    LoadConfigReg();
    MakeRecord();
    frmViewSignal* v = frmViewSignal::Load();
    // The picture is the window less the right column and the bars.
    v->resize(kPictureWidth + 200, kPictureHeight + 200);
    v->show();
    QCoreApplication::processEvents();
    const QSize picture = v->pctSignal->size();
    v->resize(v->width() + kPictureWidth - picture.width(), v->height() + kPictureHeight - picture.height());
    QCoreApplication::processEvents();
    v->FlushPicture();
    return v;
  }();
  return view;
}

// The window at zoom 2^zoom, a third of the way into the record.
void Zoom(frmViewSignal* v, int zoom) {
  SignalViewState& s = v->State();
  s.SliderH.Value = std::min(zoom, s.SliderH.Max);
  s.CenterSample = kFrames / 3;
  v->ConfigSliderH();
  v->BuildSignal();
  v->FlushPicture();
}

void Repaint(frmViewSignal* v) {
  v->BuildSignal();
  v->FlushPicture();
}

// One sequential pass over the frames shown (ViewBegin..ViewEnd).
__attribute__((noinline)) std::uint64_t ShownPass() {
  const std::int32_t first = std::max(ViewBegin, 1), last = std::min(ViewEnd, kFrames);
  if (last < first) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(SignalData.Frame(first));
  const std::size_t words = static_cast<std::size_t>(last - first + 1) * 32 * sizeof(std::int16_t) / 8;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i * sizeof w, sizeof w);
    sum += w;
  }
  return sum;
}

void BM_FullRepaint(benchmark::State& state) {
  frmViewSignal* v = View();
  const int zoom = static_cast<int>(state.range(0));
  Zoom(v, zoom);
  double repaint = 0.0, contiguous = 0.0, best = 1e9;
  for (auto _ : state) {
    contiguous += TimeContiguous();
    const auto t0 = Clock::now();
    Repaint(v);
    const double t = Seconds(t0, Clock::now());
    repaint += t;
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["repaint_ms"] = repaint / n * 1e3;
  state.counters["contiguous_ms"] = contiguous / n * 1e3;
  state.counters["ratio_contiguous"] = repaint / contiguous;
  state.counters["passes"] = v->PassCount();
  state.counters["frames_shown"] = ViewEnd - ViewBegin + 1;
  if (zoom >= 10) {
    // Deep zooms beside a pass over the frames they show, both right after
    // a pass over the whole record (cold caches), interleaved.
    const auto t = kelvora::bench::Alternate(
        15, 1, [&] { Repaint(v); }, [] { benchmark::DoNotOptimize(ShownPass()); },
        [](bool) { benchmark::DoNotOptimize(ContiguousPass()); });
    kelvora::bench::Report(state, "Repaint zoom " + std::to_string(zoom) + " / pass over the frames shown",
                           t);
  }
}
BENCHMARK(BM_FullRepaint)->DenseRange(0, 19)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr std::int32_t kBlock = 8192;

// Every frame of the record moved back by a block, the block moved out
// coming in behind them: the traces change in every column. The move
// passes over the whole record, as a contiguous pass does.
void MoveRecordBack() {
  static std::vector<std::int16_t> block(static_cast<std::size_t>(kBlock) * 32);
  const std::size_t blockBytes = block.size() * sizeof(std::int16_t);
  std::memcpy(block.data(), SignalData.Frame(1), blockBytes);
  std::memmove(SignalData.Frame(1), SignalData.Frame(kBlock + 1),
               static_cast<std::size_t>(kFrames - kBlock) * 32 * sizeof(std::int16_t));
  std::memcpy(SignalData.Frame(kFrames - kBlock + 1), block.data(), blockBytes);
}

// The first repaint after the data changed, at zoom 0 (the whole record):
// after an open (every frame new, another record) and during an acquisition
// (a block of new frames behind the last, as the recording copies them),
// beside one contiguous pass over the record, interleaved.
void FirstRepaint(benchmark::State& state, bool wholeRecord) {
  frmViewSignal* v = View();
  Zoom(v, 0);
  std::int32_t at = 1;
  auto prepare = [&](bool ours) {
    if (!ours) return;
    if (wholeRecord) {
      MoveRecordBack();
      SignalData.MarkAllChanged();
    } else {
      // New codes in the next block of frames, as a recording brings them.
      for (std::int32_t f = at; f < at + kBlock; ++f) SignalData.Frame(f)[0] ^= 1;
      SignalData.MarkChanged(at, at + kBlock - 1);
      at = at + kBlock > kFrames ? 1 : at + kBlock;
    }
  };
  kelvora::bench::PeerTimes t;
  for (auto _ : state)
    t = kelvora::bench::Alternate(
        61, 1, [&] { Repaint(v); }, [] { benchmark::DoNotOptimize(ContiguousPass()); }, prepare);
  kelvora::bench::Report(state,
                         wholeRecord ? "First repaint after an open / contiguous pass"
                                     : "Repaint after 8,192 new frames / contiguous pass",
                         t);
}
void BM_FirstRepaintAfterOpen(benchmark::State& state) { FirstRepaint(state, true); }
void BM_RepaintAfterNewFrames(benchmark::State& state) { FirstRepaint(state, false); }
BENCHMARK(BM_FirstRepaintAfterOpen)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAfterNewFrames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RepaintAfterScroll(benchmark::State& state) {
  frmViewSignal* v = View();
  Zoom(v, 0);
  // The history moved as the monitoring copy moves and marks it (the
  // repaint draws only the columns whose traces changed: here all).
  auto prepare = [&](bool ours) {
    if (!ours) return;
    MoveRecordBack();
    SignalData.MarkScrolled(kBlock, kFrames - kBlock + 1, kFrames);
  };
  // A history that has run a while: the pyramid's rings have gone round
  // once (no page of theirs is new any more).
  for (std::int32_t scrolled = 0; scrolled < kFrames; scrolled += kBlock) {
    prepare(true);
    Repaint(v);
  }
  kelvora::bench::PeerTimes t;
  for (auto _ : state)
    t = kelvora::bench::Alternate(
        61, 1, [&] { Repaint(v); }, [] { benchmark::DoNotOptimize(ShownPass()); }, prepare);
  kelvora::bench::Report(state, "Repaint after a scroll of 8,192 frames / pass over the frames shown", t);
}
BENCHMARK(BM_RepaintAfterScroll)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CrossHairMove(benchmark::State& state) {
  frmViewSignal* v = View();
  Zoom(v, 3);
  SetRadio(mnuSignalCursor, 0);
  v->SetTypeMouseCursor();
  double move = 0.0, full = 0.0;
  int x = 100;
  for (auto _ : state) {
    // Each as the event loop shows it: the pass and the picture's repaint,
    // or the move and the repaint of the strips it changed.
    const auto t0 = Clock::now();
    v->BuildSignal();
    QCoreApplication::processEvents();
    const auto t1 = Clock::now();
    for (int i = 0; i < 10; ++i) {
      x = x >= kPictureWidth - 100 ? 100 : x + 7;
      v->pctSignal_MouseMove(0, 0, static_cast<float>(x), static_cast<float>(200 + i));
      QCoreApplication::processEvents();
    }
    const auto t2 = Clock::now();
    full += Seconds(t0, t1);
    move += Seconds(t1, t2) / 10.0;
    state.SetIterationTime(Seconds(t1, t2) / 10.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["move_ms"] = move / n * 1e3;
  state.counters["full_ms"] = full / n * 1e3;
  state.counters["ratio_full"] = move / full;
  SetRadio(mnuSignalCursor, -1);
}
BENCHMARK(BM_CrossHairMove)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  frmViewSignal::Unload();
  return 0;
}
