// The channel step: one channel's spectrum, band values and first-harmonic
// and probe values over the analysis window, from inputs taken as a value
// to results returned as one, and the one writer of those results into the
// data model (CopyChannelStepToModel). Design: docs/design/compute.md.
#pragma once

#include <cstdint>
#include <memory>

#include "ChannelStatistics.h"
#include "SpectrumMarkWindow.h"
#include "VolumeField.h"
#include "model/ComputedAhead.h"
#include "model/modGlobal.h"

// An amplitude of ProbeAmp that was not measured (ProbeValueMeasured,
// modAccount.h).
inline constexpr float kProbeNoValue = -1.0f;

// The five arrays a spectrum is computed in (the library's work arrays, its
// copies of the first lines and the amplitudes), as the data model declares
// them.
struct SpectrumArrays {
  double* workRe = nullptr;
  double* workIm = nullptr;
  double* spectrRe = nullptr;
  double* spectrIm = nullptr;
  double* spectrAmp = nullptr;  // line 1 first
  bool operator==(const SpectrumArrays&) const = default;
};

// The data model's own arrays (WorkRe .. SpectrAmp).
SpectrumArrays DataModelSpectrum();

// The elements of each data-model spectrum array a step over the record in
// memory writes, when more than were made writable before (else 0).
std::int64_t SpectrumPagesWanted();
// Makes that many elements of each array writable without writing them;
// any thread, also while another computes into the arrays.
void MakeSpectrumPagesWritable(std::int64_t elements);
// Notes that MakeSpectrumPagesWritable(elements) ran (interface thread).
void SpectrumPagesMadeWritable(std::int64_t elements);
// The elements of each array a step over the whole of a record of `frames`
// frames writes (for MakeSpectrumPagesWritable ahead of that record's open).
std::int64_t SpectrumPagesOfWholeRecord(std::int32_t frames);

// A set of spectrum arrays of a caller's own, the size of the data model's
// (pages of zeros until written).
class SpectrumBuffers {
 public:
  SpectrumBuffers();
  ~SpectrumBuffers();
  SpectrumBuffers(const SpectrumBuffers&) = delete;
  SpectrumBuffers& operator=(const SpectrumBuffers&) = delete;
  SpectrumArrays Arrays();
  // Exchanges these arrays with the data model's (WorkRe .. SpectrAmp),
  // pages and all: no element is copied, and Arrays() then gives the pages
  // the data model had.
  void ExchangeWithDataModel();

 private:
  struct Arrays_;
  std::unique_ptr<Arrays_> a_;
};

// What a step reads besides the record's codes.
struct ChannelStepInputs {
  std::int32_t channel = 0;
  // The parts to run. spectrum: AccountSpectrFull, computing the lines when
  // takeSpectrum holds (else only the zero code, the step and the count);
  // volumeField and probes: from the spectrum the arrays hold after it (or,
  // without the spectrum part, as they stand: the spectrum described by
  // stepDesc, lines and spectrumTaken).
  bool spectrum = true, takeSpectrum = true, volumeField = true, probes = true;
  // The view and the selection the computations get (the selection as
  // AnalysisSelection gives it).
  std::int32_t viewBegin = 0, viewEnd = 0, selectBegin = 0, selectEnd = 0;
  std::int32_t frames = 0;  // the record's recorded frames (RecordedFrameCount)
  std::int32_t blockSizeFFT = 0, freqDesc = 0;
  double freqRotorN = 0.0, freqOneGarmonic = 0.0;
  bool removeMean = false;
  // The spectrum as the data model describes it before the step (with the
  // whole revolutions it was laid over: -1 not over marks, 0 not one of
  // them within the block).
  double stepDesc = 0.0;
  std::int32_t lines = 0;
  bool spectrumTaken = false;
  std::int32_t spectrumRevolutions = -1;
  std::int32_t spectrMax = 0;
  decltype(ChannelZeroCode) zeroCode{};
  decltype(ChannelType) type{};
  decltype(ChannelKu) ku{};
  decltype(ChannelVolume) gain{};
  decltype(ChannelProbeFreq) probeFreq{};
  decltype(ProbeFreqFound) probeFreqFound{};
  std::int32_t markCount = 0;
  decltype(OtmetchickPos) marks{};
  const std::int16_t* codes = nullptr;  // the record's codes, unchanged while the step runs
};

// The inputs as the data model holds them now, every part asked for.
ChannelStepInputs ChannelStepInputsOf(std::int32_t channel);
// Whether two sets of inputs are the same, field by field and bit for bit
// (the same record's codes, the same values): a step over either computes
// the same results. A field added to ChannelStepInputs is compared here.
bool SameChannelStepInputs(const ChannelStepInputs& a, const ChannelStepInputs& b);
// The same as a key's comparison of work done ahead (model/ComputedAhead.h).
struct SameChannelStep {
  bool operator()(const ChannelStepInputs& a, const ChannelStepInputs& b) const {
    return SameChannelStepInputs(a, b);
  }
};

// What a step computed. Each part that ran gives every one of its values:
// an entry the library does not write for the channel (a band of a channel
// type without bands, the list of a type without revolutions, any value of
// a window with no frames) is "no value" (kVolumeNoValue, kProbeNoValue, an
// empty list), never what an earlier computation left.
struct ChannelStepResults {
  std::int32_t channel = 0;
  bool spectrumRan = false, volumeFieldRan = false, probesRan = false;
  // The spectrum: where it lies, the channel's zero code, the line step and
  // count (as they were when the library laid no lines out), whether lines
  // were computed, the whole revolutions it was laid over (its rotation
  // line; -1 not over marks), the largest amplitude, and how many elements
  // of the four n-arrays the step may have written (the amplitudes half of
  // that).
  SpectrumArrays arrays;
  std::int32_t zeroCode = 0;
  double stepDesc = 0.0;
  std::int32_t lines = 0;
  bool spectrumTaken = false;
  std::int32_t spectrumRevolutions = -1;
  std::int32_t spectrMax = 0;
  std::int64_t written = 0;
  // The volume field.
  decltype(VolumeFieldMax) fieldMax{};
  decltype(VolumeFieldMean) fieldMean{};
  double sko = 0.0;
  decltype(ParameterValueList) valueList{};
  // The first harmonic (entry 0) and the probes; the frequencies found of
  // every channel (the channel's row written).
  decltype(ProbeAmp) probeAmp{};
  decltype(ProbePhase) probePhase{};
  decltype(ProbeFreqFound) probeFreqFound{};
  // The channel's gain code the amplitudes were divided by, and the rate
  // the record was sampled at (Hz).
  std::int32_t gain = 0;
  std::int32_t rate = 0;
  // The frames the bands read (the view, or the selection's part in it)
  // and the record's recorded frames, their context.
  std::int64_t viewFrames = 0, recordFrames = 0;
};

// The library's exports of the parts a step runs, looked up through
// modLibrary in the order of their calls. The lookup belongs to the thread
// that owns the library's table (the program's main thread); a missing
// export is null.
struct ChannelStepExports {
  decltype(&::AccountSpectrFull) spectrum = nullptr;
  decltype(&::AccountVolumeField) volumeField = nullptr;
  decltype(&::AccountProbe) probes = nullptr;
};
ChannelStepExports ChannelStepExportsFor(const ChannelStepInputs& in);

// Runs the parts asked for over the arrays given, with the exports given
// (any thread). A part whose export is missing leaves its values "no value"
// (the spectrum: as the inputs described it).
ChannelStepResults AccountChannelStep(const ChannelStepInputs& in, const ChannelStepExports& library,
                                      const SpectrumArrays& arrays);
// The same with the exports looked up first, on the calling thread.
ChannelStepResults AccountChannelStep(const ChannelStepInputs& in, const SpectrumArrays& arrays);

// Puts a step's results into the data model: for the parts that ran, the
// channel's ChannelZeroCode, StepDesc, SpectrLinesN, the spectrum arrays
// (copied in when the step ran over arrays of its own), SpectrMax, whether
// a spectrum was taken and the revolutions it was laid over; VolumeFieldMax, VolumeFieldMean,
// VolumeFieldSko and ParameterValueList; ProbeAmp, ProbePhase and the
// channel's row of ProbeFreqFound.
void CopyChannelStepToModel(const ChannelStepResults& r);
// Puts only what the data model keeps per channel, r's channel's own
// entries: its ChannelZeroCode (the spectrum part) and its row of
// ProbeFreqFound (the probes part). The single-valued results (the spectrum
// arrays and description, the band, harmonic and probe values) stay as they
// are. CopyChannelStepToModel puts these too.
void PutChannelOwnResults(const ChannelStepResults& r);
// The same for a step that ran over `buffers`' arrays: when it wrote every
// element of them (a record of the largest size), the buffers and the data
// model exchange their arrays instead of copying them, which leaves the
// data model's arrays as the copy would (the buffers then hold what the
// data model's arrays held).
void MoveChannelStepToModel(const ChannelStepResults& r, SpectrumBuffers& buffers);
// How many spectra CopyChannelStepToModel has put so far: the data model's spectrum
// arrays have changed since a count read before only when it moved on.
std::uint64_t SpectrumPuts();
// The inputs of another step as CopyChannelStepToModel(r) leaves them: `in`, taken
// from the data model before r was put, with what r puts that a step reads
// (the line step and count, whether a spectrum was taken, its revolutions,
// its largest amplitude, r's channel's zero code and row of
// ProbeFreqFound).
void ApplyChannelStepToInputs(const ChannelStepResults& r, ChannelStepInputs& in);

// Whether the data model's band values and its first-harmonic and probe
// values are `channel`'s own over the record in memory: each part put for
// it by CopyChannelStepToModel while the record was as it is now. Values no
// step has put yet (set outside the steps) count as anyone's, and so do the
// probe values for a channel whose type has none (HasProbeValues).
bool ModelResultsAreOf(std::int32_t channel);
// Whether the spectrum of a channel of `type` gives first-harmonic and
// probe values that the windows show (the refresh step computes them for
// the active channel of such a type).
bool HasProbeValues(std::int32_t type);

// Whether the data model's spectrum arrays hold a spectrum of the channel
// last put (lines computed over a window long enough for them).
bool SpectrumTaken();
// The whole revolutions the data model's spectrum was laid over: -1 not
// over marks, 0 not one of them within the block.
std::int32_t SpectrumRevolutions();

// The selection the computations get: the part of SelectBegin..SelectEnd
// inside the view, or (0, 0) when there is no selection or none of it lies
// in the view; view and selection first brought inside the recorded frames
// (RecordedWindowNow, model/modGlobalCore.h).
struct FrameRange {
  std::int32_t begin = 0;
  std::int32_t end = 0;
};
FrameRange AnalysisSelection();
// The view the computations get: ViewBegin..ViewEnd inside the recorded
// frames (RecordedWindowNow).
FrameRange AnalysedView();
// The frames the computations analyse now: AnalysisWindowOf the view and
// the selection inside the recorded frames.
FrameRange AnalysisWindowNow();
// The frames B..E analysed for a view and a selection: the selection's part
// inside the view, else the view.
FrameRange AnalysisWindowOf(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                            std::int32_t selectEnd);
