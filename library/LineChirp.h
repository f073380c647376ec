// Sums of a record at many equally spaced frequencies at once (library-internal): the chirp-z
// transform, through power-of-two transforms of about the record's length plus the lines'.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace kelvora::bands {

// out[k - from] = sum over j < n of u[j] e^(-2 pi i phi k j), k = from..from + lines - 1 (from may
// be negative), for any phi (cycles a point, not a whole fraction of n): Bluestein's
// k j = (k^2 + j^2 - (k - j)^2) / 2 turns the sums into one convolution of a power of two of at
// least n + lines - 1 points. The chirp's phases are taken exactly (phi's whole bits apart), so the
// sums hold to the transforms' rounding whatever n.
// The work arrays are this thread's (kept from one object to the next, given back by
// ReleaseLineChirpRoom): one object at a time on a thread.
class LineChirp {
 public:
  LineChirp(std::int64_t n, std::int64_t from, std::int64_t lines, double phi);
  // u real (ui null) or complex; out of `lines` values.
  void Sums(const double* ur, const double* ui, std::complex<double>* out);

 private:
  std::int64_t n_, from_, lines_, points_;
  double phi_;
};

// e^(i pi phi m^2), phi's whole bits taken apart so that m^2 up to 2^42 keeps its phase exact.
std::complex<double> Chirp(double phi, std::int64_t m);

// Gives back this thread's work arrays of LineChirp.
void ReleaseLineChirpRoom();

}  // namespace kelvora::bands
