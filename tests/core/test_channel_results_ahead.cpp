// The parameter table's rows computed on a kept worker: the same values and
// the same data model as the run on the calling thread, never taken over a
// record written or inputs changed since the run began, and the record's
// writers never wait for the worker nor race it.
#include <gtest/gtest.h>

#include <vector>

#include "compute/ChannelResultsAhead.h"
#include "compute/ChannelResults.h"
#include "model/RecordWritePath.h"
#include "model/modGlobal.h"
#include "refresh_fixture.h"
#include "support/TestWaits.h"

namespace {

using refreshtest::RefreshFixture;

class ChannelResultsAhead_ : public RefreshFixture {
 protected:
  void SetUp() override {
    RefreshFixture::SetUp();
    SetExportCallObserver(nullptr);  // the worker computes while this thread goes on
    ChannelOn(7) = 1;
    ChannelOn(8) = 1;
    refreshtest::WriteSine(7, 24.0, 600.0, 0);
    refreshtest::WriteSine(8, 56.0, 200.0, 50);
  }
};

// Every value of a row, one after another.
std::vector<double> ValuesOf(const ChannelResults& r) {
  std::vector<double> v(r.bandMax.begin(), r.bandMax.end());
  v.insert(v.end(), r.bandMean.begin(), r.bandMean.end());
  v.insert(v.end(), r.probeAmp.begin(), r.probeAmp.end());
  v.insert(v.end(), r.probePhase.begin(), r.probePhase.end());
  v.insert(v.end(), r.valueList.begin(), r.valueList.end());
  v.insert(v.end(), {r.spread, static_cast<double>(r.zeroCode), static_cast<double>(r.revolutions),
                     static_cast<double>(r.channel)});
  return v;
}

// What the data model holds of the results: the shared ones and every
// channel's own entries.
std::vector<double> ModelValues() {
  std::vector<double> v(SpectrAmp.begin(), SpectrAmp.end());
  v.insert(v.end(), VolumeFieldMax.begin(), VolumeFieldMax.end());
  v.insert(v.end(), VolumeFieldMean.begin(), VolumeFieldMean.end());
  v.insert(v.end(), ProbeAmp.begin(), ProbeAmp.end());
  v.insert(v.end(), ProbePhase.begin(), ProbePhase.end());
  v.insert(v.end(), ChannelZeroCode.begin(), ChannelZeroCode.end());
  v.insert(v.end(), ProbeFreqFound.begin(), ProbeFreqFound.end());
  v.insert(v.end(),
           {VolumeFieldSko, static_cast<double>(SpectrMax), StepDesc, static_cast<double>(SpectrLinesN)});
  return v;
}

TEST_F(ChannelResultsAhead_, RowsFromAWorkerAreTheRunsOwnAndLeaveTheSameDataModel) {
  // The active channel listed among the rows and not listed.
  const std::vector<std::vector<std::int32_t>> lists = {{5, 6, 7, 8}, {6, 7, 8}};
  for (const std::vector<std::int32_t>& channels : lists) {
    SCOPED_TRACE(channels.size());
    ChannelResultsAhead ahead;
    ahead.Start(channels, 5);
    ASSERT_TRUE(ahead.Pending());
    ASSERT_TRUE(ahead.Holds(channels, 5));
    ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
    const std::optional<std::vector<ChannelResults>> taken = ahead.Take(channels, 5);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(ahead.Pending());
    const std::vector<double> model = ModelValues();
    // The run on this thread over the data model as the worker's left it.
    const std::vector<ChannelResults> own = AccountChannelResults(channels, 5);
    ASSERT_EQ(taken->size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_TRUE(ValuesOf((*taken)[i]) == ValuesOf(own[i])) << i;
    EXPECT_TRUE(model == ModelValues());
    // Each row its own tone.
    EXPECT_GT((*taken)[channels.size() - 1].bandMax(0), 0);
  }
}

TEST_F(ChannelResultsAhead_, NothingIsTakenOverAWrittenRecordOrChangedInputs) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  const std::pair<const char*, std::function<void()>> changes[] = {
      // Written while the worker reads: it reads its own copy.
      {"a sample",
       [] {
         for (std::int32_t f = 1; f <= refreshtest::kFrames; ++f) SignalData(6, f) = 0;
         RecordChanged(1, refreshtest::kFrames, DataSaveAfter::Changed);
       }},
      {"another record", [] { RecordReplaced(DataSaveAfter::Kept); }},
      {"a sensitivity", [] { ChannelKu(8) = 2.0f; }},
      {"the view", [] { ViewEnd = refreshtest::kFrames / 2; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ChannelResultsAhead ahead;
    ahead.Start(channels, 5);
    change();
    EXPECT_FALSE(ahead.Holds(channels, 5));
    const std::vector<double> model = ModelValues();
    ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
    EXPECT_FALSE(ahead.Take(channels, 5));
    EXPECT_FALSE(ahead.Pending());
    EXPECT_TRUE(model == ModelValues());
    // Another list or active channel is not the run's either.
    ahead.Start(channels, 5);
    EXPECT_FALSE(ahead.Holds(channels, 6));
    const std::vector<std::int32_t> fewer = {5, 6, 7};
    EXPECT_FALSE(ahead.Holds(fewer, 5));
    // A run let go is never waited for.
    ahead.Drop();
    EXPECT_FALSE(ahead.Pending());
  }
}

}  // namespace
