// The edits of the record in memory as procedures over the signal buffer: no windows, no
// questions, no refresh (modSignalEditCommands.h adds those).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Frames are 1-based and inclusive, channels 1..32. Edits touch the recorded frames only (the cut
// moves the rest along); a range outside them changes nothing. Each change ends with RecordChanged.
using ChannelList = std::vector<std::int32_t>;

// Channels with ChannelOn exactly 1, ascending.
ChannelList SwitchedOnChannels();

// What every edit calls after writing SignalData: the "record changed" step with unsaved data,
// frames first..last marked changed and SignalDataR8 brought in step with the codes (copyToDouble
// false: the edit wrote SignalDataR8 of `channels` itself, and those values stay).
void RecordChanged(const ChannelList& channels, std::int32_t first, std::int32_t last,
                   bool copyToDouble = true);

// True when first..last is a range of recorded frames of the record.
bool RangeInRecord(std::int32_t first, std::int32_t last);

// ---- Cut ("Вырезать") -------------------------------------------------------------------------

enum class CutCheck {
  Allowed,
  NoSelection,   // not a range of the record
  WholeRecord,   // nothing would remain
  RateTooLarge,  // the new rate does not fit into 32 bits
};
// Whether frames first..last can be cut out of the record.
CutCheck CheckCut(std::int32_t first, std::int32_t last);
// Cuts frames first..last out of every switched-on channel and stretches
// the M remaining frames over all N frames, nearest frame, from the end
// backwards (frame 1 keeps its value, no frame before 1 is read); FreqDesc
// becomes R(FreqDesc × N / M) and StepDesc = FreqDesc / N. Switched-off
// channels keep their samples. False (nothing changed) unless CheckCut
// allows it.
bool CutRange(std::int32_t first, std::int32_t last);

// ---- Edits of one channel over a selection ------------------------------------------------------

// "Сгладить": a straight line from the code of `first` with the step
// (code(last) − code(first)) / n, n the number of frames, so that it ends one
// step short of code(last).
void BridgeRange(std::int32_t channel, std::int32_t first, std::int32_t last);
// "Обнулить": the raw code 0.
void ZeroRange(std::int32_t channel, std::int32_t first, std::int32_t last);

// "Запомнить" / "Вставить": the remembered piece of codes (indices
// 0..SignalMemoryN); empty until the first copy, kept while the program
// runs, whatever record is loaded later.
extern std::vector<std::int16_t> SignalMemory;
extern std::int32_t SignalMemoryN;
void RememberRange(std::int32_t channel, std::int32_t first, std::int32_t last);
// Writes the piece from frame `first` on, cut at the last recorded frame.
// False (nothing written) when nothing has been remembered or `first` lies
// outside the recorded frames.
bool PasteMemory(std::int32_t channel, std::int32_t first);

// "Сдвинуть": rotates the channel's R recorded frames circularly by `angle` degrees (-360..360) of
// a revolution of R / (OtmetchickCount + 1) frames (ShiftSignal); false without the library.
bool ShiftChannel(std::int32_t channel, std::int32_t angle);
// The angle limits of "Сдвинуть".
inline constexpr std::int32_t kShiftAngleLimit = 360;

// "Масштабировать": the zoom steps that bring the view window to about the
// selection's width, ⌊log2 R(view span / selection span)⌋; -1 when there is
// no step to take (a one-frame selection, a ratio that rounds to 0).
std::int32_t ZoomStepsToSelection(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                                  std::int32_t selectEnd);

// ---- Filters of a whole channel -----------------------------------------------------------------

// "Сглаживание": two passes of a three-frame mean that sets all three
// frames, forward over frames 1..N − 1, then backward from N.
void SmoothChannel(std::int32_t channel);
// "Шумоподавление": a ten-frame window sliding by one frame; a frame more
// than 1 % away from the window's mean takes the mean (every frame when the
// mean is 0). Frame N is in no window.
void NoiseDownChannel(std::int32_t channel);

// ---- Parameter channel ---------------------------------------------------------------------------

// The parameter that a pulse channel gives, as codes for the recorded
// frames 1..R.
struct ParameterCodes {
  std::vector<std::int16_t> codes;  // element i − 1 for frame i
  std::int32_t pulses = 0;          // pulse fronts or phase marks found
  QString dimension;                // ParameterDimension of the new channel
  std::int32_t divider = 1;         // ParameterDivider of the new channel
};
inline constexpr std::int32_t kParameterCodeLimit = 32767;
// The water speed of a current-meter channel between successive pulse
// fronts, in hundredths of m/s (ImpulseOn, ImpulseOff, FreqDesc, the
// channel's coefficients A = ChannelKu and B = ChannelZero).
ParameterCodes CurrentMeterParameter(std::int32_t source);
// The rotation speed of the phase marks of the last refresh step
// (OtmetchickCount, OtmetchickPos, OtmetchickRpm), in tenths of rpm, with
// straight lines between the marks.
ParameterCodes PhaseMarkerParameter();
// Makes channel `target` the parameter channel of `source` (type 13, on,
// shown and active; place, direction, range and begin point of the source;
// the source no longer shown unless it is the target) and writes the codes
// into its recorded frames.
void WriteParameterChannel(std::int32_t target, std::int32_t source, const ParameterCodes& p);

// ---- Displacement, velocity, acceleration ---------------------------------------------------------

// The type a channel of `sourceType` becomes by the button `key` ("S", "V",
// "A"); -1 when the button does not apply to it.
std::int32_t VibroTargetType(const QString& key, std::int32_t sourceType);
// The number of spectral lines up to 200 Hz for n frames at `rate` Hz,
// kept below n / 2 (the mirrored half of the spectrum).
std::int32_t VibroBandLines(std::int32_t rate, std::int32_t n);

enum class VibroResult {
  Done,
  Clipped,        // done; some codes were limited to ±32,767
  NotAllowed,     // the key does not apply to the channel's type (nothing changed)
  NotPowerOfTwo,  // the record's length is no power of two (nothing changed)
  NoLibrary,      // the library's FFT is missing (nothing changed)
};
// Integrates or differentiates `channel` from its SignalDataR8 over exactly its R recorded frames
// up to 200 Hz (above removed; the constant removed with StatusFilterConst on), writing
// SignalDataR8, SignalData and ChannelType. A record whose length is no power of two is refused.
VibroResult ConvertVibro(std::int32_t channel, const QString& key);
