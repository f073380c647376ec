// The klv data file: one header record followed by the raw int16 samples of the enabled
// channels; the byte layout of all 21 header versions, on plain bytes (no program globals).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every header version is described by one ordered list of fields; offsets
// follow from the field sizes (little-endian, packed without gaps). The
// version-20 record is the superset that older versions are read into.

namespace kelvora::klv {

constexpr int kCurrentVersion = 20;    // header format version written today
constexpr int kVersionCount = 21;      // versions 0..20 are read
constexpr int kHeaderLength = 23100;   // bytes of a version-20 header
constexpr int kPreambleLength = 5238;  // bytes of a version-0 header, read first
constexpr int kChannels = 32;
constexpr int kProbeMax = 64;  // probe frequencies per channel in memory
constexpr int kFilterMax = 4;  // filter frequencies per channel
constexpr int kMarkers = 100;
constexpr int kRemarkCount = 28;
constexpr int kRemarkFieldWidth = 1000;
constexpr std::int32_t kMaxFrames = 1048576;  // frames the signal buffer holds
constexpr const char* kSignature = "Kelvora";

// Field widths of the fixed texts (bytes, Windows-1251).
constexpr int kSignatureWidth = 10;
constexpr int kStationWidth = 50;
constexpr int kModeWidth = 50;
constexpr int kPlaceWidth = 50;
constexpr int kDirectWidth = 25;
constexpr int kFormulaWidth = 50;
constexpr int kSensorNameWidth = 25;
constexpr int kE140SNWidth = 16;
constexpr int kSolidFileNameWidth = 26;  // 25 before version 15
constexpr int kMarkerRemarkWidth = 50;

// The header in memory: every field of the current version plus the few
// fields that only older versions carry. Texts hold the stored bytes
// (Windows-1251, padded to the field width), untouched; Text()/RawText()
// decode them. Per-channel tables are indexed from 0 (channel 1 first);
// the probe table is [channel][value], value index fastest as in the file.
struct KlvHeader {
  std::string Signature;
  std::int32_t VersionMajor = 0;
  std::int32_t VersionMinor = 0;
  std::int32_t VersionRevision = 0;
  std::int32_t Polus = 0;
  std::int32_t FreqSety = 0;
  std::int32_t NumberRotorRecord = 0;
  double StepDesc = 0;
  float SignalDuration = 0;
  std::int32_t FreqDesc = 0;
  std::int32_t FreqDescR = 0;
  double FreqRotorN = 0;
  double FreqOneGarmonic = 0;
  std::string Station;
  std::int32_t Agregat = 0;
  std::string Mode;
  double RecordDateTime = 0;  // days since 1899-12-30
  std::int32_t FirstChannelActive = 0;
  std::int32_t Imposition = 0;  // -1 true, 0 false; any non-zero reads true
  std::int32_t ViewScan = 0;
  std::int32_t BlockSizeFFT = 0;
  std::int32_t BlockSizeFFTa = 0;
  std::int32_t BlockSizeFFTr = 0;
  std::array<std::int32_t, kChannels> ChannelOn{};
  std::array<std::int32_t, kChannels> ChannelActive{};
  std::array<std::int32_t, kChannels> ChannelType{};
  std::array<std::string, kChannels> ChannelPlace;
  std::array<std::string, kChannels> ChannelDirect;
  std::array<float, kChannels> ChannelKu{};
  std::array<float, kChannels> ChannelZero{};
  std::array<std::string, kChannels> ChannelF;
  std::array<float, kChannels> ChannelKS{};
  std::array<std::int32_t, kChannels> ChannelColor{};
  std::array<std::int32_t, kChannels> ChannelVolume{};
  std::array<std::string, kChannels> ChannelSensorName;
  std::array<std::int32_t, kChannels> ChannelY{};
  std::array<std::int32_t, kChannels> ChannelYm{};
  std::int32_t ChannelDifferential = 0;
  std::array<std::array<float, kProbeMax>, kChannels> ChannelProbeFreq{};
  std::array<std::array<float, kFilterMax>, kChannels> ChannelFilter{};
  std::int32_t SignalDataN = 0;
  std::int32_t InputMode = 0;
  std::int32_t SynchroAdType = 0;
  std::int32_t SynchroAdMode = 0;
  std::int32_t SynchroAdChannel = 0;
  std::int32_t SynchroAdPorog = 0;
  std::int32_t ViewStyle = 0;
  std::string E140SN;
  std::int32_t ModeRec = 0;
  std::int32_t RecTimeHour = 0;
  std::int32_t RecTimeMin = 0;
  std::int32_t RecTimeSec = 0;
  std::int32_t RecTimeHourCycle = 0;
  std::int32_t RecTimeMinCycle = 0;
  std::int32_t RecTimeSecCycle = 0;
  std::string SolidFileName;
  std::int32_t FreqADC = 0;
  std::string Remark;  // 1,000 bytes holding the 28 remark slots
  std::int32_t MarkerN = 0;
  std::array<double, kMarkers> MarkerDate{};
  std::array<std::string, kMarkers> MarkerRemark;
  std::array<std::int32_t, kMarkers> MarkerColor{};
  std::array<std::int32_t, kMarkers> MarkerOn{};
  std::array<std::int32_t, kMarkers> MarkerShift{};

  // Fields of older versions without a place in the current record.
  std::int32_t BlockSize = 0;                           // version 5: one FFT block size
  std::string RemarkFirst;                              // version 7: ignored remark field
  std::int16_t SolidRecord = 0;                         // versions 11..16: non-zero = continuous
  std::array<std::int32_t, kChannels> ChannelZeroMv{};  // versions 10..13: zero in whole mV
};

// The fields a layout can hold. Each has one fixed encoding; the tables of
// variable length (probe and filter values per channel, the width of
// SolidFileName) take their length from the layout entry.
enum class Field : std::uint8_t {
  Signature,
  VersionMajor,
  VersionMinor,
  VersionRevision,
  Polus,
  FreqSety,
  NumberRotorRecord,
  StepDesc,
  SignalDuration,
  FreqDesc,
  FreqDescR,
  FreqRotorN,
  FreqOneGarmonic,
  Station,
  Agregat,
  Mode,
  RecordDateTime,
  FirstChannelActive,
  Imposition,
  ViewScan,
  BlockSize,
  BlockSizeFFT,
  BlockSizeFFTa,
  BlockSizeFFTr,
  ChannelOn,
  ChannelActive,
  ChannelType,
  ChannelPlace,
  ChannelDirect,
  ChannelKu,
  ChannelZeroMv,
  ChannelZero,
  ChannelF,
  ChannelKS,
  ChannelColor,
  ChannelVolume,
  ChannelSensorName,
  ChannelY,
  ChannelYm,
  ChannelDifferential,
  ChannelProbeFreq,
  ChannelFilter,
  SignalDataN,
  InputMode,
  SynchroAdType,
  SynchroAdMode,
  SynchroAdChannel,
  SynchroAdPorog,
  ViewStyle,
  E140SN,
  SolidRecord,
  ModeRec,
  RecTimeHour,
  RecTimeMin,
  RecTimeSec,
  RecTimeHourCycle,
  RecTimeMinCycle,
  RecTimeSecCycle,
  SolidFileName,
  FreqADC,
  RemarkFirst,
  Remark,
  MarkerN,
  MarkerDate,
  MarkerRemark,
  MarkerColor,
  MarkerOn,
  MarkerShift,
  Count_
};

struct FieldEntry {
  Field field;
  int param = 0;  // values per channel (probe, filter) or text width (SolidFileName)
};

struct Layout {
  int version = 0;
  int length = 0;                  // header bytes
  std::vector<FieldEntry> fields;  // in file order
  std::vector<int> offsets;        // byte offset of each entry
  int probeCount = 0;              // probe values per channel
  int filterCount = 0;             // filter values per channel
  int remarkSlot = 10;             // characters per remark slot

  bool Has(Field f) const;
  int OffsetOf(Field f) const;  // -1 when absent
};

// The layout of header version v (0..20); null for any other value.
const Layout* LayoutOf(int version);
// Bytes of one layout entry.
int FieldSize(const FieldEntry& e);
const char* FieldName(Field f);

// Reads a header of the given layout from bytes (at least layout.length of
// them). Fields the layout lacks keep what `out` held.
bool ParseHeader(const std::uint8_t* data, std::size_t size, const Layout& layout, KlvHeader& out);
// The version-0 preamble: signature and version numbers only (first 22 bytes).
struct Preamble {
  std::string Signature;
  std::int32_t VersionMajor = 0;
  std::int32_t VersionMinor = 0;
  std::int32_t VersionRevision = 0;
};
bool ParsePreamble(const std::uint8_t* data, std::size_t size, Preamble& out);
// Writes a header in the given layout (layout.length bytes).
std::vector<std::uint8_t> SerializeHeader(const KlvHeader& h, const Layout& layout);

// Fixed-width texts: encode a UTF-8 text to its stored form, decode trimmed
// or as stored.
std::string Fixed(std::string_view utf8, int width);
std::string Text(std::string_view stored);     // trimmed UTF-8
std::string RawText(std::string_view stored);  // UTF-8, trailing spaces kept

// The 28 remarks of a Remark field, trimmed, for the given slot width (10
// or 32); and the field for the current slot width of 32.
std::array<std::string, kRemarkCount> UnpackRemarks(std::string_view stored, int slot);
std::string PackRemarks(const std::array<std::string, kRemarkCount>& utf8);

// The checks a header must pass before anything of it reaches the data
// model. `fileLength` is the length of the whole file. Returns an empty
// text when the header is acceptable, else the reason (Russian, for the
// user). Also gives the number of enabled channels and the effective
// recording mode (0 continuous, other values channel-major).
struct HeaderFacts {
  int channelsOn = 0;
  std::int32_t modeRec = 2;
  bool continuous = false;
  std::int64_t samplesOffset = 0;
};
std::string ValidateHeader(const KlvHeader& h, const Layout& layout, std::int64_t fileLength,
                           HeaderFacts* facts = nullptr);
// The part of ValidateHeader that looks at the header's own fields only,
// whatever follows it: what a header must pass before it is written at the
// start of a recording, whose samples come later.
std::string ValidateHeaderFields(const KlvHeader& h, const Layout& layout, HeaderFacts* facts = nullptr);

// What would change the way the samples behind `onDisk` are read if
// `next` were written over it: the header's layout version (and with it
// its length), the recording kind
// (continuous or channel-major), the channels on, the differential inputs,
// for a channel-major file its frame count and for a continuous file its
// module rate (FreqADC), which times its frames. Empty when nothing would,
// else the reason (Russian, for the user).
std::string FrameLayoutChange(const KlvHeader& onDisk, const KlvHeader& next);

// Frames of a continuous record file and the buffer length that holds its
// first block (smallest power of two above the count, at most kMaxFrames;
// a count above kMaxFrames gives kMaxFrames and the number of blocks).
struct FrameCount {
  double frames = 0;
  std::int32_t bufferFrames = 0;
  std::int32_t blocks = 0;
};
FrameCount CountFrames(std::int64_t fileLength, std::int64_t headerLength, int channelsOn);

// The frames of a loaded block that hold recorded frames of a continuous
// recording of `fileFrames` frames (a partial last frame does not count):
// the block of `frames` frames starting at file block `firstBlock` (1-based,
// blocks of `frames` frames) and keeping every `decimation`-th frame, so
// that its frame j (from 0) is frame (firstBlock - 1) x frames + j x
// decimation of the file. 0..frames.
std::int32_t RecordedBlockFrames(double fileFrames, std::int32_t frames, std::int64_t firstBlock,
                                 std::int32_t decimation);

// The header's SignalDuration of a record of `frames` frames (SignalDataN,
// a power of two) at `rate` Hz (FreqDesc) tells how many of them were
// recorded: round(duration x rate) when that is 1..frames - 1, else every
// frame (files that said nothing of it, and records recorded whole).
std::int32_t RecordedFramesOf(float duration, std::int32_t rate, std::int32_t frames);
// The first build of the program (the header's VersionRevision, written by every save) whose
// SignalDuration says how many of the record's frames were recorded; older files keep every frame.
constexpr std::int32_t kRecordedCountRevision = 674;
// Whether SignalDuration of a header tells the recorded frames: a header of
// the current version written by build kRecordedCountRevision or later.
bool StoresRecordedCount(const KlvHeader& h);
// The recorded frames of a record of `frames` frames read with header `h`:
// RecordedFramesOf its duration and rate when it stores the count, else
// every frame.
std::int32_t RecordedFramesOfHeader(const KlvHeader& h, std::int32_t frames);
// The SignalDuration to store for `recorded` of `frames` frames at `rate`
// Hz: recorded / rate when part of the record was recorded; for a whole
// record the duration it carries (`duration`) when that reads back as the
// whole record, else frames / rate.
float StoredDurationOf(std::int32_t recorded, std::int32_t rate, std::int32_t frames, double duration);
// A Single of a header as the Double it was written from: the decimal of
// fewest digits that reads back as that Single (a duration of 4.096 s is
// stored as 4.09600019..., and read as 4.096). The same Single is written
// again from it.
double DoubleOfSingle(float stored);

// The length of a continuous recording's file (`fileLength` bytes behind a
// header of `headerLength`, frames of `channelsOn` codes) against the
// duration its header stores: the seconds its whole frames last at the
// per-channel rate, and whether that falls short of the header (a copy cut
// short, a disk that filled up). Only a header that stores the recorded
// count (StoresRecordedCount) is taken at its word: no other file is short.
struct ContinuousLength {
  double heldSeconds = 0;
  float storedSeconds = 0;
  bool isShort = false;
};
ContinuousLength ContinuousLengthOf(const KlvHeader& h, int channelsOn, std::int64_t fileLength,
                                    std::int64_t headerLength);

}  // namespace kelvora::klv
