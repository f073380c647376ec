#include "compute/ChannelResultsAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "compute/BandReadCost.h"
#include "compute/modLibrary.h"
#include "model/ComputedAhead.h"
#include "model/base/KeptWorkers.h"
#include "model/modGlobal.h"

namespace rows_ahead {

// What the worker hands back: each row's step (in the order of the
// channels; `put`'s computed after the others) and the arrays put's
// spectrum lies in.
struct Rows {
  std::vector<ChannelStepResults> rows;
  std::optional<ChannelStepResults> put;
  std::shared_ptr<SpectrumBuffers> putArrays;
};

// A run as the worker takes it: its number, the rows, the inputs (the
// codes read from the worker's copy) and the library's exports.
struct Job {
  std::uint64_t number = 0;
  std::vector<std::int32_t> channels;
  std::int32_t put = 0;
  std::unique_ptr<ChannelStepInputs> inputs;
  ChannelStepExports library;
};

}  // namespace rows_ahead

using rows_ahead::Job;
using rows_ahead::Rows;

namespace {

std::atomic<std::int64_t> g_framesInline{0};  // a test's bound; 0: the estimate

std::atomic<int> g_workersAlive{0};
std::atomic<int> g_copiesAlive{0};
std::atomic<std::int64_t> g_copiesMade{0};
std::atomic<std::uint64_t> g_runNumbers{0};

// The test aid's hold before each row.
struct RowHold {
  std::mutex m;
  std::condition_variable changed;
  bool hold = false;
  int permits = 0;
  void (*held)() = nullptr;
};
RowHold& TheRowHold() {
  static RowHold h;
  return h;
}
void HoldHereIfAsked() {
  RowHold& h = TheRowHold();
  std::unique_lock lock(h.m);
  if (!h.hold) return;
  void (*const held)() = h.held;
  lock.unlock();
  if (held) held();
  lock.lock();
  h.changed.wait(lock, [&] { return !h.hold || h.permits > 0; });
  if (h.permits > 0) --h.permits;
}

ChannelStepInputs InputsOf(std::span<const std::int32_t> channels, std::int32_t put) {
  return ChannelStepInputsOf(channels.empty() ? put : channels.front());
}

using GiveBackRooms = std::int32_t();

}  // namespace

// What the interface asked for last and has not taken or let go.
struct ChannelResultsAhead::Asked {
  std::uint64_t number = 0;
  std::vector<std::int32_t> channels;
  std::int32_t put = 0;
  // The inputs as the data model held them (the record's own codes) and
  // the record they were taken from.
  std::unique_ptr<ChannelStepInputs> inputs;
  RecordStamp record;
  // Asked while a worker over other codes was still under way: it starts
  // (with a copy of its own) once that one has ended.
  bool waitsForEnd = false;
  void (*woken)() = nullptr;
};

// Between the table and its worker.
struct ChannelResultsAhead::Shared {
  std::mutex m;
  // The number of the run last asked for (0: none): a worker at another
  // stops after the row under way.
  std::atomic<std::uint64_t> asked{0};
  std::optional<Job> next;  // asked for, not yet taken by the worker
  // A worker is alive (from its start until its copy and rooms are gone);
  // the codes its copy holds while it takes runs.
  bool alive = false;
  bool copyTakesRuns = false;
  RecordStamp copyOf;
  std::int32_t copyFrames = 0;
  // What the worker computed for run `doneNumber`.
  std::optional<Rows> done;
  std::uint64_t doneNumber = 0;
  void (*woken)() = nullptr;
};

namespace {

// One run over the copy: false when it was let go before its end.
bool Compute(Job& job, std::atomic<std::uint64_t>& asked, SpectrumBuffers& arrays, Rows& out) {
  auto stopped = [&] {
    HoldHereIfAsked();
    return asked.load() != job.number;
  };
  ChannelStepInputs& in = *job.inputs;
  out.rows.resize(job.channels.size());
  for (std::size_t i = 0; i < job.channels.size(); ++i) {
    if (job.channels[i] == job.put) continue;
    if (stopped()) return false;
    in.channel = job.channels[i];
    out.rows[i] = AccountChannelStep(in, job.library, arrays.Arrays());
    ApplyChannelStepToInputs(out.rows[i], in);
  }
  if (!IsChannel(job.put)) return true;
  if (stopped()) return false;
  out.putArrays = std::make_shared<SpectrumBuffers>();
  in.channel = job.put;
  out.put = AccountChannelStep(in, job.library, out.putArrays->Arrays());
  return true;
}

}  // namespace

ChannelResultsAhead::ChannelResultsAhead() : shared_(std::make_shared<Shared>()) {}

ChannelResultsAhead::~ChannelResultsAhead() { Drop(); }

bool ChannelResultsAhead::WorthAWorker(std::span<const std::int32_t> channels) {
  const std::int64_t bound = g_framesInline.load();
  if (bound > 0) return RecordedFrameCount() * static_cast<std::int64_t>(channels.size()) > bound;
  return !BandReadFitsTheInterface(channels);
}

bool ChannelResultsAhead::WorthAWorker(std::int64_t frames, std::size_t rows) {
  const std::int64_t bound = g_framesInline.load();
  if (bound > 0) return frames * static_cast<std::int64_t>(rows) > bound;
  return BandReadSeconds(frames, static_cast<std::int64_t>(rows), 0) > kInterfaceBudgetSeconds;
}

void ChannelResultsAhead::SetFramesInline(std::int64_t frames) { g_framesInline = frames; }

ChannelResultsAhead::Census ChannelResultsAhead::Now() {
  return {g_workersAlive.load(), g_copiesAlive.load(), g_copiesMade.load()};
}

void ChannelResultsAhead::HoldBeforeRows(bool hold, void (*held)()) {
  RowHold& h = TheRowHold();
  {
    const std::lock_guard lock(h.m);
    h.hold = hold;
    h.held = held;
    h.permits = 0;
  }
  h.changed.notify_all();
}

void ChannelResultsAhead::LetOneRowOn() {
  RowHold& h = TheRowHold();
  {
    const std::lock_guard lock(h.m);
    ++h.permits;
  }
  h.changed.notify_all();
}

void ChannelResultsAhead::Start(std::span<const std::int32_t> channels, std::int32_t put, void (*woken)()) {
  auto asked = std::make_unique<Asked>();
  asked->number = ++g_runNumbers;
  asked->channels.assign(channels.begin(), channels.end());
  asked->put = put;
  asked->inputs = std::make_unique<ChannelStepInputs>(InputsOf(channels, put));
  asked->record = RecordStamp::Now();
  asked->woken = woken;
  Shared& s = *shared_;
  bool handed = false;
  {
    const std::lock_guard lock(s.m);
    s.done.reset();
    s.next.reset();
    s.asked = asked->number;
    s.woken = woken;
    if (s.alive) {
      if (s.copyTakesRuns && s.copyOf == asked->record && s.copyFrames == asked->inputs->frames) {
        // The same codes: the worker takes the new inputs after its row.
        Job job;
        job.number = asked->number;
        job.channels = asked->channels;
        job.put = put;
        job.inputs = std::make_unique<ChannelStepInputs>(*asked->inputs);
        job.library = ChannelStepExportsFor(*job.inputs);
        s.next = std::move(job);
        handed = true;
      } else {
        // Other codes: the worker ends after its row, and its copy with it.
        asked->waitsForEnd = true;
      }
    }
  }
  asked_ = std::move(asked);
  if (!handed && !asked_->waitsForEnd) StartWorker();
}

void ChannelResultsAhead::StartWorker() {
  Shared& s = *shared_;
  const Asked& a = *asked_;
  // The worker's own copy of the recorded frames: a writer of the record
  // never waits for it, and it never reads a frame being written.
  const std::int32_t frames = std::max(a.inputs->frames, 0);
  auto copy = std::make_shared<std::vector<std::int16_t>>();
  if (a.inputs->codes != nullptr && frames > 0) {
    copy->assign(a.inputs->codes, a.inputs->codes + static_cast<std::size_t>(frames) * kChannelCount);
    ++g_copiesAlive;
    ++g_copiesMade;
  }
  Job job;
  job.number = a.number;
  job.channels = a.channels;
  job.put = a.put;
  job.inputs = std::make_unique<ChannelStepInputs>(*a.inputs);
  job.library = ChannelStepExportsFor(*job.inputs);
  GiveBackRooms* const giveBack = KelvoraExport<GiveBackRooms>("VolumeBandRoomsGiveBack");
  {
    const std::lock_guard lock(s.m);
    s.alive = true;
    s.copyTakesRuns = true;
    s.copyOf = a.record;
    s.copyFrames = a.inputs->frames;
    s.next = std::move(job);
  }
  ++g_workersAlive;
  OnKeptWorker([shared = shared_, copy = std::move(copy), giveBack]() mutable {
    Shared& s = *shared;
    {
      std::optional<SpectrumBuffers> arrays;
      for (;;) {
        Job job;
        {
          const std::lock_guard lock(s.m);
          if (!s.next) {
            // Nothing more to run: no run is handed to this copy from now.
            s.copyTakesRuns = false;
            break;
          }
          job = std::move(*s.next);
          s.next.reset();
        }
        job.inputs->codes = copy->empty() ? nullptr : copy->data();
        if (!arrays) arrays.emplace();
        Rows out;
        if (!Compute(job, s.asked, *arrays, out)) continue;
        void (*woken)() = nullptr;
        {
          const std::lock_guard lock(s.m);
          if (s.asked.load() != job.number) continue;
          s.done = std::move(out);
          s.doneNumber = job.number;
          woken = s.woken;
        }
        if (woken) woken();
      }
    }
    // The copy and the band making's rooms go with the worker.
    if (!copy->empty()) --g_copiesAlive;
    copy.reset();
    if (giveBack) giveBack();
    void (*woken)() = nullptr;
    {
      const std::lock_guard lock(s.m);
      s.alive = false;
      woken = s.woken;
    }
    --g_workersAlive;
    if (woken) woken();
  });
}

bool ChannelResultsAhead::Pending() const { return asked_ != nullptr; }

bool ChannelResultsAhead::Ready() const {
  if (!asked_) return false;
  Shared& s = *shared_;
  const std::lock_guard lock(s.m);
  if (asked_->waitsForEnd) return !s.alive;
  return s.done && s.doneNumber == asked_->number;
}

bool ChannelResultsAhead::Holds(std::span<const std::int32_t> channels, std::int32_t put) const {
  return asked_ && put == asked_->put && std::ranges::equal(channels, asked_->channels) &&
         asked_->record == RecordStamp::Now() && SameChannelStepInputs(*asked_->inputs, InputsOf(channels, put));
}

std::optional<std::vector<ChannelResults>> ChannelResultsAhead::Take(std::span<const std::int32_t> channels,
                                                                     std::int32_t put) {
  if (!Ready()) return std::nullopt;
  const bool holds = Holds(channels, put);
  if (asked_->waitsForEnd) {
    // The worker over the other codes has ended: this run starts now.
    if (!holds) {
      asked_.reset();
      return std::nullopt;
    }
    asked_->waitsForEnd = false;
    StartWorker();
    return std::nullopt;
  }
  Rows rows;
  {
    Shared& s = *shared_;
    const std::lock_guard lock(s.m);
    rows = std::move(*s.done);
    s.done.reset();
    s.asked = 0;
  }
  asked_.reset();
  if (!holds) return std::nullopt;
  // As AccountChannelResults: each row's own entries, then put's whole
  // results into the data model.
  std::vector<ChannelResults> out(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] == put) continue;
    PutChannelOwnResults(rows.rows[i]);
    out[i] = ChannelResultsOf(rows.rows[i]);
  }
  if (!IsChannel(put) || !rows.put) return out;
  MoveChannelStepToModel(*rows.put, *rows.putArrays);
  const ChannelResults own = ChannelResultsOf(*rows.put);
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == put) out[i] = own;
  return out;
}

void ChannelResultsAhead::Drop() {
  if (!asked_) return;
  Shared& s = *shared_;
  {
    const std::lock_guard lock(s.m);
    s.asked = 0;
    s.next.reset();
    s.done.reset();
  }
  asked_.reset();
}
