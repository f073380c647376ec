// The rotation fit's parts that its files share (library-internal): the fit of one period, the
// phase a fit follows, the Hann weights, and the fits whose sums go through the chirp-z transform.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace kelvora::bands {
struct RotationLines;  // BandRotation.h
}

namespace kelvora::bands::rotation {

constexpr double kPi = 3.14159265358979323846;
// The polynomial fitted beside the lines in a short record (what is slow: a drift, a rope).
constexpr int kSlowDegree = 2;
constexpr int kSlowTerms = kSlowDegree + 1;

// What the fit of one period gives: the energy of the record its lines hold, and the lines.
struct Fit {
  bool ok = false;
  double energy = 0.0;
  std::vector<std::complex<double>> lines;
  double slow[3] = {0.0, 0.0, 0.0};  // the quadratic's coefficients (of t = j / half - 1), where fitted
};

// The phase's departure from the straight line (revolutions) at `frame`: RotationLines::warp's.
double WarpTurns(const std::vector<double>& warp, double span, double frame);

// The rotation's phase for a fit: the straight line of `period` from `origin`, and its departure.
struct Track {
  double origin = 0.0, period = 0.0, span = 0.0;
  const std::vector<double>* warp = nullptr;
  bool Warped() const { return warp != nullptr && !warp->empty(); }
  // The phase (radians) at `frame`.
  double Angle(double frame) const {
    if (!Warped()) return 2.0 * kPi * (frame - origin) / period;
    return 2.0 * kPi * ((frame - origin) / period + WarpTurns(*warp, span, frame));
  }
};

// sum over j of u[j] e^(i k theta_j) for k = 0..lines - 1, theta_j the track's phase at frame j d,
// point by point (the powers of e^(i theta_j)): any phase, at points times lines.
void PointSums(const double* u, std::int64_t count, std::int64_t d, const Track& track, std::int64_t lines,
               std::complex<double>* out);

// e^(2 pi i cycles), the whole cycles taken off first.
std::complex<double> Turn(double cycles);
double HannAt(std::int64_t j, std::int64_t count);
// The Hann weights of points 0..count-1 into w (as HannAt).
void HannWeights(std::int64_t count, std::vector<double>& w);

// The joint fit of many lines through its band (BandRotationLines.cpp); along: a phase that
// departs from the straight line (its sums then point by point).
Fit Banded(const std::vector<double>& x, std::int64_t d, double origin, double period, std::int64_t harmonics,
           const Track* along = nullptr);
// y[j] += sign x the lines at frame first + j step, summed exactly through the chirp-z transform.
void AddLinesExactly(const std::vector<std::complex<double>>& lines, double origin, double period,
                     double first, double step, double sign, std::vector<double>& y);
// Each line's Hann-weighted sums over the record's two halves, every line at once.
void HalfSumsOfEvery(const std::vector<double>& x, double mean, std::int64_t d, const RotationLines& fitted,
                     const std::vector<double>* lessAll, std::vector<std::complex<double>> sums[2]);

}  // namespace kelvora::bands::rotation
