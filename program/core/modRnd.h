// The program's one generator of uniform numbers in [0, 1). Every user draws
// from the same sequence; it starts from a fixed seed, so a run of the
// program repeats the sequence of the last one unless it is seeded anew.
#pragma once

#include <cstdint>

// The next number of the sequence, 0 <= x < 1.
double Rnd();
// Starts the sequence again from `seed` (tests, or a caller that wants a
// different sequence).
void Randomize(std::uint32_t seed);
