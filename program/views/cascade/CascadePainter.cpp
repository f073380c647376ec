#include "views/cascade/CascadePainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/channeltype.h"
#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "views/cascade/CascadeSpectra.h"
#include "views/cascade/CascadeState.h"
#include "views/modViewText.h"
#include "views/spectrum/SpectrGeometry.h"

using kelvora::CLng;

namespace {

constexpr std::int32_t kM = cascade::kMargin;

// A pen of the data model's colour.
QPen CascadePen(std::int32_t color, int width, Qt::PenCapStyle cap) {
  QPen pen(VbColor(color), std::max(width, 1));
  pen.setCapStyle(cap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// A line that holds its first point and not its last, whichever way it
// runs (the raster engine's flat ends always leave out the lower or right
// end): the line with both ends up to the point before the last. False for
// a line of no length, which draws nothing. The pen is expected to have
// square ends.
bool SegmentLine(int x1, int y1, int x2, int y2, QLine& line) {
  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return false;
  if (std::abs(dx) >= std::abs(dy)) {
    const int n = std::abs(dx);
    x2 -= dx > 0 ? 1 : -1;
    y2 = y1 + CLng(static_cast<double>(dy) * (n - 1) / n);
  } else {
    const int n = std::abs(dy);
    y2 -= dy > 0 ? 1 : -1;
    x2 = x1 + CLng(static_cast<double>(dx) * (n - 1) / n);
  }
  line = QLine(x1, y1, x2, y2);
  return true;
}

void Segment(QPainter& p, int x1, int y1, int x2, int y2) {
  QLine line;
  if (SegmentLine(x1, y1, x2, y2, line)) p.drawLine(line);
}

// The trace's lines of a build: on a plain painter over an RGB32 image, vertical lines and lines
// to the next column are written straight into the pixels the one-pixel pen would stroke; the
// others go to the painter in one call (one by one for a wider pen). Kept from build to build.
class TraceLines {
 public:
  TraceLines(QPainter& p, int width) : p_(p), together_(width <= 1) {
    store_.clear();
    if (together_) Plain();
  }
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;
  ~TraceLines() { Flush(); }

  void Add(int x1, int y1, int x2, int y2) {
    if (bits_ != nullptr && Inside(x1, y1) && Inside(x2, y2)) {
      if (x1 == x2) {
        Column(x1, y1, y2);
        return;
      }
      if (x2 == x1 + 1) {
        Column(x1, y1, y2 > y1 ? y2 - 1 : (y2 < y1 ? y2 + 1 : y2));
        Column(x2, y2, y2);
        return;
      }
    }
    if (!together_) {
      p_.drawLine(x1, y1, x2, y2);
      return;
    }
    store_.emplace_back(x1, y1, x2, y2);
  }
  void AddSegment(int x1, int y1, int x2, int y2) {
    QLine line;
    if (SegmentLine(x1, y1, x2, y2, line)) Add(line.x1(), line.y1(), line.x2(), line.y2());
  }
  void Flush() {
    if (!store_.empty()) p_.drawLines(store_.data(), static_cast<int>(store_.size()));
    store_.clear();
  }

 private:
  // The image to write into when the painter draws plainly on one.
  void Plain() {
    QPaintDevice* device = p_.device();
    if (device == nullptr || device->devType() != QInternal::Image) return;
    auto* image = static_cast<QImage*>(device);
    const QPen pen = p_.pen();
    if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0 || !image->isDetached() ||
        !p_.deviceTransform().isIdentity() || p_.hasClipping() || p_.opacity() != 1.0 ||
        p_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p_.testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255 || pen.widthF() > 1.0)
      return;
    bits_ = image->bits();
    pitch_ = static_cast<std::size_t>(image->bytesPerLine());
    width_ = image->width();
    height_ = image->height();
    color_ = pen.color().rgba();
  }
  bool Inside(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
  void Column(int x, int y1, int y2) {
    if (y1 > y2) std::swap(y1, y2);
    uchar* row = bits_ + static_cast<std::size_t>(y1) * pitch_ + static_cast<std::size_t>(x) * sizeof(QRgb);
    for (int y = y1; y <= y2; ++y, row += pitch_) std::memcpy(row, &color_, sizeof color_);
  }

  QPainter& p_;
  const bool together_;
  uchar* bits_ = nullptr;
  std::size_t pitch_ = 0;
  int width_ = 0, height_ = 0;
  QRgb color_ = 0;
  static thread_local std::vector<QLine> store_;
};

thread_local std::vector<QLine> TraceLines::store_;

// An unfilled rectangle through both corners, corners included.
void Outline(QPainter& p, int x1, int y1, int x2, int y2) {
  const QPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  p.drawPolyline(corners, 5);
}

}  // namespace

std::vector<CascadeLabel> CascadeAxisLabels(const CascadePicture& c, const QFontMetrics& fm) {
  std::vector<CascadeLabel> out;
  if (!c.full || c.W <= 0 || c.H <= 0) return out;
  const std::int32_t H = c.H;
  const double cell = static_cast<double>(c.AxisX()) / c.cells;
  const double Ly = c.AxisY();
  const int gap = fm.horizontalAdvance(QLatin1Char(' '));
  // A value is left out where it would touch one kept before it (every
  // tick stays): a blank apart sideways, a line apart up and down.
  auto add = [&](const QRect& box, const QString& text) {
    for (const CascadeLabel& l : out)
      if (l.box.adjusted(-gap, 0, gap, 0).intersects(box)) return;
    out.push_back({box, text});
  };
  // The frequencies under their ticks, from the left.
  const std::vector<std::int32_t> values = spectr::FrequencyLabels(c.cells);
  for (std::int32_t i = 0; i <= c.cells; ++i) {
    const QString t = QString::number(values[static_cast<std::size_t>(i)]);
    const int w = fm.horizontalAdvance(t);
    add(QRect(CLng(CLng(kM + i * cell) - w / 2.0), H - fm.height(), w, fm.height()), t);
  }
  // The amplitudes beside theirs, 0 at the base first, then from the top;
  // one wider than the margin starts at the picture's frame, whole.
  const double divider = c.divider != 0 ? c.divider : 1;
  auto amplitude = [&](int y, const QString& t) {
    const int w = fm.horizontalAdvance(t);
    const int left = CLng((kM - w) / 2.0);
    add(QRect(left < 0 ? 1 : left, y, w, fm.height()), t);
  };
  amplitude(H - kM, QStringLiteral("0"));
  for (int i = 0; i <= 9; ++i) {
    const double v = c.fullScale - i * c.fullScale / 10.0;
    amplitude(CLng(c.originY + i * Ly / 10.0), ShortText(v / divider));
  }
  return out;
}

namespace {

void PaintAxes(QPainter& p, const CascadePicture& c) {
  const std::int32_t W = c.W, H = c.H;
  const double Lx = c.AxisX(), Ly = c.AxisY();
  const double cell = Lx / c.cells;
  const QFontMetrics fm = p.fontMetrics();
  const QPen carcass = CascadePen(c.carcassColor, 1, Qt::SquareCap);
  const QPen text = CascadePen(c.textColor, 1, Qt::FlatCap);

  // Frequency ticks and amplitude ticks (F at the top of the front panel
  // down to 0 at its base), then their values.
  p.setPen(carcass);
  for (std::int32_t i = 0; i <= c.cells; ++i) {
    const int x = CLng(kM + i * cell);
    Segment(p, x, H - 15, x, H - kM);
  }
  for (int i = 0; i <= 9; ++i) {
    const int y = CLng(c.originY + i * Ly / 10.0);
    Segment(p, 15, y, kM, y);
  }
  Segment(p, 15, H - kM, kM, H - kM);
  p.setPen(text);
  for (const CascadeLabel& l : CascadeAxisLabels(c, fm))
    DrawTextTopLeft(p, l.box.left(), l.box.top(), l.text);

  // The edges that join the front panel's corners to the back panel's, and
  // the panels from back to front.
  p.setPen(carcass);
  const std::int32_t X = c.originX, Y = c.originY;
  Segment(p, X, H - kM, W - kM, H - Y);
  Segment(p, kM, Y, W - X, kM);
  Segment(p, kM, H - kM, W - X, H - Y);
  Segment(p, X, Y, W - kM, kM);
  const double dx = static_cast<double>(W - kM - X) / (c.N - 1);
  const double dy = static_cast<double>(Y - kM) / (c.N - 1);
  for (std::int32_t i = 0; i < c.N; ++i)
    Outline(p, CLng(W - kM - i * dx), CLng(kM + i * dy), CLng(W - X - i * dx), CLng(H - Y + i * dy));
}

// One pixel column of a graph: the points of its lines in order.
struct Column {
  int x = 0;
  int first = 0, low = 0, high = 0, last = 0;
  int points = 0;
};

void PaintBlock(QPainter& p, TraceLines& lines, const CascadePicture& c, const std::vector<double>& offset,
                const double* amp, int x0, int yb) {
  const int right = x0 + c.AxisX();
  const double scale = c.AxisY() / (c.fullScale * c.gain);
  const std::size_t n = offset.size();
  if (c.bars) {
    // Every bar runs up from the baseline: in a column only the tallest shows.
    int x = 0, top = 0;
    bool open = false;
    for (std::size_t i = 0; i < n; ++i) {
      const int xi = CLng(x0 + offset[i]);
      if (xi > right) break;
      const int yi = CLng(yb - amp[i] * scale);
      if (!c.mergeColumns) {
        Segment(p, xi, yb, xi, yi);
        continue;
      }
      if (open && xi == x) {
        top = std::min(top, yi);
        continue;
      }
      if (open) lines.AddSegment(x, yb, x, top);
      x = xi;
      top = yi;
      open = true;
    }
    if (open) lines.AddSegment(x, yb, x, top);
    return;
  }

  // The graph: from the panel's left end on its baseline through the lines.
  QPoint previous(x0, yb);
  if (!c.mergeColumns) {
    for (std::size_t i = 0; i < n; ++i) {
      const QPoint q(CLng(x0 + offset[i]), CLng(yb - amp[i] * scale));
      if (q.x() > right) break;
      p.drawLine(previous, q);
      previous = q;
    }
    return;
  }
  // The points of one column are visited in order; the segments between
  // them stay in the column, so together they cover exactly its lowest to
  // highest point (a column of one point has none). What joins two columns
  // runs from the last point of one to the first of the next.
  Column col{x0, yb, yb, yb, yb, 1};
  bool started = false;  // a segment has left the start point
  auto flush = [&](const Column& k) {
    if (started) lines.Add(previous.x(), previous.y(), k.x, k.first);
    if (k.points > 1) lines.Add(k.x, k.low, k.x, k.high);
    previous = QPoint(k.x, k.last);
    started = true;
  };
  bool alone = true;  // the column holds the start point only
  for (std::size_t i = 0; i < n; ++i) {
    const int xi = CLng(x0 + offset[i]);
    if (xi > right) break;
    const int yi = CLng(yb - amp[i] * scale);
    alone = false;
    if (xi == col.x) {
      col.low = std::min(col.low, yi);
      col.high = std::max(col.high, yi);
      col.last = yi;
      ++col.points;
      continue;
    }
    flush(col);
    col = Column{xi, yi, yi, yi, yi, 1};
  }
  if (!alone) flush(col);
}

// The places of the lines on a panel, kept while the spacing, the line
// count and the cell width stay as they were.
const cascade::LineOffsets& OffsetsFor(double stepDesc, std::int32_t lineCount, double cell) {
  thread_local struct {
    double stepDesc = 0, cell = 0;
    std::int32_t lines = -1;
    cascade::LineOffsets offsets;
  } kept;
  if (kept.stepDesc != stepDesc || kept.lines != lineCount || kept.cell != cell) {
    kept.offsets = cascade::LineOffsetsOf(stepDesc, lineCount, cell);
    kept.stepDesc = stepDesc;
    kept.lines = lineCount;
    kept.cell = cell;
  }
  return kept.offsets;
}

void PaintSpectra(QPainter& p, const CascadePicture& c) {
  const CascadeSpectra& s = *c.spectra;
  const std::int32_t W = c.W;
  const double cell = static_cast<double>(c.AxisX()) / c.cells;
  const cascade::LineOffsets& lines = OffsetsFor(s.stepDesc, s.lines, cell);
  const double dx = static_cast<double>(W - kM - c.originX) / (c.N - 1);
  const double dy = static_cast<double>(c.originY - kM) / (c.N - 1);
  p.setPen(CascadePen(c.traceColor, c.traceWidth, Qt::SquareCap));
  TraceLines trace(p, c.traceWidth);
  for (std::int32_t j = 0; j < c.N && j < s.blocks; ++j) {
    const int x0 = CLng(W - c.originX - j * dx);
    const int y0 = CLng(kM + j * dy - 1);
    PaintBlock(p, trace, c, lines.offset, s.Block(j), x0, y0 + c.AxisY());
  }
}

}  // namespace

std::int32_t CascadePicture::SpectraDrawn() const {
  return full && spectra ? std::clamp(spectra->blocks, 0, N) : 0;
}

std::int32_t CascadePicture::AxisX() const { return originX - kM; }
std::int32_t CascadePicture::AxisY() const { return H - originY - kM; }

CascadePicture CascadePictureOf(const CascadeState& state, const CascadeSpectra& spectra,
                                std::int32_t gridColor) {
  CascadePicture c;
  c.W = state.PictureWidth;
  c.H = state.PictureHeight;
  c.gridColor = gridColor;
  const std::int32_t ch = ActiveChannel;
  if (ch < 1 || ch > kChannelCount || ChannelType(ch) == kelvora::kTypePhaseMarker || Imposition) return c;
  if (spectra.Empty() || state.SpectrumCount < 2) return c;
  c.N = state.SpectrumCount;
  c.originX = state.OriginX;
  c.originY = state.OriginY;
  if (c.AxisX() <= 0 || c.AxisY() <= 0) return c;
  c.gain = ChannelGain(ch);
  c.fullScale = spectr::ScaleAbove(CLng(state.CascadeMax / c.gain));
  if (c.fullScale == 0) return c;
  c.cells = spectr::AxisCells();
  if (c.cells < 1) return c;
  SetDimensionByScale(c.fullScale);
  c.divider = DimensionDivider != 0 ? DimensionDivider : 1;
  c.textColor = ColorText;
  c.carcassColor = ColorCarsetSpectrum;
  c.traceColor = ChannelColor(ch);
  c.traceWidth = std::max(ChannelLineWidthSpectr(ch), 1);
  c.bars = SpectrumViewType == 0;
  c.spectra = &spectra;
  c.full = true;
  return c;
}

void PaintCascadeFrame(QPainter& painter, const CascadePicture& c) {
  if (c.W <= 0 || c.H <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(CascadePen(c.gridColor, 1, Qt::SquareCap));
  Outline(painter, 0, 0, c.W - 1, c.H - 1);
  if (c.full) PaintAxes(painter, c);
  painter.restore();
}

void PaintCascadeSpectra(QPainter& painter, const CascadePicture& c) {
  if (c.W <= 0 || c.H <= 0 || !c.full || !c.spectra) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  PaintSpectra(painter, c);
  painter.restore();
}

void PaintCascade(QPainter& painter, const CascadePicture& c) {
  PaintCascadeFrame(painter, c);
  PaintCascadeSpectra(painter, c);
}

bool CascadeBackdrop::Key::operator==(const Key& o) const {
  const CascadePicture& a = frame;
  const CascadePicture& b = o.frame;
  return size == o.size && backgroundKey == o.backgroundKey && backColor == o.backColor && a.W == b.W &&
         a.H == b.H && a.gridColor == b.gridColor && a.full == b.full && a.N == b.N &&
         a.originX == b.originX && a.originY == b.originY && a.cells == b.cells &&
         a.fullScale == b.fullScale && a.divider == b.divider && a.textColor == b.textColor &&
         a.carcassColor == b.carcassColor && font == o.font && locale == o.locale;
}

void CascadeBackdrop::Lay(QImage& target, const CascadePicture& picture, const QFont& font,
                          qint64 backgroundKey, QRgb backColor, const std::function<void()>& layBackground) {
  Key key{target.size(), backgroundKey, backColor, picture, font, QLocale()};
  key.frame.spectra = nullptr;
  const bool copyable = !target.isNull() && target.format() == QImage::Format_RGB32;
  if (copyable && valid_ && key == key_ && image_.size() == target.size() &&
      image_.bytesPerLine() == target.bytesPerLine()) {
    std::memcpy(target.bits(), image_.constBits(), static_cast<std::size_t>(image_.sizeInBytes()));
    return;
  }
  layBackground();
  if (!target.isNull()) {
    QPainter p(&target);
    p.setFont(font);
    PaintCascadeFrame(p, picture);
  }
  valid_ = copyable;
  if (!copyable) {
    image_ = QImage();
    return;
  }
  key_ = std::move(key);
  if (image_.size() == target.size() && image_.format() == target.format() &&
      image_.bytesPerLine() == target.bytesPerLine() && image_.isDetached())
    std::memcpy(image_.bits(), target.constBits(), static_cast<std::size_t>(target.sizeInBytes()));
  else
    image_ = target.copy();
}
