// The evaluation limits window and the screen ruler.
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "service_fixture.h"
#include "tools/service/frmServiceEvaluation.h"
#include "tools/service/frmServiceLineka.h"

using namespace servicetest;

namespace {

// Checks two small windows, each with a fixture that unloads its window after the test. The
// evaluation tests set the rotor speed before Load, because the opening frequency is taken from
// it, then change the structure type or the frequency and compare the five labels. The ruler tests
// place the cursor and call the timer's handler directly, so no test waits for a tick. Ruler
// geometry goes through the settings in twips, 15 to a pixel, and is written on Unload.
class Evaluation : public ServiceTest {
 protected:
  void TearDown() override {
    frmServiceEvaluation::Unload();
    ServiceTest::TearDown();
  }
  QStringList Labels() const {
    QStringList l;
    // From grade 5 down to 1, so the lists in the tests read from the strictest limit to the
    // open-ended one.
    for (int i = 5; i >= 1; --i) l << w->lblEvaluation(i)->text();
    return l;
  }
  void Type(const QString& text) {
    w->txtFreg->setText(text);
    // setText produces no key events, so a key release is sent after it, as if the text had just
    // been typed. The release's own character adds nothing to the field.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QCoreApplication::sendEvent(w->txtFreg, &up);
  }
  frmServiceEvaluation* w = nullptr;
};

TEST_F(Evaluation, OpensAtTheRotationFrequency) {
  // The speed is per minute and the field per second: 600 / 60 = 10, shown with two decimals and a
  // comma.
  FreqRotorN = 600;  // 10 Hz
  w = frmServiceEvaluation::Load();
  EXPECT_EQ(w->txtFreg->text(), QStringLiteral("10,00"));
  EXPECT_TRUE(w->optType[0]->isChecked());
  EXPECT_EQ(Labels(), (QStringList{"< 5", "< 47", "< 70", "< 91", "> 91"}));
}

TEST_F(Evaluation, StructuresAndTypedFrequencies) {
  FreqRotorN = 300;  // 5 Hz
  w = frmServiceEvaluation::Load();
  EXPECT_EQ(Labels(), (QStringList{"< 26", "< 77", "< 109", "< 136", "> 136"}));
  Type(QStringLiteral("13"));
  // The strictest limit shrinks as the frequency rises: 26 at 5 Hz, 5 at 10 Hz, 1 at 12 Hz. At 13
  // Hz nothing is left of it and its label is blank.
  EXPECT_EQ(Labels(), (QStringList{"", "< 38", "< 59", "< 76", "> 76"}));
  Type(QString());  // not a number: the labels stay
  EXPECT_EQ(Labels(), (QStringList{"", "< 38", "< 59", "< 76", "> 76"}));
  Type(QStringLiteral("100"));
  w->optType[1]->click();
  EXPECT_EQ(Labels(), (QStringList{"", "", "< 30(50)", "> 30(50)", "> 30(50)"}));
  w->optType[2]->click();
  EXPECT_EQ(w->txtFreg->text(), QStringLiteral("100"));
  EXPECT_FALSE(w->txtFreg->isEnabled());
  EXPECT_EQ(Labels(), (QStringList{"", "", "< 50", "< 100", "> 100"}));
  // The field is disabled now, but setText still changes it. The labels for 12 are compared only
  // after the first type has enabled it again.
  Type(QStringLiteral("12"));
  w->optType[0]->click();
  EXPECT_EQ(w->txtFreg->text(), QStringLiteral("12"));
  EXPECT_TRUE(w->txtFreg->isEnabled());
  EXPECT_EQ(Labels(), (QStringList{"< 1", "< 40", "< 62", "< 80", "> 80"}));
}

TEST_F(Evaluation, OnlyDigitsReachTheFrequencyField) {
  w = frmServiceEvaluation::Load();
  w->show();
  w->txtFreg->setFocus();
  w->txtFreg->clear();
  for (const QString& key :
       {QStringLiteral("1"), QStringLiteral(","), QStringLiteral("-"), QStringLiteral("5")}) {
    // The key code is 0, so the character text alone decides what is accepted. The comma and the
    // minus are dropped, and 1 and 5 join into 15.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QCoreApplication::sendEvent(w->txtFreg, &press);
  }
  EXPECT_EQ(w->txtFreg->text(), QStringLiteral("15"));
}

class Ruler : public ServiceTest {
 protected:
  void TearDown() override {
    frmServiceLineka::Unload();
    ServiceTest::TearDown();
  }
  frmServiceLineka* Open() {
    w = frmServiceLineka::Load();
    w->show();
    QCoreApplication::processEvents();
    return w;
  }
  void CursorAt(int innerX) {
    // 200 pixels down lies below the ruler, since the reading depends on the horizontal place
    // alone. The 4 skips the left side of the frame.
    QCursor::setPos(w->geometry().x() + 4 + innerX, w->geometry().y() + 200);
    w->Timer1_Timer();
  }
  frmServiceLineka* w = nullptr;
};

TEST_F(Ruler, FrameOnlyWithTheAngleInItsTitle) {
  Open();
  EXPECT_TRUE(ServiceLinekaLoaded);
  EXPECT_TRUE(w->Timer1->isActive());
  // The designed inside: 5880 x 750 twips.
  EXPECT_EQ(w->InnerRect().size(), QSize(392, 50));
  EXPECT_EQ(w->InsideWidthTwips(), 5880);
  // The mask is the visible part: the centre is cut out, and the corners of the frame belong to
  // it.
  const QRegion mask = w->mask();
  EXPECT_FALSE(mask.contains(w->InnerRect().center()));
  EXPECT_TRUE(mask.contains(QPoint(1, 1)));
  EXPECT_TRUE(mask.contains(QPoint(w->width() - 2, w->height() - 2)));

  // 360 pixels inside: 0, 180 and 359 pixels read as many degrees.
  w->resize(360 + 8, w->height());
  // 360 · 15 = 5400. The table below holds only for this width, hence the ASSERT.
  ASSERT_EQ(w->InsideWidthTwips(), 5400);
  // The inside covers positions 0 to 359. One step outside on either side, -1 or 360, brings back
  // the plain title.
  const struct {
    int x;
    const char* caption;
  } cases[] = {{0, "0°"}, {180, "180°"}, {359, "359°"}, {360, "Линейка"}, {-1, "Линейка"}};
  for (const auto& c : cases) {
    CursorAt(c.x);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption)) << c.x;
  }
  // With one more pixel, position 360 is inside and gives a reading in place of the plain title.
  w->resize(361 + 8, w->height());
  CursorAt(360);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("360°"));
}

TEST_F(Ruler, GeometryIsKeptInTwips) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  Open();
  w->setGeometry(20, 30, 300, 60);
  frmServiceLineka::Unload();
  FlushDeletes();
  EXPECT_FALSE(ServiceLinekaLoaded);
  // In twips: 20 · 15 = 300, 30 · 15 = 450, 300 · 15 = 4500 and 60 · 15 = 900.
  EXPECT_EQ(GetSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaL")), QStringLiteral("300"));
  EXPECT_EQ(GetSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaT")), QStringLiteral("450"));
  EXPECT_EQ(GetSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaW")), QStringLiteral("4500"));
  EXPECT_EQ(GetSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaH")), QStringLiteral("900"));
  Open();
  EXPECT_EQ(w->geometry(), QRect(20, 30, 300, 60));
  // Closed before the setting is changed, because Unload writes the geometry and would overwrite
  // the test's value.
  frmServiceLineka::Unload();
  FlushDeletes();

  // A rectangle reaching the screen's right edge is not put back.
  SaveSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaL"),
              QString::number((screen.width() - 300) * 15));
  Open();
  // The left edge plus the stored 4500 twips equals the screen width exactly, which already counts
  // as outside. The stored 300 by 60 is dropped too, and the designed size returns: 392 + 8 by 50
  // + 28.
  EXPECT_EQ(w->size(), QSize(400, 78));
}

}  // namespace
