// Exports: recording to a data file (ReadDataToFile, StopRDTF, EndRDTF,
// CopySignalDataDllRDTF, InformationFileData, RecordFileWriteError,
// SetRecordFileRoom).
//
// The program writes the data file's header, then ReadDataToFile reads that
// header back, re-creates the file with it and starts a thread that appends
// every block the module delivers (raw 16-bit codes, frames of the enabled
// channels) and keeps a circular display buffer of the newest frames.
#pragma once

#include "KelvoraExport.h"

// Starts recording. Returns 0 or a result code.
//   fileName        existing file that begins with the header
//   headerBytes     H, header length in bytes
//   blockWords      Bw, block length in 16-bit words
//   blockCount      Bc, planned number of blocks
//   adcRateKhz      ADC rate, all channels together: above the module's
//                   limit refused with 18 (revision A, 100 kHz) or 49
//                   (200 kHz); a rate whose per-channel rate the module
//                   cannot run (as it reads its parameters back) with 50
//   channelCount    n, enabled channels: 1..32 and exactly the number of
//                   flags that are 1, else refused with 15
//   channelOn[32], channelType[32] (not used), channelVolume[32]; a null
//                   flag table gives 15, a null gain table 16
//   inputMode, syncType, syncMode, syncChannel, syncThreshold: synchronisation
//   serialNumber    out: 16 bytes
//   differential    non-zero: differential inputs
//   displayFrames   Nd, frames in the display ring
//   clearOnWrap     1: the display buffer is cleared at each wrap
KELVORA_API std::int32_t ReadDataToFile(const char* fileName, std::int32_t headerBytes,
                                        std::int32_t blockWords, std::int32_t blockCount, double adcRateKhz,
                                        std::int32_t channelCount, const std::int32_t* channelOn,
                                        const std::int32_t* channelType, const std::int32_t* channelVolume,
                                        std::int32_t inputMode, std::int32_t syncType, std::int32_t syncMode,
                                        std::int32_t syncChannel, std::int32_t syncThreshold,
                                        char* serialNumber, std::int32_t differential,
                                        std::int32_t displayFrames, std::int32_t clearOnWrap);

// Stops the recording and frees it. Returns 0, the thread's status + 27
// (28 STOP_ADC, 29 ReadData, 30 waiting for a read, 31 writing the file,
// 33 START_ADC, 34 CancelIo), or 12 when releasing the connection failed.
KELVORA_API std::int32_t StopRDTF();

// 1 when the recording thread has ended (StopRDTF has then been run), else 0.
KELVORA_API std::int32_t EndRDTF();

// Unpacks the display ring from its start into the signal array: frames
// 0..frames-1, each enabled channel (flag 1, ascending) taking the next raw
// code. Writes both wrap counters and the sweep position (frames). Returns 0.
// With a null signal array only the counters are written, at once (never
// waiting for a block the thread is putting into the ring).
KELVORA_API std::int32_t CopySignalDataDllRDTF(std::int16_t* signal, std::int32_t frames, std::int32_t* wrapA,
                                               std::int32_t* wrapB, const std::int32_t* channelOn,
                                               std::int32_t* sweepPosition);

// Bytes in the file so far: the header plus every block written.
KELVORA_API double InformationFileData();

// The system's error number (errno) of the block write that ended the last
// recording (ENOSPC: the disk is full), 0 when no write failed.
KELVORA_API std::int32_t RecordFileWriteError();

// Test aid: a recording's file takes at most `bytes` bytes from now on; a
// block write past them writes what fits and fails as on a full disk
// (ENOSPC). Negative: the disk's own room.
KELVORA_API void SetRecordFileRoom(double bytes);
