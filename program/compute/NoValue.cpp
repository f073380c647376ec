#include "compute/NoValue.h"

#include <algorithm>
#include <cmath>

#include "compute/BandsAhead.h"
#include "compute/ChannelStep.h"
#include "common/analysiswindow.h"
#include "VolumeField.h"
#include "compute/modLibrary.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"

QString NoValueMark() { return QStringLiteral("?"); }

QString VolumeValueMark(std::int32_t value) {
  return VolumeValuePending(value) ? QStringLiteral("…") : NoValueMark();
}

QString SpreadMark(double sko) { return SpreadPending(sko) ? QStringLiteral("…") : NoValueMark(); }

QString VolumeValueTip(std::int32_t value, const QString& reason) {
  return VolumeValuePending(value) ? QStringLiteral("Вычисляется…") : reason;
}

bool HarmonicMeasured(float amplitude, std::int32_t gainCode) {
  // The division by a power of two is undone exactly.
  return amplitude != kProbeNoValue && std::isfinite(amplitude) &&
         std::ldexp(static_cast<double>(amplitude), 2 * std::clamp(gainCode, 0, 15)) > 1.0;
}

QString HarmonicNoValueReason(float amplitude, std::int32_t gainCode) {
  if (HarmonicMeasured(amplitude, gainCode)) return QString();
  if (amplitude == kProbeNoValue || !std::isfinite(amplitude))
    return QStringLiteral(
        "Нет значения: в спектре нет линии оборотной частоты (спектр не вычислен "
        "или окно анализа короче оборота)");
  return QStringLiteral(
      "Нет значения: линия 1 гармоники в спектре не выше 1,0, фаза при такой амплитуде "
      "не измеряется");
}

BandSpan CurrentBandSpan() {
  const FrameRange seen = AnalysisWindowNow();
  const std::int64_t view = std::max<std::int64_t>(std::int64_t{seen.end} - seen.begin + 1, 0);
  BandSpan span{SpectrumTaken(), view, RecordedWindowNow().frames, FreqDesc};
  for (std::int32_t b = 1; b <= 3; ++b) span.unresolved[b] = VolumeFieldMax(b) == kelvora::kVolumeUnresolved;
  return span;
}

namespace {

// The least span (s) band `band` has a value over at `rate` Hz, as the
// library decides it; 0 when the library cannot say.
double LeastSeconds(std::int32_t band, std::int32_t rate) {
  auto* least = KelvoraExport<decltype(VolumeBandLeastSeconds)>("VolumeBandLeastSeconds");
  return least != nullptr && rate > 0 ? least(band, rate) : 0.0;
}

QString Seconds(double s) { return FormatPattern(s, QStringLiteral("0.00")) + QStringLiteral(" с"); }

}  // namespace

QString BandNoValueReason(std::int32_t band, const BandSpan& span) {
  const QString head = QStringLiteral("Нет значения: ");
  // The overall level is measured on the frames themselves.
  if (band == 0) return head + QStringLiteral("в окне анализа нет кадров записи");
  if (!span.spectrumTaken)
    return head + QStringLiteral("спектр не вычислен (блок БПФ не задан или окно короче блока)");
  // The view in the nominative (the tip's head) and after "по" (the last words).
  const QString seconds =
      span.rate > 0 ? QStringLiteral(" ") + Seconds(static_cast<double>(span.viewFrames) / span.rate)
                    : QString();
  const QString view = QStringLiteral("окно") + seconds;
  if (band >= 1 && band <= 3 && span.unresolved[band])
    return head + QStringLiteral(
                      "в записи составляющие по обе стороны границы полосы ближе друг к другу, чем ее "
                      "разрешение (1 / длительность записи): как они делятся между полосами, "
                      "по записи не определить");
  if (band >= 1 && band <= 3 && span.rate > 0) {
    // Half a frame of slack: the record and the least are both whole frames.
    const double least = LeastSeconds(band, span.rate);
    const double record = static_cast<double>(span.recordFrames) / span.rate;
    if (least > 0.0 && record < least - 0.5 / span.rate)
      return head + view + QStringLiteral(": вся запись (") + Seconds(record) +
             QStringLiteral(") короче наименьшей для полосы (") + Seconds(least) +
             QStringLiteral(": период ее нижней границы)");
  }
  return head + QStringLiteral("полоса не выделяется по окну") + seconds;
}

QString BandNoValueReason(std::int32_t band, const BandSpan& span, std::int32_t type) {
  // Velocity and acceleration channels have their overall level only: the bands are a
  // displacement's.
  if (band >= 1 && band <= 3 && (type == 14 || type == 15))
    return QStringLiteral("Нет значения: у канала ") +
           (type == 14 ? QStringLiteral("виброскорости") : QStringLiteral("виброускорения")) +
           QStringLiteral(" полосы частот не выделяются, они вычисляются только для виброперемещения");
  return BandNoValueReason(band, span);
}

QString BandNoValueReason(std::int32_t band) { return BandNoValueReason(band, CurrentBandSpan()); }
