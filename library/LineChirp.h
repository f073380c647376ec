// Sums of a record at many equally spaced frequencies at once (library-internal): the chirp-z
// transform, through power-of-two transforms of about the record's length plus the lines' (or, in
// blocks, a few times the smaller of the two).
#pragma once

#include <algorithm>
#include <complex>
#include <cstdint>
#include <vector>

namespace kelvora::bands {

// e^(i pi phi m^2), phi's whole bits taken apart so that m^2 up to 2^42 keeps its phase exact.
std::complex<double> Chirp(double phi, std::int64_t m);

// The chirp c[m] = e^(i pi phi m^2) (c[-m] = c[m]) at any m, a block of points at a time: taken
// exactly at each block's first point and rotated between (c[m + 1] = c[m] e^(i pi phi (2m + 1))),
// so that c[m] is the same bits however the points are walked, and nothing the record's length
// is kept.
class ChirpBlocks {
 public:
  static constexpr std::int64_t kPoints = 64;
  explicit ChirpBlocks(double phi);
  std::complex<double> At(std::int64_t m) {
    if (m < 0) m = -m;
    const std::int64_t first = m - m % kPoints;
    if (first != first_) Make(first);
    return block_[m - first];
  }

 private:
  void Make(std::int64_t first);
  double phi_;
  std::complex<double> twice_;
  std::int64_t first_ = -1;
  std::complex<double> block_[kPoints];
};

// frac(phi m) for a whole m up to 2^42, phi's whole bits taken apart (q m modulo whole cycles in
// integers), so that a far point's phase keeps every bit a near one has.
double CyclesOf(double phi, std::int64_t m);
// e^(2 pi i phi m) for a whole m up to 2^42 (CyclesOf).
std::complex<double> TurnOf(double phi, std::int64_t m);

// out[k - from] = sum over j < n of u[j] e^(-2 pi i phi k j), k = from..from + lines - 1 (from may
// be negative), for any phi (cycles a point, not a whole fraction of n): Bluestein's
// k j = (k^2 + j^2 - (k - j)^2) / 2 turns the sums into one convolution of a power of two of at
// least n + lines - 1 points. The chirp's phases are taken exactly (phi's whole bits apart), so the
// sums hold to the transforms' rounding whatever n.
// Where the points and the lines are many, the convolution goes in blocks of a shorter power of
// two sharing one kernel: the points a block at a time (each block's sums turned by its first
// point's e^(-2 pi i phi k j0), added up line by line), or the lines a block at a time (the points
// turned by the block's first line), whichever costs the fewest transform steps; so the transforms
// are a few times the smaller of the two in length rather than their sum.
// The work arrays are the making's rooms (BandRooms.h; outside a making the thread's own, given
// back by ReleaseLineChirpRoom): one object at a time on a thread.
class LineChirp {
 public:
  LineChirp(std::int64_t n, std::int64_t from, std::int64_t lines, double phi);
  // u real (ui null) or complex; out of `lines` values.
  void Sums(const double* ur, const double* ui, std::complex<double>* out);
  // The same sums with u[j] = point(j) (a complex), made as they are read (each point once, in
  // order), and each sum handed to put(i, sum of line from + i) once it is whole.
  template <class Point, class Put>
  void SumsOf(Point point, Put put) {
    double* re = nullptr;
    double* im = nullptr;
    Arrays(&re, &im);
    ChirpBlocks chirp(phi_);
    const double norm = 1.0 / static_cast<double>(points_);
    if (blocks_ == 1) {
      // a[j] = u[j] e^(-i pi phi j^2).
      for (std::int64_t j = 0; j < n_; ++j) {
        const std::complex<double> a = point(j) * std::conj(chirp.At(j));
        re[j] = a.real();
        im[j] = a.imag();
      }
      Convolve(n_);
      // Output k (from + i) at point i + n - 1, times e^(-i pi phi k^2).
      for (std::int64_t i = 0; i < lines_; ++i) {
        const std::complex<double> c = std::conj(chirp.At(from_ + i));
        const std::int64_t at = i + n_ - 1;
        put(i, std::complex<double>(re[at], im[at]) * c * norm);
      }
      return;
    }
    double* hr = nullptr;
    double* hi = nullptr;
    Held(&hr, &hi);
    if (byPoints_) {
      // Block b's points j0 + j (j < blockPoints_): its sums at line k are e^(-2 pi i phi k j0)
      // times the kernel's sums of its points from 0.
      std::fill(hr, hr + lines_, 0.0);
      std::fill(hi, hi + lines_, 0.0);
      for (std::int64_t b = 0; b < blocks_; ++b) {
        const std::int64_t j0 = b * blockPoints_;
        const std::int64_t length = std::min(blockPoints_, n_ - j0);
        for (std::int64_t j = 0; j < length; ++j) {
          const std::complex<double> a = point(j0 + j) * std::conj(chirp.At(j));
          re[j] = a.real();
          im[j] = a.imag();
        }
        Convolve(length);
        TurnsAlong turn(-phi_, j0, from_);
        for (std::int64_t i = 0; i < lines_; ++i) {
          const std::int64_t at = i + blockPoints_ - 1;
          const std::complex<double> sum =
              std::complex<double>(re[at], im[at]) * std::conj(chirp.At(from_ + i)) * turn.Next();
          hr[i] += sum.real();
          hi[i] += sum.imag();
        }
      }
      for (std::int64_t i = 0; i < lines_; ++i) put(i, std::complex<double>(hr[i], hi[i]) * norm);
      return;
    }
    // The lines a block at a time: the points held, turned by the block's first line k0
    // (u[j] e^(-2 pi i phi k0 j)), then the kernel's sums of lines 0.. of the block.
    for (std::int64_t j = 0; j < n_; ++j) {
      const std::complex<double> u = point(j);
      hr[j] = u.real();
      hi[j] = u.imag();
    }
    for (std::int64_t b = 0; b < blocks_; ++b) {
      const std::int64_t first = b * blockLines_;
      const std::int64_t length = std::min(blockLines_, lines_ - first);
      TurnsAlong turn(-phi_, from_ + first, 0);
      for (std::int64_t j = 0; j < n_; ++j) {
        const std::complex<double> a = std::complex<double>(hr[j], hi[j]) * turn.Next() * std::conj(chirp.At(j));
        re[j] = a.real();
        im[j] = a.imag();
      }
      Convolve(n_);
      for (std::int64_t i = 0; i < length; ++i) {
        const std::int64_t at = i + n_ - 1;
        put(first + i, std::complex<double>(re[at], im[at]) * std::conj(chirp.At(i)) * norm);
      }
    }
  }

 private:
  // e^(2 pi i phi s m) for m = from, from + 1, ..: taken exactly every kPoints and rotated between.
  class TurnsAlong {
   public:
    static constexpr std::int64_t kPoints = 64;
    TurnsAlong(double phi, std::int64_t s, std::int64_t from)
        : phi_(phi), s_(s), m_(from), step_(TurnOf(phi, s)) {}
    std::complex<double> Next() {
      if (done_ % kPoints == 0) z_ = TurnOf(phi_, s_ * m_);
      const std::complex<double> out = z_;
      z_ *= step_;
      ++m_;
      ++done_;
      return out;
    }

   private:
    double phi_;
    std::int64_t s_, m_;
    std::complex<double> step_, z_;
    std::int64_t done_ = 0;
  };
  // The convolution's arrays (points_ each).
  void Arrays(double** re, double** im);
  // The held sums or points (lines_ or n_ each, as the blocks go).
  void Held(double** re, double** im);
  // The points a[0..filled) in the arrays (zeros after them made here): convolved with the kernel.
  void Convolve(std::int64_t filled);
  std::int64_t n_, from_, lines_, points_;
  double phi_;
  // The blocks: of the points (byPoints_, blockPoints_ each) or of the lines (blockLines_ each).
  std::int64_t blocks_ = 1, blockPoints_ = 0, blockLines_ = 0;
  bool byPoints_ = false;
};

// Two arrays of the making beside the convolution's, grown to `size` points (the pairs' sums of
// RealLineSums, the lines of AddRealWave): no LineChirp's sums of either may run while another
// step uses them.
void PairArrays(std::size_t size, double** re, double** im);

// The sums of LineChirp for a real u and the lines 0..lines - 1: the points taken in pairs,
// u[2m] + i u[2m + 1], over half as many points, their sums at lines -(lines - 1)..lines - 1 at
// twice phi parted into the even points' and the odd points' by the real points' symmetry (a
// line -k's sum is line k's conjugate), the odd points' turned by e^(-2 pi i phi k): about half
// the transforms' length where the lines are fewer than the points.
template <class Point, class Put>
void RealLineSums(std::int64_t n, std::int64_t lines, double phi, Point point, Put put) {
  const std::int64_t pairs = (n + 1) / 2;
  double* vr = nullptr;
  double* vi = nullptr;
  PairArrays(static_cast<std::size_t>(2 * lines - 1), &vr, &vi);
  {
    LineChirp chirp(pairs, -(lines - 1), 2 * lines - 1, 2.0 * phi);
    chirp.SumsOf(
        [&](std::int64_t m) {
          const double even = point(2 * m);
          const double odd = 2 * m + 1 < n ? point(2 * m + 1) : 0.0;
          return std::complex<double>(even, odd);
        },
        [&](std::int64_t i, std::complex<double> sum) {
          vr[i] = sum.real();
          vi[i] = sum.imag();
        });
  }
  // e^(-2 pi i phi k), taken exactly every 64 lines and rotated between.
  const std::complex<double> step = TurnOf(-phi, 1);
  std::complex<double> turn = 1.0;
  for (std::int64_t k = 0; k < lines; ++k) {
    const std::complex<double> up(vr[lines - 1 + k], vi[lines - 1 + k]);
    const std::complex<double> down(vr[lines - 1 - k], -vi[lines - 1 - k]);
    const std::complex<double> even = 0.5 * (up + down);
    const std::complex<double> odd = std::complex<double>(0.0, -0.5) * (up - down);
    turn = k % 64 == 0 ? TurnOf(-phi, k) : turn * step;
    put(k, even + turn * odd);
  }
}

// y[j] += sign Re(sum over k = 1..K - 1 of c[k] e^(2 pi i phi k j)), j < count, by LineChirp: the
// points taken in pairs, y[2m] + i y[2m + 1], a wave of the lines -(K - 1)..K - 1 at twice phi
// over half as many points.
void AddRealWave(const std::vector<std::complex<double>>& c, double phi, double sign, std::vector<double>& y);

// The convolution's two arrays of the making, grown to `size` points, lent to another step between
// sums (the band filters' transforms): a making then keeps one pair of them. No LineChirp's sums
// may run while the step uses them.
void ChirpArrays(std::size_t size, double** re, double** im);

// Gives back this thread's own work arrays of LineChirp (those used outside a making).
void ReleaseLineChirpRoom();

}  // namespace kelvora::bands
