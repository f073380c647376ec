// The arithmetic of the signal picture as pure functions: frame and code positions, zoom and
// scroll, time grid, value scales, markers, selection, channel under a point.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/rounding.h"

// x grows rightwards from 0 at the picture's left edge, y downwards from 0 at its top; frames
// count from 1; Nearest rounds half to even. The data model is read only through arguments.
namespace signalgeo {

inline std::int32_t Nearest(double x) { return kelvora::CLng(x); }

// ---- Zoom and scroll --------------------------------------------------------

// Frames per unit of the horizontal scroll bar: nearest(frames / 32768)
// above 32,768 frames, else 1.
std::int32_t ScrollMultiplierOf(std::int32_t frames);
// The deepest zoom: nearest(log2(frames) - 1), and 0 for fewer than two
// frames.
std::int32_t ZoomMaximumOf(std::int32_t frames);
// Frames in the window at zoom z: frames / 2^z (with its fraction).
double WindowLengthOf(std::int32_t frames, std::int32_t zoom);
// Frames per unit of the signal view's scroll bar at zoom z: the multiplier while the window holds
// at least two of its steps, else 1 (so every frame can be scrolled into view at every zoom).
std::int32_t ScrollStepOf(std::int32_t frames, std::int32_t zoom);
// Pixels per frame: 2^z x width / frames (0 without frames).
double PixelsPerSampleOf(std::int32_t zoom, std::int32_t width, std::int32_t frames);

// The window a scroll position shows: first frame value x multiplier (1 at position 1), last
// nearest(length + first - 1); one past the end, or at the bar's last position, ends at the last
// frame with the same length (a fractional length rounded up).
struct ViewWindow {
  std::int32_t begin = 1;
  std::int32_t end = 0;
};
ViewWindow WindowOfScroll(std::int32_t value, std::int32_t maximum, std::int32_t multiplier,
                          std::int32_t frames, std::int32_t zoom);

// A position clamped into min..max.
inline std::int32_t ClampTo(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// ---- Horizontal mappings ---------------------------------------------------------

// Traces, phase-mark lines, markers, record position: (frame - begin) x pps.
inline double FrameX(double frame, std::int32_t viewBegin, double pixelsPerSample) {
  return (frame - viewBegin) * pixelsPerSample;
}
// Centre line and selection: (frame - begin) x width / (end - begin + 1).
double FrameXSpan(double frame, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t width);

// The frame under x: nearest(begin + x / pps), kept inside 1..frames (1
// for an empty record), so a read at the cursor never leaves the record.
std::int32_t CursorSampleAt(double x, std::int32_t viewBegin, double pixelsPerSample, std::int32_t frames);

// ---- Vertical mapping ----------------------------------------------------------

// 4^volume (the gain of an input range).
double GainOf(std::int32_t volume);
// (height / 2) / (4^volume x scale): pixels per value unit of a channel.
double ChannelPixelScaleOf(std::int32_t height, std::int32_t volume, std::int32_t scale);

// What turns a code of one channel into a row of the stepped traces:
// row = nearest(y0 - (code x 1.25 - offset) x factor).
struct RowMapping {
  double y0 = 0.0;      // nearest(zero line + zero code x 1.25 x pixel scale / k)
  double offset = 0.0;  // nearest(4^volume x zero)
  double factor = 0.0;  // pixel scale / k
  std::int32_t Row(std::int32_t code) const { return Nearest(y0 - (code * 1.25 - offset) * factor); }
};
// k = sensitivity (1 when 0); a current meter (type 12) maps its raw code:
// y0 = zero line, offset 0, factor = pixel scale.
RowMapping RowMappingOf(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                        std::int32_t zeroCode, std::int32_t zeroLine, double pixelScale);

// A sensitivity as a divisor: 1 when it is 0.
inline double Koef(float sensitivity) { return sensitivity != 0.0f ? static_cast<double>(sensitivity) : 1.0; }

// The physical value of a code: ((code - zero code) x 1.25 / 4^volume -
// zero) / k, for a current meter (code - zero code) x 1.25.
double PhysicalValue(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                     std::int32_t zeroCode, std::int32_t code);
// Its height above the zero line in the pixel scale of the picture:
// ((code - zero code) x 1.25 - 4^volume x zero) / k, raw for a current meter.
double TraceHeightUnits(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                        std::int32_t zeroCode, std::int32_t code);

// ---- Time grid -------------------------------------------------------------------

struct GridLine {
  std::int32_t x = 0;  // column of the line
  double t = 0.0;      // its time, seconds from the start of the record in memory
};
// The dotted time lines across a picture `width` wide whose left edge is
// frame viewBegin: the step is GridStep of the seconds shown; the first line
// stands at the multiple of the step nearest to the left edge (up to half a
// step off the picture), the rest follow a step apart while x <= width. No
// line for a step that is not a positive number, and never more than
// kMaxGridLines.
inline constexpr int kMaxGridLines = 200;
std::vector<GridLine> TimeGridLines(std::int32_t width, double pixelsPerSample, std::int32_t rate,
                                    std::int32_t viewBegin, const std::function<double(double)>& gridStep);

// ---- Value scales -----------------------------------------------------------------

struct ScaleTick {
  std::int32_t y = 0;
  double value = 0.0;  // before the display divider
};
// The ticks of a channel scale: value steps of nearest(scale / 5) every
// nearest(height / 10) pixels above (positive) and below (negative) the
// zero line, those of the upward run down to -pstep that lie at or above
// the bottom edge, those of the downward run up to the bottom edge that lie
// at or below the top edge. The zero itself has none. Only the ticks that
// fall into -pstep..height are produced, however far away the zero line is.
std::vector<ScaleTick> ScaleTicks(std::int32_t zeroLine, std::int32_t scale, std::int32_t height);

// ---- Zero line panel -----------------------------------------------------------------

// The middle of a picture `height` high: nearest(height / 2), half to even,
// where the channel placement puts a single channel's zero line.
std::int32_t ZeroLineMiddle(std::int32_t height);
// Middle -> bottom -> top -> middle: height when y is the middle, 0 when y
// is height, the middle otherwise.
std::int32_t NextZeroLine(std::int32_t y, std::int32_t height);
// nearest(y x 100 / height) - 50 (0 without a height).
std::int32_t ZeroLinePercent(std::int32_t y, std::int32_t height);

// ---- Markers -----------------------------------------------------------------------

// Whole seconds from the record's start to a marker's date (day counts),
// whole days included.
std::int32_t MarkerSeconds(double markerDate, double recordDate);
// x of a marker s seconds after the record start, in a block that starts
// `blockStart` seconds into the recording: ((s - blockStart) x rate - frames
// done - begin) x pps.
double MarkerX(std::int32_t seconds, std::int32_t rate, std::int32_t samplesDone, std::int32_t viewBegin,
               double blockStart, double pixelsPerSample);

// ---- Selection ----------------------------------------------------------------------

// The inverted band of a selection: columns x1 .. x2 - 1 of the picture,
// at least column x1 alone (x2 = x1 + 1) when it is narrower than 2.
struct BandColumns {
  std::int32_t x1 = 0;
  std::int32_t x2 = 0;
};
BandColumns SelectionBand(std::int32_t selectBegin, std::int32_t selectEnd, std::int32_t viewBegin,
                          std::int32_t viewEnd, std::int32_t width);

// The frames of a selection drag: pointer x and anchor x in a window of
// viewBegin..viewEnd over width pixels; ordered, before clamping (from, to)
// and clamped to the window (begin, end), with the centre of the clamped
// range.
struct DragSelection {
  std::int32_t from = 0, to = 0;
  std::int32_t begin = 0, end = 0;
  std::int32_t center = 0;
};
DragSelection SelectionOfDrag(double x, std::int32_t anchorX, std::int32_t viewBegin, std::int32_t viewEnd,
                              std::int32_t width);

// ---- Channel under a point -----------------------------------------------------------

// The channel whose colour is met most often among the pixels of the 17 x 17
// box from (x - 12, y - 14) to (x + 4, y + 2); `pixel` gives a pixel's
// colour (R + 256 G + 65536 B, negative outside the picture) and `colors`
// the 32 channel colours (index n - 1 for channel n). Ties go to the lower
// channel number; a box without any channel colour gives `fallback`.
std::int32_t ChannelInBox(double x, double y, const std::function<std::int32_t(int, int)>& pixel,
                          const std::int32_t* colors, std::int32_t fallback);

}  // namespace signalgeo
