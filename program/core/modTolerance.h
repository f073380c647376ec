// The colour of a rotor-form point by the two tolerances of the chosen
// standard (Dopusk1 inner, Dopusk2 outer, in percent), shared by the polar
// view and the pole diagram.
#pragma once

#include <cstdint>

// Colours as R + 256 G + 65536 B.
inline constexpr std::int32_t kToleranceGreen = 65280;
inline constexpr std::int32_t kToleranceYellow = 65535;
inline constexpr std::int32_t kToleranceRed = 255;

// Green when |x| and |y| are both at most Dopusk1; otherwise red when |x| or
// |y| is at least Dopusk2; otherwise yellow. A single point is coloured with
// y = 0; a line joining two points by both of their values.
std::int32_t ToleranceColor(double x, double y);
