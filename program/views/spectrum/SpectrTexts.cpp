/*
 * Puts the spectrum's numbers and the model's globals into the phrases of the crosshair read-out,
 * the information bar and the probe panels, one finished string per call. The order of calls
 * matters for the unit: CursorLevelText has SetDimensionByScale choose one and leaves it in
 * NameValScaleY, which DimensionPanelText shows as it finds it. CursorPanelText and LevelPanelText
 * only wrap a text already made in their captions. Most texts end in a space that belongs to the
 * panel's layout.
 */
#include "views/spectrum/SpectrTexts.h"

#include <cmath>

#include "common/rounding.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "views/modViewText.h"
#include "views/spectrum/SpectrGeometry.h"

namespace spectr {

QString CursorFrequencyText(double f) {
  const QString rpm = QStringLiteral("- ") + StandardText(f * 60.0) + QStringLiteral(" об/мин ");
  if (FreqOneGarmonic > 0.0) {
    // The ratio is rounded to tenths before the whole-number test: with a first harmonic of 1.375
    // Hz, 2.75 Hz gives 2.0 and is named a harmonic, 2.90 Hz gives 2.1 and is not. A ratio that
    // rounds to 0 is refused by h > 0.
    const double h = kelvora::RoundHalfEven(f / FreqOneGarmonic * 10.0) / 10.0;
    if (h > 0.0 && h == std::floor(h))
      return ShortText(h) + QStringLiteral(" гарм. (") + StandardText(f) + QStringLiteral(" Гц) ") + rpm;
  }
  return StandardText(f) + QStringLiteral(" Гц ") + rpm;
}

QString CursorLevelText(double amplitude, bool bound, double phase) {
  // Must run before the two lines below, which read the divider and the unit name it sets.
  SetDimensionByScale(kelvora::CLng(amplitude));
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
  QString text = StandardText(amplitude / divider) + QLatin1Char(' ') + NameValScaleY;
  if (bound) text += QStringLiteral(" / ") + ShortText(std::floor(phase)) + QStringLiteral("°");
  return text;
}

QString DimensionPanelText() { return QStringLiteral("Размерность: ") + NameValScaleY + QLatin1Char(' '); }

QString CursorPanelText(int cursorMode, const QString& frequencyText) {
  if (cursorMode != 0 && cursorMode != 1) return QStringLiteral("Курсор: отключен ");
  const QString mode =
      cursorMode == 0 ? QStringLiteral("Курсор: свободный") : QStringLiteral("Курсор: привязанный");
  if (frequencyText.isEmpty()) return mode + QLatin1Char(' ');
  return mode + QStringLiteral(" (") + frequencyText + QStringLiteral(") ");
}

QString LevelPanelText(const QString& levelText) {
  return QStringLiteral("Уровень: ") + levelText + QLatin1Char(' ');
}

QString TypeDiagramPanelText(bool bars) {
  return bars ? QStringLiteral("G: Гистограмма ") : QStringLiteral("G: График ");
}

QString BlockSizePanelText() { return QStringLiteral("FFT: ") + ShortText(BlockSizeFFT) + QLatin1Char(' '); }

bool BlockSizeWarning() { return SignalDataN > 32768 && BlockSizeFFT > 32768; }

QString BlockSizeToolTip(bool warning) {
  const QString name = QStringLiteral("Размер блока БПФ");
  if (!warning) return name;
  return name + QStringLiteral(
                    ".\n! Запись и блок БПФ длиннее 32768 отсчетов: спектры считаются долго, и во время "
                    "измерения окна обновляются медленнее. Для быстрой работы уменьшите блок БПФ до 32768 "
                    "(щелчок по панели открывает \"Спектральный анализ\").");
}

QString ScalePanelText() {
  // Called for ScaleSpectrN, which it sets, so it comes before the caption; the returned cell
  // count is not needed.
  AxisCells();
  return QStringLiteral("Диапазон: ") + ScaleSpectrCaption() + QLatin1Char(' ');
}

QString ProbePanelText(std::int32_t k, bool harmonicNumbers) {
  const std::int32_t ch = ActiveChannel;
  if (k < 1 || k > 64 || ch < 1 || ch > 32) return QString();
  const double found = ProbeFreqFound(k, ch);
  // The measured frequency wins; 0 means none was found, and the probe's set frequency stands in.
  const double fp = found != 0.0 ? found : ChannelProbeFreq(k, ch);
  QString value = QStringLiteral("?");
  const double amplitude = ProbeAmp(k);
  if (amplitude > 1.0) {
    const std::int32_t type = ChannelType(ch);
    QString amp;
    if (type == 0 || type == 1)
      amp = ShortText(kelvora::CLng(amplitude));
    else if (type == 15)
      amp = StandardText(amplitude);
    else
      amp = FixedText(amplitude, 1);
    value = amp + QLatin1Char(' ') + DimensionByType(static_cast<std::int16_t>(type)) +
            QStringLiteral(" / ") + ShortText(ProbePhase(k)) + QStringLiteral("° ");
  }
  if (harmonicNumbers && FreqOneGarmonic > 0.0) {
    const double h = fp / FreqOneGarmonic;
    // A ratio exact to one decimal stays as it is, any other goes to hundredths: 2.5 stays 2.5,
    // 2.9 / 1.375 = 2.109 becomes 2.11.
    const double hn = std::floor(h * 10.0) / 10.0 == h ? h : kelvora::RoundHalfEven(h * 100.0) / 100.0;
    return ShortText(hn) + QStringLiteral(" г. - ") + value;
  }
  return StandardText(fp) + QStringLiteral(" Гц - ") + value;
}

}  // namespace spectr
