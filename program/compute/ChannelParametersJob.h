// A run of channel steps on a worker (kept threads), for the reports: the
// windows keep answering while a channel is computed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "compute/ChannelResults.h"
#include "compute/ChannelStep.h"

// AccountChannelParameters for a report's run, the step on a kept worker
// while the caller's `wait` turns the event loop; the results are put into
// the data model on the calling thread (interface thread). The record's
// codes must not change while a run holds it (docs/design/compute.md).
class ChannelParametersJob {
 public:
  using Rest = std::function<void(std::chrono::milliseconds pause)>;
  // Turns the event loop until `done` holds, resting in `rest` between turns.
  using Wait = std::function<void(const std::function<bool()>& done, const Rest& rest)>;
  // `woken` is called on the worker when what the caller waits for has
  // come; a step that writes at most `inlineElements` elements of each
  // spectrum array runs on the calling thread instead.
  explicit ChannelParametersJob(std::function<void()> woken = {}, std::int64_t inlineElements = 0);
  // Stops the worker and waits for it.
  ~ChannelParametersJob();
  ChannelParametersJob(const ChannelParametersJob&) = delete;
  ChannelParametersJob& operator=(const ChannelParametersJob&) = delete;
  // The channel's results, put into the data model as
  // AccountChannelParameters puts them; `ahead`, the channels asked for next
  // over the same record, are computed meanwhile and taken only while every
  // input they were computed from still holds.
  ChannelResults Account(std::int32_t Channel, const Wait& wait, std::span<const std::int32_t> ahead);
  // The same with at most one channel next (none when `next` is no channel).
  ChannelResults Account(std::int32_t Channel, const Wait& wait, std::int32_t next = 0);
  // Lets the worker end and drops what it computed ahead: called before
  // anything changes the record in memory.
  void Settle(const Wait& wait);

 private:
  struct Run;
  // Starts a run over `channels` from inputs `first` (the first channel's).
  void Begin(const ChannelStepInputs& first, std::span<const std::int32_t> channels);

  static constexpr int kSets = 8;
  std::function<void()> woken_;
  std::int64_t inlineElements_ = 0;
  SpectrumBuffers buffers_[kSets];
  std::shared_ptr<Run> run_;
};
