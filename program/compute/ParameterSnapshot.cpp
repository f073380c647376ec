/*
 * Gathers the active channel's results from the data model's globals into one stored snapshot,
 * stamped with the source it describes, so that staleness is found by comparing that stamp with
 * the present state. The computations write to the model first: spectrum, harmonic or meter
 * values, maxima and bands, then statistics; the last step replaces the snapshot. They run at once
 * or one part per call. Statistics may also be computed elsewhere and offered, and are used if
 * their inputs still match.
 */
#include "compute/ParameterSnapshot.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Kelvora.h"
#include "common/rounding.h"
#include "compute/BandsAhead.h"
#include "compute/ChannelResults.h"
#include "compute/RefreshState.h"
#include "compute/modAccount.h"
#include "compute/modLibrary.h"
#include "model/ComputedAhead.h"
#include "model/modGlobal.h"

namespace {

// Built on first use with taken false, so until AccountParameterBarValues first runs the snapshot
// counts as not current.
ParameterSnapshot& StoredSnapshot() {
  static ParameterSnapshot s;
  return s;
}

bool IsBarChannel(std::int32_t n) { return n >= 1 && n <= kChannelCount; }

// The types whose bar shows the channel's statistics.
bool StatisticsType(std::int32_t type) { return (type >= 4 && type <= 11) || type == 16; }

// Type, volume and ku keep their zero defaults when no bar channel is active, so the channel
// arrays are not indexed with such a number.
ParameterSnapshot::Source SourceNow() {
  ParameterSnapshot::Source s;
  s.channel = ActiveChannel;
  s.viewBegin = ViewBegin;
  s.viewEnd = ViewEnd;
  s.selectBegin = SelectBegin;
  s.selectEnd = SelectEnd;
  s.frames = RecordedWindowNow().frames;
  s.rate = FreqDesc;
  s.blockSizeFFT = BlockSizeFFT;
  s.freqRotorN = FreqRotorN;
  s.filterConst = StatusFilterConst;
  s.revision = SignalData.Revision();
  if (IsBarChannel(ActiveChannel)) {
    s.type = ChannelType(ActiveChannel);
    s.volume = ChannelVolume(ActiveChannel);
    s.ku = ChannelKu(ActiveChannel);
  }
  return s;
}

std::int32_t CodeAt(std::int32_t c, std::int32_t frame) {
  return SignalBuffer<std::int16_t>::InBounds(c, frame) ? SignalData(c, frame) : 0;
}

}  // namespace

ParameterSnapshot TakeParameterSnapshot() {
  ParameterSnapshot s;
  s.source = SourceNow();
  s.taken = true;
  s.pass = RefreshPassUnderWay();
  // The active channel's results as the data model holds them.
  const auto own = std::make_unique<ChannelResults>(ModelChannelResults(ActiveChannel));
  std::copy_n(own->bandMax.data(), 4, s.volumeMax.begin());
  std::copy_n(own->bandMean.data(), 4, s.volumeMean.begin());
  s.volumeSko = own->spread;
  s.bandSpan = CurrentBandSpan();
  // Element 0 holds the count, so n + 1 elements are copied: a count of 3 copies elements 0 to 3,
  // a count of 0 just element 0. The clamp keeps the copy from running past element 1000.
  const std::int32_t n = std::clamp(kelvora::CLng(own->valueList(0)), 0, 1000);
  s.valueList.assign(own->valueList.data(), own->valueList.data() + n + 1);
  s.harmonicAmp = own->probeAmp(0);
  s.harmonicPhase = own->probePhase(0);
  s.valueMax = SignalValueMax;
  s.valueMin = SignalValueMin;
  s.valueMean = SignalValueMean;
  s.valueRms = SignalValueRms;
  s.window = AnalysisWindowNow();
  s.marks = OtmetchickCount;
  s.rpmFirst = OtmetchickRpmFirst;
  s.rpmLast = OtmetchickRpmLast;
  s.percentFirst = OtmetchickPercentFirst;
  s.percentLast = OtmetchickPercentLast;
  const std::int32_t c = ActiveChannel;
  if (IsBarChannel(c)) {
    s.meterRpm = VertuschkaRpm(c);
    s.meterSpeed = VertuschkaSpeed(c);
    s.firstCode = CodeAt(c, s.window.begin);
    s.lastCode = CodeAt(c, s.window.end);
    s.zeroCode = own->zeroCode;
  }
  return s;
}

const ParameterSnapshot& CurrentParameterSnapshot() { return StoredSnapshot(); }

bool ParameterSnapshotCurrent() {
  const ParameterSnapshot& s = StoredSnapshot();
  if (!s.taken) return false;
  const ParameterSnapshot::Source now = SourceNow();
  if (s.source == now) return true;
  // Within the refresh step's pass that took it only the record and the
  // settings may have moved on (the pump's copies between its pieces): the
  // pass draws what it computed.
  ParameterSnapshot::Source window = s.source;
  window.frames = now.frames;
  window.revision = now.revision;
  // Pass 0 means outside a step, so it is ruled out first: two zeros would otherwise match and let
  // a snapshot of an older record count as current.
  return s.pass != 0 && s.pass == RefreshPassUnderWay() && window == now;
}

void AccountParameterBar() {
  AccountParameterBarField();
  AccountParameterBarValues();
}

void AccountParameterBarField() {
  AccountChannelMaxima();
  const BandsMayWait bar;
  AccountVolumeFieldOf(ActiveChannel);
}

namespace {

ComputedAhead<SignalValueInputs, SignalValues>& PendingSignalValues() {
  static ComputedAhead<SignalValueInputs, SignalValues> ahead;
  return ahead;
}

// The values offered for the inputs as they are now, put into the data
// model; false otherwise. Either way they are gone.
bool TakeSignalValuesAhead() {
  const std::optional<SignalValues> values = PendingSignalValues().Take(SignalValueInputsNow());
  if (!values) return false;
  SignalValueMax = values->max;
  SignalValueMin = values->min;
  SignalValueMean = values->mean;
  SignalValueRms = values->rms;
  return true;
}

}  // namespace

void AccountParameterBarValues() {
  const FrameRange view = AnalysedView(), selection = AnalysisSelection();
  if (DimensionDivider == 0) DimensionDivider = 1;
  // The order of the tests matters: offered values are asked for just when the channel has
  // statistics, and the library is called when none fit. For other types the four model values
  // stay as they were.
  if (IsBarChannel(ActiveChannel) && StatisticsType(ChannelType(ActiveChannel)) && !TakeSignalValuesAhead())
    KelvoraCall<decltype(AccountSignalValue)>(
        "AccountSignalValue", 0, SignalData.data(), ActiveChannel, view.begin, view.end, selection.begin,
        selection.end, ChannelKu.data(), ChannelZero.data(), ChannelVolume.data(), ChannelZeroCode.data(),
        &SignalValueMax, &SignalValueMin, &SignalValueMean, &SignalValueRms);
  StoredSnapshot() = TakeParameterSnapshot();
}

// The channel tables are copied, so a worker reads them as they stood here. The record is not:
// signal is a pointer, and comparing inputs compares its address, not its frames.
SignalValueInputs SignalValueInputsNow() {
  SignalValueInputs in;
  in.signal = SignalData.data();
  in.channel = ActiveChannel;
  const FrameRange view = AnalysedView();
  in.viewBegin = view.begin;
  in.viewEnd = view.end;
  const FrameRange selection = AnalysisSelection();
  in.selectBegin = selection.begin;
  in.selectEnd = selection.end;
  std::copy_n(ChannelKu.data(), kChannelCount, in.ku.begin());
  std::copy_n(ChannelZero.data(), kChannelCount, in.zero.begin());
  std::copy_n(ChannelVolume.data(), kChannelCount, in.gain.begin());
  std::copy_n(ChannelZeroCode.data(), kChannelCount, in.zeroCode.begin());
  return in;
}

SignalValueComputation SignalValueComputer() {
  if (!IsBarChannel(ActiveChannel) || !StatisticsType(ChannelType(ActiveChannel))) return {};
  auto* compute = KelvoraExport<decltype(AccountSignalValue)>("AccountSignalValue");
  if (compute == nullptr) return {};
  // Captures just the function pointer; settings come from the argument, not from the model's
  // globals.
  return [compute](const SignalValueInputs& in) {
    SignalValues v;
    compute(in.signal, in.channel, in.viewBegin, in.viewEnd, in.selectBegin, in.selectEnd, in.ku.data(),
            in.zero.data(), in.gain.data(), in.zeroCode.data(), &v.max, &v.min, &v.mean, &v.rms);
    return v;
  };
}

void OfferSignalValues(const SignalValueInputs& in, const RecordStamp& record, const SignalValues& values) {
  PendingSignalValues().Offer(in, values, record);
}

void AccountParameterSnapshot() {
  if (!IsBarChannel(ActiveChannel)) return;
  AccountSpectrChannel(ActiveChannel, true);
  AccountActiveParameters();
  AccountParameterBar();
}

// With a bar channel and an unchanged source, three calls return false, false, true; next_ is then
// 3 and further calls return true without computing.
bool ParameterSnapshotParts::Next() {
  if (!IsBarChannel(ActiveChannel) || next_ > 2) return true;
  if (next_ > 0 && !(SourceNow() == after_)) {
    next_ = 3;
    return true;
  }
  switch (next_++) {
    case 0:
      AccountSpectrChannel(ActiveChannel, true);
      break;
    case 1:
      AccountActiveParameters();
      AccountParameterBarField();
      break;
    default:
      AccountParameterBarValues();
      return true;
  }
  // Noted after the part has run, so what the part itself changed is not taken for an outside
  // change.
  after_ = SourceNow();
  return false;
}

namespace {
int g_snapshotsLeftToTheStep = 0;
int g_snapshotsLeft = 0;  // bars that left theirs, counted since the start
}  // namespace

// Remembers the running total instead of resetting it, so nested objects each judge for
// themselves: one made at a total of 5 sees Left() turn true once NoteLeft makes it 6.
SnapshotLeftToTheStep::SnapshotLeftToTheStep() : leftBefore_(g_snapshotsLeft) { ++g_snapshotsLeftToTheStep; }
SnapshotLeftToTheStep::~SnapshotLeftToTheStep() { --g_snapshotsLeftToTheStep; }
bool SnapshotLeftToTheStep::Held() { return g_snapshotsLeftToTheStep > 0; }
void SnapshotLeftToTheStep::NoteLeft() { ++g_snapshotsLeft; }
bool SnapshotLeftToTheStep::Left() const { return g_snapshotsLeft != leftBefore_; }
