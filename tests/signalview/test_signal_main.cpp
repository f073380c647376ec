// The signal view in the main window: View > "Сигнал" opens it as a child
// window (once), a right press opens the pop-up menu "Сигнал", its options
// redraw the view; and a screenshot of the whole program on a record.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>

#include "core/KeyedStatusBar.h"
#include "core/modViewHooks.h"
#include "mainwindow/main_fixture.h"
#include "signal_fixture.h"
#include "signalview/SignalPicture.h"
#include "signalview/modSignalViewCommands.h"

using namespace signaltest;

namespace {

class SignalInMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    // A view the main window's layout opened at its load (once the view is
    // served) goes: each test opens its own on the record below.
    CloseSignalView();
    InstallSignalViewCommands();
    ResetModel(3);
    WriteRecord(8192, 1000, 3, [](int ch, std::int32_t f) -> std::int16_t {
      if (ch == 1) return Sine(1500, 1024, f) + Sine(300, 64, f);
      if (ch == 2) return static_cast<std::int16_t>(((f / 512) % 2) ? 900 : -900);
      return Sine(600, 2048, f);
    });
  }
  void TearDown() override {
    CloseSignalView();
    MainWindowTest::TearDown();
  }
};

TEST_F(SignalInMain, ViewMenuOpensTheWindowOnce) {
  ASSERT_TRUE(Enabled(mnuViewSignal));
  Trigger(mnuViewSignal);
  Settle();
  ASSERT_TRUE(ViewSignalLoaded);
  frmViewSignal* v = frmViewSignal::Instance();
  ASSERT_NE(main->SubWindowOf(v), nullptr);
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewSignal"));
  Trigger(mnuViewSignal);
  EXPECT_EQ(frmViewSignal::Instance(), v);
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 1);
}

TEST_F(SignalInMain, RightPressOpensThePopUpMenu) {
  Trigger(mnuViewSignal);
  Settle();
  frmViewSignal* v = frmViewSignal::Instance();
  SelectBegin = 10;
  SelectEnd = 20;
  const QPointF at(120, 80);
  QMouseEvent press(QEvent::MouseButtonPress, at, v->pctSignal->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(v->pctSignal, &press);
  QMenu* menu = Action(mnuSignal)->menu<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  // A right press changes neither the selection nor the drag state.
  EXPECT_EQ(SelectBegin, 10);
  EXPECT_EQ(v->State().DownX, -1);
  menu->hide();
}

TEST_F(SignalInMain, PopUpOptionsRedrawTheView) {
  Trigger(mnuViewSignal);
  Settle();
  frmViewSignal* v = frmViewSignal::Instance();
  v->FlushPicture();
  const int passes = v->PassCount();
  Trigger(mnuSignalScaleX);
  Settle();
  EXPECT_EQ(v->PassCount(), passes + 1);
  // The layout options lay the window out again.
  const QRect before = v->pctSignal->geometry();
  Trigger(mnuSignalControl);
  Settle();
  EXPECT_GT(v->pctSignal->width(), before.width());
  EXPECT_FALSE(v->HScroll1->isVisible());
  // The cursor items switch the pointer.
  Trigger(mnuSignalCursor, 0);
  EXPECT_NE(v->pctSignal->cursor().shape(), Qt::OpenHandCursor);
  Trigger(mnuSignalCursor, 0);
  EXPECT_EQ(v->pctSignal->cursor().shape(), Qt::OpenHandCursor);
}

// The selection's read-out names the range its values are computed over:
// after a drag past the window's edge, a hand-mode move and a change of
// window layout that reopens the view.
TEST_F(SignalInMain, SelectionReadOutFollowsTheSelectionInUse) {
  Trigger(mnuViewStyle, 0);
  Settle();
  frmViewSignal* v = frmViewSignal::Instance();
  ASSERT_NE(v, nullptr);
  SetRadio(mnuSignalCursor, 0);
  v->SetTypeMouseCursor();
  const float w = static_cast<float>(v->State().PictureWidth);
  ASSERT_GT(w, 100.0f);
  auto bar = [](const char* key) {
    return frmViewSignal::Instance()->StatusBar1->Text(QString::fromLatin1(key));
  };
  // 1,000 frames a second: a selection of frames b..e reads b and e at
  // (frame - 1) ms and lasts e - b ms.
  auto label = [](std::int32_t frame) {
    const std::int32_t ms = frame - 1;
    QString text = QStringLiteral("0:00:%1").arg(ms / 1000, 2, 10, QLatin1Char('0'));
    if (ms % 1000 != 0) text += QStringLiteral(".%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return text;
  };
  auto expectSelection = [&](std::int32_t b, std::int32_t e) {
    EXPECT_EQ(bar("Select"), QStringLiteral("S: ") + label(b) + QStringLiteral(" - ") + label(e) + u' ');
    EXPECT_EQ(bar("SelectLen"), QStringLiteral("L: ") + label(e - b + 1) + u' ');
  };
  // Anchored at a quarter of the window, dragged past its right edge: the
  // values use the selection up to the window's last frame.
  v->pctSignal_MouseMove(0, 0, w / 4, 50);
  v->pctSignal_MouseDown(1, 0, w / 4, 50);
  v->pctSignal_MouseMove(1, 0, w + 300, 50);
  v->OutInfoToStatusBar();
  const std::int32_t b = SelectBegin, e = SelectEnd;
  ASSERT_GT(b, 1000);
  ASSERT_EQ(e, ViewEnd);
  ASSERT_EQ(e, 8192);
  expectSelection(b, e);
  // A move in hand mode keeps the selection.
  SetRadio(mnuSignalCursor, -1);
  v->SetTypeMouseCursor();
  v->pctSignal_MouseMove(0, 0, w / 2, 60);
  expectSelection(b, e);
  // Another layout reopens the view on the same selection.
  Trigger(mnuViewStyle, 1);
  Settle();
  ASSERT_NE(frmViewSignal::Instance(), nullptr);
  frmViewSignal::Instance()->OutInfoToStatusBar();
  ASSERT_EQ(SelectBegin, b);
  ASSERT_EQ(SelectEnd, e);
  expectSelection(b, e);
}

TEST_F(SignalInMain, Screenshot) {
  SetChecked(mnuSignalLineCenter, true);
  Trigger(mnuViewSignal);
  Settle();
  frmViewSignal* v = frmViewSignal::Instance();
  main->SubWindowOf(v)->showMaximized();
  Settle();
  v->SliderH->setValue(1);
  SetRadio(mnuSignalCursor, 1);
  v->SetTypeMouseCursor();
  v->State().CenterSample = 2000;
  SelectBegin = 2500;
  SelectEnd = 3200;
  v->State().SelectFrom = 2500;
  v->State().SelectTo = 3200;
  v->BuildSignal();
  Settle();
  v->pctSignal_MouseMove(0, 0, 420, 60);
  Settle();
  EXPECT_FALSE(drawing::SaveScreenshot(main, QStringLiteral("frmViewSignal_main")).isEmpty());
}

}  // namespace
