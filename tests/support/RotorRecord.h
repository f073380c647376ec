// A synthetic record of a turn coil and a phase marker for the rotor-form
// tests: the library's computation and the program's rotor-form windows
// are fed the same record.
//
//   RotorRecord rec = TwelvePoleRecord(1100.0);   // pole 12 10 % above the others
//   rec.codes                                    // frame-major, 32 channels a frame
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace rotorrecord {

constexpr double kPi = 3.141592653589793;
constexpr std::int32_t kCoil = 2, kMarker = 5;  // channels, counted from 1
constexpr std::int32_t kTurnCoilType = 4, kMarkerType = 3;
constexpr std::int32_t kRate = 1000;  // frames per second
constexpr std::int32_t kPoles = 12;

struct RotorRecord {
  explicit RotorRecord(std::int32_t frames)
      : frames(frames), codes(static_cast<std::size_t>(frames) * 32, 0) {
    enabled[kCoil - 1] = enabled[kMarker - 1] = 1;
    types[kCoil - 1] = kTurnCoilType;
    types[kMarker - 1] = kMarkerType;
  }
  // Frames counted from 0, channels from 1.
  std::int16_t& at(std::int32_t f, std::int32_t ch) {
    return codes[static_cast<std::size_t>(f) * 32 + ch - 1];
  }
  // Marker pulses of 10 frames starting at `first`, `period` apart.
  void marks(std::int32_t first, std::int32_t period, std::int32_t count, std::int16_t height) {
    for (std::int32_t r = 0; r < count; ++r) {
      for (std::int32_t f = first + r * period; f < first + r * period + 10 && f < frames; ++f)
        at(f, kMarker) = height;
    }
  }
  void coil(std::function<double(std::int32_t)> emf) {
    for (std::int32_t f = 0; f < frames; ++f) at(f, kCoil) = static_cast<std::int16_t>(std::lround(emf(f)));
  }
  std::int32_t frames;
  std::vector<std::int16_t> codes;
  std::array<std::int32_t, 32> enabled{}, types{};
};

// 12 poles, 5 marks 1,200 frames apart (4 forms at 50 rpm with 1,000 frames
// per second), each pole one half-wave of 100 frames starting at the EMF's
// zero crossing 10 frames after each mark. The first half-wave after each
// crossing (pole 12, as poles count backwards) has amplitude `firstPole`,
// the others 1,000. The EMF runs on for 20 frames after the last form (the
// start of its next half-wave, which shows the last form's end); the frames
// after that balance the record's mean to exactly 0, so each pole's RMS is
// its half-wave's amplitude / sqrt(2).
inline RotorRecord TwelvePoleRecord(double firstPole, std::int32_t frames = 5000,
                                    std::int16_t markHeight = 4000) {
  RotorRecord rec(frames);
  rec.marks(50, 1200, 5, markHeight);
  constexpr std::int32_t kStart = 60, kEnd = 60 + 4 * 1200;
  rec.coil([&](std::int32_t f) {
    if (f >= kEnd + 20) return 0.0;
    const std::int32_t q = static_cast<std::int32_t>(std::floor((f - kStart) / 100.0));
    const double amp = (q >= 0 && q % 12 == 0) ? firstPole : 1000.0;
    return amp * std::sin(kPi * (f - kStart) / 100.0);
  });
  std::int64_t sum = 0;
  for (std::int32_t f = 0; f < frames; ++f) sum += rec.at(f, kCoil);
  const std::int32_t tail = frames - (kEnd + 20);
  for (std::int32_t i = 0; i < tail; ++i) {
    const std::int64_t share = -sum / tail + (i < std::llabs(sum % tail) ? (sum > 0 ? -1 : 1) : 0);
    rec.at(kEnd + 20 + i, kCoil) = static_cast<std::int16_t>(share);
  }
  return rec;
}

// A unit of `poles` poles: `revolutions` + 1 marks of 10 frames,
// `halfWave` * `poles` frames apart, the first at `firstMark`; the coil's
// EMF of amplitude 1,000 (one half-wave of `halfWave` frames a pole)
// crosses zero upward at frame `crossing` and every two half-waves from
// there. `noise` adds Gaussian noise of that standard deviation (codes),
// drawn from `seed`.
inline RotorRecord PoleRecord(std::int32_t poles, std::int32_t halfWave, std::int32_t revolutions,
                              std::int32_t crossing, std::int32_t firstMark, double noise = 0.0,
                              std::uint32_t seed = 1) {
  const std::int32_t revolution = poles * halfWave;
  RotorRecord rec(firstMark + revolutions * revolution + 4 * halfWave + 200);
  rec.marks(firstMark, revolution, revolutions + 1, 4000);
  std::mt19937 draw(seed);
  auto uniform = [&] { return (static_cast<double>(draw()) + 0.5) / 4294967296.0; };
  rec.coil([&](std::int32_t f) {
    const double clean = 1000.0 * std::sin(kPi * (f - crossing) / halfWave);
    if (noise == 0.0) return clean;
    // Box-Muller: the same draws on every standard library.
    return clean + noise * std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * kPi * uniform());
  });
  return rec;
}

}  // namespace rotorrecord
