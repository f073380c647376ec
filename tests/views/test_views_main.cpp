// The spectrum and orbit windows in the real main window: opened from the
// View menu and the toolbar, one of each, redrawn by the refresh step and
// the pop-up options, copied through their copy hooks, closed with the
// other views.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/PictureBox.h"
#include "core/UnloadViewForms.h"
#include "core/frmCopy.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "mainwindow/main_fixture.h"
#include "views/orbit/frmViewTraectoria.h"
#include "views/orbit/modOrbitViewCommands.h"
#include "views/spectrum/frmViewSpectr.h"
#include "views/spectrum/modSpectrumViewCommands.h"

namespace {

class ViewsInMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallSpectrumViewCommands();
    InstallOrbitViewCommands();
    for (int c = 1; c <= 2; ++c) {
      ChannelType(c) = 0;
      ChannelKu(c) = 1.25f;
      ChannelPlace(c) = QStringLiteral("ВГП");
    }
    ChannelDirect(1) = QStringLiteral("ВБ");
    ChannelDirect(2) = QStringLiteral("ЛБ");
    SignalDataN = 8192;
    FreqDesc = FreqDescR = 8192;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 8192;
    ViewBegin = 1;
    ViewEnd = 8192;
    ScrollMultiplier = 1;
    for (std::int32_t f = 1; f <= 8192; ++f) {
      const double w = 2.0 * M_PI * 8.0 * (f - 1) / 8192.0;
      SignalData(1, f) = static_cast<std::int16_t>(std::lround(80 * std::sin(w)));
      SignalData(2, f) = static_cast<std::int16_t>(std::lround(80 * std::cos(w)));
    }
    SignalData.MarkAllChanged();
  }
  void TearDown() override {
    UnloadViewForms();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
};

TEST_F(ViewsInMain, ViewMenuAndToolbarOpenOneWindowEach) {
  ASSERT_TRUE(Enabled(mnuViewSpectr));
  Trigger(mnuViewSpectr);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ViewSpectrLoaded);
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewSpectr"));
  EXPECT_TRUE(main->SubWindowOf(frmViewSpectr::Instance()));
  EXPECT_GT(frmViewSpectr::Instance()->State.PlotWidth, 50);
  EXPECT_GT(frmViewSpectr::Instance()->State.UnitsPerPixel, 0.0);  // drawn after the first layout

  Trigger(tbTraectoria);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ViewTraectoriaLoaded);
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewTraectoria"));
  EXPECT_EQ(frmViewTraectoria::Instance()->State.ScaleXY, 100);  // 80 µm: the step above

  Trigger(tbSpectr);
  Trigger(mnuViewTraectoia);
  QCoreApplication::processEvents();
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 2);

  UnloadViewForms();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ViewSpectrLoaded);
  EXPECT_FALSE(ViewTraectoriaLoaded);
}

TEST_F(ViewsInMain, RefreshAndOptionsRedraw) {
  Trigger(mnuViewSpectr);
  Trigger(mnuViewTraectoia);
  QCoreApplication::processEvents();
  frmViewSpectr* s = frmViewSpectr::Instance();
  frmViewTraectoria* t = frmViewTraectoria::Instance();
  ASSERT_TRUE(s && t);
  // A new record: the refresh step recomputes and both follow.
  for (std::int32_t f = 1; f <= 8192; ++f) {
    const double w = 2.0 * M_PI * 8.0 * (f - 1) / 8192.0;
    SignalData(1, f) = static_cast<std::int16_t>(std::lround(300 * std::sin(w)));
    SignalData(2, f) = static_cast<std::int16_t>(std::lround(300 * std::cos(w)));
  }
  SignalData.MarkAllChanged();
  AccountAllAndRefresh(0);
  // 300 codes of runout at 1.25 mV per µm: 300 µm, scale 500.
  EXPECT_EQ(t->State.ScaleXY, 500);
  Trigger(mnuSpectrGarmonicaN, 2);
  EXPECT_EQ(CheckedIndex(mnuSpectrGarmonicaN), 2);
  EXPECT_EQ(GetSettingLong(QStringLiteral("Spectr"), QStringLiteral("ViewGarmonic"), 0), 2);
  // The cursor item sets the mode and redraws (the crosshair leaves).
  s->State.CursorX = 5;
  Trigger(mnuSpectrCursor, 0);
  EXPECT_EQ(s->State.CursorX, -1);
  // A background preset paints the gradient under both pictures.
  Trigger(mnuViewColorBack, 1);
  EXPECT_FALSE(s->pctSpectr->Background().isNull());
  EXPECT_FALSE(t->pctTraectoria->Background().isNull());
  // The orbit's status bar item lays it out again.
  const int height = t->State.PlotHeight;
  Trigger(mnuTraectoriaStatusBar);
  EXPECT_NE(t->State.PlotHeight, height);
}

TEST_F(ViewsInMain, CopyHooksFillTheCanvas) {
  Trigger(mnuViewSpectr);
  QCoreApplication::processEvents();
  ASSERT_TRUE(CallViewHook(ViewHook::SpectrCopyPicture));
  ASSERT_TRUE(frmCopy::Instance());
  EXPECT_EQ(frmCopy::Instance()->Picture().width(), frmViewSpectr::Instance()->State.PlotWidth);
  frmCopy::Unload();
  Trigger(mnuViewTraectoia);
  QCoreApplication::processEvents();
  ASSERT_TRUE(CallViewHook(ViewHook::TraectoriaCopyPicture));
  EXPECT_EQ(frmCopy::Instance()->Picture().width(), frmViewTraectoria::Instance()->State.PlotWidth);
  frmCopy::Unload();
}

// Columns of the sub-window's title bar that its caption paints: the bar
// drawn with the caption against the bar drawn without it.
std::pair<int, int> CaptionColumns(QMdiSubWindow* sub) {
  const QRect bar(0, 0, sub->width(), sub->widget()->geometry().top());
  const QString caption = sub->windowTitle();
  const QImage with = sub->grab(bar).toImage();
  sub->setWindowTitle(QStringLiteral(" "));
  const QImage without = sub->grab(bar).toImage();
  sub->setWindowTitle(caption);
  int first = -1, last = -1;
  for (int x = 0; x < with.width() && x < without.width(); ++x)
    for (int y = 0; y < with.height() && y < without.height(); ++y)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// Opened without a record, before any refresh step, each view's window and
// its frame carry the caption (the orbit's names its pair of directions), and the frame draws it at the left
// of the bar: a window laid over the right two thirds (a layout's third window, the tip of the day over the
// middle) leaves it readable.
TEST_F(ViewsInMain, EachViewHasItsCaptionFromItsLoadAtTheLeftOfItsBar) {
  SignalDataN = 0;
  const struct View {
    CommandId command;
    const char* tag;
    QString caption;
  } views[] = {{mnuViewSpectr, "ViewSpectr", QStringLiteral("Спектр")},
               {mnuViewTraectoia, "ViewTraectoria", QStringLiteral("Траектория движения вала")}};
  for (const View& v : views) {
    SCOPED_TRACE(v.tag);
    Trigger(v.command);
    QWidget* view = Host().ActiveView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->property("Tag").toString(), QString::fromLatin1(v.tag));
    QMdiSubWindow* sub = main->SubWindowOf(view);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(view->windowTitle().startsWith(v.caption)) << view->windowTitle().toStdString();
    EXPECT_EQ(sub->windowTitle(), view->windowTitle());
    sub->showNormal();
    sub->resize(960, 300);
    ASSERT_GT(view->geometry().top(), 0);  // under a title bar
    const auto [first, last] = CaptionColumns(sub);
    ASSERT_GE(first, 0);  // the caption is drawn
    EXPECT_LT(last, sub->width() / 3);
  }
}

}  // namespace
