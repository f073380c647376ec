// Steady lines and tones inside the band edges' transitions (library-internal): each found at its
// own frequency in the record, taken out of what the band filters get (which would split it
// between its two bands) and added whole to the band its frequency gives.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

#include "BandFilter.h"

namespace kelvora::bands {

// Adds the rotation's line lineHz[k] (as it was taken out of the record) to the record's points y.
using LineSource = std::function<void(std::size_t k, std::vector<double>& y)>;

// A steady component: Re(c e^(i w (p - centre))) at point position p, w = 2 pi hz / rate.
struct TransitionTone {
  double hz = 0.0;
  std::complex<double> c;
  int band = 0;  // 0..2; 3 above the top edge (in no band)
};

struct TransitionTones {
  double rate = 0.0;    // points a second of the record they were read from
  double centre = 0.0;  // the point their phases count from
  std::vector<TransitionTone> tones;
  // A band whose value rests on two components closer than the record's resolution across one
  // of its edges, or on a crowd of them in its edge's transition that no steady part reads: the
  // record cannot tell how they split.
  bool unresolved[kBands] = {false, false, false};
  // The rotation's lines (indices into lineHz) given back to the record and read among the tones.
  std::vector<std::size_t> givenBack;
  // y[j] += sign x (the tones of band `band`; every tone when -1) at point position first + j x step.
  void AddTo(int band, double first, double step, double sign, std::vector<double>& y) const;
};

// The steady components of x (points at `rate` a second, its mean taken out) inside the edges'
// transitions widened by the record's resolution (1 / T): peaks of its Hann-weighted spectrum
// there, their frequencies and amplitudes then fitted jointly by weighted least squares over the
// record (Gauss-Newton; with the peaks just outside and a constant beside them), each kept when
// it stays the same over either half of the record (a steady component, not a burst or two
// unresolved ones). `lineHz`: the rotation's lines already taken out of x, fitted again beside a
// peak beside them, from their own frequency (a tone within a quarter of 1 / T of one is read as
// it).
// One transform of the record and, for each component found, a few passes over it; on a record
// under 4.5 s also the search of BandTransitionFit.h (Pursue: a few hundred fits at most for each
// part it adds, six at most an edge).
// `whole`: x before the rotation's lines were taken out (null without them), where the peaks
// are looked for (a tone beside a line may have gone into the line's fit).
// `lines` (null where the lines were fitted jointly): adds lineHz[k]'s line as it was taken out of
// x to a copy of x's points. On a record searched as a short one, a line fitted by itself with a
// peak 0.8-3 / T beside it in a transition (a steady tone) is given back and read there beside the
// tone, each at its own frequency (TransitionTones::givenBack; the caller takes the line as fitted
// out of its band and gives it back to what it takes the tones out of).
// `besideHz`: steady parts the rotation's fit found beside its lines (RotationLines::beside), each
// read as a peak (a tone of a cycle or so in a short record shows none of its own).
TransitionTones FindTransitionTones(const std::vector<double>& x, const std::vector<double>* whole, double rate,
                                    const std::vector<double>& lineHz, const LineSource* lines = nullptr,
                                    const std::vector<double>& besideHz = {});

// Gives back what the search keeps on this thread (its transform's room).
void ReleaseTransitionRoom();

}  // namespace kelvora::bands
