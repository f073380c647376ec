// The record bands kept for each channel (library-internal): made once for a channel's record
// (BandRecord.h), handed back while its codes, rate and marks stay, given back with the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "BandRecord.h"

namespace kelvora::bands {

// The record bands of channel c (0..31) of `signal` (`frames` frames at `rate` Hz) with its phase
// marks. What is kept is the bands of one record: each channel's last ones, known by a digest of
// its codes (not a copy of them), with the record's length, rate and marks. A call over another
// length, rate or marks, or over changed codes of a channel, takes the record for gone and gives
// back every channel's bands before it makes its own. nullptr without the memory for them.
std::shared_ptr<const RecordBands> BandsOfRecord(const std::int16_t* signal, std::int32_t c,
                                                 std::int64_t frames, double rate, std::int32_t markCount,
                                                 const std::int32_t* marks);

// Whether the store holds channel c's bands of `signal` as BandsOfRecord would hand them back
// (a pass over the channel's codes; nothing is made or given back).
bool HoldsRecordBands(const std::int16_t* signal, std::int32_t c, std::int64_t frames, double rate,
                      std::int32_t markCount, const std::int32_t* marks);

// Bytes kept for all channels.
std::size_t KeptRecordBandBytes();

}  // namespace kelvora::bands
