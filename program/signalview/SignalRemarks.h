// Remarks ("Выноска"): labelled annotations on the signal view's traces, their shapes as
// numbers (RemarkShapeOf) and the pass's last layer that paints them (BuildRemarks).
#pragma once

#include <QColor>
#include <QLine>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QFont;
class QPainter;
struct SignalScene;

// The remark table lives in the data model, in memory only; the look (six keys of section Config)
// is read from the store at every drawing. Kind 0 is a level remark, kind 1 a time remark.

// ---- Look ------------------------------------------------------------------------------

inline constexpr int kRemarksPerChannel = 100;
enum RemarkKindValue : std::int32_t { kRemarkLevel = 0, kRemarkTime = 1 };

// The six look settings, each within the range its control allows.
struct RemarkSettings {
  std::int32_t BackColor1 = 14;  // fill of a point remark's box, 1..15
  std::int32_t BackColor2 = 11;  // fill of a time remark's box, 1..15
  std::int32_t BackColor3 = 15;  // fill of a level remark's box, 0..15 (no control edits it)
  std::int32_t LineColor = 0;    // lines, box border and text, 0..15
  std::int32_t LineWidth = 1;    // pixels, 1..5
  std::int32_t FontSize = 8;     // points, 8..12
  bool operator==(const RemarkSettings&) const = default;
};

// The keys in section Config.
inline const QString kRemarkBackColor1 = QStringLiteral("RemarkBackColor1");
inline const QString kRemarkBackColor2 = QStringLiteral("RemarkBackColor2");
inline const QString kRemarkBackColor3 = QStringLiteral("RemarkBackColor3");
inline const QString kRemarkLineColor = QStringLiteral("RemarkLineColor");
inline const QString kRemarkLineWidth = QStringLiteral("RemarkLineWidth");
inline const QString kRemarkFontSize = QStringLiteral("RemarkFontSize");

// The stored settings: a missing or unreadable key gives its default, a
// stored value outside its range the nearest bound.
RemarkSettings ReadRemarkSettings();

// Colour i (0..15) of the 16-colour palette; an index outside gives black.
QColor RemarkPaletteColor(std::int32_t index);

// ---- Texts ---------------------------------------------------------------------------------

// A value in the unit of the current vertical scale: v / DimensionDivider,
// cut down to a whole number with the pattern "### ### ##0" while the
// divider is 1, else "### ### ##0.0##"; a blank and NameValScaleY follow.
// Surrounding blanks removed.
QString RemarkValueText(double value);
// The time of `frames` frames at FreqDesc: hours (counting on past 24),
// minutes and seconds "H:mm:ss", then "." and three digits of milliseconds
// when there are any.
QString RemarkDurationText(std::int32_t frames);

// ---- Geometry ------------------------------------------------------------------------------

// Where the picture stands: its height, the horizontal scale and its first
// frame.
struct RemarkView {
  std::int32_t height = 0;
  double pixelsPerSample = 0.0;
  std::int32_t viewBegin = 1;
};

// The point where the view draws channel ch's trace for frame f (not
// rounded): x = (f - viewBegin) x pps, y from the channel's code at f, its
// zero line, scale, range, zero and sensitivity. f must be a frame of the
// record.
QPointF RemarkAnchor(std::int32_t ch, std::int32_t frame, const RemarkView& view);
// The physical value of channel ch at frame f.
double RemarkValue(std::int32_t ch, std::int32_t frame);

// One remark as it is drawn: a polyline of the leader or bracket, the box
// (left, top, right, bottom as drawn: the outline's right and bottom edges
// are the last pixels), the text and its top-left corner, and the fill
// index.
struct RemarkShape {
  std::vector<QPoint> line;
  QRect box;
  QString text;
  QPoint textAt;
  std::int32_t fill = 0;
};

// A box given by its left and top edge and its right and bottom edge (the
// last two outside it), each taken to the nearest whole pixel.
QRect RemarkBox(double left, double top, double right, double bottom);

// Remark i of channel ch in a view, its text measured in `font` at the look's
// font size; false (nothing to draw) when either of its frames is not a
// frame of the record in memory.
bool RemarkShapeOf(std::int32_t ch, std::int32_t i, const RemarkView& view, const RemarkSettings& look,
                   const QFont& font, RemarkShape& shape);

// ---- Drawing -------------------------------------------------------------------------------

// The painter's last layer: every shown channel's remarks in channel order (later over earlier),
// stored look, scene font at the remark size; false when none was drawn.
bool BuildRemarks(QPainter& painter, const SignalScene& scene);
// One remark shape in a look.
void PaintRemarkShape(QPainter& painter, const RemarkShape& shape, const RemarkSettings& look,
                      const QFont& font);
