// Exports: monitoring acquisition (StartPotok, StopPotok, CopySignalData).
//
// StartPotok opens the monitoring connection, programs the module and starts
// a thread that keeps the newest frames of the enabled channels in a sliding
// history. The program polls CopySignalData (whole history, calibrated, into
// its signal array) and ends the stream with StopPotok.
#pragma once

#include "KelvoraExport.h"

// Starts the stream. Returns 0 or a result code.
//   channelCount     number of enabled channels n: 1..32 and exactly the
//                    number of flags that are 1, else refused with 15
//   channelOn[32]    enabled flags (1 = on); null: 15
//   channelType[32]  not used
//   channelVolume[32] gain codes 0..3; null: 16
//   historyFrames    Nh, frames kept in the history, at most the signal
//                    array's 1,048,576 frames (else 14)
//   rateHz           in: per-channel rate, Hz; out: the per-channel rate the
//                    module runs at (its frame rate read back, whole hertz)
//   blockFrames      Nb, frames per read
//   inputMode, syncType, syncMode, syncChannel, syncThreshold: synchronisation
//   serialNumber     out: 16 bytes, not zero-terminated
//   differential     non-zero: differential inputs
KELVORA_API std::int32_t StartPotok(std::int32_t channelCount, const std::int32_t* channelOn,
                                    const std::int32_t* channelType, const std::int32_t* channelVolume,
                                    std::int32_t historyFrames, std::int32_t* rateHz,
                                    std::int32_t blockFrames, std::int32_t inputMode, std::int32_t syncType,
                                    std::int32_t syncMode, std::int32_t syncChannel,
                                    std::int32_t syncThreshold, char* serialNumber,
                                    std::int32_t differential);

// Stops the stream and frees it. Returns 0, or 12 when releasing the
// connection failed. `scrolled` receives the frames dropped off the history
// front since the start.
KELVORA_API std::int32_t StopPotok(std::int32_t* scrolled);

// Copies the whole history into the signal array (frame i + 1 of every
// enabled channel), each code corrected with the ADC corrections of its gain
// code and saturated to 16 bits. `fill` receives the frames streamed while
// the history was filling, `scrolled` the frames dropped since the start.
// With a null signal array only the counters are written, at once (never
// waiting for a block the thread is putting into the history). Returns 0, or,
// once the thread has ended by a failure, its status + 27 (28 STOP_ADC,
// 29 ReadData, 30 waiting for a read, 33 START_ADC, 34 CancelIo).
KELVORA_API std::int32_t CopySignalData(std::int16_t* signal, std::int32_t* fill, std::int32_t* scrolled);

// Test aid, while `hold` is not 0: a thread of the library's share crew
// (kelvora-share) that ends lives on until the stop or the next work joins
// it, so that a stop that only tells the crew to end returns with its
// threads still there.
KELVORA_API void HoldShareCrewExits(std::int32_t hold);

// Test aid: the share crew's threads that have started and not yet left
// their work loop. A stop that joins the crew returns with none.
KELVORA_API std::int32_t ShareCrewThreadsRunning();
