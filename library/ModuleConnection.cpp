// Module connections: opening steps, release, block layouts, rate limits.
#include "ModuleConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "common/channelrate.h"
#include "common/littleendian.h"

namespace kelvora::module {

namespace {

using le::F64;
using le::PutF64;
using le::PutU16;
using le::U16;
using le::U32;

// A zero-terminated text field of at most `width` bytes.
std::string Text(const std::uint8_t* b, std::size_t off, std::size_t width) {
  // A field filled to its full width needs no zero byte: the scan stops at `width` and takes all
  // of it.
  std::size_t n = 0;
  while (n < width && b[off + n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(b + off), n);
}
}  // namespace

// Each value goes to a fixed byte offset instead of the struct being copied whole, so padding in
// AdcParameters cannot shift the block. Eight words take bytes 0 to 15, the 128 table words 16 to
// 271 and three doubles 272 to 295. DecodeAdcParameters reads the same offsets, so a change here
// must be made there too.
std::array<std::uint8_t, kAdcParsBytes> EncodeAdcParameters(const AdcParameters& p) {
  std::array<std::uint8_t, kAdcParsBytes> b{};
  PutU16(b.data(), 0, p.clockSource);
  PutU16(b.data(), 2, p.clockOutput);
  PutU16(b.data(), 4, p.inputMode);
  PutU16(b.data(), 6, p.syncType);
  PutU16(b.data(), 8, p.syncMode);
  PutU16(b.data(), 10, p.syncChannel);
  // The signed threshold travels as its 16-bit pattern: -1 is stored as 65535, and the cast back
  // in DecodeAdcParameters makes it -1 again.
  PutU16(b.data(), 12, static_cast<std::uint16_t>(p.syncThreshold));
  PutU16(b.data(), 14, p.channelCount);
  for (int i = 0; i < 128; ++i) PutU16(b.data(), 16 + 2 * i, p.controlTable[i]);
  PutF64(b.data(), 272, p.adcRateKhz);
  PutF64(b.data(), 280, p.interFrameDelayMs);
  PutF64(b.data(), 288, p.frameRateHz);
  return b;
}

// `b` must hold at least 296 bytes. No value is range-checked, so the caller gets whatever the
// block says.
AdcParameters DecodeAdcParameters(const std::uint8_t* b) {
  AdcParameters p;
  p.clockSource = U16(b, 0);
  p.clockOutput = U16(b, 2);
  p.inputMode = U16(b, 4);
  p.syncType = U16(b, 6);
  p.syncMode = U16(b, 8);
  p.syncChannel = U16(b, 10);
  p.syncThreshold = static_cast<std::int16_t>(U16(b, 12));
  p.channelCount = U16(b, 14);
  for (int i = 0; i < 128; ++i) p.controlTable[i] = U16(b, 16 + 2 * i);
  p.adcRateKhz = F64(b, 272);
  p.interFrameDelayMs = F64(b, 280);
  p.frameRateHz = F64(b, 288);
  return p;
}

// The fields are packed with no alignment, such as a 32-bit number at 609 and a double at 638, so
// each is read by its own offset. The last field ends at byte 6187, which the block must reach.
ModuleDescription DecodeModuleDescription(const std::uint8_t* b) {
  ModuleDescription d;
  d.manufacturer = Text(b, 0, 25);
  d.moduleName = Text(b, 25, 25);
  // All 16 bytes are copied, zeros included, unlike the text fields, which end at their first
  // zero.
  std::memcpy(d.serial.data(), b + 50, 16);
  d.revision = static_cast<char>(b[66]);
  d.comment = Text(b, 68, 256);
  d.interfacePresent = U32(b, 324);
  d.interfaceName = Text(b, 328, 25);
  d.interfaceComment = Text(b, 353, 256);
  d.controllerPresent = U32(b, 609);
  d.controllerName = Text(b, 613, 25);
  d.controllerClockKhz = F64(b, 638);
  d.firmwareVersion = Text(b, 646, 10);
  d.firmwareDate = Text(b, 656, 14);
  d.firmwareManufacturer = Text(b, 670, 25);
  d.firmwareAuthor = Text(b, 695, 25);
  d.firmwareComment = Text(b, 720, 256);
  d.controllerComment = Text(b, 976, 256);
  d.adcPresent = U32(b, 1232);
  d.adcName = Text(b, 1236, 25);
  // Offsets and scales are two whole tables, not interleaved pairs: 1261 + 128 * 8 = 2285 starts
  // the scales, and 2285 + 1024 = 3309 the comment after them.
  for (int g = 0; g < 128; ++g) {
    d.adcOffset[g] = F64(b, 1261 + 8 * g);
    d.adcScale[g] = F64(b, 2285 + 8 * g);
  }
  d.adcComment = Text(b, 3309, 256);
  d.dacPresent = U32(b, 3565);
  d.dacName = Text(b, 3569, 25);
  for (int g = 0; g < 128; ++g) {
    d.dacOffset[g] = F64(b, 3594 + 8 * g);
    d.dacScale[g] = F64(b, 4618 + 8 * g);
  }
  d.dacComment = Text(b, 5642, 256);
  d.digitalPresent = U32(b, 5898);
  d.digitalName = Text(b, 5902, 25);
  d.digitalInputs = U16(b, 5927);
  d.digitalOutputs = U16(b, 5929);
  d.digitalComment = Text(b, 5931, 256);
  return d;
}

// Gain code 2 on input 5 gives 128 + 5 + 32 = 165, or 133 when differential. Inputs count from 0
// and are cut to 0..31.
std::uint16_t ControlWord(int gainCode, int input, bool differential) {
  // Two bits of gain; an out-of-range code is cut to them rather than
  // spilling into other fields of the word.
  return static_cast<std::uint16_t>((gainCode & 3) * 64 + (input & 31) + (differential ? 0 : 32));
}

// Words follow channel order, one for each enabled channel. Channels 1 and 3 at gain code 0, not
// differential, give 32 and 34. A null `enabled` gives an empty table, a null `gains` gain code 0
// throughout.
std::vector<std::uint16_t> ControlTable(const std::int32_t* enabled, const std::int32_t* gains,
                                        bool differential) {
  std::vector<std::uint16_t> words;
  if (!enabled) return words;
  for (int c = 0; c < kChannels; ++c) {
    if (enabled[c] == 1) words.push_back(ControlWord(gains ? gains[c] : 0, c, differential));
  }
  return words;
}

// Counts entries equal to 1, the same test ControlTable uses, so an accepted `n` is also the
// number of words that table will have. Zero channels are refused.
std::int32_t CheckChannelTable(std::int32_t n, const std::int32_t* enabled, const std::int32_t* gains) {
  if (!enabled) return kErrChannelOnCopy;
  if (!gains) return kErrChannelVolumeCopy;
  const auto on = std::count(enabled, enabled + kChannels, 1);
  return n >= 1 && n <= kChannels && n == on ? kOk : kErrChannelOnCopy;
}

// A total exactly at the limit passes. The limits are repeated in Hz in RateLimitHz, and the two
// must agree.
std::int32_t CheckRateLimit(char revision, double totalKhz) {
  if (revision == 'A') return totalKhz > 100.0 ? kErrRateRevA : kOk;
  return totalKhz > 200.0 ? kErrRateOther : kOk;
}

std::int64_t RateLimitHz(char revision) { return revision == 'A' ? 100000 : 200000; }

// A per-channel rate rounded up can push the product just past the limit. If ChannelRate gives
// 66667 for 200000 over 3 channels, the product is 200001 and the limit itself is returned. Other
// totals above the limit come back unchanged, so a rate check can still refuse them.
std::int64_t ProgrammedTotalHz(char revision, std::int32_t perChannelHz, std::int32_t channels) {
  const std::int64_t total = std::int64_t{perChannelHz} * channels;
  const std::int64_t limit = RateLimitHz(revision);
  if (total > limit && ChannelRate(static_cast<std::int32_t>(limit), channels) == perChannelHz) return limit;
  return total;
}

std::int32_t RunningChannelRate(const AdcParameters& readBack, std::int64_t askedTotalHz,
                                std::int32_t channels) {
  const double frameHz = readBack.frameRateHz;
  // The module's own frame rate is preferred. NaN, infinite, tiny or too large values fall through
  // to the rate worked out from the total asked; the upper bound keeps the rounded result within
  // 32 bits.
  if (std::isfinite(frameHz) && frameHz >= 0.5 && frameHz < 2147483647.0) return CLng(frameHz);
  return ChannelRate(static_cast<std::int32_t>(
                         std::clamp<std::int64_t>(askedTotalHz, 0, std::numeric_limits<std::int32_t>::max())),
                     channels);
}

// Built at the first call, then the same object for every caller. A stop function that uses it
// must be registered with StopAtUnload after that first call, or the connection could be destroyed
// before the function runs.
Connection& MonitoringConnection() {
  static Connection c;
  return c;
}

Connection& RecordingConnection() {
  static Connection c;
  return c;
}

// Registering the same function again does nothing. One that atexit refuses is not remembered, so
// a later call tries again.
void StopAtUnload(void (*stop)()) {
  static std::mutex lock;
  static std::vector<void (*)()> registered;
  std::lock_guard<std::mutex> guard(lock);
  if (std::find(registered.begin(), registered.end(), stop) != registered.end()) return;
  // Functions given to atexit from a shared library run when it is
  // unloaded, or at exit, each before every static object whose
  // construction was complete when it was registered.
  if (std::atexit(stop) == 0) registered.push_back(stop);
}

std::int32_t StepCheckVersion() { return GetDllVersion() == kLusbapiVersion ? kOk : kErrDllVersion; }

// The later steps call through `module` without testing it, so they may run only after this one
// succeeds.
std::int32_t StepCreate(Connection& c) {
  c.module = static_cast<ILE140*>(CreateLInstance("e140"));
  return c.module ? kOk : kErrCreateInstance;
}

// The lowest slot that opens is taken; `slot` keeps its old value when none does.
std::int32_t StepOpenSlot(Connection& c) {
  for (int slot = 0; slot < kMaxVirtualSlots; ++slot) {
    if (c.module->OpenLDevice(static_cast<std::uint16_t>(slot))) {
      c.slot = slot;
      return kOk;
    }
  }
  return kErrOpenDevice;
}

std::int32_t StepHandle(Connection& c) {
  c.handle = c.module->GetModuleHandle();
  return c.handle == kInvalidLHandle ? kErrModuleHandle : kOk;
}

std::int32_t StepName(Connection& c, bool compareName) {
  c.name.fill(0);
  if (!c.module->GetModuleName(c.name.data())) return kErrModuleName;
  // Forces an end to the name, so that strcmp cannot run past the array.
  c.name.back() = 0;
  if (compareName && std::strcmp(c.name.data(), "E140") != 0) return kErrNotE140;
  return kOk;
}

std::int32_t StepUsbSpeed(Connection& c) { return c.module->GetUsbSpeed(&c.usbSpeed) ? kOk : kErrUsbSpeed; }

// The caller picks the code for a failed read. In that case the decoded description and serial
// keep their earlier values.
std::int32_t StepDescription(Connection& c, std::int32_t code) {
  if (!c.module->GET_MODULE_DESCRIPTION(c.descriptionBlock.data())) return code;
  c.description = DecodeModuleDescription(c.descriptionBlock.data());
  c.serial = c.description.serial;
  return kOk;
}

// Each step runs only if all before it succeeded. The first failure goes through Release, so no
// instance stays held, and its code is returned unless the release fails as well.
std::int32_t OpenFull(Connection& c) {
  std::int32_t code = StepCheckVersion();
  if (code == kOk) code = StepCreate(c);
  if (code == kOk) code = StepOpenSlot(c);
  if (code == kOk) code = StepHandle(c);
  if (code == kOk) code = StepName(c, true);
  if (code == kOk) code = StepUsbSpeed(c);
  if (code == kOk) code = StepDescription(c, kErrModuleDescription);
  return code == kOk ? kOk : Release(c, code);
}

std::int32_t OpenToSlot(Connection& c) {
  std::int32_t code = StepCheckVersion();
  if (code == kOk) code = StepCreate(c);
  if (code == kOk) code = StepOpenSlot(c);
  return code == kOk ? kOk : Release(c, code);
}

// With no module this only resets the handle and returns `code`, so a repeated call does no harm.
// A failed release replaces the code passed in, even a success.
std::int32_t Release(Connection& c, std::int32_t code) {
  if (c.module) {
    const bool ok = c.module->ReleaseLInstance();
    c.module = nullptr;
    if (!ok) code = kErrRelease;
  }
  c.handle = kInvalidLHandle;
  return code;
}

// Polls about every 20 ms. Completion is tested first, so a finished request counts as done even
// if a stop or the deadline has come. The deadline applies only when `freeRunning`; otherwise the
// wait lasts until the request ends or `stop` is set.
WaitOutcome WaitRequest(LHANDLE handle, LOverlapped* overlapped, std::uint32_t timeoutMs, bool freeRunning,
                        const std::atomic<bool>* stop) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::uint32_t transferred = 0;
    if (LusbGetOverlappedResult(handle, overlapped, &transferred, false)) return WaitOutcome::kDone;
    if (LusbGetLastError() != kErrorIoIncomplete) return WaitOutcome::kFailed;
    if (stop && stop->load()) return WaitOutcome::kStopped;
    if (freeRunning && Clock::now() >= deadline) return WaitOutcome::kFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The two requests share one buffer of 2 * `words` codes, the second starting at `words`. They
// point into this object and the buffer, so both must stay in place while a read is pending, and
// this must not be called then, as it clears the flags.
void StreamReads::Prepare(std::int16_t* buffer, std::size_t words, std::uint32_t timeout) {
  timeoutMs = timeout;
  for (int i = 0; i < 2; ++i) {
    request[i].Buffer = buffer + i * words;
    request[i].NumberOfWordsToPass = static_cast<std::uint32_t>(words);
    request[i].NumberOfWordsPassed = 0;
    request[i].Overlapped = &overlapped[i];
    request[i].TimeOut = timeout;
    pending[i] = false;
  }
}

bool StreamReads::Submit(ILE140* module, int i) {
  request[i].NumberOfWordsPassed = 0;
  if (!module->ReadData(&request[i])) return false;
  // Set only once the driver has accepted the read, so Settle never waits for one that was not
  // started.
  pending[i] = true;
  return true;
}

WaitOutcome StreamReads::Wait(LHANDLE handle, int i, std::uint32_t silenceMs, bool freeRunning,
                              const std::atomic<bool>* stop) {
  const WaitOutcome got = WaitRequest(handle, &overlapped[i], silenceMs, freeRunning, stop);
  // After a stop, timeout or failure the flag stays set, leaving the read for Settle to finish.
  if (got == WaitOutcome::kDone) pending[i] = false;
  return got;
}

// Cancels what is still pending, then polls until each read has an outcome or `timeoutMs` has
// passed. Flags still set on return mark reads whose outcome did not come in time.
void StreamReads::Settle(LHANDLE handle) {
  // A read is over once the driver gives its outcome, whatever it is.
  auto stillPending = [&] {
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      if (!pending[i]) continue;
      std::uint32_t transferred = 0;
      if (LusbGetOverlappedResult(handle, &overlapped[i], &transferred, false) ||
          LusbGetLastError() != kErrorIoIncomplete) {
        pending[i] = false;
      } else {
        any = true;
      }
    }
    return any;
  };
  if (!stillPending()) return;
  LusbCancelIo(handle);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (stillPending() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Time to gather the frames plus a second's margin: 32768 frames at 100 kHz give 327.68 + 1000,
// cut to 1327 ms. A rate that is zero, negative or NaN gives 1000, and the cap keeps the value
// within 32 bits.
std::uint32_t RequestTimeoutMs(double frames, double rateKhz) {
  const double ms = rateKhz > 0 ? std::trunc(frames / rateKhz + 1000.0) : 1000.0;
  if (!(ms >= 0)) return 1000;
  return ms > 4.0e9 ? 4000000000u : static_cast<std::uint32_t>(ms);
}

}  // namespace kelvora::module
