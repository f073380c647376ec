#include "views/modViewText.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace {

QLocale PlainLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

}  // namespace

QString StandardText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale.toString(value, 'f', 2);
}

QString ShortText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("-");
  // Fifteen significant digits, as a number is written for a person: the
  // binary noise of a sum (0.1 + 0.2) does not show.
  const double rounded = QString::number(value, 'g', 15).toDouble();
  QString text = PlainLocale().toString(rounded == 0.0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
  return text;
}

QString FixedText(double value, int decimals) { return PlainLocale().toString(value, 'f', decimals); }

void DrawTextTopLeft(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}
