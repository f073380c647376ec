#include "core/modRefresh.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/frmWarning.h"
#include "core/modAccount.h"
#include "core/modCommands.h"
#include "core/modGlobal.h"
#include "core/modViewHooks.h"

namespace {

struct RefreshState {
  bool running = false;
  bool waiting = false;  // a request waits to be run
  std::int32_t waitingMode = 0;
  bool posted = false;  // a run of the waiting request is on its way through the event loop
  std::uint64_t passes = 0;
  int holds = 0;  // RefreshHold objects alive
};

RefreshState& State() {
  static RefreshState s;
  return s;
}

bool IsFull(std::int32_t mode) { return mode == 1; }

// A request joins the one that waits; the joint request is full when any of
// them is.
void Remember(std::int32_t mode) {
  RefreshState& s = State();
  if (!s.waiting || !IsFull(s.waitingMode)) s.waitingMode = mode;
  s.waiting = true;
}

std::int32_t TakeWaiting() {
  State().waiting = false;
  return State().waitingMode;
}

// The waiting request runs at the next turn of the event loop.
void PostWaiting() {
  RefreshState& s = State();
  QCoreApplication* app = QCoreApplication::instance();
  if (s.posted || !app) return;  // without an event loop the next step or FlushRefresh takes it
  s.posted = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        State().posted = false;
        FlushRefresh();
      },
      Qt::QueuedConnection);
}

// Stage 21: outside acquisition the notice window closes, the wait notice of
// stage 1 and any other notice that was open. Runs on every way out of the
// step, an error included.
class NoticeEnd {
 public:
  NoticeEnd() = default;
  NoticeEnd(const NoticeEnd&) = delete;
  NoticeEnd& operator=(const NoticeEnd&) = delete;
  ~NoticeEnd() {
    if (!AcquisitionRunning() && WarningLoaded) frmWarning::Unload();
  }
};

class RunningFlag {
 public:
  RunningFlag() { State().running = true; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;
  ~RunningFlag() { State().running = false; }
};

void RotorFormStage() {
  if (!ViewFormaRotorLoaded && !ViewFormaRotorDiagramLoaded && !ViewFormaRotorSpectrLoaded) return;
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
}

void RunStep(std::int32_t mode) {
  RunningFlag running;
  ++State().passes;
  NoticeEnd noticeEnd;

  // 1. The wait notice.
  if (IsFull(mode) && !AcquisitionRunning() && !WarningLoaded && !Checked(mnuViewScan))
    frmWarning::Load()->TextWarning(QStringLiteral("Подождите, идет обработка данных ..."), QString(),
                                    QString());

  // 2-3. Phase marks and the active channel's spectrum; with the orbit view
  // the partner's zero code first, so that the spectrum arrays end up
  // holding the active channel's spectrum.
  if (ViewSignalLoaded || ViewSpectrLoaded || ViewTraectoriaLoaded) {
    AccountPhaseMarks();
    if (ViewTraectoriaLoaded)
      if (const std::int32_t partner = OrbitPartner()) AccountSpectrChannel(partner, false);
    AccountSpectrChannel(ActiveChannel);
  }

  // 4. Parameters of the active channel, whatever windows are open.
  if (ParameterBarShown()) AccountActiveParameters();

  // 5. Channel maxima.
  if (ViewSignalLoaded || ViewTraectoriaLoaded) AccountChannelMaxima();

  // 6-9. The spectrum, cascade, signal and orbit views.
  if (ViewSpectrLoaded) {
    CallViewHook(ViewHook::SpectrBuildSpectr);
    if (Checked(mnuSpectrStatusBarParameter)) CallViewHook(ViewHook::SpectrOutStatusBarParameter);
  }
  if (ViewSpectrumLoaded) CallViewHook(ViewHook::SpectrumBuildCascadeSpectrum);
  if (ViewSignalLoaded) {
    CallViewHook(ViewHook::SignalSetMaxValueMas);
    if (IsFull(mode)) CallViewHook(ViewHook::SignalAccountChannelY0);
    CallViewHook(ViewHook::SignalBuildSignal);
    if (Checked(mnuSignalStatusBarParameter) && ViewSignalLoaded)
      CallViewHook(ViewHook::SignalOutStatusBarParameter);
  }
  if (ViewTraectoriaLoaded) CallViewHook(ViewHook::TraectoriaBuildTraectoria);

  // 10. Rotor form.
  RotorFormStage();

  // 11-20. The other windows that show data.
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
  // 21. End of the notice: noticeEnd.
}

}  // namespace

void AccountAllAndRefresh(std::int32_t RefreshMode) {
  RefreshState& s = State();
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
  if (!State().running) PostWaiting();
}

void FlushRefresh() {
  RefreshState& s = State();
  if (!s.waiting || s.running || s.holds > 0) return;
  AccountAllAndRefresh(TakeWaiting());
}

bool RefreshRunning() { return State().running; }

std::uint64_t RefreshPasses() { return State().passes; }

RefreshHold::RefreshHold() { ++State().holds; }

RefreshHold::~RefreshHold() {
  RefreshState& s = State();
  if (--s.holds == 0 && s.waiting) PostWaiting();
}
