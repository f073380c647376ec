// The orbit window's own variables: the channel pair, plot size, origin,
// scale, the sample window, what the last drawing found (axes, centre) and
// the crosshair. No widgets.
#pragma once

#include <QString>
#include <cstdint>

struct TraectoriaViewState {
  // The channel pair: PairFirst and PairFirst + 1; which of them lies on
  // the horizontal and which on the vertical axis (set by the drawing).
  std::int32_t PairFirst = 0;
  std::int32_t PairSecond = 0;
  std::int32_t XChannel = 0;
  std::int32_t YChannel = 0;
  std::int32_t PlotWidth = 0;
  std::int32_t PlotHeight = 0;
  // Pixel position of the orbit's coordinate origin.
  std::int32_t OriginX = 0;
  std::int32_t OriginY = 0;
  // Full scale in micrometres over half the smaller plot side; -1 = not chosen.
  std::int32_t ScaleXY = -1;
  double MicronsPerPixel = 0;
  // First and last sample (frames from 1) of the orbit window.
  std::int32_t WindowBegin = 0;
  std::int32_t WindowEnd = 0;
  // Pixel position of the orbit centre, set by each drawing.
  std::int32_t CentreX = 0;
  std::int32_t CentreY = 0;
  // Crosshair position, -1 = none.
  std::int32_t CursorX = -1;
  std::int32_t CursorY = -1;
  // Last pointer position while the origin is dragged.
  std::int32_t DragX = 0;
  std::int32_t DragY = 0;
  // Crosshair read-out in micrometres.
  QString CursorTextX;
  QString CursorTextY;
  bool ProgressMode = false;    // the replay runs
  bool SliderBusy = false;      // the scale slider's handler runs
  bool ScrollEventsOn = false;  // the origin bars' changes are acted on
};
