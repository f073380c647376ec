// The spectrum window's own variables without widgets (plot size, crosshair, read-outs, parameter
// bar paging); the window owns one, the painter and read-out read it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct SpectrViewState {
  std::int32_t PlotWidth = 0;  // plot size in pixels
  std::int32_t PlotHeight = 0;
  // The crosshair on the picture; -1: none (after every drawing).
  std::int32_t CursorX = -1;
  std::int32_t CursorY = -1;
  // Pixels per spectral line in each decade of the frequency axis and
  // amplitude units of the spectrum array per pixel row, as drawn last.
  double PixelsPerLine1 = 0;
  double PixelsPerLine2 = 0;
  double PixelsPerLine3 = 0;
  double PixelsPerLine4 = 0;
  double UnitsPerPixel = 0;
  // Row of the trace in each plot column 0..PlotWidth (compressed drawing).
  std::vector<std::int32_t> ColumnY;
  // Crosshair read-outs; they stay when the crosshair is switched off.
  QString CursorFreqText;
  QString CursorLevelText;
  // The texts of the parameter panels, joined by five spaces.
  QString ParameterLineText;
  // Mouse button last pressed on the information bar: 1 left, 2 right.
  std::int16_t StatusMouseButton = 0;
  // Last clicked panel of the parameter bar (1..16).
  std::int16_t ParameterPanelClicked = 3;
  // Probe number (1..64) shown in parameter panel 3.
  std::int16_t FirstProbeShown = 1;
  // The probe each parameter panel 3..16 shows (0: none).
  std::array<std::int16_t, 17> PanelProbe{};
};
