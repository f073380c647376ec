// The blocks of a continuous recording read from its file into SignalData,
// and the frame bookkeeping of such a file. User-interface thread.
#pragma once

#include <QString>
#include <cstdint>

#include "core/modResponsive.h"
#include "model/klvFormat.h"

namespace modfile_detail {

// Reads `frames` frames of block `firstBlock` (1-based, blocks of `frames`
// frames) at decimation `decimation` of the continuous recording in `path`,
// whose checked header and layout are given, with the file's own frame
// width `fileChannels`, into `block` (frame-major, 32 slots a frame; the
// caller's memory). The event loop turns meanwhile as `turn` says. Returns
// 0, the block reader's code (34, 35, 36), or -1 when the library is
// missing.
std::int32_t ReadBlock(const QString& path, const kelvora::klv::KlvHeader& header,
                       const kelvora::klv::Layout& layout, int fileChannels, std::int32_t frames,
                       std::int32_t firstBlock, std::int32_t decimation, std::int16_t* block,
                       EventTurn turn = EventTurn::WithoutUserInput);
// Stores frames 1..frames of a block read by ReadBlock into SignalData from
// frame at + 1 on: each channel that is on takes its codes when the file's
// header holds it, and reads 0 otherwise.
void StoreBlock(const std::int16_t* block, std::int32_t frames, const kelvora::klv::KlvHeader& header,
                const kelvora::klv::Layout& layout, std::int32_t at = 0);
// After a block read: every channel the file records is on and described
// as the file describes it (type, and with it the unit, coefficient, zero,
// input range, place, direction, sensor name, formula); a channel on in
// memory that the file does not record (a parameter channel, an import into
// a channel the recording has not) goes off; an active channel that went
// off gives way to the first channel on. True when the channel table (the
// channels on or the active one) changed.
bool DescribeChannelsAsFile(const kelvora::klv::KlvHeader& header, const kelvora::klv::Layout& layout);
// Shows a failed block read of `path` with the reader's code `rc` (-1: the
// library is missing) in a box titled `title`: the acquisition's message
// for the code when that is installed, else a message of its own.
void ShowBlockReadError(const QString& path, std::int32_t rc, const QString& title);
// The frame bookkeeping (FileHeaderSize, FileFrames, SignalDataN,
// SolidBlockCount, SolidBlockCurrent, the recorded frames of block 1,
// TimeRecord) of a continuous recording of `fileLength` bytes, from
// HeaderRecordLength, ChannelsOnCount and FreqADC.
void SetFrameBookkeeping(std::int64_t fileLength);

}  // namespace modfile_detail
