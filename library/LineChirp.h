// Sums of a record at many equally spaced frequencies at once (library-internal): the chirp-z
// transform, through power-of-two transforms of about the record's length plus the lines'.
#pragma once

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

// out[k - from] = sum over j < n of u[j] e^(-2 pi i phi k j), k = from..from + lines - 1 (from may
// be negative), for any phi (cycles a point, not a whole fraction of n): Bluestein's
// k j = (k^2 + j^2 - (k - j)^2) / 2 turns the sums into one convolution of a power of two of at
// least n + lines - 1 points. The chirp's phases are taken exactly (phi's whole bits apart), so the
// sums hold to the transforms' rounding whatever n.
// The work arrays are the making's rooms (BandRooms.h; outside a making the thread's own, given
// back by ReleaseLineChirpRoom): one object at a time on a thread.
class LineChirp {
 public:
  LineChirp(std::int64_t n, std::int64_t from, std::int64_t lines, double phi);
  // u real (ui null) or complex; out of `lines` values.
  void Sums(const double* ur, const double* ui, std::complex<double>* out);
  // The same sums with u[j] = point(j) (a complex), made as they are read, and each sum handed to
  // put(i, sum of line from + i) as it is made: no array of the record's length or the lines'
  // beside the transforms'.
  template <class Point, class Put>
  void SumsOf(Point point, Put put) {
    double* re = nullptr;
    double* im = nullptr;
    Arrays(&re, &im);
    ChirpBlocks chirp(phi_);
    // a[j] = u[j] e^(-i pi phi j^2).
    for (std::int64_t j = 0; j < n_; ++j) {
      const std::complex<double> a = point(j) * std::conj(chirp.At(j));
      re[j] = a.real();
      im[j] = a.imag();
    }
    Convolve();
    // Output k (from + i) at point i + n - 1, times e^(-i pi phi k^2).
    const double norm = 1.0 / static_cast<double>(points_);
    for (std::int64_t i = 0; i < lines_; ++i) {
      const std::complex<double> c = std::conj(chirp.At(from_ + i));
      const std::int64_t at = i + n_ - 1;
      put(i, std::complex<double>(re[at], im[at]) * c * norm);
    }
  }

 private:
  // The convolution's arrays (points_ each).
  void Arrays(double** re, double** im);
  // The points a[0..n) in the arrays, zeros after them: convolved with the kernel.
  void Convolve();
  std::int64_t n_, from_, lines_, points_;
  double phi_;
};

// The convolution's two arrays of the making, grown to `size` points, lent to another step between
// sums (the band filters' transforms): a making then keeps one pair of them. No LineChirp's sums
// may run while the step uses them.
void ChirpArrays(std::size_t size, double** re, double** im);

// Gives back this thread's own work arrays of LineChirp (those used outside a making).
void ReleaseLineChirpRoom();

}  // namespace kelvora::bands
