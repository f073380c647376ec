#include "views/parameters/ParametersPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "common/rounding.h"

namespace {

constexpr int kLargestPoints = 200;
constexpr int kSmallestPoints = 8;
constexpr int kTabColumns = 8;

QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

}  // namespace

QFont PageFont(int pointSize) {
  QFont font(QStringLiteral("Liberation Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSize(pointSize);
  return font;
}

QString ExpandTabs(const QString& text) {
  if (!text.contains(QLatin1Char('\t'))) return text;
  QString out;
  qsizetype column = 0;
  for (const QChar c : text) {
    if (c == u'\t') {
      const qsizetype blanks = kTabColumns - column % kTabColumns;
      out += QString(blanks, QLatin1Char(' '));
      column += blanks;
    } else {
      out += c;
      column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
    }
  }
  return out;
}

QSize PageTextSize(const QString& text, const QFont& font, QPaintDevice* device) {
  const QFontMetrics fm(font, device);
  const QStringList lines = Lines(text);
  int width = 0;
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  return QSize(width, fm.height() * static_cast<int>(lines.size()));
}

int PageFontSize(const QString& text, QSize outer, QPaintDevice* device) {
  auto fits = [&](int points) {
    const QSize s = PageTextSize(text, PageFont(points), device);
    return s.width() < outer.width() && s.height() < outer.height();
  };
  // A text grows with its size, so the sizes that fit lie below those that
  // do not: the largest one is found by halving.
  if (fits(kLargestPoints)) return kLargestPoints;
  int lo = kSmallestPoints - 1, hi = kLargestPoints;  // fits(lo) stands for "none", !fits(hi)
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid;
  }
  return std::max(lo, kSmallestPoints);
}

void PaintParametersPage(QPainter& painter, QSize size, const QString& text, bool topLeft) {
  const QString page = ExpandTabs(text);
  // The size is chosen for the text as it is drawn: a centred text with its
  // blank at either end, so that it never runs over the picture's edges.
  const QString padded = QLatin1Char(' ') + page + QLatin1Char(' ');
  const QFont font = PageFont(PageFontSize(topLeft ? page : padded, size, painter.device()));
  painter.setFont(font);
  const QFontMetrics fm(font, painter.device());
  QStringList lines = Lines(page);
  int x = 0, y = 0;
  if (!topLeft) {
    const QSize s = PageTextSize(padded, font, painter.device());
    x = kelvora::CLng((size.width() - s.width()) / 2.0);
    y = kelvora::CLng((size.height() - s.height()) / 2.0);
    lines = Lines(padded);
  }
  for (const QString& line : lines) {
    painter.drawText(QPoint(x, y + fm.ascent()), line);
    x = 0;  // a new line starts at the left edge
    y += fm.height();
  }
}
