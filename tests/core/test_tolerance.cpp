// The tolerance colour of a rotor-form point.
#include <gtest/gtest.h>

#include "core/modTolerance.h"
#include "model/modGlobal.h"

TEST(ToleranceColor, ByTheTwoLimits) {
  const struct {
    std::int32_t d1, d2;
    double x, y;
    std::int32_t colour;
  } cases[] = {
      // GOST: 5 and 10; the bounds themselves count inside, magnitudes count.
      {5, 10, 5, 5, 65280},
      {5, 10, -5, 0, 65280},
      {5, 10, 5.1, 0, 65535},
      {5, 10, 0, 9.99, 65535},
      {5, 10, 0, 10, 255},
      {5, 10, -12, 0, 255},
      {5, 10, 3, -10.5, 255},
      // No standard chosen: both 0, green only at the origin.
      {0, 0, 0, 0, 65280},
      {0, 0, 0.001, 0, 255},
      {0, 0, 0, -0.001, 255},
  };
  for (const auto& c : cases) {
    Dopusk1 = c.d1;
    Dopusk2 = c.d2;
    EXPECT_EQ(ToleranceColor(c.x, c.y), c.colour) << c.d1 << "/" << c.d2 << " at " << c.x << ", " << c.y;
  }
}
