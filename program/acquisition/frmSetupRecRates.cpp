/*
 * Does the arithmetic for the recording modes as plain functions that keep no state between calls,
 * so they can be called in any order. Slider positions lead through a fixed divider table to total
 * rates, and a search over the same table leads back from a rate to a position. A total rate then
 * bounds the cycle length and sets the file size, while the rotor-bound rate is derived from the
 * rotor fields instead. Unusable input mostly comes back as zeros or nullopt, which callers must
 * check for.
 */
#include "acquisition/frmSetupRecRates.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>

#include "common/rounding.h"
#include "model/modFormat.h"

namespace setuprec {

namespace {

// Must stay in rising order: PositionOfRate settles ties by it. The ends give 200000 Hz (divider
// 40) and 122 Hz (65535), the latter matching kMinFreqADC.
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

int PositionOfRate(std::int32_t freqADC, int minimum) {
  // Clamped so that the search starts on a real position even if the minimum is out of range.
  const int first = std::clamp(minimum, 0, kPositions - 1);
  int nearest = first;
  for (int p = first; p < kPositions; ++p) {
    const std::int64_t off = std::llabs(std::int64_t{RateAt(p)} - freqADC);
    // With 90000 Hz, positions 1 (100000) and 2 (80000) are both 10000 off; "<=" lets position 2
    // win.
    const std::int64_t best = std::llabs(std::int64_t{RateAt(nearest)} - freqADC);
    // The positions run from the highest rate down: a tie goes to the later, lower one.
    if (off <= best) nearest = p;
    if (off == 0) break;
  }
  return nearest;
}

std::int32_t TopRateOfRevision(char revision) {
  if (revision == 'A') return 100000;
  if (revision == 'B') return 200000;
  return 0;
}

CycleLimits CycleLimitsFor(std::int32_t freqADC) {
  CycleLimits c;
  if (freqADC <= 0) return c;
  const std::int64_t t = kBufferFrames / freqADC;
  c.totalSeconds = t;
  c.hours = static_cast<int>(t / 3600);
  c.minutes = static_cast<int>((t - 3600 * std::int64_t{c.hours}) / 60);
  c.seconds = static_cast<int>(t - 3600 * std::int64_t{c.hours} - 60 * std::int64_t{c.minutes});
  // Order matters: 59 minutes set here also opens the seconds below. At 122 Hz the limit is 8594
  // s, or 2:23:14, and the lists get 2, 59 and 59. They can therefore express more than the limit,
  // which only totalSeconds holds exactly.
  if (c.hours > 0) c.minutes = 59;
  if (c.minutes > 0) c.seconds = 59;
  return c;
}

std::optional<std::int32_t> BufferForSamples(std::int64_t samples) {
  for (int i = 9;; ++i) {
    const std::int64_t size = std::int64_t{1} << i;
    // Strictly greater: 511 samples give 512, 512 give 1024, and 1048576 give nullopt.
    if (size > samples) return static_cast<std::int32_t>(size);
    if (size >= kBufferFrames) return std::nullopt;
  }
}

RotorData ComputeRotorData(const RotorFields& f, std::int32_t channelsOn) {
  RotorData r;
  // One field at 0 or below leaves the whole result zero and keeps the divisions below from
  // dividing by zero.
  if (f.polus <= 0 || f.freqSety <= 0 || f.numberRotorRecord <= 0 || f.signalDataN <= 0) return r;
  r.freqRotorN = static_cast<double>(f.freqSety) * 120.0 / f.polus;
  r.revolutionSeconds = 60.0 / r.freqRotorN;
  r.firstHarmonicHz = r.freqRotorN / 60.0;
  r.stepHz = r.freqRotorN / f.numberRotorRecord / 60.0;
  // For 2 poles, 50 Hz, 10 revolutions and 1024 frames: 3000 rpm, a 0.2 s record, a 5 Hz step and
  // 5120 Hz per channel.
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
  // The inverse of RecordFileBytes: 12000000 free bytes at 100000 Hz last 60 s.
  QString longest = FormatDuration(freeBytes / (static_cast<double>(freqADC) * 2.0));
  if (longest.isEmpty()) longest = QStringLiteral(" 0 сек");
  t += QStringLiteral("Свободно на диске: ") + FormatByteSize(freeBytes) + QStringLiteral(" (") + longest +
       QStringLiteral(")\n");
  // Tests for presence, not value: a planned duration of 0 s still gets its line.
  if (plannedSeconds)
    t += QStringLiteral("Объем файла: ") +
         FormatByteSize(static_cast<double>(RecordFileBytes(*plannedSeconds, freqADC)));
  return t;
}

}  // namespace setuprec
