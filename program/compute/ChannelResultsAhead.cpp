#include "compute/ChannelResultsAhead.h"

#include <algorithm>
#include <future>
#include <utility>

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

}  // namespace rows_ahead

using rows_ahead::Rows;

namespace {

std::atomic<std::int64_t> g_framesInline{std::int64_t{1} << 18};

ChannelStepInputs InputsOf(std::span<const std::int32_t> channels, std::int32_t put) {
  return ChannelStepInputsOf(channels.empty() ? put : channels.front());
}

}  // namespace

struct ChannelResultsAhead::Run {
  std::vector<std::int32_t> channels;
  std::int32_t put = 0;
  // The inputs as the data model held them (the record's own codes) and
  // the record they were taken from.
  std::unique_ptr<ChannelStepInputs> inputs;
  RecordStamp record;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::future<Rows> result;
};

ChannelResultsAhead::~ChannelResultsAhead() { Drop(); }

bool ChannelResultsAhead::WorthAWorker(std::int64_t frames, std::size_t rows) {
  return frames * static_cast<std::int64_t>(rows) > g_framesInline.load();
}

void ChannelResultsAhead::SetFramesInline(std::int64_t frames) { g_framesInline = frames; }

void ChannelResultsAhead::Start(std::span<const std::int32_t> channels, std::int32_t put, void (*woken)()) {
  Drop();
  auto run = std::make_shared<Run>();
  run->channels.assign(channels.begin(), channels.end());
  run->put = put;
  run->inputs = std::make_unique<ChannelStepInputs>(InputsOf(channels, put));
  run->record = RecordStamp::Now();
  // The worker's own copy of the recorded frames: a writer of the record
  // never waits for it, and it never reads a frame being written.
  const std::int32_t frames = std::max(run->inputs->frames, 0);
  auto codes = std::make_shared<std::vector<std::int16_t>>();
  if (run->inputs->codes != nullptr && frames > 0)
    codes->assign(run->inputs->codes, run->inputs->codes + static_cast<std::size_t>(frames) * kChannelCount);
  auto in = std::make_shared<ChannelStepInputs>(*run->inputs);
  in->codes = codes->empty() ? nullptr : codes->data();
  const ChannelStepExports library = ChannelStepExportsFor(*in);
  run->result = OnKeptWorker(
      [in, codes, library, stop = run->stop, list = run->channels, put]() -> Rows {
        Rows out;
        SpectrumBuffers arrays;
        out.rows.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (stop->load()) return out;
          if (list[i] == put) continue;
          in->channel = list[i];
          out.rows[i] = AccountChannelStep(*in, library, arrays.Arrays());
          ApplyChannelStepToInputs(out.rows[i], *in);
        }
        if (!IsChannel(put) || stop->load()) return out;
        out.putArrays = std::make_shared<SpectrumBuffers>();
        in->channel = put;
        out.put = AccountChannelStep(*in, library, out.putArrays->Arrays());
        return out;
      },
      woken);
  run_ = std::move(run);
}

bool ChannelResultsAhead::Pending() const { return run_ != nullptr; }

bool ChannelResultsAhead::Ready() const {
  return run_ && run_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool ChannelResultsAhead::Holds(std::span<const std::int32_t> channels, std::int32_t put) const {
  return run_ && put == run_->put && std::ranges::equal(channels, run_->channels) &&
         run_->record == RecordStamp::Now() && SameChannelStepInputs(*run_->inputs, InputsOf(channels, put));
}

std::optional<std::vector<ChannelResults>> ChannelResultsAhead::Take(std::span<const std::int32_t> channels,
                                                                     std::int32_t put) {
  if (!Ready()) return std::nullopt;
  const bool holds = Holds(channels, put);
  std::shared_ptr<Run> run = std::move(run_);
  Rows rows = run->result.get();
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
  if (!run_) return;
  run_->stop->store(true);
  run_.reset();
}
