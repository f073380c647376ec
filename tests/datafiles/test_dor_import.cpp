// ДОРВИ-8 files into the record in memory: the records up to the trailer,
// the scaling of the samples, the phase-mark pulses and the timing, and the
// refusal of malformed files with the record untouched.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "common/rounding.h"
#include "core/modDialogs.h"
#include "datafiles/modFileDOR.h"
#include "klv_fixture.h"
#include "legacy_fixture.h"
#include "model/dorFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "record_snapshot.h"

namespace {

using legacy::DorRecord;
using legacy::DorSpec;

// Builds a record whose sample bytes are j * seed + channel modulo 256. Rec(3, 2) starts 3, 5, 7,
// reaches 255 at j = 126 and wraps to 1 at j = 127. Different seeds give different patterns, so
// samples that landed on the wrong channel would show.
DorRecord Rec(int channel, int seed) {
  DorRecord r;
  r.channel = channel;
  for (int j = 0; j < 1024; ++j)
    r.samples[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j * seed + channel);
  return r;
}

// Each test starts from initialised tables, an empty dialog script and a record that is already
// filled, so a value the import fails to set or clear shows up as a leftover.
class DorImport : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    FillRecognisableRecord();
  }
  // ImportFileDor takes no argument and finds its file through the global PathFileData, so the
  // bytes are written and the file closed before the call. A second import under the same name
  // truncates and replaces the first file.
  bool Import(const std::vector<std::uint8_t>& b, const char* name = "a.dor") {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
    f.close();
    PathFileData = path;
    return ImportFileDor();
  }
  QTemporaryDir dir;
};

TEST_F(DorImport, RecordsUpToTheTrailerAndTheHeaderReachTheRecord) {
  DorSpec d;
  d.records = {Rec(1, 3), Rec(2, 5), Rec(5, 7)};
  d.records[1].name = "ВБ турбинный подшипник";
  // 45 letters with no terminator must come back as 40, the width of the name field, without
  // running on into the bytes behind it.
  d.records[2].name = std::string(45, 'N');  // no NUL among the first 40
  d.records[2].nameNul = false;
  // In the date fields `first` is the day and `second` the month: 28, 2, 2008 is expected back as
  // QDate(2008, 2, 28).
  d.records[2].first = 28;  // the last record's date stays
  d.records[2].second = 2;
  d.records[2].year = 2008;
  // Three probes per channel lie one after another, so probe p of channel c is element (c - 1) * 3
  // + (p - 1). Probe 3 of channel 7 is element 20, hence the 120 expected below.
  for (int i = 0; i < 21; ++i) d.probes[static_cast<std::size_t>(i)] = 100.0f + static_cast<float>(i);
  // Pulses are placed relative to the first mark, which yields none itself. Marks 200 and 300 give
  // frames 100 and 200, while 1200 gives 1,100, past the 1,024 frames, and is dropped.
  d.marks[0] = 100;
  d.marks[1] = 200;
  d.marks[2] = 300;
  d.marks[3] = 1200;
  ASSERT_TRUE(Import(legacy::MakeDor(d)));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());

  for (int c = 1; c <= 32; ++c) {
    SCOPED_TRACE(c);
    // Channel 32 carries the phase-mark pulses and is switched on beside the three recorded
    // channels, which makes the count 4.
    EXPECT_EQ(ChannelOn(c), c == 1 || c == 2 || c == 5 || c == 32 ? 1 : 0);
    EXPECT_EQ(ChannelActive(c), c == 1 ? 1 : 0);
  }
  EXPECT_EQ(ActiveChannel, 1);
  EXPECT_EQ(ChannelsOnCount, 4);
  // Types and coefficients of all seven channels from the trailer.
  const int types[7] = {1, 0, 14, 15, 5, 2, 3};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(ChannelType(c), types[c - 1]);
    EXPECT_FLOAT_EQ(ChannelKu(c), 10.0f * static_cast<float>(c));
  }
  EXPECT_EQ(ChannelType(32), 3);
  EXPECT_FLOAT_EQ(ChannelKu(32), 1.25f);
  EXPECT_EQ(ChannelSensorName(2), "ВБ турбинный подшипник");
  EXPECT_EQ(ChannelSensorName(5), QString(40, u'N'));
  EXPECT_EQ(Station, "Саратовская ГЭС");
  EXPECT_EQ(Mode, "Номинальный режим");
  EXPECT_EQ(Agregat, 2);
  EXPECT_EQ(ModeRec, 2);
  EXPECT_FALSE(Imposition);
  // Dates are counted in days from 30 December 1899 with the time of day as the fraction: 10:20:30
  // is 37,230 of 86,400 seconds, about 0.4309.
  const double date = QDate(1899, 12, 30).daysTo(QDate(2008, 2, 28)) + (10 * 3600 + 20 * 60 + 30) / 86400.0;
  EXPECT_NEAR(RecordDateTime, date, 1e-9);
  // Probes of channels 1..7, three each; the rest of the table is cleared.
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(3, 7), 120.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(4, 1), -1.0f);
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 8), -1.0f);
  EXPECT_EQ(Remark(0), SingleToText(1.5f));
  EXPECT_EQ(Remark(8), SingleToText(8.5f));
  EXPECT_EQ(Remark(9), SingleToText(8.5f));
  EXPECT_EQ(Remark(2), SingleToText(2.25f));
  EXPECT_EQ(Remark(7), SingleToText(2.25f));
  EXPECT_EQ(Remark(11), SingleToText(10.5f));
  EXPECT_EQ(Remark(13), SingleToText(12.75f));
  EXPECT_EQ(Remark(27), QStringLiteral("Биение вала: ") + SingleToText(0.125f));
  EXPECT_EQ(Remark(1), "0");
  // Pulses where the marks lie 1..1,024 frames after the first one.
  for (std::int32_t f = 1; f <= 1024; ++f) ASSERT_EQ(SignalData(32, f), f == 100 || f == 200 ? 1000 : 0) << f;
  // Timing of 150 rpm with a frequency step of 0.25 Hz (the phase-mark
  // search that ends the import then derives the rotation values from the
  // pulses, so the import's own values are taken from the converted file).
  const auto b = legacy::MakeDor(d);
  // The expected figures follow from 150 rpm and 0.25 Hz: the record lasts 1 / 0.25 = 4 s, 1,024
  // frames over 4 s give 256 Hz, and 2.5 revolutions a second make 10 in the record. At a 50 Hz
  // network 6,000 / 150 gives 40 poles.
  const kelvora::dor::Record r = kelvora::dor::Parse(b.data(), b.size());
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.polus, 40);
  EXPECT_EQ(r.numberRotorRecord, 10);
  EXPECT_DOUBLE_EQ(r.timeRecord, 4.0);
  EXPECT_EQ(r.freqDesc, 256);
  EXPECT_DOUBLE_EQ(r.stepDesc, 0.25);
  EXPECT_DOUBLE_EQ(r.freqOneGarmonic, 2.5);
  EXPECT_EQ(SignalDataN, 1024);
  EXPECT_EQ(Polus, 40);
  EXPECT_DOUBLE_EQ(FreqRotorN, 150.0);
  EXPECT_EQ(FreqSety, 50);
  EXPECT_EQ(ViewEnd, 1024);
  EXPECT_EQ(ViewStyle, 1);
  EXPECT_EQ(BlockSizeFFTr, 1048576);
}

// With fewer than two phase marks nothing is cut: the import keeps its own
// rate (256 Hz here), whatever rate the record before it had.
TEST_F(DorImport, FewerThanTwoMarksKeepTheFilesOwnRate) {
  // The rate, step and duration of a 5,000 Hz record are planted before each round, so an import
  // that left one of them alone would fail the checks below.
  for (const int marks : {0, 1}) {
    SCOPED_TRACE(marks);
    FreqDesc = FreqDescR = 5000;
    StepDesc = 5000.0 / 4096;
    TimeRecord = 4096.0 / 5000;
    DorSpec d;
    d.records = {Rec(1, 3), Rec(2, 5)};
    if (marks == 1) d.marks[0] = 300;
    ASSERT_TRUE(Import(legacy::MakeDor(d)));
    // The case only means something while the phase-mark search finds too few pulses to replace
    // the import's timing, so that is asserted first.
    ASSERT_LT(OtmetchickCount, 2);
    EXPECT_EQ(FreqDesc, 256);
    EXPECT_DOUBLE_EQ(TimeRecord, 4.0);
    EXPECT_DOUBLE_EQ(StepDesc, 0.25);
    EXPECT_EQ(SignalDataN, 1024);
  }
}

// A stored byte becomes byte / divisor / 1.25 * coefficient of its channel. On channel 1 the
// divisor is 2 and the coefficient 10, so 200 gives 800.
TEST_F(DorImport, SamplesAreScaledByDivisorAndCoefficient) {
  DorSpec d;
  d.records = {Rec(1, 1), Rec(3, 2)};
  d.records[0].samples[0] = 200;
  d.records[0].samples[1] = 1;  // 1 / 2 / 1.25 x 10 = 4
  d.records[0].samples[2] = 5;  // 5 / 2 / 1.25 x 10 = 20
  d.records[1].divisor = 4.0f;
  d.ku[2] = 2.5f;
  ASSERT_TRUE(Import(legacy::MakeDor(d)));
  EXPECT_EQ(SignalData(1, 1), 800);
  EXPECT_EQ(SignalData(1, 2), 4);
  EXPECT_EQ(SignalData(1, 3), 20);
  for (std::int32_t j = 1; j <= 1024; ++j) {
    const double raw = d.records[1].samples[static_cast<std::size_t>(j - 1)];
    // With divisor 4 and coefficient 2.5 the value is half the byte, and the bytes of Rec(3, 2)
    // are all odd, so the exact results end in .5. Byte 5 gives 2.5 and must round to the even 2,
    // byte 7 gives 3.5 and rounds to 4.
    ASSERT_EQ(SignalData(3, j), static_cast<std::int16_t>(kelvora::RoundHalfEven(raw / 4.0 / 1.25 * 2.5)))
        << j;
    // A channel without a record in the file must read as zero, not as what the record held before
    // the import.
    ASSERT_EQ(SignalData(2, j), 0);
  }
}

TEST_F(DorImport, SevenRecordsAreFollowedByTheTrailerWhateverItsFirstByte) {
  DorSpec d;
  for (int c = 1; c <= 7; ++c) d.records.push_back(Rec(c, c));
  d.station = "Xстанция";
  d.stationFromByte = true;
  d.trailerFirstByte = 3;  // would name channel 3 before the seventh record
  ASSERT_TRUE(Import(legacy::MakeDor(d)));
  EXPECT_EQ(ChannelsOnCount, 7);
  EXPECT_EQ(Station, QStringLiteral("\u0003станция"));
  EXPECT_EQ(ChannelType(7), 3);
}

TEST_F(DorImport, MalformedFilesAreRefusedAndTheRecordStays) {
  using Case = legacy::RefusalCase<DorSpec>;
  const auto none = legacy::NoCut;
  // Each case alters the spec before the bytes are built, or cuts the bytes afterwards, and names
  // a fragment of the expected message. The truncated record keeps the 556-byte header, one whole
  // record of 1,885 bytes and 1,000 bytes of the next.
  const Case cases[] = {
      {"short header", [](DorSpec&) {}, [](std::vector<std::uint8_t>& b) { b.resize(500); }, "заголов"},
      {"no records and active channel 0", [](DorSpec& d) { d.records.clear(); }, none, "активного"},
      {"active channel 40",
       [](DorSpec& d) {
         d.records.clear();
         d.activeChannel = 40;
       },
       none, "активного"},
      {"truncated record", [](DorSpec&) {}, [](std::vector<std::uint8_t>& b) { b.resize(556 + 1885 + 1000); },
       "обрезан"},
      {"truncated trailer", [](DorSpec&) {}, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 10); },
       "обрезан"},
      {"divisor 0", [](DorSpec& d) { d.records[1].divisor = 0; }, none, "делитель"},
      {"divisor infinite", [](DorSpec& d) { d.records[1].divisor = INFINITY; }, none, "делитель"},
      {"rotation 0", [](DorSpec& d) { d.rpm = 0; }, none, "вращения"},
      {"rotation NaN", [](DorSpec& d) { d.rpm = std::nanf(""); }, none, "вращения"},
      {"frequency step 0", [](DorSpec& d) { d.frequencyStep = 0; }, none, "шаг"},
      {"no whole revolution",
       [](DorSpec& d) {
         // A step of 10 Hz means a record of 0.1 s, in which 1 rpm makes about 0.0017 of a
         // revolution, so the whole count is zero.
         d.rpm = 1;
         d.frequencyStep = 10;
       },
       none, "оборотов"},
      {"no pole",
       [](DorSpec& d) {
         // The 4 s record holds over 1,300 revolutions, so the revolution check passes, but 6,000
         // / 20,000 = 0.3 leaves no whole pole.
         d.rpm = 20000;
         d.frequencyStep = 0.25f;
       },
       none, "полюсов"},
      {"type 17", [](DorSpec& d) { d.types[6] = 17; }, none, "тип"},
      {"month 13", [](DorSpec& d) { d.records[0].second = 13; }, none, "дата"},
      {"31 April",
       [](DorSpec& d) {
         // The date edited belongs to the first of two records. Only the last record's date is
         // kept, yet an impossible one in an earlier record refuses the file too.
         d.records[0].first = 31;
         d.records[0].second = 4;
       },
       none, "дата"},
      {"29 February 2003",
       [](DorSpec& d) {
         d.records[0].first = 29;
         d.records[0].second = 2;
         d.records[0].year = 2003;
       },
       none, "дата"},
      {"hour 24", [](DorSpec& d) { d.records[0].hour = 24; }, none, "дата"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The spec is built anew for each case so that edits do not add up. Two records are needed
    // because some cases edit records[0] and others records[1].
    DorSpec d;
    d.records = {Rec(1, 3), Rec(4, 5)};
    c.edit(d);
    auto b = legacy::MakeDor(d);
    c.cut(b);
    legacy::ExpectRefused(b, dir.filePath("bad.dor"), ImportFileDor, c.reason);
  }
}

TEST_F(DorImport, LeapDayAndTwoDigitYears) {
  DorSpec d;
  d.records = {Rec(1, 1)};
  d.records[0].first = 29;
  d.records[0].second = 2;
  d.records[0].year = 4;  // 2004
  ASSERT_TRUE(Import(legacy::MakeDor(d)));
  // floor drops the time of day, leaving the whole days to compare.
  EXPECT_EQ(std::floor(RecordDateTime), QDate(1899, 12, 30).daysTo(QDate(2004, 2, 29)));
  d.records[0].year = 96;  // 1996
  ASSERT_TRUE(Import(legacy::MakeDor(d)));
  EXPECT_EQ(std::floor(RecordDateTime), QDate(1899, 12, 30).daysTo(QDate(1996, 2, 29)));
}

// Writes sample files for fuzzing only when the environment variable names a folder, otherwise it
// skips. One seed ends its records at the trailer's first byte, the other has the full seven, so
// both ways of reaching the trailer are covered.
TEST(DorFixtures, WriteFuzzSeeds) {
  const char* dir = std::getenv("KELVORA_FUZZ_SEED_DIR");
  if (dir == nullptr) GTEST_SKIP() << "KELVORA_FUZZ_SEED_DIR not set";
  auto write = [&](const char* name, const std::vector<std::uint8_t>& b) {
    fx::WriteFile(std::string(dir) + "/" + name, b);
  };
  DorSpec d;
  d.records = {Rec(1, 3), Rec(2, 5), Rec(5, 7)};
  d.marks[0] = 10;
  d.marks[1] = 110;
  write("three.dor", legacy::MakeDor(d));
  DorSpec seven;
  for (int c = 1; c <= 7; ++c) seven.records.push_back(Rec(c, c));
  write("seven.dor", legacy::MakeDor(seven));
}

}  // namespace
