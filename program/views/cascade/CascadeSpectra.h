// The amplitude spectra of the cascade's blocks (one channel cut into N blocks of BlockLength
// frames) in buffers of their own; the program's spectrum arrays and SignalDataN are not touched.
#pragma once

#include <cstdint>
#include <vector>

struct CascadeSpectra {
  std::int32_t blocks = 0;  // N
  std::int32_t points = 0;  // P: frames each transform takes
  // Line spacing (Hz) and line count of every block spectrum.
  double stepDesc = 0;
  std::int32_t lines = 0;
  // The largest amplitude of all blocks, truncated.
  std::int32_t maximum = 0;

  // Amplitude of line k (1 .. lines − 1) of block j (0 .. blocks − 1).
  double Amplitude(std::int32_t j, std::int32_t k) const {
    return amplitude[static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(k - 1)];
  }
  const double* Block(std::int32_t j) const {
    return amplitude.data() + static_cast<std::size_t>(j) * stride;
  }
  bool Empty() const { return blocks == 0; }

  std::size_t stride = 0;  // lines − 1
  std::vector<double> amplitude;
  // Transform buffers, kept from one computation to the next.
  std::vector<double> re, im;
};

// The spectra of the n blocks of blockLength frames of a channel (from frame 1) into `out`, reusing
// its buffers: each AccountSpectrReal of the block's first P frames (P the largest power of two
// not above the block or FFT block length; lines FreqDesc / P apart; no window, the mean kept).
// False, `out` empty, for a channel outside 1..32, n below 1, fewer than 2 points or no library.
bool ComputeCascadeSpectra(CascadeSpectra& out, std::int32_t channel, std::int32_t blockLength,
                           std::int32_t n);
