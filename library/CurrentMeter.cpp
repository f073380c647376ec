// Current meter: pulse counting with hysteresis and the speeds derived from it.
#include "CurrentMeter.h"

#include <algorithm>

#include "SampleScale.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;
using namespace kelvora::scale;

// For each qualifying channel, one forward pass finds the threshold crossings and keeps just the
// first edge, the last edge and the number of intervals between them. The speeds come from those
// three values after the scan, so they are averages over the whole range.
KELVORA_API std::int32_t Vertuschka(const std::int16_t* signal, const std::int32_t* enabled,
                                    const std::int32_t* shown, const std::int32_t* types, const float* slope,
                                    const float* offset, std::int32_t rate, std::int32_t viewBegin,
                                    std::int32_t viewEnd, std::int32_t selectBegin, std::int32_t selectEnd,
                                    std::int32_t* intervals, float* meterRpm, float* flowSpeed,
                                    std::int32_t highThreshold, std::int32_t lowThreshold) {
  // Frame indexes start..end-1, kept inside the signal array.
  std::int64_t start = selectBegin != 0 ? selectBegin : viewBegin;
  // Both bounds follow selectBegin, so a selection starting at frame 0 falls back to the view
  // whatever selectEnd holds.
  std::int64_t end = selectBegin != 0 ? selectEnd : viewEnd;
  start = std::max<std::int64_t>(start, 0);
  end = std::min<std::int64_t>(end, kMaxFrames);

  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (!IsOn(enabled, c) || shown[c] != 1 || types[c] != kTypeCurrentMeter) continue;
    intervals[c] = 0;
    std::int64_t firstEdge = 0;  // 0 = no edge yet
    std::int64_t lastEdge = 0;
    std::int32_t count = 0;

    std::int64_t f = start;
    // The detector arms only from below the low threshold.
    while (f < end && CodeAt(signal, f, c) >= lowThreshold) ++f;
    // With thresholds 100 and 50, codes 0, 120, 80, 110, 40, 130 give edges at frames 1 and 5, one
    // interval: the rise from 80 to 110 is ignored because the code had not dropped below 50.
    while (f < end) {
      while (f < end && CodeAt(signal, f, c) <= highThreshold) ++f;
      if (f >= end) break;
      if (firstEdge == 0) {
        firstEdge = f;
      } else {
        ++count;
        intervals[c] = count;
        lastEdge = f;
      }
      while (f < end && CodeAt(signal, f, c) >= lowThreshold) ++f;
    }

    if (count == 0 || rate == 0) {
      meterRpm[c] = 0.0f;
      flowSpeed[c] = 0.0f;
      continue;
    }
    const float seconds = static_cast<float>(lastEdge - firstEdge) / static_cast<float>(rate);
    // At rate 100, edges at frames 10, 35 and 60 give 2 intervals in 0.5 s, hence 240 rpm.
    const float rpm = 60.0f / seconds * static_cast<float>(count);
    meterRpm[c] = rpm;
    flowSpeed[c] = rpm / 60.0f * slope[c] + offset[c];
  }
  return 0;
}
