#include "core/modRefresh.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <future>
#include <iterator>
#include <memory>
#include <optional>

#include "common/channeltype.h"
#include "compute/BandsAhead.h"
#include "compute/ChannelStep.h"
#include "compute/ParameterSnapshot.h"
#include "compute/RefreshState.h"
#include "core/frmWarning.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "core/ShownComputations.h"
#include "model/ComputedAhead.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "model/modGlobal.h"

namespace {

// While a measurement runs, a requested step computes the active channel's
// spectrum (the longest of its computations) on a kept worker, in arrays of
// its own, while the event loop turns; its next turn puts the result into
// the data model. The pump copies no frames meanwhile (RefreshComputing),
// and the record's codes are all the worker reads of the data model.
//
// After the spectrum, the same worker computes the step's other passes over
// the record that need its zero code (so that the interface thread's pieces
// read the record no more): the channel maxima, the parameter bar's band
// values and its statistics, each when the step would compute it. They are
// offered to the computations of the pieces (OfferChannelMaxima,
// OfferVolumeField, OfferSignalValues), which take them only when nothing
// they were computed from has changed, and compute them themselves
// otherwise.
struct StepAhead {
  ChannelStepResults spectrum;
  std::optional<ChannelMaximaValues> maxima;
  std::optional<ChannelStepResults> field;
  std::optional<SignalValues> values;
};

struct SpectrumJob {
  std::unique_ptr<SpectrumBuffers> buffers;  // made at the first job, kept
  ChannelStepInputs in;
  RecordStamp record;      // the record it reads
  std::uint64_t pass = 0;  // the step it computes for
  // What the worker computes after the spectrum, and from what (the active
  // channel's zero code put in as the spectrum leaves it).
  ChannelMaximaComputation maxima;
  ChannelMaximaInputs maximaOn{}, maximaZero{};
  std::unique_ptr<ChannelStepInputs> fieldIn;  // null: no band values
  ChannelStepExports fieldLibrary;
  SignalValueComputation values;
  SignalValueInputs valuesIn;
  ComputedAhead<ChannelStepInputs, StepAhead, SameChannelStep> result;
  bool running = false;   // the worker may still read the record
  bool finished = false;  // its result waits to be taken
};

SpectrumJob& RefreshSpectrumJob() {
  static SpectrumJob j;
  return j;
}

bool IsFull(std::int32_t mode) { return mode == 1; }

// A request joins the one that waits; the joint request is full when any of
// them is.
void Remember(std::int32_t mode) {
  RefreshState& s = RefreshStatus();
  if (!s.waiting || !IsFull(s.waitingMode)) s.waitingMode = mode;
  s.waiting = true;
}

std::int32_t TakeWaiting() {
  RefreshStatus().waiting = false;
  return RefreshStatus().waitingMode;
}

void ContinueRequested();

// The waiting request (or the next piece of a requested step) runs at the
// next turn of the event loop.
void PostWaiting() {
  RefreshState& s = RefreshStatus();
  QCoreApplication* app = QCoreApplication::instance();
  if (s.posted || !app) return;  // without an event loop the next step or FlushRefresh takes it
  s.posted = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        RefreshStatus().posted = false;
        ContinueRequested();
      },
      Qt::QueuedConnection);
}

// Stage 21: outside acquisition the notice window closes, the wait notice of
// stage 1 and any other notice that was open.
void EndNotice() {
  if (!AcquisitionRunning() && WarningLoaded) frmWarning::Unload();
}

// Ends the notice on every way out of a step, an error included.
class NoticeEnd {
 public:
  NoticeEnd() = default;
  NoticeEnd(const NoticeEnd&) = delete;
  NoticeEnd& operator=(const NoticeEnd&) = delete;
  ~NoticeEnd() { EndNotice(); }
};

class RunningFlag {
 public:
  RunningFlag() { RefreshStatus().running = true; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;
  ~RunningFlag() { RefreshStatus().running = false; }
};

// The pieces of the step, in their fixed order. Each says whether it had
// anything to do: a requested step runs one piece that works a turn of the
// event loop, so that no window's rebuild holds the loop for the others'.

// 1. The wait notice; 2-5. the computations, in three pieces of their own
// (each a turn of the event loop, so that none holds the loop for long):
// the phase marks and the active channel's spectrum; its parameters and the
// channel maxima; the signal view's parameter bar. While a measurement runs
// the pump copies no frames between them (RefreshComputing), so that what
// the windows show comes from one copy of the record.
//
// The spectra piece up to the active channel's spectrum: the notice, the
// phase marks and the orbit partner's zero code. False when no window
// shows a spectrum or the signal (then nothing was computed).
bool BeforeSpectrum(std::int32_t mode) {
  if (IsFull(mode) && !AcquisitionRunning() && !WarningLoaded && !Checked(mnuViewScan))
    frmWarning::Load()->TextWarning(QStringLiteral("Подождите, идет обработка данных ..."), QString(),
                                    QString());
  if (!ViewSignalLoaded && !ViewSpectrLoaded && !ViewTraectoriaLoaded) return false;
  AccountPhaseMarks();
  // Every channel's own zero code over this window: the signal view places,
  // scales and reads each channel by it, and the maxima read against it.
  AccountChannelZeroCodes();
  // With the orbit view the partner's zero code first, so that the
  // spectrum arrays end up holding the active channel's spectrum.
  if (ViewTraectoriaLoaded)
    if (const std::int32_t partner = OrbitPartner()) AccountSpectrChannel(partner, false);
  return true;
}

bool SpectraPiece(std::int32_t mode) {
  if (!BeforeSpectrum(mode)) return false;
  AccountShownSpectrChannel(ActiveChannel);
  return true;
}

bool ParametersPiece(std::int32_t) {
  bool worked = false;
  // Parameters of the active channel, whatever windows are open.
  if (ActiveParametersShown()) {
    AccountActiveParameters();
    worked = true;
  }
  if (ViewSignalLoaded || ViewTraectoriaLoaded) {
    AccountChannelMaxima();
    worked = true;
  }
  return worked;
}

// The signal view's parameter bar then only draws these, computed in two
// turns: the band values, then the statistics and the snapshot. The second
// runs only in the pass whose first part ran (a step that takes the pieces
// over computes the whole bar itself; a change of the active channel in
// between computes the whole bar for the new one, which the second part
// then completes again over the same band values).
std::uint64_t& BarFieldPass() {
  static std::uint64_t pass = 0;
  return pass;
}

bool BarShown() { return ViewSignalLoaded && Checked(mnuSignalStatusBarParameter); }

bool ParameterBarFieldPiece(std::int32_t) {
  if (!BarShown()) return false;
  AccountParameterBarField();
  BarFieldPass() = RefreshStatus().passes;
  return true;
}

bool ParameterBarValuesPiece(std::int32_t) {
  if (!BarShown() || BarFieldPass() != RefreshStatus().passes) return false;
  AccountParameterBarValues();
  return true;
}

// The inputs of the active channel's spectrum as AccountSpectrChannel takes
// them now.
ChannelStepInputs ActiveSpectrumInputs() {
  ChannelStepInputs in = ChannelStepInputsOf(ActiveChannel);
  in.takeSpectrum = Checked(mnuSignalStatusBarParameter) || ViewSpectrLoaded;
  in.volumeField = in.probes = false;
  return in;
}

// Waits for a worker that may still read the record (a step taken over
// left it running): nothing may write the record or start another job
// before it ends. Its result is left for the step it belongs to.
void SettleJob() {
  SpectrumJob& j = RefreshSpectrumJob();
  if (j.running) j.result.Settle();
}

// The worker wakes the interface thread's event loop as it ends, and the
// loop takes the job at that turn (WorkerWake.h). The worker posts nothing
// else: what it hands over goes through the job's future alone.
void WatchJob() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // without an event loop the next step or FlushRefresh takes it
  WhenWorkerEnded(
      app,
      [] {
        SpectrumJob& job = RefreshSpectrumJob();
        return !job.running || job.result.Ready();
      },
      [] {
        SpectrumJob& job = RefreshSpectrumJob();
        if (!job.running) return;
        job.running = false;
        job.finished = true;
        PostWaiting();
      });
}

// The spectra piece of a requested step while a measurement runs: what it
// computes before the spectrum at once, the spectrum on a kept worker. True
// when the spectrum is on its way (the step waits for it).
bool StartSpectrumJob(std::int32_t mode) {
  RefreshState& s = RefreshStatus();
  if (!BeforeSpectrum(mode)) return false;
  SettleJob();
  SpectrumJob& j = RefreshSpectrumJob();
  if (!j.buffers) j.buffers = std::make_unique<SpectrumBuffers>();
  j.in = ActiveSpectrumInputs();
  j.record = RecordStamp::Now();
  j.pass = s.piecePass;
  j.finished = false;
  // The passes after the spectrum, as the pieces would run them now.
  j.maxima = ViewSignalLoaded || ViewTraectoriaLoaded ? ChannelMaximaComputer() : ChannelMaximaComputation{};
  std::copy_n(ChannelOn.data(), kChannelCount, j.maximaOn.begin());
  std::copy_n(ChannelZeroCode.data(), kChannelCount, j.maximaZero.begin());
  j.fieldIn.reset();
  j.values = {};
  if (BarShown()) {
    j.fieldIn = std::make_unique<ChannelStepInputs>(ChannelStepInputsOf(ActiveChannel));
    j.fieldIn->spectrum = j.fieldIn->probes = false;
    j.fieldLibrary = ChannelStepExportsFor(*j.fieldIn);
    j.values = SignalValueComputer();
    j.valuesIn = SignalValueInputsNow();
  }
  j.running = true;
  const ChannelStepExports library = ChannelStepExportsFor(j.in);
  const SpectrumArrays arrays = j.buffers->Arrays();
  std::future<StepAhead> work = OnKeptWorkerWaking([&j, library, arrays] {
    StepAhead ahead;
    ahead.spectrum = AccountChannelStep(j.in, library, arrays);
    const ChannelStepResults& spectrum = ahead.spectrum;
    if (!IsChannel(spectrum.channel)) return ahead;
    const auto c = static_cast<std::size_t>(spectrum.channel - 1);
    j.maximaZero[c] = spectrum.zeroCode;
    if (j.maxima) ahead.maxima = j.maxima(j.in.codes, j.in.viewBegin, j.in.viewEnd, j.maximaOn, j.maximaZero);
    if (j.fieldIn) {
      ApplyChannelStepToInputs(spectrum, *j.fieldIn);
      ahead.field = AccountChannelStep(*j.fieldIn, j.fieldLibrary, arrays);
    }
    if (j.values) {
      j.valuesIn.zeroCode[c] = spectrum.zeroCode;
      ahead.values = j.values(j.valuesIn);
    }
    return ahead;
  });
  j.result.Start(j.in, std::move(work), j.record);
  WatchJob();
  return true;
}

// The spectrum a worker computed, put into the data model when the step it
// was computed for runs and nothing it was computed from has changed
// since; otherwise the step's spectra piece again here, from the data model
// as it stands (the phase marks, the orbit partner's zero code and the
// spectrum), as the whole step would compute them now.
void TakeSpectrumJob(std::int32_t mode) {
  SpectrumJob& j = RefreshSpectrumJob();
  j.finished = false;
  std::optional<StepAhead> result;
  try {
    result = j.result.Take(ActiveSpectrumInputs());
  } catch (...) {
    // The computation again, here: its error takes the step's way out.
  }
  if (!result) {
    SpectraPiece(mode);
    return;
  }
  MoveChannelStepToModel(result->spectrum, *j.buffers);
  if (result->maxima)
    OfferChannelMaxima(*result->maxima, j.in.viewBegin, j.in.viewEnd, j.maximaOn, j.maximaZero);
  if (result->field) OfferVolumeField(*j.fieldIn, j.record, *result->field);
  if (result->values) OfferSignalValues(j.valuesIn, j.record, *result->values);
}

// 6. The spectrum view.
bool SpectrPiece(std::int32_t) {
  if (!ViewSpectrLoaded) return false;
  CallViewHook(ViewHook::SpectrBuildSpectr);
  if (Checked(mnuSpectrStatusBarParameter)) CallViewHook(ViewHook::SpectrOutStatusBarParameter);
  return true;
}

// 7. The cascade view.
bool CascadePiece(std::int32_t) {
  if (!ViewSpectrumLoaded) return false;
  CallViewHook(ViewHook::SpectrumBuildCascadeSpectrum);
  return true;
}

// 8. The signal view.
bool SignalPiece(std::int32_t mode) {
  if (!ViewSignalLoaded) return false;
  CallViewHook(ViewHook::SignalSetMaxValueMas);
  if (IsFull(mode)) CallViewHook(ViewHook::SignalAccountChannelY0);
  CallViewHook(ViewHook::SignalBuildSignal);
  if (Checked(mnuSignalStatusBarParameter) && ViewSignalLoaded)
    CallViewHook(ViewHook::SignalOutStatusBarParameter);
  return true;
}

// 9. The orbit view.
bool OrbitPiece(std::int32_t) {
  if (!ViewTraectoriaLoaded) return false;
  CallViewHook(ViewHook::TraectoriaBuildTraectoria);
  return true;
}

// 10. The rotor form.
bool RotorFormPiece(std::int32_t) {
  if (!ViewFormaRotorLoaded && !ViewFormaRotorDiagramLoaded && !ViewFormaRotorSpectrLoaded) return false;
  const std::int32_t code = AccountFormaRotor();
  const struct {
    const bool& loaded;
    ViewHook initData, outError;
  } windows[] = {
      {ViewFormaRotorLoaded, ViewHook::FormaRotorInitData, ViewHook::FormaRotorOutError},
      {ViewFormaRotorDiagramLoaded, ViewHook::FormaRotorDiagramInitData, ViewHook::FormaRotorDiagramOutError},
      {ViewFormaRotorSpectrLoaded, ViewHook::FormaRotorSpectrInitData, ViewHook::FormaRotorSpectrOutError},
  };
  for (const auto& w : windows) {
    if (!w.loaded) continue;
    if (code == 0)
      CallViewHook(w.initData);
    else
      CallViewHook(w.outError, code);
  }
  return true;
}

// 11-20. The other windows that show data.
bool OtherWindowsPiece(std::int32_t) {
  if (ViewFilePropertyLoaded) CallViewHook(ViewHook::FilePropertyOutData);
  if (PlayerSoundLoaded) CallViewHook(ViewHook::PlayerSoundBuildWaveFile);
  // The probe and filter dialogs fill themselves again from the channel
  // table, but not while acquisition runs.
  if (!AcquisitionRunning() && SetupProbeLoaded) CallViewHook(ViewHook::SetupProbeReload);
  if (!AcquisitionRunning() && SetupFilterLoaded) CallViewHook(ViewHook::SetupFilterReload);
  if (ViewColorPropertyLoaded) CallViewHook(ViewHook::ColorPropertyOutInfoColor);
  if (ViewParametersLoaded) CallViewHook(ViewHook::ParametersOutData, 1);  // recompute, no copy
  if (ViewTableLoaded) CallViewHook(ViewHook::TableBuildData);
  if (ViewMarkerLoaded) CallViewHook(ViewHook::MarkerSetDataFlexGrid);
  if (PluginVodovodLoaded) CallViewHook(ViewHook::VodovodBuildPicture);
  if (PluginAFLoaded) CallViewHook(ViewHook::AFBuildAF);
  return true;
}

constexpr bool (*kPieces[])(std::int32_t) = {
    SpectraPiece, ParametersPiece, ParameterBarFieldPiece, ParameterBarValuesPiece, SpectrPiece, CascadePiece,
    SignalPiece,  OrbitPiece,      RotorFormPiece,         OtherWindowsPiece,
};
constexpr std::size_t kPieceCount = std::size(kPieces);
// The first pieces, the computations.
constexpr std::size_t kComputationPieces = 4;

// The cross-hair read-outs of the views belong to the picture they were
// read from: the record's fields as the windows know them (another record,
// a channel converted to another unit, another coefficient) and the active
// channel. A step over another picture has them leave, as the cross-hair
// itself leaves with the old picture.
void ForgetReadoutsOfAnotherPicture() {
  struct Picture {
    std::uint64_t revision = ~std::uint64_t{0};
    std::int32_t channel = -1;
  };
  static Picture last;
  const Picture now{RecordRevision(), ActiveChannel};
  if (now.revision == last.revision && now.channel == last.channel) return;
  last = now;
  CallViewHook(ViewHook::SpectrForgetReadout);
  CallViewHook(ViewHook::SignalForgetReadout);
}

// The whole step at once.
void RunStep(std::int32_t mode) {
  RunningFlag running;
  ForgetReadoutsOfAnotherPicture();
  ++RefreshStatus().passes;
  NoticeEnd noticeEnd;
  for (const auto piece : kPieces) piece(mode);
}

// The next pieces of the requested step under way, up to and including the
// first one that works; the step's end closes the notice. The rest waits
// for the next turn of the event loop.
void RunNextPieces() {
  RefreshState& s = RefreshStatus();
  SpectrumJob& j = RefreshSpectrumJob();
  try {
    RunningFlag running;
    // The worker's spectrum first, as the turn's piece.
    if (j.finished && j.pass == s.piecePass && s.inPieces) {
      TakeSpectrumJob(s.pieceMode);
    } else {
      j.finished = false;
      while (s.inPieces) {
        // While a measurement runs, the spectrum on a worker.
        if (s.nextPiece == 0 && AcquisitionRunning() && QCoreApplication::instance()) {
          ++s.nextPiece;
          if (StartSpectrumJob(s.pieceMode)) return;  // its end posts the next turn
          continue;
        }
        const bool worked = kPieces[s.nextPiece++](s.pieceMode);
        if (s.nextPiece == kPieceCount) {
          s.inPieces = false;
          EndNotice();
        }
        if (worked) break;
      }
    }
  } catch (...) {
    j.finished = false;
    s.inPieces = false;
    EndNotice();
    if (s.waiting) PostWaiting();
    throw;
  }
  if (s.inPieces || s.waiting) PostWaiting();
}

// A turn of the event loop for the requested steps: the next pieces of the
// one under way, else the waiting request's first ones.
void ContinueRequested() {
  RefreshState& s = RefreshStatus();
  // The running step, or the end of the hold, posts the turn again; so
  // does the end of the step's spectrum on a worker.
  if (s.running || s.holds > 0) return;
  if (s.inPieces && RefreshSpectrumJob().running && RefreshSpectrumJob().pass == s.piecePass) return;
  FollowRecordFields();
  if (!s.inPieces) {
    if (!s.waiting) return;
    s.pieceMode = TakeWaiting();
    s.nextPiece = 0;
    s.inPieces = true;
    s.piecePass = ++s.passes;
    ForgetReadoutsOfAnotherPicture();
  }
  RunNextPieces();
}

// A step run now takes over the requested one under way: its request waits
// again, to be answered by that step when it covers it.
void TakeOverPieces() {
  RefreshState& s = RefreshStatus();
  if (!s.inPieces) return;
  s.inPieces = false;
  Remember(s.pieceMode);
}

}  // namespace

void AccountAllAndRefresh(std::int32_t RefreshMode) {
  RefreshState& s = RefreshStatus();
  // Whatever the command before changed of the record's fields, the windows
  // that show them follow first.
  if (!s.running) FollowRecordFields();
  if (s.running) {
    // Asked for by something the step runs: once, right after it.
    Remember(RefreshMode);
    return;
  }
  if (s.holds > 0) {
    // Held: once, when the hold ends (or by the step that ends it).
    Remember(RefreshMode);
    return;
  }
  TakeOverPieces();
  // This step answers a waiting request that asks for no more than it does.
  if (s.waiting && (IsFull(RefreshMode) || !IsFull(s.waitingMode))) s.waiting = false;
  try {
    RunStep(RefreshMode);
    if (s.waiting) RunStep(TakeWaiting());
  } catch (...) {
    if (s.waiting) PostWaiting();
    throw;
  }
  // Asked for during the second run: at the next turn of the event loop,
  // so that a window that always asks again cannot hold the step here.
  if (s.waiting) PostWaiting();
}

void RequestRefresh(std::int32_t RefreshMode) {
  Remember(RefreshMode);
  if (!RefreshStatus().running) PostWaiting();
}

void RestartRefresh(std::int32_t RefreshMode) {
  if (!RefreshStatus().running) TakeOverPieces();
  RequestRefresh(RefreshMode);
}

void FlushRefresh() {
  RefreshState& s = RefreshStatus();
  if (s.running || s.holds > 0) return;
  TakeOverPieces();
  if (!s.waiting) return;
  AccountAllAndRefresh(TakeWaiting());
}

bool FullRefreshWaiting() { return RefreshStatus().waiting && IsFull(RefreshStatus().waitingMode); }

namespace {
int g_viewsWaiting = 0;
}  // namespace

ViewsWaitForTheStep::ViewsWaitForTheStep() { ++g_viewsWaiting; }
ViewsWaitForTheStep::~ViewsWaitForTheStep() { --g_viewsWaiting; }
bool ViewsWaitForTheStep::Now() { return g_viewsWaiting > 0 && FullRefreshWaiting(); }

bool RefreshRunning() { return RefreshStatus().running || RefreshStatus().inPieces; }

bool RefreshComputing() {
  const RefreshState& s = RefreshStatus();
  return RefreshSpectrumJob().running ||
         (s.inPieces && s.nextPiece > 0 && s.nextPiece < kComputationPieces && s.holds == 0);
}

void SettleRefreshComputations() { SettleJob(); }

std::uint64_t RefreshPasses() { return RefreshStatus().passes; }

RefreshHold::RefreshHold() { ++RefreshStatus().holds; }

RefreshHold::~RefreshHold() {
  RefreshState& s = RefreshStatus();
  if (--s.holds == 0 && (s.waiting || s.inPieces)) PostWaiting();
}

namespace {
// Bands a worker made because the interface could not afford them
// (BandsAhead.h): the active channel is computed again, over them now.
const bool g_bandsMadeWake = (SetBandsMadeWake([] { AccountActiveChannel(); }), true);
}  // namespace

void AccountActiveChannel() {
  ForgetReadoutsOfAnotherPicture();
  if (IsChannel(ActiveChannel) && ChannelType(ActiveChannel) == kelvora::kTypePhaseMarker) return;
  AccountShownSpectrChannel(ActiveChannel);
  if (ActiveParametersShown()) AccountActiveParameters();
  // The signal view's parameter bar from the same spectrum.
  if (ViewSignalLoaded && Checked(mnuSignalStatusBarParameter)) AccountParameterBar();

  // The windows that show the active channel's analyses.
  if (ViewSpectrLoaded) {
    CallViewHook(ViewHook::SpectrBuildSpectr);
    if (Checked(mnuSpectrStatusBarParameter)) CallViewHook(ViewHook::SpectrOutStatusBarParameter);
  }
  if (ViewSignalLoaded && Checked(mnuSignalStatusBarParameter))
    CallViewHook(ViewHook::SignalOutStatusBarParameter);
  // The page computes the active channel's band values itself: the bar's
  // are there only while the bar is shown, and otherwise the data model
  // holds those of the window or channel computed before.
  if (ViewParametersLoaded) CallViewHook(ViewHook::ParametersOutData, 1);
  if (ViewTableLoaded) CallViewHook(ViewHook::TableBuildData);
  if (ViewSpectrumLoaded) CallViewHook(ViewHook::SpectrumBuildCascadeSpectrum);
  if (ViewTraectoriaLoaded) CallViewHook(ViewHook::TraectoriaBuildTraectoria);
  if (PluginAFLoaded) CallViewHook(ViewHook::AFBuildAF);
  if (ServiceSoundAlarmLoaded) CallViewHook(ViewHook::SoundAlarmRefreshData);
}
