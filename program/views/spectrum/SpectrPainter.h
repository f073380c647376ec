// Draws a spectrum scene on any QPainter device: the window's picture, the
// copy canvas, a printer or a test image. Aliased, in the painter's font.
// The device is expected to hold the background already; nothing is
// cleared here.
#pragma once

class QPainter;
struct SpectrScene;

void PaintSpectr(QPainter& painter, const SpectrScene& scene);
