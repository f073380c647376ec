// The driver's exports and the simulated E14-140 behind them: the device, its connections and
// their stream. The stream is computed when asked about, and words wait in an unlimited FIFO
// without a pending read, so none is lost. The set-up file: E140SimConfig.cpp; the inputs'
// signals: E140SimInputs.cpp.
#include "E140Simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "E140SimConfig.h"
#include "E140SimInputs.h"
#include "common/fileversion.h"
#include "common/littleendian.h"

// Stands in for the module's driver without hardware. CreateLInstance makes a SimE140 from the
// set-up file and lists it in gInstances, where the free functions look up the handles they are
// given. ReadData queues requests, and ServiceLocked fills them from the front with as many words
// as the elapsed time has produced; no thread works in the background, so reads advance only
// inside calls. Each connection's state is under its own mu_, while TheDevice keeps the digital
// lines and last parameters across connections. Where both locks are needed, mu_ is taken before
// the device's.
KELVORA_DECLARE_FILE_VERSION(3, 4, 0, 2);

namespace {

using Clock = std::chrono::steady_clock;
using e140sim::Config;
using e140sim::InputCode;
using e140sim::Lower;

// The set-up the file KELVORA_E140_SIM names gives, read again at every
// connection.
Config LoadConfig() { return e140sim::LoadConfig(std::getenv(e140sim::kConfigEnv)); }

constexpr double kControllerClockKhz = 16000.0;  // the ADC rate is a whole divisor of it

// ---------------------------------------------------------------------------
// Byte-block writers (little-endian, field by field)

using kelvora::le::PutF64;
using kelvora::le::PutU16;
using kelvora::le::PutU32;

// Clears the field and copies at most width - 1 bytes, so longer text is cut and a terminating
// zero always remains. The width must be at least 1.
void PutText(std::uint8_t* b, std::size_t off, std::size_t width, const std::string& s) {
  std::memset(b + off, 0, width);
  std::memcpy(b + off, s.data(), std::min(s.size(), width - 1));
}

// The ADC parameters as the module holds them.
struct AdcState {
  std::uint16_t clockSource = 0, clockOutput = 0, inputMode = 0, syncType = 0, syncMode = 0, syncChannel = 0;
  std::int16_t syncThreshold = 0;
  std::uint16_t channels = 1;
  std::array<std::uint16_t, 128> table{};
  // frameHz is derived by UpdateFrameRate from the channel count, rate and delay; change any of
  // them and it must be worked out again.
  double rateKhz = 100.0, delayMs = 0.01, frameHz = 0;
};

// The offsets must agree with those SET_ADC_PARS reads. Eight 16-bit fields fill bytes 0 to 15,
// the 128 table entries bytes 16 to 271, and the doubles follow. The frame rate at 288 is reported
// only; SET_ADC_PARS does not read it back.
void EncodeAdc(const AdcState& s, std::uint8_t* b) {
  std::memset(b, 0, kAdcParsBytes);
  PutU16(b, 0, s.clockSource);
  PutU16(b, 2, s.clockOutput);
  PutU16(b, 4, s.inputMode);
  PutU16(b, 6, s.syncType);
  PutU16(b, 8, s.syncMode);
  PutU16(b, 10, s.syncChannel);
  PutU16(b, 12, static_cast<std::uint16_t>(s.syncThreshold));
  PutU16(b, 14, s.channels);
  for (int i = 0; i < 128; ++i) PutU16(b, 16 + 2 * i, s.table[i]);
  PutF64(b, 272, s.rateKhz);
  PutF64(b, 280, s.delayMs);
  PutF64(b, 288, s.frameHz);
}

// Fills the packed block at fixed offsets, each field starting where the one before it ends or
// after bytes left at zero. Clearing it first gives every byte not written below a known value.
void BuildDescription(const Config& c, std::uint8_t* b) {
  std::memset(b, 0, kModuleDescriptionBytes);
  PutText(b, 0, 25, "Kelvora simulator");
  PutText(b, 25, 25, c.name);
  // Unlike PutText, this may use the whole field: a serial of 16 characters fills bytes 50 to 65
  // and has no terminating zero.
  std::memcpy(b + 50, c.serial.data(), std::min<std::size_t>(c.serial.size(), 16));
  b[66] = static_cast<std::uint8_t>(c.revision);
  PutText(b, 68, 256, "Simulated E14-140 module");
  PutU32(b, 324, 1);
  PutText(b, 328, 25, "USB 2.0");
  PutText(b, 353, 256, "Simulated USB interface");
  PutU32(b, 609, 1);
  PutText(b, 613, 25, "MCU (simulated)");
  PutF64(b, 638, kControllerClockKhz);
  PutText(b, 646, 10, "3.5");
  PutText(b, 656, 14, "2024.01.15");
  PutText(b, 670, 25, "Kelvora");
  PutText(b, 695, 25, "Kelvora");
  PutText(b, 720, 256, "Simulated firmware");
  PutText(b, 976, 256, "Controller of the simulated module");
  PutU32(b, 1232, 1);
  PutText(b, 1236, 25, "ADC 14 bit (simulated)");
  // The tables have room for 128 gains, 1024 bytes each, so the scales start at 1261 + 1024 =
  // 2285. Only four gains exist here; the others get offset 0 and scale 1, which change nothing.
  for (int g = 0; g < 128; ++g) {
    PutF64(b, 1261 + 8 * g, g < 4 ? c.adcOffset[g] : 0.0);
    PutF64(b, 2285 + 8 * g, g < 4 ? c.adcScale[g] : 1.0);
  }
  PutText(b, 3309, 256, "Simulated ADC");
  // Without a DAC, bytes 3565 to 5897 stay zero, the flag at 3565 among them.
  if (c.dac) {
    PutU32(b, 3565, 1);
    PutText(b, 3569, 25, "DAC 12 bit (simulated)");
    for (int g = 0; g < 128; ++g) {
      PutF64(b, 3594 + 8 * g, g < 4 ? c.dacOffset[g] : 0.0);
      PutF64(b, 4618 + 8 * g, g < 4 ? c.dacScale[g] : 1.0);
    }
    PutText(b, 5642, 256, "Simulated DAC");
  }
  PutU32(b, 5898, 1);
  PutText(b, 5902, 25, "TTL 16/16 (simulated)");
  PutU16(b, 5927, 16);
  PutU16(b, 5929, 16);
  PutText(b, 5931, 256, "Simulated digital lines");
}

// ---------------------------------------------------------------------------
// The device: what outlives one connection.

struct Device {
  // Guards the fields below, which several connections may reach at once.
  std::mutex mu;
  bool ttlEnabled = false;
  std::uint16_t ttlOut = 0;
  // The block as the caller sent it, before SET_ADC_PARS fits the rate and delay.
  std::array<std::uint8_t, kAdcParsBytes> lastPars{};
};

Device& TheDevice() {
  static Device d;
  return d;
}

std::mutex gInstancesMu;
// Holds the addresses of the instances not yet released, so that a handle can be checked without
// reading through it.
std::set<const void*> gInstances;
long gInstancesMade = 0;  // under gInstancesMu
// One per thread, so a failure in one thread does not replace the code another is about to read.
thread_local std::uint32_t tLastError = 0;

// The values of LOverlapped's state. ReadData sets kPending, and the read then ends in either
// kDone or kCancelled. OverlappedResult reports a general failure for any other value.
constexpr std::uint32_t kPending = 1, kDone = 2, kCancelled = 3;

// Every thread that submits a read is watched: the bounds of its stack and a
// flag that goes up when it ends. A read record on the stack of a thread that
// has ended is memory nobody owns any more; each write the module makes into
// one is counted.
struct ThreadWatch {
  // Shared, because a queued read may still need the flag after the thread and its ThreadWatch are
  // gone.
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::uintptr_t stackLo = 0, stackHi = 0;

  // If the stack's bounds cannot be had, both stay 0 and OnStack is false for every address, so
  // the thread's reads are not watched.
  ThreadWatch() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
      stackLo = reinterpret_cast<std::uintptr_t>(addr);
      stackHi = stackLo + size;
    }
    pthread_attr_destroy(&attr);
  }
  // Runs at thread exit, since tWatch is thread-local.
  ~ThreadWatch() { ended->store(true); }
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;

  bool OnStack(const void* p) const {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return a >= stackLo && a < stackHi;
  }
};
thread_local ThreadWatch tWatch;
// Atomic because connections add to it under different locks and WritesIntoEndedThreads reads it
// under none.
std::atomic<long> gWritesIntoEndedThreads{0};

class SimE140;
SimE140* FindInstance(LHANDLE h);

// One connection to the module. Public methods take mu_ themselves, and private ones named with
// Locked expect it to be held already, since a std::mutex cannot be taken twice by one thread. The
// destructor is private, so an instance ends only through ReleaseLInstance.
class SimE140 final : public ILE140 {
 public:
  explicit SimE140(Config cfg) : cfg_(std::move(cfg)) {
    // Generate takes input 0 and gain 0 from this word, as its bits 0 to 4 and 6 to 7 are clear.
    adc_.table[0] = 32;
    UpdateFrameRate();
    std::lock_guard<std::mutex> lock(gInstancesMu);
    gInstances.insert(this);
    ++gInstancesMade;
  }

  bool OpenLDevice(std::uint16_t virtualSlot) override {
    std::lock_guard<std::mutex> lock(mu_);
    // Fails comes first, so a try at a wrong slot counts as a call too.
    if (Fails("OpenLDevice") || cfg_.slot < 0 || virtualSlot != cfg_.slot) return false;
    open_ = true;
    return true;
  }
  bool CloseLDevice() override {
    std::lock_guard<std::mutex> lock(mu_);
    // Reads still queued are marked cancelled, so a thread waiting for one stops waiting. The ADC
    // parameters and call counts stay for a later OpenLDevice.
    CancelAllLocked();
    running_ = false;
    open_ = false;
    return true;
  }
  bool ReleaseLInstance() override {
    bool ok;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A failure set for this method changes only the result; the instance is deleted all the
      // same. The result is kept in a local because the members are gone by the return.
      ok = !Fails("ReleaseLInstance");
      CancelAllLocked();
    }
    {
      std::lock_guard<std::mutex> lock(gInstancesMu);
      // Taken off the list before the delete, so that later lookups of this handle find nothing.
      // Both locks are released by then; mu_ is itself a member and must not be held while it is
      // destroyed.
      gInstances.erase(this);
    }
    delete this;
    return ok;
  }
  LHANDLE GetModuleHandle() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("GetModuleHandle")) return kInvalidLHandle;
    return this;
  }
  bool GetModuleName(char* name) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !name || Fails("GetModuleName")) return false;
    std::memset(name, 0, kModuleNameBytes);
    std::memcpy(name, cfg_.name.data(), std::min(cfg_.name.size(), kModuleNameBytes - 1));
    return true;
  }
  bool GetUsbSpeed(std::uint8_t* speed) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !speed || Fails("GetUsbSpeed")) return false;
    *speed = cfg_.usbSpeed;
    return true;
  }
  bool GET_MODULE_DESCRIPTION(std::uint8_t* block) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !block || Fails("GET_MODULE_DESCRIPTION")) return false;
    BuildDescription(cfg_, block);
    return true;
  }
  bool GET_ADC_PARS(std::uint8_t* block) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !block || Fails("GET_ADC_PARS")) return false;
    EncodeAdc(adc_, block);
    return true;
  }
  bool SET_ADC_PARS(const std::uint8_t* b) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !b || Fails("SET_ADC_PARS")) return false;
    // The new values are gathered in a local, so a refused block leaves the parameters in use
    // untouched.
    AdcState s;
    s.clockSource = kelvora::le::U16(b, 0);
    s.clockOutput = kelvora::le::U16(b, 2);
    s.inputMode = kelvora::le::U16(b, 4);
    s.syncType = kelvora::le::U16(b, 6);
    s.syncMode = kelvora::le::U16(b, 8);
    s.syncChannel = kelvora::le::U16(b, 10);
    s.syncThreshold = static_cast<std::int16_t>(kelvora::le::U16(b, 12));
    s.channels = kelvora::le::U16(b, 14);
    for (int i = 0; i < 128; ++i) s.table[i] = kelvora::le::U16(b, 16 + 2 * i);
    double rate = kelvora::le::F64(b, 272);
    double delay = kelvora::le::F64(b, 280);
    // The test is written as !(rate > 0) so that NaN is refused along with zero and negative
    // rates. The channel limit keeps Generate's index within the 128-entry table and its divisor
    // above zero.
    if (s.channels < 1 || s.channels > 128 || !(rate > 0) || !std::isfinite(rate) || std::isnan(delay)) {
      return false;
    }
    // The converter runs at a whole divisor of the controller clock, within
    // the revision's range.
    const double maxKhz = cfg_.revision == 'A' ? 100.0 : 200.0;
    rate = std::clamp(rate, 1.0, maxKhz);
    // For 150 kHz, 16000 / 150 = 106.67 rounds to 107, and the rate becomes 16000 / 107, about
    // 149.53 kHz. GET_ADC_PARS then reports this fitted rate.
    const double divisor = std::max(1.0, std::round(kControllerClockKhz / rate));
    rate = kControllerClockKhz / divisor;
    if (rate > maxKhz) rate = kControllerClockKhz / (divisor + 1);
    s.rateKhz = rate;
    // The delay between frames is at least one converter period: 0.005 ms at 200 kHz.
    s.delayMs = std::max(delay, 1.0 / rate);
    adc_ = s;
    UpdateFrameRate();
    {
      Device& d = TheDevice();
      std::lock_guard<std::mutex> dl(d.mu);
      std::memcpy(d.lastPars.data(), b, kAdcParsBytes);
    }
    return true;
  }
  bool START_ADC() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("START_ADC")) return false;
    // Word numbers and time start again from zero. Reads queued before the start are kept and get
    // the first words.
    running_ = true;
    start_ = Clock::now();
    delivered_ = 0;
    return true;
  }
  bool STOP_ADC() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("STOP_ADC")) return false;
    // Hands over the words produced up to this moment. It must come before running_ is cleared,
    // because ServiceLocked does nothing once the ADC is stopped. Reads not filled by then stay
    // pending.
    ServiceLocked();
    running_ = false;
    return true;
  }
  bool ReadData(IoRequestLusbapi* r) override {
    std::unique_lock<std::mutex> lock(mu_);
    if (!open_ || !r || !r->Buffer || Fails("ReadData")) return false;
    ++submitted_;
    r->NumberOfWordsPassed = 0;
    // With hangReadFrom = 3, the third read submitted on this connection and all later ones hang.
    Pending p{r, r->Overlapped, 0, cfg_.hangReadFrom > 0 && submitted_ >= cfg_.hangReadFrom, nullptr};
    // The flag is the submitting thread's own, so this has to be done here, in that thread.
    if (tWatch.OnStack(r) || tWatch.OnStack(r->Overlapped)) p.stackOwnerEnded = tWatch.ended;
    if (p.ov) {
      p.ov->transferred.store(0);
      // Set before the read is queued, as ServiceLocked may complete it at once; setting it
      // afterwards would overwrite kDone.
      p.ov->state.store(kPending);
      queue_.push_back(p);
      ServiceLocked();
      return true;
    }
    // Blocking read: a private completion record, polled until the words are
    // in or the time-out has run out.
    LOverlapped own;
    own.state.store(kPending);
    p.ov = &own;
    queue_.push_back(p);
    // Counted from the submission. Completion is tested before the deadline, so a time-out of 0
    // still succeeds when the words are already there.
    const auto deadline = Clock::now() + std::chrono::milliseconds(r->TimeOut);
    for (;;) {
      ServiceLocked();
      if (own.state.load() == kDone) return true;
      if (own.state.load() == kCancelled || Clock::now() >= deadline) {
        // The queue points at own, which lives in this call, so the entry must go before the
        // return. NumberOfWordsPassed stays 0 even if part of the buffer was filled, and those
        // words are not delivered again.
        RemoveLocked(&own);
        return false;
      }
      // Releasing the lock while asleep lets other threads stop, cancel or submit in the meantime.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  }
  bool ENABLE_TTL_OUT(bool enable) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("ENABLE_TTL_OUT")) return false;
    Device& d = TheDevice();
    std::lock_guard<std::mutex> dl(d.mu);
    d.ttlEnabled = enable;
    return true;
  }
  bool TTL_IN(std::uint16_t* lines) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || !lines || Fails("TTL_IN")) return false;
    Device& d = TheDevice();
    std::lock_guard<std::mutex> dl(d.mu);
    *lines = cfg_.ttlLoopback ? (d.ttlEnabled ? d.ttlOut : 0) : cfg_.ttlIn;
    return true;
  }
  bool TTL_OUT(std::uint16_t lines) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("TTL_OUT")) return false;
    Device& d = TheDevice();
    std::lock_guard<std::mutex> dl(d.mu);
    // Kept even while the outputs are disabled; with loopback, TTL_IN shows the lines once they
    // are enabled.
    d.ttlOut = lines;
    return true;
  }

  // Moves the queue on, then reports the state of ov: the word count when done, otherwise false
  // with the reason in tLastError. With wait set there is no time limit, so a read that hangs or
  // whose ADC is stopped is waited for until another call cancels it.
  bool OverlappedResult(LOverlapped* ov, std::uint32_t* transferred, bool wait) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!ov || Fails("GetOverlappedResult")) {
      tLastError = kErrorGenFailure;
      return false;
    }
    for (;;) {
      ServiceLocked();
      const std::uint32_t st = ov->state.load();
      if (st == kDone) {
        if (transferred) *transferred = ov->transferred.load();
        return true;
      }
      if (st == kCancelled) {
        tLastError = kErrorOperationAborted;
        return false;
      }
      if (st != kPending) {
        tLastError = kErrorGenFailure;
        return false;
      }
      if (!wait) {
        tLastError = kErrorIoIncomplete;
        return false;
      }
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  }
  bool Cancel() {
    std::lock_guard<std::mutex> lock(mu_);
    if (Fails("CancelIo")) {
      tLastError = kErrorGenFailure;
      return false;
    }
    // Cancels every read queued on this connection, whichever thread submitted it.
    CancelAllLocked();
    return true;
  }

 private:
  struct Pending {
    // The request, its buffer and the completion record belong to the caller and are written
    // through these pointers until the read completes or is cancelled.
    IoRequestLusbapi* req;
    LOverlapped* ov;
    std::uint32_t filled;
    bool hangs;
    // Set when the records lie on the submitting thread's stack: whether
    // that thread has ended.
    std::shared_ptr<const std::atomic<bool>> stackOwnerEnded;
  };

  // Called before every write into a pending read's records.
  static void Touch(const Pending& p) {
    // The flag is null for records that were not on the submitting thread's stack, and those are
    // not counted.
    if (p.stackOwnerEnded && p.stackOwnerEnded->load()) ++gWritesIntoEndedThreads;
  }

  ~SimE140() override = default;

  // Counts the calls of each method on this connection, from 1. With failFrom at 3, calls 1 and 2
  // go through and the third and later ones fail; 0 or no entry means no failure. Most callers
  // test their arguments and open_ first, so calls refused there are not counted.
  bool Fails(const char* method) {
    const long n = ++calls_[method];
    const auto it = cfg_.failFrom.find(method);
    return it != cfg_.failFrom.end() && it->second > 0 && n >= it->second;
  }

  void UpdateFrameRate() {
    // A frame takes (channels - 1) converter periods plus the inter-frame
    // delay, which is at least one period.
    const double periodMs = (adc_.channels - 1) / adc_.rateKhz + adc_.delayMs;
    // Four channels at 100 kHz with a 0.01 ms delay take 3 / 100 + 0.01 = 0.04 ms a frame, which
    // is 25000 frames a second.
    adc_.frameHz = periodMs > 0 ? 1000.0 / periodMs : 0;
  }

  // Words the module has produced since START_ADC.
  std::uint64_t ProducedLocked() const {
    if (!running_) return delivered_;
    // An instant clock offers a practically endless supply, so each read that does not hang is
    // filled as soon as it is serviced.
    if (cfg_.clock <= 0) return ~std::uint64_t{0} / 2;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count() * cfg_.clock;
    // Cutting to whole frames means that words appear a full frame at a time.
    const auto frames = static_cast<std::uint64_t>(seconds * adc_.frameHz);
    // Parameters set while running can lower the computed total. It is held at delivered_ or
    // above, so that the unsigned subtraction in ServiceLocked cannot wrap.
    return std::max<std::uint64_t>(delivered_, frames * adc_.channels);
  }

  // Gives the produced words to the queued reads in the order they were submitted, going on to the
  // next only when the front one is full. Needs mu_ held.
  void ServiceLocked() {
    if (!running_) return;
    const std::uint64_t produced = ProducedLocked();
    while (!queue_.empty() && delivered_ < produced) {
      Pending& p = queue_.front();
      // Reads behind the hanging one wait as well, until it is cancelled.
      if (p.hangs) return;  // the module has stopped answering
      const std::uint32_t want = p.req->NumberOfWordsToPass - p.filled;
      // A read may be filled over several calls: if it wants 4096 words and 1000 are ready, it
      // gets 1000 now and stays at the front.
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, produced - delivered_));
      Touch(p);
      Generate(p.req->Buffer + p.filled, delivered_, n);
      p.filled += n;
      delivered_ += n;
      if (p.filled == p.req->NumberOfWordsToPass) {
        p.req->NumberOfWordsPassed = p.filled;
        p.ov->transferred.store(p.filled);
        // Stored last, so whoever sees kDone finds the words and both counts in place.
        p.ov->state.store(kDone);
        queue_.pop_front();
      }
    }
    // A zero-length read completes at once.
    while (!queue_.empty() && queue_.front().req->NumberOfWordsToPass == 0 && !queue_.front().hangs) {
      Touch(queue_.front());
      queue_.front().ov->state.store(kDone);
      queue_.pop_front();
    }
  }

  void Generate(std::int16_t* out, std::uint64_t word, std::uint32_t count) {
    if (cfg_.counter) {
      for (std::uint32_t i = 0; i < count; ++i) {
        // The low 16 bits of the word number, so a lost or repeated word shows as a jump. The
        // signed value runs from 32767 to -32768 and the count restarts after 65536 words.
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((word + i) & 0xFFFF));
      }
      return;
    }
    const std::uint32_t n = adc_.channels;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t w = word + i;
      // With 4 channels, word 10 belongs to frame 2 and uses table entry 2.
      const std::uint64_t frame = w / n;
      const std::uint16_t cw = adc_.table[w % n];
      // Bits 0 to 4 pick the input and bits 6 and 7 the gain: 133 gives input 5 at gain 2.
      const int input = cw & 31;
      const int gain = (cw >> 6) & 3;
      // All words of a frame share one time, that of the frame's start.
      const double t = static_cast<double>(frame) / adc_.frameHz;
      out[i] = InputCode(cfg_, input, gain, frame, t);
    }
  }

  void CancelAllLocked() {
    for (Pending& p : queue_) {
      Touch(p);
      p.ov->state.store(kCancelled);
    }
    queue_.clear();
  }
  // Drops the entry without writing to its record; does nothing if a cancel has already emptied
  // the queue.
  void RemoveLocked(LOverlapped* ov) {
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.ov == ov; }),
                 queue_.end());
  }

  Config cfg_;
  std::mutex mu_;
  bool open_ = false;
  bool running_ = false;
  AdcState adc_;
  Clock::time_point start_{};
  // Words handed to reads since START_ADC, which is also the number of the next word to generate.
  std::uint64_t delivered_ = 0;
  long submitted_ = 0;
  std::deque<Pending> queue_;
  std::map<std::string, long> calls_;
};

SimE140* FindInstance(LHANDLE h) {
  std::lock_guard<std::mutex> lock(gInstancesMu);
  // GetModuleHandle gives out a SimE140 pointer as the handle, so the cast returns to the same
  // type.
  return gInstances.count(h) ? static_cast<SimE140*>(h) : nullptr;
}

}  // namespace

// Needs no instance: the version comes from the set-up file, read at each call.
LUSBAPI_API std::uint32_t GetDllVersion() { return LoadConfig().dllVersion; }

LUSBAPI_API void* CreateLInstance(const char* deviceName) {
  if (!deviceName || Lower(deviceName) != "e140") return nullptr;
  Config cfg = LoadConfig();
  const auto it = cfg.failFrom.find("CreateLInstance");
  // No instance exists yet to count calls, so any positive value makes every creation fail.
  if (it != cfg.failFrom.end() && it->second > 0) return nullptr;
  // Held as ILE140* before it turns into void*, so that the pointer handed out is that of the
  // interface.
  ILE140* module = new SimE140(std::move(cfg));
  return module;
}

LUSBAPI_API bool LusbGetOverlappedResult(LHANDLE device, LOverlapped* overlapped, std::uint32_t* transferred,
                                         bool wait) {
  SimE140* sim = FindInstance(device);
  if (!sim) {
    tLastError = 6;  // invalid handle
    return false;
  }
  return sim->OverlappedResult(overlapped, transferred, wait);
}

LUSBAPI_API bool LusbCancelIo(LHANDLE device) {
  SimE140* sim = FindInstance(device);
  if (!sim) {
    tLastError = 6;
    return false;
  }
  return sim->Cancel();
}

// Meaningful only after a failure in the same thread, since successful calls do not clear it.
LUSBAPI_API std::uint32_t LusbGetLastError() { return tLastError; }

namespace e140sim {

int LiveInstances() {
  std::lock_guard<std::mutex> lock(gInstancesMu);
  return static_cast<int>(gInstances.size());
}

// Counts instances ever created; unlike LiveInstances, it does not fall on release.
long InstancesMade() {
  std::lock_guard<std::mutex> lock(gInstancesMu);
  return gInstancesMade;
}

TtlState Ttl() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lock(d.mu);
  return {d.ttlEnabled, d.ttlOut};
}

std::array<std::uint8_t, kAdcParsBytes> LastProgrammedAdcPars() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lock(d.mu);
  return d.lastPars;
}

long WritesIntoEndedThreads() { return gWritesIntoEndedThreads.load(); }

// Returns the shared device to its first state. Open connections, the instance counts and the
// count of writes into ended threads are left alone.
void ResetDevice() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lock(d.mu);
  d.ttlEnabled = false;
  d.ttlOut = 0;
  d.lastPars.fill(0);
}

}  // namespace e140sim
