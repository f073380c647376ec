// Band values the interface thread cannot afford: its step leaves them
// pending ("…") and a worker makes the record's bands; once made, the
// interface reads them at once, and they read what the record holds.
#include <gtest/gtest.h>

#include <cmath>

#include "compute/BandReadCost.h"
#include "compute/BandsAhead.h"
#include "compute/ChannelResults.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "model/RecordWritePath.h"
#include "model/modGlobal.h"
#include "refresh_fixture.h"
#include "support/TestWaits.h"

namespace {

constexpr std::int32_t kFrames = 1 << 18;  // at 1,000 Hz: 262 s
constexpr std::int32_t kRate = 1000;

class BandsAhead_ : public refreshtest::RefreshFixture {
 protected:
  void SetUp() override {
    RefreshFixture::SetUp();
    SetExportCallObserver(nullptr);  // the worker computes while this thread goes on
    // Channel 5 alone: a 10-Hz tone of 400 codes (band 2), a mark each
    // revolution of a 600-rpm unit.
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      for (int c = 1; c <= 32; ++c) SignalData(c, f) = 0;
      SignalData(5, f) = static_cast<std::int16_t>(std::lround(400.0 * std::sin(2 * M_PI * 10.0 * (f - 1) / kRate)));
    }
    SignalData.MarkAllChanged();
    ChannelOn(6) = 0;
    SignalDataN = kFrames;
    SetSignalDataNRecorded(kFrames);
    FreqDesc = FreqDescR = kRate;
    BlockSizeFFT = kFrames;
    ViewBegin = 1;
    ViewEnd = kFrames;
    OtmetchickCount = 0;
    for (std::int32_t m = 50; m < kFrames && OtmetchickCount < 10000; m += 100) OtmetchickPos(OtmetchickCount++) = m;
  }
  void TearDown() override {
    ASSERT_TRUE(SpinUntil([] { return !BandsBeingMade(); }));
    RefreshFixture::TearDown();
  }
};

TEST_F(BandsAhead_, BandsTheInterfaceCannotAffordAreMadeOnAWorkerAndShownPendingMeanwhile) {
  ASSERT_GT(BandReadSeconds(kFrames, 1, 0), kInterfaceBudgetSeconds);
  // A report's or any other read outside the bar and the page makes them
  // where it runs.
  EXPECT_FALSE(LeaveBandsToAWorker(ChannelStepInputsOf(5)));
  const BandsMayWait bar;
  const ChannelResults first = AccountChannelParameters(5);
  for (int b = 0; b <= 3; ++b) {
    EXPECT_TRUE(VolumeValuePending(first.bandMean(b))) << b;
    EXPECT_FALSE(VolumeValueMeasured(first.bandMean(b))) << b;
  }
  EXPECT_EQ(VolumeValueMark(first.bandMean(2)), QStringLiteral("…"));
  EXPECT_EQ(VolumeValueTip(first.bandMean(2), QString()), QStringLiteral("Вычисляется…"));
  EXPECT_TRUE(SpreadPending(first.spread));
  ASSERT_TRUE(SpinUntil([] { return !BandsBeingMade(); }));
  // Made: the interface reads them itself, the whole tone in band 2
  // (800 codes peak to peak at 1.25 µm a code).
  const ChannelResults made = AccountChannelParameters(5);
  ASSERT_TRUE(VolumeValueMeasured(made.bandMean(2)));
  EXPECT_NEAR(made.bandMean(2), 1000.0, 10.0);
  EXPECT_LE(made.bandMean(1), 10);
  EXPECT_LE(made.bandMean(3), 10);
  // The same as made on this thread from the start.
  KeepBandsInline(true);
  // Another record between: the store gives the bands back, and makes them
  // afresh here.
  SignalData(5, 1) = static_cast<std::int16_t>(SignalData(5, 1) + 1);
  RecordChanged(1, 1, DataSaveAfter::Kept);
  AccountChannelParameters(5);
  SignalData(5, 1) = static_cast<std::int16_t>(SignalData(5, 1) - 1);
  RecordChanged(1, 1, DataSaveAfter::Kept);
  const ChannelResults here = AccountChannelParameters(5);
  KeepBandsInline(false);
  for (int b = 0; b <= 3; ++b) {
    EXPECT_EQ(here.bandMean(b), made.bandMean(b)) << b;
    EXPECT_EQ(here.bandMax(b), made.bandMax(b)) << b;
  }
}

TEST_F(BandsAhead_, ARecordTheInterfaceAffordsIsReadAtOnce) {
  // A sixteenth of it: within the budget.
  SetSignalDataNRecorded(kFrames / 16);
  ViewEnd = kFrames / 16;
  ASSERT_LE(BandReadSeconds(kFrames / 16, 1, 0), kInterfaceBudgetSeconds);
  const BandsMayWait bar;
  const ChannelResults r = AccountChannelParameters(5);
  EXPECT_FALSE(BandsBeingMade());
  EXPECT_TRUE(VolumeValueMeasured(r.bandMean(2)));
}

// Only a displacement channel's bands wait for a worker, and the channel's
// own type decides it, whatever its neighbour's is.
TEST_F(BandsAhead_, TheChannelsOwnTypeDecidesWhetherItsBandsWait) {
  const BandsMayWait bar;
  ChannelType(4) = 1;
  ChannelType(5) = 3;  // a phase marker beside a displacement channel
  EXPECT_FALSE(LeaveBandsToAWorker(ChannelStepInputsOf(5)));
  ChannelType(4) = 3;
  ChannelType(5) = 1;  // a displacement channel beside a phase marker
  EXPECT_TRUE(LeaveBandsToAWorker(ChannelStepInputsOf(5)));
  ASSERT_TRUE(SpinUntil([] { return !BandsBeingMade(); }));
}

}  // namespace
