// The channel setup dialog's rules that need no window: row fields per type, type defaults, colour
// sets, the synchronisation lists and texts, number texts (in the settings store's locale).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace setupchannels {

// ---- Rows by measurement type -------------------------------------------------

// What a type does to one control of the row: leave it as it is, hide it or
// show it.
enum class RowShow : std::int8_t { Keep, Hidden, Shown };

// The shape of a row for one measurement type. Widths are in twips (15 to a
// pixel); 0 leaves the width as it is. The coefficient field is shown for
// every type but 13, which leaves the coefficient field, the zero field and
// the zero button as the row had them.
struct RowTypeRule {
  std::int32_t kuWidth;    // txtKu
  RowShow setKu;           // cmdSetKu: gap calibration of the channel
  RowShow zero;            // txtZero
  std::int32_t zeroWidth;  // txtZero
  RowShow setK0;           // cmdSetK0: zero from the record in memory
  RowShow formula;         // txtF
};

// The rule of type t (0..16); any other value keeps everything but hides the
// calibration button and the formula, as type 13 does.
const RowTypeRule& RowRuleOfType(std::int32_t t);
// The tool tips of the coefficient and zero fields for type t; empty where
// the type leaves the tool tip as it is.
QString KuToolTipOfType(std::int32_t t);
QString ZeroToolTipOfType(std::int32_t t);

// ---- Type defaults --------------------------------------------------------------

// The texts a newly chosen type writes into the coefficient and zero fields;
// an empty optional leaves the field's text. The runout zero is the begin
// point in µm: the calibration gap farther from zero (ClearanceBegin on a
// tie). Decimal numbers are written in the user's locale.
struct TypeDefaultTexts {
  std::optional<QString> ku;
  std::optional<QString> zero;
};
TypeDefaultTexts TypeDefaultsOf(std::int32_t t);

// ---- Colour sets ------------------------------------------------------------------

inline constexpr int kColorSetCount = 8;

struct ColorSetItem {
  const char* key;  // "Black", ..., "Type"
  QString text;     // "Черный", ...
};
// The items of the colour-set selector in their order (positions 1..8).
const std::array<ColorSetItem, kColorSetCount>& ColorSets();
// The one colour of the plain sets 1..5 ("Черный" .. "Белый"); -1 otherwise.
std::int32_t PlainSetColor(int position);
// The colour of channel n (1..32) in the set "Цветной".
std::int32_t ColorSetColor(std::int32_t n);
// A random colour from a number 0 <= r < 1: r scaled to the 2^24 colours and
// cut to a whole number (never beyond white).
std::int32_t RandomColorOf(double r);

// ---- Synchronisation tab ------------------------------------------------------------

// "Отключена", "Цифровая", "Цифровая покадровая", "Аналоговая".
const QStringList& InputModeNames();
// The help text of input mode m (0..3); empty for any other value.
QString InputModeHelp(std::int32_t m);
// The two kinds of analogue synchronisation.
const QStringList& SynchroAdTypeNames();
// The two sub-modes of analogue type t: by level (0) or by transition (else).
const QStringList& SynchroAdModeNames(std::int32_t type);
// The thresholds the module takes, in ADC codes.
inline constexpr std::int32_t kSynchroPorogMin = -8192;
inline constexpr std::int32_t kSynchroPorogMax = 8191;

// ---- Number texts ----------------------------------------------------------------------

// A typed number: blanks around it are ignored, and a decimal point and a
// decimal comma are both taken for the user's decimal separator. False (and
// *value untouched) when the text is empty or is then no number (group
// separators and two separators included).
bool TypedNumber(const QString& text, double* value);
// A number with at least one integer digit and up to 15 decimals, no
// trailing zeros and no trailing separator, at most 15 significant digits,
// with the user's decimal separator ("250", "0,05").
QString FormatDecimals(double value);
// A single-precision value as the dialog shows a coefficient (up to seven
// significant digits, the user's separator).
QString SingleText(float value);
// The begin point of a runout channel in µm from its stored coefficient and
// begin code: "0" when the coefficient is 0.
QString BeginPointText(float ku, float ks);

}  // namespace setupchannels
