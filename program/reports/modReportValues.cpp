/*
 * Turns the results of one channel and the channel table in memory into cells and texts for a
 * report. Cells made from channel results first test whether the value was measured and otherwise
 * carry the no-value mark, so a missing value is not written as a number. The channel type decides
 * the form of an amplitude, and an amplitude and its phase share one test, so both are present or
 * both are marked. ChannelEntry and EntryChannel depend on each other: the second reads the number
 * from the fixed position where the first puts it.
 */
#include "reports/modReportValues.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "compute/ChannelStep.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modChannelUnits.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "views/parameters/ParametersPage.h"

using workbook::CellValue;

bool IsReportChannel(std::int32_t ch) { return ch >= 1 && ch <= kChannelCount; }

std::int64_t WholeAmplitude(double amplitude) {
  const double r = kelvora::RoundHalfEven(amplitude);
  // NaN becomes 0 and the rest is clamped, infinities included, because converting a double
  // outside the 64-bit range is undefined. A half goes to the even neighbour: 2.5 gives 2, 3.5
  // gives 4.
  if (std::isnan(r)) return 0;
  return static_cast<std::int64_t>(std::clamp(r, -9.0e18, 9.0e18));
}

double OffsetValue(const ChannelResults& r) {
  return IsReportChannel(r.channel) ? RunoutOffset(r.channel, r.zeroCode) : 0;
}

CellValue NoValueCell() { return CellValue::Text(NoValueMark()); }

CellValue RunoutBandValue(const ChannelResults& r) {
  // Only the maximum is tested. With maximum 120 and mean 80 the cell is the text "120 / 80"; with
  // mean 0 it is the number 120.
  if (!VolumeValueMeasured(r.bandMax(1))) return NoValueCell();
  if (r.bandMean(1) > 0)
    return CellValue::Text(QString::number(r.bandMax(1)) + QStringLiteral(" / ") +
                           QString::number(r.bandMean(1)));
  return CellValue::Long(r.bandMax(1));
}

QString AmplitudeText(std::int32_t type, double amplitude) {
  switch (type) {
    case 0:
    case 1:
      return QString::number(WholeAmplitude(amplitude));
    case 15:
      return FormatStandard(amplitude);
    default:
      return FormatPattern(amplitude, QStringLiteral("#.0"));
  }
}

CellValue VolumeValue(std::int32_t value) {
  return VolumeValueMeasured(value) ? CellValue::Long(value) : NoValueCell();
}

CellValue VolumeMaxMeanValue(std::int32_t max, std::int32_t mean) {
  if (!VolumeValueMeasured(max) || !VolumeValueMeasured(mean)) return NoValueCell();
  return CellValue::Text(QString::number(max) + QLatin1Char('/') + QString::number(mean));
}

CellValue AmplitudeValue(std::int32_t type, double amplitude) {
  // These two types must be the ones AmplitudeText writes as whole numbers, so that the cell and
  // the text show the same digits.
  if (type == 0 || type == 1) return CellValue::Long(WholeAmplitude(amplitude));
  return CellValue::Text(AmplitudeText(type, amplitude));
}

namespace {

// Whether amplitude k was measured: the first harmonic by the rule of every
// surface (HarmonicMeasured), a probe when it was searched for.
bool AmplitudeMeasured(const ChannelResults& r, std::int32_t k) {
  return k == 0 ? HarmonicMeasured(r) : ProbeValueMeasured(r.probeAmp(k));
}

// The mark of no value, the first harmonic's with its reason in the cell's
// comment.
CellValue NoAmplitudeCell(const ChannelResults& r, std::int32_t k) {
  CellValue v = NoValueCell();
  if (k == 0) v.note = HarmonicNoValueReason(r);
  return v;
}

}  // namespace

CellValue ProbeAmplitudeValue(const ChannelResults& r, std::int32_t type, std::int32_t k) {
  return AmplitudeMeasured(r, k) ? AmplitudeValue(type, r.probeAmp(k)) : NoAmplitudeCell(r, k);
}

CellValue ProbePhaseValue(const ChannelResults& r, std::int32_t k) {
  // The amplitude decides, not the phase: a phase of 0 is a valid value and cannot itself mark a
  // missing one.
  return AmplitudeMeasured(r, k) ? CellValue::Long(r.probePhase(k)) : NoAmplitudeCell(r, k);
}

CellValue RevolutionCountValue(const ChannelResults& r) {
  return r.revolutions >= 1 ? CellValue::Long(r.revolutions) : NoValueCell();
}

QString RecordRotationText() {
  return PageRotationText(std::max(OtmetchickRpmFirst, 0.0), std::max(OtmetchickRpmLast, 0.0),
                          OtmetchickPercentFirst, OtmetchickPercentLast);
}

QString TypeName(std::int32_t ch) {
  if (!IsReportChannel(ch)) return QString();
  const std::int32_t t = ChannelType(ch);
  return t >= 0 && t <= 16 ? ChannelTypeNames(t) : QString();
}

QString ChannelEntry(std::int32_t ch) {
  // The type by its short name where the protocol has one, else by its name
  // in the channel table: a channel of every type says what it measures.
  QString type;
  // The -1 keeps ChannelType from being asked about a number outside the table; such an entry gets
  // no type.
  switch (IsReportChannel(ch) ? ChannelType(ch) : -1) {
    case 2:
      type = QStringLiteral("Тензо");
      break;
    case -1:
      break;
    default:
      type = TypeName(ch);
      break;
  }
  const QString place = IsReportChannel(ch) ? ChannelPlace(ch) : QString();
  const QString direct = IsReportChannel(ch) ? ChannelDirect(ch) : QString();
  // The prefix is seven characters long and numbers below 10 get a leading zero, so the number
  // takes indexes 7 and 8, where EntryChannel looks for it.
  QString entry = QStringLiteral("Канал №") + (ch < 10 ? QStringLiteral("0") : QString()) +
                  QString::number(ch) + QStringLiteral(": ") + type;
  // A channel without place and direction ends with its type.
  if (!place.isEmpty() || !direct.isEmpty() || type.isEmpty())
    entry += (type.isEmpty() ? QString() : QStringLiteral(" - ")) + place + QStringLiteral(" - ") + direct;
  return entry;
}

std::int32_t EntryChannel(const QString& entry) {
  bool ok = false;
  // A text too short for these positions yields an empty piece, the conversion fails and the
  // result is 0.
  const int n = entry.mid(7, 2).toInt(&ok);
  return ok && IsReportChannel(n) ? n : 0;
}

QString ChannelCaption(std::int32_t ch) {
  if (!IsReportChannel(ch)) return QString();
  return ChannelPlace(ch) + QStringLiteral(" - ") + TypeName(ch) + QStringLiteral(" - ") + ChannelDirect(ch);
}

QString FolderOf(const QString& path) {
  const QFileInfo info(path);
  QString folder = info.absolutePath();
  // The root folder already ends with a slash and must not get a second one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QStringList FolderFiles(const QString& folder, const QString& pattern) {
  QDir dir(folder);
  // QDir matches the pattern without regard to case, so "*.klv" also finds "A.KLV". A folder that
  // does not exist gives an empty list.
  return dir.entryList(QStringList{pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
