// The simulated E14-140's inputs: the volts each input's generator terms
// give at a moment, and the code the module's converter makes of them.
#pragma once

#include <cstdint>
#include <vector>

#include "E140SimConfig.h"

namespace e140sim {

// The volts at `input` (0..31) at frame `frame`, `t` seconds after the
// start: the sum of its terms (the noise repeatable for a frame and input).
double InputVolts(const std::vector<Term>& terms, int input, std::uint64_t frame, double t);

// The code the converter gives for `input` at gain code `gain` (0..3):
// the ideal code of its volts, then the converter's own offset and scale,
// which the description's corrections undo; 14 bits.
std::int16_t InputCode(const Config& cfg, int input, int gain, std::uint64_t frame, double t);

}  // namespace e140sim
