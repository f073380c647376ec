// The library's FFT engine (internal, not exported).
//
// Complex data are two separate arrays of doubles. The engine computes the
// unscaled discrete Fourier transform of a power-of-two length in place,
// natural order in and out:
//   forward: X[k] = sum_j x[j] * e^(-2*pi*i*j*k/L)
//   inverse: X[k] = sum_j x[j] * e^(+2*pi*i*j*k/L)
// It is a radix-4 decimation in frequency (one radix-2 step when log2 L is
// odd) on precomputed twiddle tables. Every length runs the same butterflies
// on the same twiddle factors, so a result does not depend on the path the
// engine takes for the length.
//
// The spectrum of a real record has its own transform on half the length
// (an L/2-point complex transform of the record read as complex pairs, and
// the split step that separates the spectra of the even and the odd points).
//
// Every function may run on several threads at once: the tables are made
// once and shared, the scratch is each thread's own.
#pragma once

#include <cstddef>

namespace kelvora::fft {

// True when n is a power of two (1 counts).
constexpr bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Largest power of two not above n (0 for n = 0).
std::size_t FloorPowerOfTwo(std::size_t n);

// Smallest power of two not below n (1 for n = 0).
std::size_t CeilPowerOfTwo(std::size_t n);

// The points FFT(re, im, n, direction, m) transforms: the largest power of
// two within both n and m, 0 when that is below 2 (nothing is transformed).
inline long long TransformPoints(long long n, long long m) {
  const long long within = n < m ? n : m;
  return within >= 2 ? static_cast<long long>(FloorPowerOfTwo(static_cast<std::size_t>(within))) : 0;
}

// In-place unscaled transform of `length` points; length must be a power of
// two (other lengths are ignored). inverse = false uses the kernel
// e^(-2*pi*i*j*k/L).
void Transform(double* re, double* im, std::size_t length, bool inverse);

// What the caller knows about a transform's values, which long transforms
// use to move less memory (the results are the same bits either way; the
// zeros meant are +0.0):
struct Shape {
  bool imaginaryZero = false;    // in: im[] is all zero (a real record)
  bool upperHalfZero = false;    // in: points length/2 .. length-1 are all zero
  bool upperHalfUnused = false;  // out: points length/2 .. are not read, may hold anything
  bool imaginaryUnused = false;  // out: im[] is not read, may hold anything
  // The steps of a long transform may go in shares to the library's work
  // crew (ShareCrew.h), the calling thread taking shares too; the same bits.
  bool shared = false;
};
void Transform(double* re, double* im, std::size_t length, bool inverse, const Shape& shape);

// In-place unscaled transform of any length (as Transform; a power of two
// goes to it). Other lengths run in mixed radix when their odd part has
// only small prime factors, else as a chirp-z convolution through the
// power-of-two transform; each length's tables are made on its first use
// and kept for the last few lengths. Returns false, the arrays as they
// were, without the memory for its tables or work arrays.
bool TransformAnyLength(double* re, double* im, std::size_t length, bool inverse, bool shared = false);

// Spectrum of a real record x of `length` points (even, at least 4),
// given as complex pairs: on entry re[j] = x[2j] and im[j] = x[2j+1] for
// j < length/2. On exit re[k] + i*im[k] = X[k] for k < length/2 (forward
// kernel, unscaled; im[0] = 0), and the return value is X[length/2] (real).
// The lines above length/2 are the conjugates: X[length-k] = conj X[k].
double RealForward(double* re, double* im, std::size_t length);

// RealForward in two steps, for a caller that uses lines as soon as they
// are done (while they sit in the cache): RealForwardStart runs the
// half-length transform and finishes lines 0 and length/4 (returning the
// Nyquist line as RealForward does); RealForwardSplit then finishes the
// pairs of lines k and length/2 - k for from <= k < to (1 <= from,
// to <= RealSplitEnd(length), which is length/4 for a power of two). Once
// every such pair is split the lines are RealForward's, bit for bit,
// whatever the steps. (With H = length/2 odd there is no line H/2: the
// pairs k and H - k cover every line 1..H-1.) shared: as Shape's, for the
// half-length transform.
double RealForwardStart(double* re, double* im, std::size_t length, bool shared = false);
void RealForwardSplit(double* re, double* im, std::size_t length, std::size_t from, std::size_t to);
std::size_t RealSplitEnd(std::size_t length);

// The inverse of RealForward for a spectrum whose record is real: re[k] + i*im[k] = X[k] for
// k < length/2 (im[0] unused) and X[length/2] = nyquist in, the record out as RealForward takes
// it (re[j] = x[2j], im[j] = x[2j+1]), unscaled (length times x, as Transform's inverse). A power
// of two of at least 4 points, else false and nothing done. shared: as Shape's.
bool RealInverse(double* re, double* im, std::size_t length, double nyquist, bool shared = false);

// Lets go the kept plans of lengths that are not a power of two but the one used last (a
// chirp-z plan of about 2^20 points holds 48 MiB): for a run's end, whose lengths the next
// transforms seldom take again. Any thread.
void ReleaseOlderPlans();
// The plans kept now (a test aid).
std::size_t KeptPlanCount();

// Gives back the calling thread's work arrays of the transforms (made again at its next
// transform): for a worker at the end of its run. No transform may be under way on the thread.
void ReleaseThreadWork();

}  // namespace kelvora::fft
