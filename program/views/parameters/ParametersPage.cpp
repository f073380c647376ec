/*
 * Builds the text of the parameters page for the active channel, in a form chosen by its
 * measurement type. AccountPageValues comes first and refreshes the shared values the type needs;
 * ParametersPageText then formats them without computing, and ParametersClipboardText puts the
 * record's details above the result. Both of the first two ask PageStaysUnchanged and then switch
 * on the same page kind, so a new kind needs a case in each. The state between them lives in
 * globals such as RotationText and the channel tables, so text asked for without the first step
 * shows the values of an earlier one.
 */
#include "views/parameters/ParametersPage.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "compute/ChannelResults.h"
#include "compute/BandsAhead.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modChannelUnits.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"

namespace {

// Groups measurement types that share both a computation and a text form, so that the two switches
// below need not repeat type numbers.
enum class PageKind { Band, Rotation, TurnCoil, Voltage, Temperature, CurrentValue, CurrentMeter, Empty };

// A type not listed gives Empty, whose page is blank and for which nothing is computed.
PageKind KindOf(std::int32_t type) {
  switch (type) {
    case 0:
    case 1:
    case 14:
    case 15:
      return PageKind::Band;
    case 3:
      return PageKind::Rotation;
    case 4:
      return PageKind::TurnCoil;
    case 5:
      return PageKind::Voltage;
    case 7:
      return PageKind::Temperature;
    case 2:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
      return PageKind::CurrentValue;
    case 12:
      return PageKind::CurrentMeter;
    default:
      return PageKind::Empty;
  }
}

PageKind ActiveKind() { return KindOf(ChannelType(ActiveChannel)); }

// What a value in its base unit is divided by to read in the printed unit
// NameValScaleY: DimensionDivider, 1 when it is 0 (no unit chosen yet).
double PageDivider() { return DimensionDivider != 0 ? DimensionDivider : 1.0; }

// A turn coil's peak: the largest deviation from the zero code over the
// view, a size, so a negative coefficient counts by its magnitude.
double PagePeakValue(std::int32_t channel) {
  // The divider is not applied here; the caller does that. With code 800, gain 1, zero 0 and
  // coefficient -2 this gives 1000 / 2 = 500, where PagePhysicalValue would give -500.
  return (ChannelMax(channel) * 1.25 / ChannelGain(channel) - ChannelZero(channel)) /
         std::fabs(ChannelKoef(channel));
}

// The guard lets callers pass a width difference directly: zero or less gives no padding.
QString Spaces(qsizetype n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

// The band parameters: runout shows its 0..20 Hz band (maximum and mean
// over the revolutions), the vibration types their overall level.
QString BandText(std::int32_t type, const ChannelResults& r) {
  // A level the computation could not measure shows the mark of no value.
  const std::int32_t shown = type == 0 ? r.bandMax(1) : r.bandMean(0);
  // The value tested is the one the page leads with, the maximum for runout and the mean for
  // vibration, so a mark replaces the whole text, unit included.
  if (!VolumeValueMeasured(shown)) return VolumeValueMark(shown);
  if (type == 0) {
    const QString max = QString::number(r.bandMax(1));
    return r.bandMean(1) > 0
               ? max + QStringLiteral(" / ") + QString::number(r.bandMean(1)) + QStringLiteral(" мкм")
               : max + QStringLiteral(" мкм");
  }
  const QString unit = type == 1    ? QStringLiteral(" мкм")
                       : type == 14 ? QStringLiteral(" мм/с")
                                    : QStringLiteral(" м/с2");
  return QString::number(r.bandMean(0)) + unit;
}

QString TemperatureList() {
  // Used without a guard against 0. ParametersPageText has already returned through
  // PageStaysUnchanged in that case, so a new caller must make the same check first.
  const double divider = DimensionDivider;
  QString text;
  for (std::int32_t i = 1; i <= kChannelCount; ++i) {
    if (ChannelOn(i) != 1 || ChannelActive(i) != 1) continue;
    // Rounded down, with 0.0 added so that a negative zero prints as "0". ChannelLast must have
    // been refreshed by AccountChannelMaxima beforehand.
    const double v = std::floor(PagePhysicalValue(i, ChannelLast(i)) / divider) + 0.0;
    // Every line ends with its own line break, the last one too, unlike the meter list, which only
    // puts breaks between lines.
    text += QStringLiteral("Канал № ") + QString::number(i) + QLatin1Char('\t') + QString::number(v, 'f', 0) +
            QLatin1Char(' ') + NameValScaleY + kCrLf;
  }
  return text;
}

// One current meter's numbers as texts.
struct MeterTexts {
  QString count, rpm, hz, speed;
};

MeterTexts MeterOf(std::int32_t i) {
  const float hz = VertuschkaRpm(i) / 60.0f;
  return {QString::number(VertuschkaImpulse(i)), FormatPattern(VertuschkaRpm(i), QStringLiteral("0.00")),
          FormatPattern(hz, QStringLiteral("0.00")),
          FormatPattern(VertuschkaSpeed(i), QStringLiteral("0.000"))};
}

bool IsShownMeter(std::int32_t i) {
  return ChannelOn(i) == 1 && ChannelActive(i) == 1 && ChannelType(i) == 12;
}

// Without Imposition the text covers the active channel alone; with it, every shown meter gets a
// line. The toBuffer form uses Latin words and units, and for a single meter it separates the
// fields with tabs.
QString CurrentMeterText(bool toBuffer) {
  if (!Imposition) {
    const MeterTexts m = MeterOf(ActiveChannel);
    // Despite its name this holds the revolutions per minute, in the Standard form, where the list
    // below uses m.rpm with two decimals. The speed in metres per second is m.speed.
    const QString speed = FormatStandard(VertuschkaRpm(ActiveChannel));
    if (!toBuffer)
      return m.count + QStringLiteral(" имп - ") + speed + QStringLiteral(" об/мин - (") + m.hz +
             QStringLiteral(" Гц) - ") + m.speed + QStringLiteral(" м/с");
    const QChar tab(u'\t');
    return m.count + tab + QStringLiteral("imp") + tab + speed + tab + QStringLiteral("rpm (") + m.hz +
           QStringLiteral(" Hz) - ") + tab + m.speed + tab + QStringLiteral("m/s");
  }
  // One line per shown current meter, each number right-aligned in its column.
  qsizetype w1 = 1, w2 = 1, w3 = 1, w4 = 1;
  for (std::int32_t i = 1; i <= kChannelCount; ++i) {
    if (!IsShownMeter(i)) continue;
    const MeterTexts m = MeterOf(i);
    w1 = std::max(w1, m.count.size());
    w2 = std::max(w2, m.rpm.size());
    w3 = std::max(w3, m.hz.size());
    w4 = std::max(w4, m.speed.size());
  }
  QStringList lines;
  for (std::int32_t i = 1; i <= kChannelCount; ++i) {
    if (!IsShownMeter(i)) continue;
    const MeterTexts m = MeterOf(i);
    const QString number = FormatPattern(i, QStringLiteral("00"));
    if (!toBuffer)
      lines << QStringLiteral("Канал №") + number + QStringLiteral(" - ") + Spaces(w1 - m.count.size()) +
                   m.count + QStringLiteral(" имп - ") + Spaces(w2 - m.rpm.size()) + m.rpm +
                   QStringLiteral(" об/мин (") + Spaces(w3 - m.hz.size()) + m.hz + QStringLiteral(" Гц) - ") +
                   Spaces(w4 - m.speed.size()) + m.speed + QStringLiteral(" м/с");
    else
      lines << QStringLiteral("Channel N") + number + Spaces(w1 - m.count.size() + 1) + m.count +
                   QStringLiteral(" imp") + Spaces(w2 - m.rpm.size() + 1) + m.rpm + QStringLiteral(" rpm (") +
                   Spaces(w3 - m.hz.size()) + m.hz + QStringLiteral(" Hz) -") +
                   Spaces(w4 - m.speed.size() + 1) + m.speed + QStringLiteral(" m/s");
  }
  // With no meter shown the list is empty and so is the text.
  return lines.join(kCrLf);
}

}  // namespace

// Gives the value in its base unit, so callers still divide by DimensionDivider or PageDivider. A
// channel number out of range gives 0 and the channel tables are not read.
double PagePhysicalValue(std::int32_t channel, double code) {
  if (!IsChannel(channel)) return 0.0;
  return (code * 1.25 / ChannelGain(channel) - ChannelZero(channel)) / ChannelKoef(channel);
}

// Equal ends collapse to one speed, and then only percentFirst is printed. Otherwise both pairs
// appear as ranges, such as "98-100%". The comparison is exact, so ends that differ by less than
// the printed precision still show as a range.
QString PageRotationText(double first, double last, std::int32_t percentFirst, std::int32_t percentLast) {
  if (first == last)
    return FormatStandard(first) + QStringLiteral(" об/мин (") + QString::number(percentFirst) +
           QStringLiteral("%) ");
  return FormatStandard(first) + QLatin1Char('-') + FormatStandard(last) + QStringLiteral(" об/мин (") +
         QString::number(percentFirst) + QLatin1Char('-') + QString::number(percentLast) +
         QStringLiteral("%) ");
}

// The channel number is checked first because ActiveKind looks up that channel's type. Voltage and
// temperature texts divide by DimensionDivider itself, so a divider of 0 has to stop them here;
// the other kinds use PageDivider or no divider.
bool PageStaysUnchanged() {
  if (!IsChannel(ActiveChannel)) return true;
  switch (ActiveKind()) {
    case PageKind::Voltage:
    case PageKind::Temperature:
      return DimensionDivider == 0;
    default:
      return false;
  }
}

// Returns false only when the page is to be left alone. A kind with nothing to compute still gives
// true, since its text may have to replace that of the channel shown before.
bool AccountPageValues(bool accountParameters) {
  if (PageStaysUnchanged()) return false;
  switch (ActiveKind()) {
    case PageKind::Band:
      if (accountParameters) {
        // The object works through its lifetime alone: it has to exist before the call and ends
        // with these braces, so it covers this computation and nothing after it.
        const BandsMayWait page;
        AccountChannelParameters(ActiveChannel);
      }
      break;
    case PageKind::Rotation:
      AccountPhaseMarks();
      // Negative speeds are set to 0 in the shared values themselves, after the marks are computed
      // and before the text is built, so later readers of these globals see 0 as well.
      if (OtmetchickRpmFirst < 0) OtmetchickRpmFirst = 0;
      if (OtmetchickRpmLast < 0) OtmetchickRpmLast = 0;
      RotationText = PageRotationText(OtmetchickRpmFirst, OtmetchickRpmLast, OtmetchickPercentFirst,
                                      OtmetchickPercentLast);
      break;
    case PageKind::TurnCoil:
    case PageKind::Voltage:
    case PageKind::CurrentValue:
    case PageKind::Temperature:  // the last values of the view, not of an earlier computation
      AccountChannelMaxima();
      break;
    case PageKind::CurrentMeter:
      AccountActiveParameters();  // Vertuschka for a current meter
      break;
    case PageKind::Empty:
      break;
  }
  return true;
}

// No value means that the page keeps its present text, while an empty string means that it is to
// be blanked; callers must not treat the two alike. Only the current meter's text depends on
// toBuffer.
std::optional<QString> ParametersPageText(bool toBuffer) {
  if (PageStaysUnchanged()) return std::nullopt;
  const std::int32_t ch = ActiveChannel;
  const QString unit = QLatin1Char(' ') + NameValScaleY;
  switch (ActiveKind()) {
    case PageKind::Band:
      return BandText(ChannelType(ch), ModelChannelResults(ch));
    case PageKind::Rotation:
      return RotationText;
    case PageKind::TurnCoil:
      return FormatStandard(PagePeakValue(ch) / PageDivider()) + unit;
    case PageKind::Voltage:
      // The plain divider is enough here because a value of 0 has already led to the return at the
      // top. The kinds that go on with 0 call PageDivider instead.
      return FormatStandard(PagePhysicalValue(ch, ChannelLast(ch)) / DimensionDivider) + unit;
    case PageKind::Temperature:
      return TemperatureList();
    case PageKind::CurrentValue:
      return FormatStandard(PagePhysicalValue(ch, ChannelLast(ch)) / PageDivider()) + unit;
    case PageKind::CurrentMeter:
      return CurrentMeterText(toBuffer);
    case PageKind::Empty:
      break;
  }
  return QString();
}

// Takes the page text as given and adds nothing after it, so the caller chooses which form goes
// in, for instance the one made with toBuffer set.
QString ParametersClipboardText(const QString& page) {
  return QStringLiteral("Дата, время: ") + GeneralDateText(RecordDateTime) + kCrLf +
         QStringLiteral("Станция: ") + Station + kCrLf + QStringLiteral("г/а ст. №") +
         QString::number(Agregat) + kCrLf + QStringLiteral("Режим: ") + Mode + kCrLf + page;
}
