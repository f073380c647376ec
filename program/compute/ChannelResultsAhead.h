// The results of a run of channels (AccountChannelResults) computed on a
// kept worker while the interface keeps answering: the parameter table's
// rows over a large record. One worker a table: a run asked for while
// another is under way over the same codes (a view moved, another channel
// made active) is handed to it, which stops after the row under way and
// takes the new inputs; over other codes it ends and the run starts again
// once it has. The worker reads a copy of the record's recorded codes,
// taken when it starts (at most one a table), so that no writer of the
// record has to wait for it; the copy and the band making's rooms go when
// the worker ends. What it computed is taken only while the record and
// every input are still what the run started from (model/ComputedAhead.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "compute/ChannelResults.h"

class ChannelResultsAhead {
 public:
  ChannelResultsAhead();
  // Lets the worker go (it stops after the row under way and ends).
  ~ChannelResultsAhead();
  ChannelResultsAhead(const ChannelResultsAhead&) = delete;
  ChannelResultsAhead& operator=(const ChannelResultsAhead&) = delete;

  // Asks for what AccountChannelResults(channels, put) would give over the
  // record and the data model as they are now; what was asked before is let
  // go without a wait. A worker under way over the same codes takes the new
  // inputs after its row (no copy is made); over other codes it is told to
  // end, and the run starts (with a new copy) at the next Take once it has.
  // `woken` runs on the worker once the results are there or the worker has
  // ended (any thread). Interface thread.
  void Start(std::span<const std::int32_t> channels, std::int32_t put, void (*woken)() = nullptr);
  // Something was asked for and not taken or let go.
  bool Pending() const;
  // What is pending has been computed, or waits for the worker before it
  // over other codes to end and has now seen it end (Take starts it).
  bool Ready() const;
  // What is pending was asked for `channels` and `put` over the record and
  // the inputs as they are now (it may still be under way).
  bool Holds(std::span<const std::int32_t> channels, std::int32_t put) const;
  // Once Ready: when Holds and computed, the results, put into the data
  // model as AccountChannelResults(channels, put) puts them; the slot is
  // empty afterwards. When Holds and waiting for a worker that has ended:
  // the run is started (a copy made) and stays pending; nothing. Otherwise
  // (an older record or other inputs) nothing, and the slot is empty. Not
  // Ready: nothing, and the work stays pending.
  std::optional<std::vector<ChannelResults>> Take(std::span<const std::int32_t> channels, std::int32_t put);
  // Lets what is pending go without a wait: the worker stops after the row
  // under way and ends, and its results are never taken.
  void Drop();

  // Whether the steps of `channels` (their band values included) over the
  // record as it is are worth a worker: their estimated cost is above the
  // interface's budget (BandReadCost.h). Interface thread.
  static bool WorthAWorker(std::span<const std::int32_t> channels);
  // The same for `rows` channels over `frames` recorded frames, none of
  // whose bands are made yet.
  static bool WorthAWorker(std::int64_t frames, std::size_t rows);
  // For tests: above `frames` read together the rows go to a worker, below
  // they are computed at once, whatever the estimate (0: the estimate
  // decides again).
  static void SetFramesInline(std::int64_t frames);

  // What the runs of every table hold now, and the copies made so far (tests
  // and benchmarks). A worker is alive from its start until it has let its
  // copy and its rooms go.
  struct Census {
    int workersAlive = 0;
    int copiesAlive = 0;
    std::int64_t copiesMade = 0;
  };
  static Census Now();

  // Test aid: while set, the worker holds before each row until it is let
  // on; `held` runs on the worker each time it holds (any thread).
  static void HoldBeforeRows(bool hold, void (*held)() = nullptr);
  // Test aid: lets a held worker compute its next row.
  static void LetOneRowOn();

 private:
  struct Asked;
  struct Shared;
  // Starts the worker over a copy of the record (none is alive).
  void StartWorker();

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Asked> asked_;  // what is pending, as the interface asked it
};
