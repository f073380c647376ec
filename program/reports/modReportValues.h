// The values that the reports write, taken from a channel's results
// (ChannelResults) and the channel table, and the texts that name channels.
// No widgets here.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "compute/ChannelResults.h"
#include "reports/modWorkbook.h"

// A channel number 1..32, else 0.
bool IsReportChannel(std::int32_t ch);

// An amplitude as a whole number, the nearest one, a half to the even
// neighbour; any size (amplitudes beyond 16 bits stay whole numbers).
std::int64_t WholeAmplitude(double amplitude);

// The offset of a runout channel in µm from the zero code of its results,
// as the bar and the table show it (RunoutOffset).
double OffsetValue(const ChannelResults& r);

// The cell of a value that was not measured: the mark every surface shows
// for one (NoValueMark).
workbook::CellValue NoValueCell();

// Band 1 of a runout channel's results: "max / mean" as text when the mean
// is above 0, else the maximum as a number; NoValueCell when it was not
// measured.
workbook::CellValue RunoutBandValue(const ChannelResults& r);

// A value of VolumeFieldMax / VolumeFieldMean as a whole number; one not
// measured (a band without a value) as NoValueCell.
workbook::CellValue VolumeValue(std::int32_t value);
// "max/mean" as text; NoValueCell when either was not measured.
workbook::CellValue VolumeMaxMeanValue(std::int32_t max, std::int32_t mean);

// An amplitude in the form of its channel type: runout and vibration
// displacement the whole number (WholeAmplitude); vibration acceleration
// the text in the standard number format; any other type the text "#.0".
workbook::CellValue AmplitudeValue(std::int32_t type, double amplitude);
// The same as text (the probe cells of the folder protocol).
QString AmplitudeText(std::int32_t type, double amplitude);

// Amplitude k of the results (0 the first harmonic, 1..64 the probes) in
// the form of the channel type (AmplitudeValue), and its phase as a whole
// number; both NoValueCell when the amplitude was not measured (no
// spectrum; the first harmonic also at or below the level its phase is
// measured from, HarmonicMeasured, with the reason as the cell's note).
workbook::CellValue ProbeAmplitudeValue(const ChannelResults& r, std::int32_t type, std::int32_t k);
workbook::CellValue ProbePhaseValue(const ChannelResults& r, std::int32_t k);

// The whole revolutions the results were read over (the revolutions the
// spectrum was laid over, from mark to mark of the analysis window of the
// file in memory); NoValueCell when they were not read over marks or not
// one revolution fitted the block.
workbook::CellValue RevolutionCountValue(const ChannelResults& r);

// The rotation-speed text of the record in memory, composed from its phase
// marks as the parameters page composes it.
QString RecordRotationText();

// The type name of a channel (ChannelTypeNames), empty outside the table.
QString TypeName(std::int32_t ch);

// "Канал №05: Биение - ВГП - ВБ": the wizard's entry of a channel, from
// the channel table in memory: its type (every type by name, strain as
// "Тензо"), then place and direction unless both are empty.
QString ChannelEntry(std::int32_t ch);
// The channel number of an entry (its characters 8 and 9), 0 when they
// are no number 1..32.
std::int32_t EntryChannel(const QString& entry);
// "ВГП - Биение - ВБ": place, full type name and direction.
QString ChannelCaption(std::int32_t ch);

// The folder of a path with its trailing separator ("/data/a.klv" ->
// "/data/").
QString FolderOf(const QString& path);
// The names of the files of a folder that match a pattern ("*.klv"),
// without folder, sorted by name.
QStringList FolderFiles(const QString& folder, const QString& pattern);
