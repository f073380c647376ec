// Rounding, day-count dates and the Windows-1251 codec shared by the library
// and the program.
#include <gtest/gtest.h>

#include <cmath>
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
