// Exports: rotor form (FormaRotorAccount).
//
// The rotor form comes from the EMF of a turn coil in the air gap: each pole
// induces one half-wave per revolution. The record is cut into revolutions
// ("forms") at the phase marks, every revolution into one equal segment per
// pole, and each pole's RMS EMF is compared with the mean of its revolution.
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
};
// Entries of FormaRotorAccountCounted's count state.
enum RotorCountEntry : std::int32_t {
  kRotorFormPoles = 0,       // the poles the form is laid over
  kRotorLeftOut = 1,         // revolutions left out: their count disagreed with the others'
  kRotorCountUncertain = 2,  // 1: a half-wave too weak for the count's hysteresis (poles not written)
  kRotorCountEntries = 3,
};
}  // namespace kelvora

// Arguments, in order: (1) not used; signal array; frames N; turn-coil
// channel (1..32); enabled [32]; types [32]; sampling rate per channel (Hz);
// poles (out); forms F (out); then the f64 outputs: speed per form [100]
// (rpm, entry 0 their mean), pole RMS and pole percent [100 x 200] (entry
// form + 100 * pole), mean RMS per form [100], distortion per form [100],
// pole minimum and maximum [200], harmonic amplitude and phase [100 x 10]
// (entry form + 100 * harmonic, entry 100 * harmonic = mean over forms, the
// phase's the direction of the mean of the forms' unit vectors),
// largest harmonic amplitude; marker level (code, -1 = find it).
// Each revolution runs from the EMF's sign change at the same place in the
// pole cycle after its mark to the next one's; its poles are the sign
// changes (with the pole count's hysteresis, over the coil smoothed across
// an eighth of a half-wave) in between. The count and the forms come from
// the revolutions that agree on the count more than half of them give
// (otherwise kRotorPoleCountsDiffer); the others are left out. A gap
// between changes of more than twice the revolution's usual one holds
// half-waves the hysteresis missed (a weak pole): the form is laid over the
// half-waves the gaps stand for and the count is uncertain, so poles is not
// written. Poles and forms are written only once they fit their tables. A
// segment shorter than one frame has RMS 0, and a form whose mean RMS is 0
// has all its percentages 0. On a code, outputs already written stay as
// they are.
KELVORA_API std::int32_t FormaRotorAccount(std::int32_t notUsed, const std::int16_t* signal,
                                           std::int32_t frames, std::int32_t coilChannel,
                                           const std::int32_t* enabled, const std::int32_t* types,
                                           std::int32_t rate, std::int32_t* poles, std::int32_t* forms,
                                           double* speed, double* poleRms, double* polePercent,
                                           double* meanRms, double* distortion, double* poleMin,
                                           double* poleMax, double* harmAmp, double* harmPhase,
                                           double* harmMax, std::int32_t markerLevel);

// The same with what the count rests on (count state, kRotorCountEntries
// entries, written with the forms): the poles the form is laid over, the
// revolutions left out and whether the count is uncertain.
KELVORA_API std::int32_t FormaRotorAccountCounted(
    std::int32_t notUsed, const std::int16_t* signal, std::int32_t frames, std::int32_t coilChannel,
    const std::int32_t* enabled, const std::int32_t* types, std::int32_t rate, std::int32_t* poles,
    std::int32_t* forms, double* speed, double* poleRms, double* polePercent, double* meanRms,
    double* distortion, double* poleMin, double* poleMax, double* harmAmp, double* harmPhase, double* harmMax,
    std::int32_t markerLevel, std::int32_t* countState);
