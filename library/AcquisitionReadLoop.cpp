// The streams' read loop: two reads in turn, each block handed to the
// stream's sink while the next one is read, until the plan, the stop or a
// failure ends it.
#include "AcquisitionReadLoop.h"

#include <chrono>
#include <functional>
#include <system_error>

namespace kelvora::module {

std::int32_t StatusResultCode(std::uint16_t status) {
  return status == kRunning || status == kStoppedOnRequest ? 0 : status + 27;
}

void AcquisitionReadLoop::Reset() {
  stop_.store(false);
  ended_.store(false);
  status_.store(kRunning);
}

bool AcquisitionReadLoop::Start(ILE140* module, LHANDLE handle, const StreamPlan& plan, BlockSink& sink) {
  try {
    thread_ = std::thread(&AcquisitionReadLoop::Run, this, module, handle, plan, std::ref(sink));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void AcquisitionReadLoop::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void AcquisitionReadLoop::Run(ILE140* module, LHANDLE handle, StreamPlan plan, BlockSink& sink) {
  auto end = [this](StreamStatus status) {
    status_.store(status);
    ended_.store(true);
  };
  if (!module->STOP_ADC()) return end(kStopAdcFailed);
  reads_.Prepare(plan.buffer, plan.words, plan.requestTimeoutMs);
  if (!reads_.Submit(module, 0)) return end(kReadDataFailed);
  StreamStatus status = module->START_ADC() ? Stream(module, handle, plan, sink) : kStartAdcFailed;
  if (!module->STOP_ADC()) status = kStopAdcFailed;
  if (!LusbCancelIo(handle)) status = kCancelIoFailed;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  end(status);
}

// From read 0 (submitted) on; the status the stream ends with.
StreamStatus AcquisitionReadLoop::Stream(ILE140* module, LHANDLE handle, const StreamPlan& plan,
                                         BlockSink& sink) {
  int current = 0;
  bool stopped = false;
  // 64 bits: a plan may be the largest 32-bit count.
  for (std::int64_t pass = 1; plan.blocks <= 0 || pass < plan.blocks; ++pass) {
    current = 1 - current;
    if (!reads_.Submit(module, current)) return kReadDataFailed;
    const int previous = 1 - current;
    // A stop gives up a block still in flight at once (and the one behind
    // it): what the sink kept is whole blocks, and a stop is no failure.
    const WaitOutcome got = reads_.Wait(handle, previous, plan.silenceMs, plan.freeRunning, &stop_);
    if (got == WaitOutcome::kStopped) return kStoppedOnRequest;
    if (got != WaitOutcome::kDone) return kWaitFailed;
    if (!sink.Keep(reads_.request[previous].Buffer)) return kWriteFailed;
    if (stop_.load()) {
      stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A stream until the stop gives up the block in flight.
  if (plan.blocks <= 0) return kStoppedOnRequest;
  // A planned stream's last block submitted: waited for at the plan's end;
  // after a stop kept only when it is complete already. A block whose wait
  // failed holds no data and is not kept.
  const WaitOutcome got = reads_.Wait(handle, current, plan.silenceMs, plan.freeRunning, &stop_);
  if (got == WaitOutcome::kFailed) return kWaitFailed;
  if (got == WaitOutcome::kStopped) return kStoppedOnRequest;
  if (!sink.KeepLast(reads_.request[current].Buffer)) return kWriteFailed;
  return stopped ? kStoppedOnRequest : kRunning;
}

}  // namespace kelvora::module
