// The synthesised input signals of the simulated E14-140.
#include "E140SimInputs.h"

#include <algorithm>
#include <cmath>

namespace e140sim {
namespace {

constexpr int kCodeMin = -8192;  // 14-bit converter
constexpr int kCodeMax = 8191;

}  // namespace

namespace {

// A repeatable pseudo-random value in [0, 1) for (frame, input).
double Hash01(std::uint64_t frame, std::uint64_t input, std::uint64_t salt) {
  std::uint64_t x = frame * 0x9E3779B97F4A7C15ULL ^ (input + 1) * 0xC2B2AE3D27D4EB4FULL ^ salt;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDULL;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ULL;
  x ^= x >> 33;
  return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace

double InputVolts(const std::vector<Term>& terms, int input, std::uint64_t frame, double t) {
  double v = 0;
  for (const Term& term : terms) {
    switch (term.kind) {
      case TermKind::kDc:
        v += term.a;
        break;
      case TermKind::kSine:
        v += term.a * std::sin(2 * kPi * term.f * t + term.p);
        break;
      case TermKind::kSquare: {
        const double ph = term.f * t - std::floor(term.f * t);
        v += ph < term.w ? term.a : -term.a;
        break;
      }
      case TermKind::kNoise: {
        // Sum of four uniforms: close to normal, unit variance after scaling.
        double s = 0;
        for (int k = 0; k < 4; ++k) s += Hash01(frame, static_cast<std::uint64_t>(input), k);
        v += term.a * (s - 2.0) * 1.7320508075688772;
        break;
      }
      case TermKind::kMarker: {
        const double x = term.f * t + term.p / (2 * kPi);
        const double ph = x - std::floor(x);
        if (ph < term.w) v += term.a;
        break;
      }
    }
  }
  return v;
}

std::int16_t InputCode(const Config& cfg, int input, int gain, std::uint64_t frame, double t) {
  const double volts = InputVolts(cfg.inputs[input], input, frame, t);
  // Ideal code at this gain, then the converter's own offset and scale,
  // which the description's corrections undo.
  static constexpr double kCodesPerVolt[4] = {800.0, 3200.0, 12800.0, 51200.0};
  const double ideal = volts * kCodesPerVolt[gain];
  const double raw = ideal / cfg.adcScale[gain] - cfg.adcOffset[gain];
  return static_cast<std::int16_t>(std::clamp<long long>(std::llround(raw), kCodeMin, kCodeMax));
}

}  // namespace e140sim
