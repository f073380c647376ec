// Spectral line spacing and line count for a record length.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "compute/ChannelStep.h"
#include "compute/ParameterSnapshot.h"
#include "compute/ChannelParametersJob.h"
#include "compute/modAccount.h"
#include "core/modRefresh.h"
#include "core/ShownComputations.h"
#include "model/modGlobal.h"
#include "refresh_fixture.h"
#include "support/TestWaits.h"

TEST(AccountStepDesc, RateOverTheShorterOfBlockAndRecord) {
  const struct {
    std::int32_t block, frames;
    double step;
    std::int32_t lines;
  } cases[] = {
      {4096, 4096, 1000.0 / 4096, 2048},  // block = record
      {8192, 5, 200.0, 2},                // record shorter: 5 / 2 = 2.5 -> 2
      {8192, 7, 1000.0 / 7, 4},           // 3.5 -> 4
      {1024, 1048576, 1000.0 / 1024, 512},
      {0, 4096, -1.0, -1},  // no block size: unchanged
      {4096, 0, -1.0, -1},  // no frames: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.block << " / " << c.frames);
    FreqDesc = 1000;
    BlockSizeFFT = c.block;
    StepDesc = -1.0;
    SpectrLinesN = -1;
    AccountStepDesc(c.frames);
    EXPECT_DOUBLE_EQ(StepDesc, c.step);
    EXPECT_EQ(SpectrLinesN, c.lines);
  }
}

// ---- The active channel's computations ---------------------------------------------------

namespace {

using refreshtest::RefreshFixture;
using Names = std::vector<std::string>;

class ActiveChannel_ : public RefreshFixture {};

// Every value the channel step leaves in the shared results for channel c,
// one after another.
std::vector<double> SharedResultsOf(std::int32_t c) {
  std::vector<double> v(SpectrAmp.begin(), SpectrAmp.end());
  v.insert(v.end(), VolumeFieldMax.begin(), VolumeFieldMax.end());
  v.insert(v.end(), VolumeFieldMean.begin(), VolumeFieldMean.end());
  v.insert(v.end(), ProbeAmp.begin(), ProbeAmp.end());
  v.insert(v.end(), ProbePhase.begin(), ProbePhase.end());
  v.insert(v.end(), {VolumeFieldSko, static_cast<double>(SpectrMax), static_cast<double>(ChannelZeroCode(c)),
                     StepDesc, static_cast<double>(SpectrLinesN), ProbeFreqFound(1, c)});
  return v;
}

TEST_F(ActiveChannel_, ParametersNeedNoWindowOpen) {
  // Nothing open, both bars off: the page, the table and the reports still
  // get the channel's spectrum, band values and first harmonic.
  SpectrAmp.fill(-1.0);
  ProbeAmp.fill(-1.0f);
  VolumeFieldMax.fill(-1);
  AccountChannelParameters(5);
  EXPECT_EQ(calls, (Names{"AccountSpectrFull", "AccountVolumeField", "AccountProbe"}));
  EXPECT_EQ(PeakLine(), 16);
  EXPECT_NEAR(SpectrAmp(16), 1000.0, 1.0);
  EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);  // 400 codes = 500 µm, twice over peak to peak
  EXPECT_EQ(VolumeFieldMax(0), 1000);     // (400 - -400) codes x 1.25 mV at 1 mV per µm
  EXPECT_NEAR(ChannelZeroCode(5), 100, 1);
}

// During a measurement the spectrum is taken on a worker and the first
// harmonic on this thread: the revolutions the spectrum was laid over go
// with it, so the first harmonic is the one the whole step gives here. One
// revolution of channel 5's 16 Hz between two marks (512 frames), the rated
// frequency 0.8 % below it (its own line is line 0).
TEST_F(ActiveChannel_, FirstHarmonicOverAWorkersSpectrumIsTheStepsOwn) {
  OtmetchickCount = 2;
  OtmetchickPos(0) = 1000;
  OtmetchickPos(1) = 1512;
  FreqOneGarmonic = 16.0 * 0.992;
  ProbeAmp.fill(-2.0f);
  ChannelStepInputs in = ChannelStepInputsOf(5);
  in.volumeField = in.probes = false;
  const ChannelStepExports exports = ChannelStepExportsFor(in);
  SpectrumBuffers buffers;
  const SpectrumArrays arrays = buffers.Arrays();
  ChannelStepResults r;
  std::thread worker([&] { r = AccountChannelStep(in, exports, arrays); });
  worker.join();
  MoveChannelStepToModel(r, buffers);
  AccountActiveParameters();
  const float during = ProbeAmp(0);
  const std::int32_t duringPhase = ProbePhase(0);
  AccountChannelParameters(5);
  EXPECT_NEAR(during, 1000.0, 10.0);  // 400 codes = 500 µm, twice over peak to peak
  EXPECT_EQ(during, ProbeAmp(0));
  EXPECT_EQ(duringPhase, ProbePhase(0));
}

TEST_F(ActiveChannel_, SpectrumOnlyWhenAWindowShowsIt) {
  // Spectrum view closed and signal bar off: zero code and line spacing,
  // cleared spectrum.
  SpectrAmp.fill(-1.0);
  ChannelZeroCode.fill(-999);
  AccountShownSpectrChannel(6);
  EXPECT_NEAR(ChannelZeroCode(6), -200, 1);
  EXPECT_DOUBLE_EQ(StepDesc, 1.0);
  EXPECT_EQ(SpectrAmp(40), 0.0);
  // The signal bar asks for it.
  SetChecked(mnuSignalStatusBarParameter, true);
  AccountShownSpectrChannel(6);
  EXPECT_NEAR(SpectrAmp(40), 2000.0, 1.0);
}

TEST_F(ActiveChannel_, PhaseMarkerChannelLeavesEverythingAsItWas) {
  for (bool* f : refreshtest::WindowFlags()) *f = true;
  SetChecked(mnuSignalStatusBarParameter, true);
  ChannelType(5) = 3;
  SpectrAmp(16) = 123.0;
  ChannelZeroCode(5) = -999;
  AccountActiveChannel();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_EQ(SpectrAmp(16), 123.0);
  EXPECT_EQ(ChannelZeroCode(5), -999);
}

TEST_F(ActiveChannel_, RecomputesAndRebuildsTheWindowsThatShowIt) {
  for (bool* f : refreshtest::WindowFlags()) *f = true;
  SetChecked(mnuSignalStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBarParameter, true);
  AccountActiveChannel();
  // The signal view's parameter bar from the same spectrum: the maxima and
  // the band values, before the bar draws them.
  // The maxima read every channel's own zero code, all computed in one pass.
  EXPECT_EQ(calls, (Names{"AccountSpectrFull", "AccountProbe", "AccountZeroCodes", "AccountSignalMax",
                          "AccountVolumeField"}));
  EXPECT_EQ(rebuilt, (Names{"SpectrBuildSpectr", "SpectrOutStatusBarParameter", "SignalOutStatusBarParameter",
                            "ParametersOutData(1)", "TableBuildData", "SpectrumBuildCascadeSpectrum",
                            "TraectoriaBuildTraectoria", "AFBuildAF", "SoundAlarmRefreshData"}));
  EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);

  // Bars off, a current meter: no parameters; nothing open: no rebuilds.
  for (bool* f : refreshtest::WindowFlags()) *f = false;
  SetChecked(mnuSignalStatusBarParameter, false);
  SetChecked(mnuSpectrStatusBarParameter, false);
  ChannelType(5) = 12;
  calls.clear();
  rebuilt.clear();
  AccountActiveChannel();
  EXPECT_EQ(calls, (Names{"AccountSpectrFull"}));
  EXPECT_TRUE(rebuilt.empty());
  // The table of the current meters reads their values: they follow the
  // window with the bars off too.
  ViewTableLoaded = true;
  calls.clear();
  AccountActiveChannel();
  EXPECT_EQ(calls, (Names{"AccountSpectrFull", "Vertuschka"}));
  ViewTableLoaded = false;
}

TEST_F(ActiveChannel_, OrbitPairKeepsTheActiveChannelsSpectrum) {
  ViewSpectrLoaded = true;
  ChannelZeroCode.fill(-999);
  AccountShownSpectrOrbitPair();
  EXPECT_NEAR(ChannelZeroCode(5), 100, 1);
  EXPECT_NEAR(ChannelZeroCode(6), -200, 1);
  EXPECT_EQ(PeakLine(), 16);
  // The last usable channel has no partner: one spectrum.
  for (const auto& [differential, active] : {std::pair{1, 16}, std::pair{0, 32}}) {
    ChannelDifferential = differential;
    ActiveChannel = active;
    calls.clear();
    AccountShownSpectrOrbitPair();
    EXPECT_EQ(calls, (Names{"AccountSpectrFull"}));
  }
}

TEST_F(ActiveChannel_, TheReportsComputationLeavesWhatTheChannelStepLeaves) {
  // Before the run the shared spectrum is channel 6's (40 Hz) on an FFT
  // block of 1,024 frames (8 Hz a line), or none at all (block "Нет"). The
  // run then computes channel 5 (16 Hz, 400 codes: 1,000 µm peak to peak)
  // on its own thread with the whole record as the block: afterwards every
  // reader of the shared results finds channel 5's spectrum and values,
  // exactly what AccountChannelParameters leaves.
  for (const std::int32_t before : {1024, 0}) {
    SCOPED_TRACE(before);
    BlockSizeFFT = before;
    AccountChannelParameters(6);
    BlockSizeFFT = refreshtest::kFrames;
    ChannelParametersJob job;
    job.Account(5, [](const std::function<bool()>& done, const ChannelParametersJob::Rest&) {
      ASSERT_TRUE(SpinUntil(done));
    });
    EXPECT_EQ(StepDesc, 1.0);
    EXPECT_EQ(SpectrLinesN, refreshtest::kFrames / 2);
    EXPECT_EQ(PeakLine(), 16);  // 16 Hz at 1 Hz a line
    EXPECT_NEAR(SpectrAmp(16), 1000.0, 1.0);
    EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);
    EXPECT_EQ(VolumeFieldMax(0), 1000);
    // The probes searched again in the shared spectrum find it taken.
    AccountActiveParameters();
    EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);

    const std::vector<double> amplitudes(SpectrAmp.begin(), SpectrAmp.end());
    const auto fieldMax = VolumeFieldMax, fieldMean = VolumeFieldMean;
    const auto probeAmp = ProbeAmp;
    const auto probePhase = ProbePhase;
    const std::int32_t spectrMax = SpectrMax, zeroCode = ChannelZeroCode(5);
    AccountChannelParameters(5);
    EXPECT_TRUE(std::equal(amplitudes.begin(), amplitudes.end(), SpectrAmp.begin()));
    EXPECT_TRUE(std::equal(fieldMax.begin(), fieldMax.end(), VolumeFieldMax.begin()));
    EXPECT_TRUE(std::equal(fieldMean.begin(), fieldMean.end(), VolumeFieldMean.begin()));
    EXPECT_TRUE(std::equal(probeAmp.begin(), probeAmp.end(), ProbeAmp.begin()));
    EXPECT_TRUE(std::equal(probePhase.begin(), probePhase.end(), ProbePhase.begin()));
    EXPECT_EQ(SpectrMax, spectrMax);
    EXPECT_EQ(ChannelZeroCode(5), zeroCode);
  }
}

TEST_F(ActiveChannel_, TheReportsComputationsRestEndsWithTheComputation) {
  // A wait that only ever rests, each rest as long as a day: it returns
  // because the rest ends the moment the channel's values are there (a
  // rest that ran its pause out would hold the test for a day).
  BlockSizeFFT = refreshtest::kFrames;
  ChannelParametersJob job;
  int rests = 0;
  job.Account(5, [&](const std::function<bool()>& done, const ChannelParametersJob::Rest& rest) {
    while (!done()) {
      rest(std::chrono::hours(24));
      ++rests;
    }
  });
  EXPECT_LE(rests, 1);
  EXPECT_EQ(PeakLine(), 16);
  EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);
}

TEST_F(ActiveChannel_, AChannelComputedAheadCountsOnlyOverTheSameInputs) {
  // Channel 6 (40 Hz) is computed ahead while channel 5's values are put.
  // Whatever changed before channel 6 is asked for (nothing, or one of its
  // inputs), the data model then holds exactly what
  // AccountChannelParameters(6) leaves over the data as they are then.
  const auto wait = [](const std::function<bool()>& done, const ChannelParametersJob::Rest& rest) {
    while (!done()) rest(std::chrono::milliseconds(1));
  };
  const auto shared = [] { return SharedResultsOf(6); };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"sensitivity", [] { ChannelKu(6) = 2.0f; }},
      {"view", [] { ViewEnd = refreshtest::kFrames / 2; }},
      {"probe", [] { ChannelProbeFreq(1, 6) = 40.0f; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ChannelParametersJob job;
    job.Account(5, wait, 6);
    change();
    job.Account(6, wait);
    const auto ahead = shared();
    AccountChannelParameters(6);
    EXPECT_TRUE(ahead == shared());
  }
  EXPECT_NEAR(PeakLine() * StepDesc, 40.0, StepDesc);  // channel 6's 40 Hz
}

TEST_F(ActiveChannel_, ChannelsComputedAheadAreTakenInTheirOrderEachWithItsOwnValues) {
  // Channels 5 to 8 asked for one after another, 6 to 8 computed ahead by
  // one worker, by a caller that sleeps until the job wakes it (it never
  // rests on a clock). Whatever changed before channel 7 is asked for, each
  // channel leaves exactly what AccountChannelParameters leaves over the
  // data as they are then, its own tone at the top of its spectrum.
  refreshtest::AddWorkerChannels();  // the worker computes while this thread compares
  const std::pair<std::int32_t, double> tones[] = {{5, 16.0}, {6, 40.0}, {7, 24.0}, {8, 56.0}};
  std::mutex m;
  std::condition_variable cv;
  int wakes = 0;
  const auto wake = [&] {
    {
      const std::lock_guard lock(m);
      ++wakes;
    }
    cv.notify_all();
  };
  const auto wait = [&](const std::function<bool()>& done, const ChannelParametersJob::Rest&) {
    for (;;) {
      int seen = 0;
      {
        const std::lock_guard lock(m);
        seen = wakes;
      }
      if (done()) return;
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return wakes != seen; });
    }
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"a later channel's sensitivity", [] { ChannelKu(8) = 2.0f; }},
      {"view", [] { ViewEnd = refreshtest::kFrames / 2; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ViewEnd = refreshtest::kFrames;
    ChannelKu(8) = 1.0f;
    ChannelParametersJob job(wake);
    const std::int32_t ahead[] = {6, 7, 8};
    for (const auto& [c, hz] : tones) {
      SCOPED_TRACE(c);
      if (c == 7) change();
      if (c == 5)
        job.Account(c, wait, ahead);
      else
        job.Account(c, wait);
      const auto computed = SharedResultsOf(c);
      AccountChannelParameters(c);
      EXPECT_TRUE(computed == SharedResultsOf(c));
      EXPECT_NEAR(PeakLine() * StepDesc, hz, StepDesc);
    }
  }
}

TEST_F(ActiveChannel_, MaximaComputedAheadCountOnlyOverTheSameInputs) {
  // The maxima are computed ahead, then something may change before they
  // are asked for: the values then are exactly what a computation over the
  // inputs as they are then leaves. Channel 5: 400 codes about +100;
  // channel 6: 800 about -200.
  const struct Case {
    const char* what;
    std::function<void()> change;
    std::int32_t max5;
  } cases[] = {
      {"nothing", [] {}, 400},
      {"record written", [] { refreshtest::WriteSine(5, 16.0, 200.0, 100); }, 200},
      // Frames 1..64: an eighth of a period, up to 100 + 400 sin(2 pi 63 /
      // 512), read against the channel's mean over those frames (-1: worked
      // from the record below).
      {"view narrowed", [] { ViewEnd = 64; }, -1},
      // The mean no longer removed: every zero code moves to 0.
      {"zero code moved", [] { StatusFilterConst = false; }, 500},
      {"channel 6 off", [] { ChannelOn(6) = 0; }, 400},
  };
  const auto before = [] {
    refreshtest::WriteSine(5, 16.0, 400.0, 100);
    ViewEnd = refreshtest::kFrames;
    ChannelOn(6) = 1;
    StatusFilterConst = true;
  };
  const auto cleared = [] {
    ChannelMax.fill(-7);
    ChannelMean.fill(-7.0f);
    ChannelLast.fill(-7);
  };
  const auto values = [] {
    std::vector<double> v(ChannelMax.begin(), ChannelMax.end());
    v.insert(v.end(), ChannelMean.begin(), ChannelMean.end());
    v.insert(v.end(), ChannelLast.begin(), ChannelLast.end());
    return v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    before();
    cleared();
    AccountChannelMaximaAhead();
    SettleChannelMaximaAhead();  // before anything writes the record
    c.change();
    AccountChannelMaxima();
    const std::vector<double> ahead = values();
    if (c.max5 >= 0) {
      EXPECT_NEAR(ChannelMax(5), c.max5, 2);
    } else {
      // The zero code is the mean code over the view's frames, read one
      // frame on (frames 2..65), truncated; the maximum the largest
      // distance from it over frames 1..64.
      std::int64_t sum = 0;
      for (std::int32_t f = 2; f <= 65; ++f) sum += SignalData(5, f);
      const std::int64_t zero = sum / 64;
      std::int64_t max = 0;
      for (std::int32_t f = 1; f <= 64; ++f)
        max = std::max<std::int64_t>(max, std::abs(SignalData(5, f) - zero));
      EXPECT_EQ(ChannelZeroCode(5), zero);
      EXPECT_EQ(ChannelMax(5), max);
    }
    cleared();
    AccountChannelMaxima();  // nothing ahead: computed here
    EXPECT_TRUE(ahead == values());
  }
  EXPECT_EQ(ChannelMax(6), -7);  // a channel that is off keeps its values
}

TEST_F(ActiveChannel_, ValuesComputedAheadAreTakenOnlyOverTheSameInputsAndRecord) {
  // The maxima, the band values and the bar's statistics of channel 5 are
  // offered with a value no computation gives here, for the inputs and the
  // record as they are; then one of them changes alone. A use takes the
  // offer exactly when what it computes from is still the same, and
  // computes the values itself otherwise.
  constexpr std::int32_t kOffered = 12345;
  ChannelType(5) = 4;  // a type whose bar shows the statistics
  const struct Case {
    const char* what;
    std::function<void()> change;
    bool maxima, bands, statistics;  // taken
  } cases[] = {
      {"nothing", [] {}, true, true, true},
      {"view begin", [] { ViewBegin = 2; }, false, false, false},
      {"view end", [] { ViewEnd = refreshtest::kFrames / 2; }, false, false, false},
      // The zero codes are the means over the frames analysed: a selection
      // moves them, and the maxima read against them.
      {"selection", [] { SelectBegin = 10, SelectEnd = 200; }, false, false, false},
      {"another channel off", [] { ChannelOn(6) = 0; }, false, true, true},
      {"zero code", [] { StatusFilterConst = false; }, false, false, false},
      {"sensitivity", [] { ChannelKu(5) = 2.0f; }, true, false, false},
      {"gain", [] { ChannelVolume(5) = 1; }, true, false, false},
      {"zero offset", [] { ChannelZero(5) = 3.0f; }, true, true, false},
      {"frequency a probe found", [] { ProbeFreqFound(1, 5) = 17.0f; }, true, true, true},
      {"samples marked changed", [] { SignalData.MarkChanged(1, 1); }, false, false, false},
      {"another record in its place", [] { RecordReplaced(DataSaveAfter::Kept); }, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewBegin = 1;
    ViewEnd = refreshtest::kFrames;
    SelectBegin = SelectEnd = 0;
    ChannelOn(6) = 1;
    StatusFilterConst = true;
    AccountChannelZeroCodes();  // every channel's own, as the maxima take them
    ChannelKu(5) = 1.0f;
    ChannelVolume(5) = 0;
    ChannelZero(5) = 0.0f;
    ProbeFreqFound(1, 5) = 0.0f;

    ChannelMaximaValues maxima;
    maxima.max.fill(kOffered);
    ChannelMaximaInputs on{}, zero{};
    std::copy_n(ChannelOn.data(), on.size(), on.begin());
    std::copy_n(ChannelZeroCode.data(), zero.size(), zero.begin());
    OfferChannelMaxima(maxima, ViewBegin, ViewEnd, on, zero);
    ChannelStepInputs in = ChannelStepInputsOf(5);
    in.spectrum = in.probes = false;
    ChannelStepResults bands;
    bands.channel = 5;
    bands.volumeFieldRan = true;
    std::fill(bands.fieldMax.begin(), bands.fieldMax.end(), kOffered);
    OfferVolumeField(in, RecordStamp::Now(), bands);
    OfferSignalValues(SignalValueInputsNow(), RecordStamp::Now(), SignalValues{kOffered, 0.0f, 0.0, 0.0});

    c.change();
    AccountChannelMaxima();
    AccountVolumeFieldOf(5);
    AccountParameterBarValues();
    EXPECT_EQ(ChannelMax(5) == kOffered, c.maxima);
    EXPECT_EQ(VolumeFieldMax(0) == kOffered, c.bands);
    EXPECT_EQ(SignalValueMax == kOffered, c.statistics);
  }
}

TEST_F(ActiveChannel_, OtmetchickCutsTheRecordToWholeRevolutions) {
  // A phase marker on channel 1: a pulse every 1,024 frames (8 Hz at
  // 8,192 Hz) from frame 500 on, so 8 marks and 7 whole revolutions.
  ChannelOn(1) = 1;
  ChannelType(1) = 3;
  for (std::int32_t at = 500; at < refreshtest::kFrames; at += 1024)
    for (int w = 0; w < 5; ++w) SignalData(1, at + 1 + w) = 3000;
  FreqRotorN = 480.0;
  AccountOtmetchick();
  EXPECT_EQ(calls, (Names{"Otmetchick", "CutSignal", "Otmetchick"}));
  EXPECT_EQ(NumberRotor, 7);
  EXPECT_EQ(SignalDataN, refreshtest::kFrames);
  // The rotation is still 8 Hz, now over a record stretched to 7 revolutions.
  EXPECT_NEAR(FreqOneGarmonic, 8.0, 0.01);
  EXPECT_NEAR(FreqDesc, 8192.0 * 8192.0 / (7 * 1024 + 1), 1.0);
  EXPECT_EQ(OtmetchickPos(0), 0);  // the record now starts at a mark
}

TEST_F(ActiveChannel_, OtmetchickWithoutTwoMarksLeavesTheSamples) {
  ChannelOn(1) = 1;
  ChannelType(1) = 3;
  for (int w = 0; w < 5; ++w) SignalData(1, 1001 + w) = 3000;  // a single mark
  const std::int16_t before = SignalData(5, 123);
  const std::uint64_t revision = SignalData.Revision();
  AccountOtmetchick();
  EXPECT_EQ(SignalData(5, 123), before);
  EXPECT_EQ(SignalData.Revision(), revision);
  EXPECT_EQ(FreqDesc, refreshtest::kRate);  // the record's own rate
}

}  // namespace

TEST(ChannelStepPut, AStepOverEveryElementHandsItsArraysOverInsteadOfCopyingThem) {
  // A step over arrays of its own that wrote every element (a record of the
  // largest size) and one that wrote the first 8,192: the data model's
  // arrays end up holding what the step wrote either way; the first gives
  // its pages to the data model, no element copied, the second is copied.
  for (const std::int64_t written : {std::int64_t{DataNGlobal}, std::int64_t{8192}}) {
    SCOPED_TRACE(written);
    SpectrumBuffers buffers;
    const SpectrumArrays own = buffers.Arrays();
    const SpectrumArrays model = DataModelSpectrum();
    const auto last = static_cast<std::size_t>(written - 1);
    for (double* a : {own.workRe, own.workIm, own.spectrRe, own.spectrIm}) a[0] = a[last] = 7.0;
    own.spectrAmp[0] = own.spectrAmp[last / 2] = 7.0;
    for (double* a : {model.workRe, model.workIm, model.spectrRe, model.spectrIm})
      a[0] = a[last] = a[DataNGlobal - 1] = -1.0;
    model.spectrAmp[0] = model.spectrAmp[last / 2] = model.spectrAmp[DataNGlobal / 2 - 1] = -1.0;
    ChannelStepResults r;
    r.channel = 1;
    r.spectrumRan = true;
    r.arrays = own;
    r.written = written;
    MoveChannelStepToModel(r, buffers);
    const SpectrumArrays now = DataModelSpectrum();
    for (double* a : {now.workRe, now.workIm, now.spectrRe, now.spectrIm}) {
      EXPECT_EQ(a[0], 7.0);
      EXPECT_EQ(a[last], 7.0);
    }
    EXPECT_EQ(now.spectrAmp[0], 7.0);
    EXPECT_EQ(now.spectrAmp[last / 2], 7.0);
    if (written == DataNGlobal) {
      EXPECT_TRUE(now == own);
      EXPECT_TRUE(buffers.Arrays() == model);
    } else {
      EXPECT_TRUE(now == model);
      EXPECT_EQ(now.workRe[DataNGlobal - 1], -1.0);  // past what the step wrote: as it was
    }
  }
}
