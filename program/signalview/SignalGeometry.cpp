/*
 * Converts between a recording's frames and codes and the picture's pixels, keeping no state
 * between calls. Frame count, zoom and width give the visible window and the pixels per frame;
 * these place frames at an x, and the inverse formulas turn a pointer's x back into frames.
 * Vertically, height, gain and scale give a pixel scale that is folded into one mapping per
 * channel. Callers must pass the same window and pixel scale throughout one picture, or traces,
 * grid and selection stop lining up.
 */
#include "signalview/SignalGeometry.h"
#include "common/channeltype.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace signalgeo {

namespace {

constexpr double kCodeStepMv = 1.25;  // one code at gain code 0, mV

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Negating twice swaps floor for ceiling: CeilDiv(7, 5) is -FloorDiv(-7, 5) = 2, where plain
// division truncates towards zero and gives 1.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

std::int32_t ScrollMultiplierOf(std::int32_t frames) {
  return frames > 32768 ? std::max(1, Nearest(frames / 32768.0)) : 1;
}

std::int32_t ZoomMaximumOf(std::int32_t frames) {
  if (frames < 2) return 0;
  return std::max(0, Nearest(std::log2(static_cast<double>(frames)) - 1.0));
}

double WindowLengthOf(std::int32_t frames, std::int32_t zoom) {
  return std::ldexp(static_cast<double>(frames), -zoom);
}

std::int32_t ScrollStepOf(std::int32_t frames, std::int32_t zoom) {
  const std::int32_t m = ScrollMultiplierOf(frames);
  // 100,000 frames have multiplier 3: zoom 14 leaves 6.1 frames and keeps it, zoom 15 leaves 3.05
  // and scrolls by single frames.
  return WindowLengthOf(frames, zoom) >= 2.0 * m ? m : 1;
}

double PixelsPerSampleOf(std::int32_t zoom, std::int32_t width, std::int32_t frames) {
  if (frames <= 0) return 0.0;
  return std::ldexp(static_cast<double>(width), zoom) / frames;
}

ViewWindow WindowOfScroll(std::int32_t value, std::int32_t maximum, std::int32_t multiplier,
                          std::int32_t frames, std::int32_t zoom) {
  const double length = WindowLengthOf(frames, zoom);
  ViewWindow w;
  // Position 1 maps to frame 1 rather than to the multiplier, which would hide the frames before
  // it. The product is taken in 64 bits so that it cannot overflow before the clamp.
  w.begin = value == 1 ? 1
                       : std::max(1, static_cast<std::int32_t>(
                                         std::min<std::int64_t>(std::int64_t{value} * multiplier, frames)));
  w.end = Nearest(length + w.begin - 1);
  // Shifting back keeps the window full: 1000 frames at zoom 3 from position 900 with multiplier 1
  // give 900..1024, which becomes 876..1000, still 125 frames. Position 1 is exempt, so it keeps
  // showing the first frame.
  if (frames > 0 && value > 1 && (value >= maximum || w.end > frames)) {
    // A window of a fractional length keeps every frame it can cover: the
    // last frame but one stays reachable when the rounding took it off.
    const std::int32_t span = std::max(w.end - w.begin, static_cast<std::int32_t>(std::ceil(length)) - 1);
    w.end = frames;
    w.begin = std::max(1, frames - span);
  }
  return w;
}

double FrameXSpan(double frame, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t width) {
  const double n = static_cast<double>(viewEnd) - viewBegin + 1.0;
  return n != 0.0 ? (frame - viewBegin) * width / n : 0.0;
}

std::int32_t CursorSampleAt(double x, std::int32_t viewBegin, double pixelsPerSample, std::int32_t frames) {
  const std::int32_t s = pixelsPerSample > 0.0 ? Nearest(viewBegin + x / pixelsPerSample) : viewBegin;
  return ClampTo(s, 1, std::max(frames, 1));
}

double GainOf(std::int32_t volume) {
  static constexpr std::array<double, 4> kGains = {1.0, 4.0, 16.0, 64.0};
  return volume >= 0 && volume <= 3 ? kGains[static_cast<std::size_t>(volume)] : std::pow(4.0, volume);
}

double ChannelPixelScaleOf(std::int32_t height, std::int32_t volume, std::int32_t scale) {
  return (height * 0.5) / (GainOf(volume) * scale);
}

RowMapping RowMappingOf(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                        std::int32_t zeroCode, std::int32_t zeroLine, double pixelScale) {
  RowMapping m;
  if (type == kelvora::kTypeCurrentMeter) {
    m.y0 = zeroLine;
    m.offset = 0.0;
    m.factor = pixelScale;
    return m;
  }
  const double k = Koef(sensitivity);
  m.y0 = Nearest(zeroLine + zeroCode * kCodeStepMv * pixelScale / k);
  m.offset = Nearest(GainOf(volume) * zero);
  m.factor = pixelScale / k;
  return m;
}

double PhysicalValue(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                     std::int32_t zeroCode, std::int32_t code) {
  const double mv = (static_cast<double>(code) - zeroCode) * kCodeStepMv;
  if (type == kelvora::kTypeCurrentMeter) return mv;
  return (mv / GainOf(volume) - zero) / Koef(sensitivity);
}

double TraceHeightUnits(std::int32_t type, float sensitivity, float zero, std::int32_t volume,
                        std::int32_t zeroCode, std::int32_t code) {
  const double mv = (static_cast<double>(code) - zeroCode) * kCodeStepMv;
  if (type == kelvora::kTypeCurrentMeter) return mv;
  // This is PhysicalValue times the gain; ChannelPixelScaleOf divides by the same gain, so it
  // cancels in the picture. Code 180 with zero code 100, gain 4, zero 5 and k 2 is 100 mV: 40
  // here, 10 there.
  return (mv - GainOf(volume) * zero) / Koef(sensitivity);
}

std::vector<GridLine> TimeGridLines(std::int32_t width, double pixelsPerSample, std::int32_t rate,
                                    std::int32_t viewBegin, const std::function<double(double)>& gridStep) {
  std::vector<GridLine> lines;
  if (rate <= 0 || !(pixelsPerSample > 0.0) || width <= 0) return lines;
  const double span = width / (rate * pixelsPerSample);
  const double step = gridStep(span);
  if (!(step > 0.0) || !std::isfinite(step)) return lines;
  // Time of the left edge: the window's first frame.
  const double left = (static_cast<double>(viewBegin) - 1.0) / rate;
  // Starts one step before the first line because the loop adds the step before storing. At rate
  // 1000, viewBegin 2301 and step 1, left is 2.3 and t is 1, so the first line stands at 2 s, left
  // of the picture.
  double t = Nearest(left / step - 1.0) * step;
  const double dx = rate * pixelsPerSample * step;
  if (!(dx > 0.0) || !std::isfinite(dx)) return lines;
  double x = Nearest(pixelsPerSample * (rate * (t + step) - (static_cast<double>(viewBegin) - 1.0)));
  for (int n = 0; x <= width && n < kMaxGridLines; ++n, x += dx) {
    t += step;
    lines.push_back(GridLine{Nearest(x), t});
  }
  return lines;
}

std::vector<ScaleTick> ScaleTicks(std::int32_t zeroLine, std::int32_t scale, std::int32_t height) {
  std::vector<ScaleTick> ticks;
  const std::int64_t vstep = Nearest(scale / 5.0);
  const std::int64_t pstep = Nearest(height / 10.0);
  if (pstep <= 0) return ticks;
  const std::int64_t y0 = zeroLine, h = height;
  // Upwards: y = y0 - k pstep, k >= 1, while y >= -pstep; drawn at y <= h.
  for (std::int64_t k = std::max<std::int64_t>(1, CeilDiv(y0 - h, pstep)), last = FloorDiv(y0 + pstep, pstep);
       k <= last; ++k)
    ticks.push_back(ScaleTick{static_cast<std::int32_t>(y0 - k * pstep), static_cast<double>(k * vstep)});
  // Downwards: y = y0 + k pstep, k >= 1, while y <= h; drawn at y >= 0.
  for (std::int64_t k = std::max<std::int64_t>(1, CeilDiv(-y0, pstep)), last = FloorDiv(h - y0, pstep);
       k <= last; ++k)
    ticks.push_back(ScaleTick{static_cast<std::int32_t>(y0 + k * pstep), -static_cast<double>(k * vstep)});
  return ticks;
}

std::int32_t ZeroLineMiddle(std::int32_t height) { return Nearest(height / 2.0); }

std::int32_t NextZeroLine(std::int32_t y, std::int32_t height) {
  const std::int32_t middle = ZeroLineMiddle(height);
  if (y == middle) return height;
  if (y == height) return 0;
  return middle;
}

std::int32_t ZeroLinePercent(std::int32_t y, std::int32_t height) {
  if (height == 0) return 0;
  return Nearest(static_cast<double>(y) * 100.0 / height) - 50;
}

std::int32_t MarkerSeconds(double markerDate, double recordDate) {
  return Nearest((markerDate - recordDate) * 86400.0);
}

double MarkerX(std::int32_t seconds, std::int32_t rate, std::int32_t samplesDone, std::int32_t viewBegin,
               double blockStart, double pixelsPerSample) {
  return ((static_cast<double>(seconds) - blockStart) * rate - samplesDone - viewBegin) * pixelsPerSample;
}

BandColumns SelectionBand(std::int32_t selectBegin, std::int32_t selectEnd, std::int32_t viewBegin,
                          std::int32_t viewEnd, std::int32_t width) {
  BandColumns b;
  b.x1 = Nearest(FrameXSpan(selectBegin, viewBegin, viewEnd, width));
  b.x2 = Nearest(FrameXSpan(selectEnd, viewBegin, viewEnd, width));
  // Also catches an end that lies left of the start, so x2 stays above x1.
  if (b.x2 - b.x1 < 2) b.x2 = b.x1 + 1;
  return b;
}

DragSelection SelectionOfDrag(double x, std::int32_t anchorX, std::int32_t viewBegin, std::int32_t viewEnd,
                              std::int32_t width) {
  DragSelection s;
  const double n = static_cast<double>(viewEnd) - viewBegin + 1.0;
  if (width <= 0) return s;
  // Inverse of FrameXSpan: window 101..200 over 400 pixels has n = 100, so x = 100 gives 25 + 101
  // = 126.
  std::int32_t a = Nearest(x * n / width + viewBegin);
  std::int32_t b = Nearest(n * anchorX / width + viewBegin);
  if (a > b) std::swap(a, b);
  s.from = a;
  s.to = b;
  s.begin = std::max(a, viewBegin);
  s.end = std::min(b, viewEnd);
  if (s.begin > 0) s.center = Nearest((static_cast<double>(s.end) + s.begin) / 2.0);
  return s;
}

std::int32_t ChannelInBox(double x, double y, const std::function<std::int32_t(int, int)>& pixel,
                          const std::int32_t* colors, std::int32_t fallback) {
  std::array<int, 32> counts{};
  const std::int32_t right = Nearest(x + 4), bottom = Nearest(y + 2);
  // Subtracting an even number keeps half-to-even rounding in step on both edges, so the box stays
  // 17 pixels wide for a fractional point too.
  const std::int32_t left = Nearest(x + 4 - 16), top = Nearest(y + 2 - 16);
  for (std::int32_t px = right; px >= left; --px)
    for (std::int32_t py = bottom; py >= top; --py) {
      const std::int32_t c = pixel(px, py);
      if (c < 0) continue;
      for (int n = 0; n < 32; ++n)
        if (colors[n] == c) ++counts[static_cast<std::size_t>(n)];
    }
  int best = 0;
  std::int32_t channel = fallback;
  // A colour shared by two channels counts for both; the strict comparison then keeps the lower
  // number.
  for (int n = 0; n < 32; ++n)
    if (counts[static_cast<std::size_t>(n)] > best) {
      best = counts[static_cast<std::size_t>(n)];
      channel = n + 1;
    }
  return channel;
}

}  // namespace signalgeo
