// A channel's record bands made on a worker when the interface thread
// cannot afford to make them (BandReadCost.h): the step on the interface
// thread then leaves its volume-field values pending (kVolumePending, shown
// as "…") and a worker makes the bands over a copy of the record's codes
// (the library keeps them by the codes' digest, so they serve the live
// record); once they are made, the interface is woken to compute again, now
// over bands held. One worker at a time; its copy and the making's rooms go
// when it ends.
#pragma once

#include <cstdint>

#include "compute/ChannelStep.h"

// A volume-field value that a worker is computing (never a measured value,
// nor kVolumeNoValue).
inline constexpr std::int32_t kVolumePending = -2;
bool VolumeValuePending(std::int32_t value);
bool SpreadPending(double sko);

// While one lives, the steps run on the interface thread leave the bands
// they cannot afford to a worker: the parameter bar's and the parameters
// page's reads. Elsewhere (the reports, the table, which decides for its
// whole run) a step makes them where it runs. Interface thread.
class BandsMayWait {
 public:
  BandsMayWait();
  ~BandsMayWait();
  BandsMayWait(const BandsMayWait&) = delete;
  BandsMayWait& operator=(const BandsMayWait&) = delete;
};

// Whether the interface thread's step of `in` leaves its band values to a
// worker: a BandsMayWait lives, the channel makes bands, the library does not hold them, and
// their making is estimated above the interface's budget. Starts the worker
// when none is making bands. Interface thread.
bool LeaveBandsToAWorker(const ChannelStepInputs& in);

// The channel step on the interface thread over `arrays` (the exports
// looked up there): as AccountChannelStep, but with its volume field left
// pending when LeaveBandsToAWorker says so (the other parts computed, the
// work arrays holding the spectrum as after a volume field).
ChannelStepResults AccountChannelStepHere(const ChannelStepInputs& in, const SpectrumArrays& arrays);

// What runs on the interface thread once a worker has made bands (the
// active channel's refresh; the core sets it).
void SetBandsMadeWake(void (*wake)());

// A worker is making bands now (tests, benchmarks).
bool BandsBeingMade();

// For tests: with `off`, every step makes its bands where it runs.
void KeepBandsInline(bool off);
