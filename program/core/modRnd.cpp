/*
 * Draws and reseeding share one Mersenne Twister, built on first use; a reseed restarts the
 * sequence for every caller.
 */
#include "core/modRnd.h"

#include <random>

namespace {

constexpr std::uint32_t kFirstSeed = 327680;

std::mt19937& Generator() {
  static std::mt19937 g(kFirstSeed);
  return g;
}

}  // namespace

double Rnd() {
  // 32 random bits over 2^32: never 1.
  return static_cast<double>(Generator()()) / 4294967296.0;
}

void Randomize(std::uint32_t seed) { Generator().seed(seed); }
