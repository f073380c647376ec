// The numbers of the recording setup: rate dividers and slider limits, the
// longest cycle and the cycle buffer, the rotor-bound rates, the planned
// file and the disk text, the number patterns. Every expected value below
// is worked out by hand from the module's 8 MHz clock and the inputs.
#include <gtest/gtest.h>

#include <QLocale>

#include "acquisition/frmSetupRecRates.h"

using namespace setuprec;

namespace {

class RussianLocale : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(SetupRecRates, SliderPositions) {
  struct Case {
    int position;
    std::int32_t rate;
  } cases[] = {{0, 200000}, {1, 100000}, {6, 32000}, {10, 12500}, {23, 640}, {30, 125}, {31, 122}};
  for (const Case& c : cases) EXPECT_EQ(RateAt(c.position), c.rate) << c.position;
  EXPECT_EQ(RateAt(-1), 0);
  EXPECT_EQ(RateAt(32), 0);

  // A rate no divider gives sits at the nearest one's position (of two as
  // near, the lower rate's), from the lowest position that can be chosen on.
  struct Back {
    std::int32_t rate;
    int minimum, position;
  } back[] = {{32000, 0, 6},  {122, 0, 31},   {200000, 0, 0}, {200000, 1, 1}, {32001, 1, 6},
              {28000, 1, 7},  {28016, 0, 7},  {28500, 0, 7},  {28499, 0, 7},  {28501, 0, 6},
              {150000, 0, 1}, {150001, 0, 0}, {250000, 0, 0}, {250000, 1, 1}, {0, 0, 31},
              {121, 1, 31},   {123, 0, 31},   {124, 0, 30},   {-5, 0, 31},    {7004, 0, 13}};
  for (const Back& b : back) EXPECT_EQ(PositionOfRate(b.rate, b.minimum), b.position) << b.rate;
  for (char letter : {'A', 'B', 'C', '\0'})
    EXPECT_EQ(TopRateOfRevision(letter), letter == 'A' ? 100000 : letter == 'B' ? 200000 : 0);

  EXPECT_EQ(SliderMinimum(100000), 1);
  EXPECT_EQ(SliderMinimum(200000), 0);
  EXPECT_EQ(SliderMinimum(150000), 0);
}

TEST(SetupRecRates, LongestCycle) {
  // T = Int(1048576 / rate); a whole hour opens every minute, a whole minute
  // every second.
  struct Case {
    std::int32_t rate;
    std::int64_t t;
    int h, m, s;
  } cases[] = {
      {32000, 32, 0, 0, 32},   // 32.768 s
      {250, 4194, 1, 59, 59},  // 1 h 9 min 54 s
      {122, 8594, 2, 59, 59},  // 2 h 23 min 14 s
      {12500, 83, 0, 1, 59},   // 1 min 23 s
      {200000, 5, 0, 0, 5},
  };
  for (const Case& c : cases) {
    const CycleLimits l = CycleLimitsFor(c.rate);
    EXPECT_EQ(l.totalSeconds, c.t) << c.rate;
    EXPECT_EQ(l.hours, c.h) << c.rate;
    EXPECT_EQ(l.minutes, c.m) << c.rate;
    EXPECT_EQ(l.seconds, c.s) << c.rate;
  }
}

TEST(SetupRecRates, CycleBufferIsTheNextPowerOfTwoAbove) {
  struct Case {
    std::int64_t samples;
    std::int32_t buffer;  // 0: refused
  } cases[] = {
      {0, 512},           {511, 512},   {512, 1024},  {53330, 65536},  // 10666 Hz x 5 s
      {1045268, 1048576},                                              // 10666 Hz x 98 s
      {1048575, 1048576}, {1048576, 0}, {1055934, 0},                  // 10666 Hz x 99 s
  };
  for (const Case& c : cases) {
    const auto b = BufferForSamples(c.samples);
    if (c.buffer == 0)
      EXPECT_FALSE(b.has_value()) << c.samples;
    else
      EXPECT_EQ(b.value_or(-1), c.buffer) << c.samples;
  }
}

TEST(SetupRecRates, RotorBoundRates) {
  // 72 poles at 50 Hz: 6000 / 72 = 83.33 rpm, 0.72 s a revolution; 17
  // revolutions = 12.24 s; 32768 / 12.24 = 2677.1 Hz per channel.
  RotorData r = ComputeRotorData({72, 50, 17, 32768}, 3);
  EXPECT_NEAR(r.freqRotorN, 83.3333333, 1e-6);
  EXPECT_NEAR(r.revolutionSeconds, 0.72, 1e-12);
  EXPECT_NEAR(r.firstHarmonicHz, 1.3888889, 1e-6);
  EXPECT_NEAR(r.stepHz, 0.0816993, 1e-6);
  EXPECT_NEAR(r.recordSeconds, 12.24, 1e-9);
  EXPECT_EQ(r.freqDescR, 2677);
  EXPECT_EQ(r.totalRate, 8031);

  // A record of 2 revolutions at 3000 rpm (2 poles, 50 Hz) lasts 0.04 s:
  // 1048576 / 0.04 = 26214400 Hz, beyond any module but no overflow.
  r = ComputeRotorData({2, 50, 2, 1048576}, 32);
  EXPECT_EQ(r.freqDescR, 26214400);
  EXPECT_EQ(r.totalRate, 838860800);
  // Products beyond 32 bits stay exact: 20,000,000 Hz x 120 / 1 pole.
  r = ComputeRotorData({1, 20000000, 1, 512}, 1);
  EXPECT_DOUBLE_EQ(r.freqRotorN, 2.4e9);
  // However long the record, at least 1 Hz: 512 frames over 120 poles at
  // 50 Hz (50 rpm) and 524288 revolutions = 629145.6 s.
  r = ComputeRotorData({120, 50, 524288, 512}, 3);
  EXPECT_EQ(r.freqDescR, 1);
  EXPECT_EQ(r.totalRate, 3);
  // A half rounds to the even neighbour: 4 poles at 1 Hz turn at 30 rpm,
  // one revolution lasts 2 s, 5 frames over 2 s = 2.5 Hz -> 2.
  r = ComputeRotorData({4, 1, 1, 5}, 1);
  EXPECT_EQ(r.freqDescR, 2);
}

TEST(SetupRecRates, PlannedFileBytes) {
  EXPECT_EQ(RecordFileBytes(10, 32000), 640000);
  // 24:59:59 at 200000 Hz, beyond 32 bits.
  EXPECT_EQ(RecordFileBytes(24 * 3600 + 59 * 60 + 59, 200000), 35999600000LL);
}

TEST_F(RussianLocale, DiskText) {
  // 500 GiB disk with 5 GiB free at 32000 Hz: 5368709120 / 64000 =
  // 83886.08 s = 23 h 18 min 6 s; 10 s planned = 640000 bytes = 625 KiB.
  const QString t = InfoRecord2Text(536870912000.0, 5368709120.0, 32000, 10);
  EXPECT_TRUE(t.startsWith(QStringLiteral("При \"временном\" сборе, данные с определенной частотой")));
  EXPECT_TRUE(t.contains(QStringLiteral("(остановлен сбор данных). \nВ связи с тем, что данные")));
  EXPECT_TRUE(
      t.endsWith(QStringLiteral("уменьшения времени на обработку.\n\nЕмкость диска: 500 Гб\n"
                                "Занято на диске: 495 Гб\n"
                                "Свободно на диске: 5 Гб (23 час 18 мин 06 сек)\n"
                                "Объем файла: 625 Кб")))
      << t.toStdString();

  // A full disk: no recording fits; the lists hold no numbers: no file line.
  const QString full = InfoRecord2Text(1073741824.0 * 8, 0, 200000, std::nullopt);
  EXPECT_TRUE(
      full.endsWith(QStringLiteral("Емкость диска: 8 Гб\nЗанято на диске: 8 Гб\n"
                                   "Свободно на диске: 0 байт ( 0 сек)\n")))
      << full.toStdString();

  // 24:59:59 at 200000 Hz: 35999600000 bytes = 33.53 GiB.
  EXPECT_TRUE(InfoRecord2Text(0, 0, 200000, 89999).endsWith(QStringLiteral("Объем файла: 34 Гб")));
}

TEST_F(RussianLocale, NumberPatterns) {
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {32000, "### ###", "32 000"},
      {100000, "### ###", "100 000"},
      {33333, "### ###", "33 333"},
      {122, "### ###", "122"},
      {1048576, "### ### ###", "1 048 576"},
      {512, "### ### ###", "512"},
      {2677, "### ### ##0", "2 677"},
      {0, "### ### ##0", "0"},
      {838860800, "### ### ##0", "838 860 800"},
      {1234567890, "### ### ##0", "1234 567 890"},
      {5, "00", "05"},
      {0, "00", "00"},
      {24, "00", "24"},
      {0.0816993, "0.##0", "0,082"},
      {1.25, "0.##0", "1,250"},
      {-3, "### ###", "-3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatPattern(c.value, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.text))
        << c.value << " " << c.pattern;
  EXPECT_EQ(FormatStandard(83.3333), QStringLiteral("83,33"));
  EXPECT_EQ(FormatStandard(0.72), QStringLiteral("0,72"));
  EXPECT_EQ(FormatStandard(1.3888889), QStringLiteral("1,39"));
}
