#include "compute/ChannelResults.h"

#include <memory>

#include "VolumeField.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"

ChannelResults ChannelResultsOf(const ChannelStepResults& r) {
  ChannelResults out;
  out.channel = r.channel;
  out.zeroCode = r.zeroCode;
  out.revolutions = r.spectrumRevolutions;
  out.gain = r.gain;
  out.span = {r.spectrumTaken, r.viewFrames, r.recordFrames, r.rate};
  out.record = RecordStamp::Now();
  if (r.volumeFieldRan) {
    out.bandMax = r.fieldMax;
    out.bandMean = r.fieldMean;
    out.spread = r.sko;
    out.valueList = r.valueList;
  } else {
    out.bandMax.fill(kelvora::kVolumeNoValue);
    out.bandMean.fill(kelvora::kVolumeNoValue);
    out.spread = kelvora::kVolumeNoValue;
  }
  if (r.probesRan) {
    out.probeAmp = r.probeAmp;
    out.probePhase = r.probePhase;
    if (IsChannel(r.channel))
      for (std::int32_t k = 1; k <= 64; ++k) out.probeFreqFound(k) = r.probeFreqFound(k, r.channel);
  } else {
    out.probeAmp.fill(kProbeNoValue);
  }
  return out;
}

bool HarmonicMeasured(const ChannelResults& r) { return HarmonicMeasured(r.probeAmp(0), r.gain); }

QString HarmonicNoValueReason(const ChannelResults& r) {
  return HarmonicNoValueReason(r.probeAmp(0), r.gain);
}

ChannelResults ModelChannelResults(std::int32_t channel) {
  // Values another channel's step or a step over another record left are
  // not this channel's: its own are computed now instead.
  if (IsChannel(channel) && !ModelResultsAreOf(channel)) {
    const std::int32_t own[] = {channel};
    return AccountChannelResults(own, 0).front();
  }
  ChannelResults out;
  out.channel = channel;
  out.zeroCode = IsChannel(channel) ? ChannelZeroCode(channel) : 0;
  out.revolutions = SpectrumRevolutions();
  out.gain = IsChannel(channel) ? ChannelVolume(channel) : 0;
  out.span = CurrentBandSpan();
  out.record = RecordStamp::Now();
  out.bandMax = VolumeFieldMax;
  out.bandMean = VolumeFieldMean;
  out.spread = VolumeFieldSko;
  out.valueList = ParameterValueList;
  out.probeAmp = ProbeAmp;
  out.probePhase = ProbePhase;
  if (IsChannel(channel))
    for (std::int32_t k = 1; k <= 64; ++k) out.probeFreqFound(k) = ProbeFreqFound(k, channel);
  return out;
}

namespace {

// A run's end: the band making's rooms (kept from one row to the next) and
// this thread's transform scratch go back, as the table's worker gives its
// own back when it ends; what stays is the rows' results and the bands kept.
// Only after a run that made bands (reading kept ones borrows no room).
struct RunRoomsGiveBack {
  RunRoomsGiveBack() = default;
  RunRoomsGiveBack(const RunRoomsGiveBack&) = delete;
  RunRoomsGiveBack& operator=(const RunRoomsGiveBack&) = delete;
  ~RunRoomsGiveBack() {
    auto* const kept = KelvoraExport<decltype(VolumeBandRoomsKept)>("VolumeBandRoomsKept");
    auto* const giveBack = KelvoraExport<decltype(VolumeBandRoomsGiveBack)>("VolumeBandRoomsGiveBack");
    if (kept != nullptr && giveBack != nullptr && kept() > 0) giveBack();
  }
};

}  // namespace

std::vector<ChannelResults> AccountChannelResults(std::span<const std::int32_t> channels, std::int32_t put) {
  std::vector<ChannelResults> out(channels.size());
  if (channels.empty() && !IsChannel(put)) return out;
  const RunRoomsGiveBack giveBack;
  // The rows' spectra go into arrays of their own: the data model's keep
  // the spectrum they hold.
  static SpectrumBuffers buffers;
  const auto in =
      std::make_unique<ChannelStepInputs>(ChannelStepInputsOf(channels.empty() ? put : channels.front()));
  const ChannelStepExports library = ChannelStepExportsFor(*in);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] == put) continue;
    in->channel = channels[i];
    const ChannelStepResults r = AccountChannelStep(*in, library, buffers.Arrays());
    ApplyChannelStepToInputs(r, *in);
    PutChannelOwnResults(r);
    out[i] = ChannelResultsOf(r);
  }
  if (!IsChannel(put)) return out;
  in->channel = put;
  const ChannelStepResults r = AccountChannelStep(*in, library, DataModelSpectrum());
  CopyChannelStepToModel(r);
  const ChannelResults own = ChannelResultsOf(r);
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == put) out[i] = own;
  return out;
}
