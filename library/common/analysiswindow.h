// The frames a view and a selection give to analyse: the one rule the spectrum, the volume field,
// the statistics and the program's windows all follow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kelvora {

struct AnalysisFrames {
  std::int32_t begin = 0;
  std::int32_t end = 0;
  bool selected = false;  // the frames are a selection's, not the whole view
};

// Frame positions as the view and the selection give them: a selection (start above 0) clipped to
// the view, or the view when none of its frames is inside; a selection end of 0 or below leaves
// the view's end.
constexpr AnalysisFrames AnalysisFramesOf(std::int32_t viewBegin, std::int32_t viewEnd,
                                          std::int32_t selectBegin, std::int32_t selectEnd) {
  if (selectBegin > 0) {
    const std::int32_t lo = std::max(viewBegin, selectBegin);
    const std::int32_t hi = selectEnd > 0 ? std::min(viewEnd, selectEnd) : viewEnd;
    if (lo <= hi) return {lo, hi, true};
  }
  return {viewBegin, viewEnd, false};
}

}  // namespace kelvora
