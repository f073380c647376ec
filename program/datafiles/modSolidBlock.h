// Block navigation of long continuous recordings: one view block of
// SolidBlockView file blocks (DataNGlobal frames each) loaded at a time,
// every SolidBlockView-th frame kept. User-interface thread.
#pragma once

#include <cstdint>

#include "datafiles/modFile.h"

// The last view block: SolidBlockCount / SolidBlockView taken up to the
// next whole number (at least 1).
std::int32_t LastSolidBlock();
// The smallest power of two above the number of file blocks: the
// decimation that puts the whole file into one view block.
std::int32_t WholeFileDecimation(std::int32_t blocks);

// The eight commands set the block state and load the view block; the main
// window's menu refresh enables them (RefreshToolbarMainMenuSolidBlock).
void mnuViewBlockFirst_Click();
void mnuViewBlockPrevious_Click();
void mnuViewBlockNext_Click();
void mnuViewBlockLast_Click();
void mnuViewBlockMin_Click();
void mnuViewBlockMinus_Click();
void mnuViewBlockPlus_Click();
void mnuViewBlockMax_Click();
// View > "Последний" at the end of a recording to a file, called past the
// command gate by the stop sequence (which enables the block commands after
// it). The frames the display already holds (`inMemory`) are not read again.
void ReadLastBlockOfRecording(const RecordedFramesHeld& inMemory);

// Loads view block SolidBlockCurrent with decimation SolidBlockView from the
// recording's file, under the notice "Подождите, идет чтение данных ...":
// the block group is refreshed; after a good read every channel the file
// records is on and described as the file describes it, a channel made in
// memory (a parameter channel, an import into a channel the file has not)
// is off, the decimated rate is FreqDesc and FreqDescR, and the refresh step
// runs. A failed read (the file replaced, cut or changed since the record
// was read from it included) is reported and leaves the samples as they
// were; the commands then put the block position back as it was. The
// frames SignalData holds already (`inMemory`, modFile.h) are not read
// again. True: the block was read.
bool SubReadSolidBlock(const RecordedFramesHeld& inMemory = {});
