// The rotation of a record for its volume-field bands (library-internal): the revolution read
// from the marks' own spacing and refined past their whole frames by the record itself, and the
// rotation's lines fitted over the whole record, at a cost bounded by the record's points whatever
// the revolution's length.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace kelvora::bands {

// The revolution the marks give: a mark's frame `origin` and the frames a revolution (not whole).
struct Revolution {
  bool found = false;
  double origin = 0.0;
  double period = 0.0;
  double spanned = 0.0;  // revolutions between the first and last kept marks
  // The kept marks (frames) and their revolutions from the first.
  std::vector<std::int64_t> kept, counts;
  // Every mark inside the record, in order, where the caller gives them (a long record's phase
  // walks them itself: a speed that wanders moves marks off the one line the kept ones lie near).
  std::vector<std::int64_t> every;
};

// The revolution of the marks inside frames 0..frames-1: their median spacing, a mark closer
// than a quarter of it to the revolution the others give dropped (a doubled pulse) and a gap of
// several revolutions counted as that many (a lost pulse), then the line through the kept marks
// against their revolution counts. Up to 32 marks, unless that line holds a mark at every
// revolution and none off the line the others give, the line from any pair of marks that holds
// the most within a few frames (less the revolutions without one), stray pulses dropped by their
// distance. Not found with fewer than two marks.
Revolution RevolutionOfMarks(std::int64_t frames, std::int32_t markCount, const std::int32_t* marks);

// Whether the marks' revolution describes a rotation, of the `markCount` marks in the record: its
// kept marks are at least half of them (no more strays than pulses held) and hold at least two
// thirds of the revolutions they span (few pulses lost), and each lies on the chord through its
// neighbours within what a steady unit's pulses scatter (a pulse's reach, the frames' rounding).
// A train of erratic pulses, some of which fall near whole revolutions of their median spacing,
// does not.
bool DescribesARotation(const Revolution& revolution, std::int64_t markCount);

// The rotation's lines of x (point j at frame j x d, `rate` frames a second) up to `topHz`:
// line k (1..) is Re(lines[k] e^(i 2 pi k (frame - origin) / period)). The period is the marks'
// refined to the one whose lines hold the most of the record's energy; under 16 revolutions the
// lines are the least squares fit of all of them at once (with a quadratic for what is slow) over
// every point of the record, Hann-weighted, so a periodic signal is fitted exactly from one whole
// revolution on (many lines through the system's band, solved iteratively); from 16 on each line
// under the Hann weight by itself. Time and memory grow with the points and lines, not their product.
struct RotationLines {
  bool any = false;
  double origin = 0.0;
  double period = 0.0;
  std::vector<std::complex<double>> lines;  // [0] unused
  // The rotation's phase as it follows the unit's speed: revolutions from the origin at a frame
  // are (frame - origin) / period plus sum warp[i] q_(i+2)(2 frame / span - 1), q_n Legendre's
  // P_n less its straight line through its ends (so that the mean period stays `period`). Empty
  // for a steady speed.
  std::vector<double> warp;
  double span = 0.0;
  // A long record's departure instead, piece by piece: a uniform cubic B-spline (revolutions) of
  // knots `knot` frames apart from frame 0, carried on straight past the record's ends; zero at
  // both ends, so that `period` is the mean. Empty for a steady speed.
  std::vector<double> spline;
  double knot = 0.0;
  // Whether the phase departs from the straight line.
  bool Curved() const { return !warp.empty() || !spline.empty(); }
  // Steady parts beside the lines (Hz) that were taken out of the points before the lines were
  // fitted (not the rotation's: a rope, a tone a bin or two off a line), left whole in the rest.
  std::vector<double> beside;
  double Turns(double frame) const;
};
// `room`: where the weighted points are made, kept by the caller from one record to the next
// (fresh memory when null).
RotationLines FitRotationLines(const std::vector<double>& x, std::int64_t d, double rate,
                               Revolution revolution, double topHz, std::vector<double>* room = nullptr);

// y[j] += sign x the fitted lines at frame first + j x step, every line summed exactly (through
// the chirp-z transform: a few transforms of y's points and the lines', whatever their number).
// Only lines from..to - 1 (a band's, which lie together: a line's band rises with its number).
void AddRotationLines(const RotationLines& fitted, double first, double step, double sign,
                      std::vector<double>& y, std::size_t from = 1, std::size_t to = SIZE_MAX);

// A line within this share of its frequency of an edge counts as on it: the precision to which a
// record's rotation is read.
constexpr double kEdgeTolerance = 2e-4;

// The band (0..2) a line at `hz` belongs to: the lowest whose upper edge holds it, a line on an
// edge (within kEdgeTolerance) the lower band's; 3 above the top edge.
int BandOfLine(double hz);

}  // namespace kelvora::bands
