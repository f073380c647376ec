/*
 * Grades by magnitude alone; the green test comes first, so it wins should the two tolerances
 * overlap.
 */
#include "core/modTolerance.h"

#include <cmath>

#include "model/modGlobalAnalysis.h"

std::int32_t ToleranceColor(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax <= Dopusk1 && ay <= Dopusk1) return kToleranceGreen;
  if (ax >= Dopusk2 || ay >= Dopusk2) return kToleranceRed;
  return kToleranceYellow;
}
