// The per-channel grid of the probe-frequency and filter windows without widgets: listed channels,
// cell texts, reading cells back for the input type, the row "Все", clearing, editing keys.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace channelgrid {

// Option "Гармоника" (0) or "Частота" (1).
enum class InputType : int { Harmonic = 0, Hertz = 1 };

// What tells the two uses of the grid apart.
struct GridKind {
  int columns = 0;                                  // N
  std::function<float&(int k, int channel)> value;  // stored value k of a channel
  bool zeroClears = false;  // a value of 0 or less is stored as -1 (probe frequencies)
  std::function<QString(int k, InputType type)> caption;
  bool allLabelRight = false;  // "Все" aligned to the right of its cell
};

// The probe frequencies (ChannelProbeFreq, 64 columns "N<k>" / "F<k>, Гц")
// and the filters (ChannelFilter, "ФВЧ", "ФНЧ", "Фикс", "Тунель").
GridKind ProbeGridKind();
GridKind FilterGridKind();

// Colours, 0xBBGGRR.
inline constexpr std::int32_t kAllRowBack = 0xE0E0E0;  // background of the row "Все"
inline constexpr std::int32_t kChannelOffColor = 0x808080;

// The label of a channel's row: "Канал №n (<type name>: <place> <direction>)".
QString ChannelLabel(int channel);

// A cell text as a number: the locale's form as the grid shows it (group
// separators and the decimal separator of the locale of the number texts),
// or a plain number with a decimal point or comma. False for anything
// else, and for a number that does not fit into single precision.
bool ReadCellNumber(const QString& text, double* value);

// Row 0 captions, row 1 "Все", rows 2.. one listed channel each; column 0 labels, columns 1..N the
// stored values 1..N: single-precision Hz, -1 for "not set" (empty); harmonic input shows n of
// n * FreqRotorN / 60 Hz.
class ChannelGrid {
 public:
  explicit ChannelGrid(GridKind kind);

  // One row of the grid below the captions.
  struct Row {
    int channel = 0;  // 0 for the row "Все"
    QString label;
    std::int32_t color = 0;  // text colour of the whole row
  };

  // The rows from the channel table: with VisibleChannels the switched-on
  // channels in order, else all 32 (switched-off ones grey); every cell
  // empty.
  void Build();

  const GridKind& Kind() const { return kind_; }
  int Columns() const { return kind_.columns; }
  // Captions, "Все" and the listed channels: listed channels + 2.
  int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
  // Row 1 ("Все") and on.
  const Row& RowAt(int row) const { return rows_.at(static_cast<std::size_t>(row - 1)); }
  // The row of a channel, 0 when it is not listed.
  int RowOfChannel(int channel) const;

  // The text of a value cell (rows 1.., columns 1..N).
  const QString& Text(int row, int col) const;
  void SetText(int row, int col, const QString& text);  // as if typed

  // Every channel cell from the stored values in the input type: empty for
  // -1, a whole harmonic number or the "Standard" number in Hz. With
  // harmonic input and a rated speed of 0 or less nothing is written. The
  // row "Все" is not touched.
  void OutData(InputType type, double freqRotorN);
  // Every channel cell with its stored value as a plain number (-1 empty).
  void OutPlain();

  // A key typed into a cell: Backspace (8) removes the last character of a
  // text that is not blank, a digit is appended; everything else changes
  // nothing. Returns the key code as the numeric key filter passes it on
  // (0: dropped).
  std::int16_t KeyPress(int row, int col, std::int16_t keyAscii);
  // The Delete key: the cell becomes empty.
  void Delete(int row, int col);
  // "Очистка": every value cell, the row "Все" included, becomes empty.
  void Clear();

  // A cell the engineer edited (keys, Delete, "Очистка") and did not store:
  // its channel (0 for the row "Все"), its column and its text.
  struct TypedCell {
    int channel = 0;
    int col = 0;
    QString text;
  };
  std::vector<TypedCell> TypedCells() const;
  // Puts such cells back into the rows of their channels, as if typed; a
  // channel that is no longer listed has no row to take its cells.
  void Retype(const std::vector<TypedCell>& cells);
  // The cells show what is stored now: none of them counts as typed.
  void ForgetTyped();

  // The cells read into a table of the stored values; nothing changes yet.
  struct Reading {
    bool ok = false;
    QString error;                // why not, naming the cell
    std::vector<float> values;    // (channel - 1) * N + (k - 1); unlisted channels as stored
    std::vector<bool> allSet;     // column k - 1 had a value in the row "Все"
    std::vector<float> allValue;  // ... as read (without the harmonic factor)
    float& Value(int k, int channel, int columns) {
      return values[static_cast<std::size_t>((channel - 1) * columns + (k - 1))];
    }
    float Value(int k, int channel, int columns) const {
      return values[static_cast<std::size_t>((channel - 1) * columns + (k - 1))];
    }
  };
  // Every channel cell: empty -1; else its number (times FreqRotorN / 60
  // with harmonic input; a result of 0 or less -1 where the kind says so).
  // A cell not edited since the grid showed it keeps its stored value
  // exactly. Then the row "Все": a value in column k overrides that column
  // for every listed channel. The first cell that does not read ends the
  // reading with an error.
  Reading Read(InputType type, double freqRotorN) const;
  // Stores a successful reading and shows it as the window does after
  // Apply: the columns set through "Все" get its text (or empty, when it
  // cleared them), the row "Все" is emptied, the other cells keep their
  // texts.
  void Commit(const Reading& reading);

 private:
  struct Cell {
    QString text;
    bool shown = false;  // the text shows `stored` and was not edited since
    float stored = -1.0f;
    bool typed = false;  // edited by the engineer since the last store
  };
  Cell& At(int row, int col);
  const Cell& At(int row, int col) const;
  void ShowStored(int row, int col, const QString& text, float stored);
  float FromNumber(double number, InputType type, double freqRotorN, bool* fits) const;

  GridKind kind_;
  std::vector<Row> rows_;    // rows 1..
  std::vector<Cell> cells_;  // (row - 1) * N + (col - 1)
};

}  // namespace channelgrid
