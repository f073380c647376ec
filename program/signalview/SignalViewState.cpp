/*
 * Keeps the view's sliders and scroll bars in step with the global view window and the channels'
 * zero lines and scales. Horizontally, zoom and record length give the bar its range,
 * ConfigSliderH centres it on CenterSample, and ApplyHScroll turns its position into ViewBegin and
 * ViewEnd. Vertically, ApplySliderV and ApplyVScroll write the controls into the target channels,
 * while RefreshElementsImposition goes the other way under a flag that stops the two from writing
 * back. A vertical slider value of -1 stands for the automatic scale.
 */
#include "signalview/SignalViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/channeltype.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modTables.h"
#include "signalview/SignalGeometry.h"

using signalgeo::Nearest;

namespace {

bool FitsInt16(std::int32_t v) { return v >= -32768 && v <= 32767; }

// The last position of the horizontal bar at zoom z over n frames.
std::int32_t ScrollMaxOf(std::int32_t n, std::int32_t z) {
  // The frames outside the window, counted in bar steps: 1000 frames, a window of 250 and a step
  // of 10 give 750 / 10 = 75. A window over the whole record still gets position 1.
  const std::int32_t m = Nearest(n - signalgeo::WindowLengthOf(n, z));
  return std::max(1, Nearest(static_cast<double>(m) / signalgeo::ScrollStepOf(n, z)));
}

// The position min..max of the bar at zoom z whose window holds first..last
// whole, the range as near its middle as the steps allow; -1 when none does.
// A window's length varies by a frame with the rounding of a fractional
// length, the first position starts at frame 1 and the last one ends at the
// record's end: only the windows themselves tell which ranges they hold.
std::int64_t PositionHolding(std::int32_t n, std::int32_t z, std::int32_t min, std::int32_t max,
                             std::int32_t first, std::int32_t last) {
  if (first < 1 || last < first || last > n) return -1;
  const std::int32_t step = signalgeo::ScrollStepOf(n, z);
  const std::int64_t shown = Nearest(signalgeo::WindowLengthOf(n, z));
  // Every position whose window may hold the range, a step to spare, and
  // the bar's two ends.
  const std::int64_t lo = std::max<std::int64_t>(min, (last - shown + 1) / step - 1);
  // With a step of 10, 100 frames shown and the range 401..420, positions 31 to 41 are tried, as
  // far as the bar reaches.
  const std::int64_t hi = std::min<std::int64_t>(max, first / step + 1);
  std::int64_t best = -1, bestOff = 0;
  auto consider = [&](std::int64_t p) {
    const signalgeo::ViewWindow w = signalgeo::WindowOfScroll(static_cast<std::int32_t>(p), max, step, n, z);
    if (w.begin > first || w.end < last) return;
    // Twice the distance between the two middles, which avoids halves; on a tie the position tried
    // first stays.
    const std::int64_t off = std::llabs(std::int64_t{w.begin} + w.end - first - last);
    if (best < 0 || off < bestOff) {
      best = p;
      bestOff = off;
    }
  };
  for (std::int64_t p = lo; p <= hi; ++p) consider(p);
  // The ends may lie outside lo..hi; trying one twice changes nothing, as only a smaller distance
  // replaces the best.
  consider(min);
  consider(max);
  return best;
}

}  // namespace

// The range test comes first so that the channel tables are not read outside 1..32.
bool ChannelDrawn(std::int32_t n) { return n >= 1 && n <= 32 && ChannelOn(n) == 1 && ChannelActive(n) == 1; }

// Without Shift the active channel is the one target, whether or not it is drawn; if its number is
// out of range the list is empty and the callers' loops do nothing.
std::vector<std::int32_t> TargetChannels(bool shiftDown) {
  std::vector<std::int32_t> targets;
  if (!shiftDown) {
    if (ActiveChannel >= 1 && ActiveChannel <= 32) targets.push_back(ActiveChannel);
    return targets;
  }
  for (std::int32_t n = 1; n <= 32; ++n)
    if (ChannelOn(n) != 0 && ChannelActive(n) != 0) targets.push_back(n);
  return targets;
}

QString ZoomCaption(std::int32_t zoom) {
  // The scale is two to the power of the zoom: zoom 3 gives 8 to 1.
  return QStringLiteral("Масштаб: ") + DoubleToText(std::ldexp(1.0, zoom)) + QStringLiteral(":1");
}

void ConfigSliderH(SignalViewState& s) {
  const std::int32_t n = RecordedFrameCount();
  // Remembered so that RecordLengthChanged can tell when this layout no longer fits the record.
  s.LaidOutFrames = n;
  const std::int32_t z = s.SliderH.Value;
  const double length = signalgeo::WindowLengthOf(n, z);
  s.SliderHText = ZoomCaption(z);
  ScrollMultiplier = signalgeo::ScrollMultiplierOf(n);
  const std::int32_t step = signalgeo::ScrollStepOf(n, z);
  const std::int32_t m = ScrollMaxOf(n, z);
  s.HScroll1.Max = m;
  if (m == 1) {
    s.HScroll1.Value = 1;
    s.HScroll1.LargeChange = 1;
  } else {
    // A page is the bar's range divided by the zoom factor: 75 positions at zoom 2 give 18.75, so
    // 19.
    s.HScroll1.LargeChange = std::max(1, Nearest(std::ldexp(static_cast<double>(m), -z)));
    // The first frame of a window centred on CenterSample, in steps: centre 500, length 250 and
    // step 10 give 376 / 10, so position 38.
    s.HScroll1.SetClamped(Nearest((s.CenterSample - length / 2.0 + 1.0) / step));
  }
  ApplyHScroll(s);
}

// Writes the global window although the state is const. Code that sets HScroll1.Value directly, as
// KineticStep does, moves no frames until this runs.
void ApplyHScroll(const SignalViewState& s) {
  const signalgeo::ViewWindow w = signalgeo::WindowOfScroll(
      s.HScroll1.Value, s.HScroll1.Max, signalgeo::ScrollStepOf(RecordedFrameCount(), s.SliderH.Value),
      RecordedFrameCount(), s.SliderH.Value);
  ViewBegin = w.begin;
  ViewEnd = w.end;
}

bool WindowCanHold(std::int32_t zoom, std::int32_t first, std::int32_t last) {
  const std::int32_t n = RecordedFrameCount();
  if (first < 1 || last < first || last > n) return false;
  // Long enough, with a bar step to spare when the bar moves in steps of
  // more than one frame, and a window of the bar that holds it there.
  const std::int32_t shown = Nearest(signalgeo::WindowLengthOf(n, zoom));
  // With 100 frames shown and a step of 10, the range may be at most 91 frames long, leaving 9 to
  // spare.
  return shown - (last - first + 1) >= signalgeo::ScrollStepOf(n, zoom) - 1 &&
         PositionHolding(n, zoom, 1, ScrollMaxOf(n, zoom), first, last) >= 0;
}

// Uses the bar's present limits, so ConfigSliderH must have run for this zoom and record length.
// On false the bar and the window are unchanged.
bool PlaceWindowOver(SignalViewState& s, std::int32_t first, std::int32_t last) {
  const std::int64_t best =
      PositionHolding(RecordedFrameCount(), s.SliderH.Value, s.HScroll1.Min, s.HScroll1.Max, first, last);
  if (best < 0) return false;
  s.HScroll1.Value = static_cast<std::int32_t>(best);
  ApplyHScroll(s);
  return true;
}

// True means the zoom had to be lowered; the bar is not laid out again here.
bool SetMaxValueMas(SignalViewState& s) {
  s.SliderH.Max = signalgeo::ZoomMaximumOf(RecordedFrameCount());
  if (s.SliderH.Value <= s.SliderH.Max) return false;
  s.SliderH.Value = s.SliderH.Max;
  return true;
}

bool RecordLengthChanged(const SignalViewState& s) {
  return s.LaidOutFrames != 0 && s.LaidOutFrames != RecordedFrameCount();
}

void FitWindowToRecord(SignalViewState& s) {
  const std::int32_t centre = s.CenterSample;
  // CenterSample is borrowed to keep the present window's middle through the new layout, then
  // restored. It must be read before ConfigSliderH overwrites ViewBegin and ViewEnd.
  s.CenterSample = static_cast<std::int32_t>((std::int64_t{ViewBegin} + ViewEnd) / 2);
  SetMaxValueMas(s);
  ConfigSliderH(s);
  s.CenterSample = centre;
}

bool KineticStep(SignalViewState& s) {
  // Without speed there is no step: the window stays where it is.
  if (s.DragSpeed == 0) return false;
  const std::int64_t p = std::int64_t{s.HScroll1.Value} + s.DragSpeed;
  // The ends themselves are refused: at 70 with speed 5 and Max 75 the bar stays at 70 and the
  // result is false.
  if (p > s.HScroll1.Min && p < s.HScroll1.Max) {
    s.HScroll1.Value = static_cast<std::int32_t>(p);
    return true;
  }
  return false;
}

// Takes the channel's maximum with a quarter added, converts it with gain and coefficient, and
// picks the first step strictly above it, times the channels shown. With steps 100, 200, 500 a
// peak of 200 picks 500, and three channels make it 1500. A peak beyond the table gets the last
// step.
std::int32_t AutoScaleOf(std::int32_t n, std::int32_t shown) {
  const double g = signalgeo::GainOf(ChannelVolume(n));
  const double peak =
      ChannelType(n) == kelvora::kTypeCurrentMeter
          ? std::fabs(ChannelMax(n) * 1.25) / g
          : std::fabs(ChannelMax(n) * 1.25 - ChannelZero(n)) / std::fabs(signalgeo::Koef(ChannelKu(n))) / g;
  const std::int32_t m = Nearest(peak);
  for (std::int32_t i = 0; i <= ScaleStepsN; ++i)
    if (m < ScaleSteps(i)) return shown * ScaleSteps(i);
  return shown * ScaleSteps(ScaleStepsN);
}

void AccountChannelY0(const SignalViewState& s) {
  if (!AutoY0) return;
  const std::int32_t shown = CountChannelsShown();
  if (shown < 1) return;
  const double h = s.PictureHeight;
  std::int32_t k = 0;
  for (std::int32_t ch = 1; ch <= 32; ++ch) {
    if (!ChannelDrawn(ch)) continue;
    // One channel: the picture's middle, as the zero-line panel has it.
    ChannelY(ch) = shown == 1 ? signalgeo::ZeroLineMiddle(s.PictureHeight)
                              : Nearest(h * k / shown + (h / shown) / 2.0);
    ++k;
  }
  if (s.SliderV.Value != -1) return;
  for (std::int32_t ch = 1; ch <= 32; ++ch)
    if (ChannelDrawn(ch)) ChannelYm(ch) = AutoScaleOf(ch, shown);
}

void ApplySliderV(SignalViewState& s) {
  // The slider is then being set from a channel, and writing it back would overwrite the targets'
  // scales.
  if (s.RefreshingImposition) return;
  const std::vector<std::int32_t> targets = TargetChannels(s.ShiftDown);
  const std::int32_t k = s.SliderV.Value;
  if (k >= 0 && k <= ScaleStepsN) {
    for (const std::int32_t ch : targets) {
      ChannelYm(ch) = ScaleSteps(k);
      // Must precede the caption, which reads the divider and unit name for this scale. With no
      // targets the old caption stays.
      SetDimensionByScale(ChannelYm(ch));
      const double d = DimensionDivider != 0 ? DimensionDivider : 1;
      s.SliderVText = DoubleToText(ChannelYm(ch) / d) + u' ' + NameValScaleY;
    }
    return;
  }
  const std::int32_t shown = CountChannelsShown();
  for (const std::int32_t ch : targets) ChannelYm(ch) = AutoScaleOf(ch, shown);
  s.SliderVText = QStringLiteral("Авто");
}

void ApplyVScroll(const SignalViewState& s) {
  if (s.RefreshingImposition) return;
  for (const std::int32_t ch : TargetChannels(s.ShiftDown)) ChannelY(ch) = s.VScroll1.Value;
}

void RefreshElementsImposition(SignalViewState& s) {
  if (ActiveChannel < 1 || ActiveChannel > 32) return;
  s.RefreshingImposition = true;
  const std::int32_t y = ChannelY(ActiveChannel);
  if (y == kNoZeroLine) {
    s.VScroll1.Min = 0;
    s.VScroll1.Max = s.PictureHeight;
    s.VScroll1.Value = Nearest(s.PictureHeight / 2.0);
  } else {
    // The range is widened, not shrunk, before the value is set: a zero line at -40 lowers a
    // minimum of 0 to -40.
    if (y < s.VScroll1.Min) s.VScroll1.Min = y;
    if (y > s.VScroll1.Max) s.VScroll1.Max = y;
    s.VScroll1.Value = y;
  }
  // A scale equal to no step, such as an automatic one multiplied by the channels shown, leaves
  // the slider where it was.
  if (s.SliderV.Value != -1)
    for (std::int32_t k = 0; k <= ScaleStepsN; ++k)
      if (ScaleSteps(k) == ChannelYm(ActiveChannel)) {
        s.SliderV.Value = k;
        break;
      }
  s.RefreshingImposition = false;
}

// Gives an unplaced channel the middle without storing it; SetY0 is what stores it.
std::int32_t ZeroLineOf(std::int32_t n, std::int32_t height) {
  const std::int32_t y = ChannelY(n);
  return y == kNoZeroLine ? Nearest(height / 2.0) : y;
}

void SetY0(SignalViewState& s) {
  for (std::int32_t n = 1; n <= 32; ++n)
    if (ChannelY(n) == kNoZeroLine) ChannelY(n) = Nearest(s.PictureHeight / 2.0);
  if (ActiveChannel < 1 || ActiveChannel > 32) return;
  const std::int32_t y = ChannelY(ActiveChannel);
  // A zero line beyond 16 bits stays in the channel, but the bar is not moved to it.
  if (FitsInt16(y)) s.VScroll1.SetValue(y);
}

void ResetValueElements(SignalViewState& s) {
  const std::int32_t y = Nearest(s.PictureHeight * 0.5);
  if (FitsInt16(y)) s.VScroll1.SetValue(y);
  s.SliderH.Value = 0;
  s.HScroll1.Value = 1;
}

namespace {
// Rounds to two decimals: 12.346 becomes 1234.6, then 1235, then 12.35.
QString R2(double x) { return DoubleToText(kelvora::RoundHalfEven(x * 100.0) / 100.0); }
}  // namespace

QString RotationTextOf(double first, double last, std::int32_t percentFirst, std::int32_t percentLast) {
  first = std::max(first, 0.0);
  last = std::max(last, 0.0);
  // Compared after negatives became 0, so -5 and 0 print as one value, with percentLast unused.
  // Speeds that differ but round alike still print as a range. 1500 and 3000 per minute give 25
  // and 50 Hz.
  if (first == last)
    return R2(first) + QStringLiteral(" об/мин; ") + R2(first / 60.0) + QStringLiteral(" Гц; ") +
           QString::number(percentFirst) + QStringLiteral(" % ");
  return R2(first) + QStringLiteral(" - ") + R2(last) + QStringLiteral(" об/мин; ") + R2(first / 60.0) +
         QStringLiteral(" - ") + R2(last / 60.0) + QStringLiteral(" Гц; ") + QString::number(percentFirst) +
         QStringLiteral(" - ") + QString::number(percentLast) + QStringLiteral(" % ");
}
