// Files of the older portable vibration monitor ДОРВИ-8 (extension dor), as the program imports
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A header record of 557 bytes whose last byte is also the first byte of the first channel
// record, up to seven channel records of 1,885 bytes with 1,024 8-bit samples each, and a
// trailer with the station and the channels' types and coefficients.
//
// The whole file is checked and turned into a finished record on plain bytes; no program global
// is touched, so a refused file leaves the record in memory as it was.

namespace kelvora::dor {

constexpr int kHeaderBytes = 557;
constexpr int kRecordsStart = 556;  // the header's last byte starts the first record
constexpr int kRecordBytes = 1885;
constexpr int kTrailerBytes = 116;
constexpr int kChannels = 7;
constexpr int kProbesPerChannel = 3;
constexpr int kMarkEntries = 40;
constexpr std::int32_t kFrames = 1024;  // samples of a channel, frames of the record
constexpr std::int16_t kPulse = 1000;   // phase-mark pulse code (channel 32)
constexpr int kModeWidth = 56;
constexpr int kNameWidth = 40;
constexpr int kStationWidth = 35;

// Header offsets.
enum Offset : int {
  kAgregat = 2,
  kFrequencyStep = 10,
  kRemark0 = 26,
  kRemark8 = 30,
  kRemark2 = 34,
  kFreqRotorN = 46,
  kRemark10 = 50,
  kRemark12 = 54,
  kRunout = 58,
  kMode = 62,
  kProbeFreq = 142,
  kMarks = 396,
  kActiveChannel = 556,
};

// Channel record offsets.
enum RecordOffset : int {
  kRecChannel = 0,
  kRecYear = 1,
  kRecDate1 = 3,
  kRecDate2 = 5,
  kRecHour = 7,
  kRecMinute = 9,
  kRecSecond = 11,
  kRecName = 85,
  kRecSamples = 341,
  kRecDivisor = 1877,
};

// Trailer offsets.
enum TrailerOffset : int {
  kTrStation = 0,
  kTrTypes = 81,
  kTrKu = 88,
};

struct Channel {
  int number = 0;    // 1..7
  std::string name;  // UTF-8, up to the first NUL, at most 40 characters
};

// A record made from a dor file: every value the import gives the data
// model, already derived. `error` is the reason for refusing the file
// (Russian, for the user); when it is set nothing else may be used.
struct Record {
  std::string error;

  std::string station, mode;  // UTF-8
  std::int32_t agregat = 0;
  int activeChannel = 0;
  double recordDate = 0;  // of the last channel record; 0 when there is none
  bool dated = false;
  // Probe frequencies (probe 1..3, channel 1..7) as [channel - 1][probe - 1].
  std::array<std::array<float, kProbesPerChannel>, kChannels> probes{};
  // The object values shown as remarks (Single).
  float remark0 = 0, remark2 = 0, remark8 = 0, remark10 = 0, remark12 = 0, runout = 0;
  // Types (0..16) and coefficients of channels 1..7, from the trailer.
  std::array<int, kChannels> types{};
  std::array<float, kChannels> ku{};

  std::vector<Channel> channels;  // the channel records in file order
  bool channel32Marks = false;    // a phase-mark pulse was placed in channel 32

  float freqRotorN = 0;
  double freqOneGarmonic = 0;
  std::int32_t numberRotorRecord = 0;
  std::int32_t polus = 0;
  double timeRecord = 0;
  std::int32_t freqDesc = 0;
  double stepDesc = 0;
  // kFrames frames of 32 codes, channel index fastest (the layout of the
  // signal buffer); every code that no sample or pulse reached is 0.
  std::vector<std::int16_t> frames;
};

// Checks and converts the file bytes `data` (the whole file, or at least
// its header, records and trailer: what follows the trailer is not read).
Record Parse(const std::uint8_t* data, std::size_t size);

// The text up to, not including, its first NUL, looking at no more than
// the first 56 bytes (Windows-1251 in, UTF-8 out).
std::string ConvertDorText(const std::uint8_t* text, std::size_t length);

}  // namespace kelvora::dor
