// The drawings of the three rotor-form windows (polar view, pole diagram, harmonic spectrum of one
// form) from the model's rotor-form results, the window's state and options, on any QPainter.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "views/rotorform/FormaRotorFrameState.h"

class QPainter;
class QFontMetrics;

// What differs between the screen, a copy and a test image.
struct FormaRotorPaintOptions {
  // Laid at the top left over the back colour when the picture is cleared;
  // a null image leaves the plain back colour (copies).
  QImage background;
  QColor backColor = Qt::white;
  // The picture's font; texts are measured in it.
  QFont font;
};

// The marks of the pop-up menu "Форма ротора".
struct FormaRotorPolarOptions {
  bool stepped = true;      // "Прямоугольная" (else "Линейная": polygon with pole dots)
  bool monotone = false;    // "Монотонная": the form in cyan
  bool tolerances = false;  // "СТО" or "ГОСТ": the tolerance circles
  bool values = false;      // "Значения": each pole's value
};

// The marks of the pop-up menu "Диаграмма формы ротора".
struct FormaRotorDiagramOptions {
  bool bars = true;         // "Гистограмма" (else "Диаграмма": polyline with dots)
  bool extended = false;    // "Расширенная": the spread of each pole for the average form
  bool monotone = false;    // "Монотонная"
  bool tolerances = false;  // "СТО" or "ГОСТ": the tolerance lines
  bool values = false;      // "Значения"
};

// The mark of the pop-up menu "Спектр формы ротора".
struct FormaSpectrOptions {
  bool values = false;  // "Значения": amplitude and phase above each bar
};

// How far a drawing went.
struct FormaPaintResult {
  bool cleared = false;    // the picture was cleared (the size checks passed)
  bool scaleRead = false;  // the scale was read: the window enables its scale bar
};

// The pole diagram's font: the metric twin of Arial at 8.25 pt (the spokes
// dialog uses it too, so that its captions fit their places).
QFont FormaRotorDiagramFont();

// The largest form and pole number the result arrays hold.
inline constexpr std::int32_t kFormaMaxForm = 99;
inline constexpr std::int32_t kFormaMaxPole = 199;
// Whether the results of form f for P poles lie inside the result arrays.
bool FormaResultsReadable(std::int32_t form, std::int32_t poles);

// A deviation held within the polar scale: z above z, -5z below -5z.
float ClampFormaValue(float value, std::int32_t z);
// A row v held within centre -/+ k s (each bound rounded); when the bounds
// cross (s < 0) the lower one wins.
std::int32_t ClampDiagramValue(std::int32_t v, std::int32_t centre, double s, std::int32_t k);

// The unit of the pole diagram's scale, written above its top values.
QString FormaDiagramUnit();
// Whether the pole diagram cuts a deviation v at its scale of -k..k percent
// (centre row Y0, s pixels a percent): 1 when it is held at the scale's
// upper row (an arrow points up past it), -1 at the lower row, 0 when
// drawn where it lies.
int FormaDiagramCut(double v, std::int32_t Y0, double s, std::int32_t k);

// Where the pole diagram (PaintFormaRotorDiagram) puts one pole, in pixels
// of the picture, boxes with both corners included.
struct FormaDiagramPole {
  std::int32_t pole = 0;
  double deviation = 0;  // percent of the form's mean
  int x = 0;             // the pole's centre
  int y = 0;             // the row of its value, held within the scale
  // The bar from the zero line to the value ("Гистограмма"), or the dot on
  // the value ("Диаграмма").
  QRect mark;
  // The spread of the average form ("Расширенная"), its box or its two
  // dots; null boxes when not drawn.
  QRect spread, spreadHigh, spreadLow;
  // A value beyond the scale: the arrow past the scale's end, pointing
  // away from the zero line (tip first); empty when the value is drawn
  // where it lies. Its size follows the font: legible at any text size.
  std::vector<QPoint> arrow;
  // "Значения": the value's text and its box; an empty text when not shown.
  QString valueText;
  QRect valueBox;
  // The pole's number beside the zero line; a null box when it is left out
  // (it would run into the number before it).
  QRect numberBox;
};
// The poles of the pole diagram in a picture of `size` in a font of metrics
// `fm`, as PaintFormaRotorDiagram draws them (empty when it draws no pole).
// Each number shown stands on the zero line's side that no drawing of the
// poles under it reaches (below a bar that rises, above one that falls),
// else just past those drawings on the side where they end nearer the
// zero line: no bar, dot, spread, arrow or value crosses it.
std::vector<FormaDiagramPole> FormaDiagramPoles(const QSize& size, const QFontMetrics& fm,
                                                const FormaRotorFrameState& state,
                                                const FormaRotorDiagramOptions& o);

// A text of the polar plot's frame work, by the box it takes.
struct FormaPolarLabel {
  QRect box;
  QString text;
  enum Kind { Scale, Pole, Spoke } kind = Scale;
};
// The texts of the polar plot (PaintFormaRotor) of a picture of `size` in a
// font of metrics `fm` at `scale` percent per ring, whole labels apart from
// each other: the rings' values up the vertical axis, right of it and clear
// of a spoke along it, each drawn on the background over the lines (one that
// would touch the one above it left out); the pole numbers around the plot, every
// pole's or every second (third, ...) pole's from pole 1 on, the fewest
// left out so that they stand apart; each spoke's number (SpicaV, SpicaN,
// SpicaP, SpicaD) that stands apart from those.
std::vector<FormaPolarLabel> FormaPolarLabels(const QSize& size, const QFontMetrics& fm, std::int32_t scale);

// Each clears to its background after the size checks (a stop there leaves the device as it was);
// aliased, pixels rounded half to even, texts by their top-left corner in the given font. A form
// outside 0..99 or more than 199 poles draws only what needs no results.

// BuildFormaRotor: the polar plot of form state.form with state.scale
// percent per ring.
FormaPaintResult PaintFormaRotor(QPainter& p, const FormaRotorFrameState& state,
                                 const FormaRotorPolarOptions& o, const FormaRotorPaintOptions& paint);
// BuildFormaRotorDiagram: the poles side by side on a scale of -k..k percent.
FormaPaintResult PaintFormaRotorDiagram(QPainter& p, const FormaRotorFrameState& state,
                                        const FormaRotorDiagramOptions& o,
                                        const FormaRotorPaintOptions& paint);
// BuildFormaSpectrForms: harmonics 1..9 against the largest amplitude.
FormaPaintResult PaintFormaSpectrForms(QPainter& p, const FormaRotorFrameState& state,
                                       const FormaSpectrOptions& o, const FormaRotorPaintOptions& paint);
