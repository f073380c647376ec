#include "compute/BandsAhead.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Kelvora.h"
#include "compute/BandReadCost.h"
#include "compute/ChannelStep.h"
#include "compute/modLibrary.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "model/ComputedAhead.h"
#include "model/SharedNames.h"

namespace {

std::atomic<bool> g_making{false};
std::atomic<bool> g_inline{false};
std::atomic<void (*)()> g_wake{nullptr};
int g_mayWait = 0;  // BandsMayWait alive (interface thread)

// What a worker made bands for last: asked again over the same, the step
// makes them where it runs rather than hand them to a worker again (were
// the library's key ever to differ from the question's).
struct Made {
  std::int32_t channel = 0, frames = 0;
  RecordStamp record;
};
std::mutex g_madeLock;
Made g_made;

using GiveBackRooms = std::int32_t();

// A worker's end, for the interface thread's look: the record its bands
// were made for. The worker touches no Qt object; it wakes the loop.
std::mutex g_endedLock;
std::optional<RecordStamp> g_ended;
QPointer<QObject> g_watching;     // the application the look is kept for
std::atomic<bool> g_looked{false};  // a look is kept (else a queued call, as a loop without a watch needs)

// On the interface thread, at a wake of its loop: runs the wake while the
// record is still the one the bands were made for.
void LookForMadeBands() {
  std::optional<RecordStamp> ended;
  {
    const std::lock_guard lock(g_endedLock);
    ended.swap(g_ended);
  }
  if (void (*wake)() = g_wake.load(); ended && wake && RecordStamp::Now() == *ended) wake();
}

// Keeps the look on the loop, once an application (interface thread).
void WatchMadeBands() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || g_watching == app) return;
  if (AtEveryInterfaceWake(app, &LookForMadeBands)) g_watching = app;
  g_looked = !g_watching.isNull();
}

// Tells the interface thread the bands are made (the worker's thread).
void WakeTheInterface(const RecordStamp& record) {
  {
    const std::lock_guard lock(g_endedLock);
    g_ended = record;
  }
  if (g_looked.load()) {
    WakeInterfaceLoop();
    return;
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &LookForMadeBands, Qt::QueuedConnection);
}

bool Held(const ChannelStepInputs& in) {
  return KelvoraCall<decltype(VolumeBandsHeld)>("VolumeBandsHeld", std::int32_t{0}, in.codes, in.channel,
                                                 in.frames, static_cast<double>(in.freqDesc), in.markCount,
                                                 in.marks.data()) != 0;
}

}  // namespace

BandsMayWait::BandsMayWait() { ++g_mayWait; }
BandsMayWait::~BandsMayWait() { --g_mayWait; }

ChannelStepResults AccountChannelStepHere(const ChannelStepInputs& in, const SpectrumArrays& arrays) {
  const ChannelStepExports library = ChannelStepExportsFor(in);
  // The interface thread makes no bands it cannot afford: a worker makes
  // them, and the volume field's values are pending meanwhile.
  if (!LeaveBandsToAWorker(in)) return AccountChannelStep(in, library, arrays);
  ChannelStepInputs rest = in;
  rest.volumeField = false;
  ChannelStepResults r = AccountChannelStep(rest, library, arrays);
  r.volumeFieldRan = true;
  r.fieldMax.fill(kVolumePending);
  r.fieldMean.fill(kVolumePending);
  r.sko = kVolumePending;
  r.valueList(0) = 0.0;
  // The work arrays hold the spectrum again, as after the volume field.
  if (in.frames > 0 && arrays.workRe != nullptr && arrays.spectrRe != nullptr) {
    const auto n = static_cast<std::size_t>(std::min(in.frames, DataNGlobal));
    std::copy_n(arrays.spectrRe, n, arrays.workRe);
    std::copy_n(arrays.spectrIm, n, arrays.workIm);
  }
  return r;
}

bool VolumeValuePending(std::int32_t value) { return value == kVolumePending; }

bool SpreadPending(double sko) { return sko == static_cast<double>(kVolumePending); }

void SetBandsMadeWake(void (*wake)()) { g_wake = wake; }

bool BandsBeingMade() { return g_making.load(); }

void KeepBandsInline(bool off) { g_inline = off; }

bool LeaveBandsToAWorker(const ChannelStepInputs& in) {
  if (g_mayWait == 0 || g_inline.load() || !in.volumeField || !IsChannel(in.channel) || in.codes == nullptr || in.frames < 2 ||
      in.freqDesc <= 0)
    return false;
  // Only a displacement's volume field makes bands.
  if (in.type[in.channel] != 1) return false;
  if (BandReadSeconds(in.frames, 1, 0) <= kInterfaceBudgetSeconds || Held(in)) return false;
  const RecordStamp record = RecordStamp::Now();
  {
    const std::lock_guard lock(g_madeLock);
    if (g_made.channel == in.channel && g_made.frames == in.frames && g_made.record == record) return false;
  }
  // A worker at it (this channel's or another's): the values stay pending
  // until it wakes the interface, which then asks again.
  WatchMadeBands();
  if (g_making.exchange(true)) return true;
  auto codes = std::make_shared<std::vector<std::int16_t>>(
      in.codes, in.codes + static_cast<std::size_t>(in.frames) * kChannelCount);
  auto made = std::make_shared<ChannelStepInputs>(in);
  made->codes = codes->data();
  made->spectrum = made->takeSpectrum = true;
  made->probes = false;
  const ChannelStepExports library = ChannelStepExportsFor(*made);
  GiveBackRooms* const giveBack = KelvoraExport<GiveBackRooms>("VolumeBandRoomsGiveBack");
  OnKeptWorker([codes = std::move(codes), made = std::move(made), library, giveBack, record]() mutable {
    {
      SpectrumBuffers buffers;
      AccountChannelStep(*made, library, buffers.Arrays());
    }
    {
      const std::lock_guard lock(g_madeLock);
      g_made = {made->channel, made->frames, record};
    }
    codes.reset();
    if (giveBack) giveBack();
    g_making = false;
    WakeTheInterface(record);
  });
  return true;
}
