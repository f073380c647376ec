// Whole-number conversions: CInt/CLng round half to even (2.5 -> 2, -2.5 -> -2), Fix truncates,
// Int floors; values that do not fit saturate to the type's range and NaN converts to 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kelvora {

// Round half to even, staying in double.
inline double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

template <typename Int>
inline Int SaturateTo(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// Integer (16-bit) conversion: half to even, saturating.
inline std::int16_t CInt(double x) { return SaturateTo<std::int16_t>(RoundHalfEven(x)); }
// Long (32-bit) conversion: half to even, saturating.
inline std::int32_t CLng(double x) {
  // Inside the range: the sum with 1.5 * 2^52 has no fraction bits, so the
  // addition rounds x to an integer by the processor's own rounding (to
  // nearest, ties to even), and taking 1.5 * 2^52 away again is exact.
  // (Strict IEEE arithmetic, as the build uses: no reassociation.)
  if (x > -2147483647.0 && x < 2147483647.0) {
    constexpr double kShift = 6755399441055744.0;
    return static_cast<std::int32_t>((x + kShift) - kShift);
  }
  return SaturateTo<std::int32_t>(RoundHalfEven(x));
}
// Truncation toward zero, as a double (Fix).
inline double Fix(double x) { return std::trunc(x); }
// Floor, as a double (Int).
inline double Int(double x) { return std::floor(x); }
// Truncation toward zero into a Long, saturating.
inline std::int32_t FixLng(double x) { return SaturateTo<std::int32_t>(std::trunc(x)); }
// Truncation toward zero into a Long, except that a value within `relative` of a whole number
// (relative to it) is that number (a float's quotient by its step reads the count it names).
inline std::int32_t FixLngNearWhole(double x, double relative) {
  const double whole = RoundHalfEven(x);
  if (std::isfinite(x) && std::fabs(x - whole) <= relative * std::fabs(whole))
    return SaturateTo<std::int32_t>(whole);
  return FixLng(x);
}
// Floor into a Long, saturating.
inline std::int32_t IntLng(double x) { return SaturateTo<std::int32_t>(std::floor(x)); }

// A wide integer clamped into the 16-bit code range.
inline std::int16_t SaturateInt16(long long v) {
  if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(v);
}

}  // namespace kelvora
