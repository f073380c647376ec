// The parameter table's column sets and cell rules: for each measurement
// type with a set, the header, design width (twips) and cell rule of every
// column, and the text of a cell from its channel's results and the channel
// table. Widget-free: the window (frmViewTable) lays the grid out and fills it.
//
// Row 0 holds the headers, column 0 is the grid's fixed first column; one
// row per listed channel follows in ascending channel order.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "compute/ChannelResults.h"
#include "compute/ChannelStep.h"

namespace table {

// What a cell shows.
enum class Cell {
  Text,                       // the column's fixed text (the type's name)
  Place,                      // ChannelPlace
  Direct,                     // ChannelDirect
  SensorName,                 // ChannelSensorName
  RunoutBand,                 // band-1 maximum, with " / " and the mean when the mean is above 0
  RunoutOffset,               // the begin offset, µm, rounded down
  HarmonicAmplitude,          // first-harmonic amplitude, nearest integer
  HarmonicAmplitude1,         // the same with one decimal, no leading zero (".5")
  HarmonicAmplitudeStandard,  // the same in the "Standard" form
  HarmonicPhase,              // first-harmonic phase, degrees
  Sko,                        // VolumeFieldSko, nearest integer
  BandMean,                   // VolumeFieldMean(band)
  ChannelNumber,
  RowNumber,
  TemperatureBegin,  // the code at the analysis range's begin frame, as a value
  TemperatureMax,    // ChannelMax as a value
  TemperatureMean,   // ChannelMean as a value
  TemperatureEnd,    // the code at the end frame, as a value
  CoefficientA,      // ChannelKu, up to seven significant digits
  CoefficientB,      // ChannelZero, likewise
  Impulses,          // VertuschkaImpulse
  Rpm,               // VertuschkaRpm, "0.00"
  Hz,                // VertuschkaRpm / 60, "0.00"
  Speed,             // VertuschkaSpeed, "0.000"
};

struct Column {
  QString header;
  std::int32_t width;  // twips
  Cell cell;
  QString text = QString();  // Cell::Text
  std::int32_t band = 0;     // Cell::BandMean
};

struct ColumnSet {
  std::int32_t type = -1;
  // False for the current meter: its values are the refresh step's, not
  // the channel parameters'.
  bool accountsParameters = true;
  std::vector<Column> columns;
};

// The set of a measurement type; nullptr for a type without one (2 to 6,
// 8 to 11, 13).
const ColumnSet* ColumnSetOf(std::int32_t type);

// The channels a table of a type lists: switched on (1), shown (1) and of
// that type, ascending.
std::vector<std::int32_t> ListedChannels(std::int32_t type);

// The analysis range of the temperature columns: the frames every
// computation of the window takes (AnalysisWindowOf: the selection's part
// inside the view, else the view).
using ::FrameRange;
FrameRange AnalysisRange();

// A header as the grid shows it, in up to three lines so that a column
// need not be as wide as its whole header: the unit after the last comma
// on a line of its own, and a bracketed part on a line of its own after
// the word before it ("ОУ (0-200 Гц), мкм" becomes "ОУ\n(0-200 Гц),\nмкм").
// Joining the lines with a space gives the header back.
QString HeaderText(const QString& header);
// A header a word a line, for a column as narrow as its values
// ("ОУ (0-200 Гц), мкм" becomes "ОУ\n(0-200\nГц),\nмкм").
QString HeaderWords(const QString& header);

// Whether a column shows a name (the type, place, direction or sensor
// name): a text that shortens with "…" when the window cannot hold it,
// before any value does.
bool ShowsName(Cell cell);
// Whether a column shows the first harmonic (its amplitude or its phase).
bool IsHarmonic(Cell cell);
// Whether a column of a set of `type` reads its row's channel results
// (the bands, the harmonic, the spread, the offset, a temperature row's
// maximum and mean over its zero code): while the row's results are being
// computed it shows PendingText.
bool ReadsResults(Cell cell, std::int32_t type);
// The text of a cell whose value is still being computed.
QString PendingText();

// The widths (pixels) of columns that share `avail` pixels. Each column
// has three widths, each at least the one before: its least (a name
// shortened as far as it may, a value whole), its whole texts, and its
// preferred width. The columns take the widest level whose sum fits;
// between two levels every column keeps the same share of its room from
// the lower level to the upper one, rounded down, so that the sum stays
// within `avail`. When not even the least widths fit, the columns keep
// them (and the grid scrolls). A hidden column has 0 for all and keeps 0.
std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& whole,
                                 const std::vector<int>& preferred, int avail);

// A channel's largest deviation from `zeroCode` and its mean code over the
// analysis range, by the library's channel maxima over those frames of the
// record: a temperature row's maximum and mean, taken over the same frames
// as its begin and end values. `taken` is false when the range holds no
// frame of the record or the library is missing.
struct RangeMaxima {
  bool taken = false;
  std::int32_t max = 0;
  float mean = 0.0f;
};
RangeMaxima AccountRangeMaxima(std::int32_t channel, const FrameRange& range, std::int32_t zeroCode);

// The text of one cell of a channel's row (row counted from 1). The band,
// harmonic, spread and offset cells read `results` (the channel's), or the
// data model's (ModelChannelResults) when none is given. The temperature
// maximum and mean come from `maxima` when given (none when it was not
// taken), else from ChannelMax and ChannelMean.
QString CellText(const Column& column, std::int32_t channel, std::int32_t row, const FrameRange& range,
                 const RangeMaxima* maxima = nullptr, const ChannelResults* results = nullptr);
// The tool tip of a cell of `channel`'s row whose value was not measured in
// `results` (else the data model's): why it has none, from the channel's
// own results; empty for any other cell.
QString CellTip(const Column& column, std::int32_t channel, const ChannelResults* results = nullptr);

// A temperature value of a code: ((c × 1.25 / 4^range) − ChannelZero) / Ku
// / D rounded down, Ku and D (DimensionDivider) of 0 taken as 1.
double TemperatureValue(std::int32_t channel, double code);

}  // namespace table
