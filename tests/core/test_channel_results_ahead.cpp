// The parameter table's rows computed on a kept worker: the same values and
// the same data model as the run on the calling thread, never taken over a
// record written or inputs changed since the run began, and the record's
// writers never wait for the worker nor race it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Kelvora.h"
#include "compute/ChannelResultsAhead.h"
#include "compute/ChannelResults.h"
#include "compute/modLibrary.h"
#include "model/ComputedAhead.h"
#include "model/RecordWritePath.h"
#include "model/modGlobal.h"
#include "refresh_fixture.h"
#include "support/TestWaits.h"

namespace {

class ChannelResultsAhead_ : public refreshtest::WorkerFixture {};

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

// The rows the worker holds before: counted as they come (the worker's
// thread).
std::atomic<int> g_heldRows{0};
void CountHeldRow() { ++g_heldRows; }

// Holds the worker before each row while it lives.
struct HeldRows {
  HeldRows() {
    g_heldRows = 0;
    ChannelResultsAhead::HoldBeforeRows(true, &CountHeldRow);
  }
  ~HeldRows() { ChannelResultsAhead::HoldBeforeRows(false); }
};

std::int64_t BandRoomsKept() {
  return KelvoraCall<decltype(VolumeBandRoomsKept)>("VolumeBandRoomsKept", std::int64_t{-1});
}

// Every value of the rows, one after another.
std::vector<double> ValuesOf(const std::vector<ChannelResults>& rows) {
  std::vector<double> v;
  for (const ChannelResults& r : rows) {
    const std::vector<double> one = ValuesOf(r);
    v.insert(v.end(), one.begin(), one.end());
  }
  return v;
}

// Turns until the worker has ended, its copy gone.
bool WorkerEnded(int before) {
  return SpinUntil([&] {
    const ChannelResultsAhead::Census c = ChannelResultsAhead::Now();
    return c.workersAlive == before && c.copiesAlive == 0;
  });
}

TEST_F(ChannelResultsAhead_, RefreshesWhileRowsAreComputedGoToTheRunUnderWayOverOneCopy) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  // The workers of the runs before have ended (none starts meanwhile).
  ASSERT_TRUE(WorkerEnded(0));
  const int alive = 0;
  std::vector<double> expected;
  {
    HeldRows held;
    ChannelResultsAhead ahead;
    const std::int64_t copies = ChannelResultsAhead::Now().copiesMade;
    ahead.Start(channels, 5);
    ASSERT_TRUE(SpinUntil([] { return g_heldRows.load() >= 1; }));
    // Twenty view moves while the first row is held: each is handed to the
    // run under way; the record is not copied again.
    for (int move = 1; move <= 20; ++move) {
      ViewEnd = refreshtest::kFrames - 64 * move;
      ASSERT_FALSE(ahead.Holds(channels, 5));
      ahead.Start(channels, 5);
      const ChannelResultsAhead::Census c = ChannelResultsAhead::Now();
      EXPECT_EQ(c.workersAlive, alive + 1) << move;
      EXPECT_EQ(c.copiesAlive, 1) << move;
      EXPECT_EQ(c.copiesMade, copies + 1) << move;
    }
    ChannelResultsAhead::HoldBeforeRows(false);
    ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
    const std::optional<std::vector<ChannelResults>> taken = ahead.Take(channels, 5);
    ASSERT_TRUE(taken);
    expected = ValuesOf(*taken);
    // Once the run has ended, neither its copy nor the band making's rooms
    // stay (those of every thread).
    ASSERT_TRUE(WorkerEnded(alive));
    EXPECT_EQ(BandRoomsKept(), 0);
  }
  // The rows of the last view, as this thread computes them.
  EXPECT_TRUE(expected == ValuesOf(AccountChannelResults(channels, 5)));
}

TEST_F(ChannelResultsAhead_, ARunOverOtherCodesEndsWithinARowBeforeTheRecordIsCopiedAgain) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  // The workers of the runs before have ended (none starts meanwhile).
  ASSERT_TRUE(WorkerEnded(0));
  const int alive = 0;
  HeldRows held;
  ChannelResultsAhead ahead;
  const std::int64_t copies = ChannelResultsAhead::Now().copiesMade;
  ahead.Start(channels, 5);
  ASSERT_TRUE(SpinUntil([] { return g_heldRows.load() >= 1; }));
  for (std::int32_t f = 1; f <= refreshtest::kFrames; ++f) SignalData(6, f) = 0;
  RecordChanged(1, refreshtest::kFrames, DataSaveAfter::Changed);
  ahead.Start(channels, 5);
  // The worker still holds the old copy: no second one is made.
  EXPECT_TRUE(ahead.Pending());
  EXPECT_FALSE(ahead.Ready());
  EXPECT_EQ(ChannelResultsAhead::Now().copiesMade, copies + 1);
  EXPECT_EQ(ChannelResultsAhead::Now().copiesAlive, 1);
  // Let on, it computes no further row of the old codes and ends.
  ChannelResultsAhead::LetOneRowOn();
  ASSERT_TRUE(WorkerEnded(alive));
  EXPECT_EQ(g_heldRows.load(), 1);
  ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
  // Taken, the run starts over a copy of the new codes.
  EXPECT_FALSE(ahead.Take(channels, 5));
  EXPECT_TRUE(ahead.Pending());
  EXPECT_EQ(ChannelResultsAhead::Now().copiesMade, copies + 2);
  ASSERT_TRUE(SpinUntil([] { return g_heldRows.load() >= 2; }));
  // Let go, it ends within the row under way as well.
  ahead.Drop();
  ChannelResultsAhead::LetOneRowOn();
  ASSERT_TRUE(WorkerEnded(alive));
  EXPECT_EQ(g_heldRows.load(), 2);
  ChannelResultsAhead::HoldBeforeRows(false);
  ahead.Start(channels, 5);
  ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
  const std::optional<std::vector<ChannelResults>> taken = ahead.Take(channels, 5);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(ValuesOf(*taken) == ValuesOf(AccountChannelResults(channels, 5)));
}

TEST_F(ChannelResultsAhead_, TheWorkerReadsItsCopyNotTheLiveRecord) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  const std::vector<double> expected = ValuesOf(AccountChannelResults(channels, 5));
  HeldRows held;
  ChannelResultsAhead ahead;
  ahead.Start(channels, 5);
  ASSERT_TRUE(SpinUntil([] { return g_heldRows.load() >= 1; }));
  // The live record changed under the held worker, as a writer does before
  // it marks its change (the stamp still the run's).
  const RecordStamp stamp = RecordStamp::Now();
  std::vector<std::int16_t> kept;
  for (int c = 5; c <= 8; ++c)
    for (std::int32_t f = 1; f <= refreshtest::kFrames; ++f) {
      kept.push_back(SignalData(c, f));
      SignalData(c, f) = static_cast<std::int16_t>(f % 977 - 488);
    }
  ASSERT_TRUE(RecordStamp::Now() == stamp);
  ASSERT_TRUE(ahead.Holds(channels, 5));
  ChannelResultsAhead::HoldBeforeRows(false);
  ASSERT_TRUE(SpinUntil([&] { return ahead.Ready(); }));
  const std::optional<std::vector<ChannelResults>> taken = ahead.Take(channels, 5);
  std::size_t i = 0;
  for (int c = 5; c <= 8; ++c)
    for (std::int32_t f = 1; f <= refreshtest::kFrames; ++f) SignalData(c, f) = kept[i++];
  ASSERT_TRUE(taken);
  EXPECT_TRUE(ValuesOf(*taken) == expected);
}

TEST_F(ChannelResultsAhead_, RowsOnThisThreadLeaveNoRoomsOfTheBandMaking) {
  const std::vector<std::int32_t> channels = {5, 6, 7, 8};
  ASSERT_TRUE(WorkerEnded(0));
  // Codes no run has read yet: every row's bands are made by this run.
  for (std::int32_t f = 1; f <= refreshtest::kFrames; ++f)
    SignalData(6, f) = static_cast<std::int16_t>(SignalData(6, f) / 2 + 3);
  RecordChanged(1, refreshtest::kFrames, DataSaveAfter::Changed);
  const std::vector<ChannelResults> rows = AccountChannelResults(channels, 5);
  ASSERT_EQ(rows.size(), channels.size());
  // The rows' bands are kept for the views (the store's, not the run's).
  EXPECT_GT(KelvoraCall<decltype(VolumeBandBytesKept)>("VolumeBandBytesKept", std::int64_t{0}), 0);
  // The run has ended: the rooms it made its bands in went with it.
  EXPECT_EQ(BandRoomsKept(), 0);
}

}  // namespace
