/*
 * Reads the rotor-form results through the model's accessors and joins them into one string of
 * five blocks: pole values, percentages, distortion, harmonics and speeds. Cells end with a tab
 * and rows with CR LF, so each header must yield as many cells as the rows under it. Nothing is
 * computed here except the spread of each pole; the rest is formatted as read.
 */
#include "views/rotorform/FormaRotorReport.h"

#include <algorithm>

#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "views/rotorform/FormaRotorPainter.h"
#include "views/rotorform/frmViewConsole.h"

QString FormaRotorReport() {
  const QString tab = QStringLiteral("\t");
  const QString crlf = QStringLiteral("\r\n");
  // Both limits also guard the low end: a negative count becomes 0, the loops do not run and only
  // headings and mean cells remain. A count of 120 forms is cut to 99.
  const int forms = std::clamp<std::int32_t>(FormaRotorCount, 0, kFormaMaxForm);
  const int poles = std::clamp<std::int32_t>(FormaRotorPoles, 0, kFormaMaxPole);
  // The separator is the caller's, because in the harmonics block a form spans two columns,
  // amplitude and phase, and needs two tabs after its heading.
  auto formHeader = [&](const QString& after) {
    QString t;
    for (int f = 1; f <= forms; ++f) t += QString::number(f) + QStringLiteral("ф") + after;
    return t;
  };
  // Padded to two digits: 7 gives №07, while 123 stays №123.
  auto pole = [](int p) {
    return QStringLiteral("№") + QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
  };

  QString r = QStringLiteral("Дата: ") + GeneralDateText(RecordDateTime) + crlf + PathFileData + crlf + crlf;

  r += QStringLiteral("СКЗ ЭДС полюсов") + crlf;
  r += QStringLiteral("Полюс") + tab + formHeader(tab) + crlf;
  for (int p = 1; p <= poles; ++p) {
    r += pole(p) + tab;
    for (int f = 1; f <= forms; ++f) r += FormatStandard(FormaRotorPoleRms(f, p)) + tab;
    r += crlf;
  }
  r += QStringLiteral("Среднее") + tab;
  for (int f = 1; f <= forms; ++f) r += FormatStandard(FormaRotorPoleRmsMean(f)) + tab;

  r += crlf + crlf + QStringLiteral("Процентные значения ЭДС полюсов") + crlf;
  r += QStringLiteral("Полюс") + tab + formHeader(tab) + QStringLiteral("Средн\tМин\tМакс\tРазбр") + crlf;
  for (int p = 1; p <= poles; ++p) {
    r += pole(p) + tab;
    for (int f = 1; f <= forms; ++f) r += FormatStandard(FormaRotorPercent(f, p)) + tab;
    // Form index 0 holds the mean over the forms. The last cell is maximum less minimum: 3 and -2
    // give 5.
    r += FormatStandard(FormaRotorPercent(0, p)) + tab + FormatStandard(FormaRotorPoleMin(p)) + tab +
         FormatStandard(FormaRotorPoleMax(p)) + tab +
         FormatStandard(FormaRotorPoleMax(p) - FormaRotorPoleMin(p)) + crlf;
  }

  r += crlf + QStringLiteral("Степень искажения форм") + crlf + tab + formHeader(tab) +
       QStringLiteral("Средн") + crlf + QStringLiteral("p, %") + tab;
  for (int f = 1; f <= forms; ++f) r += FormatStandard(FormaRotorDistortion(f)) + tab;
  r += FormatStandard(FormaRotorDistortion(0)) + crlf;

  r += crlf + QStringLiteral("Гармоники спектра форм") + crlf + tab + formHeader(tab + tab) + crlf +
       QStringLiteral("Гарм") + tab;
  for (int f = 1; f <= forms; ++f) r += QStringLiteral("Ампл\tФаза\t");
  r += crlf;
  for (int k = 1; k <= 9; ++k) {
    r += QString::number(k) + tab;
    for (int f = 1; f <= forms; ++f)
      r += FormatStandard(FormaRotorHarmAmp(f, k)) + tab + DoubleToText(FormaRotorHarmPhase(f, k)) + tab;
    r += crlf;
  }

  r += crlf + QStringLiteral("Частоты вращения (об/мин)") + crlf;
  // The tab stands before each heading here, leaving the first cell empty above the row label "n".
  for (int f = 1; f <= forms; ++f) r += tab + QString::number(f) + QStringLiteral("ф");
  r += tab + QStringLiteral("Средн") + crlf + QStringLiteral("n") + tab;
  for (int f = 1; f <= forms; ++f) r += FormatStandard(FormaRotorSpeed(f)) + tab;
  r += FormatStandard(FormaRotorSpeed(0)) + tab;
  return r;
}

void OutFormaRotorToConsole() { OutTextToConsole(QStringLiteral("Форма ротора"), FormaRotorReport()); }
