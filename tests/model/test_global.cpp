// The global data model: array layouts handed to the library, and the
// procedures on the channel table and the signal buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/modFormat.h"
#include "model/modGlobal.h"

namespace {

// The tables, counters and handler are globals that outlive a test, so each test starts by
// clearing the ones it relies on. Tests outside this fixture, such as the colour ones, run without
// the reset and must set each element they read.
class ChannelTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ChannelOn.clear();
    ChannelActive.clear();
    ChannelType.clear();
    ChannelColor.clear();
    ChannelPlace.clear();
    ChannelDirect.clear();
    ChannelDifferential = 0;
    ActiveChannel = 0;
    SignalDataN = 0;
    SetSelectActiveChannelHandler(nullptr);
  }
  // A test's handler may hold references to its local variables, as the one in EnsureActiveChannel
  // does. Dropping it here keeps a later call from reaching a vector that no longer exists.
  void TearDown() override { SetSelectActiveChannelHandler(nullptr); }
};

TEST(GlobalLayout, SignalBufferIsChannelFastestFromElementOneOne) {
  EXPECT_EQ(SignalData.size(), 32u * 1048576u);
  EXPECT_EQ(&SignalData(1, 1), SignalData.data());
  EXPECT_EQ(&SignalData(2, 1) - SignalData.data(), 1);
  EXPECT_EQ(&SignalData(1, 2) - SignalData.data(), 32);
  // Frame i, channel n at (i - 1) * 32 + (n - 1).
  EXPECT_EQ(&SignalData(5, 1000) - SignalData.data(), 999 * 32 + 4);
  EXPECT_EQ(&SignalDataR8(32, 1048576) - SignalDataR8.data(), 32L * 1048576 - 1);
  EXPECT_EQ(SignalData.Frame(3), &SignalData(1, 3));
}

TEST(GlobalLayout, TwoDimensionalArraysVaryFirstIndexFastest) {
  // (i, j) of (1..A, 1..B) at (i - 1) + A * (j - 1).
  EXPECT_EQ(&ChannelProbeFreq(1, 1), ChannelProbeFreq.data());
  EXPECT_EQ(&ChannelProbeFreq(2, 1) - ChannelProbeFreq.data(), 1);
  EXPECT_EQ(&ChannelProbeFreq(1, 2) - ChannelProbeFreq.data(), 64);
  // The first dimension holds four values, so (3, 5) lies at 2 + 4 * 4 = 18.
  EXPECT_EQ(&ChannelFilter(3, 5) - ChannelFilter.data(), 2 + 4 * 4);
  EXPECT_EQ(&FormaRotorPercent(0, 1) - FormaRotorPercent.data(), 100);
  EXPECT_EQ(&ChannelOn(1), ChannelOn.data());
  EXPECT_EQ(&OtmetchickPos(0), OtmetchickPos.data());
  EXPECT_EQ(SpectrAmp.size(), 524288u);
  EXPECT_EQ(WorkRe.size(), 1048576u);
  EXPECT_EQ(ChannelZeroCode.size(), 33u);
  EXPECT_EQ(ModuleSerialBytes.size(), 17u);
  // With the first index fastest, one step of the last index passes over a whole block of the
  // first two, 2 * 32 = 64 elements.
  EXPECT_EQ(&RemarkSample(1, 1, 1) - &RemarkSample(1, 1, 0), 2 * 32);
  // This array gets its size at run time, so it needs Redim before any element is addressed. Two
  // values per column put (1, 2) at offset 2.
  SignalColumnMinMax.Redim(1, 10);
  EXPECT_EQ(&SignalColumnMinMax(1, 2) - SignalColumnMinMax.data(), 2);
  EXPECT_EQ(SignalColumnMinMax(2, 10), 0);
}

TEST(GlobalLayout, LargeNumberArraysHaveLargePagesOfTheirOwn) {
  // The spectrum's work arrays and any other array of numbers of 2 MiB or
  // more start on a large page and read as zeros until written; a copy is
  // a copy of the values. Smaller ones, and texts, stay plain arrays.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // 2 << 20 is 2097152 bytes; an address that leaves no remainder is the start of such a page.
  auto largePage = [&](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kLargePage == 0; };
  EXPECT_TRUE(largePage(WorkRe.data()));
  EXPECT_TRUE(largePage(SpectrAmp.data()));
  using Large = VbArray<double, 0, 262143>;  // exactly 2 MiB
  auto a = std::make_unique<Large>();
  EXPECT_TRUE(largePage(a->data()));
  EXPECT_TRUE(std::all_of(a->begin(), a->end(), [](double v) { return v == 0.0; }));
  (*a)(0) = 1.5;
  (*a)(262143) = -2.5;
  // The source is changed after the copy, so b can still give 1.5 only if it has storage of its
  // own. The assignment further down then brings the old value back into a.
  Large b(*a);
  (*a)(0) = 0.0;
  EXPECT_EQ(b(0), 1.5);
  EXPECT_EQ(b(262143), -2.5);
  *a = b;
  EXPECT_EQ((*a)(0), 1.5);
  a->fill(3.0);
  EXPECT_EQ(std::count(a->begin(), a->end(), 3.0), 262144);
  // 262143 doubles take 2097144 bytes, one element under the limit. Object and data then share one
  // address: the values lie inside the object itself, which is why it is made on the heap and not
  // on the stack.
  auto plain = std::make_unique<VbArray<double, 0, 262142>>();  // 8 bytes short
  EXPECT_EQ(static_cast<const void*>(plain.get()), static_cast<const void*>(plain->data()));
}

TEST(GlobalLayout, MarkerRemarkIsFiftyCharacters) {
  MarkerRemark(1) = QStringLiteral("Маркер №1");
  // The text has nine characters and is padded to the full 50; Trimmed removes the padding again.
  // The longer text below is cut from 60 to 50.
  EXPECT_EQ(MarkerRemark(1).str().size(), 50);
  EXPECT_EQ(MarkerRemark(1).Trimmed(), QStringLiteral("Маркер №1"));
  MarkerRemark(2) = QString(60, QChar(u'ж'));
  EXPECT_EQ(MarkerRemark(2).str(), QString(50, QChar(u'ж')));
}

TEST_F(ChannelTable, CountChannelsOnCountsOnlyTheValueOne) {
  ChannelOn(1) = 1;
  ChannelOn(2) = 2;
  ChannelOn(3) = -1;
  ChannelOn(32) = 1;
  CountChannelsOn();
  // Channels 1 and 32 count, which also shows that the last element is included. The values 2 and
  // -1 are non-zero but do not count here, unlike in FindOtmetchickChannel.
  EXPECT_EQ(ChannelsOnCount, 2);
}

TEST_F(ChannelTable, FindOtmetchickChannelTakesTheLowerAnyNonZeroOn) {
  EXPECT_EQ(FindOtmetchickChannel(), 0);
  ChannelType(7) = 3;
  ChannelType(4) = 3;
  ChannelType(2) = 3;  // off
  ChannelOn(7) = 1;
  ChannelOn(4) = 2;
  // Channel 2 has the type sought but is off, so the search passes it. Channel 4 then wins over
  // channel 7 by its lower number, although its on value is 2. With no match at all the result is
  // 0.
  EXPECT_EQ(FindOtmetchickChannel(), 4);
}

TEST_F(ChannelTable, CountChannelsShown) {
  ChannelOn(1) = 1;
  ChannelActive(1) = 1;
  ChannelOn(2) = 2;
  ChannelActive(2) = 1;  // on value 2 does not count
  ChannelOn(3) = 1;
  ChannelActive(3) = -1;
  ChannelActive(4) = 1;  // shown but off
  // Channels 1 and 3 count. The on value must be exactly 1, while the shown value may be any
  // non-zero number, here -1.
  EXPECT_EQ(CountChannelsShown(), 2);
}

// The channel number is spread over the lowest two bits of each colour byte: bits 0-1 go to red
// (the low byte), bits 2-3 to green, bits 4-5 to blue. Channel 32 is 100000b, so blue gets 10b,
// and 2 << 16 = 131072. Colour bits that stood in those places are replaced, not added to.
TEST(ChannelColor, EncodeChannelInColorExamples) {
  struct Case {
    int channel;
    std::int32_t color, expected;
  } cases[] = {
      {1, 0, 1},
      {32, 0, 131072},
      {3, 255, 255},
      {2, 0xFFFFFF, 0xFCFCFE},   // red bits 0-1 = 10, green and blue bits cleared
      {21, 0, 0x010101},         // 010101b: one bit in each byte
      {31, 0x808080, 0x818383},  // 011111b
  };
  for (const auto& c : cases) {
    ChannelColor(c.channel) = c.color;
    EncodeChannelInColor(c.channel);
    EXPECT_EQ(ChannelColor(c.channel), c.expected) << c.channel;
  }
}

TEST(ChannelColor, EveryChannelDecodesAndEachByteMovesAtMostThree) {
  for (int n = 1; n <= 32; ++n) {
    for (std::int32_t color : {0, 255, 0x123456, 0xFFFFFF, 1110}) {
      const std::int32_t encoded = ColorWithChannel(color, n);
      EXPECT_EQ(ChannelFromColor(encoded), n);
      for (int shift : {0, 8, 16}) {
        const int before = (color >> shift) & 0xFF, after = (encoded >> shift) & 0xFF;
        EXPECT_LE(std::abs(before - after), 3);
        // The upper six bits of each byte must stay as they were. Only the lowest two can change,
        // which gives the limit of three above.
        EXPECT_EQ(before & 0xFC, after & 0xFC);
      }
    }
  }
}

TEST_F(ChannelTable, IsOrbitPairCases) {
  // Builds a pair in channels n and n + 1 that differs only in what the arguments say. It switches
  // on channel n + 1 but leaves ChannelOn(n) alone, and by setting the neighbour back to 1 it
  // undoes an earlier change to that value.
  auto setPair = [](int n, int typeA, int typeB, const char* directB) {
    ChannelType(n) = typeA;
    ChannelType(n + 1) = typeB;
    ChannelOn(n + 1) = 1;
    ChannelPlace(n) = QStringLiteral("ВГП");
    ChannelPlace(n + 1) = QStringLiteral("ВГП");
    ChannelDirect(n) = QStringLiteral("ВБ");
    ChannelDirect(n + 1) = QString::fromUtf8(directB);
  };
  setPair(5, 0, 0, "НБ");
  EXPECT_TRUE(IsOrbitPair(5));
  ChannelOn(5) = 0;  // the channel itself is not tested
  EXPECT_TRUE(IsOrbitPair(5));
  ChannelOn(6) = 2;
  EXPECT_FALSE(IsOrbitPair(5));
  setPair(5, 1, 1, "НБ");
  EXPECT_TRUE(IsOrbitPair(5));
  setPair(5, 0, 0, "ВБ");
  EXPECT_FALSE(IsOrbitPair(5));
  setPair(5, 0, 1, "НБ");
  EXPECT_FALSE(IsOrbitPair(5));
  // Equal types alone are not enough: two channels of type 0 or two of type 1 form a pair, two of
  // type 2 do not.
  setPair(5, 2, 2, "НБ");
  EXPECT_FALSE(IsOrbitPair(5));
  setPair(5, 0, 0, "НБ");
  ChannelPlace(6) = QStringLiteral("НГП");
  EXPECT_FALSE(IsOrbitPair(5));

  setPair(16, 0, 0, "НБ");
  EXPECT_TRUE(IsOrbitPair(16));
  // The differential setting rules out channel 16 with 17 as its partner, while 15 with 16 remains
  // a pair.
  ChannelDifferential = 1;
  EXPECT_FALSE(IsOrbitPair(16));
  setPair(15, 0, 0, "НБ");
  EXPECT_TRUE(IsOrbitPair(15));
  ChannelDifferential = 0;
  // Channel 32 has no neighbour above it and 0 is no channel, so both must give false.
  EXPECT_FALSE(IsOrbitPair(32));
  EXPECT_FALSE(IsOrbitPair(0));
}

TEST_F(ChannelTable, EnsureActiveChannel) {
  std::vector<int> selected;
  // This handler only records the number and marks nothing as shown, so the table changes between
  // calls only where the test changes it.
  SetSelectActiveChannelHandler([&](std::int32_t n) { selected.push_back(n); });
  EnsureActiveChannel();  // nothing on: nothing happens
  EXPECT_TRUE(selected.empty());

  ChannelOn(3) = 2;
  ChannelOn(4) = 1;
  ChannelActive(1) = 1;  // shown but off
  EnsureActiveChannel();
  ASSERT_EQ(selected.size(), 1u);
  // Any non-zero on value is good enough to be picked, so channel 3 goes before channel 4. Channel
  // 1 is shown but off, and neither stops the search nor gets selected.
  EXPECT_EQ(selected[0], 3);

  // Bitwise And: on = 1 and shown = 2 is not "both set".
  selected.clear();
  ChannelOn(3) = 1;
  ChannelActive(3) = 2;
  EnsureActiveChannel();
  EXPECT_EQ(selected, std::vector<int>{3});

  selected.clear();
  // Channel 4 now has 1 in both tables, and one such channel is enough for nothing to be selected.
  ChannelActive(4) = 1;
  EnsureActiveChannel();
  EXPECT_TRUE(selected.empty());

  // Without the main window the channel becomes the only shown one.
  SetSelectActiveChannelHandler(nullptr);
  ChannelActive.clear();
  EnsureActiveChannel();
  EXPECT_EQ(ActiveChannel, 3);
  EXPECT_EQ(ChannelActive(3), 1);
  EXPECT_EQ(CountChannelsShown(), 1);
}

TEST_F(ChannelTable, ClearObjectDataResetsTableAndValidSamples) {
  Polus = 72;
  Agregat = 3;
  Station = QStringLiteral("Станция");
  Imposition = true;
  ChannelVolume(2) = 3;
  ChannelSensorName(2) = QStringLiteral("Д1");
  ChannelOn(2) = 1;
  ChannelKu(2) = 10;
  ChannelColor(2) = 0xFFFFFF;
  ChannelProbeFreq(64, 32) = 5;
  ChannelFilter(1, 1) = 20;
  SignalDataN = 10;
  // One frame more than SignalDataN is filled, to show where the clearing stops. Each value tells
  // its place: frame 11, channel 1 holds 1101.
  for (int f = 1; f <= 11; ++f)
    for (int n = 1; n <= 32; ++n) SignalData(n, f) = static_cast<std::int16_t>(f * 100 + n);

  const double before = CurrentDateTime();
  ClearObjectData();
  EXPECT_EQ(Polus, 0);
  EXPECT_EQ(Agregat, 0);
  EXPECT_TRUE(Station.isEmpty());
  EXPECT_FALSE(Imposition);
  // Dates count in days, so 1.0 / 86400 allows one second of slack.
  EXPECT_GE(RecordDateTime, before - 1.0 / 86400);
  for (const QString& r : Remark) EXPECT_EQ(r, QStringLiteral("0"));
  EXPECT_EQ(ChannelOn(2), 0);
  EXPECT_EQ(ChannelKu(2), 0.0f);
  // The colour is reset to 0 and the channel number encoded into it again, so channel 2 gives 2
  // and not 0.
  EXPECT_EQ(ChannelColor(2), 2);
  EXPECT_EQ(ChannelColor(32), 131072);
  EXPECT_EQ(ChannelVolume(2), 3);  // kept
  EXPECT_EQ(ChannelSensorName(2), QStringLiteral("Д1"));
  // The probe and filter tables are reset to -1, not to 0 as the other tables here.
  EXPECT_EQ(ChannelProbeFreq(64, 32), -1.0f);
  EXPECT_EQ(ChannelFilter(1, 1), -1.0f);
  EXPECT_EQ(SignalData(1, 1), 0);
  EXPECT_EQ(SignalData(32, 10), 0);
  EXPECT_EQ(SignalData(1, 11), 1101);  // beyond SignalDataN: untouched

  // With no valid frames no sample is cleared, but the rest of the object data is still reset.
  SignalDataN = 0;
  SignalData(1, 1) = 7;
  Remark(5) = QStringLiteral("x");
  ClearObjectData();
  EXPECT_EQ(SignalData(1, 1), 7);
  EXPECT_EQ(Remark(5), QStringLiteral("0"));
}

TEST_F(ChannelTable, ConvertSignalToDoubleCopiesOnlyChannelsThatAreOn) {
  ChannelOn(1) = 1;
  ChannelOn(2) = -1;  // any non-zero counts as on
  SignalDataN = 3;
  for (int f = 1; f <= 4; ++f) {
    for (int n = 1; n <= 3; ++n) {
      SignalData(n, f) = static_cast<std::int16_t>(-f * 1000 - n);
      // 0.5 cannot come from converting a whole number, so an element that still holds it was not
      // written.
      SignalDataR8(n, f) = 0.5;
    }
  }
  ConvertSignalToDouble();
  EXPECT_EQ(SignalDataR8(1, 1), -1001.0);
  EXPECT_EQ(SignalDataR8(2, 3), -3002.0);
  EXPECT_EQ(SignalDataR8(3, 2), 0.5);  // off: old double kept
  EXPECT_EQ(SignalDataR8(1, 4), 0.5);  // beyond SignalDataN

  // A count beyond the buffer is limited to the buffer.
  SignalDataN = DataNGlobal + 5;
  EXPECT_EQ(ValidFrameCount(), DataNGlobal);
  // A negative count is taken as zero frames, and the conversion below must cope with it as well.
  SignalDataN = -3;
  EXPECT_EQ(ValidFrameCount(), 0);
  ConvertSignalToDouble();
}

}  // namespace
