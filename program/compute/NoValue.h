// How a value the computations could not measure is shown: one mark on every
// surface (the parameter bar, the parameter table and page, the reports'
// cells), and, for the band values, the reason in words for a tool tip.
#pragma once

#include <QString>
#include <cstdint>

// The mark of a value that was not measured ("?"), wherever it is shown.
QString NoValueMark();

// The mark of a volume-field value (or spread) without a number: "…" while
// a worker computes it (BandsAhead.h), else NoValueMark(); and its tip: that
// it is being computed, else `reason`.
QString VolumeValueMark(std::int32_t value);
QString SpreadMark(double sko);
QString VolumeValueTip(std::int32_t value, const QString& reason);

// Whether the first harmonic (`amplitude`, entry 0 of ProbeAmp, divided by
// 4^gainCode) was measured: its line was found in a spectrum and stood
// above 1.0 before that division, the level from which the phase is
// measured. At or below it neither the amplitude nor the phase has a
// value on any surface (the phase was never measured).
bool HarmonicMeasured(float amplitude, std::int32_t gainCode);
// Why the first harmonic has no value, in words for a tool tip or a cell
// comment; empty when it was measured.
QString HarmonicNoValueReason(float amplitude, std::int32_t gainCode);

// What the band values of the last step were read over: whether a spectrum
// was taken, the frames of the view (or of the selection's part in it) that
// every band reads, the record's frames (the bands' context) and the rate
// (Hz) the record was sampled at.
struct BandSpan {
  bool spectrumTaken = false;
  std::int64_t viewFrames = 0;
  std::int64_t recordFrames = 0;
  std::int32_t rate = 0;
  // Bands 1..3 the record cannot resolve (two components across an edge
  // closer than its resolution), as the library marked them.
  bool unresolved[4] = {false, false, false, false};
};
// The span of the band values the data model holds now.
BandSpan CurrentBandSpan();

// Why band `band` (1: 0-1 Hz, 2: 1-30 Hz, 3: 30-200 Hz) has no value over
// `span`, in words for the tool tip: no spectrum, or a record shorter than
// the least the band needs (the library's VolumeBandLeastSeconds: a cycle of
// its lower edge), or two components the record cannot tell apart across an
// edge of the band. It names the view the engineer sees, never another span.
// Band 0, an overall level measured on the frames themselves (a runout's
// too), has none only without a frame in the window.
QString BandNoValueReason(std::int32_t band, const BandSpan& span);
// The same for a channel of measurement type `type`: a velocity (14) or
// acceleration (15) channel has no bands, whatever the span.
QString BandNoValueReason(std::int32_t band, const BandSpan& span, std::int32_t type);
// The same for the data model's span.
QString BandNoValueReason(std::int32_t band);
