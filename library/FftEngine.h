// The library's complex FFT engine (internal, not exported).
//
// Complex data are two separate arrays of doubles. The engine computes the
// unscaled discrete Fourier transform of a power-of-two length in place,
// natural order in and out:
//   forward: X[k] = sum_j x[j] * e^(-2*pi*i*j*k/L)
//   inverse: X[k] = sum_j x[j] * e^(+2*pi*i*j*k/L)
// It is a cache-blocked radix-4 decimation in frequency (one radix-2 pass
// when log2 L is odd) on precomputed twiddle tables, followed by a blocked
// bit-reversal permutation.
#pragma once

#include <cstddef>

namespace kelvora::fft {

// True when n is a power of two (1 counts).
constexpr bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Largest power of two not above n (0 for n = 0).
std::size_t FloorPowerOfTwo(std::size_t n);

// Smallest power of two not below n (1 for n = 0).
std::size_t CeilPowerOfTwo(std::size_t n);

// In-place unscaled transform of `length` points; length must be a power of
// two (other lengths are ignored). inverse = false uses the kernel
// e^(-2*pi*i*j*k/L).
void Transform(double* re, double* im, std::size_t length, bool inverse);

}  // namespace kelvora::fft
