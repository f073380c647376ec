#include "acquisition/frmSetupRecRates.h"

#include <QLocale>
#include <array>
#include <cmath>

#include "common/rounding.h"
#include "core/modFormat.h"

namespace setuprec {

namespace {

constexpr std::array<std::int32_t, kPositions> kDividers = {
    40,   80,   100,  125,  160,  200,  250,   320,   400,   500,   640,   800,   1000,  1250,  1600,  2000,
    2500, 3200, 4000, 5000, 6400, 8000, 10000, 12500, 16000, 20000, 25000, 32000, 40000, 50000, 64000, 65535};

}  // namespace

std::int32_t DividerAt(int position) {
  if (position < 0 || position >= kPositions) return 0;
  return kDividers[static_cast<std::size_t>(position)];
}

std::int32_t RateAt(int position) {
  const std::int32_t d = DividerAt(position);
  return d > 0 ? kelvora::CLng(kAdcClockHz / d) : 0;
}

int SliderMinimum(std::int32_t freqMaxADC) { return freqMaxADC == 100000 ? 1 : 0; }

int PositionOfRate(std::int32_t freqADC) {
  for (int p = 0; p < kPositions; ++p)
    if (RateAt(p) == freqADC) return p;
  return 1;
}

CycleLimits CycleLimitsFor(std::int32_t freqADC) {
  CycleLimits c;
  if (freqADC <= 0) return c;
  const std::int64_t t = kBufferFrames / freqADC;
  c.totalSeconds = t;
  c.hours = static_cast<int>(t / 3600);
  c.minutes = static_cast<int>((t - 3600 * std::int64_t{c.hours}) / 60);
  c.seconds = static_cast<int>(t - 3600 * std::int64_t{c.hours} - 60 * std::int64_t{c.minutes});
  if (c.hours > 0) c.minutes = 59;
  if (c.minutes > 0) c.seconds = 59;
  return c;
}

std::optional<std::int32_t> BufferForSamples(std::int64_t samples) {
  for (int i = 9;; ++i) {
    const std::int64_t size = std::int64_t{1} << i;
    if (size > samples) return static_cast<std::int32_t>(size);
    if (size >= kBufferFrames) return std::nullopt;
  }
}

RotorData ComputeRotorData(const RotorFields& f, std::int32_t channelsOn) {
  RotorData r;
  if (f.polus <= 0 || f.freqSety <= 0 || f.numberRotorRecord <= 0 || f.signalDataN <= 0) return r;
  r.freqRotorN = static_cast<double>(f.freqSety) * 120.0 / f.polus;
  r.revolutionSeconds = 60.0 / r.freqRotorN;
  r.firstHarmonicHz = r.freqRotorN / 60.0;
  r.stepHz = r.freqRotorN / f.numberRotorRecord / 60.0;
  r.recordSeconds = static_cast<double>(f.numberRotorRecord) * 60.0 / r.freqRotorN;
  r.freqDescR = kelvora::CLng(f.signalDataN / r.recordSeconds);
  if (r.freqDescR < 1) r.freqDescR = 1;
  r.totalRate = std::int64_t{channelsOn} * r.freqDescR;
  return r;
}

std::int64_t RecordFileBytes(std::int64_t seconds, std::int32_t freqADC) {
  return seconds * std::int64_t{freqADC} * 2;
}

QString InfoRecord2Text(double capacityBytes, double freeBytes, std::int32_t freqADC,
                        std::optional<std::int64_t> plannedSeconds) {
  QString t =
      QStringLiteral(
          "При \"временном\" сборе, данные с определенной частотой дискретизации будут записываться в "
          "заданный файл, до тех пор пока не закончится выставленное время или не будет отключена "
          "запись данных (остановлен сбор данных). ") +
      u'\n' +
      QStringLiteral(
          "В связи с тем, что данные могут достигать больших размеров, данные деляться на блоки, для "
          "увеличения производительности и уменьшения времени на обработку.");
  const double used = capacityBytes - freeBytes;
  t += QStringLiteral("\n\nЕмкость диска: ") + FormatByteSize(capacityBytes) + u'\n';
  t += QStringLiteral("Занято на диске: ") + FormatByteSize(used) + u'\n';
  QString longest = FormatDuration(freeBytes / (static_cast<double>(freqADC) * 2.0));
  if (longest.isEmpty()) longest = QStringLiteral(" 0 сек");
  t += QStringLiteral("Свободно на диске: ") + FormatByteSize(freeBytes) + QStringLiteral(" (") + longest +
       QStringLiteral(")\n");
  if (plannedSeconds)
    t += QStringLiteral("Объем файла: ") +
         FormatByteSize(static_cast<double>(RecordFileBytes(*plannedSeconds, freqADC)));
  return t;
}

QString FormatPattern(double value, const QString& pattern) {
  const QLocale locale;
  const qsizetype point = pattern.indexOf(QLatin1Char('.'));
  const QString intPattern = point < 0 ? pattern : pattern.left(point);
  const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1);

  // Decimals: as many as the fraction has placeholders, trailing zeros
  // dropped down to the last "0".
  int maxDecimals = 0, minDecimals = 0;
  for (qsizetype i = 0; i < fracPattern.size(); ++i)
    if (fracPattern[i] == u'#' || fracPattern[i] == u'0') {
      ++maxDecimals;
      if (fracPattern[i] == u'0') minDecimals = maxDecimals;
    }
  if (!std::isfinite(value)) return kNoValue;
  const double scale = std::pow(10.0, maxDecimals);
  const double rounded = std::round(std::fabs(value) * scale);  // half away from zero
  const bool negative = value < 0 && rounded != 0;
  const QString all = QString::number(rounded, 'f', 0);
  QString intDigits = all.size() > maxDecimals ? all.left(all.size() - maxDecimals) : QString();
  QString fracDigits = all.right(std::min<qsizetype>(maxDecimals, all.size()));
  fracDigits = QString(maxDecimals - fracDigits.size(), u'0') + fracDigits;
  while (fracDigits.size() > minDecimals && fracDigits.endsWith(u'0')) fracDigits.chop(1);
  if (intDigits == QLatin1String("0")) intDigits.clear();

  // The whole part, from the right: each placeholder takes the next digit;
  // a "0" without one prints 0; the digits left over go in front.
  QString out;
  qsizetype next = intDigits.size();
  for (qsizetype i = intPattern.size() - 1; i >= 0; --i) {
    const QChar c = intPattern[i];
    if (c == u'#' || c == u'0') {
      if (next > 0)
        out.prepend(intDigits[--next]);
      else if (c == u'0')
        out.prepend(u'0');
      else
        out.prepend(QChar(0));  // no digit: marks the place
    } else {
      out.prepend(c);
    }
  }
  if (next > 0) out.prepend(intDigits.left(next));
  out.remove(QChar(0));
  // Blanks in front of the first digit go.
  qsizetype lead = 0;
  while (lead < out.size() && out[lead] == u' ') ++lead;
  out = out.mid(lead);
  if (!fracDigits.isEmpty()) out += locale.decimalPoint() + fracDigits;
  if (negative) out.prepend(u'-');
  return out;
}

QString FormatStandard(double value) {
  if (!std::isfinite(value)) return kNoValue;
  return QLocale().toString(value, 'f', 2);
}

}  // namespace setuprec
