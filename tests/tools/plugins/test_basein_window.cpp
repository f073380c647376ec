// The calibration basin's window: the settings it loads and stores, Apply's
// checks with their messages and focus, Reset, the check boxes, and a
// calculation on a written record shown in its fields and grid.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "core/FormHost.h"
#include "support/DrawingKit.h"
#include "support/WindowFit.h"
#include "tools/plugins/basein_fixture.h"
#include "tools/plugins/frmPluginBasein.h"
#include "support/TestNames.h"

namespace {

using namespace basintest;

// Opens the real settings window, works its controls and compares three things: the texts shown,
// the numbers in Current and the keys in the settings store. A message box is answered from a
// script, so a test queues the answer before the click that raises the box and reads the box
// afterwards. The calculation tests first write a flat record, then add marks and meter pulses to
// it, and press cmdAccount last. A test that needs a second window unloads the first and delivers
// its deferred deletion before opening again.
const QString kSec = QStringLiteral("Plugin\\Bassein");

// Adds a fixed font and the disposal of the window to the record and settings helpers of
// BaseinTest.
class BaseinWindow : public BaseinTest {
 protected:
  void SetUp() override {
    BaseinTest::SetUp();
    // Column widths and the fit checks depend on text metrics, so the font is fixed before a
    // window is built.
    drawing::UsePinnedFont();
  }
  void TearDown() override {
    frmPluginBasein::Unload();
    // A deferred deletion waits for an event loop, and none runs between tests. Delivering it here
    // destroys the window before the base fixture is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BaseinTest::TearDown();
  }
  static frmPluginBasein* Open() { return frmPluginBasein::Show(); }
  // Needs at least one box shown, since back() on an empty list is undefined; the tests assert the
  // count first.
  static const dialogs::Shown& LastBox() { return dialogs::Script::ShownDialogs().back(); }
  // The stored values of the window's section.
  static int StoredCount() {
    int n = 0;
    // Stored keys have forward slashes where the section name has a backslash. The slash at the
    // end of the prefix keeps out sections whose names only begin alike.
    for (auto it = AllSettings().cbegin(); it != AllSettings().cend(); ++it)
      n += it.key().startsWith("Plugin/Bassein/");
    return n;
  }
};

// ---- Loading and resetting ---------------------------------------------------------

TEST_F(BaseinWindow, DefaultsAfterReset) {
  // Both values differ from the defaults (500 and switched on), so the later checks can tell a
  // reset window from an untouched one.
  SaveSetting(kSec, QStringLiteral("LenM"), QStringLiteral("1000"));
  SaveSetting(kSec, QStringLiteral("On3"), QStringLiteral("0"));
  frmPluginBasein* d = Open();
  EXPECT_EQ(d->txtLenM->text(), QStringLiteral("1000"));
  EXPECT_FALSE(d->chkOn(3)->isChecked());
  d->cmdReset->click();
  // Reset removes the keys instead of writing the defaults into them, so nothing of the section
  // remains.
  EXPECT_EQ(StoredCount(), 0);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(d->chkOn(i)->isChecked()) << i;
    // Channel 1 belongs to the marker, so meter i starts on channel i + 1: meter 5 on channel 6.
    EXPECT_EQ(d->cmbChannel(i)->currentText(), QStringLiteral("Канал № %1").arg(i + 1));
    EXPECT_EQ(d->cmbChannel(i)->count(), 32);
    EXPECT_EQ(d->cmbType(i)->currentText(), QStringLiteral("ГР-99"));
    EXPECT_EQ(d->cmbType(i)->count(), 2);
    EXPECT_EQ(d->txtKA(i)->text(), QStringLiteral("-"));
  }
  EXPECT_EQ(d->cmbChannel(0)->currentText(), QStringLiteral("Канал № 1"));
  EXPECT_EQ(d->cmbChannel(0)->count(), 32);
  EXPECT_EQ(d->txtLevelOn->text(), QStringLiteral("4,3"));
  EXPECT_EQ(d->txtLevelOff->text(), QStringLiteral("4,6"));
  EXPECT_EQ(d->txtVertLevelOn->text(), QStringLiteral("1"));
  EXPECT_EQ(d->txtVertLevelOff->text(), QStringLiteral("4"));
  EXPECT_EQ(d->txtLenM->text(), QStringLiteral("500"));
  EXPECT_EQ(d->txtBaseR->text(), QStringLiteral("5"));
  // Levels are entered in volts and compared in converter codes, 800 to the volt: 1 V gives 800
  // and 4 V gives 3200.
  EXPECT_FLOAT_EQ(d->Current.VertLevelOnCode, 800.0f);
  EXPECT_FLOAT_EQ(d->Current.VertLevelOffCode, 3200.0f);
  // Without results the grid keeps one empty column, so a column count of 1 means that nothing is
  // shown.
  EXPECT_EQ(d->MSFlexGrid1->columnCount(), 1);
  EXPECT_EQ(d->MSFlexGrid1->verticalHeaderItem(2)->text(), QStringLiteral("Скорость, м/с"));
}

TEST_F(BaseinWindow, StoredNonNumbersAndChannelsOutsideTheListReadAsDefaults) {
  // The ChannelN keys hold list positions counted from 0. With 32 channels the last valid position
  // is 31, so 32 and -1 are just outside at either end.
  SaveSetting(kSec, QStringLiteral("ChannelN1"), QStringLiteral("32"));
  SaveSetting(kSec, QStringLiteral("ChannelN2"), QStringLiteral("-1"));
  SaveSetting(kSec, QStringLiteral("ChannelN0"), QStringLiteral("abc"));
  SaveSetting(kSec, QStringLiteral("LenM"), QStringLiteral("много"));
  SaveSetting(kSec, QStringLiteral("LevelOn"), QStringLiteral("x"));
  SaveSetting(kSec, QStringLiteral("ChannelT4"), QStringLiteral("ИСП-1"));
  frmPluginBasein* d = Open();
  // Current counts channels from 1, so the defaults appear here as 2 and 3 for meters 1 and 2, and
  // as 1 for the marker.
  EXPECT_EQ(d->Current.VertChannel[1], 2);
  EXPECT_EQ(d->Current.VertChannel[2], 3);
  EXPECT_EQ(d->Current.MetkaChannel, 1);
  EXPECT_EQ(d->txtLenM->text(), QStringLiteral("500"));
  EXPECT_EQ(d->txtLevelOn->text(), QStringLiteral("4,3"));
  EXPECT_EQ(d->cmbType(4)->currentText(), QStringLiteral("ИСП-1"));  // shown as stored
}

TEST_F(BaseinWindow, CheckBoxesEnableTheirRows) {
  frmPluginBasein* d = Open();
  // Every meter starts switched on, so a single click switches meter 2 off. Its channel and
  // coefficient go grey while its type and pulse count stay enabled.
  d->chkOn(2)->click();
  EXPECT_FALSE(d->cmbChannel(2)->isEnabled());
  EXPECT_FALSE(d->txtKA(2)->isEnabled());
  EXPECT_TRUE(d->cmbType(2)->isEnabled());
  EXPECT_TRUE(d->txtVertN(2)->isEnabled());
  EXPECT_TRUE(d->cmbChannel(1)->isEnabled());
}

TEST_F(BaseinWindow, FieldsTakeDigitsOnly) {
  frmPluginBasein* d = Open();
  d->txtBaseR->clear();
  // The keys arrive one at a time: the minus and the comma are dropped and the two digits stay,
  // which leaves 15 and not an empty field.
  QTest::keyClicks(d->txtBaseR, QStringLiteral("-1,5"));
  EXPECT_EQ(d->txtBaseR->text(), QStringLiteral("15"));
}

// ---- Apply ----------------------------------------------------------------------------

TEST_F(BaseinWindow, AcceptedApplyStoresEveryKey) {
  frmPluginBasein* d = Open();
  d->cmbChannel(0)->setCurrentIndex(9);  // marker on channel 10
  d->cmbChannel(1)->setCurrentIndex(6);  // meter 1 on channel 7 (meter 5 on 6)
  d->chkOn(4)->setChecked(false);
  d->cmbType(2)->setCurrentText(QStringLiteral("ГР-21"));
  d->txtLevelOn->setText(QStringLiteral("2,5"));
  d->txtVertLevelOn->setText(QStringLiteral("1,5"));
  d->txtLenM->setText(QStringLiteral("1000"));
  d->txtBaseR->setText(QStringLiteral("3"));
  d->cmdApply->click();
  EXPECT_TRUE(d->ApplyOK);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  // Channels are expected as positions from 0, check boxes as 0 or 1, and levels as typed, with
  // the decimal comma. Controls left alone (meter 5's channel, meter 1's box, LevelOff) are listed
  // too, because Apply writes them along with the changed ones.
  const std::pair<const char*, const char*> expected[] = {
      {"ChannelN0", "9"},  {"ChannelN1", "6"},     {"ChannelN5", "5"},     {"On4", "0"},
      {"On1", "1"},        {"ChannelT2", "ГР-21"}, {"ChannelT1", "ГР-99"}, {"LevelOn", "2,5"},
      {"LevelOff", "4,6"}, {"VertLevelOn", "1,5"}, {"VertLevelOff", "4"},  {"LenM", "1000"},
      {"BaseR", "3"}};
  // The keys and values are UTF-8 literals and the meter types are Cyrillic, so both sides go
  // through fromUtf8.
  for (const auto& [key, value] : expected)
    EXPECT_EQ(GetSetting(kSec, QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
  // The list position 9 stored above is channel 10 here: Current is one higher than the key.
  EXPECT_EQ(d->Current.MetkaChannel, 10);
  EXPECT_EQ(d->Current.VertChannel[1], 7);
  // 1.5 V × 800 codes per volt.
  EXPECT_FLOAT_EQ(d->Current.VertLevelOnCode, 1200.0f);
  EXPECT_FLOAT_EQ(d->Current.LevelOn, 2.5f);
  EXPECT_EQ(d->Current.LenM, 1000);
  // Read back by a new window.
  frmPluginBasein::Unload();
  // The old window has to be gone before the next is opened, so that what the new one shows comes
  // from the stored keys.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  d = Open();
  EXPECT_EQ(d->cmbChannel(0)->currentIndex(), 9);
  EXPECT_FALSE(d->chkOn(4)->isChecked());
  EXPECT_EQ(d->txtVertLevelOn->text(), QStringLiteral("1,5"));
}

// One refusal: a single change to a window that Apply would otherwise accept, and what the user
// then sees.
struct Refused {
  const char* what;
  std::function<void(frmPluginBasein*)> edit;
  QString message;
  // The field that gets the focus, or nullptr.
  std::function<QWidget*(frmPluginBasein*)> focus;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class ApplyRefusals : public BaseinWindow, public ::testing::WithParamInterface<Refused> {};

TEST_P(ApplyRefusals, ShowTheMessageAndStoreNothing) {
  const Refused& c = GetParam();
  frmPluginBasein* d = Open();
  // A copy, not a reference: it has to keep the values from before the click for the comparison at
  // the end.
  const basein::Settings before = d->Current;
  c.edit(d);
  // Queued before the click, because the box is shown and answered while click() is still running.
  dialogs::Script::Push(vbOK);
  d->cmdOK->click();  // OK applies first and stays open when refused
  EXPECT_FALSE(d->ApplyOK) << c.what;
  // An assertion, not an expectation, as LastBox() below needs a box to read.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u) << c.what;
  EXPECT_EQ(LastBox().text, c.message) << c.what;
  EXPECT_EQ(LastBox().title, QStringLiteral("Внимание"));
  EXPECT_EQ(LastBox().icon(), vbExclamation);
  EXPECT_EQ(LastBox().buttons(), vbOKOnly);
  // focusWidget() names the child that holds the focus within its window even when the window
  // itself is not active, so the check does not depend on the desktop.
  if (c.focus) {
    EXPECT_EQ(d->focusWidget(), c.focus(d)) << c.what;
  }
  // A refusal leaves no key behind, not even for fields that were valid. The checks therefore have
  // to be finished before the first value is written.
  EXPECT_EQ(StoredCount(), 0) << c.what;
  EXPECT_EQ(d->Current.LenM, before.LenM);
  EXPECT_EQ(d->Current.MetkaChannel, before.MetkaChannel);
  // The window is still the loaded one: OK closes it only after an accepted Apply.
  EXPECT_EQ(frmPluginBasein::Instance(), d);
}

// The marker's and the meters' levels share these texts, so only the focus tells the user which
// field is meant.
const QString kOn = QStringLiteral("Уровень \"срабатывания\" должен быть числовым значением!");
const QString kOff = QStringLiteral("Уровень \"отпускания\" должен быть числовым значением!");
// The limit follows from the code scale: 40.96 V × 800 = 32768, the edge of a signed 16-bit code.
// 41 V would give 32800 and -50 V would give -40000.
const QString kRange = QStringLiteral("Уровень должен лежать в пределах входного диапазона АЦП (±40,96 В)!");

// The two channel clashes use the defaults: position 1 is channel 2, already meter 1's, and
// position 0 is the marker's channel 1. 99999999999 is all digits but larger than 2147483647, so
// it gets the same message as an empty distance. Test names may hold only letters, digits and
// underscores, hence the conversion of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefusals,
    ::testing::Values(
        Refused{"meters 1 and 2 on one channel",
                [](frmPluginBasein* d) { d->cmbChannel(2)->setCurrentIndex(1); },
                QStringLiteral("Не могут быть одинаковые номера каналов разных вертушек!"), nullptr},
        Refused{"meter 3 on the marker's channel",
                [](frmPluginBasein* d) { d->cmbChannel(3)->setCurrentIndex(0); },
                QStringLiteral("Не могут быть одинаковые номера каналов вертушки и отметчика!"), nullptr},
        Refused{"empty switch-on level", [](frmPluginBasein* d) { d->txtLevelOn->clear(); }, kOn,
                [](frmPluginBasein* d) -> QWidget* { return d->txtLevelOn; }},
        Refused{"switch-off level not a number", [](frmPluginBasein* d) { d->txtLevelOff->setText("4,6,1"); },
                kOff, [](frmPluginBasein* d) -> QWidget* { return d->txtLevelOff; }},
        Refused{"meter level empty", [](frmPluginBasein* d) { d->txtVertLevelOff->clear(); }, kOff,
                [](frmPluginBasein* d) -> QWidget* { return d->txtVertLevelOff; }},
        Refused{"mark level beyond 16-bit codes", [](frmPluginBasein* d) { d->txtLevelOn->setText("41"); },
                kRange, [](frmPluginBasein* d) -> QWidget* { return d->txtLevelOn; }},
        Refused{"meter level beyond 16-bit codes",
                [](frmPluginBasein* d) { d->txtVertLevelOn->setText("-50"); }, kRange,
                [](frmPluginBasein* d) -> QWidget* { return d->txtVertLevelOn; }},
        Refused{"empty distance", [](frmPluginBasein* d) { d->txtLenM->clear(); },
                QStringLiteral("Расстояние между метками должно быть целым числом!"),
                [](frmPluginBasein* d) -> QWidget* { return d->txtLenM; }},
        Refused{"distance beyond 32 bits", [](frmPluginBasein* d) { d->txtLenM->setText("99999999999"); },
                QStringLiteral("Расстояние между метками должно быть целым числом!"),
                [](frmPluginBasein* d) -> QWidget* { return d->txtLenM; }},
        Refused{"empty spread", [](frmPluginBasein* d) { d->txtBaseR->clear(); },
                QStringLiteral("Допустимый разброс скорости должен быть целым числом!"),
                [](frmPluginBasein* d) -> QWidget* { return d->txtBaseR; }}),
    [](const auto& info) { return testnames::Name(info.param.what); });

TEST_F(BaseinWindow, SwitchedOffMetersMayShareChannels) {
  frmPluginBasein* d = Open();
  // Both boxes are cleared first; with them ticked, the two channel choices below are the very
  // clashes that Apply refuses.
  d->chkOn(2)->setChecked(false);
  d->chkOn(3)->setChecked(false);
  d->cmbChannel(2)->setCurrentIndex(1);  // meter 1's channel
  d->cmbChannel(3)->setCurrentIndex(0);  // the marker's
  d->cmdOK->click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  // An accepted OK closes the window as well, so this also shows that Apply succeeded.
  EXPECT_FALSE(frmPluginBasein::IsLoaded());
}

// ---- Calculate --------------------------------------------------------------------------

// Speeds 1.00, 1.00, 1.20, 1.00, 1.00, 1.00 m/s for 600 mm (see the
// calculation's tests): section from mark 1 to mark 2, 0.6 s, 1 m/s.
TEST_F(BaseinWindow, CalculationFillsTheFieldsAndTheGrid) {
  Flat(5000);
  // One frame is one millisecond, so 600 mm in 600 frames is 1.00 m/s and 600 mm in 500 frames is
  // 1.20 m/s.
  Marks(100, {600, 600, 500, 600, 600, 600, 300});
  // Channel 2 is meter 1's default and channel 3 is meter 2's, so the pulses reach the meters
  // without any change in the lists.
  for (std::int32_t f : {750, 850, 950, 1050, 1150, 1250}) Drop(2, f);  // meter 1: 6 pulses
  Drop(3, 1000);                                                        // meter 2: 1 pulse
  frmPluginBasein* d = Open();
  d->txtLenM->setText(QStringLiteral("600"));
  // Applied before calculating: with the default 500 mm the same marks would give 500 / 600 = 0.83
  // m/s.
  d->cmdApply->click();
  // A text that no calculation produces. A row that was recalculated or cleared would lose it.
  d->txtKA(5)->setText(QStringLiteral("keep"));
  d->chkOn(5)->setChecked(false);  // keeps what it showed
  d->cmdAccount->click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(d->txtMetkaBegin->text(), QStringLiteral("1"));
  EXPECT_EQ(d->txtMetkaEnd->text(), QStringLiteral("2"));
  EXPECT_EQ(d->txtTimeLineField->text(), QStringLiteral("0,6"));
  EXPECT_EQ(d->txtBaseC->text(), QStringLiteral("1,000"));
  EXPECT_EQ(d->txtVertN(1)->text(), QStringLiteral("6"));
  EXPECT_EQ(d->txtKA(1)->text(), QStringLiteral("0,100"));  // 1 / 6 × 0.6
  EXPECT_EQ(d->txtVertN(2)->text(), QStringLiteral("-"));   // fewer than two pulses
  EXPECT_EQ(d->txtKA(2)->text(), QStringLiteral("-"));
  EXPECT_EQ(d->txtKA(5)->text(), QStringLiteral("keep"));

  // Eight marks: six intervals; the seventh (the last pair) is not shown.
  QTableWidget* g = d->MSFlexGrid1;
  // Asserted because the loop below dereferences the items of six columns.
  ASSERT_EQ(g->columnCount(), 6);
  // At 96 dpi a pixel is 15 twips: 450 / 15 = 30, and 1400 / 15 = 93.3, cut to 93.
  EXPECT_GE(g->columnWidth(0), 30);             // 450 twips at least, wider for "600"
  EXPECT_EQ(g->verticalHeader()->width(), 93);  // 1400 twips
  const char* const times[] = {"600", "600", "500", "600", "600", "600"};
  const char* const speeds[] = {"1,00", "1,00", "1,20", "1,00", "1,00", "1,00"};
  // Deviations in percent from the section's speed of 1.000 m/s, not from the mean of all
  // intervals: (1.20 − 1.00) / 1.00 = 20.0.
  const char* const spread[] = {"0,0", "0,0", "20,0", "0,0", "0,0", "0,0"};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(g->item(0, j)->text(), QString::number(j + 1));
    EXPECT_EQ(g->item(1, j)->text(), QLatin1String(times[j]));
    EXPECT_EQ(g->item(2, j)->text(), QLatin1String(speeds[j]));
    EXPECT_EQ(g->item(3, j)->text(), QLatin1String(spread[j]));
    // The permitted spread is the default 5 %. Only the third interval, at 20 %, goes beyond it,
    // and its whole column turns red, heading row included.
    const QColor expected = j == 2 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(g->item(row, j)->background().color(), expected) << j;
  }
  // Laid out as the event loop lays it out (its contents scroll where the
  // screen is too small for them).
  QCoreApplication::processEvents();
  d->resize(d->sizeHint());
  drawing::SaveScreenshot(d, QStringLiteral("frmPluginBasein"));
  // Every text of the grid (and of the window) shows whole.
  const std::vector<fit::Offender> cut = fit::Check(d, QStringLiteral("frmPluginBasein"));
  EXPECT_TRUE(cut.empty()) << fit::Describe(cut);
}

// On a screen narrower than the window's contents (a large font, a small
// screen) the window keeps inside it with its frame: the settings and
// results scroll, every control can be brought into sight and the buttons
// stay in it; on a screen that holds them there is nothing to scroll.
TEST_F(BaseinWindow, ContentsScrollOnAScreenTooSmallForThem) {
  Flat(5000);
  Marks(100, {600, 600, 500, 600, 600, 600, 300});
  for (std::int32_t f : {750, 850, 950, 1050, 1150, 1250}) Drop(2, f);
  struct Case {
    QRect screen;
    bool scrolls;
  };
  // The same record is shown on a screen that is too small and on one with room to spare, so the
  // scroll bar is seen both needed and not needed.
  for (const Case& c : {Case{QRect(0, 0, 700, 500), true}, Case{QRect(0, 0, 1600, 1200), false}}) {
    SCOPED_TRACE(c.screen.width());
    // Set before the window is opened, so that the window is built and sized for this area.
    formhost::StandInScreenArea(c.screen);
    frmPluginBasein* d = Open();
    // The calculation fills the grid, so the contents are judged at the width they have with
    // results in them.
    d->cmdAccount->click();
    QCoreApplication::processEvents();
    const std::vector<fit::Offender> off = fit::CheckOnScreen(d, QStringLiteral("frmPluginBasein"), c.screen);
    EXPECT_TRUE(off.empty()) << fit::Describe(off);
    const std::vector<fit::Offender> cut = fit::Check(d, QStringLiteral("frmPluginBasein"));
    EXPECT_TRUE(cut.empty()) << fit::Describe(cut);
    auto* body = d->findChild<QAbstractScrollArea*>(QStringLiteral("scrBody"));
    ASSERT_TRUE(body);
    // A scroll bar's maximum is 0 when the contents fit the viewport, so a value above 0 means
    // there is something to scroll.
    EXPECT_EQ(body->horizontalScrollBar()->maximum() > 0, c.scrolls);
    // Each button's corner is mapped to window coordinates before the test, because its own
    // position is relative to its parent. All five must lie wholly inside the window on both
    // screens.
    for (QPushButton* b : {d->cmdAccount, d->cmdReset, d->cmdApply, d->cmdOK, d->cmdClose})
      EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    if (c.scrolls) drawing::SaveScreenshot(d, QStringLiteral("frmPluginBasein-small-screen"));
    // An empty rectangle ends the substitution, so it does not carry over to later windows.
    formhost::StandInScreenArea(QRect());
    frmPluginBasein::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(BaseinWindow, DeviationEqualToTheSpreadIsRed) {
  Flat(10000);
  // The last interval is left out of the grid, so six intervals give five columns. The third is
  // 600 / 800 = 0.75 m/s.
  Marks(100, {600, 600, 800, 600, 600, 300});  // 1, 1, 0.75, 1, 1 m/s
  frmPluginBasein* d = Open();
  d->txtLenM->setText(QStringLiteral("600"));
  // Puts the limit exactly on the deviation, (0.75 − 1) × 100 = −25 %. Red here means that
  // equality already counts as too much and that the size is compared without the sign.
  d->txtBaseR->setText(QStringLiteral("25"));
  d->cmdApply->click();
  d->cmdAccount->click();
  ASSERT_EQ(d->MSFlexGrid1->columnCount(), 5);
  EXPECT_EQ(d->MSFlexGrid1->item(3, 2)->text(), QStringLiteral("-25,0"));
  EXPECT_EQ(d->MSFlexGrid1->item(3, 2)->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(d->MSFlexGrid1->item(3, 3)->background().color(), QColor(0, 255, 0));
}

TEST_F(BaseinWindow, ARecordWithoutSectionIsRefused) {
  Flat(5000);
  // A record that calculates well comes first, so there are results on show for the refusal to
  // clear.
  Marks(100, {600, 600, 500, 600, 600, 600, 300});
  frmPluginBasein* d = Open();
  d->txtLenM->setText(QStringLiteral("600"));
  d->cmdApply->click();
  d->cmdAccount->click();
  ASSERT_EQ(d->MSFlexGrid1->columnCount(), 6);
  // The marks gone: the earlier results go with them.
  Flat(5000);
  dialogs::Script::Push(vbOK);
  d->cmdAccount->click();
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(LastBox().title, QStringLiteral("Внимание"));
  EXPECT_EQ(LastBox().icon(), vbExclamation);
  // The wording is taken from RefusalText, so this checks which refusal was shown and not its
  // exact words.
  EXPECT_EQ(LastBox().text, basein::RefusalText(basein::Refusal::TooFewMarks));
  // The grid is back to its empty state: one column, and no item object in the cell rather than
  // one with blank text.
  EXPECT_EQ(d->MSFlexGrid1->columnCount(), 1);
  EXPECT_EQ(d->MSFlexGrid1->item(0, 0), nullptr);
  for (QLineEdit* e : {d->txtMetkaBegin, d->txtMetkaEnd, d->txtBaseC, d->txtTimeLineField, d->txtKA(1)})
    EXPECT_EQ(e->text(), QStringLiteral("-"));
}

TEST_F(BaseinWindow, SectionFieldsOfAGivenSection) {
  Flat(5000);
  // On meter 1's default channel and all between frames 1000 and 2500, so all four count.
  for (std::int32_t f : {1100, 1500, 1900, 2300}) Drop(2, f);
  frmPluginBasein* d = Open();
  // Marks 2 to 5 at frames 1000 and 2500 with 500 mm between marks: 3 ×
  // 500 mm in 1.5 s, 1 m/s; 4 pulses: A = 1 / 4 × 1.5 = 0.375.
  d->AccountLineField(2, 5, 1000, 2500);
  EXPECT_EQ(d->txtMetkaBegin->text(), QStringLiteral("2"));
  EXPECT_EQ(d->txtTimeLineField->text(), QStringLiteral("1,5"));
  EXPECT_EQ(d->txtBaseC->text(), QStringLiteral("1,000"));
  EXPECT_EQ(d->txtVertN(1)->text(), QStringLiteral("4"));
  EXPECT_EQ(d->txtKA(1)->text(), QStringLiteral("0,375"));
  // A section of no time shows no numbers rather than failing.
  d->AccountLineField(2, 2, 1000, 1000);
  EXPECT_EQ(d->txtBaseC->text(), QStringLiteral("-"));
}

}  // namespace
