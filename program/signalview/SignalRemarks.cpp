/*
 * Turns stored remarks into shapes and paints them over the finished traces. BuildRemarks walks
 * the shown channels; for each remark RemarkShapeOf checks its two frames, finds their points with
 * RemarkAnchor and works out text, line and box, which PaintRemarkShape then draws. Remarks,
 * samples and channel settings are read from the shared model while painting, but height,
 * horizontal scale and first frame come from the scene, so the two must agree for remarks to sit
 * on their traces.
 */
#include "signalview/SignalRemarks.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/channeltype.h"
#include "core/PictureBox.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "signalview/SignalGeometry.h"
#include "signalview/SignalScene.h"
#include "signalview/SignalViewState.h"

using signalgeo::Nearest;

namespace {

// Factor from a raw code to the unit the zero offset is subtracted in; the scene's begin point
// line uses the same 1.25.
constexpr double kCodeStepMv = 1.25;

// The colours of the palette as R, G, B.
constexpr int kPalette[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                 {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                 {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                 {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// The scale the view draws channel n at (the automatic one when it has none).
std::int32_t DrawnScaleOf(std::int32_t n) {
  // Must choose the same scale as DrawnScale in the scene builder, or remarks drift off their
  // traces.
  return ScaleSet(ChannelYm(n)) ? ChannelYm(n) : AutoScaleOf(n, std::max(1, CountChannelsShown()));
}

// Frames count from 1, so with no valid frames this is false for every f.
bool IsFrame(std::int32_t f) { return f >= 1 && f <= ValidFrameCount(); }

QFont RemarkFont(const QFont& font, std::int32_t size) {
  QFont f = font;
  f.setPointSize(size);
  return f;
}

}  // namespace

RemarkSettings ReadRemarkSettings() {
  RemarkSettings s;
  // Each call gives the default, then the lowest and highest value; a stored line width of 9
  // becomes 5. The defaults repeat the initialisers of RemarkSettings, so change both together.
  s.BackColor1 = GetSettingLongClamped(kConfig, kRemarkBackColor1, 14, 1, 15);
  s.BackColor2 = GetSettingLongClamped(kConfig, kRemarkBackColor2, 11, 1, 15);
  s.BackColor3 = GetSettingLongClamped(kConfig, kRemarkBackColor3, 15, 0, 15);
  s.LineColor = GetSettingLongClamped(kConfig, kRemarkLineColor, 0, 0, 15);
  s.LineWidth = GetSettingLongClamped(kConfig, kRemarkLineWidth, 1, 1, 5);
  s.FontSize = GetSettingLongClamped(kConfig, kRemarkFontSize, 8, 8, 12);
  return s;
}

QColor RemarkPaletteColor(std::int32_t index) {
  if (index < 0 || index > 15) return QColor(Qt::black);
  return QColor(kPalette[index][0], kPalette[index][1], kPalette[index][2]);
}

QString RemarkValueText(double value) {
  // A divider of 0 counts as 1, which also selects the whole number pattern below.
  const std::int32_t divider = DimensionDivider != 0 ? DimensionDivider : 1;
  const double v = value / divider;
  // Floor goes down for negative values too: -0.5 becomes -1. With a divider of 1000, 1234 is
  // formatted as 1.234.
  const QString number = divider == 1 ? FormatPattern(std::floor(v), QStringLiteral("### ### ##0"))
                                      : FormatPattern(v, QStringLiteral("### ### ##0.0##"));
  return (number + u' ' + NameValScaleY).trimmed();
}

QString RemarkDurationText(std::int32_t frames) {
  // 500 frames at a rate of 250 give 2 seconds; a rate of 0 gives 0 instead of a division by zero.
  const double seconds = FreqDesc != 0 ? static_cast<double>(frames) / FreqDesc : 0.0;
  return TimeSpanLabel(seconds).trimmed();
}

// Takes no view or drawn scale, so resizing the picture moves a remark's point but not its value.
double RemarkValue(std::int32_t ch, std::int32_t frame) {
  return signalgeo::PhysicalValue(ChannelType(ch), ChannelKu(ch), ChannelZero(ch), ChannelVolume(ch),
                                  ChannelZeroCode(ch), SignalData(ch, frame));
}

QPointF RemarkAnchor(std::int32_t ch, std::int32_t frame, const RemarkView& view) {
  const double x = signalgeo::FrameX(frame, view.viewBegin, view.pixelsPerSample);
  const double s = signalgeo::ChannelPixelScaleOf(view.height, ChannelVolume(ch), DrawnScaleOf(ch));
  const double zeroLine = ZeroLineOf(ch, view.height);
  const double c = SignalData(ch, frame);
  // The trace of a current meter is its raw code around the zero line.
  if (ChannelType(ch) == kelvora::kTypeCurrentMeter) return QPointF(x, zeroLine - c * kCodeStepMv * s);
  const double k = signalgeo::Koef(ChannelKu(ch));
  const double n = Nearest(signalgeo::GainOf(ChannelVolume(ch)) * ChannelZero(ch));
  // Larger codes lie higher, as y grows downwards. At c equal to the zero code the two code terms
  // cancel, leaving zeroLine + n * s / k.
  const double y = zeroLine + ChannelZeroCode(ch) * kCodeStepMv * s / k - (c * kCodeStepMv - n) * (s / k);
  return QPointF(x, y);
}

QRect RemarkBox(double left, double top, double right, double bottom) {
  // QRect's corner points are inclusive, hence the - 1: left 10 and right 20 cover columns 10 to
  // 19.
  return QRect(QPoint(Nearest(left), Nearest(top)), QPoint(Nearest(right) - 1, Nearest(bottom) - 1));
}

bool RemarkShapeOf(std::int32_t ch, std::int32_t i, const RemarkView& view, const RemarkSettings& look,
                   const QFont& font, RemarkShape& shape) {
  const std::int32_t s1 = RemarkSample(1, ch, i);
  const std::int32_t s2 = RemarkSample(2, ch, i);
  // A remark made on a longer record points past the one in memory.
  if (!IsFrame(s1) || !IsFrame(s2)) return false;
  const double dx = RemarkOffset(1, ch, i);
  const double dy = RemarkOffset(2, ch, i);
  const QPointF a1 = RemarkAnchor(ch, s1, view);
  const QPointF a2 = RemarkAnchor(ch, s2, view);
  const double x1 = a1.x(), y1 = a1.y(), x2 = a2.x(), y2 = a2.y();
  const double lw = look.LineWidth;

  if (s1 == s2) {
    shape.text = RemarkValueText(RemarkValue(ch, s1));
  } else if (RemarkKind(ch, i) == kRemarkTime) {
    shape.text = RemarkDurationText(s2 - s1);
  } else {
    // The absolute difference, so the order of the two frames doesn't matter.
    shape.text = RemarkValueText(std::fabs(RemarkValue(ch, s1) - RemarkValue(ch, s2)));
  }
  // Must be the font PaintRemarkShape draws with, or the text won't fit its box.
  const QFontMetrics fm(RemarkFont(font, look.FontSize));
  const double tw = fm.horizontalAdvance(shape.text);
  const double th = fm.height();
  auto point = [](double x, double y) { return QPoint(Nearest(x), Nearest(y)); };
  auto box = [&](double l, double t, double r, double b) { shape.box = RemarkBox(l, t, r, b); };

  if (s1 == s2) {
    // The leader runs to about the middle of the text; the filled box is painted later and hides
    // that end.
    shape.line = {point(x1, y1), point(x1 + dx + tw / 2, y1 + dy + th / 2)};
    box(x1 + dx, y1 + dy, x1 + dx + tw + 3 * lw + 1, y1 + dy + th);
    shape.textAt = point(x1 + dx + lw + 1, y1 + dy);
    shape.fill = look.BackColor1;
    return true;
  }
  double xm = 0.0, ym = 0.0;
  if (RemarkKind(ch, i) == kRemarkTime) {
    // A time bracket uses only dy: both legs run vertically to the height y1 + dy. A level bracket
    // uses only dx, its arms running sideways to the column x1 + dx.
    shape.line = {point(x1, y1), point(x1, y1 + dy), point(x2, y1 + dy), point(x2, y2)};
    xm = x1 + std::fabs(x1 - x2) / 2;
    ym = y1 + dy;
    shape.fill = look.BackColor2;
  } else {
    shape.line = {point(x1, y1), point(x1 + dx, y1), point(x1 + dx, y2), point(x2, y2)};
    xm = x1 + dx;
    ym = (y1 + y2) / 2;
    shape.fill = look.BackColor3;
  }
  // With a 40 x 12 text centred on (100, 50) and line width 1, the edges are 79, 44, 123 and 57,
  // and the text starts at (81, 45).
  box(xm - tw / 2 - 1, ym - th / 2, xm + tw / 2 + 3 * lw, ym + th / 2 + 1);
  shape.textAt = point(xm - tw / 2 + lw, ym - th / 2 + 1);
  return true;
}

void PaintRemarkShape(QPainter& painter, const RemarkShape& shape, const RemarkSettings& look,
                      const QFont& font) {
  const QColor lineColor = RemarkPaletteColor(look.LineColor);
  QPen pen(lineColor);
  pen.setWidth(look.LineWidth);
  if (look.LineWidth > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (!shape.line.empty()) painter.drawPolyline(shape.line.data(), static_cast<int>(shape.line.size()));
  painter.setBrush(RemarkPaletteColor(shape.fill));
  // Only the polyline has rounded joins; the box keeps square corners.
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  // With a one pixel pen drawRect reaches one pixel past the rectangle's right and bottom, so
  // shrinking it keeps the outline inside shape.box.
  painter.drawRect(shape.box.adjusted(0, 0, -1, -1));
  painter.setBrush(Qt::NoBrush);
  const QFont f = RemarkFont(font, look.FontSize);
  painter.setFont(f);
  painter.setPen(lineColor);
  // drawText takes the baseline, so the ascent is added to the text's top edge.
  painter.drawText(QPoint(shape.textAt.x(), shape.textAt.y() + QFontMetrics(f).ascent()), shape.text);
}

bool BuildRemarks(QPainter& painter, const SignalScene& scene) {
  if (scene.empty) return false;
  bool any = false;
  // Looks for a remark first, so that a pass without any doesn't read the settings store.
  for (std::int32_t ch = 1; ch <= 32 && !any; ++ch) any = ChannelDrawn(ch) && RemarkCount(ch) > 0;
  if (!any) return false;
  const RemarkSettings look = ReadRemarkSettings();
  const RemarkView view{scene.size.height(), scene.pixelsPerSample, scene.viewBegin};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  // One shape serves all remarks: RemarkShapeOf sets every field before it returns true, so
  // nothing carries over from the previous one.
  RemarkShape shape;
  for (std::int32_t ch = 1; ch <= 32; ++ch) {
    if (!ChannelDrawn(ch)) continue;
    // A negative count draws nothing, and one above the table's limit stops at 100.
    const std::int32_t count = std::clamp(RemarkCount(ch), 0, kRemarksPerChannel);
    for (std::int32_t i = 1; i <= count; ++i)
      if (RemarkShapeOf(ch, i, view, look, scene.font, shape))
        PaintRemarkShape(painter, shape, look, scene.font);
  }
  // Gives the caller back its pen, brush, font and render hints.
  painter.restore();
  return true;
}
