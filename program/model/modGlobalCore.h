// The core of the program's working state: plain module-level variables that
// every window, dialog, command and computation reads and writes directly.
//
// Conventions
// - Type words of the data model map to C++ as: Long = int32_t,
//   Integer = int16_t, Single = float, Double = double, Byte = uint8_t,
//   Boolean = bool (converted to -1/0 only where a file or the library needs
//   the 16-bit form), Date = double day count since 1899-12-30 (fraction =
//   time of day), String = QString.
// - Arrays are fixed with inclusive bounds (VbArray*.h); two-dimensional ones
//   vary the first index fastest, which is the layout the computation
//   library receives through data().
// - Channel-indexed arrays run 1..32.
// - Everything starts zeroed (0, empty, false); InitTables and the
//   configuration loader fill it at start-up.
// - Only the user-interface thread touches these variables.
//
// Constant tables (type names, palette, places, ...) live in modTables.h.
#pragma once

#include <QString>
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "model/SignalChangeLog.h"
#include "model/VbArray.h"
#include "model/base/PageBlock.h"

// ---------------------------------------------------------------------------
// Helper types

// Frame capacity of the signal buffer and the block length (frames) in which
// long continuous records are read from disk.
inline constexpr std::int32_t DataNGlobal = 1048576;
// Channels of a frame.
inline constexpr int kChannelCount = 32;

// The signal buffer: 32 channels x DataNGlobal frames, channel index fastest,
// so frame f is the 32 consecutive values (1..32, f) and element (ch, f) sits
// at data()[(f - 1) * 32 + (ch - 1)]. data() is element (1, 1), the pointer
// the library receives.
//
// Allocated once when the program starts (whole pages from the system, zero
// on first touch, so the 320 MiB of both buffers cost nothing until used)
// and never resized, moved or freed before exit. SignalDataN marks the valid
// part. A record read into fresh pages takes the place of the front of the
// buffer in one step (ExchangeFront): the address stays.
template <typename T>
class SignalBuffer {
 public:
  static constexpr int kChannels = kChannelCount;
  static constexpr std::int32_t kFrames = DataNGlobal;
  static constexpr std::size_t kSize = static_cast<std::size_t>(kChannels) * kFrames;

  SignalBuffer() : pages_(kSize * sizeof(T)) {}
  SignalBuffer(const SignalBuffer&) = delete;
  SignalBuffer& operator=(const SignalBuffer&) = delete;

  static constexpr bool InBounds(int ch, std::int32_t frame) {
    return ch >= 1 && ch <= kChannels && frame >= 1 && frame <= kFrames;
  }
  static constexpr std::size_t Offset(int ch, std::int32_t frame) {
    return static_cast<std::size_t>(frame - 1) * kChannels + static_cast<std::size_t>(ch - 1);
  }

  T& operator()(int ch, std::int32_t frame) {
    assert(InBounds(ch, frame));
    Sync();
    return p()[Offset(ch, frame)];
  }
  const T& operator()(int ch, std::int32_t frame) const {
    assert(InBounds(ch, frame));
    Sync();
    return p()[Offset(ch, frame)];
  }
  // Pointer to element (1, 1).
  T* data() {
    Sync();
    return p();
  }
  const T* data() const {
    Sync();
    return p();
  }
  // Pointer to element (1, frame): the 32 values of one frame.
  T* Frame(std::int32_t frame) {
    Sync();
    return p() + Offset(1, frame);
  }
  const T* Frame(std::int32_t frame) const {
    Sync();
    return p() + Offset(1, frame);
  }
  static constexpr std::size_t size() { return kSize; }

  // Puts the pages of `fresh` (at most the buffer's size) in place of the
  // buffer's first fresh.size() bytes without a copy; `fresh` is left with
  // the pages they replace (PageBlock::Exchange). The writer marks what
  // changed. False when the system refuses: nothing changed. Nothing may
  // read the buffer while it runs.
  bool ExchangeFront(PageBlock& fresh) {
    Sync();
    if (fresh.size() > pages_.size()) return false;
    return fresh.Exchange(pages_.data());
  }

  // After a record was put in place: its first `frames` frames, written
  // whole into small pages for a quick first write, are merged into large
  // pages on a kept worker for the reads that go through the record a
  // channel at a time (PageBlock::MergeIntoLargePagesAhead). Values do not
  // change.
  void MergeWrittenIntoLargePages(std::int32_t frames) {
    if (frames <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(std::min(frames, kFrames)) * kChannels * sizeof(T);
    PageBlock::MergeIntoLargePagesAhead(pages_.data(), bytes);
  }

  // What was written, for caches built on the buffer (SignalChangeLog.h).
  // Every writer calls one of the Mark procedures after writing.
  void MarkChanged(std::int32_t firstFrame, std::int32_t lastFrame) {
    Sync();
    changes_.MarkChanged(firstFrame, lastFrame);
  }
  void MarkAllChanged() {
    Sync();
    changes_.MarkAllChanged();
  }
  void MarkScrolled(std::int32_t shift, std::int32_t firstFrame, std::int32_t lastFrame) {
    Sync();
    changes_.MarkScrolled(shift, firstFrame, lastFrame);
  }
  std::uint64_t Revision() const {
    Sync();
    return changes_.Revision();
  }
  SignalChangeLog::Range ChangedSince(std::uint64_t revision) const {
    Sync();
    return changes_.ChangedSince(revision);
  }
  SignalChangeLog::Range ScrolledSince(std::uint64_t revision) const {
    Sync();
    return changes_.ScrolledSince(revision);
  }

  // A buffer derived from another one (the double copy of the codes) is
  // brought in step when it is next used, not when its source changed: an
  // open or an import that nothing reads the copy after costs no pass over
  // it. `sync` runs once, before the next access of any kind; it may use
  // the buffer itself (the request is dropped before it runs).
  void SyncBeforeNextUse(void (*sync)()) { pendingSync_ = sync; }
  void DropPendingSync() { pendingSync_ = nullptr; }
  bool SyncPending() const { return pendingSync_ != nullptr; }

 private:
  void Sync() const {
    if (pendingSync_ != nullptr) [[unlikely]] {
      void (*sync)() = pendingSync_;
      pendingSync_ = nullptr;
      sync();
    }
  }

  T* p() const { return reinterpret_cast<T*>(pages_.data()); }

  PageBlock pages_;
  SignalChangeLog changes_;
  mutable void (*pendingSync_)() = nullptr;
};

// A fixed-length text: always exactly N characters, longer texts cut to N,
// shorter ones padded with spaces (the form in which such fields are stored).
template <int N>
class FixedString {
 public:
  FixedString() : s_(N, QChar(u' ')) {}
  FixedString(const QString& s) { *this = s; }  // NOLINT(implicit)
  FixedString& operator=(const QString& s) {
    s_ = s.left(N);
    if (s_.size() < N) s_ += QString(N - s_.size(), QChar(u' '));
    return *this;
  }
  operator const QString&() const { return s_; }  // NOLINT(implicit)
  const QString& str() const { return s_; }
  // The text without its padding.
  QString Trimmed() const {
    qsizetype n = s_.size();
    while (n > 0 && (s_[n - 1] == u' ' || s_[n - 1] == QChar(0))) --n;
    return s_.left(n);
  }
  static constexpr int Length() { return N; }
  bool operator==(const FixedString& o) const { return s_ == o.s_; }

 private:
  QString s_;
};

// ---------------------------------------------------------------------------
// Signal buffer

extern SignalBuffer<std::int16_t> SignalData;  // raw ADC codes, 64 MiB
extern SignalBuffer<double> SignalDataR8;      // double copy, same layout, 256 MiB
extern std::int32_t SignalDataN;               // valid frames 0..DataNGlobal
extern std::int32_t SignalDataNRecorded;       // frames 1..SignalDataNRecorded hold recorded frames
extern std::int32_t SamplesDone;               // frames scrolled through the monitoring buffer
extern std::int32_t RecordPosition;            // frame position acquisition is writing
extern std::int32_t FreqDesc;                  // per-channel rate of the record in memory, Hz
extern std::int32_t FreqDescR;                 // per-channel rate requested for acquisition, Hz
extern double TimeRecord;                      // record duration, s
// The smoothing window (its position in the spectrum analyser's list, 0 for
// none) that has multiplied the samples of the record in memory. A record's
// samples take one window at most; another record in memory
// (RecordReplaced) has taken none.
extern std::int32_t SmoothingWindowInSamples;

// ---------------------------------------------------------------------------
// Channel table (1..32; registry key = name + channel number)

extern VbArray<std::int32_t, 1, 32> ChannelOn;      // 1 = on; any other value = off
extern VbArray<std::int32_t, 1, 32> ChannelActive;  // 1 = shown in the views
extern std::int32_t ChannelsOnCount;                // channels with ChannelOn = 1
extern VbArray<std::int32_t, 1, 32> ChannelType;    // measurement type 0..16
extern VbArray<std::int32_t, 1, 32> ChannelVolume;  // input range 0..3, gain 4^range
extern VbArray<float, 1, 32> ChannelKu;             // mV per unit (current meter: A)
extern VbArray<float, 1, 32> ChannelZero;           // zero offset, mV (current meter: B)
extern VbArray<float, 1, 32> ChannelKS;             // runout begin point, ADC code
extern VbArray<QString, 1, 32> ChannelF;            // formula in lower case, "x" = value
extern VbArray<std::int32_t, 1, 32> ChannelColor;   // R + 256 G + 65536 B, channel in low bits
extern VbArray<QString, 1, 32> ChannelPlace;
extern VbArray<QString, 1, 32> ChannelDirect;
extern VbArray<QString, 1, 32> ChannelSensorName;
extern VbArray<std::int32_t, 1, 32> ChannelY;           // zero line, px; 1000000 = not set
extern VbArray<std::int32_t, 1, 32> ChannelYm;          // vertical scale (a ScaleSteps value); -1 = not set
extern VbArray2<float, 1, 4, 1, 32> ChannelFilter;      // (k, n): 1 HP, 2 LP, 3 notch, 4 BP; Hz, -1 off
extern VbArray2<float, 1, 64, 1, 32> ChannelProbeFreq;  // (i, n): Hz, -1 = free slot
extern VbArray<std::int32_t, 1, 32> ChannelLineWidthSpectr;
extern VbArray<std::int32_t, 1, 33> ChannelZeroCode;  // mean code over the analysis window
extern std::int32_t ActiveChannel;                    // 1..32
extern std::int32_t ChannelDifferential;              // 1 = differential inputs (channels 1..16)
extern std::int32_t SetupLineChannel;

// ---------------------------------------------------------------------------
// Measurement object

extern QString Station;
extern std::int32_t Agregat;
extern QString Mode;
extern double RecordDateTime;  // Date
extern std::int32_t Polus;
extern std::int32_t FreqSety;
extern double FreqRotorN;       // rpm
extern double FreqOneGarmonic;  // Hz
extern std::int32_t NumberRotorRecord;
extern VbArray<QString, 0, 27> Remark;
extern QString InitDirOpen;

// ---------------------------------------------------------------------------
// Recording settings

extern std::int32_t ModeRec;  // 0 continuous to file, 1 cyclic, 2 bound to revolutions
extern std::int32_t FreqADC;  // total conversion rate, Hz
extern QString SolidFileName;
extern std::int32_t RecTimeHour, RecTimeMin, RecTimeSec;
extern std::int32_t RecTimeHourCycle, RecTimeMinCycle, RecTimeSecCycle;
extern std::int16_t InputMode;  // 0 off, 1 digital, 2 digital per frame, 3 analog
extern std::int16_t SynchroAdType;
extern std::int16_t SynchroAdMode;
extern std::int16_t SynchroAdChannel;
extern std::int16_t SynchroAdPorog;
extern std::int32_t BlockSizeFFTa;
extern std::int32_t BlockSizeFFTr;
extern std::int32_t BlockSizeFFT;
extern std::int32_t ClearanceBegin, ClearanceEnd;  // µm
extern std::int32_t SolidClerData;
extern bool StatusFilterBienie;

// ---------------------------------------------------------------------------
// View range and view state

extern std::int32_t ViewBegin, ViewEnd;      // 1-based inclusive frames
extern std::int32_t SelectBegin, SelectEnd;  // SelectBegin = 0: no selection
extern bool Imposition;
extern bool ViewScan;
extern std::int32_t ScanTime;  // ms
extern std::int32_t ViewStyle;
extern QString NameValScaleY;
extern std::int32_t DimensionDivider;
extern std::int32_t ScrollMultiplier;
extern VbDynArray2<std::int32_t, 1, 2> SignalColumnMinMax;  // (1..2, 1..width)
extern bool TraectoriaOtmetchick;
extern std::int16_t SpectrViewType;
extern std::int16_t SpectrumViewType;

// ---------------------------------------------------------------------------
// Current data file and its blocks

extern QString PathFileData;
extern bool DataSave;
// True when a command that replaces the record in memory (quitting, another
// file, a block step, a new measurement) must ask first: the record holds
// work that no file holds (DataSave False) and the reminder is on. An
// unchanged continuous recording is its file's (DataSave True): browsing its
// blocks asks nothing.
bool UnsavedRecordToAskAbout();
// After a window changed what the record in memory says of itself (its
// channel table, object, date, rate, probe frequencies): the record now
// differs from its file, DataSave False. A record that no file holds with
// nothing unsaved in it (the empty record of the start, a cleared one) has
// nothing to lose: it stays saved.
void MarkRecordUnsaved();
// Whether the record in memory is the empty record (of the start, a clear):
// no file holds it and nothing unsaved is in it. Its markers are those the
// engineer added for the next record; any other record's are its own.
bool EmptyRecordInMemory();
// Writes the saved flag. Every writer of DataSave in the program writes it
// here (MarkRecordUnsaved and the record's write path included), and the
// handler runs after each write, whatever the route: the main window's
// enabling of File > Save follows the flag the moment it changes.
void SetDataSave(bool saved);
// Installed by the main window (and only there); nullptr removes it.
void SetDataSaveHandler(void (*handler)());
extern std::int32_t SolidBlockCount;
extern std::int32_t SolidBlockCurrent;
extern std::int32_t SolidBlockView;
// The channels in each frame of the continuous recording's file (its own
// frame width, whatever the channels switched on in memory count now); 0
// when no such file is behind the record.
extern std::int32_t SolidFrameChannels;
extern std::int32_t FileHeaderSize;
extern bool ReportActive;

// ---------------------------------------------------------------------------
// Hand-over variables (set by a window before it opens another one)

extern QString WaitText;
extern bool WaitCancel;
extern std::int32_t ChannelFieldToEdit;  // 1 type, 2 place, 3 direction, 4 range, 5 sensor name
extern std::int32_t ObjectFieldToEdit;   // 1 station, 2 unit, 3 mode
extern QString HelpText;
extern QString ADCName;                                 // "E14" or "E502"
extern VbArray<std::uint8_t, 0, 16> ModuleSerialBytes;  // 16 ANSI characters + zero
extern std::int32_t RecordingActive;
extern VbArray2<double, 1, 32, 1, 2> DataChannelsADC;
extern std::int16_t SoundAlarmChannel;
extern std::int16_t SoundAlarmLevel;  // tenths of a volt

// ---------------------------------------------------------------------------
// Variables of several subsystems

extern bool Advice;
extern std::int32_t AdviceN;
extern bool CopyPictureActive;
extern std::int32_t ScaleSpectr;   // spectrum range 0..3
extern std::int32_t ScaleSpectrN;  // axis divisions
extern std::int32_t FreqMaxADC;
extern bool AutoRecordGo;
extern std::int32_t AutoRecordTicks;
extern std::int32_t FileVersionMajor, FileVersionMinor, FileVersionRevision;
extern QString E140SN;
extern double FileFrames;
extern std::int32_t BlockSizeRealTime;
extern float TimeRefresh;  // s
extern double FreeDiskBytes;
extern std::int32_t TrayIconFrame;

// ===========================================================================
// Procedures on the channel table and the signal buffer. None shows a message.

// Resets the measurement object and the channel table before an older-format
// file is imported.
void ClearObjectData();
// ChannelsOnCount = number of channels whose ChannelOn is exactly 1; the
// double copy then takes a channel newly on whole at its next use.
void CountChannelsOn();
// First channel of type 3 (phase marker) that is on (any non-zero); 0 if none.
std::int32_t FindOtmetchickChannel();
// Channels with ChannelOn = 1 and ChannelActive non-zero.
std::int32_t CountChannelsShown();
// When no channel is both on and shown (bitwise And of the two values),
// selects the first channel that is on; nothing when no channel is on.
void EnsureActiveChannel();
// Writes the channel number into the two low bits of each colour byte of
// ChannelColor(channel); the other bits are kept.
void EncodeChannelInColor(std::int32_t channel);
// The same on a bare colour value.
std::int32_t ColorWithChannel(std::int32_t color, std::int32_t channel);
// The channel number carried by a colour (inverse of the encoding, 0..63).
std::int32_t ChannelFromColor(std::int32_t color);
// True when channels n and n + 1 can form an orbit pair.
bool IsOrbitPair(std::int32_t n);
// How EnsureActiveChannel selects a channel. The main window installs its
// SelectActiveChannel here; until then (and in tests) the default makes the
// channel the only shown one and the ActiveChannel.
using SelectActiveChannelHandler = std::function<void(std::int32_t)>;
void SetSelectActiveChannelHandler(SelectActiveChannelHandler handler);
void SelectActiveChannelDefault(std::int32_t channel);

// SignalDataN limited to 0..DataNGlobal: the number of frames a loop over the
// buffer may touch whatever value a file or setting left in SignalDataN.
std::int32_t ValidFrameCount();

// The record's arrays always hold SignalDataN frames (a power of two for the
// transforms), but a recording need not fill them: a continuous recording
// opened or browsed block by block, or an imported record, ends with frames
// of zero codes that were never recorded. Every path that loads or records a
// record states here, after setting SignalDataN, how many of its frames were
// recorded (SignalDataN when all of them were): SignalDataNRecorded becomes
// `frames` limited to 1..ValidFrameCount(), and the view range and the
// selection are brought inside the recorded frames (a window past the last
// one moves back with its length, a selection past it is shortened or
// dropped).
void SetSignalDataNRecorded(std::int32_t frames);
// The recorded frames of the record in memory: SignalDataNRecorded while it
// was set for the current SignalDataN, else every frame (ValidFrameCount):
// a record whose length changed without a count of its own counts as
// recorded throughout.
std::int32_t RecordedFrameCount();
// While a measurement runs, the frames of its buffer measured so far:
// frames 1..`frames` (a history filling, the block of a recording to a file
// as it fills; 0 before its first block). -1 once it has ended (and outside
// one): the record's recorded frames all count. The measurement's pump sets
// it at every copy and clears it at its stop; it moves no view or selection.
void SetMeasuredFrames(std::int32_t frames);
std::int32_t MeasuredFrames();
// The record as every computation over it reads it (bands, spectra,
// statistics, marks, maxima, the reports, the rotor form): its recorded
// frames 1..RecordedFrameCount(), during a measurement no more than those
// measured so far (MeasuredFrames), and the view and the selection brought
// inside them, so that what the buffer holds after the record is never read
// as signal, context or mark. A view reaching past the last recorded frame
// ends there (one with no recorded frame stays as it is: the computations
// find no frame in it); a selection past it is shortened or, wholly past,
// dropped. The globals themselves are left as they are.
struct RecordedWindow {
  std::int32_t frames = 0;  // RecordedFrameCount(), at most MeasuredFrames() while one runs
  std::int32_t viewBegin = 0, viewEnd = 0;
  std::int32_t selectBegin = 0, selectEnd = 0;  // selectBegin 0: no selection
};
RecordedWindow RecordedWindowNow();
// After an edit that changed the rate (FreqDesc) or the length of the record
// in memory: its duration (TimeRecord, the SignalDuration a save writes)
// becomes its recorded frames over its rate. A continuous recording's
// duration is its file's, which no edit in memory changes.
void MatchRecordDuration();
