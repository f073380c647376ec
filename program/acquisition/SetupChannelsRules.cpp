/*
 * Holds what the channel setup needs to know about a measurement type, a colour set or a
 * synchronisation mode, as fixed tables and switches, and converts numbers to and from the text of
 * the fields. Nothing here changes shared state. The answers follow from the arguments, except
 * that the default offset of type 0 reads the global clearance limits and number texts follow
 * SettingsLocale. Type codes run from 0 to 16, and each lookup by type has its own answer for a
 * code outside them.
 */
#include "acquisition/SetupChannelsRules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "model/modFormat.h"
#include "model/modGlobalCore.h"
#include "model/modNumberText.h"

namespace setupchannels {

namespace {

// One-letter names keep the rows of the table below in readable columns.
constexpr RowShow K = RowShow::Keep;
constexpr RowShow H = RowShow::Hidden;
constexpr RowShow S = RowShow::Shown;

// Indexed by type 0..16; the last entry serves every other value.
constexpr RowTypeRule kRules[] = {
    {495, S, S, 900, H, H},  // 0 runout: narrow coefficient beside its calibration button
    {795, H, H, 0, H, H},    // 1 vibration displacement
    {795, H, S, 615, S, H},  // 2 strain
    {795, H, H, 0, H, H},    // 3 phase marker
    {795, H, H, 0, H, H},    // 4 turn coil
    {795, H, H, 0, H, H},    // 5 voltage
    {795, H, S, 615, S, H},  // 6 pressure
    {795, H, S, 615, S, S},  // 7 temperature: the only type with a formula
    {795, H, S, 615, S, H},  // 8 displacement
    {795, H, S, 615, S, H},  // 9 power
    {795, H, S, 615, S, H},  // 10 current
    {795, H, S, 615, S, H},  // 11 resistance
    {795, H, S, 795, H, H},  // 12 current meter: coefficients A and В
    {0, H, K, 0, K, H},      // 13 parameters: the row keeps what it had
    {795, H, H, 0, H, H},    // 14 vibration velocity
    {795, H, H, 0, H, H},    // 15 vibration acceleration
    {495, S, S, 900, H, H},  // 16 AP2035T gap sensor
    {0, H, K, 0, K, H},      // any other value
};

// The one test of the code range, for the row rules and the coefficient tips alike. A new type
// needs this limit, a row in kRules and the fallback index in RowRuleOfType changed together.
bool IsType(std::int32_t t) { return t >= 0 && t <= 16; }

QString ClearanceText() {
  // Takes the limit further from zero with its sign, and ClearanceBegin when both are equally far:
  // -300 and 200 give "-300". The 64-bit step is there because the absolute value of the smallest
  // 32-bit number does not fit 32 bits.
  const std::int32_t gap =
      std::abs(static_cast<std::int64_t>(ClearanceEnd)) <= std::abs(static_cast<std::int64_t>(ClearanceBegin))
          ? ClearanceBegin
          : ClearanceEnd;
  return QString::number(gap);
}

}  // namespace

// Index 17 is the last row, so a code of -1 or 40 gets the neutral rule instead of reading outside
// the array.
const RowTypeRule& RowRuleOfType(std::int32_t t) { return kRules[IsType(t) ? t : 17]; }

QString KuToolTipOfType(std::int32_t t) {
  const QString head = QStringLiteral("Коэффициент преобразования, мВ/");
  const auto type = static_cast<std::int16_t>(t);
  switch (t) {
    case 12:
      return QStringLiteral("Коэффициент A");  // Latin A
    case 13:
      return QString();
    case 14:
    case 15:
      // The head already ends in a division sign, so the brackets keep the whole unit of a
      // velocity or an acceleration below it.
      return head + QLatin1Char('(') + DimensionByType(type) + QLatin1Char(')');
    case 16:
      // The gap sensor is labelled with the unit of type 0, not with one looked up for 16.
      return head + DimensionByType(0);
    default:
      // The range test comes before the lookup, so DimensionByType is not asked about an unknown
      // code.
      return IsType(t) ? head + DimensionByType(type) : QString();
  }
}

QString ZeroToolTipOfType(std::int32_t t) {
  switch (t) {
    case 0:
      return QStringLiteral("Установка смещения, мкм");
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      return QStringLiteral("Установка нуля, мВ");
    case 12:
      return QStringLiteral("Коэффициент В");  // Cyrillic Ve
    case 16:
      return QStringLiteral("Установка смещения");
    // Of the known types, 1, 3, 4, 5, 13, 14 and 15 end here, the ones whose third entry in kRules
    // is not Shown.
    default:
      return QString();
  }
}

TypeDefaultTexts TypeDefaultsOf(std::int32_t t) {
  const QString one = QStringLiteral("1");
  const QString zero = QStringLiteral("0");
  switch (t) {
    case 0:
      return {one, ClearanceText()};
    case 1:
      return {QStringLiteral("10"), zero};
    case 3:
    case 4:
    case 5:
    case 14:
    case 15:
      return {one, zero};
    case 2:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
      // No coefficient text at all is a different answer from "0": these types have a default for
      // the zero only.
      return {std::nullopt, zero};
    case 8:
      return {DoubleToText(0.01), zero};
    case 12:
      return {DoubleToText(0.124), DoubleToText(0.04)};
    case 16:
      return {DoubleToText(-6.373), QStringLiteral("-1000")};
    default:
      return {};
  }
}

const std::array<ColorSetItem, kColorSetCount>& ColorSets() {
  // The first five entries stand in the same order as the colours in PlainSetColor, so the two
  // must be changed together.
  static const std::array<ColorSetItem, kColorSetCount> sets = {{
      {"Black", QStringLiteral("Черный")},
      {"Red", QStringLiteral("Красный")},
      {"Blue", QStringLiteral("Синий")},
      {"Cyan", QStringLiteral("Голубой")},
      {"White", QStringLiteral("Белый")},
      {"Color", QStringLiteral("Цветной")},
      {"Rnd", QStringLiteral("Случайный")},
      {"Type", QStringLiteral("Типовой")},
  }};
  return sets;
}

std::int32_t PlainSetColor(int position) {
  // Red is in the low byte: position 2 gives 0x0000FF, red, and position 3 gives 0xFF0000, blue.
  // Other positions have no single colour and give -1, because 0 is already black.
  static constexpr std::int32_t colors[] = {0x000000, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFFFFFF};
  return position >= 1 && position <= 5 ? colors[position - 1] : -1;
}

std::int32_t ColorSetColor(std::int32_t n) {
  static constexpr std::int32_t colors[32] = {
      0x0000FF, 0x00FF00, 0x00FFFF, 0x0080FF, 0xFFFF00, 0xFF00FF, 0x0000C0, 0x0040C0,  //
      0x00C0C0, 0x00C000, 0xC0C000, 0xC00000, 0xC000C0, 0x000080, 0x004080, 0x008080,  //
      0x008000, 0x808000, 0x800000, 0x800080, 0x000040, 0x404080, 0x004040, 0x004000,  //
      0x404000, 0x400000, 0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FF80, 0xFF0000, 0x000456,
  };
  // Counting starts at 1, so n = 1 takes the first entry, red, and n = 32 the last. Anything else
  // gives 0, which is black and cannot be told from a colour.
  return n >= 1 && n <= 32 ? colors[n - 1] : 0;
}

std::int32_t RandomColorOf(double r) {
  const double c = std::floor(r * 16777216.0);
  // Clamped while still a double, before the cast: r = 0.5 gives 8388608, and r = 1 would give
  // 16777216, one past the largest 24-bit colour, and is brought back to 16777215.
  return static_cast<std::int32_t>(std::clamp(c, 0.0, 16777215.0));
}

const QStringList& InputModeNames() {
  // The position in this list is the mode number InputModeHelp takes, and ChannelTableListing
  // compares with the first text, so neither order nor wording can change here alone.
  static const QStringList names = {QStringLiteral("Отключена"), QStringLiteral("Цифровая"),
                                    QStringLiteral("Цифровая покадровая"), QStringLiteral("Аналоговая")};
  return names;
}

QString InputModeHelp(std::int32_t m) {
  switch (m) {
    case 0:
      return QStringLiteral(
          "Отсутствие какой-либо синхронизации ввода. В этом режиме работы, данные начинают поступать "
          "сразу.");
    case 1:
      return QStringLiteral(
          "Цифровая синхронизация начала сбора. После запуска ТВР переходит в режим ожидания события "
          "(перехода из логической единицы в ноль) на цифровой линии ввода INT аналогового разъема. И только "
          "после обнаружения события, данные с ТВР начинают поступать в fifo-буфер модуля, а дальнейшая "
          "активность на линии INT игнорируется.");
    case 2:
      return QStringLiteral(
          "Цифровая покадровая синхронизация. После запуска ТВР переходит в режим ожидания события (перехода "
          "из логической единицы в ноль) на цифровой линии ввода INT аналогового разъема. После обнаружения "
          "события, считываются данные соответствующие одному кадру и ТВР снова переходит в режим ожидания "
          "события на линии INT. После обнаружения очередного события и до окончания сбора данных одного "
          "кадра отсчетов, вся активность на линии INT игнорируется.");
    case 3:
      return QStringLiteral(
          "Аналоговая синхронизация начала сбора. После запуска ТВР переходит в режим ожидания события на "
          "указанном канале. И только после обнаружения события, данные начинают поступать в fifo-буфер "
          "модуля, а дальнейшая активность в канале, выбранном для аналоговой синхронизации, игнорируется.");
    default:
      return QString();
  }
}

const QStringList& SynchroAdTypeNames() {
  static const QStringList names = {
      QStringLiteral("Синхронизация по уровню сигнала (больше или меньше)"),
      QStringLiteral("Сихронизация по переходу сигнала (снизу-вверх или сверху-вниз)")};
  return names;
}

const QStringList& SynchroAdModeNames(std::int32_t type) {
  static const QStringList level = {
      QStringLiteral("Синхронизация при обнаружении сигнала большего чем заданное пороговое значение"),
      QStringLiteral("Сихронизация при обнаружении сигнала меньшего чем заданное пороговое значение")};
  static const QStringList transition = {
      QStringLiteral("Синхронизация при обнаружении перехода сигнала снизу-вверх через пороговое значение"),
      QStringLiteral("Синхронизация при обнаружении перехода сигнала сверху-вниз через пороговое значение")};
  // 0 is the level type, as in SynchroAdTypeNames; every other value, -1 included, gets the
  // transition list.
  return type == 0 ? level : transition;
}

bool TypedNumber(const QString& text, double* value) {
  QString s = text.trimmed();
  if (s.isEmpty()) return false;
  QLocale locale = SettingsLocale();
  // Without this option a locale that groups digits could take "1 234" as 1234; here it is
  // refused.
  locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
  const QString sep = locale.decimalPoint();
  // Point and comma both become the locale's decimal sign, so "0.5" and "0,5" read alike, while
  // "1,234.5" ends up with two decimal signs and fails.
  s.replace(QLatin1Char('.'), sep);
  s.replace(QLatin1Char(','), sep);
  bool ok = false;
  const double d = locale.toDouble(s, &ok);
  // The finite test turns away infinity and NaN, which can parse as numbers. On every false return
  // *value keeps what it held.
  if (!ok || !std::isfinite(d)) return false;
  *value = d;
  return true;
}

QString FormatDecimals(double value) {
  if (!std::isfinite(value)) return kNoValue;
  // Zero must leave here, as its logarithm below would be minus infinity.
  if (value == 0) return QStringLiteral("0");
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // Aims at 15 significant digits: 12.5 has magnitude 1 and gets 13 decimals. Small values stop at
  // 15 decimals, and from 1e14 up there are none.
  const int decimals = std::clamp(14 - magnitude, 0, 15);
  QString s = QString::number(value, 'f', decimals);
  // Only zeros behind a point may go: "3.00000000000000" shrinks to "3." and then "3", but a whole
  // number printed without decimals keeps its zeros.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  // A tiny negative value such as -1e-17 rounds to zero and would otherwise leave a bare minus
  // sign before it.
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  const QLocale locale = SettingsLocale();
  // The locale's signs go in last, because the steps above look for a plain '.' and '-'.
  s.replace(QLatin1Char('.'), locale.decimalPoint());
  if (s.startsWith(QLatin1Char('-'))) s.replace(0, 1, locale.negativeSign());
  return s;
}

QString SingleText(float value) { return SingleToText(value); }

QString BeginPointText(float ku, float ks) {
  // A zero coefficient would divide by zero, so it gives "0". Otherwise ku = 2 and ks = 4 give 4 *
  // 1.25 / 2 = 2.5, worked out in double so that no step rounds to float.
  if (ku == 0) return QStringLiteral("0");
  return FormatDecimals(static_cast<double>(ks) * 1.25 / static_cast<double>(ku));
}

}  // namespace setupchannels
