/*
 * Compares two shown channels window by window: the highest code of each, their ratio in percent
 * and the shift between the peaks in degrees. AccountAF returns an empty string on success,
 * otherwise the reason for refusing. The result arrays reach the state only at the end, so a
 * refusal keeps the earlier ones, though the channel numbers may already be new.
 */
#include "tools/plugins/AFAccount.h"

#include "common/rounding.h"
#include "compute/ChannelStep.h"
#include "model/modGlobal.h"

using kelvora::CLng;

namespace af {

QString AccountAF(AFState& s) {
  // The frames every computation of the window takes.
  const FrameRange window = AnalysisWindowNow();
  const std::int32_t begin = window.begin;
  const std::int32_t end = window.end;

  // Exactly two channels must be shown; the lower number becomes the reference.
  int shown = 0;
  std::int32_t lower = 0, higher = 0;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelActive(n) == 0) continue;
    ++shown;
    if (shown == 1) lower = n;
    if (shown == 2) higher = n;
  }
  if (shown < 2) return kFewChannels;
  if (shown > 2) return kManyChannels;
  s.AFChannelRef = lower;
  s.AFChannelMeas = higher;

  if (FreqDesc <= 0) return kNoData;
  // Frames per window, not always whole: 1000 gives 20, 1010 gives 20.2.
  const double L = FreqDesc / 50.0;
  // Below 50 Hz a window is shorter than one frame and holds none: there is
  // nothing to compare, however many windows the range would give.
  if (L < 1.0) return kNoData;
  const std::int32_t count = CLng(static_cast<double>(end - begin) / L);
  if (count <= 2) return kNoData;

  std::vector<std::int32_t> ratio(static_cast<std::size_t>(count), 0);
  std::vector<std::int32_t> measPeak(static_cast<std::size_t>(count), 0);
  std::vector<std::int32_t> phase(static_cast<std::size_t>(count), 0);
  const int channel[2] = {s.AFChannelRef, s.AFChannelMeas};

  std::int32_t w = 0;
  // The limit on w protects the arrays: frames 1 to 101 with L = 20 give count 5, yet a sixth
  // window would still start at 101.
  for (double start = begin; start <= end && w < count; start += L, ++w) {
    std::int32_t peak[2] = {0, 0};
    std::int32_t pos[2] = {0, 0};
    const double last = start + L - 1;
    for (double p = start; p <= last && p <= end; p += 1.0) {
      const std::int32_t f = CLng(p);
      if (f < 1 || f > DataNGlobal) continue;
      for (int k = 0; k < 2; ++k) {
        const std::int32_t code = SignalData(channel[k], f);
        if (code > peak[k]) {
          peak[k] = code;
          pos[k] = f;
        }
      }
    }
    // With L = 20, peaks 3 frames apart give 54 degrees; 17 frames give 306, which is brought back
    // to -54.
    std::int32_t shift = CLng(static_cast<double>(pos[1] - pos[0]) * 360.0 / L);
    if (shift > 180)
      shift -= 360;
    else if (shift < -180)
      shift += 360;
    phase[static_cast<std::size_t>(w)] = shift;
    measPeak[static_cast<std::size_t>(w)] = peak[1];
    // Without a positive reference peak the ratio stays 0 instead of dividing by zero.
    if (peak[0] != 0)
      ratio[static_cast<std::size_t>(w)] = CLng(static_cast<double>(peak[1]) * 100.0 / peak[0]);
  }

  s.AFCount = count;
  s.AFAmplitude[0] = std::move(ratio);
  s.AFAmplitude[1] = std::move(measPeak);
  s.AFPhase = std::move(phase);
  return QString();
}

}  // namespace af
