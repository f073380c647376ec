// The read loop of the library's two streams (the monitoring and the
// recording): a thread that reads the module's blocks, double buffered, and
// the rules by which it stops.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "ModuleConnection.h"

namespace kelvora::module {

// A stream thread's status word; the exports report it as StatusResultCode.
enum StreamStatus : std::uint16_t {
  kRunning = 0,
  kStopAdcFailed = 1,
  kReadDataFailed = 2,
  kWaitFailed = 3,   // a read failed, or a free-running module stayed silent
  kWriteFailed = 4,  // a block could not be kept (the recording's file)
  kStoppedOnRequest = 5,
  kStartAdcFailed = 6,
  kCancelIoFailed = 7,
};

// The result code of a thread's status: 0 while it runs or after a stop on
// request, else the status + 27.
std::int32_t StatusResultCode(std::uint16_t status);

// How a stream reads: a buffer of two blocks, the time-outs, its length.
struct StreamPlan {
  std::int16_t* buffer = nullptr;      // 2 * words codes, owned by the stream's state
  std::size_t words = 0;               // codes in one block
  std::uint32_t requestTimeoutMs = 0;  // the driver's time-out of one read
  std::uint32_t silenceMs = 0;         // how long a free-running module may keep a block
  bool freeRunning = true;             // no input synchronisation: silence fails the stream
  std::int64_t blocks = 0;             // blocks planned; 0: until the stop
};

// What a stream does with each block it reads, on the stream's thread.
class BlockSink {
 public:
  // A whole block of StreamPlan::words codes; false when it could not be
  // kept (the stream then ends with kWriteFailed).
  virtual bool Keep(const std::int16_t* block) = 0;
  // A planned stream's last block.
  virtual bool KeepLast(const std::int16_t* block) { return Keep(block); }

 protected:
  ~BlockSink() = default;
};

// One stream's thread and what it shares with the exports (atomics). Kept
// in the stream's state: reads the driver still holds after the thread
// has ended complete into it (StreamReads).
class AcquisitionReadLoop {
 public:
  // A fresh stream: running, not stopped, not ended. Before Start.
  void Reset();
  // Starts the thread; false when none could be made. `sink` and the
  // plan's buffer outlive the thread (Stop joins it).
  bool Start(ILE140* module, LHANDLE handle, const StreamPlan& plan, BlockSink& sink);
  // Asks the thread to end and joins it; harmless without a thread.
  void Stop();
  // A thread started and not yet joined.
  bool Started() const { return thread_.joinable(); }
  // The thread has ended (by itself or by Stop).
  bool Ended() const { return ended_.load(); }
  StreamStatus Status() const { return static_cast<StreamStatus>(status_.load()); }
  // Once stopped, before the connection is released: a read still pending
  // is cancelled again and given its time-out to end.
  void Settle(LHANDLE handle) { reads_.Settle(handle); }

 private:
  void Run(ILE140* module, LHANDLE handle, StreamPlan plan, BlockSink& sink);
  StreamStatus Stream(ILE140* module, LHANDLE handle, const StreamPlan& plan, BlockSink& sink);

  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::uint16_t> status_{kRunning};
  StreamReads reads_;
  std::thread thread_;
};

}  // namespace kelvora::module
