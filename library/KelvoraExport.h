// What every export of the Kelvora library shares: the export marker, the
// code scale, the signal-array layout and the result codes.
//
// Exports are flat C functions. Numbers pass by value, outputs by pointer,
// arrays as a pointer to their first element, file names as zero-terminated
// 8-bit strings. The signal array holds frames of 32 int16 codes, channel 1
// first: element (frame f, channel c), both from 1, is at (f - 1) * 32 + (c - 1).
// Per-channel tables have 32 entries, entry k for channel k + 1; only the
// value 1 in the enabled-flags table enables a channel.
#pragma once

#include <cstdint>

#if defined(KELVORA_BUILDING_LIBRARY)
#define KELVORA_API extern "C" __attribute__((visibility("default")))
#else
#define KELVORA_API extern "C"
#endif

namespace kelvora {

constexpr int kChannels = 32;                 // codes in one frame
constexpr std::int32_t kMaxFrames = 1048576;  // capacity of the signal array
constexpr double kCodeStepMv = 1.25;          // one code at gain code 0, mV

// Result codes of the acquisition and file exports (0 = success).
enum ResultCode : std::int32_t {
  kOk = 0,
  kErrDllVersion = 1,
  kErrCreateInstance = 2,
  kErrOpenDevice = 3,
  kErrModuleHandle = 4,
  kErrModuleName = 5,
  kErrNotE140 = 6,
  kErrUsbSpeed = 7,
  kErrModuleDescription = 8,
  kErrGetAdcPars = 9,
  kErrSetAdcPars = 10,
  kErrReadBuffer = 11,
  kErrRelease = 12,
  kErrThread = 13,
  kErrHistoryBuffer = 14,
  kErrChannelOnCopy = 15,
  kErrChannelVolumeCopy = 16,
  kErrRateRevA = 18,
  kErrStopBeforeRead = 19,
  kErrReadData = 20,
  kErrStopAfterRead = 21,
  kErrCancelIo = 22,
  kErrStartAdc = 23,
  kErrEnableTtlOut = 24,
  kErrTtlIn = 25,
  kErrTtlOut = 26,
  kErrHeaderBuffer = 29,
  kErrHeaderOpen = 30,
  kErrHeaderRead = 31,
  kErrHeaderWrite = 32,
  kErrDisplayBuffer = 33,
  kErrBlockBuffer = 34,
  kErrBlockOpen = 35,
  kErrBlockRead = 36,
  kErrRateOther = 49,
  kErrRateNotRun = 50,  // the module cannot run a recording at the rate asked
};

}  // namespace kelvora
