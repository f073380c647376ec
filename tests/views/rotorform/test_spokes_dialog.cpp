// The spokes dialog: loading, the lists writing at once, Apply and OK,
// Cancel / Esc / close box putting the values back, the keys.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/PictureBox.h"
#include "model/modTables.h"
#include "rotor_fixture.h"
#include "views/rotorform/frmSetupFormaRotorSpicaView.h"
#include "views/rotorform/frmViewFormaRotor.h"

using namespace rotortest;

namespace {

// Fixture for tests that drive the dialog through its widgets and read the results in the Spica
// globals, the stored settings and the polar view's picture. These outlive a single test, so the
// set-up resets the model and settings and the tear-down unloads both windows.
class Spokes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRotorModel();
    // Tests take an empty Stored() as proof that nothing was written, which holds only if no
    // setting is left from an earlier test.
    DeleteSetting();
    // A plain grey background, so that the white spokes show.
    ColorBackKitSel = 1;
    // Entries 1 to 3 become 150 and entries 4 to 6 become 0, so the background itself adds nothing
    // to WhitePixels().
    for (int k = 1; k <= 6; ++k) ColorBackKit(1, k) = k <= 3 ? 150 : 0;
  }
  void TearDown() override {
    frmSetupFormaRotorSpicaView::Unload();
    frmViewFormaRotor::Unload();
    QCoreApplication::processEvents();
  }
  // Events are processed after Show(), so a test sees the dialog with its pending events handled.
  // The pointer is good only until the dialog is unloaded or closed.
  static frmSetupFormaRotorSpicaView* Open() {
    frmSetupFormaRotorSpicaView* d = frmSetupFormaRotorSpicaView::Show();
    QCoreApplication::processEvents();
    return d;
  }
  static QString Stored(const char* key) {
    return GetSetting(QStringLiteral("FormaRotor"), QString::fromLatin1(key));
  }
  // Needs the polar view loaded, because Instance() is null while it is closed. It counts what was
  // last drawn, so a changed global shows only after a redraw.
  static int WhitePixels() {
    return drawing::CountColor(frmViewFormaRotor::Instance()->pctForma->Buffer(),
                               frmViewFormaRotor::Instance()->pctForma->Buffer().rect(), Qt::white);
  }
};

}  // namespace

TEST_F(Spokes, LoadShowsTheValuesAndTheNearestEndBeyondTheLists) {
  // Each row gives the globals before opening, what the dialog shows, and the globals afterwards.
  // In the third row 50 spokes become 36, pole 0 becomes 1 and direction 5 becomes 0, while a
  // visibility of 2 shows unticked but stays 2.
  const struct {
    std::int32_t n, p, d, v;
    const char *shownN, *shownP;
    int direction;
    bool ticked;
    std::int32_t n2, p2, d2, v2;  // the globals while the dialog is open
  } cases[] = {
      {8, 1, 1, 1, "8", "1", 1, true, 8, 1, 1, 1},
      {12, 100, 0, 0, "12", "100", 0, false, 12, 100, 0, 0},
      {50, 0, 5, 2, "36", "1", 0, false, 36, 1, 0, 2},
      {-3, 999, -1, 1, "1", "360", 0, true, 1, 360, 0, 1},
  };
  for (const auto& c : cases) {
    SpicaN = c.n;
    SpicaP = c.p;
    SpicaD = c.d;
    SpicaV = c.v;
    frmSetupFormaRotorSpicaView* d = Open();
    SCOPED_TRACE(c.n);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Установка спиц ротора"));
    EXPECT_EQ(d->cmbSpicaN->count(), 36);
    EXPECT_EQ(d->cmbSpicaPolus->count(), 360);
    EXPECT_EQ(d->cmbSpicaN->currentText(), QString::fromLatin1(c.shownN));
    EXPECT_EQ(d->cmbSpicaPolus->currentText(), QString::fromLatin1(c.shownP));
    EXPECT_EQ(d->cmbSpicaDirection->currentIndex(), c.direction);
    EXPECT_EQ(d->chkVisible->isChecked(), c.ticked);
    EXPECT_EQ(SpicaN, c.n2);
    EXPECT_EQ(SpicaP, c.p2);
    EXPECT_EQ(SpicaD, c.d2);
    EXPECT_EQ(SpicaV, c.v2);
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->focusWidget(), d->cmdCancel);
    // Unloading here makes the next row start with a newly loaded dialog.
    frmSetupFormaRotorSpicaView::Unload();
  }
  EXPECT_TRUE(Stored("SpicaN").isEmpty());  // loading stores nothing
}

TEST_F(Spokes, ListsWriteAtOnceApplyStoresAndRedrawsTheOpenView) {
  frmViewFormaRotor::Load();
  ASSERT_TRUE(ViewFormaRotorLoaded);
  // With no white at the start, white counted after Apply must come from the spokes.
  EXPECT_EQ(WhitePixels(), 0);
  frmSetupFormaRotorSpicaView* d = Open();
  // The lists start at 1, so index 11 is 12 spokes and, below, index 4 is pole 5.
  d->cmbSpicaN->setCurrentIndex(11);
  d->cmbSpicaPolus->setCurrentIndex(4);
  d->cmbSpicaDirection->setCurrentIndex(0);
  d->chkVisible->click();
  EXPECT_EQ(SpicaN, 12);
  EXPECT_EQ(SpicaP, 5);
  EXPECT_EQ(SpicaD, 0);
  EXPECT_EQ(SpicaV, 1);
  EXPECT_TRUE(Stored("SpicaN").isEmpty());
  EXPECT_EQ(WhitePixels(), 0);  // not redrawn yet
  d->cmdApply->click();
  EXPECT_EQ(Stored("SpicaN"), QStringLiteral("12"));
  EXPECT_EQ(Stored("SpicaP"), QStringLiteral("5"));
  EXPECT_EQ(Stored("SpicaD"), QStringLiteral("0"));
  EXPECT_EQ(Stored("SpicaV"), QStringLiteral("1"));
  EXPECT_GT(WhitePixels(), 0);
  EXPECT_TRUE(frmSetupFormaRotorSpicaView::IsLoaded());
  // OK applies again and closes.
  d->cmdOK->click();
  EXPECT_FALSE(frmSetupFormaRotorSpicaView::IsLoaded());
}

// Apply with the polar view closed stores the values and leaves it closed.
TEST_F(Spokes, ApplyNeverReopensAClosedPolarView) {
  frmSetupFormaRotorSpicaView* d = Open();
  d->cmbSpicaN->setCurrentIndex(5);
  d->cmdApply->click();
  EXPECT_EQ(Stored("SpicaN"), QStringLiteral("6"));
  EXPECT_FALSE(ViewFormaRotorLoaded);
  EXPECT_EQ(frmViewFormaRotor::Instance(), nullptr);
}

TEST_F(Spokes, OkWithoutAChosenItemKeepsTheDialogOpen) {
  frmSetupFormaRotorSpicaView* d = Open();
  // Index -1 leaves the list with no selection, so OK has no pole to store.
  d->cmbSpicaPolus->setCurrentIndex(-1);
  d->cmdOK->click();
  EXPECT_TRUE(frmSetupFormaRotorSpicaView::IsLoaded());
  EXPECT_TRUE(Stored("SpicaP").isEmpty());
}

// "Отмена", Esc and the close box put the values back as they were when the
// dialog opened (or last applied) and redraw the open polar view.
TEST_F(Spokes, CancelEscAndCloseBoxPutTheValuesBack) {
  frmViewFormaRotor::Load();
  const std::function<void(frmSetupFormaRotorSpicaView*)> ways[] = {
      [](frmSetupFormaRotorSpicaView* d) { d->cmdCancel->click(); },
      [](frmSetupFormaRotorSpicaView* d) { QTest::keyClick(d, Qt::Key_Escape); },
      [](frmSetupFormaRotorSpicaView* d) { d->close(); },
  };
  for (const auto& leave : ways) {
    SpicaN = 8;
    SpicaP = 1;
    SpicaD = 1;
    SpicaV = 0;
    frmViewFormaRotor::Instance()->BuildFormaRotor();
    // Open only after the globals are set, since leaving the dialog restores the values it found
    // on opening.
    frmSetupFormaRotorSpicaView* d = Open();
    d->cmbSpicaN->setCurrentIndex(11);
    d->cmbSpicaPolus->setCurrentIndex(2);
    d->cmbSpicaDirection->setCurrentIndex(0);
    d->chkVisible->click();
    frmViewFormaRotor::Instance()->BuildFormaRotor();  // the next drawing shows the choice
    // Without spokes drawn here, the zero count after leaving would prove nothing.
    ASSERT_GT(WhitePixels(), 0);
    leave(d);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frmSetupFormaRotorSpicaView::IsLoaded());
    EXPECT_EQ(SpicaN, 8);
    EXPECT_EQ(SpicaP, 1);
    EXPECT_EQ(SpicaD, 1);
    EXPECT_EQ(SpicaV, 0);
    EXPECT_EQ(WhitePixels(), 0);  // redrawn without spokes
    EXPECT_TRUE(Stored("SpicaN").isEmpty());
  }
  // After Apply, Cancel keeps what was applied.
  frmSetupFormaRotorSpicaView* d = Open();
  // Index 2 applies 3 spokes; index 20 then writes 21 at once, and Cancel goes back to 3, not to
  // the 8 found on opening.
  d->cmbSpicaN->setCurrentIndex(2);
  d->cmdApply->click();
  d->cmbSpicaN->setCurrentIndex(20);
  d->cmdCancel->click();
  EXPECT_EQ(SpicaN, 3);
}

TEST_F(Spokes, EnterIsOkAndTheTabOrder) {
  frmSetupFormaRotorSpicaView* d = Open();
  std::vector<QWidget*> order;
  QWidget* w = d->cmdCancel;
  // Follows the focus chain from Cancel until it comes round again, keeping only widgets that Tab
  // can reach; collecting 20 also ends the walk.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != d->cmdCancel && order.size() < 20);
  const std::vector<QWidget*> expected = {d->cmdCancel,         d->cmdOK,    d->cmbSpicaN, d->cmbSpicaPolus,
                                          d->cmbSpicaDirection, d->cmdApply, d->chkVisible};
  EXPECT_EQ(order, expected);
  d->cmbSpicaN->setCurrentIndex(9);
  d->cmdApply->setFocus();  // Enter on a list or a box is the default button's
  QTest::keyClick(d->chkVisible, Qt::Key_Return);
  EXPECT_EQ(Stored("SpicaN"), QStringLiteral("10"));
  // Apply would also have stored 10, but it leaves the dialog open, so the closing shows that
  // Enter reached OK.
  EXPECT_FALSE(frmSetupFormaRotorSpicaView::IsLoaded());
}
