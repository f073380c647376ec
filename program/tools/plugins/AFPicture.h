// Drawing of the amplitude-phase characteristic (grid, phase and amplitude scales and curves,
// legend, frame) or a centred message, onto a cleared AFWidth × AFHeight picture, aliased.
#pragma once

#include <QPointF>
#include <QString>
#include <cstdint>
#include <vector>

#include "tools/plugins/AFAccount.h"

class QPainter;

namespace af {

// Scale colours (R + 256 G + 65536 B).
inline constexpr std::int32_t kPhaseColor = 0x00FFFF;      // yellow
inline constexpr std::int32_t kAmplitudeColor = 0xFF0000;  // blue

// Label steps of the two scales for a text height t (the height of "0"
// less 2) on a picture H pixels high: degrees 10, 30, 60 or 90; percent 10,
// 20, 40 or 100.
int PhaseLabelStep(int t, int H);
int AmplitudeLabelStep(int t, int H);

// The points of the two curves, in pixels before rounding.
std::vector<QPointF> PhaseCurve(const AFState& s);
std::vector<QPointF> AmplitudeCurve(const AFState& s);

// Draws a polyline through the points with the painter's pen: the points
// are rounded to whole pixels (halves to even) where they lie near the
// picture; a segment that leaves it far is cut at a margin around the
// picture first, so any coordinate, however large, draws what shows.
void DrawClippedPolyline(QPainter& p, const std::vector<QPointF>& points, int W, int H);

// The diagram of a successful computation, without the frame.
void PaintAFDiagram(QPainter& p, const AFState& s, std::int32_t gridColor);
// A computation message centred in the picture, in the given colour.
void PaintAFMessage(QPainter& p, int W, int H, const QString& message, std::int32_t color);
// The legend box of the two channels in their colours (OutTextInfoChannel).
void PaintAFLegend(QPainter& p, const AFState& s);
// The frame around the picture, rectangle (0, 0)-(W, H), without fill.
void PaintAFFrame(QPainter& p, int W, int H, std::int32_t color);

}  // namespace af
