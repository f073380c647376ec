// The signal view's own state without widgets (sliders, scroll bars, form-level variables) and
// the procedures over it and the model's shared view state; none draws or asks for a refresh.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "model/VbArray.h"

// A slider or a scroll bar as the procedures see it.
struct ScrollState {
  std::int32_t Min = 0;
  std::int32_t Max = 0;
  std::int32_t Value = 0;
  std::int32_t LargeChange = 1;
  // Sets the value when it lies in Min..Max; false (nothing set) otherwise.
  bool SetValue(std::int32_t v) {
    if (v < Min || v > Max) return false;
    Value = v;
    return true;
  }
  // The value pulled into Min..Max.
  void SetClamped(std::int32_t v) { Value = v < Min ? Min : (v > Max ? Max : v); }
};

// No zero line placed yet / no scale chosen yet.
inline constexpr std::int32_t kNoZeroLine = 1000000;
inline constexpr std::int32_t kNoScale = -1;

struct SignalViewState {
  // ---- Controls ----
  ScrollState SliderH{0, 0, 0, 1};     // zoom exponent z: the window holds N / 2^z frames
  ScrollState SliderV{-1, 17, -1, 1};  // -1 automatic, k >= 0 the scale step ScaleSteps(k)
  ScrollState HScroll1{1, 1, 1, 1};    // window position, in ScrollMultiplier frames
  ScrollState VScroll1{0, 0, 0, 1};    // zero line of the active channel, y in pixels
  QString SliderHText;                 // "Масштаб: 1:1"
  QString SliderVText = QStringLiteral("Авто");
  bool TimerScrollRunning = false;  // kinetic scroll
  // The record length N that ConfigSliderH last laid the window out for
  // (0 before the first).
  std::int32_t LaidOutFrames = 0;

  // ---- Form-level variables ----
  std::int32_t PictureWidth = 0, PictureHeight = 0;
  double PixelsPerSample = 0.0;    // horizontal scale, pixels per frame
  double ChannelPixelScale = 0.0;  // of the last channel drawn
  double ActivePixelScale = 0.0;   // of the active channel
  double DrawX = 0.0;
  std::int32_t DrawY = 0;
  std::int32_t CenterSample = 0;          // frame the zoom keeps in the middle
  std::int32_t CrossX = -1, CrossY = -1;  // cross-hair drawn; -1 none
  std::int32_t DownX = -1, DownY = -1;    // pointer at the left press; -1 no press
  std::int32_t CursorSample = 0;
  QString LevelText;
  std::int32_t SelectFrom = 0, SelectTo = 0;  // the dragged selection before clamping
  bool ShiftDown = false;
  std::int32_t StatusBarButton = 0;  // 1 left, 2 right
  bool ScrollByMouse = false;
  std::int32_t DragStartX = 0;
  std::int64_t DragStartTick = 0;
  std::int32_t DragSpeed = 0;
  bool RefreshingImposition = false;
  VbArray<QString, 1, 32> ChannelParameterText;  // the parameter bar's line per channel
};

// ---- Channels ------------------------------------------------------------------------

// Channel n is drawn: ChannelOn(n) = 1 and ChannelActive(n) = 1.
bool ChannelDrawn(std::int32_t n);
// The channels a scale or zero-line change goes to: every channel that is
// on and shown (ChannelOn and ChannelActive both non-zero) with a modifier
// held, else the active channel alone.
std::vector<std::int32_t> TargetChannels(bool shiftDown);
// A scale of the data model that is no scale: ChannelYm 0 or below.
inline bool ScaleSet(std::int32_t scale) { return scale > 0; }

// ---- Zoom and scroll ----------------------------------------------------------------------
//
// N = RecordedFrameCount(): zoom 0 ends at the last recorded frame; the padding is never shown.

// "Масштаб: " & 2^z & ":1"
QString ZoomCaption(std::int32_t zoom);
// From the zoom SliderH.Value: the caption, ScrollMultiplier, the range,
// step and position of HScroll1 (the position keeps CenterSample in the
// middle), ViewBegin and ViewEnd. The bar has no upper limit of its own and
// its last position shows the record's last frames.
void ConfigSliderH(SignalViewState& s);
// ViewBegin and ViewEnd for the position of HScroll1 at the current zoom.
void ApplyHScroll(const SignalViewState& s);
// Whether a window of zoom z holds the frames first..last whole: it is long
// enough, with a bar step to spare when the bar moves in steps of more than
// one frame, and some position of the bar has a window that holds them.
bool WindowCanHold(std::int32_t zoom, std::int32_t first, std::int32_t last);
// HScroll1 at the position whose window holds first..last, the range as
// near its middle as the steps allow, and the window taken from it; false
// (nothing changed) when no window of the current zoom holds the range.
bool PlaceWindowOver(SignalViewState& s, std::int32_t first, std::int32_t last);
// SliderH.Max for N frames (the recorded ones). A zoom beyond the new maximum comes
// down to it; true when it did (the window must then follow).
bool SetMaxValueMas(SignalViewState& s);
// N is no longer the length the window was laid out for (a block of
// another length was read, a cut stretched the recorded frames).
bool RecordLengthChanged(const SignalViewState& s);
// The zoom limit and ConfigSliderH for the new N, the window kept around
// its middle as far as it fits (CenterSample stays as it was).
void FitWindowToRecord(SignalViewState& s);
// One tick of the kinetic scroll: the bar moves DragSpeed units when it
// stays strictly inside its ends; false (nothing moved) at an end or without speed.
bool KineticStep(SignalViewState& s);

// ---- Zero lines and scales ---------------------------------------------------------------

// The automatic scale of channel n among `shown` shown channels: the first
// step above the channel's peak (ChannelMax over the view, in its unit)
// times `shown`; a peak beyond every step takes the largest step.
std::int32_t AutoScaleOf(std::int32_t n, std::int32_t shown);
// With AutoY0 on: the zero lines of the shown channels spaced down the
// picture, and, while SliderV stands at -1, their automatic scales.
void AccountChannelY0(const SignalViewState& s);
// SliderV's step (or the automatic fit) for the target channels; the
// caption goes to SliderVText. Nothing while RefreshingImposition.
void ApplySliderV(SignalViewState& s);
// VScroll1's value as the zero line of the target channels. Nothing while
// RefreshingImposition.
void ApplyVScroll(const SignalViewState& s);
// VScroll1 (its range only widens) and SliderV brought in line with the
// active channel; SliderV stays where it is when it is automatic or the
// channel's scale is none of the steps.
void RefreshElementsImposition(SignalViewState& s);
// Channels whose zero line is not placed get the middle of the picture;
// VScroll1 shows the active channel's (left as it is when that is outside
// its range or 16 bits).
void SetY0(SignalViewState& s);
// VScroll1 at the middle, the whole record, the first position.
void ResetValueElements(SignalViewState& s);
// Zero line of channel n, with the middle of the picture for one not
// placed yet.
std::int32_t ZeroLineOf(std::int32_t n, std::int32_t height);

// ---- Texts -----------------------------------------------------------------------------------

// The rotation speed of the phase marks: "1500 об/мин; 25 Гц; 100 % " for
// equal first and last speeds, ranges with " - " otherwise; negative speeds
// count as 0, numbers to two decimals.
QString RotationTextOf(double first, double last, std::int32_t percentFirst, std::int32_t percentLast);
