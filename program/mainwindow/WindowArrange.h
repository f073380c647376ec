// Geometry of the arrangements of the main window's child windows, as pure
// functions of the client area and the number of windows.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// One above the other, each as wide as the area; the heights share the area
// (the last window takes what the division leaves).
std::vector<QRect> TileHorizontalRects(const QSize& area, int count);
// Side by side, each as high as the area.
std::vector<QRect> TileVerticalRects(const QSize& area, int count);
// Stacked diagonally by `step` pixels, each the area less the steps of the
// others, at least half the area.
std::vector<QRect> CascadeRects(const QSize& area, int count, int step);
// The third window of the layouts "Сигнал + Спектр + Каскад спектров" and
// "... + Траектория", from the signal window's size after tiling: at the
// top, a third of the signal's width from the left, two thirds as wide and
// twice as high (to whole pixels, halves to even).
QRect ThirdWindowRect(const QSize& signal);
// A child window placed at `placed` in an area `placedIn`, fitted to the area `now`: along each
// side where the area shrank its edges move in proportion; elsewhere it keeps its place.
QRect FitToArea(const QRect& placed, const QSize& placedIn, const QSize& now);
