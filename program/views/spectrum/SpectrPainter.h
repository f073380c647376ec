// Draws a spectrum scene on any QPainter device: the window's picture, the
// copy canvas, a printer or a test image. Aliased, in the painter's font.
// The device is expected to hold the background already; nothing is
// cleared here.
#pragma once

#include <vector>

class QFontMetrics;
class QPainter;
struct SpectrScene;

// The frequency labels (indices into the scene's frequency grid) drawn in
// the given font: a label that would run into the last one drawn before it
// is left out; every grid line stays.
std::vector<int> SpectrFrequencyLabelsShown(const SpectrScene& scene, const QFontMetrics& fm);

void PaintSpectr(QPainter& painter, const SpectrScene& scene);
