// Monitoring acquisition: the stream's blocks, corrected, into a sliding
// history under one mutex, which the program copies out by polling.
#include "Monitoring.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "AcquisitionReadLoop.h"
#include "ModuleConnection.h"
#include "ShareCrew.h"
#include "VectorClones.h"
#include "common/channelrate.h"
#include "common/rounding.h"

namespace {

using namespace kelvora;
using namespace kelvora::module;

struct EnabledChannel {
  int channel;  // 0..31
  int gain;     // 0..3
};

// The ADC correction of one history position (the gain code's entries of
// the module description): corrected = trunc((code + offset) * scale).
struct Correction {
  double offset = 0.0, scale = 1.0;
};

struct MonitorState;

// The stream's blocks into the history.
class HistoryKeeper final : public BlockSink {
 public:
  explicit HistoryKeeper(MonitorState& s) : s_(s) {}
  bool Keep(const std::int16_t* block) override;

 private:
  MonitorState& s_;
};

struct MonitorState {
  std::mutex control;  // one start or stop at a time
  ShareCrewHold crew;  // the share crew's threads, kept while it runs

  // Set at start, read by the thread and the exports.
  std::int32_t n = 0;
  std::int32_t nh = 0;
  std::int32_t nb = 0;
  std::vector<std::int32_t> channelOnDll;      // copy of the caller's flags
  std::vector<std::int32_t> channelVolumeDll;  // copy of the caller's gain codes
  std::vector<EnabledChannel> enabled;         // k-th enabled channel, k < n
  std::vector<std::int16_t> readBuffer;        // two blocks of nb * n codes
  std::vector<std::int16_t> correctedBlock;    // nb * n codes: a block corrected, before it is appended
  std::vector<double> offsets, scales;         // per history position k < n: the correction
  bool contiguous = false;                     // enabled channels first..first + n - 1
  bool moderate = false;                       // every corrected value fits 32 bits

  // Shared between the thread and CopySignalData.
  std::mutex historyLock;
  std::vector<std::int16_t> history;  // signalDataDll: a ring of nh frames of n corrected codes
  std::int32_t start = 0;             // ring position of the oldest frame
  std::atomic<std::int32_t> fill{0};
  std::atomic<std::int32_t> reportedFill{0};
  std::atomic<std::int32_t> scrolled{0};

  std::atomic<bool> firstBlock{false};
  HistoryKeeper keeper{*this};
  AcquisitionReadLoop loop;
};

MonitorState& State() {
  static MonitorState s;
  return s;
}

// trunc((raw + offset) * scale) saturated to 16 bits, NaN as 0: what
// SaturateTo<int16_t> of the truncation gives.
inline std::int16_t CorrectedCode(std::int16_t raw, double offset, double scale) {
  return SaturateTo<std::int16_t>(std::trunc((static_cast<double>(raw) + offset) * scale));
}

// The same for moderate corrections (the product fits 32 bits), in a form
// a loop runs on vectors: the conversion to 32 bits truncates, and the
// clamp to the code range follows in integers.
inline std::int16_t ModeratelyCorrectedCode(std::int16_t raw, double offset, double scale) {
  std::int32_t v = static_cast<std::int32_t>((static_cast<double>(raw) + offset) * scale);
  v = v < -32768 ? -32768 : v;
  v = v > 32767 ? 32767 : v;
  return static_cast<std::int16_t>(v);
}

// Frames of n codes to frames of n corrected codes, history position k
// with offsets[k] and scales[k]; moderate corrections.
KELVORA_CLONES void CorrectModerately(const std::int16_t* __restrict in, std::size_t frames, std::size_t n,
                                      const double* __restrict offsets, const double* __restrict scales,
                                      std::int16_t* __restrict out) {
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t k = 0; k < n; ++k)
      out[f * n + k] = ModeratelyCorrectedCode(in[f * n + k], offsets[k], scales[k]);
  }
}

// A block of nb frames as the history keeps it: every code corrected with
// its position's correction.
void CorrectBlock(const MonitorState& s, const std::int16_t* block, std::int16_t* out) {
  const std::size_t n = static_cast<std::size_t>(s.n), frames = static_cast<std::size_t>(s.nb);
  if (s.moderate) {
    CorrectModerately(block, frames, n, s.offsets.data(), s.scales.data(), out);
    return;
  }
  for (std::size_t f = 0; f < frames; ++f)
    for (std::size_t k = 0; k < n; ++k)
      out[f * n + k] = CorrectedCode(block[f * n + k], s.offsets[k], s.scales[k]);
}

// First block (raw codes): every history frame of every channel takes that
// channel's mean code over the block, corrected, so a fresh display shows
// flat lines at the channel's level instead of garbage.
void PrefillHistory(MonitorState& s, const std::int16_t* block) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  for (std::size_t k = 0; k < n; ++k) {
    long long sum = 0;
    for (std::int32_t f = 0; f < s.nb; ++f) sum += block[f * n + k];
    const auto mean = static_cast<std::int16_t>(sum / s.nb);  // truncated toward zero
    const std::int16_t code = CorrectedCode(mean, s.offsets[k], s.scales[k]);
    for (std::int32_t f = 0; f < s.nh; ++f) s.history[f * n + k] = code;
  }
}

// Before the first block the history holds raw code 0 everywhere, corrected.
void ClearHistory(MonitorState& s) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::int16_t code = CorrectedCode(0, s.offsets[k], s.scales[k]);
    for (std::int32_t f = 0; f < s.nh; ++f) s.history[f * n + k] = code;
  }
}

// Appends one block (corrected codes) to the history, a ring whose oldest
// frame stands at `start`: while it is filling, behind the frames streamed
// so far; once full, over the oldest frames, so that it always ends with the
// newest block (no frame moves). A block longer than the room left (Nh not
// a multiple of Nb) scrolls by exactly the overflow.
void AppendBlock(MonitorState& s, const std::int16_t* block) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  const std::int32_t nh = s.nh;
  const std::int32_t fill = s.fill.load();
  std::int32_t take = s.nb;  // frames of the block that end up in the history
  const std::int16_t* src = block;
  if (take > nh) {
    src += static_cast<std::size_t>(take - nh) * n;
    take = nh;
  }
  const bool wasFilling = fill < nh;
  // Behind the newest frame, in at most two runs round the ring.
  auto at = static_cast<std::int32_t>((static_cast<std::int64_t>(s.start) + fill) % nh);
  for (std::int32_t left = take; left > 0;) {
    const std::int32_t run = std::min(left, nh - at);
    std::memcpy(s.history.data() + static_cast<std::size_t>(at) * n, src,
                static_cast<std::size_t>(run) * n * sizeof(std::int16_t));
    src += static_cast<std::size_t>(run) * n;
    left -= run;
    at = (at + run) % nh;
  }
  if (fill + s.nb <= nh) {
    s.fill.store(fill + s.nb);
  } else {
    const auto overflow = static_cast<std::int32_t>(static_cast<std::int64_t>(fill) + s.nb - nh);
    s.start = at;  // full: the oldest frame follows the newest
    s.fill.store(nh);
    s.scrolled.fetch_add(std::max(overflow, 0));
  }
  if (wasFilling) s.reportedFill.store(s.fill.load());
}

// A block corrected, then appended under the history's lock (the first
// one prefills the history with its means).
bool HistoryKeeper::Keep(const std::int16_t* block) {
  MonitorState& s = s_;
  CorrectBlock(s, block, s.correctedBlock.data());
  std::lock_guard<std::mutex> lock(s.historyLock);
  if (s.firstBlock.load()) {
    PrefillHistory(s, block);
    s.firstBlock.store(false);
  }
  AppendBlock(s, s.correctedBlock.data());
  return true;
}

// Ends a running stream and frees it; 0 or 12.
std::int32_t StopLocked(MonitorState& s) {
  s.loop.Stop();
  // The connection goes only once the driver holds no read of ours.
  Connection& conn = MonitoringConnection();
  if (conn.IsOpen()) s.loop.Settle(conn.handle);
  const std::int32_t code = Release(conn, kOk);
  {
    std::lock_guard<std::mutex> lock(s.historyLock);
    std::vector<std::int16_t>().swap(s.history);
  }
  std::vector<std::int16_t>().swap(s.readBuffer);
  std::vector<std::int16_t>().swap(s.correctedBlock);
  s.crew.Let();
  return code;
}

// The corrections of the history positions: those of each enabled
// channel's gain code.
void SetCorrections(MonitorState& s, const ModuleDescription& d) {
  s.offsets.clear();
  s.scales.clear();
  s.moderate = true;
  for (const EnabledChannel& e : s.enabled) {
    const double offset = d.adcOffset[e.gain], scale = d.adcScale[e.gain];
    s.offsets.push_back(offset);
    s.scales.push_back(scale);
    // |(code + offset) * scale| stays below 2^30 for every 16-bit code.
    s.moderate = s.moderate && std::isfinite(offset) && std::isfinite(scale) &&
                 (32768.0 + std::fabs(offset)) * std::fabs(scale) < 1073741824.0;
  }
  s.contiguous = true;
  for (std::size_t k = 0; k < s.enabled.size(); ++k)
    s.contiguous = s.contiguous && s.enabled[k].channel == s.enabled[0].channel + static_cast<int>(k);
}

// History frames of n corrected codes to frames of the signal array whose
// enabled channels are the n consecutive ones from `out` on.
void CopyFramesInRow(const std::int16_t* history, std::size_t frames, std::size_t n, std::int16_t* out) {
  for (std::size_t f = 0; f < frames; ++f)
    std::memcpy(out + f * kChannels, history + f * n, n * sizeof(std::int16_t));
}

// The same for enabled channels anywhere in the frame.
void CopyFrames(const std::int16_t* history, std::size_t frames, const std::vector<EnabledChannel>& enabled,
                std::int16_t* out) {
  const std::size_t n = enabled.size();
  for (std::size_t f = 0; f < frames; ++f) {
    const std::int16_t* in = history + f * n;
    std::int16_t* o = out + f * kChannels;
    for (std::size_t k = 0; k < n; ++k) o[enabled[k].channel] = in[k];
  }
}

// History frames to signal array frames, however the channels lie.
void CopyRun(const MonitorState& s, const std::int16_t* history, std::size_t frames, std::int16_t* out) {
  const std::size_t n = s.enabled.size();
  if (n == kChannels) {
    // Whole frames: the history is laid out as the signal array.
    CopyShare(out, history, frames * kChannels * sizeof(std::int16_t));
  } else if (s.contiguous) {
    CopyFramesInRow(history, frames, n, out + s.enabled[0].channel);
  } else {
    CopyFrames(history, frames, s.enabled, out);
  }
}

// The whole history into the signal array from its oldest frame on (ring
// positions start..nh - 1, then 0..start - 1), in shares of the signal
// array's frames that any thread may copy while the caller holds the
// history.
struct HistoryCopy {
  const MonitorState& s;
  std::int16_t* signal;

  std::size_t Shares() const {
    return (static_cast<std::size_t>(s.nh) + kCopyShareFrames - 1) / kCopyShareFrames;
  }

  // Signal frames i * kCopyShareFrames on, in at most two runs round the
  // ring.
  void Share(std::size_t i) const {
    const std::size_t n = s.enabled.size(), nh = static_cast<std::size_t>(s.nh);
    const std::size_t first = static_cast<std::size_t>(s.start);
    const std::size_t begin = i * kCopyShareFrames, end = std::min(begin + kCopyShareFrames, nh);
    for (std::size_t f = begin; f < end;) {
      const std::size_t at = (first + f) % nh;
      const std::size_t frames = std::min(end - f, nh - at);
      CopyRun(s, s.history.data() + at * n, frames, signal + f * kChannels);
      f += frames;
    }
  }
};

std::int32_t Start(MonitorState& s, std::int32_t n, const std::int32_t* channelOn,
                   const std::int32_t* channelVolume, std::int32_t historyFrames, std::int32_t* rateHz,
                   std::int32_t blockFrames, std::int32_t inputMode, std::int32_t syncType,
                   std::int32_t syncMode, std::int32_t syncChannel, std::int32_t syncThreshold,
                   char* serialNumber, std::int32_t differential) {
  Connection& conn = MonitoringConnection();
  auto fail = [&](std::int32_t code) {
    code = Release(conn, code);
    std::vector<std::int16_t>().swap(s.readBuffer);
    std::vector<std::int16_t>().swap(s.correctedBlock);
    std::lock_guard<std::mutex> lock(s.historyLock);
    std::vector<std::int16_t>().swap(s.history);
    return code;
  };

  // 1. Fresh stream state.
  s.firstBlock.store(true);
  s.loop.Reset();
  s.fill.store(0);
  s.reportedFill.store(0);
  s.scrolled.store(0);
  s.n = n;
  s.nh = historyFrames;
  s.nb = blockFrames;

  // 2. Our own copies of the flags and gain codes, of a table that agrees
  // with the channel count.
  if (const std::int32_t refused = CheckChannelTable(n, channelOn, channelVolume); refused != kOk) {
    return refused;
  }
  s.channelOnDll.assign(channelOn, channelOn + kChannels);
  s.channelVolumeDll.assign(channelVolume, channelVolume + kChannels);
  s.enabled.clear();
  for (int c = 0; c < kChannels && static_cast<std::int32_t>(s.enabled.size()) < n; ++c) {
    if (s.channelOnDll[c] == 1) s.enabled.push_back({c, s.channelVolumeDll[c] & 3});
  }

  // 3. The connection.
  std::int32_t code = OpenFull(conn);
  if (code != kOk) return fail(code);
  if (serialNumber) std::memcpy(serialNumber, conn.serial.data(), 16);

  // 4. The total rate the module is programmed with, within the limits of
  // its revision.
  const char revision = conn.description.revision;
  const std::int64_t totalHz = ProgrammedTotalHz(revision, rateHz ? *rateHz : 0, n);
  const double totalKhz = static_cast<double>(totalHz) / 1000.0;
  code = CheckRateLimit(revision, totalKhz);
  if (code != kOk) return fail(code);

  // 5. Program the module, then read back what it accepted.
  AdcParameters p;
  p.clockSource = 0;
  p.clockOutput = 0;
  p.inputMode = static_cast<std::uint16_t>(inputMode);
  p.syncType = static_cast<std::uint16_t>(syncType);
  p.syncMode = static_cast<std::uint16_t>(syncMode);
  p.syncChannel = static_cast<std::uint16_t>(syncChannel);
  p.syncThreshold = static_cast<std::int16_t>(syncThreshold);
  p.channelCount = static_cast<std::uint16_t>(n);
  const auto words = ControlTable(s.channelOnDll.data(), s.channelVolumeDll.data(), differential != 0);
  std::copy(words.begin(), words.end(), p.controlTable.begin());
  p.adcRateKhz = totalKhz;
  p.interFrameDelayMs = totalKhz != 0 ? 1.0 / totalKhz : 0;
  auto block = EncodeAdcParameters(p);
  if (!conn.module->SET_ADC_PARS(block.data())) return fail(kErrSetAdcPars);
  if (!conn.module->GET_ADC_PARS(block.data())) return fail(kErrGetAdcPars);
  conn.adc = DecodeAdcParameters(block.data());

  // 6. The per-channel rate the program records: the one the module runs
  // at, as it read back (a rate its converter cannot run exactly runs at a
  // neighbour), so that the record's time axis is the stream's.
  if (rateHz) *rateHz = RunningChannelRate(conn.adc, totalHz, n);

  // 7. Read buffer and history.
  try {
    if (blockFrames <= 0) return fail(kErrReadBuffer);
    s.readBuffer.assign(2 * static_cast<std::size_t>(blockFrames) * n, 0);
    s.correctedBlock.assign(static_cast<std::size_t>(blockFrames) * n, 0);
  } catch (const std::exception&) {
    return fail(kErrReadBuffer);
  }
  try {
    // CopySignalData fills the program's signal array with the whole
    // history, so the history never holds more frames than that array.
    if (historyFrames <= 0 || historyFrames > kMaxFrames) return fail(kErrHistoryBuffer);
    std::lock_guard<std::mutex> lock(s.historyLock);
    s.history.assign(static_cast<std::size_t>(historyFrames) * n, 0);
    s.start = 0;
    SetCorrections(s, conn.description);
    ClearHistory(s);
  } catch (const std::exception&) {
    return fail(kErrHistoryBuffer);
  }

  // 8. The thread. A block may take its own duration (all its codes at the
  // total rate) plus a second before the module counts as silent.
  StreamPlan plan;
  plan.buffer = s.readBuffer.data();
  plan.words = static_cast<std::size_t>(blockFrames) * static_cast<std::size_t>(n);
  plan.requestTimeoutMs = RequestTimeoutMs(blockFrames, conn.adc.adcRateKhz);
  plan.silenceMs = RequestTimeoutMs(static_cast<double>(plan.words), conn.adc.adcRateKhz);
  plan.freeRunning = inputMode == 0;
  if (!s.loop.Start(conn.module, conn.handle, plan, s.keeper)) return fail(kErrThread);
  // The crew is there before the stop is registered for the unload, so it
  // is still there when that stop lets it go.
  s.crew.Take();
  StopAtUnload([] { StopPotok(nullptr); });
  return kOk;
}

}  // namespace

KELVORA_API std::int32_t StartPotok(std::int32_t channelCount, const std::int32_t* channelOn,
                                    const std::int32_t* /*channelType*/, const std::int32_t* channelVolume,
                                    std::int32_t historyFrames, std::int32_t* rateHz,
                                    std::int32_t blockFrames, std::int32_t inputMode, std::int32_t syncType,
                                    std::int32_t syncMode, std::int32_t syncChannel,
                                    std::int32_t syncThreshold, char* serialNumber,
                                    std::int32_t differential) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> control(s.control);
  // A stream still open is ended first: it would otherwise keep the module
  // and its thread with nothing left to stop them.
  if (s.loop.Started() || MonitoringConnection().IsOpen()) StopLocked(s);
  return Start(s, channelCount, channelOn, channelVolume, historyFrames, rateHz, blockFrames, inputMode,
               syncType, syncMode, syncChannel, syncThreshold, serialNumber, differential);
}

KELVORA_API std::int32_t StopPotok(std::int32_t* scrolled) {
  MonitorState& s = State();
  std::lock_guard<std::mutex> control(s.control);
  const std::int32_t code = StopLocked(s);
  if (scrolled) *scrolled = s.scrolled.load();
  return code;
}

KELVORA_API std::int32_t CopySignalData(std::int16_t* signal, std::int32_t* fill, std::int32_t* scrolled) {
  MonitorState& s = State();
  // The counters alone are atomics: asking for them never waits for the
  // thread's block under way (the first one lays out the whole history).
  std::unique_lock<std::mutex> lock(s.historyLock, std::defer_lock);
  if (signal) lock.lock();
  if (signal && !s.history.empty()) {
    // Shared out with the library's crew, each share a run of the signal
    // array's frames, while this thread holds the history: the copy is one
    // state of the history, whichever thread moves which frames.
    const HistoryCopy copy{s, signal};
    auto share = [&copy](std::size_t i) { copy.Share(i); };
    ShareOut(copy.Shares(), share);
  }
  if (fill) *fill = s.reportedFill.load();
  if (scrolled) *scrolled = s.scrolled.load();
  // A thread that ended by a failure (the module stopped answering, a read
  // failed) says so here, as the recording's stop does.
  return s.loop.Ended() ? StatusResultCode(s.loop.Status()) : 0;
}

KELVORA_API void HoldShareCrewExits(std::int32_t hold) { HoldCrewExits(hold != 0); }

KELVORA_API std::int32_t ShareCrewThreadsRunning() { return CrewThreadsRunning(); }
