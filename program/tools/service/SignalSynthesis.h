// Synthetic signals for one channel of the record (the artificial phase marker's pulses, the
// generator's waves); no widgets, the windows write the results into SignalData and SignalDataR8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marker {

// The code of a pulse sample; every other sample of a marker channel is 0.
inline constexpr std::int16_t kPulseCode = 8190;

// The frames (1..n, ascending, each once) that carry a pulse when n frames
// are divided into periodN equal periods, the first pulse shifted by shiftF
// degrees of a period: pulse j at round(1 + shiftF x n / (360 periodN) + j x
// n / periodN), the position advancing by one period at a time, for as long
// as the position is at most n. When a period is shorter than a frame, every
// frame from the first pulse to the last position carries one. Empty unless
// n > 0 and periodN > 0. Takes O(n + periodN) steps at most.
std::vector<std::int32_t> PulseFrames(std::int32_t n, std::int32_t periodN, std::int32_t shiftF);

}  // namespace marker

namespace generator {

// Codes are limited to this range after every addition.
inline constexpr std::int32_t kLimit = 8000;

struct Wave {
  std::int32_t A = 1000;   // amplitude, mV
  std::int32_t F1 = 2;     // whole hertz
  double F2 = 0;           // hundredths of a hertz
  std::int32_t S = 0;      // phase at the first frame, degrees
  std::int32_t Type = 0;   // 0 sine, 1 square between +A and 0
  std::int32_t Const = 0;  // constant component, mV
};

// Adds the wave to n samples of one channel, codes[i * stride] for i =
// 0..n-1, at fs frames per second (fs > 0), and writes each result into both
// codes and doubles (the same stride). Millivolts become codes at 1.25 mV a
// code; each sum is rounded half to even and limited to ±kLimit. A Type
// other than 0 and 1 adds nothing.
void AddWave(std::int16_t* codes, double* doubles, std::ptrdiff_t stride, std::int32_t n, std::int32_t fs,
             const Wave& w);

}  // namespace generator
