#include "compute/modAccount.h"

#include <algorithm>
#include <array>
#include <future>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ChannelStatistics.h"
#include "CurrentMeter.h"
#include "PhaseMarks.h"
#include "RotorForm.h"
#include "SpectrumMarkWindow.h"
#include "VolumeField.h"
#include "common/channeltype.h"
#include "common/rounding.h"
#include "compute/BandsAhead.h"
#include "compute/ChannelStep.h"
#include "compute/RefreshState.h"
#include "compute/modLibrary.h"
#include "model/ComputedAhead.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/modGlobal.h"

namespace {

// The measurement type of the active channel; -1 when no channel is active.
std::int32_t ActiveType() { return IsChannel(ActiveChannel) ? ChannelType(ActiveChannel) : -1; }

// The probes part of the channel step for the channel, over the spectrum
// the data model's arrays hold.
void AccountProbeChannel(std::int32_t channel) {
  ChannelStepInputs in = ChannelStepInputsOf(channel);
  in.spectrum = in.volumeField = false;
  CopyChannelStepToModel(AccountChannelStep(in, DataModelSpectrum()));
}

// The zero codes AccountChannelZeroCodes wrote last.
std::array<std::int32_t, kChannelCount>& LastZeroCodes() {
  static std::array<std::int32_t, kChannelCount> codes{};
  return codes;
}

void AccountCurrentMeter() {
  // The pulse thresholds in millivolts, as ADC codes.
  const std::int32_t high = kelvora::CLng(ImpulseOn / 1.25);
  const std::int32_t low = kelvora::CLng(ImpulseOff / 1.25);
  const FrameRange view = AnalysedView(), selection = AnalysisSelection();
  KelvoraCall<decltype(Vertuschka)>(
      "Vertuschka", 0, SignalData.data(), ChannelOn.data(), ChannelActive.data(), ChannelType.data(),
      ChannelKu.data(), ChannelZero.data(), FreqDesc, view.begin, view.end, selection.begin, selection.end,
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

std::int32_t OrbitPartner() {
  const std::int32_t last = ChannelDifferential == 1 ? 16 : 32;
  return IsChannel(ActiveChannel) && ActiveChannel < last ? ActiveChannel + 1 : 0;
}

void AccountSpectrChannel(std::int32_t Channel, bool spectrum) {
  ChannelStepInputs in = ChannelStepInputsOf(Channel);
  in.takeSpectrum = spectrum;
  in.volumeField = in.probes = false;
  CopyChannelStepToModel(AccountChannelStep(in, DataModelSpectrum()));
}

void AccountPhaseMarks() {
  // Marks, level and direction from the recorded frames: frames never
  // recorded are no signal of the marker.
  const std::int32_t frames = RecordedWindowNow().frames;
  const FrameRange view = AnalysedView(), selection = AnalysisSelection();
  KelvoraCall<decltype(Otmetchick)>(
      "Otmetchick", 0, SignalData.data(), frames, ChannelOn.data(), ChannelType.data(), &OtmetchickCount,
      OtmetchickPos.data(), OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
      &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast, OtmetchickAuto, &OtmetchickLevel,
      &OtmetchickDirect, view.begin, view.end, selection.begin, selection.end, OtmetchickDrebezg,
      OtmetchickNoise, frames);
}

void AccountActiveParameters() {
  const std::int32_t type = ActiveType();
  if (HasProbeValues(type))
    AccountProbeChannel(ActiveChannel);
  else if (type == kelvora::kTypeCurrentMeter)
    AccountCurrentMeter();
}

namespace {

// What the zero codes were last computed from.
struct ZeroCodeInputs {
  RecordStamp record;
  const std::int16_t* codes = nullptr;
  std::int32_t frames = 0, viewBegin = 0, viewEnd = 0, selectBegin = 0, selectEnd = 0;
  bool removeMean = false;
  std::array<std::int32_t, kChannelCount> on{}, type{};
  std::vector<std::int32_t> marks;
  bool operator==(const ZeroCodeInputs&) const = default;
};

ZeroCodeInputs ZeroCodeInputsNow() {
  ZeroCodeInputs in;
  in.record = RecordStamp::Now();
  in.codes = SignalData.data();
  in.frames = RecordedWindowNow().frames;
  const FrameRange view = AnalysedView();
  in.viewBegin = view.begin;
  in.viewEnd = view.end;
  const FrameRange selection = AnalysisSelection();
  in.selectBegin = selection.begin;
  in.selectEnd = selection.end;
  in.removeMean = StatusFilterConst;
  std::copy_n(ChannelOn.data(), kChannelCount, in.on.begin());
  std::copy_n(ChannelType.data(), kChannelCount, in.type.begin());
  const std::int32_t marks =
      std::clamp<std::int32_t>(OtmetchickCount, 0, static_cast<std::int32_t>(OtmetchickPos.size()));
  in.marks.assign(OtmetchickPos.data(), OtmetchickPos.data() + marks);
  return in;
}

}  // namespace

void AccountChannelZeroCodes() {
  static std::optional<ZeroCodeInputs> last;
  ZeroCodeInputs now = ZeroCodeInputsNow();
  // The codes written last time stand while nothing they came from changed
  // and no step put another value meanwhile.
  if (last && *last == now) {
    bool kept = true;
    for (std::int32_t c = 1; c <= kChannelCount && kept; ++c)
      kept = ChannelOn(c) == 0 || ChannelZeroCode(c) == LastZeroCodes()[static_cast<std::size_t>(c - 1)];
    if (kept) return;
  }
  last.reset();
  auto* zeroCodes = KelvoraExport<decltype(AccountZeroCodes)>("AccountZeroCodes");
  if (zeroCodes == nullptr) return;
  zeroCodes(now.selectBegin, now.selectEnd, now.viewBegin, now.viewEnd, now.frames, now.codes,
            ChannelOn.data(), ChannelType.data(), static_cast<std::uint8_t>(now.removeMean ? 1 : 0),
            static_cast<std::int32_t>(now.marks.size()), now.marks.data(), ChannelZeroCode.data());
  std::copy_n(ChannelZeroCode.data(), kChannelCount, LastZeroCodes().begin());
  last = std::move(now);
}

namespace {

// What the maxima are computed from, as the library reads it (the record
// itself goes with the stamp of what is computed ahead).
struct MaximaInputs {
  const std::int16_t* signal = nullptr;
  std::int32_t viewBegin = 0, viewEnd = 0;
  std::array<std::int32_t, kChannelCount> on{}, zero{};
  bool operator==(const MaximaInputs&) const = default;
};

MaximaInputs MaximaInputsNow() {
  MaximaInputs in;
  in.signal = SignalData.data();
  const FrameRange view = AnalysedView();
  in.viewBegin = view.begin;
  in.viewEnd = view.end;
  std::copy_n(ChannelOn.data(), kChannelCount, in.on.begin());
  std::copy_n(ChannelZeroCode.data(), kChannelCount, in.zero.begin());
  return in;
}

using MaximaValues = ChannelMaximaValues;

ComputedAhead<MaximaInputs, MaximaValues>& PendingMaxima() {
  static ComputedAhead<MaximaInputs, MaximaValues> ahead;
  return ahead;
}

// The values computed ahead when they were computed from exactly these
// inputs, put where the library would have put them (the channels that are
// on); false otherwise. Either way they are gone.
bool TakeMaximaAhead(const MaximaInputs& now) {
  const std::optional<MaximaValues> v = PendingMaxima().Take(now);
  if (!v) return false;
  for (int c = 0; c < kChannelCount; ++c) {
    if (now.on[static_cast<std::size_t>(c)] != 1) continue;
    const auto k = static_cast<std::size_t>(c);
    ChannelMax(c + 1) = v->max[k];
    ChannelMean(c + 1) = v->mean[k];
    ChannelLast(c + 1) = v->last[k];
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

ChannelMaximaOfRuns::ChannelMaximaOfRuns()
    : extremes_(KelvoraExport<Extremes>("AccountCodeRunExtremes")),
      finish_(KelvoraExport<OfExtremes>("AccountSignalMaxOfExtremes")) {
  static_assert(std::is_same_v<Extremes, decltype(AccountCodeRunExtremes)>);
  static_assert(std::is_same_v<OfExtremes, decltype(AccountSignalMaxOfExtremes)>);
}

void ChannelMaximaOfRuns::Begin(std::int32_t stretches, const std::vector<int>& channels) {
  stretches_ = std::max(stretches, 0);
  channels_.assign(channels.begin(), channels.end());
  const auto entries = static_cast<std::size_t>(stretches_) * kChannelCount;
  largest_.assign(entries, 0);
  smallest_.assign(entries, 0);
  sums_.assign(entries, 0);
}

void ChannelMaximaOfRuns::Run(std::int32_t s, int k, const std::uint8_t* run, std::int32_t codes) {
  if (!Ready() || s < 0 || s >= stretches_ || k < 0 || static_cast<std::size_t>(k) >= channels_.size())
    return;
  const auto at = static_cast<std::size_t>(s) * kChannelCount;
  extremes_(run, codes, 1, 0, channels_.data() + k, largest_.data() + at, smallest_.data() + at,
            sums_.data() + at);
}

std::optional<ChannelMaximaValues> ChannelMaximaOfRuns::Finish(std::int32_t frames,
                                                               const std::int16_t* lastFrame,
                                                               const ChannelMaximaInputs& on,
                                                               const ChannelMaximaInputs& zero) const {
  if (!Ready()) return std::nullopt;
  for (int c = 1; c <= kChannelCount; ++c)
    if (on[static_cast<std::size_t>(c - 1)] == 1 &&
        std::find(channels_.begin(), channels_.end(), c) == channels_.end())
      return std::nullopt;
  MaximaValues v;
  finish_(frames, stretches_, largest_.data(), smallest_.data(), sums_.data(), lastFrame, v.max.data(),
          on.data(), zero.data(), v.mean.data(), v.last.data());
  return v;
}

void OfferChannelMaxima(const ChannelMaximaValues& values, std::int32_t viewBegin, std::int32_t viewEnd,
                        const ChannelMaximaInputs& on, const ChannelMaximaInputs& zero) {
  MaximaInputs in = MaximaInputsNow();
  in.viewBegin = viewBegin;
  in.viewEnd = viewEnd;
  in.on = on;
  in.zero = zero;
  PendingMaxima().Offer(in, values);
}

void AccountChannelMaximaAhead() {
  SettleChannelMaximaAhead();
  AccountChannelZeroCodes();
  const MaximaInputs now = MaximaInputsNow();
  if (PendingMaxima().Holds(now)) return;  // those stand
  const ChannelMaximaComputation compute = ChannelMaximaComputer();
  if (!compute) return;
  PendingMaxima().Start(now, OnKeptWorker([compute, in = now] {
                          return compute(in.signal, in.viewBegin, in.viewEnd, in.on, in.zero);
                        }));
}

void SettleChannelMaximaAhead() { PendingMaxima().Settle(); }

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
  AccountChannelZeroCodes();
  Inputs now;
  now.pass = RefreshPassUnderWay();
  if (now.pass != 0) {
    now.revision = SignalData.Revision();
    const FrameRange view = AnalysedView();
    now.viewBegin = view.begin;
    now.viewEnd = view.end;
    std::copy_n(ChannelOn.data(), kChannelCount, now.on.begin());
    std::copy_n(ChannelZeroCode.data(), kChannelCount, now.zero.begin());
    if (last && last->Same(now)) return;
  }
  last.reset();
  if (TakeMaximaAhead(MaximaInputsNow())) {
    if (now.pass != 0) last = now;
    return;
  }
  const FrameRange view = AnalysedView();
  KelvoraCall<decltype(AccountSignalMax)>("AccountSignalMax", 0, SignalData.data(), view.begin, view.end,
                                          ChannelMax.data(), ChannelOn.data(), ChannelZeroCode.data(),
                                          ChannelMean.data(), ChannelLast.data());
  if (now.pass != 0) last = now;
}

std::int32_t AccountFormaRotor() {
  std::array<std::int32_t, kelvora::kRotorCountEntries> count{};
  const std::int32_t code = KelvoraCall<decltype(FormaRotorAccountCounted)>(
      "FormaRotorAccountCounted", std::int32_t{-1}, 0, SignalData.data(), RecordedWindowNow().frames, ActiveChannel,
      ChannelOn.data(), ChannelType.data(), FreqDesc, &Polus, &FormaRotorCount, FormaRotorSpeed.data(),
      FormaRotorPoleRms.data(), FormaRotorPercent.data(), FormaRotorPoleRmsMean.data(),
      FormaRotorDistortion.data(), FormaRotorPoleMin.data(), FormaRotorPoleMax.data(),
      FormaRotorHarmAmp.data(), FormaRotorHarmPhase.data(), &FormaRotorHarmMax, OtmetchickLevel,
      count.data());
  if (code == 0) {
    FormaRotorPoles = count[kelvora::kRotorFormPoles];
    FormaRotorLeftOut = count[kelvora::kRotorLeftOut];
    FormaRotorCountUncertain = count[kelvora::kRotorCountUncertain] != 0;
  }
  return code;
}

QString FormaRotorCountText() {
  if (FormaRotorCountUncertain)
    return QStringLiteral("Число полюсов не определено: полуволна слабее порога счёта (форма по ") +
           QString::number(FormaRotorPoles) + QStringLiteral(" полюсам, в настройку не записано)");
  QString text = QStringLiteral("Полюсов: ") + QString::number(FormaRotorPoles);
  if (FormaRotorLeftOut > 0)
    text +=
        QStringLiteral("; не учтено оборотов с другим числом полюсов: ") + QString::number(FormaRotorLeftOut);
  return text;
}

QString FormaRotorFailureText(std::int32_t code, bool brief) {
  if (code != kelvora::kRotorPoleCountsDiffer) return {};
  if (brief) return QStringLiteral("Число полюсов различно по оборотам");
  return QStringLiteral(
             "Форма ротора не построена: ни одно число полюсов не насчитано в большинстве оборотов записи "
             "(проверьте метки отметчика и ЭДС витка).\r\nКоличество полюсов ротора оставлено прежним: %1.")
      .arg(Polus);
}

ChannelResults AccountChannelParameters(std::int32_t Channel) {
  // The spectrum is computed whatever is on the screen: the band values and
  // the probe values are taken from it.
  const ChannelStepResults r = AccountChannelStepHere(ChannelStepInputsOf(Channel), DataModelSpectrum());
  CopyChannelStepToModel(r);
  return ChannelResultsOf(r);
}

namespace {

// What the band values are computed from: the step's inputs, the
// frequencies the probes found aside (the band values do not read them),
// and the spectrum the data model's arrays hold (no spectrum put into them
// since).
struct VolumeFieldInputs {
  ChannelStepInputs in;
  std::uint64_t spectrumPuts = 0;
};
// The inputs of a use, compared without a copy.
struct VolumeFieldUse {
  const ChannelStepInputs& in;
  std::uint64_t spectrumPuts = 0;
};
struct SameVolumeFieldInputs {
  bool operator()(const VolumeFieldInputs& a, const VolumeFieldUse& b) const {
    return a.spectrumPuts == b.spectrumPuts && SameChannelStepInputs(a.in, b.in);
  }
};

ComputedAhead<VolumeFieldInputs, ChannelStepResults, SameVolumeFieldInputs>& PendingVolumeField() {
  static ComputedAhead<VolumeFieldInputs, ChannelStepResults, SameVolumeFieldInputs> ahead;
  return ahead;
}

}  // namespace

void AccountVolumeFieldOf(std::int32_t Channel) {
  ChannelStepInputs in = ChannelStepInputsOf(Channel);
  in.spectrum = in.probes = false;
  // Not read without the probes part: left out of what is compared.
  in.probeFreqFound = {};
  if (const std::optional<ChannelStepResults> ahead =
          PendingVolumeField().Take(VolumeFieldUse{in, SpectrumPuts()})) {
    CopyChannelStepToModel(*ahead);
    return;
  }
  CopyChannelStepToModel(AccountChannelStepHere(in, DataModelSpectrum()));
}

void OfferVolumeField(const ChannelStepInputs& in, const RecordStamp& record, const ChannelStepResults& r) {
  VolumeFieldInputs key{in, SpectrumPuts()};
  key.in.probeFreqFound = {};
  PendingVolumeField().Offer(key, r, record);
}

bool VolumeValueMeasured(std::int32_t value) {
  return value != kelvora::kVolumeNoValue && value != kelvora::kVolumeUnresolved && !VolumeValuePending(value);
}

bool SpreadMeasured(double sko) { return sko != kelvora::kVolumeNoValue && !SpreadPending(sko); }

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

void AccountSpectrOrbitPair(bool spectrum) {
  // The partner first, for its zero code only: the spectrum arrays are left
  // holding the active channel's spectrum, which the other views read.
  if (const std::int32_t partner = OrbitPartner()) AccountSpectrChannel(partner, false);
  AccountSpectrChannel(ActiveChannel, spectrum);
}
