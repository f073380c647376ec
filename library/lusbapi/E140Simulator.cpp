// The driver's exports and the simulated E14-140 behind them: the stream is computed when asked
// about, and words wait in an unlimited FIFO without a pending read, so none is lost.
#include "E140Simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "common/fileversion.h"
#include "common/littleendian.h"

KELVORA_DECLARE_FILE_VERSION(3, 4, 0, 2);

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.14159265358979323846;
constexpr double kControllerClockKhz = 16000.0;  // the ADC rate is a whole divisor of it
constexpr int kCodeMin = -8192;                  // 14-bit converter
constexpr int kCodeMax = 8191;

// ---------------------------------------------------------------------------
// Configuration

enum class TermKind { kDc, kSine, kSquare, kNoise, kMarker };

struct Term {
  TermKind kind = TermKind::kDc;
  double a = 0, f = 0, p = 0, w = 0;  // amplitude V, frequency Hz, phase rad, width/duty
};

struct Config {
  int slot = 0;  // -1: no slot answers
  std::string name = "E140";
  char revision = 'B';
  std::string serial = "E140SIM00001";
  std::uint8_t usbSpeed = 1;
  std::uint32_t dllVersion = kLusbapiVersion;
  bool dac = true;
  double clock = 1.0;  // 0 = instant
  bool counter = false;
  std::array<double, 4> adcOffset{-2.5, -1.75, 0.5, 1.25};
  std::array<double, 4> adcScale{1.0021, 1.0017, 0.9986, 0.9978};
  std::array<double, 4> dacOffset{0.5, 0, 0, 0};
  std::array<double, 4> dacScale{0.9995, 1, 1, 1};
  std::array<std::vector<Term>, 32> inputs;
  std::map<std::string, long> failFrom;  // method -> first failing call
  long hangReadFrom = 0;
  std::uint16_t ttlIn = 0;
  bool ttlLoopback = false;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

long ParseLong(const std::string& s, long fallback) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 0);
  return end == s.c_str() ? fallback : v;
}

double ParseDouble(const std::string& s, double fallback) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double v = 0;
  return (in >> v) ? v : fallback;
}

std::vector<double> ParseNumbers(const std::string& s) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  std::vector<double> out;
  double v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

std::vector<Term> ParseGenerator(const std::string& text) {
  std::vector<Term> terms;
  std::stringstream all(text);
  std::string part;
  while (std::getline(all, part, ';')) {
    std::istringstream in(part);
    in.imbue(std::locale::classic());
    std::string kind;
    if (!(in >> kind)) continue;
    kind = Lower(kind);
    std::vector<double> v;
    double x = 0;
    while (in >> x) v.push_back(x);
    auto at = [&](std::size_t i, double d) { return i < v.size() ? v[i] : d; };
    Term t;
    if (kind == "dc") {
      t = {TermKind::kDc, at(0, 0), 0, 0, 0};
    } else if (kind == "sine") {
      t = {TermKind::kSine, at(0, 0), at(1, 0), at(2, 0) * kPi / 180, 0};
    } else if (kind == "square") {
      t = {TermKind::kSquare, at(0, 0), at(1, 0), 0, at(2, 0.5)};
    } else if (kind == "noise") {
      t = {TermKind::kNoise, at(0, 0), 0, 0, 0};
    } else if (kind == "marker") {
      t = {TermKind::kMarker, at(0, 5), at(1, 1.39), at(3, 0) * kPi / 180, at(2, 0.02)};
    } else {
      continue;
    }
    terms.push_back(t);
  }
  return terms;
}

// What a person without hardware sees: a hydro-generator unit turning at
// 1.39 Hz (36 pole pairs on a 50 Hz grid) with a phase marker, shaft runout
// at two bearings, bracket and cover vibration, pressure pulsation, a turn
// coil and the stator voltage.
void DefaultInputs(std::array<std::vector<Term>, 32>& in) {
  const char* defaults[32] = {
      "marker 5 1.39 0.02",
      "dc -1.5; sine 0.6 1.39 0; sine 0.12 2.78 40; noise 0.004",
      "dc -1.4; sine 0.6 1.39 90; sine 0.12 2.78 130; noise 0.004",
      "dc -1.2; sine 0.35 1.39 20; sine 0.05 4.17 10; noise 0.004",
      "dc -1.1; sine 0.35 1.39 110; sine 0.05 4.17 100; noise 0.004",
      "sine 0.25 1.39 30; sine 0.08 2.78 0; sine 0.04 100 0; noise 0.01",
      "sine 0.15 1.39 60; sine 0.06 100 0; noise 0.01",
      "sine 0.1 1.39 0; sine 0.08 19.46 0; sine 0.03 38.92 0; noise 0.02",
      "dc 2; sine 0.05 1.39 0; sine 0.03 19.46 45; noise 0.01",
      "sine 2 50.04 0; sine 0.1 1.39 0; noise 0.005",
      "sine 3 50 0; sine 0.1 150 0; noise 0.005",
  };
  for (int i = 0; i < 32; ++i) {
    in[i] = ParseGenerator(i < 11 && defaults[i] ? defaults[i] : "dc 0.003; noise 0.002");
  }
}

Config LoadConfig() {
  Config c;
  DefaultInputs(c.inputs);
  const char* path = std::getenv(e140sim::kConfigEnv);
  if (!path || !*path) return c;
  std::ifstream file(path);
  if (!file) return c;
  std::string line, section;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      section = Lower(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string lkey = Lower(key);
    const std::string value = Trim(line.substr(eq + 1));
    if (section == "module") {
      if (lkey == "slot") c.slot = Lower(value) == "none" ? -1 : static_cast<int>(ParseLong(value, 0));
      if (lkey == "name") c.name = value;
      if (lkey == "revision" && !value.empty()) c.revision = value[0];
      if (lkey == "serial") c.serial = value.substr(0, 16);
      if (lkey == "usbspeed") c.usbSpeed = static_cast<std::uint8_t>(ParseLong(value, 1));
      if (lkey == "dllversion") c.dllVersion = static_cast<std::uint32_t>(ParseLong(value, kLusbapiVersion));
      if (lkey == "dac") c.dac = ParseLong(value, 1) != 0;
      if (lkey == "clock") c.clock = std::max(0.0, ParseDouble(value, 1.0));
      if (lkey == "pattern") c.counter = Lower(value) == "counter";
    } else if (section == "corrections") {
      const auto v = ParseNumbers(value);
      std::array<double, 4>* target = lkey == "adcoffset"   ? &c.adcOffset
                                      : lkey == "adcscale"  ? &c.adcScale
                                      : lkey == "dacoffset" ? &c.dacOffset
                                      : lkey == "dacscale"  ? &c.dacScale
                                                            : nullptr;
      if (target)
        for (std::size_t i = 0; i < 4 && i < v.size(); ++i) (*target)[i] = v[i];
    } else if (section == "inputs") {
      if (lkey.rfind("in", 0) == 0) {
        const long i = ParseLong(lkey.substr(2), -1);
        if (i >= 0 && i < 32) c.inputs[i] = ParseGenerator(value);
      }
    } else if (section == "fail") {
      c.failFrom[key] = ParseLong(value, 0);
    } else if (section == "hang") {
      if (lkey == "readdata") c.hangReadFrom = ParseLong(value, 0);
    } else if (section == "ttl") {
      if (lkey == "in") c.ttlIn = static_cast<std::uint16_t>(ParseLong(value, 0));
      if (lkey == "loopback") c.ttlLoopback = ParseLong(value, 0) != 0;
    }
  }
  return c;
}

// ---------------------------------------------------------------------------
// Byte-block writers (little-endian, field by field)

using kelvora::le::PutF64;
using kelvora::le::PutU16;
using kelvora::le::PutU32;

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
  double rateKhz = 100.0, delayMs = 0.01, frameHz = 0;
};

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

void BuildDescription(const Config& c, std::uint8_t* b) {
  std::memset(b, 0, kModuleDescriptionBytes);
  PutText(b, 0, 25, "Kelvora simulator");
  PutText(b, 25, 25, c.name);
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
  for (int g = 0; g < 128; ++g) {
    PutF64(b, 1261 + 8 * g, g < 4 ? c.adcOffset[g] : 0.0);
    PutF64(b, 2285 + 8 * g, g < 4 ? c.adcScale[g] : 1.0);
  }
  PutText(b, 3309, 256, "Simulated ADC");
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
// Signals

// A repeatable pseudo-random value in [0, 1) for (frame, input).
double Hash01(std::uint64_t frame, std::uint64_t input, std::uint64_t salt) {
  std::uint64_t x = frame * 0x9E3779B97F4A7C15ULL ^ (input + 1) * 0xC2B2AE3D27D4EB4FULL ^ salt;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDULL;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ULL;
  x ^= x >> 33;
  return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

double InputVolts(const std::vector<Term>& terms, int input, std::uint64_t frame, double t) {
  double v = 0;
  for (const Term& term : terms) {
    switch (term.kind) {
      case TermKind::kDc:
        v += term.a;
        break;
      case TermKind::kSine:
        v += term.a * std::sin(2 * kPi * term.f * t + term.p);
        break;
      case TermKind::kSquare: {
        const double ph = term.f * t - std::floor(term.f * t);
        v += ph < term.w ? term.a : -term.a;
        break;
      }
      case TermKind::kNoise: {
        // Sum of four uniforms: close to normal, unit variance after scaling.
        double s = 0;
        for (int k = 0; k < 4; ++k) s += Hash01(frame, static_cast<std::uint64_t>(input), k);
        v += term.a * (s - 2.0) * 1.7320508075688772;
        break;
      }
      case TermKind::kMarker: {
        const double x = term.f * t + term.p / (2 * kPi);
        const double ph = x - std::floor(x);
        if (ph < term.w) v += term.a;
        break;
      }
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// The device: what outlives one connection.

struct Device {
  std::mutex mu;
  bool ttlEnabled = false;
  std::uint16_t ttlOut = 0;
  std::array<std::uint8_t, kAdcParsBytes> lastPars{};
};

Device& TheDevice() {
  static Device d;
  return d;
}

std::mutex gInstancesMu;
std::set<const void*> gInstances;
long gInstancesMade = 0;  // under gInstancesMu
thread_local std::uint32_t tLastError = 0;

constexpr std::uint32_t kPending = 1, kDone = 2, kCancelled = 3;

// Every thread that submits a read is watched: the bounds of its stack and a
// flag that goes up when it ends. A read record on the stack of a thread that
// has ended is memory nobody owns any more; each write the module makes into
// one is counted.
struct ThreadWatch {
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::uintptr_t stackLo = 0, stackHi = 0;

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
  ~ThreadWatch() { ended->store(true); }
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;

  bool OnStack(const void* p) const {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return a >= stackLo && a < stackHi;
  }
};
thread_local ThreadWatch tWatch;
std::atomic<long> gWritesIntoEndedThreads{0};

class SimE140;
SimE140* FindInstance(LHANDLE h);

class SimE140 final : public ILE140 {
 public:
  explicit SimE140(Config cfg) : cfg_(std::move(cfg)) {
    adc_.table[0] = 32;
    UpdateFrameRate();
    std::lock_guard<std::mutex> lock(gInstancesMu);
    gInstances.insert(this);
    ++gInstancesMade;
  }

  bool OpenLDevice(std::uint16_t virtualSlot) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (Fails("OpenLDevice") || cfg_.slot < 0 || virtualSlot != cfg_.slot) return false;
    open_ = true;
    return true;
  }
  bool CloseLDevice() override {
    std::lock_guard<std::mutex> lock(mu_);
    CancelAllLocked();
    running_ = false;
    open_ = false;
    return true;
  }
  bool ReleaseLInstance() override {
    bool ok;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ok = !Fails("ReleaseLInstance");
      CancelAllLocked();
    }
    {
      std::lock_guard<std::mutex> lock(gInstancesMu);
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
    if (s.channels < 1 || s.channels > 128 || !(rate > 0) || !std::isfinite(rate) || std::isnan(delay)) {
      return false;
    }
    // The converter runs at a whole divisor of the controller clock, within
    // the revision's range.
    const double maxKhz = cfg_.revision == 'A' ? 100.0 : 200.0;
    rate = std::clamp(rate, 1.0, maxKhz);
    const double divisor = std::max(1.0, std::round(kControllerClockKhz / rate));
    rate = kControllerClockKhz / divisor;
    if (rate > maxKhz) rate = kControllerClockKhz / (divisor + 1);
    s.rateKhz = rate;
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
    running_ = true;
    start_ = Clock::now();
    delivered_ = 0;
    return true;
  }
  bool STOP_ADC() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || Fails("STOP_ADC")) return false;
    ServiceLocked();
    running_ = false;
    return true;
  }
  bool ReadData(IoRequestLusbapi* r) override {
    std::unique_lock<std::mutex> lock(mu_);
    if (!open_ || !r || !r->Buffer || Fails("ReadData")) return false;
    ++submitted_;
    r->NumberOfWordsPassed = 0;
    Pending p{r, r->Overlapped, 0, cfg_.hangReadFrom > 0 && submitted_ >= cfg_.hangReadFrom, nullptr};
    if (tWatch.OnStack(r) || tWatch.OnStack(r->Overlapped)) p.stackOwnerEnded = tWatch.ended;
    if (p.ov) {
      p.ov->transferred.store(0);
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
    const auto deadline = Clock::now() + std::chrono::milliseconds(r->TimeOut);
    for (;;) {
      ServiceLocked();
      if (own.state.load() == kDone) return true;
      if (own.state.load() == kCancelled || Clock::now() >= deadline) {
        RemoveLocked(&own);
        return false;
      }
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
    d.ttlOut = lines;
    return true;
  }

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
    CancelAllLocked();
    return true;
  }

 private:
  struct Pending {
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
    if (p.stackOwnerEnded && p.stackOwnerEnded->load()) ++gWritesIntoEndedThreads;
  }

  ~SimE140() override = default;

  bool Fails(const char* method) {
    const long n = ++calls_[method];
    const auto it = cfg_.failFrom.find(method);
    return it != cfg_.failFrom.end() && it->second > 0 && n >= it->second;
  }

  void UpdateFrameRate() {
    // A frame takes (channels - 1) converter periods plus the inter-frame
    // delay, which is at least one period.
    const double periodMs = (adc_.channels - 1) / adc_.rateKhz + adc_.delayMs;
    adc_.frameHz = periodMs > 0 ? 1000.0 / periodMs : 0;
  }

  // Words the module has produced since START_ADC.
  std::uint64_t ProducedLocked() const {
    if (!running_) return delivered_;
    if (cfg_.clock <= 0) return ~std::uint64_t{0} / 2;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count() * cfg_.clock;
    const auto frames = static_cast<std::uint64_t>(seconds * adc_.frameHz);
    return std::max<std::uint64_t>(delivered_, frames * adc_.channels);
  }

  void ServiceLocked() {
    if (!running_) return;
    const std::uint64_t produced = ProducedLocked();
    while (!queue_.empty() && delivered_ < produced) {
      Pending& p = queue_.front();
      if (p.hangs) return;  // the module has stopped answering
      const std::uint32_t want = p.req->NumberOfWordsToPass - p.filled;
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, produced - delivered_));
      Touch(p);
      Generate(p.req->Buffer + p.filled, delivered_, n);
      p.filled += n;
      delivered_ += n;
      if (p.filled == p.req->NumberOfWordsToPass) {
        p.req->NumberOfWordsPassed = p.filled;
        p.ov->transferred.store(p.filled);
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
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((word + i) & 0xFFFF));
      }
      return;
    }
    const std::uint32_t n = adc_.channels;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t w = word + i;
      const std::uint64_t frame = w / n;
      const std::uint16_t cw = adc_.table[w % n];
      const int input = cw & 31;
      const int gain = (cw >> 6) & 3;
      const double t = static_cast<double>(frame) / adc_.frameHz;
      const double volts = InputVolts(cfg_.inputs[input], input, frame, t);
      // Ideal code at this gain, then the converter's own offset and scale,
      // which the description's corrections undo.
      static constexpr double kCodesPerVolt[4] = {800.0, 3200.0, 12800.0, 51200.0};
      const double ideal = volts * kCodesPerVolt[gain];
      const double raw = ideal / cfg_.adcScale[gain] - cfg_.adcOffset[gain];
      out[i] = static_cast<std::int16_t>(std::clamp<long long>(std::llround(raw), kCodeMin, kCodeMax));
    }
  }

  void CancelAllLocked() {
    for (Pending& p : queue_) {
      Touch(p);
      p.ov->state.store(kCancelled);
    }
    queue_.clear();
  }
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
  std::uint64_t delivered_ = 0;
  long submitted_ = 0;
  std::deque<Pending> queue_;
  std::map<std::string, long> calls_;
};

SimE140* FindInstance(LHANDLE h) {
  std::lock_guard<std::mutex> lock(gInstancesMu);
  return gInstances.count(h) ? static_cast<SimE140*>(h) : nullptr;
}

}  // namespace

LUSBAPI_API std::uint32_t GetDllVersion() { return LoadConfig().dllVersion; }

LUSBAPI_API void* CreateLInstance(const char* deviceName) {
  if (!deviceName || Lower(deviceName) != "e140") return nullptr;
  Config cfg = LoadConfig();
  const auto it = cfg.failFrom.find("CreateLInstance");
  if (it != cfg.failFrom.end() && it->second > 0) return nullptr;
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

LUSBAPI_API std::uint32_t LusbGetLastError() { return tLastError; }

namespace e140sim {

int LiveInstances() {
  std::lock_guard<std::mutex> lock(gInstancesMu);
  return static_cast<int>(gInstances.size());
}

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

void ResetDevice() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lock(d.mu);
  d.ttlEnabled = false;
  d.ttlOut = 0;
  d.lastPars.fill(0);
}

}  // namespace e140sim
