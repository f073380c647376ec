/*
 * Turns a measurement type into a table layout and a channel into the texts of its row. A caller
 * gets the layout from ColumnSetOf and the rows from ListedChannels, then asks CellText for each
 * cell and CellTip for the reason behind a missing value. Both take the channel's computed results
 * when the caller has them and otherwise fetch the data model's once per call. Temperature cells
 * work from codes instead, scaled by TemperatureValue, with AccountRangeMaxima supplying a maximum
 * and mean for a chosen range. The remaining functions shape headers and share out column widths
 * without touching channel data.
 */
#include "views/parameters/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/rounding.h"
#include "compute/BandsAhead.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modChannelUnits.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"

namespace table {

namespace {

// The four columns that follow the type's name in most sets.
std::vector<Column> Head(const QString& typeName, std::int32_t typeWidth, std::int32_t directWidth) {
  // Only the type cell carries its own text; the other three are looked up per channel in
  // CellText, so one head serves every row of the set.
  return {{QStringLiteral("Тип"), typeWidth, Cell::Text, typeName},
          {QStringLiteral("Место"), 1000, Cell::Place},
          {QStringLiteral("Направление"), directWidth, Cell::Direct},
          {QStringLiteral("Описание"), 1000, Cell::SensorName}};
}

// The head is taken by value and extended in place, so the caller's vector is not changed and the
// tail's columns keep their order after it.
std::vector<Column> Join(std::vector<Column> head, std::initializer_list<Column> tail) {
  head.insert(head.end(), tail);
  return head;
}

// A vibration set of types 14 and 15: the unit differs, and the amplitude's form.
ColumnSet VibrationSet(std::int32_t type, const QString& name, const QString& unit, Cell amplitude) {
  // The empty braces before the band number fill Column::text, which comes before band in the
  // struct; without them the number would land in the wrong member. Bands run 0 to 3, with 0 for
  // the overall level, and CellText passes them to bandMean.
  return {
      type, true,
      Join(Head(name, 600, 1000), {{QStringLiteral("ОУ (0-200 Гц), ") + unit, 1000, Cell::BandMean, {}, 0},
                                   {QStringLiteral("0-1 Гц, ") + unit, 1000, Cell::BandMean, {}, 1},
                                   {QStringLiteral("1-30 Гц, ") + unit, 1000, Cell::BandMean, {}, 2},
                                   {QStringLiteral("30-200 Гц, ") + unit, 1000, Cell::BandMean, {}, 3},
                                   {QStringLiteral("А (1 гарм.), ") + unit, 1000, amplitude},
                                   {QStringLiteral("Ф (1 гарм.)"), 1000, Cell::HarmonicPhase}})};
}

// Built on the first call and never changed afterwards. ColumnSetOf hands out pointers into this
// vector, so they stay valid for the rest of the run only while nothing adds to it or reorders it
// later.
const std::vector<ColumnSet>& Sets() {
  static const std::vector<ColumnSet> sets = [] {
    std::vector<ColumnSet> s;
    s.push_back({0, true,
                 Join(Head(QStringLiteral("Биение"), 700, 1400),
                      {{QStringLiteral("ОУ (0-20 Гц), мкм"), 1600, Cell::RunoutBand},
                       {QStringLiteral("Смещение, мкм"), 1600, Cell::RunoutOffset},
                       {QStringLiteral("А (1 гарм.), мкм"), 1400, Cell::HarmonicAmplitude},
                       {QStringLiteral("Ф (1 гарм.)"), 1000, Cell::HarmonicPhase},
                       {QStringLiteral("СКО"), 1000, Cell::Sko}})});
    s.push_back({1, true,
                 Join(Head(QStringLiteral("Виброперемещение"), 1900, 1400),
                      {{QStringLiteral("ОУ (0-200 Гц), мкм"), 1700, Cell::BandMean, {}, 0},
                       {QStringLiteral("0-1 Гц, мкм"), 1200, Cell::BandMean, {}, 1},
                       {QStringLiteral("1-30 Гц, мкм"), 1300, Cell::BandMean, {}, 2},
                       {QStringLiteral("30-200 Гц, мкм"), 1500, Cell::BandMean, {}, 3},
                       {QStringLiteral("А (1 гарм.), мкм"), 1600, Cell::HarmonicAmplitude},
                       {QStringLiteral("Ф (1 гарм.)"), 1200, Cell::HarmonicPhase},
                       {QStringLiteral("СКО"), 1000, Cell::Sko}})});
    // Written out in full because the channel number comes before the type's name, which Head
    // would put first.
    s.push_back({7,
                 true,
                 {{QStringLiteral("Канал"), 600, Cell::ChannelNumber},
                  {QStringLiteral("Тип"), 1000, Cell::Text, QStringLiteral("Температура")},
                  {QStringLiteral("Место"), 1000, Cell::Place},
                  {QStringLiteral("Направление"), 1000, Cell::Direct},
                  {QStringLiteral("Описание"), 1000, Cell::SensorName},
                  {QStringLiteral("Начальное"), 1000, Cell::TemperatureBegin},
                  {QStringLiteral("Максимальное"), 1000, Cell::TemperatureMax},
                  {QStringLiteral("Среднее"), 1000, Cell::TemperatureMean},
                  {QStringLiteral("Конечное"), 1000, Cell::TemperatureEnd}}});
    // The false flag keeps this set apart from those filled from channel parameters: its cells
    // read the Vertuschka values and the channel's coefficients, and none of them is a
    // ReadsResults cell.
    s.push_back({12,
                 false,
                 {{QStringLiteral("№"), 400, Cell::RowNumber},
                  {QStringLiteral("Канал"), 600, Cell::ChannelNumber},
                  {QStringLiteral("Место"), 1000, Cell::Place},
                  {QStringLiteral("Описание"), 1000, Cell::SensorName},
                  {QStringLiteral("Коэф. А"), 800, Cell::CoefficientA},
                  {QStringLiteral("Коэф. В"), 800, Cell::CoefficientB},
                  {QStringLiteral("Импульсы"), 900, Cell::Impulses},
                  {QStringLiteral("Частота, об/мин"), 1200, Cell::Rpm},
                  {QStringLiteral("Частота, Гц"), 1000, Cell::Hz},
                  {QStringLiteral("Скорость, м/с"), 1000, Cell::Speed}}});
    s.push_back(
        VibrationSet(14, QStringLiteral("Виброскорость"), QStringLiteral("мм/с"), Cell::HarmonicAmplitude1));
    s.push_back(VibrationSet(15, QStringLiteral("Виброускорение"), QStringLiteral("м/с2"),
                             Cell::HarmonicAmplitudeStandard));
    // One band column only, band 0. It shares the type's name with set 15, so the two are told
    // apart by the type number and not by the text of the first column.
    s.push_back({16, true,
                 Join(Head(QStringLiteral("Виброускорение"), 600, 1000),
                      {{QStringLiteral("ОУ (СКЗ), м/с2"), 1000, Cell::BandMean, {}, 0}})});
    return s;
  }();
  return sets;
}

// A whole number rounded down, without "-0".
QString Floor(double v) { return QString::number(std::floor(v) + 0.0, 'f', 0); }

// Frames count from 1. A frame outside the record gives an empty cell, and the check has to come
// before SignalData is read with that frame number.
QString TemperatureAt(std::int32_t channel, std::int32_t frame) {
  if (frame < 1 || frame > RecordedWindowNow().frames) return QString();
  return Floor(TemperatureValue(channel, SignalData(channel, frame)));
}

}  // namespace

// A linear search that stops at the first match, so a type should have one set only: a second one
// with the same number would never be found. The caller does not own the result and must test it
// for nullptr.
const ColumnSet* ColumnSetOf(std::int32_t type) {
  for (const ColumnSet& s : Sets())
    if (s.type == type) return &s;
  return nullptr;
}

// Both flags are compared with 1 exactly, so any other non-zero state leaves the channel out.
// Channel numbers start at 1, and the result is empty when nothing matches.
std::vector<std::int32_t> ListedChannels(std::int32_t type) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 1; i <= kChannelCount; ++i)
    if (ChannelOn(i) == 1 && ChannelActive(i) == 1 && ChannelType(i) == type) out.push_back(i);
  return out;
}

FrameRange AnalysisRange() { return AnalysisWindowNow(); }

// Scales the code by 1.25 over the gain, takes off the zero, then divides by the coefficient and
// the display unit. With code 1600, gain 4, zero 100, coefficient 2 and divider 1: 1600 × 1.25 / 4
// = 500, less 100 is 400, over 2 is 200. The result keeps its fraction here; CellText and
// TemperatureAt round it with Floor.
double TemperatureValue(std::int32_t channel, double code) {
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;
  const double gain = ChannelGain(channel);
  return (code * 1.25 / gain - ChannelZero(channel)) / ChannelKoef(channel) / divider;
}

// Spaces are swapped for line breaks one for one, so the length never changes and the bracket's
// position is not disturbed by the first swap. The last comma is used because a bracketed part may
// hold one of its own, and the comma itself stays at the end of its line. A header with neither
// mark comes back as it was.
QString HeaderText(const QString& header) {
  QString text = header;
  const qsizetype comma = text.lastIndexOf(QStringLiteral(", "));
  if (comma >= 0) text[comma + 1] = QLatin1Char('\n');
  const qsizetype bracket = text.indexOf(QStringLiteral(" ("));
  if (bracket > 0) text[bracket] = QLatin1Char('\n');
  return text;
}

QString HeaderWords(const QString& header) {
  QString text = header;
  text.replace(QLatin1Char(' '), QLatin1Char('\n'));
  return text;
}

bool IsHarmonic(Cell cell) {
  return cell == Cell::HarmonicAmplitude || cell == Cell::HarmonicAmplitude1 ||
         cell == Cell::HarmonicAmplitudeStandard || cell == Cell::HarmonicPhase;
}

// The temperature maximum and mean count only for type 7, hence the separate test ahead of the
// cells that depend on results in any set. A new cell that calls own() in CellText belongs in this
// list too, or it would not be reported as waiting for results.
bool ReadsResults(Cell cell, std::int32_t type) {
  if (type == 7 && (cell == Cell::TemperatureMax || cell == Cell::TemperatureMean)) return true;
  return IsHarmonic(cell) || cell == Cell::RunoutBand || cell == Cell::RunoutOffset || cell == Cell::Sko ||
         cell == Cell::BandMean;
}

QString PendingText() { return QStringLiteral("…"); }

bool ShowsName(Cell cell) {
  return cell == Cell::Text || cell == Cell::Place || cell == Cell::Direct || cell == Cell::SensorName;
}

// Picks the two neighbouring levels whose sums enclose avail and interpolates between them. Take
// least {50, 50}, whole {100, 60}, preferred {120, 100} and avail 140: the sums are 100, 160 and
// 220, so room is 40 of a spare 60. The columns become 50 + 50 × 40 / 60 = 83 and 50 + 10 × 40 /
// 60 = 56, together 139.
std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& whole,
                                 const std::vector<int>& preferred, int avail) {
  // The shortest list sets the number of columns, so lists of unequal length are never read past
  // their end; the surplus entries get no width.
  const std::size_t n = std::min({least.size(), whole.size(), preferred.size()});
  // The three levels, each column at least as wide as on the level below.
  std::vector<std::vector<int>> levels(3, std::vector<int>(n));
  std::vector<std::int64_t> sums(3, 0);
  for (std::size_t k = 0; k < n; ++k) {
    levels[0][k] = least[k];
    levels[1][k] = std::max(least[k], whole[k]);
    levels[2][k] = std::max(levels[1][k], preferred[k]);
    for (std::size_t l = 0; l < 3; ++l) sums[l] += levels[l][k];
  }
  // These two returns also protect the division below. Past them avail lies strictly between the
  // least and the preferred sum, so the chosen pair of levels has different sums and spare is
  // above 0.
  if (sums[2] <= avail) return levels[2];
  if (sums[0] >= avail) return levels[0];
  const std::size_t upper = sums[1] <= avail ? 2 : 1;
  const std::vector<int>& low = levels[upper - 1];
  const std::vector<int>& high = levels[upper];
  // Kept in 64 bits so that the product of a column's growth and the room cannot overflow before
  // the division.
  const std::int64_t room = avail - sums[upper - 1], spare = sums[upper] - sums[upper - 1];
  std::vector<int> widths(n);
  for (std::size_t k = 0; k < n; ++k)
    widths[k] = low[k] + static_cast<int>((high[k] - low[k]) * room / spare);
  return widths;
}

// Runs the library's maxima over one channel and a chosen range without disturbing the shared
// channel tables. Everything the call writes goes to local tables of the same types, so ChannelMax
// and ChannelMean keep the values other cells and windows read.
RangeMaxima AccountRangeMaxima(std::int32_t channel, const FrameRange& range, std::int32_t zeroCode) {
  RangeMaxima out;
  // The range is cut to the recorded frames: 0 to 500 in a record of 300 becomes 1 to 300, while
  // 400 to 500 becomes 400 to 300 and is refused as empty by the next line.
  const std::int32_t first = std::max(range.begin, 1), last = std::min(range.end, RecordedWindowNow().frames);
  if (!IsChannel(channel) || first > last) return out;
  // All channels start switched off and only the requested one is turned on, which limits the call
  // to that channel.
  decltype(ChannelOn) on{};
  on(channel) = 1;
  decltype(ChannelMax) max{};
  decltype(ChannelMean) mean{};
  decltype(ChannelLast) lastCodes{};
  // A copy of the whole table with one entry replaced, so the caller's zero code applies to this
  // call alone and the shared table stays as it was.
  decltype(ChannelZeroCode) zero = ChannelZeroCode;
  zero(channel) = zeroCode;
  auto* signalMax = KelvoraExport<decltype(AccountSignalMax)>("AccountSignalMax");
  // Without the export the result keeps taken false, which CellText shows as an empty cell and not
  // as a value of 0.
  if (signalMax == nullptr) return out;
  signalMax(SignalData.data(), first, last, max.data(), on.data(), zero.data(), mean.data(),
            lastCodes.data());
  out = {true, max(channel), mean(channel)};
  return out;
}

QString CellText(const Column& column, std::int32_t channel, std::int32_t row, const FrameRange& range,
                 const RangeMaxima* maxima, const ChannelResults* results) {
  const std::int32_t i = channel;
  // Filled at most once per call, and only if a cell asks for it. Text, meter and temperature
  // cells therefore never fetch the model's results. The reference that own() returns points into
  // this variable or into the caller's results, so it must not outlive the call.
  std::optional<ChannelResults> model;
  // The channel's computed values, read only by the cells that show them.
  auto own = [&]() -> const ChannelResults& {
    if (results) return *results;
    if (!model) model = ModelChannelResults(channel);
    return *model;
  };
  // A first harmonic that was not measured (no spectrum, or a line too
  // weak for its phase to be measured): no value, amplitude and phase alike.
  if (IsHarmonic(column.cell) && !HarmonicMeasured(own())) return NoValueMark();
  switch (column.cell) {
    case Cell::Text:
      return column.text;
    case Cell::Place:
      return ChannelPlace(i);
    case Cell::Direct:
      return ChannelDirect(i);
    case Cell::SensorName:
      return ChannelSensorName(i);
    case Cell::RunoutBand: {
      // The maximum alone decides whether the band counts as measured. A maximum of 45 with a mean
      // of 30 reads "45 / 30"; with a mean of 0 it reads just "45".
      const ChannelResults& r = own();
      if (!VolumeValueMeasured(r.bandMax(1))) return VolumeValueMark(r.bandMax(1));
      return r.bandMean(1) > 0
                 ? QString::number(r.bandMax(1)) + QStringLiteral(" / ") + QString::number(r.bandMean(1))
                 : QString::number(r.bandMax(1));
    }
    case Cell::RunoutOffset:
      return Floor(RunoutOffset(i, own().zeroCode));
    case Cell::HarmonicAmplitude:
      return QString::number(kelvora::CLng(own().probeAmp(0)));
    case Cell::HarmonicAmplitude1:
      return FormatPattern(own().probeAmp(0), QStringLiteral("#.0"));
    case Cell::HarmonicAmplitudeStandard:
      return FormatStandard(own().probeAmp(0));
    case Cell::HarmonicPhase:
      return QString::number(own().probePhase(0));
    case Cell::Sko: {
      const double spread = own().spread;
      return SpreadMeasured(spread) ? QString::number(kelvora::CLng(spread)) : SpreadMark(spread);
    }
    case Cell::BandMean: {
      // The clamp keeps a band number outside 0 to 3 from indexing past the bands; a column with
      // such a number shows the nearest band.
      const std::int32_t mean = own().bandMean(std::clamp(column.band, 0, 3));
      return VolumeValueMeasured(mean) ? QString::number(mean) : VolumeValueMark(mean);
    }
    case Cell::ChannelNumber:
      return QString::number(i);
    case Cell::RowNumber:
      return QString::number(row);
    case Cell::TemperatureBegin:
      return TemperatureAt(i, range.begin);
    case Cell::TemperatureMax:
      // Maxima that were given but not taken leave the cell empty. Falling back to ChannelMax
      // there would show a number from other frames than the begin and end columns beside it.
      if (maxima) return maxima->taken ? Floor(TemperatureValue(i, maxima->max)) : QString();
      return Floor(TemperatureValue(i, ChannelMax(i)));
    case Cell::TemperatureMean:
      if (maxima) return maxima->taken ? Floor(TemperatureValue(i, maxima->mean)) : QString();
      return Floor(TemperatureValue(i, ChannelMean(i)));
    case Cell::TemperatureEnd:
      return TemperatureAt(i, range.end);
    case Cell::CoefficientA:
      return SingleToText(ChannelKu(i));
    case Cell::CoefficientB:
      return SingleToText(ChannelZero(i));
    case Cell::Impulses:
      return QString::number(VertuschkaImpulse(i));
    case Cell::Rpm:
      return FormatPattern(VertuschkaRpm(i), QStringLiteral("0.00"));
    case Cell::Hz:
      // Derived from the same value as the Rpm cell, so the two columns agree: 1500 rpm is 25 Hz.
      return FormatPattern(VertuschkaRpm(i) / 60.0f, QStringLiteral("0.00"));
    case Cell::Speed:
      return FormatPattern(VertuschkaSpeed(i), QStringLiteral("0.000"));
  }
  // Reached only by a cell value with no case above, which then shows as empty.
  return QString();
}

// Its measured tests mirror those in CellText, so a mark in the cell and the reason in its tip go
// together. If one test changes, the other has to follow.
QString CellTip(const Column& column, std::int32_t channel, const ChannelResults* results) {
  const bool harmonic = IsHarmonic(column.cell);
  // Leaves before any results are fetched, so pointing at a cell that never has a reason costs
  // nothing.
  if (!harmonic && column.cell != Cell::RunoutBand && column.cell != Cell::BandMean &&
      column.cell != Cell::Sko)
    return QString();
  std::optional<ChannelResults> model;
  // Both branches name an existing object, so r refers to it without a copy; model has to stay
  // declared outside the expression to keep a fetched result alive until the return.
  const ChannelResults& r = results ? *results : model.emplace(ModelChannelResults(channel));
  if (harmonic) return HarmonicNoValueReason(r);
  // The reason is the row's own: its channel's span, not the active one's.
  if (column.cell == Cell::Sko)
    return SpreadMeasured(r.spread)  ? QString()
           : SpreadPending(r.spread) ? VolumeValueTip(kVolumePending, QString())
                                     : BandNoValueReason(0, r.span);
  // A runout's band is read on the frames themselves, as the overall level.
  if (column.cell == Cell::RunoutBand)
    return VolumeValueMeasured(r.bandMax(1)) ? QString()
                                             : VolumeValueTip(r.bandMax(1), BandNoValueReason(0, r.span));
  const std::int32_t band = std::clamp(column.band, 0, 3);
  return VolumeValueMeasured(r.bandMean(band))
             ? QString()
             : VolumeValueTip(r.bandMean(band), BandNoValueReason(band, r.span, ChannelType(channel)));
}

}  // namespace table
