// The refresh step: which library computations run for which open windows
// and bars, where their results land, the fixed rebuild order, the wait
// notice on every way out, and the step never running inside itself.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "compute/ChannelResults.h"
#include "compute/ChannelStep.h"
#include "compute/ParameterSnapshot.h"
#include "compute/modAccount.h"
#include "core/modRefresh.h"
#include "model/base/KeptWorkers.h"
#include "refresh_fixture.h"

using refreshtest::RefreshFixture;
using Names = std::vector<std::string>;

namespace {

class RefreshStep : public RefreshFixture {};

// Turns of the event loop enough for a requested step, one piece a turn.
void RunRequestedSteps() {
  for (int turn = 0; turn < 12; ++turn) QCoreApplication::processEvents();
}

TEST_F(RefreshStep, ComputationsFollowTheOpenWindowsAndBars) {
  const Names marksAndSpectrum{"Otmetchick", "AccountZeroCodes", "AccountSpectrFull"};
  const struct Case {
    const char* what;
    std::vector<bool*> open;
    bool signalBar, spectrBar;
    int active, type, differential;
    Names calls;
  } cases[] = {
      {"nothing open", {}, false, false, 5, 1, 0, {}},
      {"signal view",
       {&ViewSignalLoaded},
       false,
       false,
       5,
       1,
       0,
       {"Otmetchick", "AccountZeroCodes", "AccountSpectrFull", "AccountSignalMax"}},
      {"spectrum view", {&ViewSpectrLoaded}, false, false, 5, 1, 0, marksAndSpectrum},
      {"orbit view: partner and active",
       {&ViewTraectoriaLoaded},
       false,
       false,
       5,
       1,
       0,
       {"Otmetchick", "AccountZeroCodes", "AccountSpectrFull", "AccountSpectrFull", "AccountSignalMax"}},
      {"orbit view, channel 32: no partner",
       {&ViewTraectoriaLoaded},
       false,
       false,
       32,
       1,
       0,
       {"Otmetchick", "AccountZeroCodes", "AccountSpectrFull", "AccountSignalMax"}},
      {"orbit view, channel 16 differential: no partner",
       {&ViewTraectoriaLoaded},
       false,
       false,
       16,
       1,
       1,
       {"Otmetchick", "AccountZeroCodes", "AccountSpectrFull", "AccountSignalMax"}},
      {"orbit view, channel 16: partner 17",
       {&ViewTraectoriaLoaded},
       false,
       false,
       16,
       1,
       0,
       {"Otmetchick", "AccountZeroCodes", "AccountSpectrFull", "AccountSpectrFull", "AccountSignalMax"}},
      {"signal bar alone, runout", {}, true, false, 5, 0, 0, {"AccountProbe"}},
      {"spectrum bar alone, vibration velocity", {}, false, true, 5, 14, 0, {"AccountProbe"}},
      {"signal bar alone, current meter", {}, true, false, 5, 12, 0, {"Vertuschka"}},
      {"table of the current meters, no bar", {&ViewTableLoaded}, false, false, 5, 12, 0, {"Vertuschka"}},
      {"bar, phase marker", {}, true, true, 5, 3, 0, {}},
      {"bar, temperature", {}, true, true, 5, 7, 0, {}},
      {"bar, parameters", {}, true, true, 5, 13, 0, {}},
      {"bar, accelerometer", {}, true, true, 5, 16, 0, {}},
      {"rotor-form diagram",
       {&ViewFormaRotorDiagramLoaded},
       false,
       false,
       5,
       1,
       0,
       {"FormaRotorAccountCounted"}},
      {"cascade, page, table: they compute themselves",
       {&ViewSpectrumLoaded, &ViewParametersLoaded, &ViewTableLoaded},
       false,
       false,
       5,
       1,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool* f : refreshtest::WindowFlags()) *f = false;
    for (bool* f : c.open) *f = true;
    SetChecked(mnuSignalStatusBarParameter, c.signalBar);
    SetChecked(mnuSpectrStatusBarParameter, c.spectrBar);
    ActiveChannel = c.active;
    ChannelType(c.active) = c.type;
    ChannelDifferential = c.differential;
    // Each case over a record just written: the zero codes of a record the
    // case before already read stand, and are not computed again.
    SignalData.MarkAllChanged();
    calls.clear();
    AccountAllAndRefresh(0);
    EXPECT_EQ(calls, c.calls);
    ChannelType(c.active) = 1;
  }
}

TEST_F(RefreshStep, ResultsLandInTheGlobalsTheViewsRead) {
  ViewSignalLoaded = true;
  ViewSpectrLoaded = true;
  SetChecked(mnuSpectrStatusBarParameter, true);
  ChannelMax.fill(-1);
  ChannelZeroCode.fill(-999);
  AccountAllAndRefresh(1);
  // 16 Hz at one line per hertz; 400 codes peak = 1000 µm peak to peak.
  EXPECT_DOUBLE_EQ(StepDesc, 1.0);
  EXPECT_EQ(PeakLine(), 16);
  EXPECT_NEAR(SpectrAmp(16), 1000.0, 1.0);
  EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);
  EXPECT_NEAR(ChannelZeroCode(5), 100, 1);
  // Largest deviation from the zero code over the view: the amplitude.
  EXPECT_NEAR(ChannelMax(5), 400, 2);
  // Only the active channel's spectrum was taken, but every channel that is
  // on has its own zero code over the record and the view, which the signal
  // view places, scales and reads it by: channel 6 is 800 codes about -200,
  // and each is what its own channel step gives.
  EXPECT_NEAR(ChannelZeroCode(6), -200, 1);
  decltype(ChannelZeroCode) after = ChannelZeroCode;
  int on = 0;
  for (std::int32_t c = 1; c <= 32; ++c) {
    if (ChannelOn(c) == 0) continue;
    ++on;
    const std::int32_t channel[] = {c};
    EXPECT_EQ(after(c), AccountChannelResults(channel, 0).front().zeroCode) << c;
  }
  EXPECT_GE(on, 2);
}

TEST_F(RefreshStep, TheMaximaAreComputedOncePerPassForTheSameView) {
  // The signal view's parameter bar asks for the maxima again after the
  // step's own stage: within the pass, over the same record and view, the
  // values stand. A view changed in between, a record written in between and
  // a call outside the step compute them anew.
  ViewSignalLoaded = true;
  const struct Case {
    const char* what;
    std::function<void()> between;
    int computed;
    std::int32_t channel5;  // ChannelMax(5) after the pass
  } cases[] = {
      {"same view", [] {}, 1, 400},
      // Frames 1..64: an eighth of a period, read against the channel's
      // mean over them (-1: worked from the record below).
      {"view narrowed", [] { ViewEnd = 64; }, 2, -1},
      {"record written", [] { refreshtest::WriteSine(5, 16.0, 200.0, 100); }, 2, 200},
      // The mean no longer removed: the zero codes move to 0.
      {"zero codes moved", [] { StatusFilterConst = false; }, 2, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refreshtest::WriteSine(5, 16.0, 400.0, 100);
    ViewEnd = refreshtest::kFrames;
    StatusFilterConst = true;
    QObject bar;
    RegisterViewHook(ViewHook::SignalBuildSignal, &bar, [&](int) {
      c.between();
      AccountChannelMaxima();
    });
    calls.clear();
    AccountAllAndRefresh(0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AccountSignalMax"), c.computed);
    if (c.channel5 >= 0) {
      EXPECT_NEAR(ChannelMax(5), c.channel5, 2);
    } else {
      // The zero code: the mean code over the view's frames read one frame
      // on (2..65), truncated; the maximum its largest distance over 1..64.
      std::int64_t sum = 0, max = 0;
      for (std::int32_t f = 2; f <= 65; ++f) sum += SignalData(5, f);
      for (std::int32_t f = 1; f <= 64; ++f)
        max = std::max<std::int64_t>(max, std::abs(SignalData(5, f) - sum / 64));
      EXPECT_EQ(ChannelMax(5), max);
    }
  }
  // Outside the step every call computes.
  calls.clear();
  AccountChannelMaxima();
  AccountChannelMaxima();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "AccountSignalMax"), 2);
}

TEST_F(RefreshStep, OrbitPartnerLeavesTheActiveChannelsSpectrum) {
  ViewTraectoriaLoaded = true;
  ViewSpectrLoaded = true;
  SetChecked(mnuSpectrStatusBarParameter, true);
  ChannelZeroCode.fill(-999);
  AccountAllAndRefresh(0);
  // The partner's zero code is there for its maximum...
  EXPECT_NEAR(ChannelZeroCode(6), -200, 1);
  EXPECT_NEAR(ChannelMax(6), 800, 2);
  // ...and the spectrum and probe values are the active channel's (16 Hz),
  // not the partner's (40 Hz, 2000 µm).
  EXPECT_NEAR(ChannelZeroCode(5), 100, 1);
  EXPECT_EQ(PeakLine(), 16);
  EXPECT_NEAR(SpectrAmp(16), 1000.0, 1.0);
  EXPECT_LT(SpectrAmp(40), 1.0);
  EXPECT_NEAR(ProbeAmp(0), 1000.0, 1.0);
}

TEST_F(RefreshStep, RebuildsEveryOpenWindowInTheFixedOrder) {
  for (bool* f : refreshtest::WindowFlags()) *f = true;
  SetChecked(mnuSignalStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBarParameter, true);
  // A vibration channel is no turn coil: the rotor form fails with code 1.
  AccountAllAndRefresh(1);
  const Names expected{"SpectrBuildSpectr",
                       "SpectrOutStatusBarParameter",
                       "SpectrumBuildCascadeSpectrum",
                       "SignalSetMaxValueMas",
                       "SignalAccountChannelY0",
                       "SignalBuildSignal",
                       "SignalOutStatusBarParameter",
                       "TraectoriaBuildTraectoria",
                       "FormaRotorOutError(1)",
                       "FormaRotorDiagramOutError(1)",
                       "FormaRotorSpectrOutError(1)",
                       "FilePropertyOutData",
                       "PlayerSoundBuildWaveFile",
                       "SetupProbeReload",
                       "SetupFilterReload",
                       "ColorPropertyOutInfoColor",
                       "ParametersOutData(1)",
                       "TableBuildData",
                       "MarkerSetDataFlexGrid",
                       "VodovodBuildPicture",
                       "AFBuildAF"};
  EXPECT_EQ(rebuilt, expected);
}

TEST_F(RefreshStep, RotorFormGoesToTheOpenRotorWindowsOnly) {
  ViewFormaRotorLoaded = true;
  ViewFormaRotorSpectrLoaded = true;
  ChannelType(5) = 4;  // a turn coil, but no phase-marker channel: code 2
  AccountAllAndRefresh(0);
  EXPECT_EQ(rebuilt, (Names{"FormaRotorOutError(2)", "FormaRotorSpectrOutError(2)"}));
}

TEST_F(RefreshStep, ModeOtherThanOneSkipsNoticeAndZeroLines) {
  ViewSignalLoaded = true;
  bool noticeDuringStep = false;
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [&](int) { noticeDuringStep = WarningLoaded; });
  for (int mode : {0, -1, 2}) {
    SCOPED_TRACE(mode);
    rebuilt.clear();
    AccountAllAndRefresh(mode);
    EXPECT_FALSE(noticeDuringStep);
    EXPECT_EQ(rebuilt, (Names{"SignalSetMaxValueMas"}));
  }
  AccountAllAndRefresh(1);
  EXPECT_TRUE(noticeDuringStep);
  EXPECT_FALSE(WarningLoaded);
}

TEST_F(RefreshStep, WaitNoticeShownAndClosedOutsideAcquisition) {
  ViewSignalLoaded = true;
  std::vector<QString> lines;
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [&](int) {
    ASSERT_TRUE(WarningLoaded);
    for (const auto& l : frmWarning::Instance()->Lines()) lines.push_back(l.text);
  });
  AccountAllAndRefresh(1);
  EXPECT_EQ(lines, std::vector<QString>{QStringLiteral("Подождите, идет обработка данных ...")});
  EXPECT_FALSE(WarningLoaded);

  // Channel scanning: no wait notice.
  SetChecked(mnuViewScan, true);
  lines.clear();
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [&](int) { EXPECT_FALSE(WarningLoaded); });
  AccountAllAndRefresh(1);
}

TEST_F(RefreshStep, NoticeOfOthersClosedOutsideAcquisitionKeptDuringIt) {
  SetupProbeLoaded = true;
  SetupFilterLoaded = true;
  frmWarning::Load()->TextWarning(QStringLiteral("ПЕРЕГРУЗКА !!!"), QString(), QString());
  SetChecked(mnuFileRecord, true);
  AccountAllAndRefresh(1);
  ASSERT_TRUE(WarningLoaded);
  EXPECT_EQ(frmWarning::Instance()->Lines().at(0).text, QStringLiteral("ПЕРЕГРУЗКА !!!"));
  EXPECT_TRUE(rebuilt.empty());  // the two dialogs are left alone as well

  SetChecked(mnuFileRecord, false);
  AccountAllAndRefresh(0);
  EXPECT_FALSE(WarningLoaded);
  EXPECT_EQ(rebuilt, (Names{"SetupProbeReload", "SetupFilterReload"}));
}

TEST_F(RefreshStep, NoticeClosedWhenAStageFails) {
  ViewSignalLoaded = true;
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [](int) {
    ASSERT_TRUE(WarningLoaded);
    throw std::runtime_error("drawing failed");
  });
  EXPECT_THROW(AccountAllAndRefresh(1), std::runtime_error);
  EXPECT_FALSE(WarningLoaded);
  EXPECT_FALSE(RefreshRunning());

  // The next step runs as usual.
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [this](int) { rebuilt.push_back("built"); });
  rebuilt.clear();
  AccountAllAndRefresh(0);
  EXPECT_EQ(rebuilt, (Names{"SignalSetMaxValueMas", "built"}));
}

TEST_F(RefreshStep, ARefreshAskedForInsideRunsOnceAfterwards) {
  ViewSignalLoaded = true;
  int depth = 0, deepest = 0, builds = 0;
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [&](int) {
    deepest = std::max(deepest, ++depth);
    if (++builds == 1) {
      AccountAllAndRefresh(1);
      RequestRefresh(0);
      EXPECT_EQ(builds, 1);  // not inside
    }
    --depth;
  });
  AccountAllAndRefresh(0);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(deepest, 1);
  // The run afterwards was the full one that was asked for.
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalAccountChannelY0"), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(builds, 2);  // nothing left over
}

TEST_F(RefreshStep, AWindowThatAlwaysAsksAgainCannotHoldTheStep) {
  ViewSignalLoaded = true;
  int builds = 0;
  RegisterViewHook(ViewHook::SignalBuildSignal, &windows, [&](int) {
    ++builds;
    AccountAllAndRefresh(0);
  });
  AccountAllAndRefresh(0);
  EXPECT_EQ(builds, 2);  // the step and the one asked for; the next waits for the event loop
  UnregisterViewHook(ViewHook::SignalBuildSignal);
  RunRequestedSteps();
  EXPECT_FALSE(RefreshRunning());
}

TEST_F(RefreshStep, ABurstOfRequestsRunsTheStepOnce) {
  ViewSignalLoaded = true;
  RequestRefresh(0);
  RequestRefresh(-1);
  RequestRefresh(1);
  RequestRefresh(0);
  EXPECT_TRUE(rebuilt.empty());  // nothing until the event loop turns
  RunRequestedSteps();
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalBuildSignal"), 1);
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalAccountChannelY0"),
            1);  // one asked for a full one
  RunRequestedSteps();
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalBuildSignal"), 1);
}

TEST_F(RefreshStep, ARequestedStepRebuildsOneWindowATurnAndWhatIsAskedMeanwhileRunsOnceAfter) {
  ViewSpectrLoaded = ViewSpectrumLoaded = ViewSignalLoaded = ViewTraectoriaLoaded = true;
  std::uint64_t passes = RefreshPasses();
  RequestRefresh(0);
  std::vector<Names> turns;
  for (int turn = 0; turn < 14; ++turn) {
    rebuilt.clear();
    QCoreApplication::processEvents();
    turns.push_back(rebuilt);
    // Asked for while the step is under way: one full step after it.
    if (turn == 3) {
      RequestRefresh(0);
      RequestRefresh(1);
      RequestRefresh(0);
    }
  }
  const Names spectr{"SpectrBuildSpectr"}, cascade{"SpectrumBuildCascadeSpectrum"},
      signal{"SignalSetMaxValueMas", "SignalBuildSignal"},
      signalFull{"SignalSetMaxValueMas", "SignalAccountChannelY0", "SignalBuildSignal"},
      orbit{"TraectoriaBuildTraectoria"};
  // The computations in pieces that work (the spectrum; the parameters and
  // the maxima; no parameter bar here), then each window in the fixed order,
  // a turn each; the last turn of a step ends it (the other windows).
  const std::vector<Names> expected{{}, {}, spectr, cascade, signal,     orbit, {},
                                    {}, {}, spectr, cascade, signalFull, orbit, {}};
  EXPECT_EQ(turns, expected);
  EXPECT_EQ(RefreshPasses() - passes, 2u);
  EXPECT_FALSE(RefreshRunning());

  // A step run now takes over the requested one under way, and answers it.
  RequestRefresh(0);
  QCoreApplication::processEvents();
  rebuilt.clear();
  AccountAllAndRefresh(1);
  EXPECT_EQ(rebuilt, (Names{"SpectrBuildSpectr", "SpectrumBuildCascadeSpectrum", "SignalSetMaxValueMas",
                            "SignalAccountChannelY0", "SignalBuildSignal", "TraectoriaBuildTraectoria"}));
  rebuilt.clear();
  RunRequestedSteps();
  EXPECT_TRUE(rebuilt.empty());
}

TEST_F(RefreshStep, AStepAnswersTheRequestsItCovers) {
  ViewSignalLoaded = true;
  auto builds = [this] { return std::count(rebuilt.begin(), rebuilt.end(), "SignalBuildSignal"); };
  // A full step answers a light request.
  RequestRefresh(0);
  AccountAllAndRefresh(1);
  RunRequestedSteps();
  EXPECT_EQ(builds(), 1);
  // A light step does not answer a full request: it runs right after.
  rebuilt.clear();
  RequestRefresh(1);
  AccountAllAndRefresh(0);
  EXPECT_EQ(builds(), 2);
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalAccountChannelY0"), 1);
  RunRequestedSteps();
  EXPECT_EQ(builds(), 2);
  // FlushRefresh runs a waiting request at once, and the rest of a
  // requested step under way.
  rebuilt.clear();
  RequestRefresh(0);
  FlushRefresh();
  EXPECT_EQ(builds(), 1);
  RequestRefresh(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(builds(), 1);
  FlushRefresh();
  EXPECT_EQ(builds(), 2);
  RunRequestedSteps();
  EXPECT_EQ(builds(), 2);
}

TEST_F(RefreshStep, AHeldStepWaitsForTheHoldsEnd) {
  ViewSignalLoaded = true;
  auto builds = [this] { return std::count(rebuilt.begin(), rebuilt.end(), "SignalBuildSignal"); };
  // Steps asked for under a hold (now, by a request, a flush) run once
  // after it, at the next turn of the event loop.
  {
    RefreshHold hold;
    AccountAllAndRefresh(1);
    RequestRefresh(0);
    FlushRefresh();
    RunRequestedSteps();
    EXPECT_EQ(builds(), 0);
  }
  EXPECT_EQ(builds(), 0);
  RunRequestedSteps();
  EXPECT_EQ(builds(), 1);
  EXPECT_EQ(std::count(rebuilt.begin(), rebuilt.end(), "SignalAccountChannelY0"), 1);
  // A full step right after the hold answers what waited.
  rebuilt.clear();
  std::optional<RefreshHold> hold(std::in_place);
  AccountAllAndRefresh(1);
  hold.reset();
  AccountAllAndRefresh(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(builds(), 1);
}

}  // namespace

namespace {

// What the refresh step's computations leave in the data model for the
// windows to show.
struct Computed {
  std::vector<double> spectrum;
  std::vector<std::int32_t> zero, max, last, phase, fieldMax, fieldMean;
  std::vector<float> mean, probes;
  std::vector<double> valueList;
  double step = 0, sko = 0, valueMean = 0, valueRms = 0;
  std::int32_t lines = 0, marks = 0;
  float valueMax = 0, valueMin = 0;
  std::uint64_t barRevision = 0;
  bool operator==(const Computed&) const = default;
};

template <class A>
auto Values(const A& a, std::size_t n) {
  return std::vector<std::remove_cvref_t<decltype(a.data()[0])>>(a.data(), a.data() + n);
}

Computed TakeComputed() {
  Computed c;
  c.spectrum = Values(SpectrAmp, 200);
  const std::vector<double> re = Values(SpectrRe, 200);
  c.spectrum.insert(c.spectrum.end(), re.begin(), re.end());
  c.zero = Values(ChannelZeroCode, 32);
  c.max = Values(ChannelMax, 32);
  c.last = Values(ChannelLast, 32);
  c.mean = Values(ChannelMean, 32);
  c.probes = Values(ProbeAmp, 65);
  c.phase = Values(ProbePhase, 65);
  c.fieldMax = Values(VolumeFieldMax, 4);
  c.fieldMean = Values(VolumeFieldMean, 4);
  c.valueList = Values(ParameterValueList, 20);
  c.step = StepDesc;
  c.lines = SpectrLinesN;
  c.sko = VolumeFieldSko;
  c.marks = OtmetchickCount;
  c.valueMax = SignalValueMax;
  c.valueMin = SignalValueMin;
  c.valueMean = SignalValueMean;
  c.valueRms = SignalValueRms;
  c.barRevision = CurrentParameterSnapshot().source.revision;
  return c;
}

void ScrambleComputed() {
  SpectrAmp.fill(-1);
  SpectrRe.fill(-1);
  ChannelZeroCode.fill(-999);
  ChannelMax.fill(-1);
  ChannelLast.fill(-1);
  ChannelMean.fill(-1);
  ProbeAmp.fill(-5);
  ProbePhase.fill(-5);
  VolumeFieldMax.fill(-5);
  VolumeFieldMean.fill(-5);
  ParameterValueList.fill(-5);
  StepDesc = -1;
  SpectrLinesN = -1;
  VolumeFieldSko = -1;
  SignalValueMax = SignalValueMin = -1;
  SignalValueMean = SignalValueRms = -1;
}

// Turns the event loop until the requested steps, and the spectrum a
// worker computes for one, have ended.
void RunUntilComputed() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((RefreshRunning() || RefreshComputing()) && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    if (RefreshRunning() || RefreshComputing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Every computation the step runs: the orbit's partner, the spectrum, the
// first harmonic, the maxima, and the signal view's parameter bar over a
// statistics channel type (its band values and statistics).
void OpenEveryComputation() {
  ViewSignalLoaded = ViewSpectrLoaded = ViewTraectoriaLoaded = true;
  SetChecked(mnuSignalStatusBarParameter, true);
  SetChecked(mnuSpectrStatusBarParameter, true);
  ChannelType(5) = 5;
  ChannelType(6) = 5;
  SelectBegin = 1001;
  SelectEnd = 5096;
}

}  // namespace

TEST_F(RefreshStep, ARequestedStepInPiecesComputesWhatTheWholeStepDoes) {
  // Outside a measurement and during one (the spectrum then on a worker,
  // and after it the passes over the record that read its zero code: the
  // maxima, the bar's band values and statistics), for a channel whose bar
  // shows statistics and one whose bar shows band values.
  for (const auto& [type, measuring] :
       {std::pair{5, false}, std::pair{5, true}, std::pair{1, false}, std::pair{1, true}}) {
    SCOPED_TRACE(testing::Message() << "type " << type << (measuring ? ", measuring" : ""));
    SetChecked(mnuFileRecord, false);
    OpenEveryComputation();
    ChannelType(5) = ChannelType(6) = type;
    ScrambleComputed();
    AccountAllAndRefresh(0);
    const Computed whole = TakeComputed();
    EXPECT_NE(whole.zero[4], -999);  // the active channel's zero code
    EXPECT_NE(whole.zero[5], -999);  // its orbit partner's
    EXPECT_EQ(whole.zero[6], -999);

    // The same record, asked for by a request: the computations run a piece
    // a turn of the event loop, and between them a measurement's pump waits.
    SetChecked(mnuFileRecord, measuring);
    ScrambleComputed();
    RequestRefresh(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(RefreshComputing());
    calls.clear();
    if (!measuring) {
      std::vector<bool> computing;
      for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        computing.push_back(RefreshComputing());
      }
      // The parameters, the bar's band values, then its statistics: the pump
      // waits until the last of them has run.
      EXPECT_EQ(computing, (std::vector<bool>{true, true, false}));
    }
    RunUntilComputed();
    EXPECT_FALSE(RefreshRunning());
    EXPECT_FALSE(RefreshComputing());
    const Computed pieces = TakeComputed();
    EXPECT_TRUE(pieces == whole);
    // The bar shows the values of the record they were computed over.
    EXPECT_EQ(pieces.barRevision, SignalData.Revision());
    EXPECT_NEAR(pieces.max[4], 400, 2);
    // Band values: a swing of 800 codes at 1.25 mV a code and 1 mV/µm.
    if (type == 1) {
      EXPECT_NEAR(pieces.fieldMax[0], 1000, 2);
    }
    // During a measurement the pieces after the first turn read the record
    // no more: what the worker computed is put.
    for (const char* pass : {"AccountSignalMax", "AccountVolumeField", "AccountSignalValue"}) {
      const bool computed = std::string(pass) != "AccountSignalValue" || type == 5;
      EXPECT_EQ(std::count(calls.begin(), calls.end(), pass), !measuring && computed ? 1 : 0) << pass;
    }
  }
}

TEST_F(RefreshStep, WhatChangesWhileTheComputationsRunIsWhatTheyShow) {
  // During a measurement. The active channel changes while the step's
  // spectrum is computed (on a worker): the step puts the new channel's
  // spectrum and values, never the one it started on.
  SetChecked(mnuFileRecord, true);
  OpenEveryComputation();
  ScrambleComputed();
  RequestRefresh(0);
  QCoreApplication::processEvents();
  ASSERT_TRUE(RefreshComputing());
  ActiveChannel = 6;
  AccountActiveChannel();
  RunUntilComputed();
  const Computed changed = TakeComputed();
  EXPECT_EQ(PeakLine(), 20);  // 40 Hz at 2 Hz a line
  EXPECT_NEAR(changed.max[5], 800, 2);
  // What a whole step over channel 6 leaves.
  ScrambleComputed();
  AccountAllAndRefresh(0);
  EXPECT_TRUE(TakeComputed() == changed);

  // A step run now (the stop of a measurement ends with one) takes over the
  // pieces under way: none of them runs afterwards, and the pump waits only
  // as long as the worker still reads the record.
  ActiveChannel = 5;
  ScrambleComputed();
  RequestRefresh(0);
  QCoreApplication::processEvents();
  ASSERT_TRUE(RefreshComputing());
  ViewTraectoriaLoaded = false;
  AccountAllAndRefresh(0);
  const Computed takenOver = TakeComputed();
  EXPECT_EQ(PeakLine(), 8);
  SettleRefreshComputations();
  calls.clear();
  rebuilt.clear();
  RunUntilComputed();
  RunRequestedSteps();
  EXPECT_FALSE(RefreshComputing());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_TRUE(TakeComputed() == takenOver);
}

TEST_F(RefreshStep, AStepRunWhileTheSpectrumPagesAreMadeReadyAheadComputesAsAlone) {
  // As a key pressed while the start makes the spectrum arrays' pages ready
  // on a worker: the step runs meanwhile, on this thread, and computes into
  // the same arrays. Nothing the worker does may touch their values (the
  // thread sanitizer's tree checks that no byte is written on both sides).
  ViewSpectrLoaded = true;
  SetChecked(mnuSpectrStatusBarParameter, true);
  auto pages = OnKeptWorker([] { MakeSpectrumPagesWritable(DataNGlobal); });
  AccountAllAndRefresh(1);
  pages.get();
  // 16 Hz at one line per hertz; 400 codes peak = 1000 µm peak to peak.
  EXPECT_EQ(PeakLine(), 16);
  EXPECT_NEAR(SpectrAmp(16), 1000.0, 1.0);
}
