// The channel setup dialog's rules without a window: reading typed numbers,
// the begin-point text, type defaults, random colours, and the printed
// listing of the channel table.
#include <gtest/gtest.h>

#include <QLocale>

#include "acquisition/ChannelTableListing.h"
#include "acquisition/SetupChannelsRules.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

using namespace setupchannels;

namespace {

// One locale to run the tests under. The separator is written out by hand, so the expected texts
// do not rest on what the locale itself reports.
struct LocaleCase {
  const char* name;
  QLocale locale;
  QString sep;  // its decimal separator
};

// Runs each of its tests once per locale. The settings locale is shared state, so it is reset
// afterwards and later tests do not inherit it.
class Locales : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override { SetSettingsLocale(GetParam().locale); }
  void TearDown() override { ResetSettingsLocale(); }
};

INSTANTIATE_TEST_SUITE_P(Both, Locales,
                         ::testing::Values(LocaleCase{"C", QLocale::c(), QStringLiteral(".")},
                                           LocaleCase{"Russian", QLocale(QLocale::Russian, QLocale::Russia),
                                                      QStringLiteral(",")}),
                         [](const auto& info) { return std::string(info.param.name); });

// One table serves both locales: point and comma are each read as the decimal separator whatever
// the locale, and a blank inside a number is refused, not taken as a thousands separator.
TEST_P(Locales, TypedNumbersTakePointAndComma) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.124", true, 0.124}, {"0,124", true, 0.124}, {" -6.373 ", true, -6.373}, {"12", true, 12},
      {"1,234.5", false, 0},  // two separators once both are the same
      {"1.234,5", false, 0},  {"", false, 0},         {"   ", false, 0},          {"abc", false, 0},
      {"1 000", false, 0},    {"1e3", true, 1000},    {"inf", false, 0},          {"nan", false, 0},
  };
  for (const auto& c : cases) {
    // 42 is a marker: a refused text must return false and also leave the caller's value as it
    // was.
    double v = 42;
    EXPECT_EQ(setupchannels::TypedNumber(QString::fromUtf8(c.text), &v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 42) << c.text;
  }
}

TEST_P(Locales, BeginPointAndDecimals) {
  const QString sep = GetParam().sep;
  // 400 codes at 2 mV/µm: 400 x 1.25 / 2 = 250 µm, no separator behind.
  EXPECT_EQ(BeginPointText(2, 400), "250");
  // A zero coefficient cannot be divided by, so the text is a plain 0.
  EXPECT_EQ(BeginPointText(0, 400), "0");
  // 1 x 1.25 / 4 = 0.3125; the zero before the separator is written out.
  EXPECT_EQ(BeginPointText(4, 1), "0" + sep + "3125");
  EXPECT_EQ(FormatDecimals(11.25), "11" + sep + "25");
  EXPECT_EQ(FormatDecimals(-0.05), "-0" + sep + "05");
  EXPECT_EQ(FormatDecimals(1.0 / 3.0), "0" + sep + "333333333333333");  // 15 decimals
  // Rounded to 15 decimals nothing is left, and neither an exponent nor a bare separator may
  // appear.
  EXPECT_EQ(FormatDecimals(1e-16), "0");
  // Noise below the 15th significant digit is not shown.
  EXPECT_EQ(FormatDecimals(100.00000000000003), "100");
}

TEST_P(Locales, TypeDefaultsInTheUsersFormat) {
  const QString sep = GetParam().sep;
  // The fallback "-" matches no expected text, so a missing default fails the comparison.
  const auto d12 = TypeDefaultsOf(12);
  EXPECT_EQ(d12.ku.value_or("-"), "0" + sep + "124");
  EXPECT_EQ(d12.zero.value_or("-"), "0" + sep + "04");
  EXPECT_EQ(TypeDefaultsOf(8).ku.value_or("-"), "0" + sep + "01");
  EXPECT_EQ(TypeDefaultsOf(16).ku.value_or("-"), "-6" + sep + "373");
  EXPECT_EQ(TypeDefaultsOf(16).zero.value_or("-"), "-1000");
}

// Rows are the types 0 to 16, columns the coefficient and the zero. An absent value tells the
// dialog to keep the field: type 2 sets only the zero, type 13 neither.
TEST(TypeDefaults, FieldsKeptOrSet) {
  // - = the field keeps its text.
  const char* expected[17][2] = {
      {"1", "*"}, {"10", "0"}, {"-", "0"}, {"1", "0"}, {"1", "0"}, {"1", "0"},
      {"-", "0"}, {"-", "0"},  {"*", "0"}, {"-", "0"}, {"-", "0"}, {"-", "0"},
      {"*", "*"}, {"-", "-"},  {"1", "0"}, {"1", "0"}, {"*", "*"},  // * = a number checked elsewhere
  };
  for (int t = 0; t <= 16; ++t) {
    const auto d = TypeDefaultsOf(t);
    const QString ku = QString::fromUtf8(expected[t][0]);
    const QString zero = QString::fromUtf8(expected[t][1]);
    EXPECT_EQ(d.ku.has_value(), ku != "-") << t;
    EXPECT_EQ(d.zero.has_value(), zero != "-") << t;
    if (ku != "-" && ku != "*") {
      EXPECT_EQ(*d.ku, ku) << t;
    }
    if (zero != "-" && zero != "*") {
      EXPECT_EQ(*d.zero, zero) << t;
    }
  }
}

// The larger magnitude wins and keeps its sign: of 1000 and -1500 it is -1500. On a tie, as with
// 1000 and -1000, the begin gap is taken.
TEST(TypeDefaults, RunoutZeroIsTheGapFartherFromZero) {
  const struct {
    std::int32_t begin, end;
    const char* zero;
  } cases[] = {{1000, 2000, "2000"}, {1000, -1500, "-1500"}, {1000, -1000, "1000"}, {-3000, 2000, "-3000"}};
  for (const auto& c : cases) {
    // The gaps reach the rule through these globals, not as arguments, so they are set before each
    // call.
    ClearanceBegin = c.begin;
    ClearanceEnd = c.end;
    EXPECT_EQ(TypeDefaultsOf(0).zero.value_or("-"), c.zero) << c.begin << " " << c.end;
  }
}

TEST(ColorSets, RandomColoursStayBelowTwoTo24) {
  EXPECT_EQ(RandomColorOf(0.0), 0);
  // The fraction is scaled by 2^24: 0.5 x 16777216 = 8388608 = 0x800000.
  EXPECT_EQ(RandomColorOf(0.5), 0x800000);
  // The largest double below 1 would round up to 2^24, one past white.
  EXPECT_EQ(RandomColorOf(0.99999999999999989), 0xFFFFFF);
  // This scales back to exactly 16777215.5, where rounding to nearest would give 2^24; the result
  // has to stay at white.
  EXPECT_EQ(RandomColorOf((0xFFFFFF + 0.5) / 16777216.0), 0xFFFFFF);
}

// ---- The listing -------------------------------------------------------------------

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsLocale(QLocale::c());
    InitTables();
    // The channel table is global, so all 32 rows are switched off and emptied first; the listing
    // then depends only on the four rows set below.
    for (int n = 1; n <= 32; ++n) {
      ChannelOn(n) = 0;
      ChannelType(n) = 0;
      ChannelPlace(n).clear();
      ChannelDirect(n).clear();
      ChannelKu(n) = 1;
      ChannelZero(n) = 0;
      ChannelF(n).clear();
      ChannelVolume(n) = 0;
      ChannelSensorName(n).clear();
    }
    Set(1, 1, 0, "ВГП", "ВБ", 2, 0, "", 0, "Д1");
    // Off: its long texts widen nothing.
    Set(2, 0, 1, "Статор 1 стык длинный", "Горизонтальное", 123.5f, 7, "x*x*x", 3, "-");
    Set(3, 1, 7, "Статор", "", 0.5f, -1.25f, "x*2", 2, "Термопара с очень длинным описанием");
    // Any non-zero value counts as on.
    Set(12, 2, 3, "ТП", "Лево", 1, 0, "", 1, "");
  }
  void TearDown() override { ResetSettingsLocale(); }
  // Arguments follow the order of the listing's columns after the on flag; texts are UTF-8.
  static void Set(int n, int on, int type, const char* place, const char* direct, float ku, float zero,
                  const char* f, int range, const char* sensor) {
    ChannelOn(n) = on;
    ChannelType(n) = type;
    ChannelPlace(n) = QString::fromUtf8(place);
    ChannelDirect(n) = QString::fromUtf8(direct);
    ChannelKu(n) = ku;
    ChannelZero(n) = zero;
    ChannelF(n) = QString::fromUtf8(f);
    ChannelVolume(n) = range;
    ChannelSensorName(n) = QString::fromUtf8(sensor);
  }
  // Keeps the texts alone, so a whole listing is compared at once and the bold flags are checked
  // apart.
  static QStringList Texts(const std::vector<ListingLine>& lines) {
    QStringList t;
    for (const auto& l : lines) t << l.text;
    return t;
  }
};

// Widths come from the rows that are on: the 123.5 of row 2 would make the coefficient column 5
// wide, yet it stays at 3 for "0.5". The sensor name ends the line and is not padded.
TEST_F(Listing, ChannelLinesArePaddedToTheWidestValue) {
  ListingDialogTexts d;
  // With this input mode the synchronisation block is left out of the listing.
  d.inputMode = "Отключена";
  const auto lines = ChannelTableListing(d);
  // Columns: type 11 ("Температура"), place 6, direction 4, coefficient 3,
  // zero 5, formula 3, range 7.
  const QStringList expected = {
      "Настройка каналов",
      "",
      "Канал №01 Тип:Биение      Место:ВГП    Направление: ВБ   Кпр:2   К0:0     Формула:    "
      "Диапазон:±10.0В  Датчик:Д1",
      "Канал №03 Тип:Температура Место:Статор Направление:      Кпр:0.5 К0:-1.25 Формула:x*2 "
      "Диапазон:±0.625В Датчик:Термопара с очень длинным описанием",
      "Канал №12 Тип:Отметчик    Место:ТП     Направление: Лево Кпр:1   К0:0     Формула:    "
      "Диапазон:±2.5В   Датчик:",
      "",
  };
  EXPECT_EQ(Texts(lines), expected);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].bold);
  EXPECT_TRUE(lines[1].bold);
  for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_FALSE(lines[i].bold) << i;
}

TEST_F(Listing, DifferentialNoteAndSynchronisationBlock) {
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  // Only row 12 stays on, so each column is as wide as its own value and no padding appears; the
  // empty formula takes no width.
  for (int n : {1, 3}) ChannelOn(n) = 0;
  ListingDialogTexts d{true, "Цифровая", "помощь", "тип", "подрежим", "32", "-100"};
  const QStringList expected = {
      "Настройка каналов",
      "",
      "Дифференциальный режим",
      "",
      "Канал №12 Тип:Отметчик Место:ТП Направление: Лево Кпр:1 К0:0 Формула: Диапазон:±2.5В Датчик:",
      "",
      "Синхронизация:Цифровая",
      "(помощь)",
      "Тип:тип",
      "Подрежим:подрежим",
      "Номер канала:32",
      "Порог:-100",
      "",
  };
  const auto lines = ChannelTableListing(d);
  EXPECT_EQ(Texts(lines), expected);
  EXPECT_TRUE(lines[2].bold);
  EXPECT_FALSE(lines[6].bold);

  // No channel on: the heading, the empty line and the block only.
  ChannelOn(12) = 0;
  d.differential = false;
  // The empty line that closes the channel rows stays even without rows, hence two in succession
  // after the heading.
  EXPECT_EQ(Texts(ChannelTableListing(d)),
            QStringList({"Настройка каналов", "", "", "Синхронизация:Цифровая", "(помощь)", "Тип:тип",
                         "Подрежим:подрежим", "Номер канала:32", "Порог:-100", ""}));
  // A decimal comma in the stored values.
  ChannelOn(3) = 1;
  // Index 2 is the first channel line now that the differential note is off. The stored 0.5 and
  // -1.25 follow the Russian locale set at the top of the test.
  EXPECT_TRUE(Texts(ChannelTableListing(d))[2].contains("Кпр:0,5 К0:-1,25 "));
}

// A line breaks at a blank that still fits, and that blank is dropped. A word longer than the
// width is cut: "ab cdefghij" at 4 gives "ab", then "cdef" and "ghij", without filling the first
// piece up. Width 0 turns wrapping off.
TEST(ListingWrap, LongLinesBreakAtBlanks) {
  const struct {
    const char* text;
    int width;
    std::vector<QString> pieces;
  } cases[] = {
      {"short", 10, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
      {"anything", 0, {"anything"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapListingLine(QString::fromUtf8(c.text), c.width), c.pieces) << c.text;
}

}  // namespace
