// Definitions of the global data model (declared in modGlobal.h) and the
// procedures that work on the channel table and the signal buffer.
#include "model/modGlobal.h"

#include <algorithm>
#include <utility>

#include "model/RecordWritePath.h"
#include "model/modNumberText.h"

// clang-format off
SignalBuffer<std::int16_t> SignalData;
SignalBuffer<double> SignalDataR8;
// Counts frames, not single codes: one frame holds a code for each of the kChannelCount channels.
// Take it through ValidFrameCount() where it sizes an access to the buffer.
std::int32_t SignalDataN;
// Holds good only for the SignalDataN it was set with. Write it with SetSignalDataNRecorded and
// read it with RecordedFrameCount, which detects a stale value.
std::int32_t SignalDataNRecorded;
std::int32_t SmoothingWindowInSamples;
std::int32_t SamplesDone;
std::int32_t RecordPosition;
std::int32_t FreqDesc;
std::int32_t FreqDescR;
double TimeRecord;
// Some tests here accept any nonzero value, others demand exactly 1, and EnsureActiveChannel
// combines it bitwise with ChannelActive. Storing just 0 or 1 keeps them in agreement.
VbArray<std::int32_t, 1, 32> ChannelOn;
VbArray<std::int32_t, 1, 32> ChannelActive;
std::int32_t ChannelsOnCount;
// FindOtmetchickChannel looks for 3; IsOrbitPair joins two channels of type 0 or two of type 1.
VbArray<std::int32_t, 1, 32> ChannelType;
VbArray<std::int32_t, 1, 32> ChannelVolume;
VbArray<float, 1, 32> ChannelKu;
VbArray<float, 1, 32> ChannelZero;
VbArray<float, 1, 32> ChannelKS;
VbArray<QString, 1, 32> ChannelF;
// The two low bits of each colour byte carry the channel number. After assigning a new colour call
// EncodeChannelInColor, or ChannelFromColor will name a wrong channel.
VbArray<std::int32_t, 1, 32> ChannelColor;
VbArray<QString, 1, 32> ChannelPlace;
VbArray<QString, 1, 32> ChannelDirect;
VbArray<QString, 1, 32> ChannelSensorName;
VbArray<std::int32_t, 1, 32> ChannelY;
VbArray<std::int32_t, 1, 32> ChannelYm;
// Indexed by item first, then channel. ClearObjectData resets this table and the next to -1, not
// to 0.
VbArray2<float, 1, 4, 1, 32> ChannelFilter;
VbArray2<float, 1, 64, 1, 32> ChannelProbeFreq;
VbArray<std::int32_t, 1, 32> ChannelLineWidthSpectr;
VbArray<std::int32_t, 1, 33> ChannelZeroCode;
// A 1-based channel number, 0 after ClearObjectData. SelectActiveChannelDefault writes it together
// with the flags in ChannelActive, and the two must stay in step.
std::int32_t ActiveChannel;
std::int32_t ChannelDifferential;
std::int32_t SetupLineChannel;
QString Station;
std::int32_t Agregat;
QString Mode;
double RecordDateTime;
std::int32_t Polus;
std::int32_t FreqSety;
double FreqRotorN;
double FreqOneGarmonic;
std::int32_t NumberRotorRecord;
VbArray<QString, 0, 27> Remark;
QString InitDirOpen;
std::int32_t ModeRec;
std::int32_t FreqADC;
QString SolidFileName;
std::int32_t RecTimeHour, RecTimeMin, RecTimeSec;
std::int32_t RecTimeHourCycle, RecTimeMinCycle, RecTimeSecCycle;
std::int16_t InputMode;
std::int16_t SynchroAdType;
std::int16_t SynchroAdMode;
std::int16_t SynchroAdChannel;
std::int16_t SynchroAdPorog;
std::int32_t BlockSizeFFTa;
std::int32_t BlockSizeFFTr;
std::int32_t BlockSizeFFT;
std::int32_t ClearanceBegin, ClearanceEnd;
std::int32_t SolidClerData;
bool StatusFilterBienie;
// Frame numbers from 1, both ends included.
std::int32_t ViewBegin, ViewEnd;
// Frame numbers from 1, both ends included; 0 and 0 stand for no selection.
std::int32_t SelectBegin, SelectEnd;
bool Imposition;
bool ViewScan;
std::int32_t ScanTime;
std::int32_t ViewStyle;
QString NameValScaleY;
std::int32_t DimensionDivider;
std::int32_t ScrollMultiplier;
VbDynArray2<std::int32_t, 1, 2> SignalColumnMinMax;
bool TraectoriaOtmetchick;
std::int16_t SpectrViewType;
std::int16_t SpectrumViewType;
QString PathFileData;
// Change it through SetDataSave, since a direct write does not reach the handler.
bool DataSave;
std::int32_t SolidBlockCount;
std::int32_t SolidBlockCurrent;
std::int32_t SolidFrameChannels;
std::int32_t SolidBlockView;
std::int32_t FileHeaderSize;
bool ReportActive;
bool ViewSignalLoaded;
bool ViewSpectrLoaded;
bool ViewSpectrumLoaded;
bool ViewTraectoriaLoaded;
bool StartLoaded;
bool WaitLoaded;
bool ServiceLinekaLoaded;
bool WarningLoaded;
bool ViewFormaRotorLoaded;
bool ViewFormaRotorDiagramLoaded;
bool ViewFormaRotorSpectrLoaded;
bool ViewConsoleLoaded;
bool ViewColorPropertyLoaded;
bool ViewFilesLoaded;
bool ViewFilePropertyLoaded;
bool SetupProbeLoaded;
bool SetupFilterLoaded;
bool PlayerSoundLoaded;
bool ViewInfoADCLoaded;
bool StatusFileRecordLoaded;
bool ViewMarkerLoaded;
bool ViewParametersLoaded;
bool SetupChannelsLoaded;
bool SetupObjectLoaded;
bool SetupRecLoaded;
bool SetupSpectrumAnalyserLoaded;
bool SetupOtmetchickLoaded;
bool ConfigLoaded;
bool SetupParametersLoaded;
bool ViewTableLoaded;
bool PluginVodovodLoaded;
bool PluginAFLoaded;
bool ServiceSoundAlarmLoaded;
QString WaitText;
bool WaitCancel;
std::int32_t ChannelFieldToEdit;
std::int32_t ObjectFieldToEdit;
QString HelpText;
QString ADCName;
VbArray<std::uint8_t, 0, 16> ModuleSerialBytes;
std::int32_t RecordingActive;
VbArray2<double, 1, 32, 1, 2> DataChannelsADC;
std::int16_t SoundAlarmChannel;
std::int16_t SoundAlarmLevel;
VbArray<QString, 0, 32> ParameterDimension;
VbArray<std::int32_t, 0, 32> ParameterDivider;
bool Advice;
std::int32_t AdviceN;
bool CopyPictureActive;
std::int32_t ScaleSpectr;
std::int32_t ScaleSpectrN;
std::int32_t FreqDescWaveN;
std::int32_t FreqMaxADC;
bool AutoRecordGo;
std::int32_t AutoRecordTicks;
std::int32_t FileVersionMajor, FileVersionMinor, FileVersionRevision;
QString E140SN;
double FileFrames;
// A stored result of AccountBlockSizeRealTime that does not follow its inputs by itself:
// TimeRefresh 0.5 and FreqDescR 1000 give 500, hence 256. Recompute it when either changes.
std::int32_t BlockSizeRealTime;
float TimeRefresh;
double FreeDiskBytes;
QString ReportPath;
VbArray<QString, 0, 100> ReportFiles;
std::int32_t ReportFilesN;
VbArray<QString, 0, 31> ReportChannels;
std::int32_t ReportChannelsN;
std::int32_t ReportChannelIndex;
VbArray2<QString, 0, 31, 0, 10> ReportParameters;
bool ReportNext;
bool ReportPrevious;
QString SensorName, SensorRem;
std::int32_t RazbrosIOP;
QString SensorVibroName, SensorVibroRem;
std::int32_t RazbrosVibroIOP;
VbArray<std::int32_t, 1, 32> ChannelLineWidthSignal;
VbArray<QString, 1, 32> ChannelValueText;
VbArray<std::int32_t, 1, 32> ChannelDisconnect;
std::int32_t TrayIconFrame;
std::int32_t OtmetchickAuto;
std::int32_t OtmetchickLevel;
std::int32_t OtmetchickDirect;
std::int32_t OtmetchickDrebezg;
std::int32_t OtmetchickNoise;
std::int32_t OtmetchickCount;
VbArray<std::int32_t, 0, 10000> OtmetchickPos;
VbArray<double, 0, 10000> OtmetchickRpm;
double OtmetchickRpmFirst, OtmetchickRpmLast;
std::int32_t OtmetchickPercentFirst, OtmetchickPercentLast;
std::int32_t NumberRotor;
QString RotationText;
double StepDesc;
std::int32_t SpectrLinesN;
VbArray<double, 0, 1048575> WorkRe;
VbArray<double, 0, 1048575> WorkIm;
VbArray<double, 0, 1048575> SpectrRe;
VbArray<double, 0, 1048575> SpectrIm;
VbArray<double, 1, 524288> SpectrAmp;
std::int32_t SpectrMax;
VbArray2<float, 1, 64, 1, 32> ProbeFreqFound;
VbArray<float, 0, 64> ProbeAmp;
VbArray<std::int32_t, 0, 64> ProbePhase;
std::int32_t ProbeSelectCol;
VbArray<std::int32_t, 1, 32> ChannelMax;
VbArray<float, 1, 32> ChannelMean;
VbArray<std::int32_t, 1, 32> ChannelLast;
VbArray<std::int32_t, 0, 3> VolumeFieldMax;
VbArray<std::int32_t, 0, 3> VolumeFieldMean;
double VolumeFieldSko;
VbArray<double, 0, 1001> ParameterValueList;
std::int32_t ImpulseOn, ImpulseOff;
VbArray<std::int32_t, 1, 32> VertuschkaImpulse;
VbArray<float, 1, 32> VertuschkaRpm;
VbArray<float, 1, 32> VertuschkaSpeed;
std::int32_t FormaRotorCount;
std::int32_t FormaRotorPoles, FormaRotorLeftOut;
bool FormaRotorCountUncertain;
VbArray<double, 0, 99> FormaRotorSpeed;
VbArray2<double, 0, 99, 0, 199> FormaRotorPoleRms;
VbArray<double, 0, 99> FormaRotorPoleRmsMean;
VbArray2<double, 0, 99, 0, 199> FormaRotorPercent;
VbArray<double, 0, 99> FormaRotorDistortion;
VbArray<double, 0, 199> FormaRotorPoleMin;
VbArray<double, 0, 199> FormaRotorPoleMax;
VbArray2<double, 0, 99, 0, 9> FormaRotorHarmAmp;
VbArray2<double, 0, 99, 0, 9> FormaRotorHarmPhase;
double FormaRotorHarmMax;
std::int32_t Dopusk1, Dopusk2;
std::int32_t SpicaN, SpicaP, SpicaD, SpicaV;
std::int32_t MarkerN;
VbArray<double, 1, 100> MarkerDate;
VbArray<FixedString<kMarkerRemarkLength>, 1, 100> MarkerRemark;
VbArray<std::int32_t, 1, 100> MarkerColor;
VbArray<std::int32_t, 1, 100> MarkerOn;
VbArray<std::int32_t, 1, 100> MarkerShift;
bool VisibleChannels;
bool AutoY0;
bool StatusFilterConst;
bool AccountOffset;
bool SignalParameterMax;
bool ReminderConvertFile;
bool ReminderFileSave;
bool ReminderDetectADC;
bool SaveProbe;
bool SaveFilter;
bool ColorType;
bool FileLastLoad;
bool ViewRealTime;
bool RecordAuto;
bool ReminderOverload;
bool ReminderClearenceMin;
bool ReminderClearenceMax;
bool ReminderChannelConnect;
std::int32_t FreqDescGoodBienie, FreqDescGoodVibro, FreqDescGoodVitok;
std::int32_t ColorBackKitSel;
std::int32_t ColorLineOtmetchick;
std::int32_t ColorLinePorogOtmetchick;
std::int32_t ColorLineCenterSignal;
std::int32_t ColorBeginPoint;
std::int32_t ColorLineY0Signal;
std::int32_t ColorGrid;
std::int32_t ColorLineSynchro;
std::int32_t ColorCarsetSpectrum;
std::int32_t ColorText;
std::int32_t ColorLinesGarmonic;
std::int32_t ColorLinesProbeFreq;
std::int32_t ColorCursorRecordPosition;
std::int32_t ColorLevelAlarmSound;
VbArray<std::int32_t, 0, 16> ColorTypeKit;
float SignalValueMax, SignalValueMin;
double SignalValueMean, SignalValueRms;
VbArray<std::int32_t, 1, 32> RemarkCount;
VbArray2<std::int32_t, 1, 32, 0, 100> RemarkKind;
VbArray3<std::int32_t, 1, 2, 1, 32, 0, 100> RemarkSample;
VbArray3<std::int32_t, 1, 2, 1, 32, 0, 100> RemarkOffset;
std::int32_t MouseX, MouseY;
VbArray<double, 1, 524288> SpectrSaveBuffer;
// clang-format on

namespace {

SelectActiveChannelHandler& ActiveChannelHandler() {
  // A local static is built on first use, so a handler can be installed even while globals of
  // other source files are still being initialised.
  static SelectActiveChannelHandler handler;
  return handler;
}

}  // namespace

// A negative count becomes 0 and one above the limit becomes DataNGlobal, so callers need no check
// of their own.
std::int32_t ValidFrameCount() { return std::clamp<std::int32_t>(SignalDataN, 0, DataNGlobal); }

namespace {
// The SignalDataN that SignalDataNRecorded was set for.
std::int32_t RecordedCountFor = -1;

// Brings a selection inside frames 1..last: one past the last frame is
// dropped, one reaching past it shortened.
void SelectionInside(std::int32_t& begin, std::int32_t& end, std::int32_t last) {
  // With last = 100, a selection 120..150 becomes 0..0 and 80..150 becomes 80..100. An empty
  // selection, 0..0, passes through unchanged.
  if (begin > last) {
    begin = 0;
    end = 0;
  } else if (begin > 0 && end > last) {
    end = last;
  }
}

// A view reaching past frame `last` ends there, moved back with its length.
void ViewBackWithItsLength(std::int32_t& begin, std::int32_t& end, std::int32_t last) {
  // The min makes the length 0 when begin lies after end. With last = 100, a view 80..120 has
  // length 40 and becomes 60..100, while 50..250 would start below 1 and becomes 1..100.
  const std::int32_t length = end - std::min(begin, end);
  end = last;
  begin = std::max(1, last - length);
}
}  // namespace

void SetSignalDataNRecorded(std::int32_t frames) {
  const std::int32_t n = ValidFrameCount();
  // The lower bound is min(1, n) because std::clamp needs its bounds in order: with an empty
  // buffer both are 0. Otherwise a count of 0 is raised to 1.
  SignalDataNRecorded = std::clamp(frames, std::min(1, n), n);
  // Keeps the raw SignalDataN, not the clamped n, because RecordedFrameCount compares it with the
  // raw value.
  RecordedCountFor = SignalDataN;
  const std::int32_t last = SignalDataNRecorded;
  if (last < 1) return;
  // The view is moved and keeps its length where it can, while the selection is cut, since moving
  // it would select other frames.
  if (ViewEnd > last) ViewBackWithItsLength(ViewBegin, ViewEnd, last);
  SelectionInside(SelectBegin, SelectEnd, last);
}

std::int32_t RecordedFrameCount() {
  const std::int32_t n = ValidFrameCount();
  // Falls back to the full count when SignalDataN has changed since the recorded count was set, or
  // when none was set. A new record with the same SignalDataN is not noticed, so its loader has to
  // call SetSignalDataNRecorded again.
  if (RecordedCountFor != SignalDataN || SignalDataNRecorded < 1 || SignalDataNRecorded > n) return n;
  return SignalDataNRecorded;
}

namespace {
// -1 means that no measurement limits the frames; 0 means that one is running and has delivered
// nothing yet.
std::int32_t g_measuredFrames = -1;
}

// Any negative count is stored as -1.
void SetMeasuredFrames(std::int32_t frames) { g_measuredFrames = std::max(frames, -1); }

std::int32_t MeasuredFrames() { return g_measuredFrames; }

// Works on a copy and leaves the global view and selection alone, unlike SetSignalDataNRecorded.
// With 1000 frames recorded and 300 measured, a view 201..400 is returned as 201..300, and
// 401..500 stays as it is.
RecordedWindow RecordedWindowNow() {
  RecordedWindow w{RecordedFrameCount(), ViewBegin, ViewEnd, SelectBegin, SelectEnd};
  // A measurement's buffer past the frames measured so far holds no signal
  // of it yet (a seed, an earlier lap, zeros).
  if (g_measuredFrames >= 0) w.frames = std::min(w.frames, g_measuredFrames);
  const std::int32_t last = w.frames;
  if (last < 1) {
    // Nothing measured yet: no frame to read, whatever the view says.
    if (g_measuredFrames >= 0) w.viewBegin = w.viewEnd = w.selectBegin = w.selectEnd = 0;
    return w;
  }
  // The part of the view inside the record; a view with no frame of it
  // stays as it is, read as no frame.
  if (w.viewEnd > last && w.viewBegin <= last) w.viewEnd = last;
  SelectionInside(w.selectBegin, w.selectEnd, last);
  return w;
}

void MatchRecordDuration() {
  // In mode 0 TimeRecord keeps the value it was given elsewhere.
  if (ModeRec == 0) return;
  // The cast comes before the division, otherwise 1500 frames at 1000 would give 1 instead of 1.5.
  // A zero or negative FreqDesc gives 0.
  TimeRecord = FreqDesc > 0 ? static_cast<double>(RecordedFrameCount()) / FreqDesc : 0.0;
}

// Resets the description of the object and the channel table, then zeroes the samples.
// SignalDataN, the view and the selection are left as they are, so the record keeps its length and
// holds silence.
void ClearObjectData() {
  Polus = 0;
  NumberRotorRecord = 0;
  StepDesc = 0;
  TimeRecord = 0;
  Agregat = 0;
  ActiveChannel = 0;
  Station.clear();
  Mode.clear();
  RecordDateTime = CurrentDateTime();
  Imposition = false;
  for (QString& r : Remark) r = QStringLiteral("0");

  for (int n = 1; n <= kChannelCount; ++n) {
    ChannelOn(n) = 0;
    ChannelActive(n) = 0;
    ChannelType(n) = 0;
    ChannelKu(n) = 0;
    ChannelColor(n) = 0;
    ChannelPlace(n).clear();
    ChannelDirect(n).clear();
    // Must follow the reset of ChannelColor, which wiped the number: for channel 5 the colour 0
    // becomes 0x000101.
    EncodeChannelInColor(n);
    for (int i = 1; i <= 64; ++i) ChannelProbeFreq(i, n) = -1;
    for (int k = 1; k <= 4; ++k) ChannelFilter(k, n) = -1;
  }
  // Every channel's codes 1..SignalDataN become 0: whole frames, so one
  // contiguous clear of the valid part.
  const std::size_t count = static_cast<std::size_t>(ValidFrameCount()) * kChannelCount;
  std::fill_n(SignalData.data(), count, std::int16_t{0});
  // The fill wrote through the raw pointer, so the buffer has to be told of the change explicitly.
  SignalData.MarkAllChanged();
}

// The lowest-numbered match wins. Channels start at 1, so 0 can stand for none.
std::int32_t FindOtmetchickChannel() {
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelType(n) == 3 && ChannelOn(n) != 0) return n;
  return 0;
}

std::int32_t CountChannelsShown() {
  std::int32_t count = 0;
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelOn(n) == 1 && ChannelActive(n) != 0) ++count;
  return count;
}

// Replaces the earlier handler; an empty one brings back SelectActiveChannelDefault.
void SetSelectActiveChannelHandler(SelectActiveChannelHandler handler) {
  ActiveChannelHandler() = std::move(handler);
}

void SelectActiveChannelDefault(std::int32_t channel) {
  if (channel < 1 || channel > kChannelCount) return;
  // Clearing all the flags first leaves exactly one set. Whether the channel is on is not checked
  // here.
  ChannelActive.fill(0);
  ChannelActive(channel) = 1;
  ActiveChannel = channel;
}

// Keeps the present choice while some channel is both on and active, otherwise picks the first one
// that is on. With none on nothing changes, so ActiveChannel may still name a channel that is off.
void EnsureActiveChannel() {
  for (int n = 1; n <= kChannelCount; ++n)
    if ((ChannelOn(n) & ChannelActive(n)) != 0) return;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelOn(n) != 0) {
      // The default does not run in addition to a handler, so the handler has to mark the channel
      // itself; it may call SelectActiveChannelDefault for that.
      if (ActiveChannelHandler())
        ActiveChannelHandler()(n);
      else
        SelectActiveChannelDefault(n);
      return;
    }
  }
}

std::int32_t ColorWithChannel(std::int32_t color, std::int32_t channel) {
  // Bits 0-1 of the channel number go to bits 0-1 (red), bits 2-3 to bits 8-9
  // (green), bits 4-5 to bits 16-17 (blue). Each colour byte changes by at
  // most 3, invisible on screen, and a pixel of a trace names its channel.
  constexpr std::uint32_t kMask = 0x030303u;
  const std::uint32_t n = static_cast<std::uint32_t>(channel) & 0x3Fu;
  // Channel 27 is binary 011011: its pairs 3, 2 and 1 land in red, green and blue as 0x010203.
  // White, 0xFFFFFF, thus becomes 0xFDFEFF.
  const std::uint32_t bits = (n & 0x03u) | ((n & 0x0Cu) << 6) | ((n & 0x30u) << 12);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(color) & ~kMask) | bits);
}

std::int32_t ChannelFromColor(std::int32_t color) {
  const std::uint32_t c = static_cast<std::uint32_t>(color);
  // Undoes the shifts of ColorWithChannel: 0xFDFEFF gives 3 + 8 + 16 = 27. A colour that was never
  // encoded also yields some number from 0 to 63 (pure white gives 63), so check the range before
  // using it as an index.
  return static_cast<std::int32_t>((c & 0x03u) | ((c >> 6) & 0x0Cu) | ((c >> 12) & 0x30u));
}

void EncodeChannelInColor(std::int32_t channel) {
  if (channel < 1 || channel > kChannelCount) return;
  // Encoding twice does no harm, because the old number bits are cleared before the new ones are
  // set.
  ChannelColor(channel) = ColorWithChannel(ChannelColor(channel), channel);
}

bool IsOrbitPair(std::int32_t n) {
  // The limit is the last channel that can be the second of a pair, so n stops one short of it and
  // n + 1 stays inside the tables.
  const std::int32_t limit = ChannelDifferential == 1 ? 16 : 32;
  if (n < 1 || n >= limit) return false;
  const int m = n + 1;
  // Only the second channel is tested for being on; the state of n is left to the caller.
  if (ChannelOn(m) != 1) return false;
  const bool sameType =
      (ChannelType(n) == 0 && ChannelType(m) == 0) || (ChannelType(n) == 1 && ChannelType(m) == 1);
  if (!sameType) return false;
  // Same place but different direction: two sensors looking at one spot from two sides.
  return ChannelPlace(n) == ChannelPlace(m) && ChannelDirect(n) != ChannelDirect(m);
}

bool UnsavedRecordToAskAbout() { return !DataSave && ReminderFileSave; }

namespace {
void (*gDataSaveHandler)() = nullptr;
}  // namespace

void SetDataSave(bool saved) {
  // Stored before the call, so a handler that reads DataSave sees the new value. The handler also
  // runs when the value has not changed.
  DataSave = saved;
  if (gDataSaveHandler != nullptr) gDataSaveHandler();
}

// A null pointer switches the notification off.
void SetDataSaveHandler(void (*handler)()) { gDataSaveHandler = handler; }

void MarkRecordUnsaved() {
  // Without a file path the flag stays as it is, so an empty record does not turn into an unsaved
  // one.
  if (!PathFileData.isEmpty()) SetDataSave(false);
}

// Both conditions are needed: an empty path with DataSave false means there is data that has no
// file yet.
bool EmptyRecordInMemory() { return PathFileData.isEmpty() && DataSave; }
