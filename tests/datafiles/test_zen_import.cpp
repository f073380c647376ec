// ЗЕНТ-16 files into the record in memory: the fields, the conversion of the
// samples, the thinning of long channels, the phase-mark pulses and the
// timing, and the refusal of malformed files with the record untouched.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "common/rounding.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileZEN.h"
#include "klv_fixture.h"
#include "legacy_fixture.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "model/zenFormat.h"
#include "record_snapshot.h"

namespace {

using legacy::ZenBlock;
using legacy::ZenSpec;

std::vector<std::uint8_t> Ramp(int n, int start = 0) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) v[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(start + j);
  return v;
}

kelvora::zen::Record Parsed(const ZenSpec& z) {
  const auto b = legacy::MakeZen(z);
  return kelvora::zen::Parse(b.data(), b.size());
}

// The code of a sample byte, worked out by hand from the layout: the byte as
// 128..383, times scale / 1.25 x coefficient, to the nearest even-rounded
// whole number.
std::int16_t Expected(std::uint8_t b, double scale, double ku) {
  const double v = b < 128 ? b + 256 : b;
  return static_cast<std::int16_t>(kelvora::RoundHalfEven(scale * v / 1.25 * ku));
}

class ZenImport : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    FillRecognisableRecord();
  }
  bool Import(const ZenSpec& z, const char* name = "a.zen") {
    const QString path = dir.filePath(QString::fromLatin1(name));
    const auto b = legacy::MakeZen(z);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
    f.close();
    PathFileData = path;
    return ImportFileZen();
  }
  static ZenSpec OneBlock(int n, int channel = 1) {
    ZenSpec z;
    ZenBlock blk;
    blk.channel = channel;
    blk.samples = Ramp(n);
    z.blocks.push_back(blk);
    return z;
  }
  QTemporaryDir dir;
};

TEST_F(ZenImport, HeaderFieldsReachTheRecord) {
  ZenSpec z = OneBlock(1000, 4);
  z.blocks[0].name = "ВБ верхний генераторный подшипник";
  ZenBlock second;
  second.channel = 9;
  second.type = 1;
  second.ku = 7.0f;  // type 1 always takes 1.0
  second.samples = Ramp(1000, 3);
  z.blocks.push_back(second);
  for (int i = 0; i < 64; ++i) z.probes[static_cast<std::size_t>(i)] = 10.0f + static_cast<float>(i);
  ASSERT_TRUE(Import(z));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());

  EXPECT_EQ(Station, "Волжская ГЭС");
  EXPECT_EQ(Mode, "Холостой ход");
  EXPECT_EQ(Agregat, 3);
  EXPECT_DOUBLE_EQ(RecordDateTime, 40000.25);
  EXPECT_EQ(ActiveChannel, 4);
  EXPECT_FALSE(Imposition);
  EXPECT_EQ(ModeRec, 2);
  for (int c = 1; c <= 32; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(ChannelActive(c), c == 4 ? 1 : 0);
    EXPECT_EQ(ChannelOn(c), c == 4 || c == 9 ? 1 : 0);  // no mark: channel 32 stays off
  }
  EXPECT_EQ(ChannelType(4), 5);
  EXPECT_FLOAT_EQ(ChannelKu(4), 2.0f);
  EXPECT_EQ(ChannelType(9), 1);
  EXPECT_FLOAT_EQ(ChannelKu(9), 1.0f);
  EXPECT_EQ(ChannelType(32), 3);
  EXPECT_FLOAT_EQ(ChannelKu(32), 1.25f);
  EXPECT_EQ(ChannelsOnCount, 2);
  EXPECT_EQ(ChannelSensorName(4), "ВБ верхний генераторный подшипник");
  // Probes of channels 1..15 (value index fastest); channel 16 is not taken.
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(4, 1), 13.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(2, 15), 10.0f + 14 * 4 + 1);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 16), -1.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(5, 1), -1.0f);
  // Remarks: whole values as plain numbers, the others as Single texts.
  EXPECT_EQ(Remark(2), "123456");
  EXPECT_EQ(Remark(24), "24");
  EXPECT_EQ(Remark(7), "-7");
  EXPECT_EQ(Remark(10), "-12");
  EXPECT_EQ(Remark(11), "-12");
  EXPECT_EQ(Remark(0), SingleToText(1.5f));
  EXPECT_EQ(Remark(1), SingleToText(0.5f));
  EXPECT_EQ(Remark(3), SingleToText(3.75f));
  EXPECT_EQ(Remark(5), SingleToText(3.75f));
  EXPECT_EQ(Remark(8), SingleToText(8.25f));
  EXPECT_EQ(Remark(13), SingleToText(12.5f));
  EXPECT_EQ(Remark(6), "0");
  // Timing (the phase-mark search that ends the import then derives the
  // rotation values from the pulses, so the import's own values are taken
  // from the converted file): 4 revolutions at 2 a second are 2 s, and
  // 1,000 samples give 500 Hz.
  const kelvora::zen::Record r = Parsed(z);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.polus, 24);
  EXPECT_EQ(r.numberRotorRecord, 4);
  EXPECT_EQ(r.freqDesc, 500);
  EXPECT_EQ(r.signalDataN, 1024);
  EXPECT_DOUBLE_EQ(r.timeRecord, 1000.0 / 500.0);
  EXPECT_DOUBLE_EQ(r.stepDesc, 500.0 / 1024.0);
  EXPECT_EQ(Polus, 24);
  EXPECT_EQ(FreqSety, 50);
  EXPECT_EQ(SignalDataN, 1024);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 1000);  // the view ends with the samples
  EXPECT_EQ(ViewStyle, 1);
  EXPECT_EQ(BlockSizeFFT, 1048576);
  EXPECT_EQ(BlockSizeFFTa, 1048576);
}

// 1,000 samples at 500 Hz in a record of 1,024 frames: 2 s recorded, and
// the data file saved from it says the same.
TEST_F(ZenImport, TheRecordAndItsFileHoldTheSamplesDuration) {
  ASSERT_TRUE(Import(OneBlock(1000)));
  ASSERT_EQ(FreqDesc, 500);
  EXPECT_EQ(SignalDataN, 1024);
  EXPECT_DOUBLE_EQ(TimeRecord, 2.0);
  EXPECT_EQ(RecordedFrameCount(), 1000);
  EXPECT_EQ(ViewEnd, 1000);
  ModeRec = 1;
  ActiveChannel = 1;
  PathFileData = dir.filePath(QStringLiteral("a.klv"));
  ASSERT_TRUE(SaveDataFile());
  TimeRecord = 0;
  ASSERT_TRUE(OpenDataFile());
  EXPECT_EQ(SignalDataN, 1024);
  EXPECT_DOUBLE_EQ(TimeRecord, 2.0);
  EXPECT_EQ(RecordedFrameCount(), 1000);
  EXPECT_EQ(ViewEnd, 1000);
}

// A long channel (thinned: no pulse at its end) without marks: nothing is
// cut, and the import keeps its own rate, whatever rate the record before it
// had (the file's own values are taken from the converted file).
TEST_F(ZenImport, FewerThanTwoMarksKeepTheFilesOwnRate) {
  FreqDesc = FreqDescR = 5000;
  StepDesc = 5000.0 / 4096;
  TimeRecord = 4096.0 / 5000;
  const ZenSpec z = OneBlock(40000, 3);
  const kelvora::zen::Record r = Parsed(z);
  ASSERT_TRUE(r.error.empty());
  ASSERT_TRUE(Import(z));
  ASSERT_LT(OtmetchickCount, 2);
  EXPECT_EQ(SignalDataN, 32768);
  EXPECT_EQ(FreqDesc, r.freqDesc);
  EXPECT_NE(r.freqDesc, 5000);
  EXPECT_DOUBLE_EQ(TimeRecord, r.timeRecord);
  EXPECT_DOUBLE_EQ(StepDesc, r.stepDesc);
}

TEST_F(ZenImport, SamplesBecomeCodesAndTheRecordIsPaddedWithZeros) {
  ZenSpec z = OneBlock(1000, 2);
  z.blocks[0].scale = 1.25f;
  z.blocks[0].ku = 2.0f;
  z.blocks[0].samples[0] = 0x00;
  z.blocks[0].samples[1] = 0x7F;
  z.blocks[0].samples[2] = 0x80;
  z.blocks[0].samples[3] = 0xFF;
  z.marks[0] = 1;     // 0.5 rounds to the even 0: no pulse
  z.marks[1] = 3;     // 1.5 rounds to 2
  z.marks[2] = 2001;  // 1,000.5 rounds to 1,000
  ASSERT_TRUE(Import(z));
  EXPECT_EQ(SignalData(2, 1), 512);  // 256 x 2
  EXPECT_EQ(SignalData(2, 2), 766);  // 383 x 2
  EXPECT_EQ(SignalData(2, 3), 256);  // 128 x 2
  EXPECT_EQ(SignalData(2, 4), 510);  // 255 x 2
  for (std::int32_t j = 5; j <= 1000; ++j)
    ASSERT_EQ(SignalData(2, j), Expected(z.blocks[0].samples[j - 1], 1.25, 2));
  for (std::int32_t f = 1001; f <= 1024; ++f)
    for (int c = 1; c <= 32; ++c) ASSERT_EQ(SignalData(c, f), 0) << c << " " << f;
  // Channel 32: pulses at the marks, at frame 1 and at frame n.
  for (std::int32_t f = 1; f <= 1024; ++f) {
    const bool pulse = f == 1 || f == 2 || f == 1000;
    ASSERT_EQ(SignalData(32, f), pulse ? 1000 : 0) << f;
  }
  // Channels without a block hold zeros.
  for (std::int32_t f = 1; f <= 1000; ++f) ASSERT_EQ(SignalData(1, f), 0);
}

TEST_F(ZenImport, RecordLengthIsTheNextPowerOfTwoUpTo32768) {
  const struct {
    int n;
    std::int32_t frames;
  } cases[] = {{2, 4}, {1000, 1024}, {1024, 2048}, {20000, 32768}, {32768, 32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_TRUE(Import(OneBlock(c.n)));
    EXPECT_EQ(SignalDataN, c.frames);
    EXPECT_EQ(SignalData(32, c.n), 1000);
  }
}

TEST_F(ZenImport, LongChannelsAreThinnedToTheLastSampleOfEachFrame) {
  // Reference: the position starts at 1 and grows by 32,768 / n per sample;
  // each sample goes to its position rounded half to even, later samples
  // replacing earlier ones.
  for (const int n : {65536, 40000}) {
    SCOPED_TRACE(n);
    ZenSpec z = OneBlock(n, 3);
    z.blocks[0].scale = 1.25f;
    z.blocks[0].ku = 1.0f;
    for (int j = 0; j < n; ++j)
      z.blocks[0].samples[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j * 7 + j / 256);
    ASSERT_TRUE(Import(z));
    std::vector<int> winner(32769, 0);
    for (int j = 1; j <= n; ++j) {
      const long double p = 1.0L + static_cast<long double>(j - 1) * 32768.0L / n;
      const auto f = static_cast<long long>(kelvora::RoundHalfEven(static_cast<double>(p)));
      if (f >= 1 && f <= 32768) winner[static_cast<std::size_t>(f)] = j;
    }
    EXPECT_EQ(SignalDataN, 32768);
    for (int f = 1; f <= 32768; ++f) {
      const int j = winner[static_cast<std::size_t>(f)];
      ASSERT_GT(j, 0);
      ASSERT_EQ(SignalData(3, f), Expected(z.blocks[0].samples[static_cast<std::size_t>(j - 1)], 1.25, 1.0))
          << f;
    }
    if (n == 65536) {
      EXPECT_EQ(winner[1], 1);
      EXPECT_EQ(winner[2], 4);
      EXPECT_EQ(winner[3], 5);
      EXPECT_EQ(winner[4], 8);
      EXPECT_EQ(winner[32768], 65536);
    }
    // The thinned record spans the same 2 s: 32,768 frames at 16,384 Hz,
    // with the end pulse on its last frame.
    const kelvora::zen::Record r = Parsed(z);
    EXPECT_TRUE(r.thinned);
    EXPECT_EQ(r.freqDesc, 16384);
    EXPECT_DOUBLE_EQ(r.timeRecord, 2.0);
    EXPECT_EQ(SignalData(32, 1), 1000);
    EXPECT_EQ(SignalData(32, 32768), 1000);
  }
}

TEST_F(ZenImport, PolesFromTheRotationWhenTheHeaderHasNone) {
  ZenSpec z = OneBlock(100);
  z.poles = 0;
  z.rotation = 2.5f;
  z.revolutions = 5;
  ASSERT_TRUE(Import(z));
  EXPECT_EQ(Polus, 40);
  EXPECT_EQ(Parsed(z).freqDesc, 50);  // 100 samples over 2 s
}

TEST_F(ZenImport, TextsTakeTheirStoredLengthAtMost40) {
  ZenSpec z = OneBlock(10);
  z.station = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq";  // 43 characters, 40 stored
  z.stationLength = 200;
  ASSERT_TRUE(Import(z));
  EXPECT_EQ(Station, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
  z.station = "Красноярская";
  z.stationLength = 4;
  ASSERT_TRUE(Import(z));
  EXPECT_EQ(Station, "Крас");
}

TEST_F(ZenImport, MalformedFilesAreRefusedAndTheRecordStays) {
  using Case = legacy::RefusalCase<ZenSpec>;
  const auto none = legacy::NoCut;
  const Case cases[] = {
      {"short header", [](ZenSpec&) {}, [](std::vector<std::uint8_t>& b) { b.resize(1000); }, "заголов"},
      {"active channel 0", [](ZenSpec& z) { z.blocks[0].channel = 0; }, none, "активного"},
      {"active channel 33", [](ZenSpec& z) { z.blocks[0].channel = 33; }, none, "активного"},
      {"channel 40 in a block", [](ZenSpec& z) { z.blocks[1].channel = 40; }, none, "канала"},
      {"no blocks", [](ZenSpec& z) { z.blockCount = 0; }, none, "нет каналов"},
      {"no samples", [](ZenSpec& z) { z.samplesPerChannel = 0; }, none, "отсчетов"},
      {"negative samples", [](ZenSpec& z) { z.samplesPerChannel = -5; }, none, "отсчетов"},
      {"more samples than the file", [](ZenSpec& z) { z.samplesPerChannel = 100000; }, none, "обрезан"},
      {"huge sample count", [](ZenSpec& z) { z.samplesPerChannel = 2147483647; }, none, "обрезан"},
      {"truncated last block", [](ZenSpec&) {}, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 50); },
       "обрезан"},
      {"more blocks than the file", [](ZenSpec& z) { z.blockCount = 3; }, none, "обрезан"},
      {"rotation 0", [](ZenSpec& z) { z.rotation = 0; }, none, "длительность"},
      {"rotation negative", [](ZenSpec& z) { z.rotation = -2; }, none, "длительность"},
      {"rotation NaN", [](ZenSpec& z) { z.rotation = std::nanf(""); }, none, "длительность"},
      {"no revolutions", [](ZenSpec& z) { z.revolutions = 0; }, none, "длительность"},
      {"rate below one", [](ZenSpec& z) { z.revolutions = 30000; }, none, "частота"},
      {"type 17", [](ZenSpec& z) { z.blocks[1].type = 17; }, none, "тип"},
      {"no poles at 300 revolutions a second",
       [](ZenSpec& z) {
         z.poles = 0;
         z.rotation = 300;
       },
       none, "полюсов"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZenSpec z = OneBlock(100, 2);
    ZenBlock second;
    second.channel = 5;
    second.samples = Ramp(100);
    z.blocks.push_back(second);
    c.edit(z);
    auto b = legacy::MakeZen(z);
    c.cut(b);
    legacy::ExpectRefused(b, dir.filePath("bad.zen"), ImportFileZen, c.reason);
  }
}

TEST(ZenFixtures, WriteFuzzSeeds) {
  const char* dir = std::getenv("KELVORA_FUZZ_SEED_DIR");
  if (dir == nullptr) GTEST_SKIP() << "KELVORA_FUZZ_SEED_DIR not set";
  auto write = [&](const char* name, const std::vector<std::uint8_t>& b) {
    fx::WriteFile(std::string(dir) + "/" + name, b);
  };
  ZenSpec z;
  for (int c : {1, 7, 32}) {
    ZenBlock blk;
    blk.channel = c;
    blk.type = c == 7 ? 1 : 5;
    blk.samples = Ramp(300, c);
    z.blocks.push_back(blk);
  }
  z.marks[0] = 10;
  z.marks[1] = 300;
  write("three.zen", legacy::MakeZen(z));
  ZenSpec thin;
  ZenBlock blk;
  blk.samples = Ramp(40000);
  thin.blocks.push_back(blk);
  thin.poles = 0;
  write("thinned.zen", legacy::MakeZen(thin));
}

}  // namespace
