#include "views/spectrum/SpectrPainter.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "views/modViewText.h"
#include "views/spectrum/SpectrScene.h"

namespace {

QPen DottedPen(std::int32_t color) {
  QPen pen(VbColor(color), 1, Qt::CustomDashLine);
  pen.setDashPattern({1.0, 1.0});
  pen.setCapStyle(Qt::SquareCap);
  pen.setCosmetic(true);
  return pen;
}

QPen SolidPen(std::int32_t color, int width = 1) {
  QPen pen(VbColor(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  pen.setCosmetic(width <= 1);
  return pen;
}

void VerticalLines(QPainter& p, const std::vector<std::int32_t>& columns, std::int32_t H) {
  for (const std::int32_t x : columns) p.drawLine(x, 0, x, H);
}

// The frame on the picture's outermost pixels, all four sides inside it,
// over everything else: drawn last by the backdrop and again over the trace.
// The sides are filled as one-pixel strips: the same pixels as a one-pixel
// pen's rectangle (the colours are opaque), for a fraction of its cost.
void Frame(QPainter& p, const SpectrScene& s) {
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QColor color = VbColor(s.gridColor);
  p.fillRect(0, 0, s.W, 1, color);
  p.fillRect(0, s.H - 1, s.W, 1, color);
  p.fillRect(0, 0, 1, s.H, color);
  p.fillRect(s.W - 1, 0, 1, s.H, color);
}

// The labels of both axes, in the text colour: drawn over the trace, as
// the engineer reads them.
void SpectrAxisLabels(QPainter& p, const SpectrScene& s, const SpectrAxisLabelLayout& labels) {
  p.setPen(VbColor(s.textColor));
  for (std::size_t k = 0; k < labels.at.size(); ++k) p.drawStaticText(labels.at[k], labels.text[k]);
}

// The amplitude labels shown beside the frequency labels `bottom` shown.
std::vector<int> AmplitudeLabelsShown(const SpectrScene& s, const QFontMetrics& fm,
                                      const std::vector<int>& frequency) {
  // The frequency labels along the bottom, a space around each.
  const int gap = fm.horizontalAdvance(QLatin1Char(' '));
  std::vector<QRect> bottom;
  for (const int i : frequency) {
    const SpectrLabel& g = s.frequencyGrid[static_cast<std::size_t>(i)];
    bottom.emplace_back(g.at - gap, s.H - fm.height(), fm.horizontalAdvance(g.text) + 2 * gap, fm.height());
  }
  std::vector<int> shown;
  QRect kept;
  for (std::size_t i = 0; i < s.amplitudeGrid.size(); ++i) {
    const SpectrLabel& g = s.amplitudeGrid[i];
    const QRect box(2, g.at, fm.horizontalAdvance(g.text), fm.height());
    if (box.bottom() >= s.H) continue;  // below the plot
    if (std::any_of(bottom.begin(), bottom.end(), [&](const QRect& b) { return b.intersects(box); }))
      continue;
    // Lines closer than a label is high (a low plot): every label that
    // would run into the last one drawn is left out.
    if (!kept.isNull() && kept.intersects(box)) continue;
    kept = box;
    shown.push_back(static_cast<int>(i));
  }
  return shown;
}

// The axis labels shown, where each is drawn: the frequency labels along
// the bottom, then the amplitude labels at the left.
struct ShownLabel {
  QPoint at;
  const QString* text;
};
std::vector<ShownLabel> ShownAxisLabels(const SpectrScene& s, const QFontMetrics& fm) {
  std::vector<ShownLabel> shown;
  const std::vector<int> frequency = SpectrFrequencyLabelsShown(s, fm);
  for (const int i : frequency) {
    const SpectrLabel& g = s.frequencyGrid[static_cast<std::size_t>(i)];
    shown.push_back({QPoint(g.at, s.H - fm.height()), &g.text});
  }
  for (const int i : AmplitudeLabelsShown(s, fm, frequency)) {
    const SpectrLabel& g = s.amplitudeGrid[static_cast<std::size_t>(i)];
    shown.push_back({QPoint(2, g.at), &g.text});
  }
  return shown;
}

}  // namespace

SpectrAxisLabelLayout LayOutSpectrAxisLabels(const SpectrScene& s, const QFontMetrics& fm,
                                             const QFont& font) {
  SpectrAxisLabelLayout l;
  for (const ShownLabel& label : ShownAxisLabels(s, fm)) {
    l.at.push_back(label.at);
    QStaticText& t = l.text.emplace_back(*label.text);
    t.setTextFormat(Qt::PlainText);
    t.prepare(QTransform(), font);
    l.boxes.emplace_back(label.at, QSize(fm.horizontalAdvance(*label.text), fm.height()));
  }
  return l;
}

std::vector<QRect> SpectrAxisLabelBoxes(const SpectrScene& s, const QFontMetrics& fm, int margin) {
  std::vector<QRect> boxes;
  for (const ShownLabel& label : ShownAxisLabels(s, fm))
    boxes.push_back(QRect(label.at, QSize(fm.horizontalAdvance(*label.text), fm.height()))
                        .adjusted(-margin, -margin, margin, margin));
  return boxes;
}

std::vector<int> SpectrAmplitudeLabelsShown(const SpectrScene& s, const QFontMetrics& fm) {
  return AmplitudeLabelsShown(s, fm, SpectrFrequencyLabelsShown(s, fm));
}

std::vector<int> SpectrFrequencyLabelsShown(const SpectrScene& s, const QFontMetrics& fm) {
  // Only labels that stand whole inside the plot are spaced.
  std::vector<int> lefts, widths, index;
  for (std::size_t i = 0; i < s.frequencyGrid.size(); ++i) {
    const SpectrLabel& g = s.frequencyGrid[i];
    const int width = fm.horizontalAdvance(g.text);
    if (g.at < 0 || g.at + width > s.W) continue;
    lefts.push_back(g.at);
    widths.push_back(width);
    index.push_back(static_cast<int>(i));
  }
  std::vector<int> shown;
  for (const int k : SpacedLabels(lefts, widths, fm.horizontalAdvance(QLatin1Char(' '))))
    shown.push_back(index[static_cast<std::size_t>(k)]);
  return shown;
}

void PaintSpectrBackdrop(QPainter& p, const SpectrScene& s) {
  if (!s.drawn) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);

  // The grid (its labels go over the trace).
  p.setPen(DottedPen(s.gridColor));
  for (const SpectrLabel& g : s.frequencyGrid) p.drawLine(g.at, 0, g.at, s.H);
  for (const SpectrLabel& g : s.amplitudeGrid) p.drawLine(0, g.at, s.W, g.at);

  // Harmonic and probe lines; on the copy they are ANDed with the picture.
  if (s.maskLines) p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  p.setPen(SolidPen(s.harmonicColor));
  VerticalLines(p, s.harmonicColumns, s.H);
  p.setPen(SolidPen(s.probeColor));
  VerticalLines(p, s.probeColumns, s.H);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);

  for (const spectr::AssessmentLine& curve : s.curves) {
    p.setPen(SolidPen(curve.color));
    p.drawPolyline(curve.points.data(), static_cast<int>(curve.points.size()));
  }
  Frame(p, s);
  p.restore();
}

namespace {

void PaintTrace(QPainter& p, const SpectrScene& s, const SpectrAxisLabelLayout& labels) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  if (s.trace) {
    p.setPen(SolidPen(s.traceColor, s.traceWidth));
    if (s.bars)
      p.drawLines(s.barLines.data(), static_cast<int>(s.barLines.size()));
    else
      p.drawPolyline(s.polyline);
  }
  SpectrAxisLabels(p, s, labels);
  Frame(p, s);
  p.restore();
}

}  // namespace

void PaintSpectrTrace(QPainter& p, const SpectrScene& s) {
  if (!s.drawn) return;
  PaintTrace(p, s, LayOutSpectrAxisLabels(s, p.fontMetrics(), p.font()));
}

void PaintSpectr(QPainter& p, const SpectrScene& s) {
  PaintSpectrBackdrop(p, s);
  PaintSpectrTrace(p, s);
}

// ---- The kept backdrop ------------------------------------------------------------------

namespace {

// Everything of the scene PaintSpectrBackdrop draws from.
bool SameBackdrop(const SpectrScene& a, const SpectrScene& b) {
  return a.drawn == b.drawn && a.W == b.W && a.H == b.H && a.gridColor == b.gridColor &&
         a.textColor == b.textColor && a.frequencyGrid == b.frequencyGrid &&
         a.amplitudeGrid == b.amplitudeGrid && a.maskLines == b.maskLines &&
         a.harmonicColor == b.harmonicColor && a.harmonicColumns == b.harmonicColumns &&
         a.probeColor == b.probeColor && a.probeColumns == b.probeColumns && a.curves == b.curves;
}

constexpr int kCell = 16;  // pixels a side of the cells the trace is restored by

}  // namespace

bool SpectrBackdrop::Holds(const QImage& target, const SpectrScene& scene, const QFont& font,
                           const SpectrBackground& background) const {
  return valid_ && picture_.size() == target.size() && picture_.format() == target.format() &&
         picture_.bytesPerLine() == target.bytesPerLine() &&
         picture_.dotsPerMeterX() == target.dotsPerMeterX() &&
         picture_.dotsPerMeterY() == target.dotsPerMeterY() &&
         picture_.devicePixelRatio() == target.devicePixelRatio() && background_ == background &&
         font_ == font && SameBackdrop(from_, scene);
}

void SpectrBackdrop::Paint(QImage& target, const SpectrScene& scene, const QFont& font,
                           const SpectrBackground& background, const std::function<void()>& clear) {
  if (target.isNull()) return;
  const int cellsX = (target.width() + kCell - 1) / kCell, cellsY = (target.height() + kCell - 1) / kCell;
  const std::size_t pixelBytes = static_cast<std::size_t>(target.depth() / 8);
  if (!Holds(target, scene, font, background)) {
    clear();
    {
      QPainter p(&target);
      p.setFont(font);
      PaintSpectrBackdrop(p, scene);
    }
    picture_ = target.copy();
    background_ = background;
    font_ = font;
    from_ = scene;
    // Only what the backdrop is drawn from is kept.
    from_.barLines = {};
    from_.polyline = {};
    from_.columnY = {};
    // The labels in the font as the picture measures it (its resolution).
    labels_ = scene.drawn ? LayOutSpectrAxisLabels(scene, QFontMetrics(font, &target), font)
                          : SpectrAxisLabelLayout{};
    valid_ = true;
    ++redraws_;
  } else if (target.cacheKey() == left_ && traceCells_.size() == static_cast<std::size_t>(cellsX) * cellsY &&
             target.depth() % 8 == 0) {
    // Nothing but the last trace has touched the picture since: its cells
    // get the backdrop back.
    uchar* to = target.bits();
    const uchar* from = picture_.constBits();
    const auto line = static_cast<std::size_t>(target.bytesPerLine());
    for (int cy = 0; cy < cellsY; ++cy) {
      const int y0 = cy * kCell, y1 = std::min(y0 + kCell, target.height());
      for (int cx = 0; cx < cellsX;) {
        if (!traceCells_[static_cast<std::size_t>(cy) * cellsX + cx]) {
          ++cx;
          continue;
        }
        const int first = cx;
        while (cx < cellsX && traceCells_[static_cast<std::size_t>(cy) * cellsX + cx]) ++cx;
        const std::size_t x0 = static_cast<std::size_t>(first) * kCell * pixelBytes;
        const std::size_t x1 = static_cast<std::size_t>(std::min(cx * kCell, target.width())) * pixelBytes;
        for (int y = y0; y < y1; ++y) std::memcpy(to + y * line + x0, from + y * line + x0, x1 - x0);
      }
    }
  } else {
    std::memcpy(target.bits(), picture_.constBits(), static_cast<std::size_t>(picture_.sizeInBytes()));
  }

  // The cells the trace touches: those of each segment's bounds, widened
  // by more than a wide pen's caps and joins reach.
  traceCells_.assign(static_cast<std::size_t>(cellsX) * cellsY, 0);
  if (scene.drawn) {
    const std::int64_t margin = 3 * static_cast<std::int64_t>(std::max(scene.traceWidth, 1)) + 2;
    auto mark = [&](QPoint a, QPoint b) {
      const std::int64_t l = std::max<std::int64_t>(std::min(a.x(), b.x()) - margin, 0);
      const std::int64_t r = std::min<std::int64_t>(std::max(a.x(), b.x()) + margin, target.width() - 1);
      const std::int64_t t = std::max<std::int64_t>(std::min(a.y(), b.y()) - margin, 0);
      const std::int64_t d = std::min<std::int64_t>(std::max(a.y(), b.y()) + margin, target.height() - 1);
      if (l > r || t > d) return;
      for (std::int64_t cy = t / kCell; cy <= d / kCell; ++cy)
        for (std::int64_t cx = l / kCell; cx <= r / kCell; ++cx)
          traceCells_[static_cast<std::size_t>(cy * cellsX + cx)] = 1;
    };
    if (scene.trace && scene.bars) {
      for (const QLine& line : scene.barLines) mark(line.p1(), line.p2());
    } else if (scene.trace && scene.polyline.size() == 1) {
      mark(scene.polyline[0], scene.polyline[0]);
    } else if (scene.trace) {
      for (qsizetype i = 0; i + 1 < scene.polyline.size(); ++i)
        mark(scene.polyline[i], scene.polyline[i + 1]);
    }
    // The labels are drawn with every trace: their cells get the backdrop
    // back too, so that no label is drawn over itself.
    if (!labels_.boxes.empty()) {
      const int margin = 2 + labels_.boxes.front().height() / 4;
      for (const QRect& box : labels_.boxes) {
        const QRect wide = box.adjusted(-margin, -margin, margin, margin);
        mark(wide.topLeft(), wide.bottomRight());
      }
    }
    QPainter p(&target);
    p.setFont(font);
    PaintTrace(p, scene, labels_);
  }
  left_ = target.cacheKey();
}

void SpectrBackdrop::Invalidate() {
  valid_ = false;
  picture_ = QImage();
  labels_ = {};
  traceCells_.clear();
}
