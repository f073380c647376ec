// The volume field's bands of one channel over its whole record (library-internal): made once
// per record and channel, then read over any view without being made again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BandFilter.h"

namespace kelvora::bands {

// The three bands of a record, in codes, each on a grid of its own from frame 0.
// A band is the sum of the record's rotation-locked part in it (the rotation's lines fitted over
// the whole record from two marks on, BandRotation.h, each wholly in its band) and the band
// filter's output of the rest, decimated to a rate of the band's own (a few hundred points a
// second for bands 2 and 3, a dozen for band 1) and extended beyond the record's ends there by
// linear prediction (Burg's method).
struct RecordBands {
  double rate = 0.0;
  double perFrame[kBands] = {0.0, 0.0, 0.0};  // each band's grid points a frame
  std::int64_t frames = 0;
  bool valued[kBands] = {false, false, false};
  std::vector<float> band[kBands];
  // Band b's grid point at a frame position (counted from 0), rounded down / up.
  std::int64_t PointAtOrBefore(int b, double frame) const;
  std::int64_t PointAtOrAfter(int b, double frame) const;
};

// The record bands of channel c (0..31) of `signal` (`frames` frames at `rate` Hz) with its phase
// marks; the last ones made for each channel are kept and handed back while its codes (known by a
// digest), the rate and the marks are the same. nullptr without the memory for them.
std::shared_ptr<const RecordBands> BandsOfRecord(const std::int16_t* signal, std::int32_t c,
                                                 std::int64_t frames, double rate, std::int32_t markCount,
                                                 const std::int32_t* marks);

// The fewest frames a record needs for band b (0..2) to have a value at `rate`: one cycle of the
// band's lower edge (band 1: of 1 Hz), below which it cannot be told from the band under it.
std::int64_t LeastRecordFrames(int band, double rate);

// The peak-to-peak of a band over grid points from..to (inclusive), its extremes moved to the
// top of the parabola through them and their neighbours.
double SwingOver(const std::vector<float>& y, std::int64_t from, std::int64_t to);

// Order of the linear prediction that extends the record at its ends.
constexpr int kPredictionOrder = 40;
// The least rate of the decimated rest (Hz): the bands need what lies below 212 Hz.
constexpr double kDecimatedRateFloor = 560.0;
// Rotation-locked lines are taken up to this frequency (Hz), past the top band's transition.
constexpr double kLockedTopHz = 212.0;

}  // namespace kelvora::bands
