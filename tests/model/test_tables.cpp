// The constant tables: key entries, lengths and the exact texts that files,
// settings and captions rely on.
#include <gtest/gtest.h>

#include "model/modGlobal.h"
#include "model/modTables.h"

namespace {

// The tables are process-wide globals that every test here shares, built once for the whole suite.
// A test that alters an entry must call InitTables again before it ends, as the last one does, or
// tests run after it read the altered value.
class Tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both globals start at values other than the expected ones, so StateSetAlongside passes only
    // if InitTables itself sets them.
    DataSave = false;
    SolidBlockView = 0;
    InitTables();
  }
};

TEST_F(Tables, StateSetAlongside) {
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(SolidBlockView, 1);
}

TEST_F(Tables, ChannelTypeNames) {
  // The N values are the highest index, not the number of entries: 16 here means entries 0 to 16,
  // seventeen in all, which is why the loop below runs up to and including N.
  EXPECT_EQ(ChannelTypeNamesN, 16);
  EXPECT_EQ(ChannelTypeNames(0), QStringLiteral("Биение"));
  EXPECT_EQ(ChannelTypeNames(3), QStringLiteral("Отметчик"));
  EXPECT_EQ(ChannelTypeNames(12), QStringLiteral("Вертушка"));
  EXPECT_EQ(ChannelTypeNames(15), QStringLiteral("Виброускорение"));
  EXPECT_EQ(ChannelTypeNames(16), QStringLiteral("AP2035T-0.25-01"));
  for (int t = 0; t <= ChannelTypeNamesN; ++t) EXPECT_FALSE(ChannelTypeNames(t).isEmpty()) << t;
}

TEST_F(Tables, RangesAndScaleSteps) {
  EXPECT_EQ(VolumeNamesN, 3);
  const QString expected[] = {QStringLiteral("±10.0В"), QStringLiteral("±2.5В"), QStringLiteral("±0.625В"),
                              QStringLiteral("±0.15625В")};
  // Each range is a quarter of the one before it (10, 2.5, 0.625, 0.15625), and both accessors
  // have to give the same text for the same index.
  for (int r = 0; r <= 3; ++r) {
    EXPECT_EQ(VolumeNames(r), expected[r]);
    EXPECT_EQ(VolumeText(r), expected[r]);
  }
  EXPECT_EQ(ScaleStepsN, 17);
  // A 1-2-5 series from 10 to 5000000.
  const int mantissa[] = {1, 2, 5};
  // Steps 0, 1, 2 give 10, 20, 50, then the decade becomes 100. By step 17 it has grown five times
  // to 1000000, and mantissa 5 gives 5000000.
  long long decade = 10;
  for (int i = 0; i <= 17; ++i) {
    EXPECT_EQ(ScaleSteps(i), mantissa[i % 3] * decade) << i;
    // The decade grows only after the third step of a group has been compared; growing it earlier
    // would expect 500 instead of 50 at step 2.
    if (i % 3 == 2) decade *= 10;
  }
}

TEST_F(Tables, PlacesDirectionsModesStations) {
  EXPECT_EQ(PlaceNamesN, 16);
  EXPECT_EQ(PlaceNames(0), QStringLiteral("ВГП"));
  EXPECT_EQ(PlaceNames(1), QStringLiteral("НГП"));
  EXPECT_EQ(PlaceNames(2), QStringLiteral("ГП"));
  EXPECT_EQ(PlaceNames(7), QStringLiteral("Статор 1 стык"));
  EXPECT_EQ(PlaceNames(16), QStringLiteral("НК"));
  EXPECT_EQ(DirectNamesN, 10);
  EXPECT_EQ(DirectNames(0), QStringLiteral("ВБ"));
  EXPECT_EQ(DirectNames(10), QStringLiteral("Продольное"));
  EXPECT_EQ(ModeListN, 41);
  EXPECT_EQ(ModeList(0), QStringLiteral("Холостой ход без возбуждения"));
  EXPECT_EQ(ModeList(3), QStringLiteral("Стационарный режим"));
  EXPECT_EQ(ModeList(5), QStringLiteral("Холостой ход 0,3Uв"));
  // Entries 12..36: parallel operation at 10..250 MW.
  for (int i = 12; i <= 36; ++i)
    EXPECT_EQ(ModeList(i), QStringLiteral("Параллельная работа с сетью при Р=%1МВт").arg((i - 11) * 10)) << i;
  EXPECT_EQ(ModeList(41), QStringLiteral("Холостой ход без возбуждения при n=1,1nном"));
  EXPECT_EQ(StationListN, 14);
  EXPECT_EQ(StationList(0), QStringLiteral("Вибростенд"));
  // Starts at 1 because entry 0, checked above, is a test stand without the suffix of the others.
  for (int i = 1; i <= 14; ++i) EXPECT_TRUE(StationList(i).endsWith(QStringLiteral("ГЭС"))) << i;
}

TEST_F(Tables, Palette) {
  EXPECT_EQ(ColorPaletteNames(1), QStringLiteral("Черный / Black"));
  EXPECT_EQ(ColorPalette(1), 0);
  EXPECT_EQ(ColorPalette(2), 16777215);
  // A colour is packed with red in the low byte, green times 256 and blue times 65536, so this one
  // is red 255, green 191, blue 0, or 49151.
  EXPECT_EQ(ColorPalette(3), 255 + 256 * 191);
  EXPECT_EQ(ColorPalette(5), 255 * 65536);
  EXPECT_EQ(ColorPalette(56), 255);
  EXPECT_EQ(ColorPalette(64), 65535);
  EXPECT_EQ(ColorPalette(61), 18 + 256 * 10 + 65536 * 143);
  // Entries 5 and 59 begin with the Latin C; 39 has two spaces before the slash.
  EXPECT_EQ(ColorPaletteNames(5), QStringLiteral("C") + QStringLiteral("иний / Blue"));
  // The Latin and Cyrillic letters look the same on screen, so the code unit is checked: retyping
  // the name with the Cyrillic letter fails here.
  EXPECT_EQ(ColorPaletteNames(5).at(0).unicode(), u'C');
  EXPECT_EQ(ColorPaletteNames(59).at(0).unicode(), u'C');
  EXPECT_EQ(ColorPaletteNames(59), QStringLiteral("Cине - зелёный / Teal"));
  EXPECT_EQ(ColorPaletteNames(39), QStringLiteral("Тёмно-синий  / Navy blue"));
  EXPECT_EQ(ColorPaletteNames(32),
            QStringLiteral("Международный (сигнальный) оранжевый / International orange (Safety orange)"));
  for (int i = 1; i <= 64; ++i) EXPECT_TRUE(ColorPaletteNames(i).contains(QStringLiteral(" / "))) << i;
}

TEST_F(Tables, DefaultColours) {
  const int typeKit[] = {5, 56, 33, 41, 57, 9, 1, 53, 4, 57, 28, 29, 22, 12, 56, 56, 56};
  for (int t = 0; t <= 16; ++t) EXPECT_EQ(ColorTypeKitDefault(t), typeKit[t]) << t;
  EXPECT_EQ(ChannelColorDefault(0), RGBColor(255, 0, 0));
  EXPECT_EQ(ChannelColorDefault(3), RGBColor(255, 128, 0));
  EXPECT_EQ(ChannelColorDefault(10), RGBColor(0, 192, 192));
  EXPECT_EQ(ChannelColorDefault(21), RGBColor(128, 64, 64));
  EXPECT_EQ(ChannelColorDefault(27), RGBColor(255, 192, 128));
  EXPECT_EQ(ChannelColorDefault(30), RGBColor(0, 0, 255));
  // The same entry checked as a plain number and through RGBColor: 86 + 256 * 4 = 1110, which also
  // pins red to the low byte.
  EXPECT_EQ(ChannelColorDefault(31), 1110);
  EXPECT_EQ(ChannelColorDefault(31), RGBColor(86, 4, 0));
}

TEST_F(Tables, Gradients) {
  const int expected[4][6] = {{103, 111, 131, 152, 144, 124},
                              {193, 194, 163, 254, 254, 242},
                              {8, 57, 25, 58, 221, 116},
                              {3, 39, 96, 48, 250, 222}};
  // The table counts rows and columns from 1 and the expected array from 0, hence the - 1 on both.
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(ColorBackKit(p, k), expected[p - 1][k - 1]) << p << "," << k;
  // Row 5 can be read but holds only zeros.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(ColorBackKit(5, k), 0);
}

TEST_F(Tables, RunningAgainRebuildsTheSame) {
  // Spoils one entry and the flag first, so the second InitTables has to overwrite what is there;
  // the unchanged ModeListN shows that it does not append the list again.
  ModeList(3) = QStringLiteral("x");
  DataSave = false;
  InitTables();
  EXPECT_EQ(ModeList(3), QStringLiteral("Стационарный режим"));
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(ModeListN, 41);
}

}  // namespace
