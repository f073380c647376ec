/*
 * Holds the per-channel number grid in memory, apart from the table widget. Build lists the
 * channels and sizes the cells, so it has to run before anything touches a cell. OutData or
 * OutPlain then fills the channel cells from the stored values, edits change only cell texts, Read
 * turns the texts into a complete table, and Commit writes that table back. A shown cell carries
 * the exact float behind its text, so a rounded display never alters a value that was not edited.
 */
#include "settings/ChannelGrid.h"

#include <QLocale>
#include <cfloat>
#include <cmath>

#include "common/rounding.h"
#include "core/LineEditInput.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modTables.h"

namespace channelgrid {

namespace {

constexpr float kUnset = -1.0f;

const char* const kFilterCaptions[] = {"ФВЧ", "ФНЧ", "Фикс", "Тунель"};

// The colour of a channel's row by its measurement type, or black.
std::int32_t TypeColor(int channel) {
  if (!ColorType) return 0;
  const std::int32_t type = ChannelType(channel);
  if (type < 0 || type > 16) return 0;
  const std::int32_t index = ColorTypeKit(type);
  // The palette is indexed from 1 to 64; an index outside that range falls back to black.
  return index >= 1 && index <= 64 ? ColorPalette(index) : 0;
}

QString CellName(const ChannelGrid& grid, int row, int col, InputType type) {
  // Both strings go in by a single arg call, so a percent sign inside a row label cannot be taken
  // for a marker.
  return QStringLiteral("\"%1\", столбец \"%2\"").arg(grid.RowAt(row).label, grid.Kind().caption(col, type));
}

}  // namespace

GridKind ProbeGridKind() {
  GridKind k;
  k.columns = 64;
  // The explicit float& return type matters: Commit assigns through it, and without it the lambda
  // would return a copy.
  k.value = [](int i, int channel) -> float& { return ChannelProbeFreq(i, channel); };
  k.zeroClears = true;
  k.caption = [](int i, InputType type) {
    return type == InputType::Harmonic ? QStringLiteral("N%1").arg(i) : QStringLiteral("F%1, Гц").arg(i);
  };
  return k;
}

GridKind FilterGridKind() {
  GridKind k;
  k.columns = 4;
  k.value = [](int i, int channel) -> float& { return ChannelFilter(i, channel); };
  k.caption = [](int i, InputType type) {
    const QString name = QString::fromUtf8(kFilterCaptions[i - 1]);
    return type == InputType::Harmonic ? name : name + QStringLiteral(", Гц");
  };
  k.allLabelRight = true;
  return k;
}

QString ChannelLabel(int channel) {
  const std::int32_t type = ChannelType(channel);
  const QString typeName = type >= 0 && type <= 16 ? ChannelTypeNames(type) : QString();
  // The channel number fills the lowest marker first; the three strings then fill the rest in one
  // pass.
  return QStringLiteral("Канал №%1 (%2: %3 %4)")
      .arg(channel)
      .arg(typeName, ChannelPlace(channel), ChannelDirect(channel));
}

bool ReadCellNumber(const QString& text, double* value) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  // The grid shows numbers in the locale's "Standard" form, with digit
  // groups; a typed number has none.
  QLocale locale = SettingsLocale();
  // Dropping the number options lets group separators through, so a text the grid itself produced
  // can be read again.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  bool ok = false;
  double v = locale.toDouble(s, &ok);
  if (!ok && !TextToDouble(s, &v)) return false;
  // The range is tested on the double, before anything narrows it to float; on failure the
  // caller's value stays as it was.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  *value = v;
  return true;
}

ChannelGrid::ChannelGrid(GridKind kind) : kind_(std::move(kind)) {}

void ChannelGrid::Build() {
  rows_.clear();
  rows_.push_back(Row{0, QStringLiteral("Все"), 0});
  for (int n = 1; n <= kChannelCount; ++n) {
    const bool on = ChannelOn(n) == 1;
    if (VisibleChannels && !on) continue;
    rows_.push_back(Row{n, ChannelLabel(n), !VisibleChannels && !on ? kChannelOffColor : TypeColor(n)});
  }
  // Replacing all cells discards texts and edit marks, so edits worth keeping must be taken with
  // TypedCells beforehand. A fresh cell is not marked as shown, and Read would take it as cleared
  // until a value is shown in it.
  cells_.assign(rows_.size() * static_cast<std::size_t>(kind_.columns), Cell{});
}

int ChannelGrid::RowOfChannel(int channel) const {
  // Index 0 is the row "Все" and is skipped. With channels 2 and 5 listed, channel 5 has index 2
  // and therefore row 3.
  for (std::size_t i = 1; i < rows_.size(); ++i)
    if (rows_[i].channel == channel) return static_cast<int>(i) + 1;
  return 0;
}

ChannelGrid::Cell& ChannelGrid::At(int row, int col) {
  // Row 3, column 2 of a four-column grid is index 2 * 4 + 1 = 9. A column beyond the last one
  // reaches into the next row, so callers must keep to 1..N.
  return cells_.at(static_cast<std::size_t>((row - 1) * kind_.columns + (col - 1)));
}
const ChannelGrid::Cell& ChannelGrid::At(int row, int col) const {
  return cells_.at(static_cast<std::size_t>((row - 1) * kind_.columns + (col - 1)));
}

const QString& ChannelGrid::Text(int row, int col) const { return At(row, col).text; }

void ChannelGrid::SetText(int row, int col, const QString& text) {
  At(row, col) = Cell{text, false, kUnset, true};
}

void ChannelGrid::ShowStored(int row, int col, const QString& text, float stored) {
  // The typed mark takes its default of false, so showing a stored value ends any pending edit of
  // the cell.
  At(row, col) = Cell{text, true, stored};
}

void ChannelGrid::OutData(InputType type, double freqRotorN) {
  const bool harmonic = type == InputType::Harmonic;
  // Written as a negated comparison so that NaN is refused along with zero and negative speeds,
  // before the division below.
  if (harmonic && !(freqRotorN > 0)) return;
  for (int k = 1; k <= kind_.columns; ++k)
    for (int row = 2; row < RowCount(); ++row) {
      const float v = kind_.value(k, RowAt(row).channel);
      QString text;
      // With freqRotorN at 3000, 155 Hz gives 3.1 and shows as 3; the stored 155 goes along with
      // the text.
      if (v != kUnset)
        text = harmonic ? QString::number(kelvora::CLng(static_cast<double>(v) * 60.0 / freqRotorN))
                        : FormatStandard(v);
      ShowStored(row, k, text, v);
    }
}

void ChannelGrid::OutPlain() {
  for (int k = 1; k <= kind_.columns; ++k)
    for (int row = 2; row < RowCount(); ++row) {
      const float v = kind_.value(k, RowAt(row).channel);
      ShowStored(row, k, v == kUnset ? QString() : SingleToText(v), v);
    }
}

std::int16_t ChannelGrid::KeyPress(int row, int col, std::int16_t keyAscii) {
  Cell& cell = At(row, col);
  if (keyAscii == 8) {
    if (!cell.text.trimmed().isEmpty()) {
      cell.text.chop(1);
      // Once edited, the text no longer stands for the stored float, so Read has to parse it.
      cell.shown = false;
      cell.typed = true;
    }
    return keyAscii;
  }
  // The numeric key filter without a field: digits and the control codes
  // pass; only the digits belong into a number.
  keyAscii = KeyAsciiNumeric(keyAscii, nullptr);
  if (keyAscii < u'0' || keyAscii > u'9') return keyAscii;
  cell.text += QChar(static_cast<char16_t>(keyAscii));
  cell.shown = false;
  cell.typed = true;
  return keyAscii;
}

void ChannelGrid::Delete(int row, int col) { SetText(row, col, QString()); }

void ChannelGrid::Clear() {
  for (Cell& c : cells_) c = Cell{QString(), false, kUnset, true};
}

std::vector<ChannelGrid::TypedCell> ChannelGrid::TypedCells() const {
  std::vector<TypedCell> typed;
  for (int row = 1; row < RowCount(); ++row)
    for (int col = 1; col <= kind_.columns; ++col)
      if (const Cell& cell = At(row, col); cell.typed) typed.push_back({RowAt(row).channel, col, cell.text});
  return typed;
}

void ChannelGrid::ForgetTyped() {
  for (Cell& c : cells_) c.typed = false;
}

void ChannelGrid::Retype(const std::vector<TypedCell>& cells) {
  for (const TypedCell& c : cells) {
    // RowOfChannel answers 0 for channel 0, so the row "Все" needs its own case.
    const int row = c.channel == 0 ? 1 : RowOfChannel(c.channel);
    if (row > 0 && c.col >= 1 && c.col <= kind_.columns) SetText(row, c.col, c.text);
  }
}

float ChannelGrid::FromNumber(double number, InputType type, double freqRotorN, bool* fits) const {
  // Harmonic 3 with freqRotorN at 3000 becomes 3 * 3000 / 60 = 150 Hz. The factor can push a
  // number that fitted beyond single precision, hence the second range check.
  double v = type == InputType::Harmonic ? number * freqRotorN / 60.0 : number;
  if (kind_.zeroClears && v <= 0) v = kUnset;
  *fits = std::isfinite(v) && std::fabs(v) <= FLT_MAX;
  return static_cast<float>(v);
}

ChannelGrid::Reading ChannelGrid::Read(InputType type, double freqRotorN) const {
  const int columns = kind_.columns;
  Reading r;
  r.values.assign(static_cast<std::size_t>(columns * kChannelCount), kUnset);
  r.allSet.assign(static_cast<std::size_t>(columns), false);
  r.allValue.assign(static_cast<std::size_t>(columns), kUnset);
  // Starting from the stored values keeps unlisted channels unchanged when Commit writes the whole
  // table.
  for (int n = 1; n <= kChannelCount; ++n)
    for (int k = 1; k <= columns; ++k) r.Value(k, n, columns) = kind_.value(k, n);

  auto fail = [&](int row, int col, const char* why) {
    r.error = QStringLiteral("%1: %2").arg(QString::fromUtf8(why), CellName(*this, row, col, type));
    return r;
  };
  for (int k = 1; k <= columns; ++k)
    for (int row = 2; row < RowCount(); ++row) {
      const Cell& cell = At(row, k);
      float& v = r.Value(k, RowAt(row).channel, columns);
      if (cell.shown) {
        v = cell.stored;
        continue;
      }
      if (cell.text.trimmed().isEmpty()) {
        v = kUnset;
        continue;
      }
      double number = 0;
      bool fits = false;
      if (!ReadCellNumber(cell.text, &number)) return fail(row, k, "значение не является числом");
      v = FromNumber(number, type, freqRotorN, &fits);
      if (!fits) return fail(row, k, "значение слишком велико");
    }
  // This pass comes second so that "Все" overrides the channel cells. An unreadable channel cell
  // still fails first, even in a column that "Все" would override.
  for (int k = 1; k <= columns; ++k) {
    const Cell& cell = At(1, k);
    if (cell.text.trimmed().isEmpty()) continue;
    double number = 0;
    bool fits = false;
    if (!ReadCellNumber(cell.text, &number)) return fail(1, k, "значение не является числом");
    const float v = FromNumber(number, type, freqRotorN, &fits);
    if (!fits) return fail(1, k, "значение слишком велико");
    r.allSet[static_cast<std::size_t>(k - 1)] = true;
    // Keeps the number before the harmonic factor, because Commit shows it as text: for harmonic 3
    // the cells store 150 and show 3.
    r.allValue[static_cast<std::size_t>(k - 1)] = static_cast<float>(number);
    for (int row = 2; row < RowCount(); ++row) r.Value(k, RowAt(row).channel, columns) = v;
  }
  r.ok = true;
  return r;
}

void ChannelGrid::Commit(const Reading& reading) {
  if (!reading.ok) return;
  // Every cell was read: what was typed is stored now.
  ForgetTyped();
  const int columns = kind_.columns;
  const Reading& values = reading;
  for (int n = 1; n <= kChannelCount; ++n)
    for (int k = 1; k <= columns; ++k) kind_.value(k, n) = values.Value(k, n, columns);
  for (int k = 1; k <= columns; ++k) {
    if (!reading.allSet[static_cast<std::size_t>(k - 1)]) continue;
    // Emptied so that the next Read does not apply the same override again.
    At(1, k) = Cell{};
    for (int row = 2; row < RowCount(); ++row) {
      const float stored = values.Value(k, RowAt(row).channel, columns);
      // An entry that cleared the column, such as 0 in the probe grid, leaves the cells empty
      // instead of showing 0.
      const QString text =
          stored == kUnset ? QString() : SingleToText(reading.allValue[static_cast<std::size_t>(k - 1)]);
      ShowStored(row, k, text, stored);
    }
  }
}

}  // namespace channelgrid
