// Files of the older multichannel measurement system ЗЕНТ-16 (extension zen), as the program
// imports them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A header record of 1,417 bytes whose last byte is also the first byte of the first channel
// block, then one block per channel with 8-bit samples.
//
// The whole file is checked and turned into a finished record on plain bytes; no program global
// is touched, so a refused file leaves the record in memory as it was.

namespace kelvora::zen {

constexpr int kHeaderBytes = 1417;
constexpr int kBlocksStart = 1416;    // the header's last byte starts the first block
constexpr int kBlockSamplesAt = 668;  // offset of the samples in a block
constexpr int kBlockNameWidth = 80;
constexpr int kStationWidth = 40;
constexpr int kModeWidth = 40;
constexpr int kProbeChannels = 15;  // probe table rows taken (the header holds 16)
constexpr int kProbesPerChannel = 4;
constexpr int kMarkEntries = 201;
constexpr std::int32_t kMaxFrames = 32768;  // frames of an imported record
constexpr std::int16_t kPulse = 1000;       // phase-mark pulse code (channel 32)

// Header offsets.
enum Offset : int {
  kStationLength = 16,
  kStation = 17,
  kModeLength = 57,
  kMode = 58,
  kAgregat = 260,
  kPolus = 262,
  kFreqRotorN = 264,
  kRemark0 = 272,
  kRemark2 = 280,
  kRemark24 = 284,
  kRemark7 = 286,
  kRemark10 = 288,
  kNumberRotorRecord = 292,
  kRecordDate = 296,
  kRotationFrequency = 316,
  kBlockCount = 322,
  kSamplesPerChannel = 324,
  kProbeFreq = 328,
  kMarks = 584,
  kRemark8 = 1392,
  kRemark12 = 1396,
  kRemark3 = 1400,
  kRemark1 = 1404,
  kActiveChannel = 1416,
};

// Block offsets (from the start of a block).
enum BlockOffset : int {
  kBlockChannel = 0,
  kBlockNameLength = 1,
  kBlockName = 2,
  kBlockType = 83,
  kBlockKu = 84,
  kBlockScale = 108,
};

struct Channel {
  int number = 0;    // 1..32
  std::string name;  // UTF-8, the first L characters of the stored name
  int type = 0;      // 0..16
  float ku = 0;      // 1.0 for type 1 (vibration displacement)
};

// A record made from a zen file: every value the import gives the data
// model, already derived. `error` is the reason for refusing the file
// (Russian, for the user); when it is set nothing else may be used.
struct Record {
  std::string error;

  std::string station, mode;  // UTF-8
  std::int32_t agregat = 0;
  double recordDate = 0;
  int activeChannel = 0;
  // Probe frequencies (probe 1..4, channel 1..15) as [channel - 1][probe - 1].
  std::array<std::array<float, kProbesPerChannel>, kProbeChannels> probes{};
  // The object values shown as remarks; Integer and Long values are whole,
  // the others Single.
  float remark0 = 0, remark1 = 0, remark3 = 0, remark8 = 0, remark12 = 0;
  std::int32_t remark2 = 0, remark7 = 0, remark10 = 0, remark24 = 0;

  std::vector<Channel> channels;  // in file order (a later block of a channel wins)
  bool channel32Marks = false;    // a phase-mark pulse was placed in channel 32

  std::int32_t samplesPerChannel = 0;  // n
  bool thinned = false;                // n above kMaxFrames
  std::int32_t polus = 0;
  std::int32_t numberRotorRecord = 0;
  float freqRotorN = 0;
  std::int32_t freqDesc = 0;
  std::int32_t signalDataN = 0;
  double timeRecord = 0;
  double stepDesc = 0;
  // signalDataN frames of 32 codes, channel index fastest (the layout of the
  // signal buffer); every code that no sample or pulse reached is 0.
  std::vector<std::int16_t> frames;
};

// Checks and converts the file bytes `data` (the whole file).
Record Parse(const std::uint8_t* data, std::size_t size);

// The frame (1-based) that sample j (1-based) of n lands on when n samples
// are thinned to kMaxFrames frames: 1 + (j - 1) x kMaxFrames / n rounded to
// the nearest whole number, a half to the even neighbour (exact).
std::int64_t ThinnedFrame(std::int64_t j, std::int64_t n);

// The code of sample byte b of a channel with scale s and coefficient ku:
// the byte as 128..383 (b + 256 below 128), times s / 1.25 x ku, rounded to
// the nearest whole number (a half to the even neighbour) and limited to
// the 16-bit range.
std::int16_t SampleCode(std::uint8_t b, float scale, float ku);

}  // namespace kelvora::zen
