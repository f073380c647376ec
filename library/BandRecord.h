// The volume field's bands of one channel over its whole record (library-internal): the signal
// pipeline that makes them once per record and channel (BandStore.h keeps them), then read over
// any view without being made again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BandFilter.h"
#include "BandGrid.h"

namespace kelvora::bands {

// The three bands of a record, in codes, each kept on a grid of its own from frame 0.
// A band is the sum of the record's rotation-locked part in it (the rotation's lines fitted over
// the whole record from two marks on, BandRotation.h, each wholly in its band) and the band
// filter's output of the rest, decimated to a rate of the band's own (a few hundred points a
// second for band 3, about a hundred for band 2, a dozen for band 1, never more than the record's
// own rate) and extended beyond the record's ends there by linear prediction (Burg's method). It is
// kept at that rate and read on a finer grid (BandGrid.h).
struct RecordBands {
  double rate = 0.0;
  std::int64_t frames = 0;
  bool valued[kBands] = {false, false, false};
  // A band whose value rests on two components the record cannot tell apart across its edge.
  bool unresolved[kBands] = {false, false, false};
  BandGrid grid[kBands];
  // The peak-to-peak of band b over frame positions from..to (counted from 0, inclusive, not
  // necessarily whole): every frame between them, the end frames included.
  double Swing(int b, double from, double to) const {
    return grid[b].SwingBetween(from * grid[b].FinePerFrame(), to * grid[b].FinePerFrame());
  }
  // While DigestBands is on: a digest of the bits of every band's points before the grids took
  // them (a test aid: the same record gives the same bits whatever the threads); 0 otherwise.
  std::uint64_t digest = 0;
  std::size_t Bytes() const;  // what it keeps
};

// The record bands of `x` (a channel's codes over its record, `rate` Hz) with its phase marks
// (frames counted from 0). nullptr without the memory for them.
std::shared_ptr<const RecordBands> MakeRecordBands(const std::vector<double>& x, double rate,
                                                   std::int32_t markCount, const std::int32_t* marks);

// Test aid: whether the bands made from now on carry their digest.
void DigestBands(bool on);

// Gives back the rooms the making keeps from one channel to the next (the transforms' and the band
// filters' lines), those of every thread (BandRooms.h).
void ReleaseBandRoom();

// The fewest frames a record needs for band b (0..2) to have a value at `rate`: one cycle of the
// band's lower edge (band 1: of 1 Hz), below which it cannot be told from the band under it.
std::int64_t LeastRecordFrames(int band, double rate);

// Order of the linear prediction that extends the record at its ends.
constexpr int kPredictionOrder = 40;
// The least rate of the decimated rest (Hz): the bands need what lies below 212 Hz.
constexpr double kDecimatedRateFloor = 560.0;
// Rotation-locked lines are taken up to this frequency (Hz), past the top band's transition.
constexpr double kLockedTopHz = 212.0;

}  // namespace kelvora::bands
