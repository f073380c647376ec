// What a rotor-form window knows of itself apart from its widgets (form, scale, picture size, last
// computation failed); the drawings read it, the window keeps it in step.
#pragma once

#include <QSize>
#include <cstdint>

struct FormaRotorFrameState {
  // The scale scroll bar's range and start (percent per ring, or the
  // diagram's half range).
  static constexpr std::int32_t kScaleMin = 1;
  static constexpr std::int32_t kScaleMax = 20;
  static constexpr std::int32_t kScaleStart = 5;

  // The form shown: 0 the average form, 1..FormaRotorCount one revolution.
  std::int32_t form = 0;
  // The value of the scale scroll bar.
  std::int32_t scale = kScaleStart;
  // The picture's inner size in pixels.
  QSize size;
  // The last computation failed: the selectors stay disabled until the next
  // one succeeds. A redraw still draws from the result arrays as they stand.
  bool error = false;
};
