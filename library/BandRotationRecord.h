// The revolution a record tells where its marks cannot (library-internal to the bands): one true
// mark and a doubled pulse half a revolution later read as the unit's revolution.
#pragma once

#include <cstdint>
#include <vector>

#include "BandRotation.h"

namespace kelvora::bands {

// The revolution for the rotation's lines of xd (point j at frame j x d, `rate` frames a second),
// from `marks` (RevolutionOfMarks over the record) and the number of marks inside the record:
// two marks a revolution apart and no other (one true mark and a doubled pulse half a revolution
// later look so) give twice that revolution where its odd lines leave under half of what the
// marks' lines leave, and its strongest odd line lies at its own frequency in the record. Else
// the marks' own (fewer than two marks: the transitions' search finds each line at its own
// frequency). None where the marks do not describe a rotation (DescribesARotation: a train of
// erratic pulses), so that the record is read as without marks. The period read is refined by the
// family's lines up to `topHz` (the rotation's top).
// A few hundred sums over the points at most, each over a copy of xd decimated by `decimate` as
// far as its lines allow (about 110 points a second for the verdict's lines up to 36 Hz).
// `decimate`: every d-th point of x (`rate` points a second) into `out` through an anti-alias
// low-pass flat to `pass` Hz and stopping from rate / d less it (the bands' own).
using Decimator = void (*)(const std::vector<double>& x, std::int64_t d, double rate, double pass,
                           std::vector<double>& out);
Revolution RevolutionOfRecord(const std::vector<double>& xd, std::int64_t d, double rate, Revolution marks,
                              std::int64_t markCount, double topHz, Decimator decimate);

}  // namespace kelvora::bands
