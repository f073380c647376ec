/*
 * Computes one channel's spectrum, band values and probes from a snapshot of the data model, and
 * puts the results back into it. ChannelStepInputsOf takes the snapshot, AccountChannelStep turns
 * it into results held by value, and CopyChannelStepToModel or MoveChannelStepToModel writes them
 * to the globals. The step itself works on the inputs and arrays handed to it, so a worker can run
 * it while the putting stays with the calling thread. In a run of channels,
 * ApplyChannelStepToInputs carries each step's outcome into the next one's inputs without touching
 * the data model. The file's own globals record whether a spectrum was taken, over how many
 * revolutions, and whose results the model holds.
 */
#include "compute/ChannelStep.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "common/analysiswindow.h"
#include "common/rounding.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/base/PageBlock.h"

namespace {

// The line count before AccountSpectrFull: the library writes it only when
// it lays a spectrum out (an FFT block and a window long enough for one).
constexpr std::int32_t kNoLines = -1;

// Whether the data model's arrays hold a spectrum that was taken. It goes into the inputs too, so
// a step that skips the spectrum part passes the earlier answer on.
bool g_spectrumTaken = false;
// The whole revolutions the data model's spectrum was laid over.
std::int32_t g_spectrumRevolutions = -1;

// The library marks an amplitude it could not measure as the program does.
static_assert(kProbeNoValue == kelvora::kProbeNoValue);

// The sensitivities the band values are computed with: a ChannelKu of 0
// counts as 1.
decltype(ChannelKu) VolumeFieldKu(const decltype(ChannelKu)& ku) {
  // The change is made on a copy: the data model and the inputs keep their 0.
  decltype(ChannelKu) out = ku;
  for (float& k : out)
    if (k == 0.0f) k = 1.0f;
  return out;
}

// Whether the analysis window holds a frame of the record.
bool WindowHasFrames(const ChannelStepInputs& in) {
  // Frames count from 1 and both ends belong to the window. With 1000 frames, a window 900..1200
  // overlaps the record (900 <= 1000) and 1001..1200 does not; with 0 frames no window does.
  const kelvora::AnalysisFrames w =
      kelvora::AnalysisFramesOf(in.viewBegin, in.viewEnd, in.selectBegin, in.selectEnd);
  return std::max(w.begin, 1) <= std::min(w.end, in.frames);
}

// The elements of the four n-arrays that a spectrum may write: the
// record's n frames cleared, and the analysis window stretched onto a power
// of two of at most half the largest record.
std::int64_t WrittenElements(const ChannelStepInputs& in) {
  const kelvora::AnalysisFrames w =
      kelvora::AnalysisFramesOf(in.viewBegin, in.viewEnd, in.selectBegin, in.selectEnd);
  // An upper bound for what has to be writable and what has to be copied. For 3000 frames and a
  // window of 5000, the window stretches to 8192 and 8192 is the result, as long as half of
  // DataNGlobal is no smaller.
  const std::int64_t frames = std::clamp<std::int64_t>(in.frames, 0, DataNGlobal);
  // Widened to 64 bits before the subtraction so that extreme ends cannot overflow; an inverted
  // window counts as 1 frame, which also keeps the cast to unsigned valid.
  const std::int64_t window = std::clamp<std::int64_t>(std::int64_t{w.end} - w.begin + 1, 1, DataNGlobal);
  const auto stretched = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(window))), DataNGlobal / 2);
  return std::min<std::int64_t>(std::max({frames, window, stretched}), DataNGlobal);
}

// Elements of each data-model spectrum array known to be writable.
std::int64_t g_spectrumPagesWritable = 0;

}  // namespace

SpectrumArrays DataModelSpectrum() {
  return {WorkRe.data(), WorkIm.data(), SpectrRe.data(), SpectrIm.data(), SpectrAmp.data()};
}

// The channel passed makes no difference, as WrittenElements reads just the frame count and the
// window. 0 means that the pages known to be writable are enough.
std::int64_t SpectrumPagesWanted() {
  const std::int64_t n = WrittenElements(ChannelStepInputsOf(1));
  return n > g_spectrumPagesWritable ? n : 0;
}

// Leaves the count of writable elements alone: until SpectrumPagesMadeWritable is told,
// SpectrumPagesWanted goes on asking for the same pages.
void MakeSpectrumPagesWritable(std::int64_t elements) {
  const SpectrumArrays model = DataModelSpectrum();
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(elements, 0, DataNGlobal));
  for (double* a : {model.workRe, model.workIm, model.spectrRe, model.spectrIm})
    PageBlock::FillWritable(a, n * sizeof(double));
  // The amplitudes have half as many elements as the other four arrays: 8192 elements there need
  // 4096 here.
  PageBlock::FillWritable(model.spectrAmp, std::min(n / 2, SpectrAmp.size()) * sizeof(double));
}

std::int64_t SpectrumPagesOfWholeRecord(std::int32_t frames) {
  const auto in = std::make_unique<ChannelStepInputs>();
  in->frames = frames;
  in->viewBegin = 1;
  in->viewEnd = frames;
  return WrittenElements(*in);
}

// The count never goes down, so reporting a smaller stretch after a larger one changes nothing.
void SpectrumPagesMadeWritable(std::int64_t elements) {
  g_spectrumPagesWritable = std::max(g_spectrumPagesWritable, elements);
}

// The same array types as the data model's, which ExchangeWithDataModel needs for its swaps.
struct SpectrumBuffers::Arrays_ {
  decltype(WorkRe) workRe;
  decltype(WorkIm) workIm;
  decltype(SpectrRe) spectrRe;
  decltype(SpectrIm) spectrIm;
  decltype(SpectrAmp) spectrAmp;
};

SpectrumBuffers::SpectrumBuffers() = default;
SpectrumBuffers::~SpectrumBuffers() = default;

// The arrays are made at the first call, so a SpectrumBuffers that is never used costs no array
// memory. The pointers belong to this object; fetch them again after ExchangeWithDataModel.
SpectrumArrays SpectrumBuffers::Arrays() {
  if (!a_) a_ = std::make_unique<Arrays_>();
  return {a_->workRe.data(), a_->workIm.data(), a_->spectrRe.data(), a_->spectrIm.data(),
          a_->spectrAmp.data()};
}

// Afterwards this object holds the spectrum the data model had, and pointers taken before the
// exchange no longer tell which side they belong to.
void SpectrumBuffers::ExchangeWithDataModel() {
  if (!a_) a_ = std::make_unique<Arrays_>();
  WorkRe.swap(a_->workRe);
  WorkIm.swap(a_->workIm);
  SpectrRe.swap(a_->spectrRe);
  SpectrIm.swap(a_->spectrIm);
  SpectrAmp.swap(a_->spectrAmp);
}

FrameRange AnalysisWindowOf(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                            std::int32_t selectEnd) {
  const kelvora::AnalysisFrames w = kelvora::AnalysisFramesOf(viewBegin, viewEnd, selectBegin, selectEnd);
  return {w.begin, w.end};
}

// {0, 0} stands for no selection; frames count from 1, so it cannot be mistaken for a real one.
FrameRange AnalysisSelection() {
  const RecordedWindow r = RecordedWindowNow();
  const kelvora::AnalysisFrames w =
      kelvora::AnalysisFramesOf(r.viewBegin, r.viewEnd, r.selectBegin, r.selectEnd);
  if (!w.selected) return {0, 0};
  return {w.begin, w.end};
}

FrameRange AnalysedView() {
  const RecordedWindow r = RecordedWindowNow();
  return {r.viewBegin, r.viewEnd};
}

FrameRange AnalysisWindowNow() {
  const RecordedWindow r = RecordedWindowNow();
  return AnalysisWindowOf(r.viewBegin, r.viewEnd, r.selectBegin, r.selectEnd);
}

// Must run on the thread that owns the data model. Which parts the step runs (spectrum,
// volumeField, probes, takeSpectrum) is left at the defaults for the caller to change.
ChannelStepInputs ChannelStepInputsOf(std::int32_t channel) {
  ChannelStepInputs in;
  in.channel = channel;
  const RecordedWindow record = RecordedWindowNow();
  in.viewBegin = record.viewBegin;
  in.viewEnd = record.viewEnd;
  // The selection is stored as the analysis resolves it against the view, or as 0, 0 when there is
  // none.
  const FrameRange selection = AnalysisSelection();
  in.selectBegin = selection.begin;
  in.selectEnd = selection.end;
  in.frames = record.frames;
  in.blockSizeFFT = BlockSizeFFT;
  in.freqDesc = FreqDesc;
  in.freqRotorN = FreqRotorN;
  in.freqOneGarmonic = FreqOneGarmonic;
  in.removeMean = StatusFilterConst;
  in.stepDesc = StepDesc;
  in.lines = SpectrLinesN;
  in.spectrumTaken = g_spectrumTaken;
  in.spectrumRevolutions = g_spectrumRevolutions;
  in.spectrMax = SpectrMax;
  in.zeroCode = ChannelZeroCode;
  in.type = ChannelType;
  in.ku = ChannelKu;
  in.gain = ChannelVolume;
  in.probeFreq = ChannelProbeFreq;
  in.probeFreqFound = ProbeFreqFound;
  in.markCount = OtmetchickCount;
  in.marks = OtmetchickPos;
  // A pointer to the record, not a copy: the codes must stay unchanged while a step reads them. A
  // worker with its own copy puts that copy's address here instead.
  in.codes = SignalData.data();
  return in;
}

namespace {

// Bit for bit: a -0.0 is not a 0.0 here, and a NaN is its own bits.
template <class T>
bool SameBits(const T& a, const T& b) {
  // With ==, an unchanged NaN would differ from itself and results computed ahead from it would be
  // refused every time.
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Compares the elements rather than the array objects; the length comes from `a`, and both sides
// have the same type.
template <class Array>
bool SameElements(const Array& a, const Array& b) {
  return std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
}

}  // namespace

// A field added to ChannelStepInputs must be added here too, or results computed from its old
// value would pass as current. The codes are compared by address alone, so a change of the
// record's contents does not show; callers compare a RecordStamp as well.
bool SameChannelStepInputs(const ChannelStepInputs& a, const ChannelStepInputs& b) {
  return SameBits(a.channel, b.channel) && SameBits(a.spectrum, b.spectrum) &&
         SameBits(a.takeSpectrum, b.takeSpectrum) && SameBits(a.volumeField, b.volumeField) &&
         SameBits(a.probes, b.probes) && SameBits(a.viewBegin, b.viewBegin) &&
         SameBits(a.viewEnd, b.viewEnd) && SameBits(a.selectBegin, b.selectBegin) &&
         SameBits(a.selectEnd, b.selectEnd) && SameBits(a.frames, b.frames) &&
         SameBits(a.blockSizeFFT, b.blockSizeFFT) && SameBits(a.freqDesc, b.freqDesc) &&
         SameBits(a.freqRotorN, b.freqRotorN) && SameBits(a.freqOneGarmonic, b.freqOneGarmonic) &&
         SameBits(a.removeMean, b.removeMean) && SameBits(a.stepDesc, b.stepDesc) &&
         SameBits(a.lines, b.lines) && SameBits(a.spectrumTaken, b.spectrumTaken) &&
         SameBits(a.spectrumRevolutions, b.spectrumRevolutions) && SameBits(a.spectrMax, b.spectrMax) &&
         SameElements(a.zeroCode, b.zeroCode) && SameElements(a.type, b.type) && SameElements(a.ku, b.ku) &&
         SameElements(a.gain, b.gain) && SameElements(a.probeFreq, b.probeFreq) &&
         SameElements(a.probeFreqFound, b.probeFreqFound) && SameBits(a.markCount, b.markCount) &&
         SameElements(a.marks, b.marks) && SameBits(a.codes, b.codes);
}

// Looks up just the exports of the parts asked for. A caller with several channels does this once
// and hands the result to every step.
ChannelStepExports ChannelStepExportsFor(const ChannelStepInputs& in) {
  ChannelStepExports e;
  if (in.spectrum) e.spectrum = KelvoraExport<decltype(AccountSpectrFull)>("AccountSpectrFull");
  if (in.volumeField) e.volumeField = KelvoraExport<decltype(AccountVolumeField)>("AccountVolumeField");
  if (in.probes) e.probes = KelvoraExport<decltype(AccountProbe)>("AccountProbe");
  return e;
}

ChannelStepResults AccountChannelStep(const ChannelStepInputs& in, const SpectrumArrays& arrays) {
  return AccountChannelStep(in, ChannelStepExportsFor(in), arrays);
}

// The order matters: the spectrum part comes first because the band values and the probes read its
// arrays, line count and frequency step from `r`. Nothing is written to the data model unless
// `arrays` are its own.
ChannelStepResults AccountChannelStep(const ChannelStepInputs& in, const ChannelStepExports& library,
                                      const SpectrumArrays& arrays) {
  ChannelStepResults r;
  r.channel = in.channel;
  r.arrays = arrays;
  // Channels count from 1 and elements from 0: channel 3 reads element 2. A number outside the
  // channels is brought to the nearest one, so the reads stay within the arrays.
  const std::size_t c = static_cast<std::size_t>(std::clamp(in.channel, 1, kChannelCount) - 1);
  r.zeroCode = in.zeroCode.data()[c];
  // These start from the inputs, so that a step without the spectrum part reports the spectrum
  // already there.
  r.stepDesc = in.stepDesc;
  r.lines = in.lines;
  r.spectrumTaken = in.spectrumTaken;
  r.spectrumRevolutions = in.spectrumRevolutions;
  r.spectrMax = in.spectrMax;
  r.gain = in.gain.data()[c];
  r.rate = in.freqDesc;
  const kelvora::AnalysisFrames seen =
      kelvora::AnalysisFramesOf(in.viewBegin, in.viewEnd, in.selectBegin, in.selectEnd);
  // Both ends count: 101..300 gives 200 frames, and an inverted window gives 0.
  r.viewFrames = std::max<std::int64_t>(std::int64_t{seen.end} - seen.begin + 1, 0);
  r.recordFrames = in.frames;
  const bool frames = WindowHasFrames(in);

  if (in.spectrum) {
    r.spectrumRan = true;
    r.written = WrittenElements(in);
    // The library gets the whole array to write to, so it works on a copy; just this channel's
    // code is taken from it.
    decltype(ChannelZeroCode) zeroCode = in.zeroCode;
    std::int32_t lines = kNoLines;
    if (library.spectrum)
      library.spectrum(arrays.workRe, arrays.workIm, arrays.spectrRe, arrays.spectrIm, arrays.spectrAmp,
                       in.selectBegin, in.selectEnd, in.viewBegin, in.viewEnd, DataNGlobal, in.frames,
                       in.codes, in.channel, zeroCode.data(), in.type.data(),
                       static_cast<std::uint8_t>(in.removeMean ? 1 : 0), in.blockSizeFFT, &r.stepDesc,
                       in.freqDesc, &lines, &r.spectrMax, in.ku.data(), in.markCount, in.marks.data(),
                       static_cast<std::uint8_t>(in.takeSpectrum ? 1 : 0), &r.spectrumRevolutions);
    r.zeroCode = zeroCode.data()[c];
    // When no spectrum was laid out, the line count of the one before stays.
    if (lines != kNoLines) r.lines = lines;
    // All three are needed: the caller asked for it, the library laid one out, and the window
    // overlaps the record.
    r.spectrumTaken = in.takeSpectrum && lines != kNoLines && frames;
  }

  if (in.volumeField) {
    r.volumeFieldRan = true;
    // Filled before the call, so a window without frames or an export that was not found reads as
    // not measured instead of as zeros.
    r.fieldMax.fill(kelvora::kVolumeNoValue);
    r.fieldMean.fill(kelvora::kVolumeNoValue);
    r.sko = kelvora::kVolumeNoValue;
    // Element 0 is the count, so this makes the list empty.
    r.valueList(0) = 0.0;
    if (frames) {
      const decltype(ChannelKu) ku = VolumeFieldKu(in.ku);
      if (library.volumeField)
        library.volumeField(in.channel, ku.data(), in.gain.data(), in.type.data(), in.viewBegin, in.viewEnd,
                            in.selectBegin, in.selectEnd, in.codes, r.fieldMax.data(), r.fieldMean.data(),
                            &r.sko, in.frames, arrays.workRe, arrays.workIm, arrays.spectrRe, arrays.spectrIm,
                            r.stepDesc, r.lines, in.freqRotorN, in.blockSizeFFT, in.markCount,
                            in.marks.data(), r.valueList.data());
    }
  }

  if (in.probes) {
    r.probesRan = true;
    r.probeAmp.fill(kProbeNoValue);
    // The library takes the table of all channels, so the other rows keep what the inputs held.
    r.probeFreqFound = in.probeFreqFound;
    // Halved as a double, so that CLng does the rounding of an odd frame count and not integer
    // division.
    if (library.probes)
      library.probes(in.channel, kelvora::CLng(in.frames / 2.0), r.probeAmp.data(), r.probePhase.data(),
                     in.probeFreq.data(), r.probeFreqFound.data(), in.type.data(), in.gain.data(),
                     in.freqOneGarmonic, r.stepDesc, arrays.spectrAmp, arrays.spectrRe, arrays.spectrIm,
                     r.spectrumRevolutions);
    // Without a spectrum there was nothing to search: no value, not a 0.
    if (!r.spectrumTaken) {
      r.probeAmp.fill(kProbeNoValue);
      r.probePhase.fill(0);
    }
  }
  return r;
}

namespace {
// Goes up each time a step that ran its spectrum part is put, even when it was computed in the
// data model's own arrays.
std::uint64_t g_spectrumPuts = 0;

// Whose the data model's single-valued results are: the channel a part was
// last put for (0: none yet) and the record it was computed over.
struct ResultsOwner {
  std::int32_t channel = 0;
  RecordStamp record;
  // Before the first put the answer is yes for every channel. After a put for channel 2, channel 3
  // gets no, and so does channel 2 once the record has changed.
  bool Of(std::int32_t c) const { return channel == 0 || (channel == c && record == RecordStamp::Now()); }
};
// Two owners, because a step may run the band values without the probes, leaving the probes of
// another channel in place.
ResultsOwner g_fieldOwner, g_probesOwner;
}  // namespace

bool HasProbeValues(std::int32_t type) {
  static constexpr std::int32_t kTypes[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 14, 15};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The probes' owner counts only for types with probe values; for the others, such as type 3, old
// probes do not make the band values foreign.
bool ModelResultsAreOf(std::int32_t channel) {
  const bool probes = IsChannel(channel) && HasProbeValues(ChannelType(channel));
  return g_fieldOwner.Of(channel) && (!probes || g_probesOwner.Of(channel));
}

std::uint64_t SpectrumPuts() { return g_spectrumPuts; }

// Writes this channel's own entries and nothing shared between channels, so it can be called for a
// row while the data model shows another channel.
void PutChannelOwnResults(const ChannelStepResults& r) {
  if (!IsChannel(r.channel)) return;
  if (r.spectrumRan) ChannelZeroCode(r.channel) = r.zeroCode;
  if (r.probesRan)
    for (std::int32_t k = 1; k <= 64; ++k) ProbeFreqFound(k, r.channel) = r.probeFreqFound(k, r.channel);
}

void CopyChannelStepToModel(const ChannelStepResults& r) {
  if (!IsChannel(r.channel)) return;
  PutChannelOwnResults(r);
  if (r.spectrumRan) {
    ++g_spectrumPuts;
    StepDesc = r.stepDesc;
    SpectrLinesN = r.lines;
    SpectrMax = r.spectrMax;
    g_spectrumTaken = r.spectrumTaken;
    g_spectrumRevolutions = r.spectrumRevolutions;
    const SpectrumArrays model = DataModelSpectrum();
    // Arrays that are already the data model's need no copy, and memcpy must not be given
    // overlapping blocks.
    if (!(r.arrays == model) && r.arrays.workRe != nullptr) {
      const auto n = static_cast<std::size_t>(r.written);
      const auto bytes = n * sizeof(double);
      std::memcpy(model.workRe, r.arrays.workRe, bytes);
      std::memcpy(model.workIm, r.arrays.workIm, bytes);
      std::memcpy(model.spectrRe, r.arrays.spectrRe, bytes);
      std::memcpy(model.spectrIm, r.arrays.spectrIm, bytes);
      std::memcpy(model.spectrAmp, r.arrays.spectrAmp, std::min(n / 2, SpectrAmp.size()) * sizeof(double));
    }
  }
  if (r.volumeFieldRan) {
    // The stamp is taken at the put, not when the step was computed: the caller must first make
    // sure that the record is still the one the step read.
    g_fieldOwner = {r.channel, RecordStamp::Now()};
    VolumeFieldMax = r.fieldMax;
    VolumeFieldMean = r.fieldMean;
    VolumeFieldSko = r.sko;
    ParameterValueList = r.valueList;
  }
  if (r.probesRan) {
    g_probesOwner = {r.channel, RecordStamp::Now()};
    ProbeAmp = r.probeAmp;
    ProbePhase = r.probePhase;
  }
}

void MoveChannelStepToModel(const ChannelStepResults& r, SpectrumBuffers& buffers) {
  // The elements CopyChannelStepToModel copies: `written` of the four n-arrays and
  // half as many amplitudes. All of them: the arrays change hands.
  static_assert(decltype(WorkRe)::size() == DataNGlobal && decltype(SpectrAmp)::size() == DataNGlobal / 2);
  // The exchange needs every element written. After a shorter spectrum, it would also replace the
  // data model's elements past `written`, which a copy leaves as they are.
  if (!IsChannel(r.channel) || !r.spectrumRan || r.written != DataNGlobal ||
      !(r.arrays == buffers.Arrays())) {
    CopyChannelStepToModel(r);
    return;
  }
  buffers.ExchangeWithDataModel();
  ChannelStepResults put = r;
  // Once exchanged, the spectrum lies in the data model's arrays. Naming them here makes
  // CopyChannelStepToModel skip its copy and put the remaining values.
  put.arrays = DataModelSpectrum();
  CopyChannelStepToModel(put);
}

// Mirrors what CopyChannelStepToModel changes among the values ChannelStepInputsOf reads; the two
// must stay in step, or a run gives other values than putting each channel in turn. The band
// values are no input and are left out. The caller sets the next channel.
void ApplyChannelStepToInputs(const ChannelStepResults& r, ChannelStepInputs& in) {
  if (!IsChannel(r.channel)) return;
  if (r.spectrumRan) {
    in.zeroCode(r.channel) = r.zeroCode;
    in.stepDesc = r.stepDesc;
    in.lines = r.lines;
    in.spectrMax = r.spectrMax;
    in.spectrumTaken = r.spectrumTaken;
    in.spectrumRevolutions = r.spectrumRevolutions;
  }
  if (r.probesRan)
    for (std::int32_t k = 1; k <= 64; ++k) in.probeFreqFound(k, r.channel) = r.probeFreqFound(k, r.channel);
}

bool SpectrumTaken() { return g_spectrumTaken; }

std::int32_t SpectrumRevolutions() { return g_spectrumRevolutions; }
