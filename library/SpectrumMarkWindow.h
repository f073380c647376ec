// Exports: spectrum over the mark window (AccountSpectrFull): a channel's spectrum over the whole
// revolutions from the first phase mark to the last inside the view or the selection.
#pragma once

#include <cstdint>
#include <vector>

#include "KelvoraExport.h"

// Spectrum of one channel over the mark window, which it chooses and keeps for this thread
// (FindMarkWindow). In: selection start/end, view start/end (frame positions, 0 = no selection
// bound); maximum length (the arrays hold at least half of it); n (the record's frames and the
// arrays' length); signal array; channel (1..32); types [32]; remove mean (non-zero: compute the
// zero code); FFT size; rate per channel (Hz); sensitivities [32]; mark count, marks; compute
// (zero: only the window, zero code, step and lines). Out: re/im (n each, the FFT result);
// reCopy/imCopy (n each, copies of the first `lines` parts); amplitudes (at least n / 2); zero
// codes [32] (only the channel's entry); frequency step (Hz); number of lines; maximum amplitude;
// revolutions (may be null): the whole revolutions the spectrum was laid over, its rotation line
// that line (-1: not over marks; 0: over marks, but not one revolution fitted the block). Arrays
// and amplitudes come back cleared wherever nothing else is written.
// The zero code is the mean over the whole mark window. The spectrum covers its whole revolutions
// (SpanOfSpectrum: from the first mark up to the frame before the last, transformed at their own
// length, any length), with a shorter block the revolutions from its first mark the block holds;
// without marks the window's frames, or the first block of them. Amplitudes are magnitudes; for
// a negative sensitivity the copies are negated, so a line's phase is that of the channel's
// signal turned by 180 degrees. Returns 0.
KELVORA_API std::int32_t AccountSpectrFull(
    double* re, double* im, double* reCopy, double* imCopy, double* amplitude, std::int32_t selectBegin,
    std::int32_t selectEnd, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t maxLength,
    std::int32_t n, const std::int16_t* signal, std::int32_t channel, std::int32_t* zeroCodes,
    const std::int32_t* types, std::uint8_t removeMean, std::int32_t fftSize, double* freqStep,
    std::int32_t rate, std::int32_t* lines, std::int32_t* maximum, const float* sensitivities,
    std::int32_t markCount, const std::int32_t* marks, std::uint8_t compute, std::int32_t* revolutions);

// The zero codes of every enabled channel, each as AccountSpectrFull gives its channel's: the
// mean code over the mark window (0 without remove mean, for a type that keeps its mean, or over
// no frame), all channels in one pass over the frames. In: as AccountSpectrFull's of the same
// names, enabled flags [32]. Out: zero codes [32], the enabled channels' entries only. Returns 0.
KELVORA_API std::int32_t AccountZeroCodes(std::int32_t selectBegin, std::int32_t selectEnd,
                                          std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t n,
                                          const std::int16_t* signal, const std::int32_t* enabled,
                                          const std::int32_t* types, std::uint8_t removeMean,
                                          std::int32_t markCount, const std::int32_t* marks,
                                          std::int32_t* zeroCodes);

namespace kelvora {

// The window that the last FindMarkWindow call chose.
struct MarkWindow {
  std::int32_t begin = 0;        // window start, frame position
  std::int32_t end = 0;          // window end, frame position
  std::int32_t revolutions = 1;  // whole revolutions in the window (1 without a pair of marks)
  std::int32_t firstMark = 0;    // index of the window's first mark (set only when a pair was found)
  std::int32_t lastMark = 0;     // index of the window's last mark (set only when a pair was found)
  bool paired = false;           // the window runs from one mark to another
  // Indices of the marks that bound its revolutions, firstMark..lastMark without stray pulses
  // (revolutions + 1 of them; empty when not paired): revolution r runs from mark turns[r] up to
  // the frame before mark turns[r + 1].
  std::vector<std::int32_t> turns;
};

// Chooses the analysis window from the view, the selection and the marks
// and stores it in the library's mark window. Bounds lo..hi: the frames
// AnalysisFramesOf gives (the selection's part inside the view, or the
// view when there is no selection or none of it lies in the view). The
// window runs from the first mark in [lo, hi) to the last mark
// in (lo, hi]; without such a pair it is [lo, hi] with one revolution.
// A stray pulse bounds no window nor one of its revolutions: a mark off the
// line of revolutions the marks give (bands::RevolutionOfMarks) and nearer
// a neighbouring mark than 0.6 of a revolution.
// A negative mark count counts as 0; marks may be null when the count is 0.
// Library-internal (not exported); returns 0.
std::int32_t FindMarkWindow(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                            std::int32_t selectEnd, std::int32_t markCount, const std::int32_t* marks);

// The mark window left by the last FindMarkWindow call on this thread.
const MarkWindow& CurrentMarkWindow();

// How the spectrum of the frames W0..W1 is laid out: the `points` the
// transform runs over, copied one for one from W0 on (`resampled`, the
// same number): all of them when the FFT size takes them (any length),
// else the largest power of two within the FFT size. frames: the record's
// frames; room: the elements the work arrays hold. No copy (points 0)
// without an FFT size, a record or more than 16 frames from frame 1 on.
struct SpectrumLayout {
  bool copies = false;  // the window is copied at all
  std::int64_t resampled = 0;
  std::int64_t points = 0;
};
SpectrumLayout LayOutSpectrum(std::int64_t w0, std::int64_t w1, std::int64_t frames, std::int64_t maxLength,
                              std::int32_t fftSize, std::int64_t room);

// The last frame of a window's spectrum: over marks the frame before the
// last mark (the revolutions end there), else the window's end.
std::int64_t LastSpectrumFrame(const MarkWindow& window);

// The part of the mark window `window` (of a record of `frames` frames)
// that the spectrum is taken over, so that it holds whole revolutions
// whatever the FFT size: the window itself when the transform takes all of
// its copy (or when it does not run from mark to mark); otherwise the most
// whole revolutions from its first mark whose copy the transform takes
// whole (its bounds and marks), and the window itself when not even one
// revolution fits the block, `wholeRevolutions` then false. `marks` are the
// marks the window was chosen from.
struct SpectrumSpan {
  MarkWindow window;
  bool wholeRevolutions = true;
};
SpectrumSpan SpanOfSpectrum(const MarkWindow& window, const std::int32_t* marks, std::int64_t frames,
                            std::int64_t maxLength, std::int32_t fftSize, std::int64_t room);

// The span AccountSpectrFull takes the spectrum of the mark window over,
// for a record of n frames with that FFT size and the program's maximum
// length (the signal array's capacity).
SpectrumSpan SpectrumSpanOf(const MarkWindow& window, const std::int32_t* marks, std::int32_t n,
                            std::int32_t fftSize);

// The whole revolutions of a span, as AccountSpectrFull gives them: -1
// when it does not run from mark to mark, 0 when not one revolution fitted
// the block.
std::int32_t RevolutionsOf(const SpectrumSpan& span);

// The layout AccountSpectrFull gives the spectrum of the frames W0..W1
// (LastSpectrumFrame) of a record of n frames with that FFT size and the
// program's maximum length (the signal array's capacity).
SpectrumLayout SpectrumLayoutOf(std::int64_t w0, std::int64_t w1, std::int32_t n, std::int32_t fftSize);

// The frames a layout's transformed points cover: the points themselves
// (the whole window of `windowLength` frames without a transform). A
// spectrum line k is k cycles over that time, so the frequency step is the
// rate over it; a sine of amplitude A shows as A x points / 2 on its line.
double CoveredFrames(std::int64_t windowLength, const SpectrumLayout& layout);

}  // namespace kelvora
