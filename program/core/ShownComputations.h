// What the open windows and the menu's check marks ask of the
// computations (compute/): the computations take it as an input, the
// interface decides it here.
#pragma once

#include <cstdint>

// True while acquisition runs (the check mark of "Пуск измерений").
bool AcquisitionRunning();
// True when the parameter bar of the signal view or of the spectrum view is
// shown.
bool ParameterBarShown();
// True when a window shows the active channel's first-harmonic or
// current-meter values as the refresh step leaves them: a parameter bar,
// or the parameter table of a current meter (which lists every meter's).
bool ActiveParametersShown();
// True when a window shows the active channel's spectrum: the signal view's
// parameter bar or the spectrum view.
bool SpectrumShown();

// AccountSpectrChannel (compute/modAccount.h) with the spectrum itself
// computed when a window shows it.
void AccountShownSpectrChannel(std::int32_t Channel);
// AccountSpectrOrbitPair so.
void AccountShownSpectrOrbitPair();
