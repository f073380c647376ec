// The results of a run of channels (AccountChannelResults) computed on a
// kept worker while the interface keeps answering: the parameter table's
// rows over a large record. The worker reads a copy of the record's
// recorded codes taken when it starts, so that no writer of the record has
// to wait for it; what it computed is taken only while the record and every
// input are still what it started from (model/ComputedAhead.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "compute/ChannelResults.h"

class ChannelResultsAhead {
 public:
  ChannelResultsAhead() = default;
  // Lets the worker go (it stops after the channel under way).
  ~ChannelResultsAhead();
  ChannelResultsAhead(const ChannelResultsAhead&) = delete;
  ChannelResultsAhead& operator=(const ChannelResultsAhead&) = delete;

  // Starts computing what AccountChannelResults(channels, put) would give
  // over the record and the data model as they are now. What was pending
  // before is let go without a wait. `woken` runs on the worker once the
  // results are there (any thread). Interface thread.
  void Start(std::span<const std::int32_t> channels, std::int32_t put, void (*woken)() = nullptr);
  // Something was started and not taken or let go.
  bool Pending() const;
  // What is pending has been computed.
  bool Ready() const;
  // What is pending was started for `channels` and `put` over the record
  // and the inputs as they are now (it may still be under way).
  bool Holds(std::span<const std::int32_t> channels, std::int32_t put) const;
  // Once Ready: when Holds, the results, put into the data model as
  // AccountChannelResults(channels, put) puts them; nothing otherwise (an
  // older record or other inputs). The slot is empty afterwards. Not
  // Ready: nothing, and the work stays pending.
  std::optional<std::vector<ChannelResults>> Take(std::span<const std::int32_t> channels, std::int32_t put);
  // Lets what is pending go without a wait: the worker stops after the
  // channel under way and its results are never taken.
  void Drop();

  // Whether a run of `rows` channels over a record of `frames` recorded
  // frames is worth a worker (above `FramesInline` frames read together;
  // below, the run costs less than a turn of the event loop).
  static bool WorthAWorker(std::int64_t frames, std::size_t rows);
  // For tests: the frames read together at most inline (by default 2^18).
  static void SetFramesInline(std::int64_t frames);

 private:
  struct Run;
  std::shared_ptr<Run> run_;
};
