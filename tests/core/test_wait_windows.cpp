// The wait and notice windows, and the window opacity and region helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "core/frmWait.h"
#include "core/frmWarning.h"
#include "core/modWindows.h"
#include "model/modGlobal.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

constexpr double kHalf = 128.0 / 255.0;

}  // namespace

// ---- Wait window ----------------------------------------------------------------------

TEST(WaitWindow, LoadCancelUnload) {
  WaitText = QStringLiteral("Копирование данных сигнала в буфер обмена");
  WaitCancel = true;  // left over from an earlier operation
  frmWait* w = frmWait::Load();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(WaitLoaded);
  EXPECT_FALSE(WaitCancel);
  EXPECT_EQ(w->lblInfo->text(), WaitText);
  EXPECT_EQ(w->cmdCancel->text(), QStringLiteral("Отмена"));
  EXPECT_EQ(w->ProgressBar->minimum(), 0);
  EXPECT_EQ(w->ProgressBar->maximum(), 10);
  EXPECT_EQ(w->Image1->size(), QSize(48, 48));
  EXPECT_EQ(frmWait::Load(), w);  // already loaded: the same window

  // Cancel only raises the flag; the opener decides when the window goes.
  w->cmdCancel->click();
  EXPECT_TRUE(WaitCancel);
  EXPECT_EQ(frmWait::Instance(), w);
  EXPECT_TRUE(w->isVisible());
  // So does closing it from its title bar.
  WaitCancel = false;
  w->close();
  EXPECT_TRUE(WaitCancel);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(WaitLoaded);

  frmWait::Unload();
  EXPECT_FALSE(WaitLoaded);
  EXPECT_EQ(frmWait::Instance(), nullptr);
  frmWait::Unload();  // harmless twice
  EXPECT_FALSE(WaitLoaded);
}

TEST(WaitWindow, InitDataTakesTheNewText) {
  WaitText = QStringLiteral("Подождите, идет формирование протокола.");
  frmWait* w = frmWait::Load();
  WaitText = QStringLiteral("Другой текст");
  w->InitData();
  EXPECT_EQ(w->lblInfo->text(), QStringLiteral("Другой текст"));
  frmWait::Unload();
}

// ---- Notice window ----------------------------------------------------------------------

class NoticeWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    frmWarning::Unload();
    FlushDeletes();
  }
};

TEST_F(NoticeWindow, LoadsInvisible) {
  frmWarning* w = frmWarning::Load();
  EXPECT_TRUE(WarningLoaded);
  EXPECT_DOUBLE_EQ(w->windowOpacity(), 0.0);
  frmWarning::Unload();
  EXPECT_FALSE(WarningLoaded);
  EXPECT_EQ(frmWarning::Instance(), nullptr);
}

TEST_F(NoticeWindow, TwoLinesWhenTheFirstIsEmpty) {
  frmWarning* w = frmWarning::Load();
  const QString t2 = QStringLiteral("Подождите, идет чтение файла ...");
  const QString t3 = QStringLiteral("ещё строка");
  w->TextWarning(QString(), t2, t3);
  const QFontMetrics fm(w->font());
  const int h = fm.height();
  // Two lines, at one and two line heights; four line heights tall.
  ASSERT_EQ(w->Lines().size(), 2u);
  EXPECT_EQ(w->Lines()[0].text, t2);
  EXPECT_EQ(w->Lines()[0].pos.y(), h);
  EXPECT_EQ(w->Lines()[1].text, t3);
  EXPECT_EQ(w->Lines()[1].pos.y(), 2 * h);
  EXPECT_EQ(w->height(), 4 * h);
  // The width follows the longest text plus 900 twips (60 pixels); each
  // line is centred.
  EXPECT_EQ(w->width(), fm.horizontalAdvance(t2) + 60);
  EXPECT_EQ(w->Lines()[0].pos.x(), 30);
  EXPECT_EQ(w->Lines()[1].pos.x(), (w->width() - fm.horizontalAdvance(t3)) / 2);
  // Centred across the screen, a third of the free height above.
  const QRect sg = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(w->x(), sg.left() + (sg.width() - w->width()) / 2);
  EXPECT_EQ(w->y(), sg.top() + (sg.height() - w->height()) / 3);
  // Half transparent, close image 345 twips from the right, 180 from the top.
  EXPECT_NEAR(w->windowOpacity(), kHalf, 0.01);
  EXPECT_EQ(w->imgClose->pos(), QPoint(w->width() - 23, 12));
  EXPECT_FALSE(w->mask().isEmpty());
}

TEST_F(NoticeWindow, WidthFollowsTheLongestTextEarlierOnTies) {
  frmWarning* w = frmWarning::Load();
  const QFontMetrics fm(w->font());
  struct Case {
    QString t1, t2, t3, widest;
    int lines;
  };
  const Case cases[] = {
      {"ab", "abcdef", "", "abcdef", 2},
      {"iii", "WWW", "", "iii", 2},  // same length: the earlier one, though narrower
      {"", "", "WWWW", "WWWW", 1},
      {"x", "yy", "zzz", "zzz", 3},
  };
  for (const Case& c : cases) {
    w->TextWarning(c.t1, c.t2, c.t3);
    EXPECT_EQ(w->width(), fm.horizontalAdvance(c.widest) + 60) << c.widest.toStdString();
    EXPECT_EQ(static_cast<int>(w->Lines().size()), c.lines);
    EXPECT_EQ(w->height(), fm.height() * (c.lines + 2));
  }
}

TEST_F(NoticeWindow, AllEmptyUnloads) {
  frmWarning* w = frmWarning::Load();
  w->TextWarning(QString(), QString(), QString());
  EXPECT_FALSE(WarningLoaded);
  EXPECT_EQ(frmWarning::Instance(), nullptr);
  FlushDeletes();
  // A new notice can be opened right away.
  frmWarning::Load()->TextWarning(QStringLiteral("a"), QString(), QString());
  EXPECT_TRUE(WarningLoaded);
}

TEST_F(NoticeWindow, CloseImageUnloads) {
  frmWarning* w = frmWarning::Load();
  w->TextWarning(QStringLiteral("Подождите, идет обработка данных ..."), QString(), QString());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->imgClose->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w->imgClose, &release);
  EXPECT_FALSE(WarningLoaded);
  EXPECT_EQ(frmWarning::Instance(), nullptr);
  FlushDeletes();
  frmWarning::Unload();  // the opener's unload afterwards is harmless
  EXPECT_FALSE(WarningLoaded);
}

// ---- Opacity and regions ---------------------------------------------------------------------

TEST(WindowHelpers, Transparency) {
  QWidget w;
  const struct {
    int opacity;
    double expected;
  } cases[] = {{0, 0.0}, {255, 1.0}, {128, kHalf}, {300, 1.0}, {-5, 0.0}};
  for (const auto& c : cases) {
    SetWindowTransparency(&w, c.opacity);
    EXPECT_NEAR(w.windowOpacity(), c.expected, 0.01) << c.opacity;
  }
  SetWindowTransparency(nullptr, 10);  // nothing happens
}

TEST(WindowHelpers, RoundedRegion) {
  const QRegion r = RoundedFormRegion(QSize(500, 300));
  // From 100 twips (6 pixels) in from the left and top to the far edges.
  EXPECT_EQ(r.boundingRect(), QRect(6, 6, 494, 294));
  EXPECT_TRUE(r.contains(QPoint(250, 150)));
  EXPECT_TRUE(r.contains(QPoint(250, 7)));
  EXPECT_FALSE(r.contains(QPoint(3, 150)));
  EXPECT_FALSE(r.contains(QPoint(7, 7)));      // cut by the rounded corner
  EXPECT_FALSE(r.contains(QPoint(498, 298)));  // ditto, bottom right
  EXPECT_TRUE(RoundedFormRegion(QSize(4, 4)).isEmpty());
}

TEST(WindowHelpers, RegionToControls) {
  QWidget w;
  w.resize(300, 200);
  auto* button = new QPushButton(QStringLiteral("OK"), &w);
  button->setGeometry(10, 10, 80, 30);
  auto* edit = new QLineEdit(&w);
  edit->setGeometry(100, 50, 50, 20);
  auto* label = new QLabel(QStringLiteral("scale"), &w);
  label->setGeometry(0, 100, 300, 50);
  auto* hidden = new QPushButton(&w);
  hidden->setGeometry(200, 150, 20, 20);
  hidden->hide();

  const QRegion r = SetFormRegionToControls(&w);
  EXPECT_EQ(r, QRegion(10, 10, 80, 30) + QRegion(100, 50, 50, 20));
  EXPECT_EQ(w.mask(), r);
  EXPECT_FALSE(r.contains(QPoint(150, 120)));  // the label's area lets clicks through
}

TEST(WindowHelpers, RegionOfAWindowWithOnlyLabels) {
  QWidget w;
  w.resize(300, 200);
  auto* label = new QLabel(QStringLiteral("a"), &w);
  label->setGeometry(0, 0, 300, 200);
  const QRegion r = SetFormRegionToControls(&w);
  // Nothing of the client area is kept, yet the window is masked.
  EXPECT_FALSE(r.intersects(w.rect()));
  EXPECT_FALSE(w.mask().isEmpty());
}
