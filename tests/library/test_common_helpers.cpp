// Rounding, day-count dates and the Windows-1251 codec shared by the library
// and the program.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "common/cp1251.h"
#include "common/daycount.h"
#include "common/rounding.h"

using namespace kelvora;

TEST(Rounding, HalfToEvenAndSaturation) {
  struct Case {
    double x;
    int cint;
  } cases[] = {{0.5, 0},           {1.5, 2},
               {2.5, 2},           {3.5, 4},
               {-0.5, 0},          {-1.5, -2},
               {-2.5, -2},         {2.4999, 2},
               {2.5001, 3},        {-2.5001, -3},
               {32767.4, 32767},   {40000.0, 32767},
               {-40000.0, -32768}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(CInt(c.x), c.cint) << c.x;
  EXPECT_EQ(CLng(2147483647.6), 2147483647);
  EXPECT_EQ(CLng(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(CLng(1e10 + 0.5), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Fix(-2.7), -2.0);
  EXPECT_EQ(Int(-2.2), -3.0);
  EXPECT_EQ(FixLng(7.9), 7);
  EXPECT_EQ(IntLng(-0.1), -1);
  EXPECT_EQ(SaturateInt16(70000), 32767);
  EXPECT_EQ(SaturateInt16(-70000), -32768);
}

// Long conversions, hand-worked: ties go to the even neighbour at every
// size up to the ends of the range, the double just below a half goes
// down, and the ends, infinities and NaN saturate or give 0.
TEST(Rounding, LongHalfToEvenOverTheWholeRange) {
  constexpr double kBelowHalf = 0.49999999999999994;  // the largest double under 0.5
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::int32_t clng;
  } cases[] = {{0.0, 0},
               {-0.0, 0},
               {kBelowHalf, 0},
               {-kBelowHalf, 0},
               {0.5, 0},
               {-0.5, 0},
               {1.5, 2},
               {-1.5, -2},
               {2.5, 2},
               {-2.5, -2},
               {1e-300, 0},
               {179.5, 180},
               {180.5, 180},
               {1048576.5, 1048576},
               {1048577.5, 1048578},
               {1048576.5000000002, 1048577},
               {2147483645.5, 2147483646},
               {2147483646.5, 2147483646},
               {2147483646.6, 2147483647},
               {2147483647.0, kMax},
               {2147483647.5, kMax},
               {-2147483646.5, -2147483646},
               {-2147483647.5, -2147483648},
               {-2147483648.0, kMin},
               {-2147483648.5, kMin},
               {-2147483648.6, kMin},
               {4503599627370497.0, kMax},
               {-4503599627370497.0, kMin},
               {kInf, kMax},
               {-kInf, kMin},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(CLng(c.x), c.clng) << std::setprecision(17) << c.x;
}

TEST(DayCount, KnownDates) {
  // Hand-worked: 1900-01-01 is day 2, 2000-01-01 is day 36526, 1970-01-01 is 25569.
  EXPECT_EQ(DaysFromCivil(1899, 12, 30), 0);
  EXPECT_EQ(DaysFromCivil(1900, 1, 1), 2);
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 25569);
  EXPECT_EQ(DaysFromCivil(2000, 1, 1), 36526);
  EXPECT_EQ(DaysFromCivil(2024, 2, 29), 45351);

  const double d = MakeDayCount({2000, 1, 1, 18, 0, 0, 0});
  EXPECT_DOUBLE_EQ(d, 36526.75);
  const DateParts p = SplitDayCount(36526.75);
  EXPECT_EQ(p.year, 2000);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 1);
  EXPECT_EQ(p.hour, 18);
  EXPECT_EQ(p.minute, 0);

  // Before the epoch the fraction still counts time of day.
  const DateParts n = SplitDayCount(-1.25);
  EXPECT_EQ(n.day, 29);
  EXPECT_EQ(n.month, 12);
  EXPECT_EQ(n.hour, 6);
  EXPECT_DOUBLE_EQ(MakeDayCount({1899, 12, 29, 6, 0, 0, 0}), -1.25);

  // A time a hair before midnight rounds into the next day, not to 24:00.
  const DateParts m = SplitDayCount(36526.0 + 0.99999999999);
  EXPECT_EQ(m.day, 2);
  EXPECT_EQ(m.hour, 0);
  // Milliseconds survive the round trip.
  const DateParts ms = SplitDayCount(MakeDayCount({2026, 12, 13, 7, 20, 21, 345}));
  EXPECT_EQ(ms.second, 21);
  EXPECT_EQ(ms.millisecond, 345);
}

TEST(Cp1251, RoundTripAndFixedFields) {
  const std::string text = "Стационарный режим Ёё №5 «ГЭС»";
  const std::string bytes = Utf8ToCp1251(text);
  EXPECT_EQ(bytes.size(), 30u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD1);   // С
  EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 0xA8);  // Ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[20]), 0xB8);  // ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[22]), 0xB9);  // №
  EXPECT_EQ(Cp1251ToUtf8(bytes), text);

  // Every byte decodes and encodes back to itself.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);

  EXPECT_EQ(Utf8ToCp1251("日本"), "??");
  EXPECT_EQ(Utf8ToCp1251("\xff"), "?");

  EXPECT_EQ(ToFixedCp1251("ГЭС", 6), "\xC3\xDD\xD1   ");
  EXPECT_EQ(ToFixedCp1251("Саяно-Шушенская", 5), "\xD1\xE0\xFF\xED\xEE");
  EXPECT_EQ(FromFixedCp1251("  \xC3\xDD\xD1   "), "ГЭС");
  EXPECT_EQ(FromFixedCp1251(std::string("ab\0\0", 4)), "ab");
  EXPECT_EQ(FromFixedCp1251("      "), "");
}
