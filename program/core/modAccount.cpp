#include "core/modAccount.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <iterator>
#include <optional>

#include "ChannelStatistics.h"
#include "CurrentMeter.h"
#include "PhaseMarks.h"
#include "RotorForm.h"
#include "SpectrumMarkWindow.h"
#include "VolumeField.h"
#include "common/channeltype.h"
#include "common/rounding.h"
#include "core/ChannelStep.h"
#include "core/modCommands.h"
#include "core/modLibrary.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/modGlobal.h"

namespace {

// The measurement type of the active channel; -1 when no channel is active.
std::int32_t ActiveType() { return IsChannel(ActiveChannel) ? ChannelType(ActiveChannel) : -1; }

// Types whose spectrum gives first-harmonic and probe values.
bool HasProbes(std::int32_t type) {
  static constexpr std::int32_t kTypes[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 14, 15};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The probes part of the channel step for the channel, over the spectrum
// the data model's arrays hold.
void AccountProbeChannel(std::int32_t channel) {
  ChannelStepInputs in = ChannelStepInputsOf(channel);
  in.spectrum = in.volumeField = false;
  PutChannelStep(AccountChannelStep(in, DataModelSpectrum()));
}

void AccountCurrentMeter() {
  // The pulse thresholds in millivolts, as ADC codes.
  const std::int32_t high = kelvora::CLng(ImpulseOn / 1.25);
  const std::int32_t low = kelvora::CLng(ImpulseOff / 1.25);
  const FrameRange selection = AnalysisSelection();
  KelvoraCall<decltype(Vertuschka)>(
      "Vertuschka", 0, SignalData.data(), ChannelOn.data(), ChannelActive.data(), ChannelType.data(),
      ChannelKu.data(), ChannelZero.data(), FreqDesc, ViewBegin, ViewEnd, selection.begin, selection.end,
      VertuschkaImpulse.data(), VertuschkaRpm.data(), VertuschkaSpeed.data(), high, low);
}

}  // namespace

StepDescRule StepDescOf(std::int32_t n, std::int32_t blockSizeFFT, std::int32_t freqDesc) {
  StepDescRule r;
  if (n < 1) return r;
  if (blockSizeFFT >= n) {
    r = {true, static_cast<double>(freqDesc) / n, kelvora::CLng(n / 2.0)};
  } else if (blockSizeFFT != 0) {
    r = {true, static_cast<double>(freqDesc) / blockSizeFFT, kelvora::CLng(blockSizeFFT / 2.0)};
  }
  return r;
}

void AccountStepDesc(std::int32_t n) {
  const StepDescRule r = StepDescOf(n, BlockSizeFFT, FreqDesc);
  if (!r.set) return;
  StepDesc = r.stepDesc;
  SpectrLinesN = r.lines;
}

namespace {
std::uint64_t (*gRefreshPass)() = nullptr;
}  // namespace

std::uint64_t RefreshPassUnderWay() { return gRefreshPass != nullptr ? gRefreshPass() : 0; }

void SetRefreshPassSource(std::uint64_t (*pass)()) { gRefreshPass = pass; }

bool AcquisitionRunning() { return Checked(mnuFileRecord); }

bool ParameterBarShown() {
  return Checked(mnuSignalStatusBarParameter) || Checked(mnuSpectrStatusBarParameter);
}

bool ActiveParametersShown() {
  return ParameterBarShown() || (ViewTableLoaded && ActiveType() == kelvora::kTypeCurrentMeter);
}

std::int32_t OrbitPartner() {
  const std::int32_t last = ChannelDifferential == 1 ? 16 : 32;
  return IsChannel(ActiveChannel) && ActiveChannel < last ? ActiveChannel + 1 : 0;
}

void AccountSpectrChannel(std::int32_t Channel) {
  AccountSpectrChannel(Channel, Checked(mnuSignalStatusBarParameter) || ViewSpectrLoaded);
}

void AccountSpectrChannel(std::int32_t Channel, bool spectrum) {
  ChannelStepInputs in = ChannelStepInputsOf(Channel);
  in.takeSpectrum = spectrum;
  in.volumeField = in.probes = false;
  PutChannelStep(AccountChannelStep(in, DataModelSpectrum()));
}

void AccountPhaseMarks() {
  const std::int32_t frames = ValidFrameCount();
  const FrameRange selection = AnalysisSelection();
  KelvoraCall<decltype(Otmetchick)>(
      "Otmetchick", 0, SignalData.data(), frames, ChannelOn.data(), ChannelType.data(), &OtmetchickCount,
      OtmetchickPos.data(), OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
      &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast, OtmetchickAuto, &OtmetchickLevel,
      &OtmetchickDirect, ViewBegin, ViewEnd, selection.begin, selection.end, OtmetchickDrebezg,
      OtmetchickNoise, frames);
}

void AccountActiveParameters() {
  const std::int32_t type = ActiveType();
  if (HasProbes(type))
    AccountProbeChannel(ActiveChannel);
  else if (type == kelvora::kTypeCurrentMeter)
    AccountCurrentMeter();
}

namespace {

// What the maxima are computed from, as the library reads it.
struct MaximaInputs {
  const std::int16_t* signal = nullptr;
  std::uint64_t revision = 0;
  std::int32_t viewBegin = 0, viewEnd = 0;
  std::array<std::int32_t, kChannelCount> on{}, zero{};
  bool operator==(const MaximaInputs&) const = default;
};

MaximaInputs MaximaInputsNow() {
  MaximaInputs in;
  in.signal = SignalData.data();
  in.revision = SignalData.Revision();
  in.viewBegin = ViewBegin;
  in.viewEnd = ViewEnd;
  std::copy_n(ChannelOn.data(), kChannelCount, in.on.begin());
  std::copy_n(ChannelZeroCode.data(), kChannelCount, in.zero.begin());
  return in;
}

using MaximaValues = ChannelMaximaValues;

struct MaximaAhead {
  MaximaInputs inputs;
  std::future<MaximaValues> values;
};

std::optional<MaximaAhead>& PendingMaxima() {
  static std::optional<MaximaAhead> ahead;
  return ahead;
}

// The values computed ahead when they were computed from exactly these
// inputs, put where the library would have put them (the channels that are
// on); false otherwise. Either way they are gone.
bool TakeMaximaAhead(const MaximaInputs& now) {
  std::optional<MaximaAhead>& pending = PendingMaxima();
  if (!pending) return false;
  MaximaAhead ahead = std::move(*pending);
  pending.reset();
  const MaximaValues v = ahead.values.get();
  if (!(ahead.inputs == now)) return false;
  for (int c = 0; c < kChannelCount; ++c) {
    if (now.on[static_cast<std::size_t>(c)] != 1) continue;
    const auto k = static_cast<std::size_t>(c);
    ChannelMax(c + 1) = v.max[k];
    ChannelMean(c + 1) = v.mean[k];
    ChannelLast(c + 1) = v.last[k];
  }
  return true;
}

}  // namespace

ChannelMaximaComputation ChannelMaximaComputer() {
  auto* signalMax = KelvoraExport<decltype(AccountSignalMax)>("AccountSignalMax");
  if (signalMax == nullptr) return {};
  return [signalMax](const std::int16_t* signal, std::int32_t viewBegin, std::int32_t viewEnd,
                     const ChannelMaximaInputs& on, const ChannelMaximaInputs& zero) {
    MaximaValues v;
    signalMax(signal, viewBegin, viewEnd, v.max.data(), on.data(), zero.data(), v.mean.data(), v.last.data());
    return v;
  };
}

void OfferChannelMaxima(const ChannelMaximaValues& values, std::int32_t viewBegin, std::int32_t viewEnd,
                        const ChannelMaximaInputs& on, const ChannelMaximaInputs& zero) {
  SettleChannelMaximaAhead();
  MaximaAhead ahead;
  ahead.inputs = MaximaInputsNow();
  ahead.inputs.viewBegin = viewBegin;
  ahead.inputs.viewEnd = viewEnd;
  ahead.inputs.on = on;
  ahead.inputs.zero = zero;
  std::promise<MaximaValues> ready;
  ready.set_value(values);
  ahead.values = ready.get_future();
  PendingMaxima() = std::move(ahead);
}

void AccountChannelMaximaAhead() {
  SettleChannelMaximaAhead();
  const MaximaInputs now = MaximaInputsNow();
  if (PendingMaxima() && PendingMaxima()->inputs == now) return;  // those stand
  const ChannelMaximaComputation compute = ChannelMaximaComputer();
  if (!compute) return;
  MaximaAhead ahead;
  ahead.inputs = now;
  ahead.values = OnKeptWorker(
      [compute, in = now] { return compute(in.signal, in.viewBegin, in.viewEnd, in.on, in.zero); });
  PendingMaxima() = std::move(ahead);
}

void SettleChannelMaximaAhead() {
  if (PendingMaxima()) PendingMaxima()->values.wait();
}

void AccountChannelMaxima() {
  // What the maxima were last computed from. Nothing writes the record
  // during a pass of the refresh step, so within a pass the same inputs give
  // the same values.
  struct Inputs {
    std::uint64_t pass = 0, revision = 0;
    std::int32_t viewBegin = 0, viewEnd = 0;
    std::array<std::int32_t, kChannelCount> on{}, zero{};
    bool Same(const Inputs& o) const {
      return pass == o.pass && revision == o.revision && viewBegin == o.viewBegin && viewEnd == o.viewEnd &&
             std::equal(on.begin(), on.end(), o.on.begin()) &&
             std::equal(zero.begin(), zero.end(), o.zero.begin());
    }
  };
  static std::optional<Inputs> last;
  Inputs now;
  now.pass = RefreshPassUnderWay();
  if (now.pass != 0) {
    now.revision = SignalData.Revision();
    now.viewBegin = ViewBegin;
    now.viewEnd = ViewEnd;
    std::copy_n(ChannelOn.data(), kChannelCount, now.on.begin());
    std::copy_n(ChannelZeroCode.data(), kChannelCount, now.zero.begin());
    if (last && last->Same(now)) return;
  }
  last.reset();
  if (TakeMaximaAhead(MaximaInputsNow())) {
    if (now.pass != 0) last = now;
    return;
  }
  KelvoraCall<decltype(AccountSignalMax)>("AccountSignalMax", 0, SignalData.data(), ViewBegin, ViewEnd,
                                          ChannelMax.data(), ChannelOn.data(), ChannelZeroCode.data(),
                                          ChannelMean.data(), ChannelLast.data());
  if (now.pass != 0) last = now;
}

std::int32_t AccountFormaRotor() {
  return KelvoraCall<decltype(FormaRotorAccount)>(
      "FormaRotorAccount", std::int32_t{-1}, 0, SignalData.data(), ValidFrameCount(), ActiveChannel,
      ChannelOn.data(), ChannelType.data(), FreqDesc, &Polus, &FormaRotorCount, FormaRotorSpeed.data(),
      FormaRotorPoleRms.data(), FormaRotorPercent.data(), FormaRotorPoleRmsMean.data(),
      FormaRotorDistortion.data(), FormaRotorPoleMin.data(), FormaRotorPoleMax.data(),
      FormaRotorHarmAmp.data(), FormaRotorHarmPhase.data(), &FormaRotorHarmMax, OtmetchickLevel);
}

void AccountChannelParameters(std::int32_t Channel) {
  // The spectrum is computed whatever is on the screen: the band values and
  // the probe values are taken from it.
  PutChannelStep(AccountChannelStep(ChannelStepInputsOf(Channel), DataModelSpectrum()));
}

// A computation begun ahead: its inputs, the record's revision then, the
// set of arrays it writes and its result.
struct ChannelParametersJob::Ahead {
  std::shared_ptr<const ChannelStepInputs> in;
  std::uint64_t revision = 0;
  int set = 0;
  std::future<ChannelStepResults> result;
};

ChannelParametersJob::ChannelParametersJob() = default;

ChannelParametersJob::~ChannelParametersJob() {
  // Its worker reads the record and writes this object's arrays.
  if (ahead_) ahead_->result.wait();
}

std::future<ChannelStepResults> ChannelParametersJob::Start(std::shared_ptr<const ChannelStepInputs> in,
                                                            int set) {
  const ChannelStepExports library = ChannelStepExportsFor(*in);
  const SpectrumArrays arrays = buffers_[set].Arrays();
  return OnKeptWorker(
      [in = std::move(in), library, arrays] { return AccountChannelStep(*in, library, arrays); });
}

void ChannelParametersJob::Settle(const Wait& wait) {
  if (!ahead_) return;
  auto& result = ahead_->result;
  wait([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
       [&](std::chrono::milliseconds pause) { result.wait_for(pause); });
  ahead_.reset();
}

void ChannelParametersJob::Account(std::int32_t Channel, const Wait& wait, std::int32_t next) {
  auto in = std::make_shared<ChannelStepInputs>(ChannelStepInputsOf(Channel));
  std::future<ChannelStepResults> computation;
  int set = 0;
  if (ahead_ && ahead_->revision == SignalData.Revision() && SameChannelStepInputs(*ahead_->in, *in)) {
    computation = std::move(ahead_->result);
    set = ahead_->set;
    ahead_.reset();
  } else {
    Settle(wait);
    computation = Start(std::move(in), set);
  }
  wait([&] { return computation.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
       [&](std::chrono::milliseconds pause) { computation.wait_for(pause); });
  const ChannelStepResults results = computation.get();
  if (IsChannel(next)) {
    // next's inputs as they stand once these results are put; its
    // computation writes the other arrays while these are copied in.
    auto ahead = std::make_unique<Ahead>();
    auto nextIn = std::make_shared<ChannelStepInputs>(ChannelStepInputsOf(next));
    PutChannelStepInto(results, *nextIn);
    ahead->in = nextIn;
    ahead->revision = SignalData.Revision();
    ahead->set = 1 - set;
    ahead->result = Start(std::move(nextIn), ahead->set);
    ahead_ = std::move(ahead);
  }
  PutChannelStep(results);
}

void AccountVolumeFieldOf(std::int32_t Channel) {
  ChannelStepInputs in = ChannelStepInputsOf(Channel);
  in.spectrum = in.probes = false;
  PutChannelStep(AccountChannelStep(in, DataModelSpectrum()));
}

bool VolumeValueMeasured(std::int32_t value) { return value != kelvora::kVolumeNoValue; }

bool SpreadMeasured(double sko) { return sko != kelvora::kVolumeNoValue; }

bool ProbeValueMeasured(float amplitude) { return amplitude != kProbeNoValue; }

void AccountOtmetchick() {
  AccountPhaseMarks();
  // Without a cut the library hands back the rate it is given as the
  // record's: that is FreqDesc, the rate of the record in memory (FreqDescR
  // may still be the rate of the record before an import).
  const std::int32_t rate = FreqDesc;
  const double step = StepDesc, duration = TimeRecord;
  const std::int32_t cut =
      KelvoraCall<decltype(CutSignal)>("CutSignal", std::int32_t{1}, SignalData.data(), ValidFrameCount(),
                                       ChannelOn.data(), OtmetchickCount, OtmetchickPos.data(), &NumberRotor,
                                       &FreqDesc, rate, &StepDesc, &FreqOneGarmonic, FreqRotorN, &TimeRecord);
  if (cut == 0) {
    SignalData.MarkAllChanged();
    // The revolutions between the marks now fill every frame.
    SetSignalDataNRecorded(ValidFrameCount());
    MatchRecordDuration();
  } else {
    FreqDesc = rate;
    StepDesc = step;
    TimeRecord = duration;
  }
  AccountPhaseMarks();
}

void AccountSpectrOrbitPair() {
  // The partner first, for its zero code only: the spectrum arrays are left
  // holding the active channel's spectrum, which the other views read.
  if (const std::int32_t partner = OrbitPartner()) AccountSpectrChannel(partner, false);
  AccountSpectrChannel(ActiveChannel);
}
