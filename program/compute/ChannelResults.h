// One channel's results over one analysis span as a value: its band values,
// first harmonic and probes, zero code and revolutions, which the parameter
// table, the parameters page and the reports read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compute/ChannelStep.h"
#include "compute/NoValue.h"
#include "model/ComputedAhead.h"

// What the channel step computed for one channel over one span. An entry
// that was not measured reads kVolumeNoValue (bands, spread) or
// kProbeNoValue (amplitudes, phase 0), as in the data model.
struct ChannelResults {
  std::int32_t channel = 0;
  // The channel's zero code over the span (ADC code; 0 without the mean
  // removed).
  std::int32_t zeroCode = 0;
  // The whole revolutions the spectrum was laid over: -1 not over marks, 0
  // not one within the block.
  std::int32_t revolutions = -1;
  // Peak-to-peak values per band in the channel's unit (0 the overall
  // band), their spread over the revolutions, and the per-revolution list
  // (element 0 the count).
  decltype(VolumeFieldMax) bandMax{};
  decltype(VolumeFieldMean) bandMean{};
  double spread = 0.0;
  decltype(ParameterValueList) valueList{};
  // Amplitudes in the channel's unit (0 the first harmonic, 1..64 the
  // probes) and their phases in whole degrees.
  decltype(ProbeAmp) probeAmp{};
  decltype(ProbePhase) probePhase{};
  // The probe frequencies found, Hz (the channel's row of ProbeFreqFound).
  VbArray<float, 1, 64> probeFreqFound{};
  // The channel's gain code the amplitudes were divided by (whether the
  // first harmonic was measured: HarmonicMeasured, NoValue.h).
  std::int32_t gain = 0;
  // What the channel's band values were computed over (why a band has no
  // value: BandNoValueReason), and the record they were computed from.
  BandSpan span;
  RecordStamp record;
};

// Whether the first harmonic of `r` was measured, and why not (NoValue.h).
bool HarmonicMeasured(const ChannelResults& r);
QString HarmonicNoValueReason(const ChannelResults& r);

// The values of a step; a part that did not run reads as not measured.
ChannelResults ChannelResultsOf(const ChannelStepResults& r);

// The results the data model holds (the active channel's, written by
// CopyChannelStepToModel), with `channel`'s zero code and gain code, when
// they are `channel`'s own over the record in memory (ModelResultsAreOf);
// otherwise `channel`'s own computed now (AccountChannelResults: the
// single-valued results stay as they are). Interface thread.
ChannelResults ModelChannelResults(std::int32_t channel);

// The whole channel step of each of `channels` over the span the data
// model describes, in that order, each from the inputs the data model would
// hold after the ones before it were put: the values AccountChannelParameters
// run over each in turn gives. They are computed in spectrum arrays of this
// function's own and nothing of the data model changes, but for `put` (a
// channel, else nothing): it is computed after the others and its results
// are put into the data model (CopyChannelStepToModel), as
// AccountChannelParameters(put) after them would. What the data model keeps
// per channel (each channel's zero code and row of the probe frequencies
// found) takes every channel's own value (PutChannelOwnResults). Element i
// of the result belongs to channels[i]. Interface thread.
std::vector<ChannelResults> AccountChannelResults(std::span<const std::int32_t> channels, std::int32_t put);
