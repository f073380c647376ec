// The revolution a record tells where its marks cannot (library-internal to the bands): a steady
// unit's harmonic family read from the record itself.
#pragma once

#include <cstdint>
#include <vector>

#include "BandRotation.h"

namespace kelvora::bands {

// The revolution for the rotation's lines of xd (point j at frame j x d, `rate` frames a second),
// from `marks` (RevolutionOfMarks over the record) and the number of marks inside the record:
// - Fewer than two marks, on a record too short for the transitions' search to part a slow unit's
//   lines (the fundamental under 4 / T, 45 rpm or more): the fundamental whose family of lines
//   (k f up to 36 Hz, fitted jointly under the Hann weight) holds all but 2 % of the record below
//   36 Hz beside its mean, at its ends as in its middle, and loses a part of it when moved by half
//   of 1 / T (lines, not a burst's spread); a family of a fraction of it only where that leaves
//   under half as much.
// - Two marks a revolution apart and no other (one true mark and a doubled pulse half a
//   revolution later look so): twice that revolution where its odd lines leave under half of what
//   the marks' lines leave, and its strongest odd line lies at its own frequency in the record.
// Else the marks' own. The period read is refined by the family's lines up to `topHz` (the
// rotation's top). A few hundred sums over the points at most.
Revolution RevolutionOfRecord(const std::vector<double>& xd, std::int64_t d, double rate, Revolution marks,
                              std::int64_t markCount, double topHz);

}  // namespace kelvora::bands
