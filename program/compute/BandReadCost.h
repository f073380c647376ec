// What a read of channels' band values costs the thread that makes it,
// estimated from its inputs, never timed: the interface thread reads them
// itself only when the estimate fits its budget (kInterfaceBudgetSeconds);
// a dearer read goes to a worker, and its cells show "…" until it is there.
#pragma once

#include <cstdint>
#include <span>

// The longest the interface thread may be held by one read of band values.
inline constexpr double kInterfaceBudgetSeconds = 0.2;

// Seconds a frame of one channel costs at most: making its record bands
// (the rotation fit, the filters, the grids, bounded by the record whatever
// its marks: twice the cost of the earlier transform per band over a whole
// record, 0.56 s a channel of 2^20 frames, on the slowest core measured),
// and a channel step over bands already made (its spectrum and the reads).
inline constexpr double kMakingSecondsAFrame = 2.0 * 0.56 / 1048576.0;
inline constexpr double kStepSecondsAFrame = 0.1 / 1048576.0;

// The estimate for `made` channels whose bands are to be made and `held`
// channels whose bands the library holds, over `frames` recorded frames.
double BandReadSeconds(std::int64_t frames, std::int64_t made, std::int64_t held);

// Whether the steps of `channels` (their band values included) over the
// record and inputs as the data model holds them now fit the interface's
// budget: the channels of the displacement type count as made unless the
// library holds their bands (asked only where that decides it). Interface
// thread.
bool BandReadFitsTheInterface(std::span<const std::int32_t> channels);
