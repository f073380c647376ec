#include "tools/service/CalibrationMath.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>

#include "common/rounding.h"
#include "model/SharedNames.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modNumberText.h"

QString CalibrationReportHead(std::int32_t channel, const QString& sensor) {
  const QDateTime now = Now();
  return QStringLiteral("Дата: ") + now.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\t") +
         QStringLiteral("Время: ") + now.time().toString(QStringLiteral("H:mm:ss")) + kCrLf +
         QStringLiteral("Канал №") + QString::number(channel) + QStringLiteral("\tДатчик: ") + sensor + kCrLf;
}

namespace runout {

std::int32_t LevelMv(std::int16_t code) { return kelvora::IntLng(code * 1.25); }

float IntervalKpr(std::int16_t before, std::int16_t after) {
  // Module codes lie within 14 bits, so their difference fits 16.
  const std::int32_t d = static_cast<std::int32_t>(before) - after;
  float kpr = static_cast<float>(std::fabs(d * 1.25 / 500.0));
  // Cut down to hundredths of the 32-bit value (not of the exact quotient):
  // 8 codes are 0.02 exactly, stored as 0.0199999996, and give 0.01.
  kpr = static_cast<float>(std::floor(static_cast<double>(kpr) * 100.0) / 100.0);
  return kpr;
}

bool IsDead(float kpr) { return kpr < kLeastKpr; }

QString DeadSensorText(float kpr) {
  return QStringLiteral("Датчик неработает (Ку=") + SingleToText(kpr) + QStringLiteral(" мВ/мкм)!");
}

Recommendation SearchRange(const float* kpr, int count, std::int32_t razbros) {
  Recommendation r;
  for (int i = 1; i <= count; ++i) {
    float sum = 0;
    for (int j = 0; j < i; ++j) sum += kpr[j];
    const float mean = static_cast<float>(static_cast<double>(sum) / i);
    bool passed = true;
    for (int j = 0; j < i && passed; ++j) {
      const float deviation = kpr[j] / mean * 100.0f - 100.0f;
      passed = std::llabs(kelvora::CLng(deviation)) <= static_cast<long long>(razbros);
    }
    if (passed) {
      r.found = true;
      r.kpr = mean;
      r.range = i * kGapStep;
    }
  }
  // With a negative admissible deviation no prefix passes: there is no
  // recommendation to measure the intervals against.
  if (!r.found) return r;
  r.spread.resize(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j)
    r.spread[static_cast<std::size_t>(j)] = kelvora::CLng(kpr[j] / r.kpr * 100.0f - 100.0f);
  return r;
}

QString RecommendationText(const Recommendation& r, std::int32_t razbros) {
  if (!r.found) return QString();
  return QStringLiteral("Рекомендуемый Кпр = ") + FormatStandard(r.kpr) + QStringLiteral(" мВ/мкм,") + kCrLf +
         QStringLiteral("для диапазона 0-") + QString::number(r.range) + QStringLiteral(" мкм") + kCrLf +
         QStringLiteral("при допустимом отклонении: ±") + QString::number(razbros) + QStringLiteral("%");
}

QString ReportKprCell(const QString& cell) {
  if (cell.trimmed().isEmpty()) return cell;
  // The cell shows the number with digit grouping; the store's reader takes
  // no group separators.
  QLocale locale = SettingsLocale();
  QString plain = cell;
  plain.remove(locale.groupSeparator());
  plain.remove(QChar(u' '));
  plain.remove(QChar(0x00A0));
  double value = 0;
  if (!TextToDouble(plain, &value)) return cell;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 2);
}

}  // namespace runout

namespace vibro {

QString CellText(double peakToPeak, double ku) {
  if (ku == 0 || !std::isfinite(peakToPeak)) return QString();
  // The swing stays in codes: a sensor of exactly the nominal coefficient
  // gives 0.8 of the double amplitude.
  return QString::number(kelvora::IntLng(peakToPeak / ku));
}

Result Account(const std::vector<Cell>& cells) {
  Result r;
  double sum = 0;
  double largest = 0;
  double smallest = 0;
  for (const Cell& c : cells) {
    const double k = c.value / c.amplitude;
    if (r.count == 0 || k > largest) largest = k;
    if (r.count == 0 || k < smallest) smallest = k;
    sum += k;
    ++r.count;
  }
  if (r.count == 0) return r;
  r.coefficient = sum / r.count;
  r.spread = r.count == 1 ? 0.0 : (largest - smallest) * 100.0;
  return r;
}

QString InfoText(const Result& r) {
  if (r.count == 0) return QString();
  return QStringLiteral("Коэффициент преобразования: ") + FormatStandard(r.coefficient) +
         QStringLiteral(" мВ/мкм") + kCrLf + QStringLiteral("Разброс: ") + DoubleToText(r.spread) +
         QStringLiteral(" %");
}

}  // namespace vibro
