// The parameter table's worker reads its own copy of the record, taken when
// its run starts: codes the live record holds afterwards (written while the
// worker runs) never reach its results.
#include <gtest/gtest.h>

#include <vector>

#include "compute/ChannelResults.h"
#include "compute/ChannelResultsAhead.h"
#include "core/refresh_fixture.h"
#include "model/modGlobal.h"
#include "support/TestWaits.h"

namespace {

using refreshtest::kFrames;

class TableWorkerCopy : public refreshtest::WorkerFixture {};

// The values of a row that depend on its samples.
std::vector<double> SampleValuesOf(const ChannelResults& r) {
  std::vector<double> v(r.bandMax.begin(), r.bandMax.end());
  v.insert(v.end(), r.bandMean.begin(), r.bandMean.end());
  v.insert(v.end(), r.valueList.begin(), r.valueList.end());
  v.insert(v.end(), {r.spread, static_cast<double>(r.zeroCode)});
  return v;
}

TEST_F(TableWorkerCopy, CodesWrittenAfterTheStartNeverReachTheResults) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  std::vector<std::vector<std::int16_t>> kept;
  for (const std::int32_t c : channels) {
    std::vector<std::int16_t> codes;
    for (std::int32_t f = 1; f <= kFrames; ++f) codes.push_back(SignalData(c, f));
    kept.push_back(std::move(codes));
  }

  ChannelResultsAhead ahead;
  ahead.Start(channels, 5);
  // Right after the start, while the worker is still under way, the live
  // record is written (the last channel first, which the worker reads
  // last) without a change mark: a run that read the live record would
  // compute from these codes, and its results would still be taken.
  for (std::size_t i = channels.size(); i-- > 0;)
    for (std::int32_t f = 1; f <= kFrames; ++f)
      SignalData(channels[i], f) = static_cast<std::int16_t>((f % 7) * 900 - 2700);
  ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
  ASSERT_TRUE(ahead.Holds(channels, 5));
  // The record as it was before anything else reads it.
  for (std::size_t i = 0; i < channels.size(); ++i)
    for (std::int32_t f = 1; f <= kFrames; ++f)
      SignalData(channels[i], f) = kept[i][static_cast<std::size_t>(f - 1)];
  const std::optional<std::vector<ChannelResults>> taken = ahead.Take(channels, 5);
  ASSERT_TRUE(taken);
  // The run on this thread over the record as it was at the start (and the
  // data model as the worker's results left it).
  const std::vector<ChannelResults> own = AccountChannelResults(channels, 5);
  ASSERT_EQ(taken->size(), own.size());
  for (std::size_t i = 0; i < own.size(); ++i)
    EXPECT_TRUE(SampleValuesOf((*taken)[i]) == SampleValuesOf(own[i])) << "channel " << channels[i];
}

}  // namespace
