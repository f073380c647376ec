#include "compute/BandsAhead.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <memory>
#include <vector>

#include "Kelvora.h"
#include "compute/BandReadCost.h"
#include "compute/ChannelStep.h"
#include "compute/modLibrary.h"
#include "model/base/KeptWorkers.h"
#include "model/ComputedAhead.h"
#include "model/SharedNames.h"

namespace {

std::atomic<bool> g_making{false};
std::atomic<bool> g_inline{false};
std::atomic<void (*)()> g_wake{nullptr};
int g_mayWait = 0;  // BandsMayWait alive (interface thread)

using GiveBackRooms = std::int32_t();

// Runs the wake on the interface thread while the record is still the one
// the bands were made for.
void WakeTheInterface(const RecordStamp& record) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app,
      [record] {
        if (void (*wake)() = g_wake.load(); wake && RecordStamp::Now() == record) wake();
      },
      Qt::QueuedConnection);
}

bool Held(const ChannelStepInputs& in) {
  return KelvoraCall<decltype(VolumeBandsHeld)>("VolumeBandsHeld", std::int32_t{0}, in.codes, in.channel,
                                                 in.frames, static_cast<double>(in.freqDesc), in.markCount,
                                                 in.marks.data()) != 0;
}

}  // namespace

BandsMayWait::BandsMayWait() { ++g_mayWait; }
BandsMayWait::~BandsMayWait() { --g_mayWait; }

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
  if (in.type[static_cast<std::size_t>(in.channel - 1)] != 1) return false;
  if (BandReadSeconds(in.frames, 1, 0) <= kInterfaceBudgetSeconds || Held(in)) return false;
  // A worker at it (this channel's or another's): the values stay pending
  // until it wakes the interface, which then asks again.
  if (g_making.exchange(true)) return true;
  auto codes = std::make_shared<std::vector<std::int16_t>>(
      in.codes, in.codes + static_cast<std::size_t>(in.frames) * kChannelCount);
  auto made = std::make_shared<ChannelStepInputs>(in);
  made->codes = codes->data();
  made->spectrum = made->takeSpectrum = true;
  made->probes = false;
  const ChannelStepExports library = ChannelStepExportsFor(*made);
  GiveBackRooms* const giveBack = KelvoraExport<GiveBackRooms>("VolumeBandRoomsGiveBack");
  const RecordStamp record = RecordStamp::Now();
  OnKeptWorker([codes = std::move(codes), made = std::move(made), library, giveBack, record]() mutable {
    {
      SpectrumBuffers buffers;
      AccountChannelStep(*made, library, buffers.Arrays());
    }
    codes.reset();
    if (giveBack) giveBack();
    g_making = false;
    WakeTheInterface(record);
  });
  return true;
}
