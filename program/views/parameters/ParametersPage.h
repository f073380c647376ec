// The text of the parameters page: the measured parameter of the active
// channel that suits its type (runout or vibration level, rotation speed
// from the phase marks, the current value of a slow quantity, the list of
// temperatures, the current meters' pulses, speeds and flow velocities),
// and the same with a header for the clipboard.
//
// Physical values follow the one rule of the program, the code scaled by
// the channel's input range: (c × 1.25 / 4^range − ChannelZero) / ChannelKu.
//
// Computing and writing are apart: AccountPageValues runs the computations
// the type needs, which put the active channel's results into the data
// model; ParametersPageText only reads them (the band values through
// ModelChannelResults).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The computations before the page is written, by the active channel's
// type: the channel parameters (AccountChannelParameters) of a runout or
// vibration channel when accountParameters is set; the phase marks
// (Otmetchick over the whole record, negative speeds taken as 0) and
// RotationText of a phase marker; the channel statistics over the view
// (AccountSignalMax, every switched-on channel) of the slow quantities and
// the turn coil; the current-meter values (Vertuschka) of a current meter.
// Nothing runs, and false comes back, when the page is to stay as it is
// (PageStaysUnchanged).
bool AccountPageValues(bool accountParameters);

// True when the page and the clipboard stay exactly as they are: an active
// channel outside 1..32, a voltage or temperature channel while
// DimensionDivider is 0.
bool PageStaysUnchanged();

// The page text for the active channel from the globals as they stand;
// nothing when the page stays unchanged. toBuffer chooses the clipboard's
// form where it differs (the current meters).
std::optional<QString> ParametersPageText(bool toBuffer);

// The clipboard's text: "Дата, время: ", "Станция: ", "г/а ст. №" and
// "Режим: " lines (each ended by CR LF), then the page text.
QString ParametersClipboardText(const QString& page);

// The physical value of code c of a channel in its base unit (a ChannelKu
// of 0 counting as 1); 0 for a channel outside 1..32. The page prints it
// divided by DimensionDivider, in the unit NameValScaleY.
double PagePhysicalValue(std::int32_t channel, double code);

// The rotation text from the speeds of the first and last revolution (rpm)
// and their percentages of the rated speed.
QString PageRotationText(double first, double last, std::int32_t percentFirst, std::int32_t percentLast);
