// The band filters of the volume field (library-internal): each band the difference of two
// windowed-sinc low-passes, applied through the transform of a stretch of points.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvora::bands {

constexpr int kBands = 3;
// The edges between the bands (Hz): 0..1, 1..30, 30..200; an edge's low-pass passes 1/2 there.
constexpr double kEdgeHz[kBands] = {1.0, 30.0, 200.0};
// The width (Hz) over which each edge's low-pass falls from 1 to 0,
// centred on the edge.
constexpr double kTransitionHz[kBands] = {0.6, 6.0, 20.0};
// A low-pass's ripple outside its transition: within this of 1 below it, of 0 above it.
constexpr double kLowPassRipple = 0.006;
// A band's response outside its edges' transitions: within this of 1 in
// the band, under it elsewhere (two low-passes' ripples).
constexpr double kBandLeakage = 2.0 * kLowPassRipple;
// Half-length of a low-pass's impulse response, times its transition width (zero beyond it).
constexpr double kHalfLengthTimesWidth = 1.35;
constexpr double kKaiserBeta = 4.0;  // the Kaiser window's shape

// The modified Bessel function I0 (the Kaiser windows' shape), x up to a few tens.
double BesselI0(double x);

// Frames the low-pass of edge e (0..2) reaches on either side at `rate` Hz:
// its impulse response is zero beyond them (0 for an edge the rate cannot
// hold, whose low-pass passes everything).
std::int64_t EdgeReach(int edge, double rate);

// The response of edge e's low-pass at lines k = 0..points / 2 of a span of `points` frames at
// `rate` Hz (line k at k x rate / points Hz): exact for a span under 32 times the taps, else within
// 1e-4 of the taps' sum of magnitudes.
// Owned by this thread, valid until its call for a third other span or rate; nullptr without the
// memory for it.
const std::vector<double>* LowPassLines(int edge, std::int64_t points, double rate);

// Band b's response at the same lines: its upper edge's low-pass less its lower edge's (band 0 the
// 1-Hz low-pass alone), the same values as LowPassLines' difference; the edges' own lines are not
// kept where they are read from their finer transforms (a span of 32 times their taps or more).
// Owned by this thread as LowPassLines' are.
const std::vector<double>* BandLines(int band, std::int64_t points, double rate);

// Gives back what LowPassLines and BandLines keep for this thread (the lines and their room).
void ReleaseLowPassLines();

}  // namespace kelvora::bands
