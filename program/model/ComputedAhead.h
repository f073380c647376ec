// Work done ahead of its use: a result computed on a worker (or handed in
// by a computation that ran elsewhere) before anything asks for it, and
// taken only by a use over the same inputs and the same record.
//
// The key has two parts. The inputs are what the computation takes, as the
// owner states them (its own inputs type, compared with `Same`). The
// record is stamped by the record's own write path: every change mark of
// the samples (SignalBuffer's revision) and every replacement of the record
// (RecordReplaced, the record's identity) moves the stamp on, so that a
// result computed before any write, by any writer, is refused without the
// writer knowing of it.
//
// A worker that reads the record must still end before the record is
// written: the owner settles its slot (Settle) where a write begins; the
// stamp only makes sure that nothing computed over a record since written
// is ever taken.
//
// Only the interface thread uses these objects; the worker only computes
// the result the future hands over.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "model/RecordWritePath.h"
#include "model/modGlobalCore.h"

// The record as a computation read it.
struct RecordStamp {
  std::uint64_t identity = 0;  // RecordIdentity: another record in its place
  std::uint64_t revision = 0;  // SignalData's revision: a change mark of the samples
  bool operator==(const RecordStamp&) const = default;
  static RecordStamp Now() { return {RecordIdentity(), SignalData.Revision()}; }
};

// The key of a result computed ahead: the inputs it was computed from and
// the record it read.
template <typename Inputs, typename Same = std::equal_to<Inputs>>
class AheadKey {
 public:
  AheadKey() : inputs_(std::make_unique<Inputs>()) {}
  explicit AheadKey(const Inputs& in, RecordStamp record = RecordStamp::Now())
      : inputs_(std::make_unique<Inputs>(in)), record_(record) {}
  AheadKey(AheadKey&&) noexcept = default;
  AheadKey& operator=(AheadKey&&) noexcept = default;

  // True when a computation from `now` over the record as it is would
  // compute what this key's computation did. `now` is the inputs, or
  // anything else `Same` compares them with (a view of large inputs that
  // is not copied to be compared).
  template <typename Now = Inputs>
  bool Matches(const Now& now) const {
    return record_ == RecordStamp::Now() && Same{}(*inputs_, now);
  }

  const Inputs& inputs() const { return *inputs_; }
  // For an owner that follows what its result changes in the inputs it
  // states (a run over several channels).
  Inputs& inputs() { return *inputs_; }
  const RecordStamp& record() const { return record_; }

 private:
  std::unique_ptr<Inputs> inputs_;  // on the heap: some inputs hold whole tables
  RecordStamp record_;
};

// One slot of work done ahead: at most one result waits in it.
template <typename Inputs, typename Result, typename Same = std::equal_to<Inputs>>
class ComputedAhead {
 public:
  using Key = AheadKey<Inputs, Same>;

  // The owner settles the slot before what its worker reads goes away: a
  // slot that lives to the program's end is not waited for there.
  ComputedAhead() = default;
  ComputedAhead(const ComputedAhead&) = delete;
  ComputedAhead& operator=(const ComputedAhead&) = delete;

  // A result computed elsewhere from `in` over the record `record` (by
  // default the record as it is now). What waited before is let go (its
  // worker waited for).
  void Offer(const Inputs& in, Result result, RecordStamp record = RecordStamp::Now()) {
    std::promise<Result> ready;
    ready.set_value(std::move(result));
    Start(in, ready.get_future(), record);
  }
  // A result that a worker computes from `in` over the record `record`
  // (taken when the work begins).
  void Start(const Inputs& in, std::future<Result> result, RecordStamp record = RecordStamp::Now()) {
    Drop();
    pending_.emplace(Slot{Key(in, record), std::move(result)});
  }

  // Something waits (computed or still being computed).
  bool Pending() const { return pending_.has_value(); }
  // What waits has been computed (or its computation failed).
  bool Ready() const {
    return pending_ && pending_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // What waits would be taken by a use over `now` (it may still be under
  // way).
  template <typename Now = Inputs>
  bool Holds(const Now& now) const {
    return pending_ && pending_->key.Matches(now);
  }
  // The key of what waits; only while Pending.
  const Key& key() const { return pending_->key; }

  // Waits for a worker under way; what it computes stays for the next
  // Take.
  void Settle() {
    if (pending_ && pending_->result.valid()) pending_->result.wait();
  }
  // Waits at most `pause` for a worker under way.
  void WaitFor(std::chrono::milliseconds pause) const {
    if (pending_ && pending_->result.valid()) pending_->result.wait_for(pause);
  }
  // Waits for a worker under way and lets what waits go.
  void Drop() {
    Settle();
    pending_.reset();
  }

  // The result, when it was computed from inputs that `Same` holds the same
  // as `now` over the record as it is (after the worker has ended);
  // nothing otherwise. Either way the slot is empty afterwards. A
  // computation that failed hands its error on when its result would have
  // been taken.
  template <typename Now = Inputs>
  std::optional<Result> Take(const Now& now) {
    if (!pending_) return std::nullopt;
    Slot p = std::move(*pending_);
    pending_.reset();
    p.result.wait();
    if (!p.key.Matches(now)) return std::nullopt;
    return p.result.get();
  }

 private:
  struct Slot {
    Key key;
    std::future<Result> result;
  };
  std::optional<Slot> pending_;
};
