#include "compute/NoValue.h"

#include <cmath>

#include "compute/ChannelStep.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"

QString NoValueMark() { return QStringLiteral("?"); }

BandSpan CurrentBandSpan() { return {SpectrumTaken(), StepDesc, SpectrumRevolutions()}; }

namespace {

// The edge whose cycle a band needs over its span (Hz): the lower one, the
// slow band's upper one.
double CycleEdge(std::int32_t band) { return band == 3 ? 30.0 : 1.0; }

QString Seconds(double s) { return FormatPattern(s, QStringLiteral("0.00")) + QStringLiteral(" с"); }

}  // namespace

QString BandNoValueReason(std::int32_t band, const BandSpan& span) {
  const QString head = QStringLiteral("Нет значения: ");
  // The overall level is measured on the frames themselves.
  if (band == 0) return head + QStringLiteral("в окне анализа нет кадров записи");
  if (!span.spectrumTaken || !(span.step > 0.0) || !std::isfinite(span.step))
    return head + QStringLiteral("спектр не вычислен (блок БПФ не задан или окно короче блока)");
  const double length = 1.0 / span.step;
  const QString marks = span.revolutions >= 1
                            ? QStringLiteral(", оборотов в окне: ") + QString::number(span.revolutions)
                        : span.revolutions == 0 ? QStringLiteral(", ни один оборот не вошёл в блок БПФ")
                                                : QStringLiteral(", отметок нет");
  if (band >= 1 && band <= 3) {
    const double edge = CycleEdge(band), period = 1.0 / edge;
    if (length < period)
      return head + QStringLiteral("окно ") + Seconds(length) +
             QStringLiteral(" короче периода границы полосы ") + FormatStandard(edge) +
             QStringLiteral(" Гц (") + Seconds(period) + QLatin1Char(')') + marks;
  }
  return head + QStringLiteral("полоса не выделяется по окну ") + Seconds(length) + marks;
}

QString BandNoValueReason(std::int32_t band) { return BandNoValueReason(band, CurrentBandSpan()); }
