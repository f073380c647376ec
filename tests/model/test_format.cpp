// Formatting and unit helpers against hand-worked examples.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <ostream>

#include "common/daycount.h"
#include "model/modFormat.h"
#include "model/modRegistry.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds a day count from calendar parts: whole days from 30.12.1899, with the time of day as the
// fraction. Left-out time parts are zero, so Date(2024, 5, 6) is exactly midnight, which the
// date-only cases below depend on.
double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  kelvora::DateParts p;
  p.year = y;
  p.month = mo;
  p.day = d;
  p.hour = h;
  p.minute = mi;
  p.second = s;
  return kelvora::MakeDayCount(p);
}

// The value is rounded to whole milliseconds before it is split, so 0.0004 s becomes 0 and gives
// an empty text while 0.0006 s becomes 1 ms. The milliseconds are written only when they are not
// zero, and hours run past 24: 360000 s is 100 hours, not four days and a rest.
TEST(Format, FormatTimeMs) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {
      {3725.5, "01:02:05.500"},
      {59, "00:00:59"},
      {0, ""},
      {0.0004, ""},
      {0.0006, "00:00:00.001"},
      {360000, "100:00:00"},
      // A fraction that rounds to 1000 ms carries into the seconds.
      {0.9996, "00:00:01"},
      {59.9999, "00:01:00"},
      {3599.9996, "01:00:00"},
      {1.25, "00:00:01.250"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeMs(c.s), QString::fromUtf8(c.text)) << c.s;
}

// The fraction of a second is cut here, not rounded: 59.9 gives 59 and 0.9 gives an empty text.
// Leading units that are zero are dropped, but once a unit appears all smaller ones follow with
// two digits. 93784 is 86400 + 7200 + 180 + 4, so every unit shows.
TEST(Format, FormatDuration) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {
      {93784, "01 сут 02 час 03 мин 04 сек"},
      {86400, "01 сут 00 час 00 мин 00 сек"},
      {3600, "01 час 00 мин 00 сек"},
      {61, "01 мин 01 сек"},
      {59.9, "59 сек"},
      {5, "05 сек"},
      {0.9, ""},
      {0, ""},
      {864000, "10 сут 00 час 00 мин 00 сек"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.s), QString::fromUtf8(c.text)) << c.s;
}

// Unlike FormatDuration, the numbers have no leading zeros and milliseconds are the last unit.
// They are cut, not rounded: 0.0015 s gives 1 and 0.0009 s gives nothing. 90061.5 is 86400 + 3600
// + 60 + 1.5, one of each larger unit.
TEST(Format, FormatDurationMs) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {
      {61.25, "1 мин 1 сек 250 мс"},
      {0.0009, ""},
      {0.0015, "1 мс"},
      {3600, "1 час 0 мин 0 сек 0 мс"},
      {90061.5, "1 сут 1 час 1 мин 1 сек 500 мс"},
      {2.5, "2 сек 500 мс"},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDurationMs(c.s), QString::fromUtf8(c.text)) << c.s;
}

// The result is a fraction of a day, the form a day count uses for its time: 43200 s is half a
// day. 3725 s is compared within a few rounding steps because its quotient has no exact binary
// form.
TEST(Format, SecondsToTime) {
  EXPECT_EQ(SecondsToTime(0), 0.0);
  EXPECT_DOUBLE_EQ(SecondsToTime(3725), (3600 + 120 + 5) / 86400.0);
  EXPECT_DOUBLE_EQ(SecondsToTime(43200), 0.5);
}

// The label helpers read global state, so each test starts from a known record. SetUp leaves
// SolidBlockView alone, and the tests that change it must set it back to 1 or later block starts
// would be multiplied.
class TimeLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewRealTime = false;
    // Any value but 0 keeps the block start out of the labels; the tests of continuous records set
    // 0 themselves.
    ModeRec = 1;
    FreqDesc = 1000;
    RecordDateTime = Date(2024, 5, 6, 10, 0, 0);
    SolidBlockCurrent = 1;
  }
  void TearDown() override {
    ViewRealTime = false;
    ModeRec = 0;
  }
};

// Frames count from 1, so the time of a frame is (1501 - 1) / 1000 = 1.5 s. Hours have no leading
// zero, and a zero millisecond part is left out after rounding: 9.9996 s becomes 0:00:10.
TEST_F(TimeLabels, PositionsAndClock) {
  EXPECT_EQ(TimeLabelBySeconds(0), QStringLiteral("0:00:00"));
  EXPECT_EQ(TimeLabelBySeconds(3725.25), QStringLiteral("1:02:05.250"));
  EXPECT_EQ(TimeLabelBySeconds(9.9996), QStringLiteral("0:00:10"));
  // Frame 1501 at 1000 Hz is 1.5 s.
  EXPECT_EQ(TimeLabelBySample(1501, true), QStringLiteral("0:00:01.500"));
  // From here the labels are clock times: the record starts at 10:00:00, so 65 s reads 10:01:05.
  // Passing false to TimeLabelBySample keeps the position within the record even with the flag
  // set.
  ViewRealTime = true;
  EXPECT_EQ(TimeLabelBySeconds(65), QStringLiteral("10:01:05"));
  EXPECT_EQ(TimeLabelBySample(1501, true), QStringLiteral("10:00:01.500"));
  EXPECT_EQ(TimeLabelBySample(1501, false), QStringLiteral("0:00:01.500"));
}

// The offset is the number of blocks before the current one times the block length. 32768 / 32 is
// 1024 Hz, 1,048,576 frames last 1024 s, and block 3 has two blocks before it: 2048 s, plus 1 s is
// 34:09.
TEST_F(TimeLabels, ContinuousRecordAddsTheBlockStart) {
  ModeRec = 0;
  FreqADC = 32768;
  ChannelsOnCount = 32;  // 1024 Hz per channel: a block is 1024 s
  SolidBlockCurrent = 3;
  EXPECT_EQ(TimeLabelBySeconds(1), QStringLiteral("0:34:09"));  // 2048 + 1 s
  ChannelsOnCount = 0;  // no rate: no offset rather than a division by zero
  EXPECT_EQ(TimeLabelBySeconds(1), QStringLiteral("0:00:01"));
}

TEST_F(TimeLabels, ContinuousRecordBlockStartCountsTheDecimation) {
  // View block 2 at 1:4 starts at file block 5: 4 x 1,048,576 frames at
  // 1024 Hz per channel are 4096 s.
  ModeRec = 0;
  FreqADC = 32768;
  ChannelsOnCount = 32;
  // With decimation 4, one view block covers four file blocks, so the offset is (2 - 1) x 4 x 1024
  // s. Setting SolidBlockView to 1 below leaves a single block of 1024 s.
  SolidBlockCurrent = 2;
  SolidBlockView = 4;
  EXPECT_EQ(TimeLabelBySeconds(1), QStringLiteral("1:08:17"));  // 4096 + 1 s
  SolidBlockView = 1;
  EXPECT_EQ(TimeLabelBySeconds(1), QStringLiteral("0:17:05"));  // 1024 + 1 s
}

TEST_F(TimeLabels, ContinuousRecordBlockStartIsExact) {
  // 100 kHz per channel: a block of 1,048,576 frames lasts 10.48576 s, so
  // block 2 runs from 10.48576 s to 20.97152 s; at 1:2, view block 2 starts
  // at 20.97152 s.
  ModeRec = 0;
  FreqADC = 100000;
  ChannelsOnCount = 1;
  SolidBlockCurrent = 2;
  EXPECT_EQ(TimeLabelBySeconds(0), QStringLiteral("0:00:10.486"));
  EXPECT_EQ(TimeLabelBySeconds(10.48576), QStringLiteral("0:00:20.972"));
  // TimeLabelBySample turns frames into seconds with FreqDesc, while the block length comes from
  // FreqADC and ChannelsOnCount, so both rates must be set. Frame 500001 is at 5 s, and 5 +
  // 10.48576 rounds to 15.486.
  FreqDesc = 100000;
  EXPECT_EQ(TimeLabelBySample(500001, true), QStringLiteral("0:00:15.486"));
  SolidBlockView = 2;
  EXPECT_EQ(TimeLabelBySeconds(0.5), QStringLiteral("0:00:21.472"));
  SolidBlockView = 1;
}

// Both offsets are switched on so that a leak of either would show: block 3 would add 2048 s and
// the clock ten hours. A span also keeps counting hours past a day: 90061.25 s is 25 hours, 1
// minute and 1.25 seconds.
TEST_F(TimeLabels, SpansAreNeitherClockNorBlock) {
  ModeRec = 0;
  FreqADC = 32768;
  ChannelsOnCount = 32;
  SolidBlockCurrent = 3;
  ViewRealTime = true;
  EXPECT_EQ(TimeSpanLabel(2), QStringLiteral("0:00:02"));
  EXPECT_EQ(TimeSpanLabel(90061.25), QStringLiteral("25:01:01.250"));
}

// A 0 in the pattern always gives a digit, a # only when there is one to show, so 100 keeps a
// single decimal and 0.25 two. Spaces appear only between digits. The sign is decided after
// rounding: -0.0001 becomes 0.0 without a minus.
TEST(Format, FormatPattern) {
  SetSettingsLocale(QLocale::c());
  const struct {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {0, "### ### ##0", "0"},
      {5, "### ### ##0", "5"},
      {1234, "### ### ##0", "1 234"},
      {1234567.5, "### ### ##0", "1 234 568"},
      {-1234567, "### ### ##0", "-1 234 567"},
      {1234567890, "### ### ##0", "1234 567 890"},  // digits without a place go in front
      {100, "### ### ##0.0##", "100.0"},
      {0.25, "### ### ##0.0##", "0.25"},
      {-1.50149, "### ### ##0.0##", "-1.501"},
      {1000.0004, "### ### ##0.0##", "1 000.0"},
      {-0.0001, "### ### ##0.0##", "0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatPattern(c.value, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.text)) << c.value;
  EXPECT_EQ(FormatPattern(std::nan(""), QStringLiteral("0")), kNoValue);
  // The point in the pattern stands for the decimal separator of the settings locale, here a
  // comma. That locale is shared by the whole process, so it is reset at the end for the tests
  // that follow.
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(FormatPattern(2.5, QStringLiteral("0.0##")), QStringLiteral("2,5"));
  ResetSettingsLocale();
}

// The unit depends on the type of the active channel and on the size of the scale. For type 0 the
// divider stays 1 up to 4999, is 1000 from 5000 and 10000 at 50000. Type 8 gives the same unit and
// divider at both scales, and type 14 has no known unit yet still gets a divider.
TEST(Format, SetDimensionByScale) {
  ActiveChannel = 1;
  struct Case {
    int type, scale;
    const char* unit;
    int divider;
  } cases[] = {
      {0, 4999, "мкм", 1},
      {0, 5000, "мм", 1000},
      {0, 50000, "см", 10000},
      {1, 5000000, "м", 1000000},
      {8, 10, "мм", 1000},
      {8, 5000000, "мм", 1000},
      {2, 100, "г", 1},
      {5, 5000, "В", 1000},
      {12, 5000000, "кВ", 1000000},
      {6, 5000000, "мгс/см2", 1000000},
      {7, 10, "°C E-03", 1},
      {9, 100000, "МВт", 1000},
      {10, 10, "мА", 1},
      {11, 5000, "кОм", 1000},
      {14, 50000, "?", 10000},
      {16, 10, "м/с2", 1},
      {17, 10, "", 1},
  };
  for (const auto& c : cases) {
    ChannelType(1) = c.type;
    // Marker values that no case expects: they show that DimensionOfScale only returns its answer,
    // and that SetDimensionByScale then writes both globals.
    NameValScaleY = QStringLiteral("x");
    DimensionDivider = 99;
    const ScaleDimension d = DimensionOfScale(c.scale);  // sets nothing
    EXPECT_EQ(NameValScaleY, QStringLiteral("x"));
    EXPECT_EQ(DimensionDivider, 99);
    SetDimensionByScale(c.scale);
    EXPECT_EQ(NameValScaleY, QString::fromUtf8(c.unit)) << c.type << " " << c.scale;
    EXPECT_EQ(DimensionDivider, c.divider) << c.type << " " << c.scale;
    EXPECT_EQ(d.unit, NameValScaleY);
    EXPECT_EQ(d.divider, DimensionDivider);
  }
  // Type 13 takes its unit and divider from the channel's own parameter settings and ignores the
  // scale: 5000000 leaves the divider at 7.
  ChannelType(1) = 13;
  ParameterDimension(1) = QStringLiteral("об/мин");
  ParameterDivider(1) = 7;
  SetDimensionByScale(5000000);
  EXPECT_EQ(NameValScaleY, QStringLiteral("об/мин"));
  EXPECT_EQ(DimensionDivider, 7);
  ChannelType(1) = 0;
}

// In every case listed the span holds at most ten steps. 300 / 30 is exactly ten, so 301 moves on
// to 60, and 0.011 moves from 0.001 to 0.002. For a span beyond the list only a positive step is
// required.
TEST(Format, GridStep) {
  struct Case {
    double span, step;
  } cases[] = {{0.001, 0.001}, {0.01, 0.001}, {0.011, 0.002}, {1, 0.1},      {250, 30},
               {300, 30},      {301, 60},     {3000, 300},    {20000, 3600}, {36000, 3600}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(GridStep(c.span), c.step) << c.span;
  EXPECT_GT(GridStep(100000), 0.0);
}

// The array index is the channel type. Types 13 and 16 give a question mark just like numbers
// outside the table, so bad input from a record never indexes past it. These units are separate
// from those of SetDimensionByScale: type 14 has a unit here and none there.
TEST(Format, DimensionByType) {
  const char* expected[] = {"мкм", "мкм", "к",  "мВ", "мВ", "мВ",   "кгс/см2", "°C", "мкм",
                            "Вт",  "А",   "Ом", "мВ", "?",  "мм/с", "м/с2",    "?"};
  for (int t = 0; t <= 16; ++t)
    EXPECT_EQ(DimensionByType(static_cast<std::int16_t>(t)), QString::fromUtf8(expected[t]));
  EXPECT_EQ(DimensionByType(-1), QStringLiteral("?"));
  EXPECT_EQ(DimensionByType(99), QStringLiteral("?"));
}

// Asking for the caption also sets ScaleSpectrN, so the caption must be fetched before that count
// is read. An index outside the four ranges gives an empty caption and leaves the count from the
// previous call, here 37.
TEST(Format, ScaleSpectrCaption) {
  const char* captions[] = {"0-10Гц", "0-100Гц", "0-1кГц", "0-10кГц"};
  const int divisions[] = {10, 19, 28, 37};
  for (int i = 0; i < 4; ++i) {
    ScaleSpectr = i;
    EXPECT_EQ(ScaleSpectrCaption(), QString::fromUtf8(captions[i]));
    EXPECT_EQ(ScaleSpectrN, divisions[i]);
  }
  ScaleSpectr = 4;
  EXPECT_EQ(ScaleSpectrCaption(), QString());
  EXPECT_EQ(ScaleSpectrN, 37);
}

// A larger unit is used only above 1024 of the smaller one, so exactly 1024 bytes stay bytes and
// 1048576 is 1024 of the next unit. Halves round to even: 1.5 and 2.5 both give 2, and 5.5 gives
// 6.
TEST(Format, FormatByteSize) {
  struct Case {
    double b;
    const char* text;
  } cases[] = {{1024, "1024 байт"},  {1536, "2 Кб"},    {2560, "2 Кб"},          {0, "0 байт"},
               {1048576, "1024 Кб"}, {3145728, "3 Мб"}, {1073741824, "1024 Мб"}, {5.5 * 1073741824, "6 Гб"}};
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.b), QString::fromUtf8(c.text)) << c.b;
}

// The angle is in degrees clockwise from the positive y axis: (0, 5) is 0, (3, 0) is 90, (0, -2)
// is 180 and (-3, 0) is 270. Points on an axis are compared exactly, the diagonal ones within a
// tolerance.
TEST(Format, CartesianToPolar) {
  double r = 0, a = 0;
  CartesianToPolar(1, 1, r, a);
  EXPECT_NEAR(r, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(a, 45.0, 1e-9);
  EXPECT_GT(a, 45.0);  // the shortened pi makes it slightly larger
  CartesianToPolar(-1, 1, r, a);
  EXPECT_NEAR(a, 315.0, 1e-9);
  CartesianToPolar(0, -2, r, a);
  EXPECT_EQ(r, 2.0);
  EXPECT_EQ(a, 180.0);
  CartesianToPolar(1, -1, r, a);
  EXPECT_NEAR(a, 135.0, 1e-9);
  CartesianToPolar(-1, -1, r, a);
  EXPECT_NEAR(a, 225.0, 1e-9);
  CartesianToPolar(3, 0, r, a);
  EXPECT_EQ(a, 90.0);
  CartesianToPolar(-3, 0, r, a);
  EXPECT_EQ(a, 270.0);
  CartesianToPolar(0, 5, r, a);
  EXPECT_EQ(a, 0.0);
  // The origin has no direction, so the radius becomes 0 and the caller's angle must survive
  // untouched; 123 makes that visible.
  a = 123.0;
  CartesianToPolar(0, 0, r, a);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(a, 123.0);
}

// The block is the largest power of two not above period times rate: 0.25 x 2677 is 669.25, which
// gives 512, while 0.25 x 4096 is exactly 1024 and is kept. A product below 1 gives 0.
TEST(Format, AccountBlockSizeRealTime) {
  struct Case {
    float period;
    int rate, block;
  } cases[] = {{0.25f, 2677, 512}, {0.25f, 4096, 1024}, {1.0f, 1, 1},  {0.5f, 1, 0},
               {0.25f, 1, 0},      {0.0f, 2677, 0},     {0.25f, 0, 0}, {1.0f, 1048576, 1048576}};
  for (const auto& c : cases) {
    TimeRefresh = c.period;
    FreqDescR = c.rate;
    // A value no case can yield, so a result of 0 must have been written by the call.
    BlockSizeRealTime = -7;
    AccountBlockSizeRealTime();
    EXPECT_EQ(BlockSizeRealTime, c.block) << c.period << " " << c.rate;
  }
}

// The cases carry over the end of a minute, day, month and year, with February in a leap year and
// in a common one. 90061 s is one day, hour, minute and second together. The tolerance of 1e-9 day
// is under a tenth of a millisecond.
TEST(Format, DateAddTime) {
  struct Case {
    double base;
    int h, m, s;
    double expected;
  } cases[] = {
      {Date(2023, 12, 31, 23, 59, 30), 0, 0, 45, Date(2024, 1, 1, 0, 0, 15)},
      {Date(2024, 2, 28, 23, 0, 0), 1, 0, 0, Date(2024, 2, 29, 0, 0, 0)},
      {Date(2023, 2, 28, 23, 0, 0), 1, 0, 0, Date(2023, 3, 1, 0, 0, 0)},
      {Date(2024, 4, 30, 23, 59, 59), 0, 0, 1, Date(2024, 5, 1, 0, 0, 0)},
      {Date(2024, 1, 31, 12, 0, 0), 12, 0, 0, Date(2024, 2, 1, 0, 0, 0)},
      {Date(2024, 5, 6, 10, 20, 30), 1, 2, 3, Date(2024, 5, 6, 11, 22, 33)},
      // Beyond one carry per unit: the elapsed time is still added in full.
      {Date(2024, 5, 6, 0, 0, 0), 0, 0, 90061, Date(2024, 5, 7, 1, 1, 1)},
      {Date(2024, 12, 31, 0, 0, 0), 48, 0, 0, Date(2025, 1, 2, 0, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_NEAR(DateAddTime(c.base, c.h, c.m, c.s), c.expected, 1e-9) << c.base;
}

TEST(Format, CurrentDateTimeKeepsWholeSeconds) {
  // A fraction of a second in the clock would shift every clock label built
  // on the record start.
  const double seconds = CurrentDateTime() * 86400.0;
  EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
}

TEST(Format, LongTimeText) {
  EXPECT_EQ(LongTimeText(Date(2024, 5, 6, 9, 5, 7)), QStringLiteral("9:05:07"));
  EXPECT_EQ(LongTimeText(Date(2024, 5, 6, 23, 59, 59)), QStringLiteral("23:59:59"));
}

// Date and time are each left out when they are zero, but a value of 0 has neither and still gives
// the date of day 0 rather than an empty text.
TEST(Format, GeneralDateText) {
  EXPECT_EQ(GeneralDateText(Date(2024, 5, 6, 9, 5, 7)), QStringLiteral("06.05.2024 9:05:07"));
  EXPECT_EQ(GeneralDateText(Date(2024, 5, 6)), QStringLiteral("06.05.2024"));  // midnight: date alone
  EXPECT_EQ(GeneralDateText(0.5), QStringLiteral("12:00:00"));                 // day 0: time alone
  EXPECT_EQ(GeneralDateText(0), QStringLiteral("30.12.1899"));
  // 23:59:59.6 rounds into the next day with its date.
  EXPECT_EQ(GeneralDateText(Date(2024, 5, 6, 23, 59, 59) + 0.6 / 86400), QStringLiteral("07.05.2024"));
}

TEST(Format, UnshowableValuesGiveADash) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // Every text helper, for NaN, both infinities and values far beyond any
  // record, gives "-" and never a made-up number.
  for (double bad : {nan, inf, -inf, 1e13, -1e13, 1e300}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(FormatTimeMs(bad), QStringLiteral("-"));
    EXPECT_EQ(FormatDuration(bad), QStringLiteral("-"));
    EXPECT_EQ(FormatDurationMs(bad), QStringLiteral("-"));
    EXPECT_EQ(TimeLabelBySeconds(bad), QStringLiteral("-"));
    EXPECT_EQ(LongTimeText(bad), QStringLiteral("-"));
    EXPECT_EQ(GeneralDateText(bad), QStringLiteral("-"));
  }
  // Sizes have a list of their own because 1e13 is an ordinary number of bytes; 1e18 is still
  // shown below and 1e19 is not.
  for (double bad : {nan, inf, -inf, 1e19, 1e300}) EXPECT_EQ(FormatByteSize(bad), QStringLiteral("-")) << bad;
  // A date outside the calendar is not advanced.
  EXPECT_TRUE(std::isnan(DateAddTime(nan, 1, 0, 0)));
  // The value comes back unchanged. The NaN case above needs isnan because NaN is not equal even
  // to itself.
  EXPECT_EQ(DateAddTime(1e300, 1, 0, 0), 1e300);
  // The largest values still shown.
  EXPECT_EQ(FormatDuration(1e12), QStringLiteral("11574074 сут 01 час 46 мин 40 сек"));
  EXPECT_EQ(FormatByteSize(1e18), QStringLiteral("931322575 Гб"));
}

TEST(Format, CalendarRangeOfDayCounts) {
  // 1 January 100 and 31 December 9999, the platform's first and last dates.
  EXPECT_TRUE(IsDayCountInRange(-657434.0));
  // This is -657435.5, more than a day below the first date, so the test fixes nothing about
  // fractions just under -657434. At the upper end the whole last day counts, up to but not
  // including 2958466.
  EXPECT_FALSE(IsDayCountInRange(-657434.5 - 1));
  EXPECT_TRUE(IsDayCountInRange(2958465.99));
  EXPECT_FALSE(IsDayCountInRange(2958466.0));
  EXPECT_EQ(GeneralDateText(-657434.0), QStringLiteral("01.01.0100"));
  EXPECT_EQ(GeneralDateText(2958465.0), QStringLiteral("31.12.9999"));
}

}  // namespace

// 15 twips to the pixel; whole-number conversions round half to even.
TEST(Twips, FifteenToThePixel) {
  // The plain conversions are checked on exact multiples; the Lng forms return whole numbers. The
  // half cases matter in pairs: 1.5 and 2.5 both give 2, where rounding halves up would give 3 for
  // the second.
  EXPECT_EQ(PixelsToTwips(500), 7500);
  EXPECT_EQ(TwipsToPixels(4500), 300);
  EXPECT_EQ(TwipsToPixelsLng(7), 0);     // 0.467
  EXPECT_EQ(TwipsToPixelsLng(8), 1);     // 0.533
  EXPECT_EQ(TwipsToPixelsLng(22.5), 2);  // 1.5 -> 2
  EXPECT_EQ(TwipsToPixelsLng(37.5), 2);  // 2.5 -> 2
  EXPECT_EQ(PixelsToTwipsLng(0.5), 8);   // 7.5 -> 8
}

// The named format "Standard": grouped digits and two decimals in the locale
// of the number texts.
TEST(Format, FormatStandard) {
  // The texts are UTF-16 so that the no-break space between Russian digit groups can be written as
  // an escape and not be taken for a plain space. As with FormatPattern, -0.001 rounds to zero and
  // loses its sign.
  const struct {
    const char* locale;
    double value;
    const char16_t* text;
  } cases[] = {
      {"ru_RU", 3.4689, u"3,47"},     {"ru_RU", 1234.5, u"1\u00A0234,50"},
      {"ru_RU", -45.2, u"-45,20"},    {"ru_RU", 0.0, u"0,00"},
      {"ru_RU", -0.001, u"0,00"},     {"ru_RU", 1234567.891, u"1\u00A0234\u00A0567,89"},
      {"en_US", 1234.5, u"1,234.50"}, {"en_US", 0.5, u"0.50"},
  };
  for (const auto& c : cases) {
    SetSettingsLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(FormatStandard(c.value), QString::fromUtf16(c.text)) << c.locale << " " << c.value;
  }
  EXPECT_EQ(FormatStandard(std::nan("")), QStringLiteral("-"));
  ResetSettingsLocale();
}

// The number texts of the signal view's parameter bar, in a Russian locale
// and in C: the quoted patterns "0.000", "#.0" and "### ##0" and the plain
// texts of singles and doubles.
TEST(Format, ParameterBarNumberTexts) {
  // The locale changes only the decimal separator here: the group spaces come from the pattern and
  // are the same in both. With "#.0" a zero whole part disappears, so 0.5 is ",5" and 0.04 is
  // ".0", whereas "0.000" keeps the zero.
  const struct {
    const char* locale;
    double value;
    const char* pattern;
    const char16_t* text;
  } patterns[] = {
      {"ru_RU", 0.5, "0.000", u"0,500"},
      {"C", 0.5, "0.000", u"0.500"},
      {"ru_RU", -1.2346, "0.000", u"-1,235"},
      {"C", 12.0, "0.000", u"12.000"},
      {"ru_RU", 12.34, "#.0", u"12,3"},
      {"C", 12.34, "#.0", u"12.3"},
      {"ru_RU", 0.5, "#.0", u",5"},
      {"C", 0.04, "#.0", u".0"},
      {"ru_RU", 1234567.0, "### ##0", u"1234 567"},
      {"C", 1234567.0, "### ##0", u"1234 567"},
      {"ru_RU", 950.0, "### ##0", u"950"},
      {"C", -1.0, "### ##0", u"-1"},
      {"ru_RU", -12345.0, "### ##0", u"-12 345"},
      {"C", 0.0, "### ##0", u"0"},
  };
  for (const auto& c : patterns) {
    SetSettingsLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(FormatPattern(c.value, QString::fromLatin1(c.pattern)), QString::fromUtf16(c.text))
        << c.locale << " " << c.value << " " << c.pattern;
  }
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(DoubleToText(1.3833), QStringLiteral("1,3833"));
  EXPECT_EQ(DoubleToText(312.75), QStringLiteral("312,75"));
  EXPECT_EQ(DoubleToText(-3), QStringLiteral("-3"));
  EXPECT_EQ(SingleToText(1.5f), QStringLiteral("1,5"));
  // A single must be written with its own precision: 0.1f widened to a double would show digits
  // such as 0.10000000149.
  EXPECT_EQ(SingleToText(0.1f), QStringLiteral("0,1"));
  EXPECT_EQ(FormatStandard(90.0), QStringLiteral("90,00"));
  SetSettingsLocale(QLocale::c());
  EXPECT_EQ(DoubleToText(1.3833), QStringLiteral("1.3833"));
  EXPECT_EQ(SingleToText(0.1f), QStringLiteral("0.1"));
  // FormatStandard groups digits in the C locale as well, with a comma, although the plain number
  // texts above only change their decimal separator.
  EXPECT_EQ(FormatStandard(1500.0), QStringLiteral("1,500.00"));
  ResetSettingsLocale();
}
