/*
 * Holds the refresh state; a pass stays under way between pieces too.
 */
#include "compute/RefreshState.h"

RefreshState& RefreshStatus() {
  static RefreshState s;
  return s;
}

std::uint64_t RefreshPassUnderWay() {
  const RefreshState& s = RefreshStatus();
  return s.running || s.inPieces ? s.passes : 0;
}
