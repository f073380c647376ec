// The numbers behind the recording setup dialog (rate dividers, slider limits, cycle and buffer
// limits, rotor-bound rates, file size, read-out texts); no widgets, no globals.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "model/modFormat.h"

namespace setuprec {

// ---- ADC rates ------------------------------------------------------------------

// The dividers of the module's 8 MHz clock, slider position 0..31.
inline constexpr int kPositions = 32;
// The lowest total rate (the largest divider) and the clock.
inline constexpr std::int32_t kMinFreqADC = 122;
inline constexpr double kAdcClockHz = 8000000.0;

// The divider at a slider position (0 outside 0..31).
std::int32_t DividerAt(int position);
// The total rate at a slider position: the clock over the divider, rounded
// to a whole number (0 outside 0..31).
std::int32_t RateAt(int position);
// The lowest slider position that can be chosen: 1 when the module allows
// 100000 Hz (position 0 is 200000 Hz), else 0.
int SliderMinimum(std::int32_t freqMaxADC);
// The position of a total rate from `minimum` on: the one whose rate it is, else the one whose
// rate lies nearest (of two as near, the lower rate).
int PositionOfRate(std::int32_t freqADC, int minimum = 0);
// The revision letter's highest total rate: "A" 100000 Hz, "B" 200000 Hz, 0 for another letter.
std::int32_t TopRateOfRevision(char revision);

// ---- Cyclic mode ----------------------------------------------------------------

// The frames that the signal buffer holds (the longest cycle and the
// largest buffer).
inline constexpr std::int32_t kBufferFrames = 1048576;

// The longest cycle the lists offer at a total rate: hours, minutes and
// seconds of Int(1048576 / rate) s, where a whole hour opens all 59 minutes
// and a whole minute all 59 seconds.
struct CycleLimits {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  std::int64_t totalSeconds = 0;  // Int(1048576 / rate)
};
CycleLimits CycleLimitsFor(std::int32_t freqADC);

// The buffer of one cycle: the smallest power of two from 512 to 1048576
// that is strictly greater than the samples it must hold; nullopt when
// 1048576 does not suffice.
std::optional<std::int32_t> BufferForSamples(std::int64_t samples);

// ---- Rotor-bound mode ------------------------------------------------------------

// The four fields of the rotor-bound tab, each a whole number above 0.
struct RotorFields {
  std::int32_t polus = 0;              // rotor poles
  std::int32_t freqSety = 0;           // mains frequency, Hz
  std::int32_t numberRotorRecord = 0;  // revolutions per record
  std::int32_t signalDataN = 0;        // frames per record
};
// What follows from them.
struct RotorData {
  double freqRotorN = 0;         // rated speed, rpm
  double revolutionSeconds = 0;  // one revolution, s
  double firstHarmonicHz = 0;    // rotation frequency, Hz
  double stepHz = 0;             // spectral step of the record, Hz
  double recordSeconds = 0;      // record duration D, s
  std::int32_t freqDescR = 0;    // per-channel rate, Hz: frames / D rounded half to even, at least 1
  std::int64_t totalRate = 0;    // channels x per-channel rate, Hz
};
// The products are formed wide, so no typed value can overflow them.
RotorData ComputeRotorData(const RotorFields& f, std::int32_t channelsOn);

// ---- Continuous mode ------------------------------------------------------------

// The bytes of a planned recording: two bytes a sample at the total rate.
std::int64_t RecordFileBytes(std::int64_t seconds, std::int32_t freqADC);
// The text under "Информация" of the continuous tab from the disk's
// capacity and free bytes, the total rate and, when the duration lists hold
// numbers, the planned duration in seconds.
QString InfoRecord2Text(double capacityBytes, double freeBytes, std::int32_t freqADC,
                        std::optional<std::int64_t> plannedSeconds);

// ---- Number texts ------------------------------------------------------------------

// Number texts by pattern and "Standard" are the program's (model/modFormat.h).
using ::FormatPattern;
using ::FormatStandard;

}  // namespace setuprec
