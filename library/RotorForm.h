// Exports: rotor form (FormaRotorAccount): a turn coil's EMF (one half-wave per pole) cut into
// revolutions ("forms") at the phase marks, each pole's RMS compared with its form's mean.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

namespace kelvora {
constexpr std::int32_t kRotorMaxForms = 99;     // revolutions analysed at most
constexpr std::int32_t kRotorMaxPoles = 199;    // poles at most
constexpr std::int32_t kRotorRow = 100;         // row length of the form x pole and form x harmonic tables
constexpr std::int32_t kRotorHarmonics = 10;    // harmonic rows 0..9 (row 0 stays 0)
constexpr std::int32_t kRotorMaxPoints = 4096;  // reference points (marks) kept at most
}  // namespace kelvora

// Result codes of FormaRotorAccount.
namespace kelvora {
enum RotorFormCode : std::int32_t {
  kRotorOk = 0,
  kRotorNotTurnCoil = 1,       // the coil channel is not of type 4 (or outside 1..32)
  kRotorNoMarker = 2,          // no enabled phase-marker channel
  kRotorNoMark = 3,            // the marker never passes the level (or no frames)
  kRotorNoSignChange = 4,      // a revolution's EMF never changes sign after its mark
  kRotorTooFewMarks = 5,       // fewer than two reference points
  kRotorTooManyForms = 6,      // more than 99 forms (or 4,096 reference points)
  kRotorPoleCount = 7,         // the pole count the revolutions agree on outside 1..199
  kRotorPoleCountsDiffer = 8,  // no pole count is given by more than half of the revolutions
  // FormaRotorAccount only: the forms are written but the pole count is uncertain and not written
  // (FormaRotorAccountCounted returns kRotorOk then, with kRotorCountUncertain set).
  kRotorPoleCountUncertain = 9,
};
// Entries of FormaRotorAccountCounted's count state.
enum RotorCountEntry : std::int32_t {
  kRotorFormPoles = 0,       // the poles the form is laid over
  kRotorLeftOut = 1,         // revolutions left out: their count disagreed with the others'
  kRotorCountUncertain = 2,  // 1: a half-wave too weak for the count's hysteresis (poles not written)
  kRotorCountEntries = 3,
};
}  // namespace kelvora

// The rotor form of a turn-coil channel. In: (1) not used; signal array; frames N; coil channel
// (1..32); enabled, types [32]; rate per channel (Hz); marker level (code, -1 = find it). Out:
// poles; forms F; speed per form [100] (rpm, entry 0 their mean); pole RMS and pole percent
// [100 x 200] (entry form + 100 * pole); mean RMS per form [100]; distortion per form [100]; pole
// minimum and maximum [200]; harmonic amplitude and phase [100 x 10] (entry form + 100 * harmonic;
// form 0 the mean over the forms, the phase's the direction of the mean of their unit vectors);
// largest harmonic amplitude.
// A revolution runs from the coil's sign change at the same place in the pole cycle after its mark
// to the next one's; its poles are the sign changes between (with the count's hysteresis, the coil
// smoothed over an eighth of a half-wave). The count and the forms come from the revolutions that
// agree on the count more than half of them give (else kRotorPoleCountsDiffer); the others are
// left out. A gap of more than twice the usual one holds half-waves the hysteresis missed: the
// form is laid over them and the count is uncertain, so poles is not written. Poles and forms are
// written only once they fit their tables; a segment shorter than a frame has RMS 0; a form of
// mean RMS 0 has all its percentages 0. Returns a RotorFormCode; on a code other than kRotorOk,
// outputs already written stay as they are. kRotorOk means every output is written: where the
// count is uncertain this export returns kRotorPoleCountUncertain (every output but poles written).
KELVORA_API std::int32_t FormaRotorAccount(std::int32_t notUsed, const std::int16_t* signal,
                                           std::int32_t frames, std::int32_t coilChannel,
                                           const std::int32_t* enabled, const std::int32_t* types,
                                           std::int32_t rate, std::int32_t* poles, std::int32_t* forms,
                                           double* speed, double* poleRms, double* polePercent,
                                           double* meanRms, double* distortion, double* poleMin,
                                           double* poleMax, double* harmAmp, double* harmPhase,
                                           double* harmMax, std::int32_t markerLevel);

// The same, and the count state (kRotorCountEntries entries, written with the forms): the poles
// the form is laid over, the revolutions left out, whether the count is uncertain. An uncertain
// count returns kRotorOk here (the count state says it), poles not written.
KELVORA_API std::int32_t FormaRotorAccountCounted(
    std::int32_t notUsed, const std::int16_t* signal, std::int32_t frames, std::int32_t coilChannel,
    const std::int32_t* enabled, const std::int32_t* types, std::int32_t rate, std::int32_t* poles,
    std::int32_t* forms, double* speed, double* poleRms, double* polePercent, double* meanRms,
    double* distortion, double* poleMin, double* poleMax, double* harmAmp, double* harmPhase, double* harmMax,
    std::int32_t markerLevel, std::int32_t* countState);
