// The spectrum window's texts (crosshair read-out, information bar, probe panels), numbers in the
// user's locale.
#pragma once

#include <QString>
#include <cstdint>

namespace spectr {

// The frequency read-out: "2 гарм. (2,75 Гц) - 165,00 об/мин " when the
// frequency is a whole harmonic (to a tenth) of FreqOneGarmonic, otherwise
// "2,90 Гц - 174,00 об/мин ". Without a first harmonic (FreqOneGarmonic ≤ 0)
// always the plain form.
QString CursorFrequencyText(double f);

// The level read-out for an amplitude in the channel's unit: its value in
// the unit SetDimensionByScale chooses for it (which it sets) and, for the
// bound crosshair, " / " and the whole degrees of the phase with "°".
QString CursorLevelText(double amplitude, bool bound, double phase);

// The information bar, panel by key.
QString DimensionPanelText();  // "Размерность: <unit> "
// cursorMode: -1 none, 0 free, 1 bound.
QString CursorPanelText(int cursorMode, const QString& frequencyText);
QString LevelPanelText(const QString& levelText);
QString TypeDiagramPanelText(bool bars);
QString BlockSizePanelText();
// The warning mark of the block-size panel: a record and a block both
// longer than 32768 frames.
bool BlockSizeWarning();
// The block-size panel's tool tip: what the panel shows and, with the
// warning mark, what the mark warns of and where the block is set.
QString BlockSizeToolTip(bool warning);
QString ScalePanelText();  // sets ScaleSpectrN

// The text of one probe panel for probe k (1..64) of the active channel:
// "2 г. - 12 мкм / 37° " (ProbeType "0", harmonic numbers) or
// "2,75 Гц - 12 мкм / 37° " (otherwise, and whenever there is no first
// harmonic); "?" in place of the value while the amplitude is at most 1.
QString ProbePanelText(std::int32_t k, bool harmonicNumbers);

}  // namespace spectr
