// The rotation fit's parts that its files share (library-internal): the fit of one period, the
// phase a fit follows, the Hann weights, and the fits whose sums go through the chirp-z transform.
#pragma once

#include <algorithm>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvora::bands {
struct Revolution;     // BandRotation.h
struct RotationLines;  // BandRotation.h
}  // namespace kelvora::bands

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

// A long record's departure from the straight line (revolutions) at `frame`: the uniform cubic
// B-spline of coefficients `spline` on knots `knot` frames apart from frame 0 (RotationLines::spline),
// carried on straight past its ends.
double SplineTurns(const std::vector<double>& spline, double knot, double frame);

// The rotation's phase for a fit: the straight line of `period` from `origin`, and its departure.
struct Track {
  double origin = 0.0, period = 0.0, span = 0.0;
  const std::vector<double>* warp = nullptr;
  const std::vector<double>* spline = nullptr;  // a long record's, on knots `knot` frames apart
  double knot = 0.0;
  bool Warped() const { return (warp != nullptr && !warp->empty()) || (spline != nullptr && !spline->empty()); }
  // The phase (radians) at `frame`.
  double Angle(double frame) const {
    double turns = (frame - origin) / period;
    if (warp != nullptr && !warp->empty()) turns += WarpTurns(*warp, span, frame);
    if (spline != nullptr && !spline->empty()) turns += SplineTurns(*spline, knot, frame);
    return 2.0 * kPi * turns;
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
// The same weights one after another, point 0 first (the same bits as HannWeights): the cosine
// rotated from point to point, taken afresh every kHannBlock points.
class HannWalk {
 public:
  static constexpr std::int64_t kHannBlock = 4096;
  explicit HannWalk(std::int64_t count);
  double Next() {
    if (j_ % kHannBlock == 0) Start();
    const double w = 0.5 - 0.5 * z_.real();
    z_ = std::complex<double>(z_.real() * step_.real() - z_.imag() * step_.imag(),
                              z_.real() * step_.imag() + z_.imag() * step_.real());
    ++j_;
    return w;
  }

 private:
  void Start();
  double angle_;
  std::complex<double> step_, z_;
  std::int64_t j_ = 0;
};

// The joint fit of many lines through its band (BandRotationLines.cpp); along: a phase that
// departs from the straight line (its sums then point by point).
Fit Banded(const std::vector<double>& x, std::int64_t d, double origin, double period, std::int64_t harmonics,
           const Track* along = nullptr);
// y[j] += sign x the lines at frame first + j step, summed exactly through the chirp-z transform;
// only lines from..to - 1 (the others read as zero: a band's own, no copy of the lines made).
void AddLinesExactly(const std::vector<std::complex<double>>& lines, double origin, double period,
                     double first, double step, double sign, std::vector<double>& y, std::size_t from = 1,
                     std::size_t to = SIZE_MAX);
// What the quadratic and the lines of `fitted` (a joint fit at fittedPeriod) but those of `which`
// put into each `which` line's Hann-weighted sum on a trial period, sum of w y e^(i k theta) over
// the count points (theta = 2 pi (j d - origin) / period), in closed form: the quadratic's through
// the weight's sums, each other line's as the Hann weight's sum at its frequency less the line's,
// the lines near it (past them, their reach by the record's revolutions and at most
// kWeightLines, under 1e-7 of the weight's sum, as the banded fit leaves out).
void LeakOfFit(const Fit& fitted, const std::vector<std::int64_t>& which, std::int64_t count, std::int64_t d,
               double origin, double fittedPeriod, double period, std::vector<std::complex<double>>& leak);
// Each line's Hann-weighted sums over the record's two halves, every line at once.
void HalfSumsOfEvery(const std::vector<double>& x, double mean, std::int64_t d, const RotationLines& fitted,
                     const std::vector<double>* lessAll, std::vector<std::complex<double>> sums[2]);

// A long record's phase followed piece by piece (BandRotationPieces.cpp). The marks (each at a
// whole revolution, on a whole frame) give the phase's departure from the straight line at each;
// a cubic B-spline on knots a few seconds apart is fitted to them by least squares and, where it
// takes their misfit down by more than a chi-square of its coefficients allows, refined by the
// record: Gauss-Newton steps on the lines' misfit along the phase (the lines' sum and its
// derivative read from a table of one revolution), the lines fitted again along it between them.
// Not theirs (the caller's own follow decides) on a record under kPiecesFromSeconds, with marks
// that leave a piece without one, or with fewer than 8 pieces.
constexpr double kPiecesFromSeconds = 40.0;
enum class PiecesSay { NotTheirs, Straight, Followed };
struct Pieces {
  std::vector<double> spline;
  double knot = 0.0, origin = 0.0, period = 0.0;  // the straight line beside it: the mean speed's
  Fit along;  // the lines along it, where its last steps hardly moved it (else not ok)
};
// x: the record's points (point j at frame j d), `fit`: the lines along a track (all 1..harmonics).
PiecesSay FollowPieces(const std::vector<double>& x, std::int64_t d, double rate, const Revolution& revolution,
                       double origin, double period, std::int64_t harmonics,
                       const std::function<Fit(const Track&)>& fit, Pieces& out);

// Solves the symmetric positive definite g (n x n, row-major) against b in place (Cholesky); g
// holds its Cholesky factor (lower triangle) afterwards.
bool SolveInPlace(std::vector<double>& g, std::vector<double>& b, std::size_t n);
// b = g^-1 b for the Cholesky factor held in g's lower triangle (as SolveInPlace leaves it).
void SolveFactored(const std::vector<double>& g, double* b, std::size_t n);

// What the kept marks say of the phase's departure. Each mark sits at a whole revolution, taken on
// a whole frame: its departure from the straight line r_i (revolutions) is the phase's departure
// there, read to the marks' own scatter (never finer than a frame's rounding, 1 / 12 frame^2), with
// marks enough beyond the departure's terms, a constant and a line to read that scatter. Their own
// departure keeps the terms whose misfit (the sum of squares in units of the scatter) each takes
// down by more than 9 (three of the scatter's deviations a term): none on a steady unit. A
// departure the record asks for is as the marks have it while its misfit exceeds the least by no
// more than a chi-square of the terms allows, or while every mark lies within a frame's width of
// it (a revolution near a whole number of frames rounds the marks alike for many revolutions: a
// slow drift, not the scatter the chi-square reads).
struct MarkPhase {
  bool bounded = false;      // marks enough to judge a departure
  std::vector<double> warp;  // theirs, the terms they hold to (all zero: the straight line)
  std::size_t terms = 0;
  std::vector<double> r;
  std::vector<std::vector<double>> rows;  // per mark: 1, tau, the terms there
  double variance = 0.0, least = 0.0;
  double frameTurns = 0.0;  // a frame (revolutions) at the straight line's period
  double line[2] = {0.0, 0.0};  // the constant and line (of tau) beside the marks' own departure
  // The directions the record refines along (the terms, then the line's slope), made independent
  // under the marks' misfit; empty where the marks are too few.
  std::vector<std::vector<double>> directions;
  // The largest Hann-weighted mean square over the record (revolutions^2) of a departure from the
  // straight line that the marks allow (0 where they are too few to judge).
  double reach = 0.0;
  // The marks' least-squares departure of every term, then the line's slope: the middle of what
  // they allow (empty where they are too few to judge).
  std::vector<double> middle;

  MarkPhase(const Revolution& revolution, double period, double span, std::size_t termCount);
  // The least-squares fit of y on the first `used` columns (its coefficients into coef): its sum of
  // squares left; -1 where it cannot be solved.
  double Fit(const std::vector<double>& y, std::size_t used, std::vector<double>& coef) const;
  // Whether the marks allow the departure `w` (its terms, then the line's slope where it has one;
  // always where the marks are too few to judge): the misfit of r less w, less its best constant,
  // exceeds the least by no more than the mean of a chi-square of its terms plus six of its
  // deviations; or r less w spans at most a frame's width, 1 % wider (every mark within the frame
  // its revolution was taken on).
  bool Allows(const std::vector<double>& w) const;

 private:
  void Directions(std::size_t marks);
  void Reach();
};

// The rates of a straight phase (revolutions a frame) the kept marks allow: those whose misfit
// through them exceeds the least-squares line's by no more than a chi-square of one coefficient
// allows (as MarkPhase::Allows), in units of their scatter about that line (never finer than a
// frame's rounding, 1 / 12 frame^2). Unbounded with fewer than two kept marks.
struct MarksRate {
  bool bounded = false;
  double lo = 0.0, hi = 0.0;
  double Held(double rate) const { return bounded ? std::clamp(rate, lo, hi) : rate; }
};
MarksRate RateTheMarksAllow(const Revolution& revolution);

// The phase's departure from the straight line (RotationLines::warp), refined by the record from
// where the marks have it (MarkPhase; none where they are too few), with the straight line's slope
// beside it (its last entry): to the one whose lines hold the most energy (a parabola through three
// trials about the best so far, five sweeps, each a third as wide; the first trials move the top
// strong line's phase by about half a radian at the record's ends), every trial within what the
// marks allow; then, where the marks bound a departure, Newton's steps on the energy where `shape`
// gives its gradient and Hessian (at most six, each halved until the marks allow it and the energy
// rises). Where the marks ask for none, it is empty when it raises the energy by no more than
// kFollowEvenGain: a steady unit keeps its straight line.
struct Followed {
  std::vector<double> warp;
  std::vector<double> marks;  // the marks' own (empty for the straight line)
};
// The energy's gradient and Hessian at a departure (its terms, then the slope), where known.
using EnergyShapeAt =
    std::function<bool(const std::vector<double>&, std::vector<double>& gradient, std::vector<double>& hessian)>;
Followed FollowPhase(const MarkPhase& marks, const std::vector<std::int64_t>& top,
                     const std::function<double(const std::vector<double>&)>& energy,
                     const EnergyShapeAt& shape = {});
// The energy FollowPhase refines (the sum over `top` of |sum_j u_j e^(i k theta_j)|^2, theta the
// straight line of `period` from `origin` departing by w's terms and slope, as TakeLine and
// WarpTurns make it), its gradient and its Hessian in w, point by point (two passes of the points
// times the lines); false where it cannot be taken.
bool EnergyShape(const std::vector<double>& u, std::int64_t d, double origin, double period, double span,
                 std::size_t terms, const std::vector<std::int64_t>& top, const std::vector<double>& w,
                 std::vector<double>& gradient, std::vector<double>& hessian);

// The phase (frame - origin) / period + c0 + c1 (2 frame / span - 1) as a straight line of its
// own: origin and period moved to it.
void TakeLine(double c0, double c1, double span, double& origin, double& period);

// What `lines` and their neighbours hold of v over points from..to, fitted together along the
// track with a constant by Hann-weighted least squares (the weighted sum of squares the fit takes;
// -1 where it cannot be solved); each of `lines`' amplitudes into `amplitudes` where given, and
// with them, into `deviations`, each amplitude's deviation as what the fit leaves scatters it. The
// neighbours are the lines nearer than kSteadyLeakBins of the part's bins (a line that far leaks
// under 6.3e-4 of its amplitude into a Hann-weighted sum), so a periodic signal along its own phase
// is read exactly from a part of a revolution or more, however close its lines.
double HeldNear(const std::vector<double>& v, std::int64_t d, const Track& track,
                const std::vector<std::int64_t>& lines, std::int64_t harmonics, std::int64_t from,
                std::int64_t to, std::vector<double>* amplitudes, std::vector<double>* deviations = nullptr,
                double tone = 0.0, std::vector<double>* left = nullptr);
// With `tone` above 0 (cycles a frame), a steady part of that frequency is fitted beside them;
// with `left`, what the fit leaves of v's points from..to is put there.

// The frequency (cycles a frame) of the strongest steady part that what v's points from..to hold
// beside `lines` on the straight phase `period`: the Hann-weighted peak of v within `bins` of the
// record's bins about each line (0 where there is none).
double StrongestBeside(const std::vector<double>& v, std::int64_t d, double period,
                       const std::vector<std::int64_t>& lines, double bins);
// Whether the strongest lines keep their amplitude along the phase `warp` over the record's
// thirds (each third's HeldNear fit, the lines 1..harmonics), within kSteadyShare or within three
// deviations of the two thirds' amplitudes: a line of the rotation does along its own phase; a line
// and a tone beside it closer than the record resolves beat, and a phase that followed their beat
// shows it as a swelling or a fading of the pair. A third of under a revolution holds close lines'
// amplitudes only loosely, and a phase found a little off the unit's scatters them widely.
bool SteadyAlong(const std::vector<double>& v, std::int64_t d, double origin, double period, double span,
                 const std::vector<double>& warp, const std::vector<std::int64_t>& lines,
                 std::int64_t harmonics);

// HeldNear's fit of `lines` and their neighbours with a constant along one track, made once, and
// a steady part of any frequency fitted beside it (BandRotationBeside.cpp): the part's columns
// against the fit's (their Schur complement), a pass over the points and a solve a trial rather
// than a fit.
class BesideScan {
 public:
  BesideScan(const std::vector<double>& v, std::int64_t d, const Track& track,
             const std::vector<std::int64_t>& lines, std::int64_t harmonics);
  // What the lines hold (HeldNear with no part beside); -1 where it cannot be solved.
  double Alone() const { return ok_ ? base_ : -1.0; }
  // What they hold with a part at f (cycles a frame) beside (HeldNear with tone f), the part's
  // coefficients of cos and sin(2 pi f frame) into part where given; -1 where it cannot be solved.
  double Held(double f, double part[2] = nullptr) const;
  // What the lines' fit leaves of v.
  void Left(std::vector<double>& left) const;

 private:
  // each(j, w, column) for every point j in turn: its Hann weight and the fit's columns there (the
  // constant, then the cosine and sine of each line).
  template <typename Each>
  void Walk(Each each) const;
  const std::vector<double>& v_;
  std::int64_t d_;
  Track track_;
  std::vector<std::int64_t> fitted_;
  std::size_t n_ = 0;
  std::vector<double> factor_, rhs_, solved_;
  double base_ = 0.0, ridge_ = 0.0;
  bool ok_ = false;
};
// The frequency (cycles a frame) the scan's lines and one part beside hold the most with, from
// `tone` (StrongestBeside's peak), over 1.5 bins either side and then finer; what they hold with
// it into held where given.
double RefinedBeside(const BesideScan& scan, double tone, double bin, double* held = nullptr);

}  // namespace kelvora::bands::rotation
