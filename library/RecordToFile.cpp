// Recording to a data file: the stream's blocks appended to a write-through
// file and to a display ring of the newest frames under one mutex.
#include "RecordToFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "AcquisitionReadLoop.h"
#include "ModuleConnection.h"
#include "ShareCrew.h"
#include "common/channelrate.h"

namespace {

using namespace kelvora;
using namespace kelvora::module;

struct RecordState;

// The recording's blocks into the file and the display ring.
class FileKeeper final : public BlockSink {
 public:
  explicit FileKeeper(RecordState& s) : s_(s) {}
  bool Keep(const std::int16_t* block) override { return Append(block, true); }
  // The last block goes to the file only.
  bool KeepLast(const std::int16_t* block) override { return Append(block, false); }

 private:
  bool Append(const std::int16_t* block, bool shown);
  RecordState& s_;
};

struct RecordState {
  std::mutex control;  // one start or stop at a time
  ShareCrewHold crew;  // the share crew's threads, kept while it runs

  std::int32_t h = 0, bw = 0, nd = 0, n = 0;
  std::int32_t clearOnWrap = 0;
  std::vector<std::int16_t> readBuffer;  // two blocks of Bw words
  int fd = -1;

  std::mutex ringLock;                 // guards the display ring and its positions
  std::vector<std::int16_t> display;   // Nd * 32 codes; the first Nd * n form the ring
  std::size_t ringCodes = 0;           // Nd * n
  std::size_t position = 0;            // p, in codes
  std::atomic<std::int32_t> sweep{0};  // frames
  std::atomic<std::int32_t> wrapA{1};
  std::atomic<std::int32_t> wrapB{1};

  std::atomic<double> bytesWritten{0};
  std::atomic<bool> firstBlock{false};
  std::atomic<std::int32_t> writeError{0};  // errno of the write that failed
  bool releaseFailed = false;               // kept so that a later stop still reports it
  FileKeeper keeper{*this};
  AcquisitionReadLoop loop;
};

RecordState& State() {
  static RecordState s;
  return s;
}

// The room a test gives the recording's file (bytes; negative: the disk's).
std::atomic<double>& FileRoom() {
  static std::atomic<double> room{-1.0};
  return room;
}

// write(2), within the room a test gave the file: past it the part that
// fits is written and the rest fails as on a full disk.
ssize_t WriteWithinRoom(int fd, const char* p, std::size_t bytes) {
  const double room = FileRoom().load();
  if (room >= 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const double left = at < 0 ? 0.0 : room - static_cast<double>(at);
    if (left < 1) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<double>(bytes) > left) bytes = static_cast<std::size_t>(left);
  }
  return ::write(fd, p, bytes);
}

// Writes all `bytes`; false with errno set when a write fails.
bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t w = WriteWithinRoom(fd, p, bytes);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    bytes -= static_cast<std::size_t>(w);
  }
  return true;
}

// Appends one block. A write that fails part-way (a full disk) is cut back
// off the file, so the file keeps holding whole blocks only.
bool WriteBlock(int fd, const void* data, std::size_t bytes) {
  const off_t before = ::lseek(fd, 0, SEEK_CUR);
  if (WriteAll(fd, data, bytes)) return true;
  const int reason = errno;
  if (before >= 0 && ::ftruncate(fd, before) == 0) ::lseek(fd, before, SEEK_SET);
  errno = reason;
  return false;
}

// Reads exactly `bytes`; false on an error or when the file is shorter.
bool ReadAll(int fd, void* data, std::size_t bytes) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t r = ::read(fd, p, bytes);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    p += r;
    bytes -= static_cast<std::size_t>(r);
  }
  return true;
}

// The first block sets every display frame of each channel to that
// channel's mean over the block's whole frames.
void PrefillDisplay(RecordState& s, const std::int16_t* block) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  const std::size_t frames = static_cast<std::size_t>(s.bw) / n;
  if (frames == 0) return;  // a block shorter than one frame has no mean
  for (std::size_t k = 0; k < n; ++k) {
    long long sum = 0;
    for (std::size_t f = 0; f < frames; ++f) sum += block[f * n + k];
    const auto mean = static_cast<std::int16_t>(sum / static_cast<long long>(frames));
    for (std::size_t f = 0; f < static_cast<std::size_t>(s.nd); ++f) s.display[f * n + k] = mean;
  }
}

// Appends a block to the display ring. A block that does not fit wraps: its
// head fills the ring's end, the buffer is cleared (when asked), the rest
// starts the ring again, and both wrap counters grow.
void AppendToRing(RecordState& s, const std::int16_t* block) {
  const std::size_t cap = s.ringCodes;
  std::size_t count = static_cast<std::size_t>(s.bw);
  if (cap == 0) return;
  bool wrapped = false;
  while (count > 0) {
    if (s.position + count > cap) {
      const std::size_t head = cap - s.position;
      std::copy_n(block, head, s.display.begin() + static_cast<std::ptrdiff_t>(s.position));
      block += head;
      count -= head;
      if (s.clearOnWrap == 1) std::fill(s.display.begin(), s.display.end(), std::int16_t{0});
      s.wrapA.fetch_add(1);
      s.wrapB.fetch_add(1);
      s.position = 0;
      wrapped = true;
    } else {
      std::copy_n(block, count, s.display.begin() + static_cast<std::ptrdiff_t>(s.position));
      s.position += count;
      count = 0;
      // After a wrap the sweep position keeps its value.
      if (!wrapped) s.sweep.store(static_cast<std::int32_t>(s.position / static_cast<std::size_t>(s.n)));
    }
  }
}

// Appends a block to the file (the system's error number kept when the
// write fails), shows it in the display ring when asked, then counts its
// bytes.
bool FileKeeper::Append(const std::int16_t* block, bool shown) {
  RecordState& s = s_;
  const std::size_t blockBytes = static_cast<std::size_t>(s.bw) * sizeof(std::int16_t);
  if (!WriteBlock(s.fd, block, blockBytes)) {
    s.writeError.store(errno);
    return false;
  }
  if (shown) {
    std::lock_guard<std::mutex> lock(s.ringLock);
    if (s.firstBlock.load()) {
      PrefillDisplay(s, block);
      s.firstBlock.store(false);
    }
    AppendToRing(s, block);
  }
  s.bytesWritten.store(s.bytesWritten.load() + static_cast<double>(blockBytes));
  return true;
}

void CloseFile(RecordState& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

void FreeBuffers(RecordState& s) {
  std::vector<std::int16_t>().swap(s.readBuffer);
  std::lock_guard<std::mutex> lock(s.ringLock);
  std::vector<std::int16_t>().swap(s.display);
  s.ringCodes = 0;
}

std::int32_t StopLocked(RecordState& s) {
  s.loop.Stop();
  std::int32_t code = StatusResultCode(s.loop.Status());
  // The connection goes only once the driver holds no read of ours.
  Connection& conn = RecordingConnection();
  if (conn.IsOpen()) s.loop.Settle(conn.handle);
  if (Release(conn, code) == kErrRelease) s.releaseFailed = true;
  if (s.releaseFailed) code = kErrRelease;
  FreeBuffers(s);
  CloseFile(s);
  s.crew.Let();
  return code;
}

std::int32_t Start(RecordState& s, const char* fileName, std::int32_t headerBytes, std::int32_t blockWords,
                   std::int32_t blockCount, double adcRateKhz, std::int32_t n, const std::int32_t* channelOn,
                   const std::int32_t* channelVolume, std::int32_t inputMode, std::int32_t syncType,
                   std::int32_t syncMode, std::int32_t syncChannel, std::int32_t syncThreshold,
                   char* serialNumber, std::int32_t differential, std::int32_t displayFrames,
                   std::int32_t clearOnWrap) {
  Connection& conn = RecordingConnection();
  auto fail = [&](std::int32_t code) {
    code = Release(conn, code);
    FreeBuffers(s);
    CloseFile(s);
    return code;
  };

  // 1. Fresh recording state.
  s.h = headerBytes;
  s.bw = blockWords;
  s.nd = displayFrames;
  s.n = n;
  s.clearOnWrap = clearOnWrap;
  s.loop.Reset();
  s.writeError.store(0);
  s.releaseFailed = false;
  s.firstBlock.store(true);
  s.bytesWritten.store(0);
  {
    std::lock_guard<std::mutex> lock(s.ringLock);
    s.position = 0;
  }
  s.sweep.store(0);
  s.wrapA.store(1);
  s.wrapB.store(1);

  // A channel table that disagrees with the count would record frames that
  // the file's header does not describe: refused before anything is opened.
  if (const std::int32_t refused = CheckChannelTable(n, channelOn, channelVolume); refused != kOk) {
    return refused;
  }

  // 2. The recording connection.
  std::int32_t code = OpenFull(conn);
  if (code != kOk) return fail(code);
  if (serialNumber) std::memcpy(serialNumber, conn.serial.data(), 16);

  // 3. Program the module, within the limits of its revision, as the
  // monitoring does: a module asked for more runs at its own top, which the
  // header written beforehand would not say.
  code = CheckRateLimit(conn.description.revision, adcRateKhz);
  if (code != kOk) return fail(code);
  std::array<std::uint8_t, kAdcParsBytes> block{};
  if (!conn.module->GET_ADC_PARS(block.data())) return fail(kErrGetAdcPars);
  AdcParameters p = DecodeAdcParameters(block.data());
  p.clockSource = 0;
  p.clockOutput = 0;
  p.inputMode = static_cast<std::uint16_t>(inputMode);
  p.syncType = static_cast<std::uint16_t>(syncType);
  p.syncMode = static_cast<std::uint16_t>(syncMode);
  p.syncChannel = static_cast<std::uint16_t>(syncChannel);
  p.syncThreshold = static_cast<std::int16_t>(syncThreshold);
  p.channelCount = static_cast<std::uint16_t>(n);
  const auto words = ControlTable(channelOn, channelVolume, differential != 0);
  std::copy(words.begin(), words.end(), p.controlTable.begin());
  p.adcRateKhz = adcRateKhz;
  p.interFrameDelayMs = 0;
  conn.adc = p;
  block = EncodeAdcParameters(p);
  if (!conn.module->SET_ADC_PARS(block.data())) return fail(kErrSetAdcPars);
  // The header the program wrote names the rate asked for; a module that
  // runs at another (its converter runs at whole divisors of its clock)
  // would record frames the header mislabels, so the start is refused.
  if (!conn.module->GET_ADC_PARS(block.data())) return fail(kErrGetAdcPars);
  const AdcParameters running = DecodeAdcParameters(block.data());
  const std::int32_t askedTotalHz =
      std::isfinite(adcRateKhz)
          ? static_cast<std::int32_t>(std::clamp(std::round(adcRateKhz * 1000.0), 0.0, 1.0e9))
          : 0;
  if (RunningChannelRate(running, askedTotalHz, n) != ChannelRate(askedTotalHz, n))
    return fail(kErrRateNotRun);

  // 4. Header buffer and read buffer.
  std::vector<std::uint8_t> header;
  try {
    if (headerBytes < 0) return fail(kErrHeaderBuffer);
    header.resize(static_cast<std::size_t>(headerBytes));
  } catch (const std::exception&) {
    return fail(kErrHeaderBuffer);
  }
  try {
    if (blockWords <= 0) return fail(kErrReadBuffer);
    s.readBuffer.assign(2 * static_cast<std::size_t>(blockWords), 0);
  } catch (const std::exception&) {
    return fail(kErrReadBuffer);
  }

  // 5. The header as the program wrote it; a file shorter than the header
  // is refused rather than recorded with a made-up tail.
  if (!fileName) return fail(kErrHeaderOpen);
  {
    const int in = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(kErrHeaderOpen);
    const bool ok = ReadAll(in, header.data(), header.size());
    ::close(in);
    if (!ok) return fail(kErrHeaderRead);
  }

  // 6. The file anew: the header, then the blocks. Every write goes through
  // to the disk.
  s.fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_CLOEXEC, 0644);
  if (s.fd < 0) return fail(kErrTtlOut);
  ::posix_fadvise(s.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (!WriteAll(s.fd, header.data(), header.size())) return fail(kErrHeaderWrite);
  std::vector<std::uint8_t>().swap(header);
  s.bytesWritten.store(static_cast<double>(headerBytes));

  // 7. The display buffer.
  try {
    if (displayFrames < 0) return fail(kErrDisplayBuffer);
    std::lock_guard<std::mutex> lock(s.ringLock);
    s.display.assign(static_cast<std::size_t>(displayFrames) * kChannels, 0);
    s.ringCodes = static_cast<std::size_t>(displayFrames) * static_cast<std::size_t>(n);
  } catch (const std::exception&) {
    return fail(kErrDisplayBuffer);
  }

  // 8. The thread: the planned blocks, each given its own duration plus a
  // second.
  StreamPlan plan;
  plan.buffer = s.readBuffer.data();
  plan.words = static_cast<std::size_t>(blockWords);
  plan.requestTimeoutMs = RequestTimeoutMs(blockWords, adcRateKhz);
  plan.silenceMs = plan.requestTimeoutMs;
  plan.freeRunning = inputMode == 0;
  plan.blocks = std::max<std::int64_t>(blockCount, 1);  // a count below one records one block
  if (!s.loop.Start(conn.module, conn.handle, plan, s.keeper)) return fail(kErrThread);
  // The crew is there before the stop is registered for the unload, so it
  // is still there when that stop lets it go.
  s.crew.Take();
  StopAtUnload([] { StopRDTF(); });
  return kOk;
}

// The ring's first `total` codes dealt out m to a frame of the signal
// array, the last frame taking what is left, in shares of the signal
// array's frames that any thread may copy while the caller holds the ring.
struct RingCopy {
  const std::int16_t* ring;
  std::size_t total, m;
  const int* channels;  // the m channels on, ascending
  std::int16_t* signal;

  std::size_t Frames() const { return (total + m - 1) / m; }
  std::size_t Shares() const { return (Frames() + kCopyShareFrames - 1) / kCopyShareFrames; }

  void Share(std::size_t i) const {
    const std::size_t begin = i * kCopyShareFrames, end = std::min(begin + kCopyShareFrames, Frames());
    if (m == kChannels) {
      // Every channel on: the ring is already laid out as the signal array.
      const std::size_t from = begin * kChannels, to = std::min(end * kChannels, total);
      CopyShare(signal + from, ring + from, (to - from) * sizeof(std::int16_t));
      return;
    }
    for (std::size_t j = begin; j < end; ++j) {
      const std::int16_t* src = ring + j * m;
      std::int16_t* out = signal + j * kChannels;
      const std::size_t count = std::min(m, total - j * m);
      for (std::size_t k = 0; k < count; ++k) out[channels[k]] = src[k];
    }
  }
};

}  // namespace

KELVORA_API std::int32_t ReadDataToFile(
    const char* fileName, std::int32_t headerBytes, std::int32_t blockWords, std::int32_t blockCount,
    double adcRateKhz, std::int32_t channelCount, const std::int32_t* channelOn,
    const std::int32_t* /*channelType*/, const std::int32_t* channelVolume, std::int32_t inputMode,
    std::int32_t syncType, std::int32_t syncMode, std::int32_t syncChannel, std::int32_t syncThreshold,
    char* serialNumber, std::int32_t differential, std::int32_t displayFrames, std::int32_t clearOnWrap) {
  RecordState& s = State();
  std::lock_guard<std::mutex> control(s.control);
  // A recording still open is ended first (its thread and file would
  // otherwise be lost).
  if (s.loop.Started() || RecordingConnection().IsOpen() || s.fd >= 0) StopLocked(s);
  return Start(s, fileName, headerBytes, blockWords, blockCount, adcRateKhz, channelCount, channelOn,
               channelVolume, inputMode, syncType, syncMode, syncChannel, syncThreshold, serialNumber,
               differential, displayFrames, clearOnWrap);
}

KELVORA_API std::int32_t StopRDTF() {
  RecordState& s = State();
  std::lock_guard<std::mutex> control(s.control);
  return StopLocked(s);
}

KELVORA_API std::int32_t EndRDTF() {
  RecordState& s = State();
  if (!s.loop.Ended()) return 0;
  StopRDTF();
  return 1;
}

KELVORA_API std::int32_t CopySignalDataDllRDTF(std::int16_t* signal, std::int32_t frames, std::int32_t* wrapA,
                                               std::int32_t* wrapB, const std::int32_t* channelOn,
                                               std::int32_t* sweepPosition) {
  RecordState& s = State();
  // The counters alone are atomics: asking for them never waits for the
  // thread's block under way (the first one fills the whole ring). With
  // the ring they are read together with it.
  std::unique_lock<std::mutex> lock(s.ringLock, std::defer_lock);
  if (signal) lock.lock();
  if (wrapA) *wrapA = s.wrapA.load();
  if (wrapB) *wrapB = s.wrapB.load();
  if (sweepPosition) *sweepPosition = s.sweep.load();
  if (!signal || !channelOn || s.display.empty()) return 0;
  int channels[kChannels];
  int m = 0;
  for (int c = 0; c < kChannels; ++c) {
    if (channelOn[c] == 1) channels[m++] = c;
  }
  // Never past the ring, whatever the caller asks for: the ring's codes are
  // dealt out m to a frame, in order, until the frames or the codes run out.
  const std::int32_t f = std::clamp(frames, 0, s.nd);
  if (m == 0) return 0;
  const std::size_t total = std::min(static_cast<std::size_t>(f) * m, s.ringCodes);
  // Shared out with the library's crew while this thread holds the ring:
  // the copy is one state of the ring, whichever thread moves which frames.
  const RingCopy copy{s.display.data(), total, static_cast<std::size_t>(m), channels, signal};
  auto share = [&copy](std::size_t i) { copy.Share(i); };
  ShareOut(copy.Shares(), share);
  return 0;
}

KELVORA_API double InformationFileData() { return State().bytesWritten.load(); }

KELVORA_API std::int32_t RecordFileWriteError() { return State().writeError.load(); }

KELVORA_API void SetRecordFileRoom(double bytes) { FileRoom().store(bytes); }
