// The refresh step on a full record (32 channels x 1,048,576 frames) with
// the signal and spectrum views open and both parameter bars on, as during
// a measurement (no wait notice), without windows to paint: what remains is
// the library's computations and the step's own work around them.
//
// Each iteration times the step, then the same library calls made directly
// with the same arguments, each on its own. The counter overhead_pct is the
// step's time over the sum of those calls, less 100 % (best of the
// iterations for both, so that a stray slow run does not count).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include "model/base/QtPoolThreads.h"
#include "Kelvora.h"
#include "common/rounding.h"
#include "core/modCommands.h"
#include "core/modRefresh.h"
#include "model/modGlobal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Channel 1 a phase marker with a pulse every 781 frames (8 revolutions a
// second at 6,250 Hz), channels 2..32 vibration displacement: a 16 Hz
// sinusoid with a 100 Hz component and an offset.
void MakeRecord() {
  SignalDataN = DataNGlobal;
  FreqADC = 200000;
  FreqDesc = FreqDescR = 6250;
  BlockSizeFFT = BlockSizeFFTr = BlockSizeFFTa = DataNGlobal;
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  SelectBegin = SelectEnd = 0;
  StatusFilterConst = true;
  FreqRotorN = 480.0;
  FreqOneGarmonic = 8.0;
  OtmetchickAuto = 1;
  OtmetchickDrebezg = 10;
  OtmetchickNoise = 100;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelActive(c) = c == 2 ? 1 : 0;
    ChannelType(c) = c == 1 ? 3 : 1;
    ChannelKu(c) = 1.0f;
    for (int i = 1; i <= 64; ++i) ChannelProbeFreq(i, c) = i <= 4 ? 25.0f * i : -1.0f;
  }
  ActiveChannel = 2;
  for (std::int32_t f = 1; f <= DataNGlobal; ++f) {
    const double t = (f - 1) / 6250.0;
    SignalData(1, f) = (f % 781) < 5 ? 3000 : 0;
    for (int c = 2; c <= 32; ++c)
      SignalData(c, f) = static_cast<std::int16_t>(
          std::lround(20 * c + 400 * std::sin(2 * M_PI * 16 * t + c) + 50 * std::sin(2 * M_PI * 100 * t)));
  }
  SignalData.MarkAllChanged();
}

// The phase marks and the active channel's spectrum, as the step takes them;
// returns the revolutions the spectrum was laid over.
std::int32_t MarksAndSpectrum() {
  Otmetchick(SignalData.data(), SignalDataN, ChannelOn.data(), ChannelType.data(), &OtmetchickCount,
             OtmetchickPos.data(), OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
             &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast, OtmetchickAuto,
             &OtmetchickLevel, &OtmetchickDirect, ViewBegin, ViewEnd, SelectBegin, SelectEnd,
             OtmetchickDrebezg, OtmetchickNoise, SignalDataN);
  std::int32_t revolutions = -1;
  AccountSpectrFull(WorkRe.data(), WorkIm.data(), SpectrRe.data(), SpectrIm.data(), SpectrAmp.data(),
                    SelectBegin, SelectEnd, ViewBegin, ViewEnd, DataNGlobal, SignalDataN, SignalData.data(),
                    ActiveChannel, ChannelZeroCode.data(), ChannelType.data(), 1, BlockSizeFFT, &StepDesc,
                    FreqDesc, &SpectrLinesN, &SpectrMax, ChannelKu.data(), OtmetchickCount,
                    OtmetchickPos.data(), 1, &revolutions);
  return revolutions;
}

// The computations the step makes for this set-up, called directly.
double LibraryCalls() {
  const auto t0 = Clock::now();
  const std::int32_t revolutions = MarksAndSpectrum();
  AccountProbe(ActiveChannel, kelvora::CLng(SignalDataN / 2.0), ProbeAmp.data(), ProbePhase.data(),
               ChannelProbeFreq.data(), ProbeFreqFound.data(), ChannelType.data(), ChannelVolume.data(),
               FreqOneGarmonic, StepDesc, SpectrAmp.data(), SpectrRe.data(), SpectrIm.data(), revolutions);
  AccountSignalMax(SignalData.data(), ViewBegin, ViewEnd, ChannelMax.data(), ChannelOn.data(),
                   ChannelZeroCode.data(), ChannelMean.data(), ChannelLast.data());
  // The signal view's parameter bar: the band values of the active channel.
  AccountVolumeField(ActiveChannel, ChannelKu.data(), ChannelVolume.data(), ChannelType.data(), ViewBegin,
                     ViewEnd, SelectBegin, SelectEnd, SignalData.data(), VolumeFieldMax.data(),
                     VolumeFieldMean.data(), &VolumeFieldSko, SignalDataN, WorkRe.data(), WorkIm.data(),
                     SpectrRe.data(), SpectrIm.data(), StepDesc, SpectrLinesN, FreqRotorN, BlockSizeFFT,
                     OtmetchickCount, OtmetchickPos.data(), ParameterValueList.data());
  return Seconds(t0, Clock::now());
}

void BM_RefreshStep(benchmark::State& state) {
  MakeRecord();
  ViewSignalLoaded = true;
  ViewSpectrLoaded = true;
  SetChecked(mnuFileRecord, true);
  SetChecked(mnuSignalStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBarParameter, true);
  AccountAllAndRefresh(1);  // warm the library's buffers and the caches once

  double bestStep = 1e9, bestCalls = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    AccountAllAndRefresh(1);
    const double step = Seconds(t0, Clock::now());
    state.PauseTiming();
    bestStep = std::min(bestStep, step);
    bestCalls = std::min(bestCalls, LibraryCalls());
    state.ResumeTiming();
  }
  state.counters["step_ms"] = bestStep * 1e3;
  state.counters["calls_ms"] = bestCalls * 1e3;
  state.counters["overhead_pct"] = (bestStep / bestCalls - 1.0) * 100.0;
  state.counters["marks"] = OtmetchickCount;
  state.counters["lines"] = SpectrLinesN;
}

BENCHMARK(BM_RefreshStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

// The signal view's band values of the active channel on their own (the
// volume field over the spectrum the step takes), FFT block 2^<arg>; the
// iterations repeat one span, as refreshes of one view do. Counters (best of
// a few runs each): bands_ms, the band step's share (the call less the same
// call on a velocity channel, which reads the swings only); new_span_ms, the
// call when its span differs from the last call's (as after a scroll: the
// record's bands are read over the new view, not made again); record_ms, the
// call on a record whose active channel changed (the record's bands made
// anew).
double TimeVolumeField() {
  const auto t0 = Clock::now();
  AccountVolumeField(ActiveChannel, ChannelKu.data(), ChannelVolume.data(), ChannelType.data(), ViewBegin,
                     ViewEnd, SelectBegin, SelectEnd, SignalData.data(), VolumeFieldMax.data(),
                     VolumeFieldMean.data(), &VolumeFieldSko, SignalDataN, WorkRe.data(), WorkIm.data(),
                     SpectrRe.data(), SpectrIm.data(), StepDesc, SpectrLinesN, FreqRotorN, BlockSizeFFT,
                     OtmetchickCount, OtmetchickPos.data(), ParameterValueList.data());
  return Seconds(t0, Clock::now());
}

void BM_VolumeFieldBands(benchmark::State& state) {
  MakeRecord();
  BlockSizeFFT = static_cast<std::int32_t>(1) << state.range(0);
  MarksAndSpectrum();
  for (auto _ : state) TimeVolumeField();
  std::array<std::int32_t, 4> values{};
  for (int b = 0; b <= 3; ++b) values[b] = VolumeFieldMax[b];
  double whole = 1e9, swings = 1e9, newSpan = 1e9;
  for (int i = 0; i < 5; ++i) whole = std::min(whole, TimeVolumeField());
  const std::int32_t type = ChannelType(ActiveChannel);
  ChannelType(ActiveChannel) = 14;
  for (int i = 0; i < 5; ++i) swings = std::min(swings, TimeVolumeField());
  ChannelType(ActiveChannel) = type;
  const std::int32_t viewEnd = ViewEnd;
  for (int i = 0; i < 4; ++i) {
    ViewEnd = i % 2 == 0 ? viewEnd - 1000 : viewEnd;  // one revolution less, then the whole again
    MarksAndSpectrum();
    newSpan = std::min(newSpan, TimeVolumeField());
  }
  ViewEnd = viewEnd;
  MarksAndSpectrum();
  double record = 1e9;
  for (int i = 0; i < 3; ++i) {
    SignalData(ActiveChannel, 1 + i) += 1;  // a record the bands were not made for
    record = std::min(record, TimeVolumeField());
  }
  for (int i = 0; i < 3; ++i) SignalData(ActiveChannel, 1 + i) -= 1;
  for (int b = 0; b <= 3; ++b) state.counters["band" + std::to_string(b)] = values[b];
  state.counters["bands_ms"] = (whole - swings) * 1e3;
  state.counters["new_span_ms"] = newSpan * 1e3;
  state.counters["record_ms"] = record * 1e3;
  BlockSizeFFT = DataNGlobal;
}

BENCHMARK(BM_VolumeFieldBands)->Arg(20)->Arg(16)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Settings and log go to a folder of the run's own; the library is the one
  // beside the benchmark; nothing is painted.
  QTemporaryDir dir;
  qputenv("KELVORA_SETTINGS", dir.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
  qputenv("KELVORA_LOG_DIR", dir.path().toLocal8Bit());
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KeepQtPoolToOneThread();  // as the program does
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
