// The account computations: each feeds one of the library's computations
// with the data model's globals and leaves its results there (interface
// thread); with the library missing the globals keep what they held, but
// the channel step's band and probe values, which read as none.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "compute/ChannelResults.h"
#include "compute/ChannelStep.h"
#include "model/ComputedAhead.h"

// The spectral line spacing (StepDesc) and number of lines (SpectrLinesN) for
// a record of n frames: the per-channel rate over the shorter of the FFT
// block and the record, and half that length (rounded half to even). With no
// FFT block size set and a record longer than 0, nothing changes; a record
// of no frames changes nothing either (there is no spacing to speak of).
void AccountStepDesc(std::int32_t n);
// The same rule as a pure function of the FFT block size and the rate: set
// is false where AccountStepDesc would change nothing.
struct StepDescRule {
  bool set = false;
  double stepDesc = 0;
  std::int32_t lines = 0;
};
StepDescRule StepDescOf(std::int32_t n, std::int32_t blockSizeFFT, std::int32_t freqDesc);

// The spectrum part of the channel step (ChannelStep.h) for one channel
// over the analysis window (the selection's part inside the view, else the
// view, cut to whole revolutions between the phase marks), put into the
// data model: the channel's ChannelZeroCode, StepDesc and SpectrLinesN,
// WorkRe, WorkIm, SpectrRe, SpectrIm, SpectrAmp and SpectrMax. The
// spectrum itself is computed when `spectrum` asks for it (the windows
// that show it decide: AccountShownSpectrChannel, core/ShownComputations.h);
// otherwise only the zero code, the line spacing and the number of lines,
// and the spectrum arrays come back cleared.
void AccountSpectrChannel(std::int32_t Channel, bool spectrum);

// The whole channel step (ChannelStep.h) for one channel, put into the
// data model (CopyChannelStepToModel): spectrum, band values and probe
// values. The spectrum is always computed: the values never depend on
// which windows are open. Returns what it put.
ChannelResults AccountChannelParameters(std::int32_t Channel);

// The volume-field part of the channel step alone for one channel, over
// the view and the selection the computations get (AnalysisSelection) and
// the spectrum the shared arrays hold, put into the data model
// (VolumeFieldMax, VolumeFieldMean, VolumeFieldSko, ParameterValueList,
// each entry the library does not write for the channel "no value"). A
// sensitivity (ChannelKu) of 0 counts as 1 here, for every caller alike.
void AccountVolumeFieldOf(std::int32_t Channel);
// Band values computed elsewhere from `in` over `record`: the next
// AccountVolumeFieldOf with the same inputs over the same record and
// spectrum puts them instead of computing them; any other drops them.
void OfferVolumeField(const ChannelStepInputs& in, const RecordStamp& record, const ChannelStepResults& r);

// Whether a value of VolumeFieldMax / VolumeFieldMean was measured: a
// band rebuilt from the spectrum has no value when no spectrum was taken
// (FFT block "Нет", or a window too short for one). A value that was not
// measured is shown and written as none, never as 0; so is a band the
// record cannot resolve (kVolumeUnresolved).
bool VolumeValueMeasured(std::int32_t value);
// Whether VolumeFieldSko, the spread of the per-revolution values, was
// measured (a window with no frame has none). Shown as none, never as 0.
bool SpreadMeasured(double sko);

// Whether an amplitude of ProbeAmp (the first harmonic, entry 0, and the
// probes) was measured: they are searched for in the channel's spectrum,
// so without one (FFT block "Нет", or a window too short for one) every
// entry reads kProbeNoValue (ChannelStep.h) and its phase 0. Shown and written as none,
// never as 0.
bool ProbeValueMeasured(float amplitude);

// Phase marks, then the record resampled to whole revolutions between the
// first and the last mark (FreqDesc, StepDesc, FreqOneGarmonic, NumberRotor
// and TimeRecord then describe the resampled record, every frame of which
// counts as recorded), then the phase marks again. SignalDataN does not
// change. With fewer than two marks nothing is resampled and the record
// keeps its own rate: FreqDesc, StepDesc and TimeRecord stay as they were
// (FreqOneGarmonic and NumberRotor as the library gives them for that case).
void AccountOtmetchick();

// The spectra of the active channel and of its orbit partner (the next
// channel, when there is one): both channels' ChannelZeroCode are set and
// the spectrum arrays hold the active channel's spectrum (computed when
// `spectrum` asks for it, as AccountSpectrChannel).
void AccountSpectrOrbitPair(bool spectrum);

// ---------------------------------------------------------------------------
// Pieces shared with the refresh step.

// The orbit partner of the active channel: ActiveChannel + 1, or 0 when the
// active channel is the last usable one (16 with differential inputs,
// otherwise 32) or outside the channels.
std::int32_t OrbitPartner();

// The phase marks and rotation speeds of the record (Otmetchick over its
// recorded frames).
void AccountPhaseMarks();
// The first-harmonic and probe values of the active channel (AccountProbe)
// or its current-meter values (Vertuschka), chosen by its type; nothing for
// the phase marker, temperature, parameter and accelerometer types.
void AccountActiveParameters();
// The zero code (ChannelZeroCode) of every channel that is on, each the
// value its own channel step gives over the analysis window of the record
// in memory, all in one pass over the record. Computed again only when the
// record, the window, the marks or the channels' types or switches changed
// since. Interface thread.
void AccountChannelZeroCodes();
// The per-channel maxima, means and last values over the view
// (AccountSignalMax), against every channel's own zero code
// (AccountChannelZeroCodes first). Inside one pass of the refresh step a second call
// with the same record, view and channels (the parameter bar's, after the
// step's own) keeps what the first computed.
void AccountChannelMaxima();
// Starts those maxima on a worker; the next AccountChannelMaxima takes them
// while nothing they are computed from has changed. Nothing may write the
// record until SettleChannelMaximaAhead, which waits for the worker, returns.
void AccountChannelMaximaAhead();
void SettleChannelMaximaAhead();
// Those maxima as the library gives them, for a computation run elsewhere
// (the start's read ahead computes them over the samples it read).
struct ChannelMaximaValues {
  std::array<std::int32_t, 32> max{}, last{};
  std::array<float, 32> mean{};
};
using ChannelMaximaInputs = std::array<std::int32_t, 32>;
// The library's computation over `signal`, the view [viewBegin, viewEnd]
// and the channels that are on, with their zero codes: looked up here, on
// the interface thread, to run on any thread; empty without the library.
using ChannelMaximaComputation = std::function<ChannelMaximaValues(
    const std::int16_t* signal, std::int32_t viewBegin, std::int32_t viewEnd, const ChannelMaximaInputs& on,
    const ChannelMaximaInputs& zero)>;
ChannelMaximaComputation ChannelMaximaComputer();
// The same maxima over a whole record gathered while it is read in its
// file's channel-major layout, a stretch of frames at a time: each
// stretch's codes go through the library while they are at hand, instead
// of a pass over the whole record afterwards. The library's computations
// are looked up when it is made (on the interface thread); the rest runs on
// any thread.
class ChannelMaximaOfRuns {
 public:
  ChannelMaximaOfRuns();
  // False without the library: nothing is gathered.
  bool Ready() const { return extremes_ != nullptr && finish_ != nullptr; }
  // A read of `stretches` stretches, of runs of `channels` (1..32, in the
  // file's order).
  void Begin(std::int32_t stretches, const std::vector<int>& channels);
  // Run k of stretch s, each once, on any thread: `codes` little-endian
  // codes of channels[k].
  void Run(std::int32_t s, int k, const std::uint8_t* run, std::int32_t codes);
  // The values over frames 1..frames, every stretch gathered, given the
  // codes of frame `frames` (32 slots), the channels on and their zero
  // codes. Empty when a channel on was not among the runs.
  std::optional<ChannelMaximaValues> Finish(std::int32_t frames, const std::int16_t* lastFrame,
                                            const ChannelMaximaInputs& on,
                                            const ChannelMaximaInputs& zero) const;

 private:
  using Extremes = std::int32_t(const std::uint8_t*, std::int32_t, std::int32_t, std::int64_t,
                                const std::int32_t*, std::int16_t*, std::int16_t*, std::int64_t*);
  using OfExtremes = std::int32_t(std::int32_t, std::int32_t, const std::int16_t*, const std::int16_t*,
                                  const std::int64_t*, const std::int16_t*, std::int32_t*,
                                  const std::int32_t*, const std::int32_t*, float*, std::int32_t*);
  Extremes* extremes_ = nullptr;
  OfExtremes* finish_ = nullptr;
  std::vector<std::int32_t> channels_;
  std::int32_t stretches_ = 0;
  std::vector<std::int16_t> largest_, smallest_;  // 32 per stretch
  std::vector<std::int64_t> sums_;
};
// Values computed elsewhere over the record in memory as it is now, with
// the view, channels and zero codes given: the next AccountChannelMaxima
// takes them under the rule of those computed ahead (nothing they were
// computed from changed), and AccountChannelMaximaAhead keeps them while
// that holds.
void OfferChannelMaxima(const ChannelMaximaValues& values, std::int32_t viewBegin, std::int32_t viewEnd,
                        const ChannelMaximaInputs& on, const ChannelMaximaInputs& zero);
// The rotor form of the active channel (FormaRotorAccountCounted): 0, or the
// library's result code (-1 when the library is missing). On 0 also
// FormaRotorPoles, FormaRotorLeftOut and FormaRotorCountUncertain.
std::int32_t AccountFormaRotor();
// What the form's pole count rests on, for the rotor-form windows' status
// bars: the count, the revolutions left out, or that it is uncertain.
QString FormaRotorCountText();
// What a rotor-form result code says beyond "no rotor form": the
// revolutions' pole counts that differ (the record's pole count then stays
// as it was), for the windows' status bars (`brief`) and a message box.
// Empty for the other codes.
QString FormaRotorFailureText(std::int32_t code, bool brief);
