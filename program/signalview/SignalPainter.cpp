#include "signalview/SignalPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/PictureBox.h"
#include "signalview/SignalSceneDiff.h"
#include "model/SignalPyramid.h"

namespace {

SignalLayer& RemarkLayer() {
  static SignalLayer layer;
  return layer;
}

QPen PenOf(const ScenePen& pen) {
  QPen p(VbColor(pen.color));
  p.setWidth(pen.width);
  p.setStyle(pen.style);
  // With a square cap a one-pixel line covers both of its end points.
  p.setCapStyle(pen.width <= 1 ? Qt::SquareCap : Qt::FlatCap);
  return p;
}

// A stroke leaves out its end point: a horizontal or vertical line of one
// pixel's width is shortened by one pixel at its end (a line of no length
// draws nothing). Other lines are drawn as they are.
bool EndExcluded(QLine& line) {
  if (line.p1() == line.p2()) return false;
  if (line.x1() == line.x2())
    line.setP2(QPoint(line.x2(), line.y2() + (line.y2() > line.y1() ? -1 : 1)));
  else if (line.y1() == line.y2())
    line.setP2(QPoint(line.x2() + (line.x2() > line.x1() ? -1 : 1), line.y2()));
  return true;
}

void Stroke(QPainter& p, const SceneStroke& stroke) {
  if (stroke.lines.empty()) return;
  p.setPen(PenOf(stroke.pen));
  if (stroke.pen.width > 1) {
    p.drawLines(stroke.lines.data(), static_cast<int>(stroke.lines.size()));
    return;
  }
  QVarLengthArray<QLine, 64> lines;
  for (QLine l : stroke.lines)
    if (EndExcluded(l)) lines.append(l);
  p.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

void Texts(QPainter& p, const std::vector<SceneText>& texts, int ascent) {
  for (const SceneText& t : texts) {
    p.setPen(VbColor(t.color));
    p.drawText(QPoint(t.at.x(), t.at.y() + ascent), t.text);
  }
}

// The pixels of a one-pixel trace written straight into an image, each segment with both end
// points: vertical and horizontal ones as runs, a step across one column by halves (first half of
// its rows in the first column), any other through the painter. Touching runs in one column are
// gathered so each pixel is written once.
class TraceWriter {
 public:
  // Null when the painter does not draw plainly into an RGB32 image.
  static std::optional<TraceWriter> For(QPainter& p, const QRect& area) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied &&
        image->format() != QImage::Format_ARGB32)
      return std::nullopt;
    const QTransform& t = p.worldTransform();
    if (t.type() > QTransform::TxTranslate || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p.testRenderHint(QPainter::Antialiasing) || image->devicePixelRatio() != 1.0)
      return std::nullopt;
    const QPoint offset(qRound(t.dx()), qRound(t.dy()));
    if (QPointF(offset) != QPointF(t.dx(), t.dy())) return std::nullopt;
    const QRect clip = area.translated(offset) & image->rect();
    if (clip.isEmpty()) return std::nullopt;
    return TraceWriter(image, offset, clip);
  }

  void Polyline(QPainter& p, const QPoint* points, int count, QRgb color) {
    color_ = color | 0xFF000000u;
    for (int i = 1; i < count; ++i) Segment(p, points[i - 1], points[i]);
    if (count == 1) Segment(p, points[0], points[0]);
    WritePending();
  }

  // A compressed trace, (0, y) and then (x, y1), (x, y2) for x = 1, 2, ...:
  // the pixels Polyline draws, each column's run found at once (its own
  // run and the halves of the steps into and out of it); any other
  // polyline through Polyline.
  // `known`: the points are known to make one.
  void ColumnTrace(QPainter& p, const QPoint* points, int count, QRgb color, bool known) {
    if (!known && !IsColumnTrace(points, count)) {
      Polyline(p, points, count, color);
      return;
    }
    Columns(points, count, color, clip_.left() - static_cast<long long>(offset_.x()),
            clip_.right() + 1 - static_cast<long long>(offset_.x()));
  }

  static bool IsColumnTrace(const QPoint* points, int count) {
    bool columns = count >= 1 && count % 2 == 1 && points[0].x() == 0;
    for (int i = 1; columns && i < count; i += 2)
      columns = points[i].x() == (i + 1) / 2 && points[i + 1].x() == points[i].x();
    return columns;
  }

  // The columns from..to - 1 of a compressed trace (in the trace's own
  // columns; those outside the clip are left out). A column's run needs the
  // columns on either side, so the walk starts one column early and ends
  // one late; the first takes only where the polyline left it.
  void Columns(const QPoint* points, int count, QRgb color, long long from, long long to) {
    ColumnsOf([points](long long i) { return points[i].y(); }, (count - 1) / 2, color, from, to);
  }
  // The same for a compressed trace whose last column is `lastColumn` and
  // whose point i lies at row y(i).
  template <typename Y>
  void ColumnsOf(Y&& y, long long lastColumn, QRgb color, long long from, long long to) {
    color_ = color | 0xFF000000u;
    const long long first = std::max<long long>(1, from);
    long long last = y(2 * std::min(first, lastColumn + 1) - 2);  // where the polyline left the column before
    pending_ = true;
    runX_ = static_cast<int>(std::min(first, lastColumn + 1) - 1);
    runTop_ = runBottom_ = last;
    for (long long x = first; x <= std::min(lastColumn, to); ++x) {
      const long long y1 = y(2 * x - 1), y2 = y(2 * x);
      long long top = std::min(y1, y2), bottom = std::max(y1, y2);
      const long long dy = y1 - last;
      if (dy != 0) {
        // The step in: rows last..m in the column before, the rest in this
        // one (as Segment splits it).
        const long long step = dy > 0 ? 1 : -1;
        const long long m = last + dy / 2 - (dy % 2 == 0 ? step : 0);
        runTop_ = std::min({runTop_, last, m});
        runBottom_ = std::max({runBottom_, last, m});
        top = std::min({top, m + step, y1});
        bottom = std::max({bottom, m + step, y1});
      }
      WritePending();
      pending_ = true;
      runX_ = static_cast<int>(x);
      runTop_ = top;
      runBottom_ = bottom;
      last = y2;
    }
    WritePending();
  }

 private:
  TraceWriter(QImage* image, QPoint offset, QRect clip)
      : bits_(image->bits()), stride_(image->bytesPerLine()), offset_(offset), clip_(clip) {}

  // Rows y1..y2 of column x, joined to the pending run when that is in the
  // same column and overlaps or touches it.
  void Column(int x, int y1, int y2) {
    const long long top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (pending_ && x == runX_ && top <= runBottom_ + 1 && bottom + 1 >= runTop_) {
      runTop_ = std::min(runTop_, top);
      runBottom_ = std::max(runBottom_, bottom);
      return;
    }
    WritePending();
    pending_ = true;
    runX_ = x;
    runTop_ = top;
    runBottom_ = bottom;
  }
  void WritePending() {
    if (!pending_) return;
    pending_ = false;
    const long long x = runX_ + static_cast<long long>(offset_.x());
    if (x < clip_.left() || x > clip_.right()) return;
    const long long top = std::max<long long>(runTop_ + offset_.y(), clip_.top());
    const long long bottom = std::min<long long>(runBottom_ + offset_.y(), clip_.bottom());
    if (top > bottom) return;
    uchar* at = bits_ + top * stride_ + x * static_cast<long long>(sizeof(QRgb));
    for (long long y = top; y <= bottom; ++y, at += stride_) *reinterpret_cast<QRgb*>(at) = color_;
  }
  void Row(int y, int x1, int x2) {
    y += offset_.y();
    if (y < clip_.top() || y > clip_.bottom()) return;
    const long long left =
        std::max<long long>(std::min(x1, x2) + static_cast<long long>(offset_.x()), clip_.left());
    const long long right =
        std::min<long long>(std::max(x1, x2) + static_cast<long long>(offset_.x()), clip_.right());
    QRgb* line = reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_);
    for (long long x = left; x <= right; ++x) line[x] = color_;
  }
  void Segment(QPainter& p, QPoint a, QPoint b) {
    const long long dx = static_cast<long long>(b.x()) - a.x();
    const long long dy = static_cast<long long>(b.y()) - a.y();
    if (dx == 0) {
      Column(a.x(), a.y(), b.y());
    } else if (dy == 0) {
      Row(a.y(), a.x(), b.x());
    } else if (dx == 1 || dx == -1) {
      // Rows a.y .. m in a's column, the rest in b's.
      const long long m = a.y() + dy / 2 - (dy % 2 == 0 ? (dy > 0 ? 1 : -1) : 0);
      Column(a.x(), a.y(), static_cast<int>(m));
      Column(b.x(), static_cast<int>(m + (dy > 0 ? 1 : -1)), b.y());
    } else {
      p.drawLine(a, b);
    }
  }

  uchar* bits_;
  qsizetype stride_;
  QPoint offset_;
  QRect clip_;
  QRgb color_ = 0;
  // The run of one column not written yet.
  bool pending_ = false;
  int runX_ = 0;
  long long runTop_ = 0, runBottom_ = 0;
};

// `rows`: the rows a strip's trace is drawn from (its points are left to be
// made), the trace's place in them `slot`.
void Trace(QPainter& p, const ChannelScene& c, const QRect& area, const TraceRowsPart* rows = nullptr,
           int slot = -1) {
  if (c.trace.empty()) return;
  p.setPen(PenOf(ScenePen{c.color, c.lineWidth}));
  std::optional<TraceWriter> writer = c.lineWidth <= 1 ? TraceWriter::For(p, area) : std::nullopt;
  if (rows && slot >= 0) {
    // Only a strip pass takes rows, and only with one-pixel compressed
    // traces written straight into its image (no writer: the strip lies
    // outside the image).
    if (writer)
      writer->ColumnsOf([rows, slot](long long i) { return rows->Y(slot, i); },
                        (static_cast<long long>(c.trace.size()) - 1) / 2, VbColor(c.color).rgb(), area.left(),
                        area.right() + 1);
    return;
  }
  if (writer && c.mode == TraceMode::Compressed)
    writer->ColumnTrace(p, c.trace.data(), static_cast<int>(c.trace.size()), VbColor(c.color).rgb(),
                        c.columnTrace);
  else if (writer)
    writer->Polyline(p, c.trace.data(), static_cast<int>(c.trace.size()), VbColor(c.color).rgb());
  else
    p.drawPolyline(c.trace.data(), static_cast<int>(c.trace.size()));
  if (!c.squares.empty()) {
    p.setBrush(Qt::NoBrush);
    p.drawRects(c.squares.data(), static_cast<int>(c.squares.size()));
  }
}

}  // namespace

void SetRemarkLayer(SignalLayer layer) { RemarkLayer() = std::move(layer); }

void InvertRect(QPainter& painter, const QRect& r) {
  const QTransform& t = painter.worldTransform();
  QRect area = t.mapRect(r);
  if (painter.hasClipping()) area &= t.mapRect(painter.clipBoundingRect()).toAlignedRect();
  QPaintDevice* device = painter.device();
  // Straight into an RGB32 image (the painter's own exclusive-or fill of a
  // few pixels costs it a round through its worker threads).
  if (device && device->devType() == QInternal::Image && t.type() <= QTransform::TxTranslate) {
    auto* image = static_cast<QImage*>(device);
    if (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
        image->format() == QImage::Format_ARGB32_Premultiplied) {
      area &= image->rect();
      for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) line[x] ^= 0x00FFFFFFu;
      }
      return;
    }
  }
  if (area.isEmpty()) return;
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(r, Qt::white);
  painter.restore();
}

void InvertBand(QPainter& painter, const signalgeo::BandColumns& band, int height) {
  InvertRect(painter, QRect(band.x1, 0, band.x2 - band.x1, height));
}

namespace {

// `font`: whether texts are drawn (a painter that draws none is given no
// font, so that it may draw on a helper thread).
void Prepare(QPainter& painter, const SignalScene& scene, bool font = true) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRect(QRect(QPoint(0, 0), scene.size));
  if (font) painter.setFont(scene.font);
  painter.setBrush(Qt::NoBrush);
}

// A channel's layers under its trace: its scale and its thresholds.
void UnderTrace(QPainter& painter, const ChannelScene& c, int ascent, bool texts) {
  Stroke(painter, c.scale);
  if (texts) Texts(painter, c.scaleTexts, ascent);
  for (const SceneStroke& t : c.thresholds) Stroke(painter, t);
  if (texts) Texts(painter, c.thresholdTexts, ascent);
}

// The filter notice, when there is one.
void Notice(QPainter& painter, const SignalScene& scene, int ascent) {
  if (!scene.hasFilterNotice) return;
  const FilterNotice& f = scene.filterNotice;
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawRect(f.box.adjusted(0, 0, -1, -1));
  painter.setBrush(Qt::NoBrush);
  painter.drawText(QPoint(f.textAt.x(), f.textAt.y() + ascent), f.text);
}

// What lies under the traces, the first channel's scale and thresholds
// included (nothing else comes between them and the backdrop).
void PaintBackdrop(QPainter& painter, const SignalScene& scene, int ascent) {
  if (scene.hasUnrecorded)
    painter.fillRect(scene.unrecorded, QBrush(VbColor(scene.unrecordedColor), Qt::BDiagPattern));
  Stroke(painter, scene.centreLine);
  Stroke(painter, scene.phaseLines);
  Stroke(painter, scene.zeroLine);
  Stroke(painter, scene.grid);
  Texts(painter, scene.gridLabels, ascent);
  for (const SceneStroke& m : scene.markers) Stroke(painter, m);
  Texts(painter, scene.markerTexts, ascent);
  if (!scene.channels.empty()) UnderTrace(painter, scene.channels.front(), ascent, true);
}

// The channels and everything over them (the first channel's layers under
// its trace are the backdrop's), the painter clipped to `area` of the
// picture (which the traces written straight into an image keep to as
// well). True when the remark layer drew anything. Without `texts` the
// channels' texts are left out (for an area none of them reaches,
// TextColumns), without `notice` the filter notice. With `rows`, the
// pending traces are drawn from them.
bool PaintOver(QPainter& painter, const SignalScene& scene, const PaintOptions& options, int ascent,
               const QRect& area, bool texts = true, bool notice = true,
               const TraceRowsPart* rows = nullptr) {
  for (std::size_t i = 0; i < scene.channels.size(); ++i) {
    const ChannelScene& c = scene.channels[i];
    if (i != 0) UnderTrace(painter, c, ascent, texts);
    Trace(painter, c, area, rows, rows ? scene.traces.slotOf[i] : -1);
    Stroke(painter, c.alarm);
  }
  Stroke(painter, scene.beginPoint);
  Stroke(painter, scene.recordPosition);
  if (options.band && scene.hasBand) InvertBand(painter, scene.band, scene.size.height());
  if (notice) Notice(painter, scene, ascent);
  Stroke(painter, scene.frame);
  return options.remarks && RemarkLayer() && RemarkLayer()(painter, scene);
}

// The columns of a picture `width` wide that the texts of the channels
// after the first (scales, thresholds) may reach, as sorted ranges (first,
// last) that neither overlap nor touch. A glyph may reach a little past its
// text's advance on either side: a margin of the font's height covers that.
std::vector<std::pair<int, int>> TextColumns(const SignalScene& scene, int width) {
  std::vector<std::pair<int, int>> spans;
  if (scene.channels.size() < 2) return spans;
  const QFontMetrics fm(scene.font);
  const int margin = fm.height();
  auto texts = [&](const std::vector<SceneText>& list) {
    for (const SceneText& t : list) {
      const long long left = std::max(0LL, static_cast<long long>(t.at.x()) - margin);
      const long long right = std::min<long long>(
          width - 1, static_cast<long long>(t.at.x()) + fm.horizontalAdvance(t.text) + margin);
      if (left <= right) spans.emplace_back(static_cast<int>(left), static_cast<int>(right));
    }
  };
  for (auto c = scene.channels.begin() + 1; c != scene.channels.end(); ++c) {
    texts(c->scaleTexts);
    texts(c->thresholdTexts);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& span : spans) {
    if (!merged.empty() && span.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  }
  return merged;
}

// Lays the filter notice, drawn once, into an RGB32 `target` but for the frame's pixels. False
// (it is then to be drawn) when a pixel of it was drawn partly.
bool LayInNotice(QImage& target, const SignalScene& scene, int ascent, SignalBackdrop::NoticePixels& n) {
  const FilterNotice& f = scene.filterNotice;
  if (n.image.isNull() || n.notice.box != f.box || n.notice.textAt != f.textAt || n.notice.text != f.text ||
      n.ascent != ascent || !(n.font == scene.font) || n.image.dotsPerMeterX() != target.dotsPerMeterX() ||
      n.image.dotsPerMeterY() != target.dotsPerMeterY()) {
    const QFontMetrics fm(scene.font);
    const int margin = fm.height();
    const QRect area = (f.box | fm.boundingRect(f.text).translated(f.textAt.x(), f.textAt.y() + ascent))
                           .adjusted(-margin, -margin, margin, margin);
    n.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The text's pixels follow the resolution of the image it is drawn into.
    n.image.setDotsPerMeterX(target.dotsPerMeterX());
    n.image.setDotsPerMeterY(target.dotsPerMeterY());
    n.image.fill(Qt::transparent);
    {
      QPainter p(&n.image);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setFont(scene.font);
      p.translate(-area.topLeft());
      Notice(p, scene, ascent);
    }
    n.at = area.topLeft();
    n.notice = f;
    n.font = scene.font;
    n.ascent = ascent;
    n.opaque = true;
    for (int y = 0; y < n.image.height() && n.opaque; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(n.image.constScanLine(y));
      for (int x = 0; x < n.image.width(); ++x) {
        const int alpha = qAlpha(line[x]);
        if (alpha != 0 && alpha != 255) n.opaque = false;
      }
    }
  }
  if (!n.opaque) return false;
  const QRect inside =
      QRect(QPoint(1, 1), scene.size - QSize(2, 2)) & target.rect() & QRect(n.at, n.image.size());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(n.image.constScanLine(y - n.at.y()));
    QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = from[x - n.at.x()];
      if (qAlpha(pixel) == 255) to[x] = pixel;
    }
  }
  return true;
}

// Columns of a strip drawn on a helper thread, about.
constexpr int kStripColumns = 128;

// The channels and everything over them in strips of columns (same pixels as one pass): strips no
// channel text reaches on the drawing crew's threads (a painter each, no font), the others here,
// pending traces from each strip's own rows; then the filter notice (from `notice` or drawn) and
// the remarks over the whole. With `backdrop` each strip is laid in from it first. True when the
// remark layer drew anything.
bool PaintOverInStrips(QImage& target, SignalScene& scene, const PaintOptions& options, int ascent,
                       const QImage* backdrop, SignalBackdrop::NoticePixels& notice) {
  const int width = target.width(), height = target.height();
  // Only one-pixel compressed traces are drawn strip by strip: each strip
  // reads only its own columns of them. Anything else is one pass over the
  // whole picture.
  const bool columnsOnly =
      std::all_of(scene.channels.begin(), scene.channels.end(), [](const ChannelScene& c) {
        return c.mode == TraceMode::Compressed && c.lineWidth <= 1 && c.squares.empty();
      });
  if (!columnsOnly || width < 2 * kStripColumns || TheDrawingCrew().Helpers() == 0 ||
      target.devicePixelRatio() != 1.0 || (scene.traces.pending && scene.traces.query.Width() != width)) {
    MakeTraces(scene);
    if (backdrop)
      std::memcpy(target.bits(), backdrop->constBits(), static_cast<std::size_t>(target.sizeInBytes()));
    QPainter p(&target);
    Prepare(p, scene);
    return PaintOver(p, scene, options, ascent, QRect(QPoint(0, 0), scene.size));
  }
  const qsizetype stride = target.bytesPerLine();
  uchar* bits = target.bits();
  // Strips begin where a cache line of the pixels does, so that no two
  // threads write into one line.
  constexpr int kLinePixels = 64 / sizeof(QRgb);
  const int phase =
      static_cast<int>((64 - reinterpret_cast<std::uintptr_t>(bits) % 64) % 64 / sizeof(QRgb)) % kLinePixels;
  auto lineStart = [&](int x) { return x - ((x - phase) % kLinePixels + kLinePixels) % kLinePixels; };
  struct Strip {
    int left, right;
    bool texts;
  };
  std::vector<Strip> strips;
  int next = 0;
  // As many strips as the crew and this thread draw at once, or a multiple:
  // a round of strips with fewer than that leaves the others waiting.
  const int threads = TheDrawingCrew().Helpers() + 1;
  const int rounds = std::max(1, (width + threads * kStripColumns / 2) / (threads * kStripColumns));
  const double stripColumns = static_cast<double>(width) / (rounds * threads);
  auto stripsUpTo = [&](int end) {  // columns next..end - 1 without texts
    const int from = next;
    const int count = std::max(1, static_cast<int>(std::lround((end - from) / stripColumns)));
    for (int i = 1; i <= count && next < end; ++i) {
      const int stop =
          i == count ? end : std::min(end, std::max(next + 1, lineStart(from + (end - from) * i / count)));
      strips.push_back(Strip{next, stop - 1, false});
      next = stop;
    }
  };
  for (const auto& [left, right] : TextColumns(scene, width)) {
    stripsUpTo(std::max(next, lineStart(left)));
    const int end = std::min(width, std::max(next + 1, lineStart(right + kLinePixels)));
    if (next < end) strips.push_back(Strip{next, end - 1, true});
    next = std::max(next, end);
  }
  stripsUpTo(width);
  const PaintOptions stripOptions{options.origin, {}, options.band, false};
  auto draw = [&](const Strip& s) {
    if (backdrop) {
      const auto bytes = static_cast<std::size_t>(s.right - s.left + 1) * sizeof(QRgb);
      const uchar* from = backdrop->constBits() + s.left * qsizetype{sizeof(QRgb)};
      uchar* to = bits + s.left * qsizetype{sizeof(QRgb)};
      for (int y = 0; y < height; ++y) std::memcpy(to + y * stride, from + y * stride, bytes);
    }
    // Traces whose points are left to be made are drawn from the rows of the
    // strip's columns, gathered here.
    thread_local TraceRowsPart part;
    const bool pending = scene.traces.pending;
    if (pending) StripTraceRows(scene, s.left, s.right, part);
    QImage view(bits, width, height, stride, QImage::Format_RGB32);
    QPainter p(&view);
    Prepare(p, scene, s.texts);
    const QRect area(s.left, 0, s.right - s.left + 1, height);
    p.setClipRect(area, Qt::IntersectClip);
    PaintOver(p, scene, stripOptions, ascent, area, s.texts, false, pending ? &part : nullptr);
  };
  std::vector<const Strip*> helped;
  for (const Strip& s : strips)
    if (!s.texts) helped.push_back(&s);
  TheDrawingCrew().Run(static_cast<std::int64_t>(helped.size()),
                       [&](std::int64_t i) { draw(*helped[static_cast<std::size_t>(i)]); });
  for (const Strip& s : strips)
    if (s.texts) draw(s);
  const bool laid = scene.hasFilterNotice && LayInNotice(target, scene, ascent, notice);
  const bool remarks = options.remarks && RemarkLayer();
  if ((!scene.hasFilterNotice || laid) && !remarks) return false;
  QPainter p(&target);
  Prepare(p, scene);
  if (scene.hasFilterNotice && !laid) {
    Notice(p, scene, ascent);
    Stroke(p, scene.frame);
  }
  return remarks && RemarkLayer()(p, scene);
}

// Whether the remark layer draws anything over the scene (the remarks
// belong to no scene): drawn into a pixel of its own to find out.
bool RemarksDrawn(const SignalScene& scene) {
  if (!RemarkLayer()) return false;
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter p(&probe);
  return RemarkLayer()(p, scene);
}

}  // namespace

void PaintSignal(QPainter& painter, const SignalScene& scene, const PaintOptions& options) {
  painter.save();
  painter.translate(options.origin);
  if (!options.background.isNull()) painter.drawImage(0, 0, options.background);
  if (scene.empty) {
    painter.restore();
    return;
  }
  Prepare(painter, scene);
  const int ascent = QFontMetrics(scene.font).ascent();
  PaintBackdrop(painter, scene, ascent);
  PaintOver(painter, scene, options, ascent, QRect(QPoint(0, 0), scene.size));
  painter.restore();
}

bool SignalBackdrop::Holds(const QImage& target, const SignalScene& scene, const QImage& background,
                           const QColor& backColor) const {
  return valid_ && picture_.size() == target.size() && picture_.format() == target.format() &&
         picture_.bytesPerLine() == target.bytesPerLine() &&
         picture_.devicePixelRatio() == target.devicePixelRatio() &&
         background.cacheKey() == backgroundKey_ && backColor == backColor_ && SameBackdrop(scene, from_);
}

void SignalBackdrop::Paint(QImage& target, SignalScene& scene, const PaintOptions& options,
                           const QImage& background, const QColor& backColor,
                           const std::function<void()>& clear) {
  if (target.isNull()) {
    MakeTraces(scene);
    return;
  }
  const bool plain = options.origin == QPoint(0, 0) && options.background.isNull() && !scene.empty &&
                     target.format() == QImage::Format_RGB32;
  if (!plain) {
    // Not a pass of the window's own kind: drawn whole.
    valid_ = false;
    MakeTraces(scene);
    clear();
    QPainter p(&target);
    PaintSignal(p, scene, options);
    return;
  }
  const int ascent = QFontMetrics(scene.font).ascent();
  const bool holds = Holds(target, scene, background, backColor);
  // Traces left to be made are those of frames that scrolled: every column
  // changed, and is drawn.
  const bool scrolled = scene.traces.pending;
  if (holds && !scrolled && PaintChangedColumns(target, scene, options, ascent)) return;
  shownValid_ = false;
  if (!holds) {
    clear();
    {
      QPainter p(&target);
      Prepare(p, scene);
      PaintBackdrop(p, scene, ascent);
    }
    picture_ = target.copy();
    CopyBackdrop(scene, from_);
    backgroundKey_ = background.cacheKey();
    backColor_ = backColor;
    valid_ = true;
    ++redraws_;
  }
  const bool remarks =
      PaintOverInStrips(target, scene, options, ascent, holds ? &picture_ : nullptr, notice_);
  // A pass whose remarks drew anything is followed by a whole one, and so
  // is one after changes over most of the picture or a scroll (most likely
  // followed by more of them, its layers are not kept: the one after keeps
  // them, unless it is a scroll too).
  if (remarks || std::exchange(wide_, false) || scrolled) return;
  CopyOver(scene, shown_);
  shownOptions_ = {options.band, options.remarks};
  shownKey_ = target.cacheKey();
  shownValid_ = true;
}

bool SignalBackdrop::PaintChangedColumns(QImage& target, const SignalScene& scene,
                                         const PaintOptions& options, int ascent) {
  if (!shownValid_ || target.cacheKey() != shownKey_ ||
      shownOptions_ != std::pair<bool, bool>{options.band, options.remarks} || !SameOver(scene, shown_) ||
      (options.remarks && RemarksDrawn(scene)))
    return false;
  for (const ChannelScene& c : scene.channels)
    if (c.mode != TraceMode::Compressed || c.lineWidth > 1 || !c.squares.empty()) return false;
  const int width = target.width();
  // Changes over most of the picture are drawn by a whole pass, which is as
  // quick. Those of a history that scrolls show in columns far apart.
  auto changedAt = [&](long long column) {
    const auto k = static_cast<std::size_t>(2 * column);
    for (std::size_t i = 0; i < scene.channels.size(); ++i) {
      const std::vector<QPoint>& now = scene.channels[i].trace;
      const std::vector<QPoint>& was = shown_.channels[i].trace;
      if (k < now.size() && k < was.size() && (now[k] != was[k] || now[k - 1] != was[k - 1])) return true;
    }
    return false;
  };
  if (width >= 8 && changedAt(width / 8) && changedAt(width - width / 8)) {
    wide_ = true;
    return false;
  }
  // The columns whose pixels a changed point of a trace reaches: its own
  // and those on either side (the steps into and out of it).
  long long left = std::numeric_limits<long long>::max(), right = -1;
  for (std::size_t i = 0; i < scene.channels.size(); ++i) {
    const std::vector<QPoint>& now = scene.channels[i].trace;
    const std::vector<QPoint>& was = shown_.channels[i].trace;
    if (now.size() != was.size()) return false;
    const auto first = std::mismatch(now.begin(), now.end(), was.begin()).first;
    if (first == now.end()) continue;
    if (!scene.channels[i].columnTrace &&
        !TraceWriter::IsColumnTrace(now.data(), static_cast<int>(now.size())))
      return false;
    const auto last = std::mismatch(now.rbegin(), now.rend(), was.rbegin()).first;
    const long long firstIndex = first - now.begin(), lastIndex = now.rend() - last - 1;
    left = std::max(0LL, std::min(left, (firstIndex + 1) / 2 - 1));
    right = std::min<long long>(width - 1, std::max(right, (lastIndex + 1) / 2 + 1));
    if ((right - left + 1) * 2 > width) {
      wide_ = true;
      return false;
    }
  }
  if (right < 0) return true;  // the buffer shows this scene already
  const QRect columns(static_cast<int>(left), 0, static_cast<int>(right - left + 1), target.height());
  const auto bytes = static_cast<std::size_t>(columns.width()) * sizeof(QRgb);
  for (int y = 0; y < target.height(); ++y)
    std::memcpy(target.scanLine(y) + left * qsizetype{sizeof(QRgb)},
                picture_.constScanLine(y) + left * qsizetype{sizeof(QRgb)}, bytes);
  {
    QPainter p(&target);
    Prepare(p, scene);
    p.setClipRect(columns, Qt::IntersectClip);
    PaintOver(p, scene, options, ascent, columns);
  }
  // The points of those columns are what the buffer shows now.
  for (std::size_t i = 0; i < scene.channels.size(); ++i) {
    const std::vector<QPoint>& now = scene.channels[i].trace;
    if (now.empty()) continue;
    const auto from = static_cast<std::size_t>(std::max(0LL, 2 * left - 1));
    const auto to = std::min(now.size(), static_cast<std::size_t>(2 * right + 1));
    if (from < to)
      std::copy(now.begin() + static_cast<std::ptrdiff_t>(from),
                now.begin() + static_cast<std::ptrdiff_t>(to),
                shown_.channels[i].trace.begin() + static_cast<std::ptrdiff_t>(from));
  }
  shownKey_ = target.cacheKey();
  return true;
}
