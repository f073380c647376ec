// The colours by channel type: the chips the program draws, the repair of a
// bad stored index, the palette's states, Apply, "Сброс" and the return of
// the kit on "Отмена", Esc and the close box.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/PictureBox.h"
#include "settings/ColorChips.h"
#include "settings/frmSetupColorType.h"
#include "settings_fixture.h"
#include "support/DrawingKit.h"

using namespace settingstest;

namespace {

// ---- Chips ------------------------------------------------------------------------------

TEST(ColorChips, FillEdgeAndNumber) {
  InitTables();
  const QFont font = drawing::PinnedFont();
  struct Case {
    int index;
    bool white;
  };
  // Chips 1 (black), 5 (blue), 56 (red) and 62 carry white numbers; 2, 41
  // (olive) and 64 (yellow) black ones.
  const Case cases[] = {{1, true}, {5, true}, {56, true}, {62, true}, {2, false}, {41, false}, {64, false}};
  for (const Case& c : cases) {
    const QImage img = ColorChipImage(c.index, font);
    ASSERT_EQ(img.size(), QSize(kChipSize, kChipSize));
    EXPECT_EQ(ChipNumberWhite(c.index), c.white) << c.index;
    const QColor fill = VbColor(ColorPalette(c.index));
    // The fill above and below the number, the grey in the corners.
    EXPECT_TRUE(drawing::ColorAt(img, 10, 4, fill)) << c.index;
    EXPECT_TRUE(drawing::ColorAt(img, 10, 15, fill)) << c.index;
    EXPECT_TRUE(drawing::ColorAt(img, 0, 0, QColor(192, 192, 192))) << c.index;
    EXPECT_TRUE(drawing::ColorAt(img, 19, 19, QColor(192, 192, 192))) << c.index;
    // The sunken edge, radius 9 around the centre (10, 10): dark grey
    // outside and black inside at the top and the left, white at the bottom
    // and the right.
    for (auto [x, y] : {std::pair{10, 1}, std::pair{1, 10}})
      EXPECT_TRUE(drawing::ColorAt(img, x, y, QColor(128, 128, 128))) << c.index;
    for (auto [x, y] : {std::pair{10, 2}, std::pair{2, 10}})
      EXPECT_TRUE(drawing::ColorAt(img, x, y, Qt::black)) << c.index;
    for (auto [x, y] : {std::pair{10, 18}, std::pair{10, 17}, std::pair{18, 10}, std::pair{17, 10}})
      EXPECT_TRUE(drawing::ColorAt(img, x, y, Qt::white)) << c.index;
    // The number in the middle, in its colour only.
    const QRect middle(5, 5, 10, 10);
    const QColor number = c.white ? Qt::white : Qt::black;
    const QColor other = c.white ? Qt::black : Qt::white;
    EXPECT_GT(drawing::CountColor(img, middle, number), 4) << c.index;
    if (fill != other) {
      EXPECT_EQ(drawing::CountColor(img, middle, other), 0) << c.index;
    }
  }
  EXPECT_TRUE(ColorChipImage(0, font).isNull());
  EXPECT_TRUE(ColorChipImage(65, font).isNull());
}

// ---- The dialog ---------------------------------------------------------------------------

class SetupColorType : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    for (int t = 0; t <= 16; ++t) ColorTypeKit(t) = ColorTypeKitDefault(t);
  }
  void TearDown() override {
    frmSetupColorType::Unload();
    SettingsTest::TearDown();
  }
  frmSetupColorType* Open() {
    frmSetupColorType* d = frmSetupColorType::Show();
    QCoreApplication::processEvents();
    return d;
  }
  static int StoredKits() {
    return static_cast<int>(StoredKeys().filter(QStringLiteral("Config/ColorTypeKit")).size());
  }
  static int Narrow() { return 3240 / 15; }
  static int Wide() { return 6585 / 15; }
};

TEST_F(SetupColorType, FirstStartShowsTheBuiltInKit) {
  frmSetupColorType* d = Open();
  EXPECT_EQ(d->width(), Narrow());
  EXPECT_FALSE(d->PaletteOpen());
  EXPECT_EQ(d->lblTypeChannel(1)->text(), QStringLiteral("Биение"));
  EXPECT_EQ(d->pctColorTypeChannel(1)->toolTip(), QStringLiteral("5: Cиний / Blue"));
  EXPECT_EQ(d->pctColorTypeChannel(13)->toolTip(), QStringLiteral("22: Голубой / Cyan"));
  EXPECT_EQ(d->pctSelect(1)->toolTip(), QStringLiteral("Черный / Black"));
  // The swatch shows the chip of its colour.
  const QImage swatch = d->pctColorTypeChannel(1)->pixmap().toImage();
  EXPECT_TRUE(drawing::ColorAt(swatch, 10, 4, QColor(0, 0, 255)));
  // The palette lies beyond the narrow width.
  EXPECT_GE(d->Frame1->geometry().left(), d->width());
}

TEST_F(SetupColorType, BadStoredIndexIsRepairedAndApplyStoresTheRepair) {
  for (const char* stored : {"0", "99"}) {
    SaveSetting(QStringLiteral("Config"), QStringLiteral("ColorTypeKit3"), QString::fromUtf8(stored));
    LoadConfigReg();
    ColorTypeKit(3) = QString::fromUtf8(stored).toInt();  // as a damaged kit in memory would be
    frmSetupColorType* d = Open();
    EXPECT_EQ(ColorTypeKit(3), 41) << stored;
    EXPECT_EQ(d->pctColorTypeChannel(4)->toolTip(), QStringLiteral("41: Оливковый / Olive"));
    EXPECT_EQ(d->lblTypeChannel(4)->text(), QStringLiteral("Отметчик"));
    d->cmdApply->click();
    EXPECT_EQ(Key("Config", "ColorTypeKit3"), QStringLiteral("41")) << stored;
    EXPECT_EQ(StoredKits(), 17);
    frmSetupColorType::Unload();
    FlushDeletes();
  }
}

TEST_F(SetupColorType, PaletteStates) {
  frmSetupColorType* d = Open();
  d->OpenPallete(0);   // no row: nothing
  d->OpenPallete(18);  // no row: nothing
  EXPECT_FALSE(d->PaletteOpen());
  EXPECT_EQ(d->SelectedTypeIndex, 0);

  d->lblTypeChannel_Click(2);
  EXPECT_TRUE(d->PaletteOpen());
  EXPECT_EQ(d->width(), Wide());
  EXPECT_EQ(d->SelectedTypeIndex, 2);
  for (int k = 1; k <= 17; ++k) EXPECT_EQ(d->lblTypeChannel(k)->isEnabled(), k == 2) << k;
  for (QPushButton* b : {d->cmdReset, d->cmdApply, d->cmdOK, d->cmdCancel}) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(d->pctColorTypeChannel(7)->isEnabled());
  // Esc and Enter do nothing while the palette is open.
  QTest::keyClick(d, Qt::Key_Escape);
  QTest::keyClick(d, Qt::Key_Return);
  EXPECT_TRUE(frmSetupColorType::IsLoaded());
  EXPECT_TRUE(d->PaletteOpen());
  // A disabled name does not move the palette; another row's swatch does.
  d->lblTypeChannel_Click(5);
  EXPECT_EQ(d->SelectedTypeIndex, 2);
  d->pctColorTypeChannel_Click(7);
  EXPECT_TRUE(d->PaletteOpen());
  EXPECT_EQ(d->SelectedTypeIndex, 7);
  EXPECT_TRUE(d->lblTypeChannel(7)->isEnabled());

  // The pick goes to type 6 ("Давление") at once; the palette closes.
  d->pctSelect_Click(56);
  EXPECT_EQ(ColorTypeKit(6), 56);
  EXPECT_EQ(ColorTypeKit(1), 56);  // untouched (its built-in colour)
  EXPECT_EQ(d->pctColorTypeChannel(7)->toolTip(), QStringLiteral("56: Красный / Red"));
  EXPECT_FALSE(d->PaletteOpen());
  for (int k = 1; k <= 17; ++k) EXPECT_TRUE(d->lblTypeChannel(k)->isEnabled());
  for (QPushButton* b : {d->cmdReset, d->cmdApply, d->cmdOK, d->cmdCancel}) EXPECT_TRUE(b->isEnabled());
  // Nothing stored, nothing refreshed until Apply.
  EXPECT_EQ(StoredKits(), 0);
  EXPECT_EQ(host.toolbarChannels, 0);
  EXPECT_EQ(refreshes, 0);

  // Clicks on the swatches and names reach their handlers.
  QTest::mouseClick(d->pctColorTypeChannel(3), Qt::LeftButton);
  EXPECT_EQ(d->SelectedTypeIndex, 3);
  QTest::mouseClick(d->pctSelect(9), Qt::LeftButton);
  EXPECT_EQ(ColorTypeKit(2), 9);
}

TEST_F(SetupColorType, ApplyAndResetRefreshWithoutTheNotice) {
  for (bool warning : {false, true}) {
    WarningLoaded = warning;
    refreshes = refreshesWithNotice = 0;
    host.Reset();
    DeleteSetting(QStringLiteral("Config"));
    frmSetupColorType* d = Open();
    d->OpenPallete(1);
    d->pctSelect_Click(56);
    d->cmdReset->click();
    // "Сброс" puts the built-in kit in use and stores nothing.
    EXPECT_EQ(ColorTypeKit(0), 5);
    EXPECT_EQ(StoredKits(), 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(host.toolbarChannels, 1);
    d->OpenPallete(1);
    d->pctSelect_Click(56);
    d->cmdOK->click();
    EXPECT_EQ(Key("Config", "ColorTypeKit0"), QStringLiteral("56"));
    EXPECT_EQ(Key("Config", "ColorTypeKit16"), QStringLiteral("56"));
    EXPECT_EQ(StoredKits(), 17);
    EXPECT_FALSE(frmSetupColorType::IsLoaded());
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(host.toolbarChannels, 2);
    EXPECT_EQ(refreshesWithNotice, 0);
    EXPECT_EQ(WarningLoaded, warning);
    FlushDeletes();
    for (int t = 0; t <= 16; ++t) ColorTypeKit(t) = ColorTypeKitDefault(t);
  }
  WarningLoaded = false;
}

TEST_F(SetupColorType, CancelEscAndCloseBoxPutBackTheKitInForce) {
  enum class Way { Cancel, Esc, CloseBox };
  for (Way way : {Way::Cancel, Way::Esc, Way::CloseBox}) {
    host.Reset();
    frmSetupColorType* d = Open();
    d->OpenPallete(2);
    d->pctSelect_Click(29);
    d->cmdReset->click();  // back to the built-in kit in memory
    d->OpenPallete(1);
    d->pctSelect_Click(56);
    host.Reset();
    switch (way) {
      case Way::Cancel:
        d->cmdCancel->click();
        break;
      case Way::Esc:
        QTest::keyClick(d, Qt::Key_Escape);
        break;
      case Way::CloseBox:
        d->close();
        break;
    }
    FlushDeletes();
    EXPECT_FALSE(frmSetupColorType::IsLoaded()) << static_cast<int>(way);
    EXPECT_EQ(ColorTypeKit(0), 5) << static_cast<int>(way);
    EXPECT_EQ(ColorTypeKit(1), 56) << static_cast<int>(way);
    EXPECT_EQ(host.toolbarChannels, 1) << static_cast<int>(way);
    EXPECT_EQ(StoredKits(), 0);
  }
  // Unchanged: no toolbar rebuild.
  host.Reset();
  Open()->cmdCancel->click();
  EXPECT_EQ(host.toolbarChannels, 0);
  // After Apply the applied kit is the one in force.
  FlushDeletes();
  frmSetupColorType* d = Open();
  d->OpenPallete(4);
  d->pctSelect_Click(12);
  d->cmdApply->click();
  d->OpenPallete(4);
  d->pctSelect_Click(13);
  d->cmdCancel->click();
  EXPECT_EQ(ColorTypeKit(3), 12);
  EXPECT_EQ(Key("Config", "ColorTypeKit3"), QStringLiteral("12"));
}

TEST_F(SetupColorType, Screenshot) {
  drawing::UsePinnedFont();
  frmSetupColorType* d = Open();
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupColorType")).isEmpty());
  d->OpenPallete(3);
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupColorType_palette")).isEmpty());
  const QImage chip = ColorChipImage(5, drawing::PinnedFont()).scaled(200, 200);
  EXPECT_FALSE(drawing::SaveScreenshot(chip, QStringLiteral("ColorChip5_x10")).isEmpty());
}

}  // namespace
