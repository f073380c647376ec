#include "compute/ChannelParametersJob.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "compute/ChannelStep.h"
#include "model/ComputedAhead.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/modGlobal.h"

namespace {

// What the sets of arrays of a run ahead may take together: a small record
// gets a few, so that the worker seldom waits for the caller to take a
// result; a large one two (the channel being taken and the one computed).
constexpr std::int64_t kAheadBytes = std::int64_t{32} << 20;

}  // namespace

// A run of channels computed one after another on a kept worker. The
// worker and the caller share it; `m` guards what follows it.
struct ChannelParametersJob::Run {
  std::vector<std::int32_t> channels;
  int sets = 1;
  // The caller's own: the inputs of the next channel to take as the
  // worker computed them (the first channel's, with every result taken
  // since put into them), over the record the run began on.
  AheadKey<ChannelStepInputs, SameChannelStep> expected;
  std::future<void> end;

  struct Computed {
    ChannelStepResults results;
    std::exception_ptr failure;
  };
  std::mutex m;
  std::condition_variable changed;  // a result is there, a set was given back, or a stop
  std::size_t ready = 0;            // results computed (the worker ends after one that failed)
  std::size_t taken = 0;            // results the caller has taken and put (their sets free again)
  std::size_t wanted = 0;           // the results the caller waits for (0: it does not wait)
  bool stop = false;
  bool finished = false;  // the worker writes nothing more
  std::vector<Computed> computed;

  // The worker: each channel in turn, in set i % sets once the caller has
  // given that set back, from the inputs the data model holds once the
  // channels before it are put.
  void Compute(ChannelStepInputs in, const ChannelStepExports& library,
               const std::array<SpectrumArrays, kSets>& arrays, const std::function<void()>& woken) {
    ComputeAll(std::move(in), library, arrays, woken);
    {
      const std::lock_guard lock(m);
      finished = true;
    }
    changed.notify_all();
    if (woken) woken();
  }

  void ComputeAll(ChannelStepInputs in, const ChannelStepExports& library,
                  const std::array<SpectrumArrays, kSets>& arrays, const std::function<void()>& woken) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return stop || i < taken + static_cast<std::size_t>(sets); });
        if (stop) return;
      }
      in.channel = channels[i];
      Computed c;
      try {
        c.results = AccountChannelStep(in, library, arrays[i % static_cast<std::size_t>(sets)]);
        ApplyChannelStepToInputs(c.results, in);
      } catch (...) {
        c.failure = std::current_exception();
      }
      const bool failed = c.failure != nullptr;
      bool wake = false;
      {
        const std::lock_guard lock(m);
        computed[i] = std::move(c);
        ready = i + 1;
        wake = wanted != 0 && ready >= wanted;
        if (wake) wanted = 0;
      }
      changed.notify_all();
      if (failed) return;
      if (wake && woken) woken();
    }
  }
};

ChannelParametersJob::ChannelParametersJob(std::function<void()> woken, std::int64_t inlineElements)
    : woken_(std::move(woken)), inlineElements_(inlineElements) {}

ChannelParametersJob::~ChannelParametersJob() {
  // Its worker reads the record and writes this object's arrays.
  if (!run_) return;
  {
    const std::lock_guard lock(run_->m);
    run_->stop = true;
  }
  run_->changed.notify_all();
  run_->end.wait();
}

void ChannelParametersJob::Begin(const ChannelStepInputs& first, std::span<const std::int32_t> channels) {
  auto run = std::make_shared<Run>();
  run->channels.assign(channels.begin(), channels.end());
  run->computed.resize(channels.size());
  run->expected = AheadKey<ChannelStepInputs, SameChannelStep>(first);
  const std::int64_t bytes = std::max<std::int64_t>(SpectrumPagesOfWholeRecord(first.frames), 1) *
                             std::int64_t{sizeof(double)} * 9 / 2;
  run->sets = static_cast<int>(std::min<std::int64_t>(std::clamp<std::int64_t>(kAheadBytes / bytes, 2, kSets),
                                                      static_cast<std::int64_t>(channels.size())));
  std::array<SpectrumArrays, kSets> arrays;
  for (int s = 0; s < run->sets; ++s) arrays[static_cast<std::size_t>(s)] = buffers_[s].Arrays();
  const ChannelStepExports library = ChannelStepExportsFor(first);
  run->end = OnKeptWorker([run, in = first, library, arrays, woken = woken_]() mutable {
    run->Compute(std::move(in), library, arrays, woken);
    // The task's state, which the run's own future holds, keeps this
    // callable until the future goes: the run is let go here, or the two
    // would keep each other.
    run.reset();
  });
  run_ = std::move(run);
}

void ChannelParametersJob::Settle(const Wait& wait) {
  if (!run_) return;
  {
    const std::lock_guard lock(run_->m);
    run_->stop = true;
  }
  run_->changed.notify_all();
  Run& run = *run_;
  wait(
      [&] {
        const std::lock_guard lock(run.m);
        return run.finished;
      },
      [&](std::chrono::milliseconds pause) {
        std::unique_lock lock(run.m);
        run.changed.wait_for(lock, pause, [&] { return run.finished; });
      });
  run_.reset();
}

ChannelResults ChannelParametersJob::Account(std::int32_t Channel, const Wait& wait, std::int32_t next) {
  const std::int32_t ahead[] = {next};
  return Account(Channel, wait, std::span<const std::int32_t>(ahead, IsChannel(next) ? 1 : 0));
}

ChannelResults ChannelParametersJob::Account(std::int32_t Channel, const Wait& wait,
                                             std::span<const std::int32_t> ahead) {
  const auto now = std::make_unique<ChannelStepInputs>(ChannelStepInputsOf(Channel));
  if (SpectrumPagesOfWholeRecord(now->frames) <= inlineElements_) {
    Settle(wait);
    const ChannelStepResults results = AccountChannelStep(*now, DataModelSpectrum());
    wait([] { return true; }, [](std::chrono::milliseconds) {});
    CopyChannelStepToModel(results);
    return ChannelResultsOf(results);
  }
  bool follows = false;
  if (run_ && run_->taken < run_->channels.size() && run_->channels[run_->taken] == Channel) {
    run_->expected.inputs().channel = Channel;
    follows = run_->expected.Matches(*now);
  }
  if (!follows) {
    Settle(wait);
    std::vector<std::int32_t> channels{Channel};
    channels.insert(channels.end(), ahead.begin(), ahead.end());
    Begin(*now, channels);
  }
  Run& run = *run_;
  const std::size_t i = run.taken;
  // Not there yet: the caller waits for as many as the worker computes
  // before it runs out of sets, half of them, and takes them together.
  std::size_t want = i + 1;
  {
    const std::lock_guard lock(run.m);
    if (run.ready <= i)
      want =
          std::min(i + std::max<std::size_t>(static_cast<std::size_t>(run.sets) / 2, 1), run.channels.size());
  }
  const auto there = [&] { return run.ready >= want || (run.finished && run.ready > i); };
  wait(
      [&] {
        const std::lock_guard lock(run.m);
        if (there()) return true;
        run.wanted = want;
        return false;
      },
      [&](std::chrono::milliseconds pause) {
        std::unique_lock lock(run.m);
        run.changed.wait_for(lock, pause, there);
      });
  Run::Computed c;
  {
    const std::lock_guard lock(run.m);
    c = std::move(run.computed[i]);
  }
  if (c.failure) {
    // The worker ended with it: the run is over.
    run.end.wait();
    run_.reset();
    std::rethrow_exception(c.failure);
  }
  ApplyChannelStepToInputs(c.results, run.expected.inputs());
  CopyChannelStepToModel(c.results);
  {
    const std::lock_guard lock(run.m);
    run.taken = i + 1;
  }
  run.changed.notify_all();
  return ChannelResultsOf(c.results);
}
