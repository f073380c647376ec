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
#include "core/KeptWorkers.h"
#include "core/ParameterSnapshot.h"
#include "core/SharedNames.h"
#include "core/modCommands.h"
#include "core/modGlobal.h"
#include "core/modLibrary.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"

namespace {

// The measurement type of the active channel; -1 when no channel is active.
std::int32_t ActiveType() { return IsChannel(ActiveChannel) ? ChannelType(ActiveChannel) : -1; }

// Types whose spectrum gives first-harmonic and probe values.
bool HasProbes(std::int32_t type) {
  static constexpr std::int32_t kTypes[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 14, 15};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The sensitivities the amplitude parameters are computed with: a
// ChannelKu of 0 counts as 1.
std::array<float, kChannelCount> VolumeFieldKu() {
  std::array<float, kChannelCount> ku{};
  for (std::int32_t n = 1; n <= kChannelCount; ++n)
    ku[static_cast<std::size_t>(n - 1)] = ChannelKu(n) != 0.0f ? ChannelKu(n) : 1.0f;
  return ku;
}

// Whether the spectrum arrays hold a spectrum of the channel last
// computed (AccountSpectrChannel).
bool g_spectrumTaken = false;

// The line count before AccountSpectrFull: the library writes it only when
// it lays a spectrum out (an FFT block and a window long enough for one).
constexpr std::int32_t kNoLines = -1;

// Without a spectrum there was nothing to search: the probes have no value,
// not a 0.
void MarkProbesWithoutSpectrum(bool spectrumTaken, decltype(ProbeAmp)& amplitudes) {
  if (!spectrumTaken) amplitudes.fill(kProbeNoValue);
}

// Half of the record, rounded half to even: the spectrum length the probe
// search walks.
std::int32_t HalfRecord() { return kelvora::CLng(ValidFrameCount() / 2.0); }

void AccountProbeChannel(std::int32_t channel) {
  KelvoraCall<decltype(AccountProbe)>("AccountProbe", 0, channel, HalfRecord(), ProbeAmp.data(),
                                      ProbePhase.data(), ChannelProbeFreq.data(), ProbeFreqFound.data(),
                                      ChannelType.data(), ChannelVolume.data(), FreqOneGarmonic, StepDesc,
                                      SpectrAmp.data(), SpectrRe.data(), SpectrIm.data());
  MarkProbesWithoutSpectrum(g_spectrumTaken, ProbeAmp);
}

void AccountCurrentMeter() {
  // The pulse thresholds in millivolts, as ADC codes.
  const std::int32_t high = kelvora::CLng(ImpulseOn / 1.25);
  const std::int32_t low = kelvora::CLng(ImpulseOff / 1.25);
  KelvoraCall<decltype(Vertuschka)>(
      "Vertuschka", 0, SignalData.data(), ChannelOn.data(), ChannelActive.data(), ChannelType.data(),
      ChannelKu.data(), ChannelZero.data(), FreqDesc, ViewBegin, ViewEnd, SelectBegin, SelectEnd,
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

bool AcquisitionRunning() { return Checked(mnuFileRecord); }

bool ParameterBarShown() {
  return Checked(mnuSignalStatusBarParameter) || Checked(mnuSpectrStatusBarParameter);
}

std::int32_t OrbitPartner() {
  const std::int32_t last = ChannelDifferential == 1 ? 16 : 32;
  return IsChannel(ActiveChannel) && ActiveChannel < last ? ActiveChannel + 1 : 0;
}

void AccountSpectrChannel(std::int32_t Channel) {
  AccountSpectrChannel(Channel, Checked(mnuSignalStatusBarParameter) || ViewSpectrLoaded);
}

void AccountSpectrChannel(std::int32_t Channel, bool spectrum) {
  // Without a spectrum laid out the count stays as it was and the spectrum
  // arrays come back cleared.
  std::int32_t lines = kNoLines;
  KelvoraCall<decltype(AccountSpectrFull)>(
      "AccountSpectrFull", 0, WorkRe.data(), WorkIm.data(), SpectrRe.data(), SpectrIm.data(),
      SpectrAmp.data(), SelectBegin, SelectEnd, ViewBegin, ViewEnd, DataNGlobal, ValidFrameCount(),
      SignalData.data(), Channel, ChannelZeroCode.data(), ChannelType.data(),
      static_cast<std::uint8_t>(StatusFilterConst ? 1 : 0), BlockSizeFFT, &StepDesc, FreqDesc, &lines,
      &SpectrMax, ChannelKu.data(), OtmetchickCount, OtmetchickPos.data(),
      static_cast<std::uint8_t>(spectrum ? 1 : 0));
  g_spectrumTaken = spectrum && lines != kNoLines;
  if (lines != kNoLines) SpectrLinesN = lines;
}

void AccountPhaseMarks() {
  const std::int32_t frames = ValidFrameCount();
  KelvoraCall<decltype(Otmetchick)>("Otmetchick", 0, SignalData.data(), frames, ChannelOn.data(),
                                    ChannelType.data(), &OtmetchickCount, OtmetchickPos.data(),
                                    OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
                                    &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast,
                                    OtmetchickAuto, &OtmetchickLevel, &OtmetchickDirect, ViewBegin, ViewEnd,
                                    SelectBegin, SelectEnd, OtmetchickDrebezg, OtmetchickNoise, frames);
}

void AccountActiveParameters() {
  const std::int32_t type = ActiveType();
  if (HasProbes(type))
    AccountProbeChannel(ActiveChannel);
  else if (type == kelvora::kTypeCurrentMeter)
    AccountCurrentMeter();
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
  if (RefreshRunning()) {
    now.pass = RefreshPasses();
    now.revision = SignalData.Revision();
    now.viewBegin = ViewBegin;
    now.viewEnd = ViewEnd;
    std::copy_n(ChannelOn.data(), kChannelCount, now.on.begin());
    std::copy_n(ChannelZeroCode.data(), kChannelCount, now.zero.begin());
    if (last && last->Same(now)) return;
  }
  last.reset();
  KelvoraCall<decltype(AccountSignalMax)>("AccountSignalMax", 0, SignalData.data(), ViewBegin, ViewEnd,
                                          ChannelMax.data(), ChannelOn.data(), ChannelZeroCode.data(),
                                          ChannelMean.data(), ChannelLast.data());
  if (RefreshRunning()) last = now;
}

std::int32_t AccountFormaRotor() {
  return KelvoraCall<decltype(FormaRotorAccount)>(
      "FormaRotorAccount", std::int32_t{-1}, 0, SignalData.data(), ValidFrameCount(), ActiveChannel,
      ChannelOn.data(), ChannelType.data(), FreqDesc, &Polus, &FormaRotorCount, FormaRotorSpeed.data(),
      FormaRotorPoleRms.data(), FormaRotorPercent.data(), FormaRotorPoleRmsMean.data(),
      FormaRotorDistortion.data(), FormaRotorPoleMin.data(), FormaRotorPoleMax.data(),
      FormaRotorHarmAmp.data(), FormaRotorHarmPhase.data(), &FormaRotorHarmMax, OtmetchickLevel);
}

void AccountActiveChannel() {
  if (ActiveType() == kelvora::kTypePhaseMarker) return;
  AccountSpectrChannel(ActiveChannel);
  if (ParameterBarShown()) AccountActiveParameters();
  // The signal view's parameter bar from the same spectrum.
  if (ViewSignalLoaded && Checked(mnuSignalStatusBarParameter)) AccountParameterBar();

  // The windows that show the active channel's analyses.
  if (ViewSpectrLoaded) {
    CallViewHook(ViewHook::SpectrBuildSpectr);
    if (Checked(mnuSpectrStatusBarParameter)) CallViewHook(ViewHook::SpectrOutStatusBarParameter);
  }
  if (ViewSignalLoaded && Checked(mnuSignalStatusBarParameter))
    CallViewHook(ViewHook::SignalOutStatusBarParameter);
  if (ViewParametersLoaded) CallViewHook(ViewHook::ParametersOutData, 0);
  if (ViewTableLoaded) CallViewHook(ViewHook::TableBuildData);
  if (ViewSpectrumLoaded) CallViewHook(ViewHook::SpectrumBuildCascadeSpectrum);
  if (ViewTraectoriaLoaded) CallViewHook(ViewHook::TraectoriaBuildTraectoria);
  if (PluginAFLoaded) CallViewHook(ViewHook::AFBuildAF);
  if (ServiceSoundAlarmLoaded) CallViewHook(ViewHook::SoundAlarmRefreshData);
}

void AccountChannelParameters(std::int32_t Channel) {
  // The spectrum is computed whatever is on the screen: the band values and
  // the probe values below are taken from it.
  AccountSpectrChannel(Channel, true);
  AccountVolumeFieldOf(Channel, SelectBegin, SelectEnd);
  AccountProbeChannel(Channel);
}

// The spectrum arrays of a run (taken by the worker at its first channel).
struct ChannelParametersJob::Buffers {
  decltype(WorkRe) workRe{};
  decltype(WorkIm) workIm{};
  decltype(SpectrRe) spectrRe{};
  decltype(SpectrIm) spectrIm{};
  decltype(SpectrAmp) spectrAmp{};
  std::int32_t maximum = 0;
};

ChannelParametersJob::ChannelParametersJob() = default;
ChannelParametersJob::~ChannelParametersJob() = default;

void ChannelParametersJob::Account(std::int32_t Channel, const Wait& wait) {
  // The library's entries, looked up here in the order of the calls.
  auto* spectrum = KelvoraExport<decltype(AccountSpectrFull)>("AccountSpectrFull");
  auto* volume = KelvoraExport<decltype(AccountVolumeField)>("AccountVolumeField");
  auto* probe = KelvoraExport<decltype(AccountProbe)>("AccountProbe");
  // Everything the computation reads or writes but the record's codes, as
  // the data model holds it now.
  struct Inputs {
    std::int32_t selectBegin = SelectBegin, selectEnd = SelectEnd, viewBegin = ViewBegin, viewEnd = ViewEnd;
    std::int32_t frames = ValidFrameCount(), half = HalfRecord(), blockSizeFFT = BlockSizeFFT;
    std::int32_t freqDesc = FreqDesc, marks = OtmetchickCount, lines = SpectrLinesN;
    std::uint8_t removeMean = StatusFilterConst ? 1 : 0;
    double freqRotorN = FreqRotorN, freqOneGarmonic = FreqOneGarmonic;
    decltype(ChannelZeroCode) zeroCode = ChannelZeroCode;
    decltype(ChannelType) type = ChannelType;
    decltype(ChannelKu) channelKu = ChannelKu;
    decltype(ChannelVolume) gain = ChannelVolume;
    decltype(ChannelProbeFreq) probeFreq = ChannelProbeFreq;
    decltype(OtmetchickPos) markPos = OtmetchickPos;
    const std::int16_t* codes = SignalData.data();
  };
  struct Outputs {
    double stepDesc = StepDesc, sko = VolumeFieldSko;
    std::int32_t lines = kNoLines;
    decltype(VolumeFieldMax) fieldMax = VolumeFieldMax;
    decltype(VolumeFieldMean) fieldMean = VolumeFieldMean;
    decltype(ParameterValueList) list = ParameterValueList;
    decltype(ProbeAmp) probeAmp = ProbeAmp;
    decltype(ProbePhase) probePhase = ProbePhase;
    decltype(ProbeFreqFound) found = ProbeFreqFound;
  };
  const auto in = std::make_unique<Inputs>();
  const auto out = std::make_unique<Outputs>();
  const std::array<float, kChannelCount> ku = VolumeFieldKu();
  Inputs& i = *in;
  Outputs& o = *out;
  auto computation = OnKeptWorker([&] {
    if (!b_) b_ = std::make_unique<Buffers>();
    Buffers& b = *b_;
    if (spectrum)
      spectrum(b.workRe.data(), b.workIm.data(), b.spectrRe.data(), b.spectrIm.data(), b.spectrAmp.data(),
               i.selectBegin, i.selectEnd, i.viewBegin, i.viewEnd, DataNGlobal, i.frames, i.codes, Channel,
               i.zeroCode.data(), i.type.data(), i.removeMean, i.blockSizeFFT, &o.stepDesc, i.freqDesc,
               &o.lines, &b.maximum, i.channelKu.data(), i.marks, i.markPos.data(), 1);
    // The count as the data model holds it after the spectrum step.
    const std::int32_t lines = o.lines != kNoLines ? o.lines : i.lines;
    if (volume)
      volume(Channel, ku.data(), i.gain.data(), i.type.data(), i.viewBegin, i.viewEnd, i.selectBegin,
             i.selectEnd, i.codes, o.fieldMax.data(), o.fieldMean.data(), &o.sko, i.frames, b.workRe.data(),
             b.workIm.data(), b.spectrRe.data(), b.spectrIm.data(), o.stepDesc, lines, i.freqRotorN,
             i.blockSizeFFT, i.marks, i.markPos.data(), o.list.data());
    if (probe)
      probe(Channel, i.half, o.probeAmp.data(), o.probePhase.data(), i.probeFreq.data(), o.found.data(),
            i.type.data(), i.gain.data(), i.freqOneGarmonic, o.stepDesc, b.spectrAmp.data(),
            b.spectrRe.data(), b.spectrIm.data());
  });
  wait([&] { return computation.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  computation.get();
  MarkProbesWithoutSpectrum(spectrum && o.lines != kNoLines, o.probeAmp);
  ChannelZeroCode = i.zeroCode;
  StepDesc = o.stepDesc;
  if (o.lines != kNoLines) SpectrLinesN = o.lines;
  VolumeFieldMax = o.fieldMax;
  VolumeFieldMean = o.fieldMean;
  VolumeFieldSko = o.sko;
  ParameterValueList = o.list;
  ProbeAmp = o.probeAmp;
  ProbePhase = o.probePhase;
  ProbeFreqFound = o.found;
}

void AccountVolumeFieldOf(std::int32_t Channel, std::int32_t selectBegin, std::int32_t selectEnd) {
  const std::array<float, kChannelCount> ku = VolumeFieldKu();
  KelvoraCall<decltype(AccountVolumeField)>(
      "AccountVolumeField", 0, Channel, ku.data(), ChannelVolume.data(), ChannelType.data(), ViewBegin,
      ViewEnd, selectBegin, selectEnd, SignalData.data(), VolumeFieldMax.data(), VolumeFieldMean.data(),
      &VolumeFieldSko, ValidFrameCount(), WorkRe.data(), WorkIm.data(), SpectrRe.data(), SpectrIm.data(),
      StepDesc, SpectrLinesN, FreqRotorN, BlockSizeFFT, OtmetchickCount, OtmetchickPos.data(),
      ParameterValueList.data());
}

bool VolumeValueMeasured(std::int32_t value) { return value != kelvora::kVolumeNoValue; }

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
